/*
 * Checks that typed settings and the QSettings store agree in both directions: unset keys read as
 * defaults, setters store the value and announce the key, and values written by other means are
 * converted or give way to the default. One table of accessors lets the same loops run over six
 * settings, with values compared as QVariant. The tests work on the process's default store, so
 * the fixture empties it before and after each test.
 */
#include "AppTestSupport.h"

#include "app/AppSettings.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

using namespace AppTestSupport;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    AppSettings settings;
};

// One setting as the tests see it: its key, default and typed accessors (as variants).
struct Accessor {
    QLatin1String key;
    QVariant defaultValue;
    // Differs from the default in each row, so a getter that ignored the stored value would be
    // caught.
    QVariant other;
    std::function<QVariant(const AppSettings &)> get;
    std::function<void(AppSettings &, const QVariant &)> set;
};

QList<Accessor> accessors()
{
    return {
        {SettingsKeys::tablePageSize, 100, 250, [](const AppSettings &s) { return QVariant(s.tablePageSize()); },
         [](AppSettings &s, const QVariant &v) { s.setTablePageSize(v.toInt()); }},
        {SettingsKeys::selectSnippetLimit, 100, 11,
         [](const AppSettings &s) { return QVariant(s.selectSnippetLimit()); },
         [](AppSettings &s, const QVariant &v) { s.setSelectSnippetLimit(v.toInt()); }},
        {SettingsKeys::querySafetyLimit, 1000, 100000,
         [](const AppSettings &s) { return QVariant(s.querySafetyLimit()); },
         [](AppSettings &s, const QVariant &v) { s.setQuerySafetyLimit(v.toInt()); }},
        {SettingsKeys::queryEditorHeight, 210.0, 212.5,
         [](const AppSettings &s) { return QVariant(s.queryEditorHeight()); },
         [](AppSettings &s, const QVariant &v) { s.setQueryEditorHeight(v.toDouble()); }},
        {SettingsKeys::showTindleWisdom, true, false,
         [](const AppSettings &s) { return QVariant(s.showTindleWisdom()); },
         [](AppSettings &s, const QVariant &v) { s.setShowTindleWisdom(v.toBool()); }},
        {SettingsKeys::sidebarWidth, 240.0, 312.0, [](const AppSettings &s) { return QVariant(s.sidebarWidth()); },
         [](AppSettings &s, const QVariant &v) { s.setSidebarWidth(v.toDouble()); }},
    };
}

TEST_F(AppSettingsTest, UnsetKeysReadAsDefaults)
{
    for (const Accessor &a : accessors()) {
        SCOPED_TRACE(a.key.data());
        EXPECT_EQ(a.get(settings), a.defaultValue);
    }
}

TEST_F(AppSettingsTest, SettersWriteTheKeyAndAnnounceIt)
{
    // One counter serves the whole loop and is cleared before each setter, so the list checked
    // below holds just that setter's announcements.
    SignalCounter changed(&settings, &AppSettings::changed);
    for (const Accessor &a : accessors()) {
        SCOPED_TRACE(a.key.data());
        changed.clear();
        a.set(settings, a.other);
        EXPECT_EQ(a.get(settings), a.other);
        // A separate QSettings object shows that the value reached the store and is not merely
        // remembered by the settings object.
        EXPECT_EQ(QSettings().value(a.key), a.other);
        // Comparing the whole list demands exactly one emission: a missing or repeated signal
        // fails as surely as a wrong key.
        EXPECT_EQ(changed.arguments(), QVariantList{QString(a.key)});
    }
}

// Values go in past the setters, so the getters must cope with foreign types. A fraction is cut,
// not rounded (1500.75 gives 1500), and 1e12 does not fit an int, so the default 1000 comes back.
// Text counts when it parses: "75" gives 75, while "many" gives 100.
TEST_F(AppSettingsTest, ReadsWhatOtherCodeWroteAndIgnoresWhatIsNotANumber)
{
    struct Case {
        const char *name;
        QLatin1String key;
        QVariant stored;
        QVariant expected;
    };
    const Case cases[] = {
        {"int written directly", SettingsKeys::tablePageSize, 500, 500},
        {"int stored as text", SettingsKeys::tablePageSize, QStringLiteral("75"), 75},
        {"int stored as a fraction", SettingsKeys::querySafetyLimit, 1500.75, 1500},
        {"int stored as words", SettingsKeys::selectSnippetLimit, QStringLiteral("many"), 100},
        {"int out of range", SettingsKeys::querySafetyLimit, 1e12, 1000},
        {"double stored as text", SettingsKeys::queryEditorHeight, QStringLiteral("212.5"), 212.5},
        {"double stored as words", SettingsKeys::queryEditorHeight, QStringLiteral("tall"), 210.0},
        {"double stored as a list", SettingsKeys::sidebarWidth, QStringList{"1", "2"}, 240.0},
        {"bool stored as text", SettingsKeys::showTindleWisdom, QStringLiteral("false"), false},
        {"bool stored as a number", SettingsKeys::showTindleWisdom, 0, false},
        {"bool stored as words", SettingsKeys::showTindleWisdom, QStringLiteral("perhaps"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows share a key, so the previous row's value must go first. The settings object
        // stays the same throughout, which means its getters have to look at the store on every
        // call.
        QSettings().clear();
        QSettings().setValue(c.key, c.stored);
        for (const Accessor &a : accessors()) {
            if (a.key == c.key) {
                EXPECT_EQ(a.get(settings), c.expected);
            }
        }
    }
}

TEST_F(AppSettingsTest, ValuesSurviveTheSettingsFile)
{
    settings.setTablePageSize(725);
    settings.setQueryEditorHeight(212.5);
    settings.setShowTindleWisdom(false);
    // Pending writes must reach the file before it is opened by name below.
    QSettings().sync();
    // A fresh reader of the file sees texts, which still read as the typed values.
    QSettings file(QSettings().fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value(SettingsKeys::tablePageSize).toString(), "725");
    EXPECT_EQ(settings.tablePageSize(), 725);
    EXPECT_EQ(settings.queryEditorHeight(), 212.5);
    EXPECT_FALSE(settings.showTindleWisdom());
}

TEST_F(AppSettingsTest, TheSharedInstanceIsOne)
{
    EXPECT_EQ(&AppSettings::shared(), &AppSettings::shared());
}

} // namespace
