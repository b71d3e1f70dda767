/*
 * Checks the typed settings layered over QSettings: defaults, setters, tolerant reading, the
 * one-time page size migration and the format of the stored user lists. Tests often write through
 * a plain QSettings and read through the service, or the other way round, so the two must agree on
 * keys and values at every moment. A table of accessors lets the same checks run over the int,
 * double and bool settings. All tests share one store, which the fixture empties around each of
 * them.
 */
#include "models/SettingsService.h"
#include "models/UserDataStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The keys announced by changed(), in order.
class ChangedKeys {
public:
    // The settings object is both sender and context, so the connection ends with it at the
    // latest. The lambda holds a pointer to this recorder, which must stay where it is while
    // connected.
    explicit ChangedKeys(SettingsService &settings)
    {
        m_connection = QObject::connect(&settings, &SettingsService::changed, &settings,
                                        [this](const QString &key) { keys.append(key); });
    }
    // Without this, a later change of a setting would call the lambda and append to a list that no
    // longer exists.
    ~ChangedKeys() { QObject::disconnect(m_connection); }
    // A copy would share the connection handle, and destroying it would silence the original.
    ChangedKeys(const ChangedKeys &) = delete;
    ChangedKeys &operator=(const ChangedKeys &) = delete;

    QStringList keys;

private:
    QMetaObject::Connection m_connection;
};

// QSettings objects made without arguments all refer to the same store, so clearing one clears it
// for the service too. The settings member is constructed before SetUp runs, which means the
// service must look values up when asked and not keep what it saw at construction.
class SettingsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    // Clearing afterwards as well keeps values from leaking into other tests that use the same
    // store.
    void TearDown() override { QSettings().clear(); }

    SettingsService settings;
};

// One setting as the tests see it: its key, default and typed accessors (as variants).
struct Accessor {
    QLatin1String key;
    QVariant defaultValue;
    // Must differ from the default and lie within the limits of the setting, or it would not read
    // back unchanged. For example, 312.0 fits the sidebar range of 220 to 340, and 100000 is
    // exactly the upper limit of the safety limit.
    QVariant other;
    // Wrapping values in QVariant gives the int, double and bool settings one signature, so they
    // fit in one list.
    std::function<QVariant(const SettingsService &)> get;
    std::function<void(SettingsService &, const QVariant &)> set;
};

// The tests below loop over this list, so a new setting gets its default, setter and signal
// checked once it has an entry here.
QList<Accessor> accessors()
{
    return {
        {SettingsKeys::tablePageSize, 100, 250, [](const SettingsService &s) { return QVariant(s.tablePageSize()); },
         [](SettingsService &s, const QVariant &v) { s.setTablePageSize(v.toInt()); }},
        {SettingsKeys::selectSnippetLimit, 100, 11,
         [](const SettingsService &s) { return QVariant(s.selectSnippetLimit()); },
         [](SettingsService &s, const QVariant &v) { s.setSelectSnippetLimit(v.toInt()); }},
        {SettingsKeys::querySafetyLimit, 1000, 100000,
         [](const SettingsService &s) { return QVariant(s.querySafetyLimit()); },
         [](SettingsService &s, const QVariant &v) { s.setQuerySafetyLimit(v.toInt()); }},
        {SettingsKeys::queryEditorHeight, 210.0, 212.5,
         [](const SettingsService &s) { return QVariant(s.queryEditorHeight()); },
         [](SettingsService &s, const QVariant &v) { s.setQueryEditorHeight(v.toDouble()); }},
        {SettingsKeys::showTindleWisdom, true, false,
         [](const SettingsService &s) { return QVariant(s.showTindleWisdom()); },
         [](SettingsService &s, const QVariant &v) { s.setShowTindleWisdom(v.toBool()); }},
        {SettingsKeys::sidebarWidth, 240.0, 312.0, [](const SettingsService &s) { return QVariant(s.sidebarWidth()); },
         [](SettingsService &s, const QVariant &v) { s.setSidebarWidth(v.toDouble()); }},
    };
}

TEST_F(SettingsServiceTest, UnsetKeysReadAsDefaults)
{
    for (const Accessor &a : accessors()) {
        SCOPED_TRACE(a.key.data());
        EXPECT_EQ(a.get(settings), a.defaultValue);
    }
}

TEST_F(SettingsServiceTest, SettersWriteTheKeyAndAnnounceIt)
{
    ChangedKeys changed(settings);
    for (const Accessor &a : accessors()) {
        SCOPED_TRACE(a.key.data());
        // Forgets the previous setter's signal so that the comparison below sees this one alone.
        changed.keys.clear();
        a.set(settings, a.other);
        EXPECT_EQ(a.get(settings), a.other);
        // Reading through a separate QSettings shows that the value really reached the store under
        // this key.
        EXPECT_EQ(QSettings().value(a.key), a.other);
        // Comparing the whole list also catches a setter that announces its change twice or names
        // another key.
        EXPECT_EQ(changed.keys, QStringList{QString(a.key)});
    }
}

TEST_F(SettingsServiceTest, ReadsWhatOtherCodeWroteAndIgnoresWhatIsNotANumber)
{
    struct Case {
        const char *name;
        QLatin1String key;
        QVariant stored;
        QVariant expected;
    };
    // Two rules meet here. A value that cannot be read as the setting's type gives the default,
    // while a readable one outside the limits gives the nearest limit. So a safety limit of 200000
    // becomes 100000, but 1e12 does not fit an int and gives the default 1000. Infinity likewise
    // gives the default width 240, not the upper limit 340. Fractions are cut off, not rounded:
    // 1500.75 reads as 1500. Zero means never chosen for the integer settings only; a sidebar
    // width of 0.0 is raised to 220.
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
        {"double stored as infinity", SettingsKeys::sidebarWidth, std::numeric_limits<double>::infinity(), 240.0},
        {"double stored as the text inf", SettingsKeys::sidebarWidth, QStringLiteral("inf"), 240.0},
        {"double stored as the text nan", SettingsKeys::queryEditorHeight, QStringLiteral("nan"), 210.0},
        {"sidebar width below its limits", SettingsKeys::sidebarWidth, 100.0, 220.0},
        {"sidebar width above its limits", SettingsKeys::sidebarWidth, QStringLiteral("900"), 340.0},
        {"sidebar width within its limits", SettingsKeys::sidebarWidth, 260.4, 260.4},
        // Every reader gets a number within its setting's bounds, and an integer setting reads
        // a stored 0 as never chosen.
        {"page size zero", SettingsKeys::tablePageSize, 0, 100},
        {"page size zero as text", SettingsKeys::tablePageSize, QStringLiteral("0"), 100},
        {"page size negative", SettingsKeys::tablePageSize, -3, 25},
        {"page size below its limits", SettingsKeys::tablePageSize, 10, 25},
        {"page size at its lower limit", SettingsKeys::tablePageSize, 25, 25},
        {"page size at its upper limit", SettingsKeys::tablePageSize, 5000, 5000},
        {"page size above its limits", SettingsKeys::tablePageSize, 6000, 5000},
        {"page size as words", SettingsKeys::tablePageSize, QStringLiteral("many"), 100},
        {"safety limit zero", SettingsKeys::querySafetyLimit, 0, 1000},
        {"safety limit below its limits", SettingsKeys::querySafetyLimit, 20, 50},
        {"safety limit negative", SettingsKeys::querySafetyLimit, -5, 50},
        {"safety limit above its limits", SettingsKeys::querySafetyLimit, 200000, 100000},
        {"snippet limit zero", SettingsKeys::selectSnippetLimit, 0, 100},
        {"snippet limit negative", SettingsKeys::selectSnippetLimit, -1, 1},
        {"snippet limit at its lower limit", SettingsKeys::selectSnippetLimit, 1, 1},
        {"snippet limit above its limits", SettingsKeys::selectSnippetLimit, 20000, 10000},
        {"sidebar width zero", SettingsKeys::sidebarWidth, 0.0, 220.0},
        // A dragged editor height reads back as stored, whatever the settings window offers.
        {"editor height below the settings window's range", SettingsKeys::queryEditorHeight, 40.0, 40.0},
        {"editor height above the settings window's range", SettingsKeys::queryEditorHeight, 360.0, 360.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the key of the previous case, so each case starts with its own value as the only
        // one stored.
        QSettings().clear();
        // Writes past the service on purpose, which skips whatever its setters do and leaves the
        // reading side to cope with the raw value.
        QSettings().setValue(c.key, c.stored);
        for (const Accessor &a : accessors()) {
            // The expectation runs only on a match, so a key used in the cases must also have an
            // entry in accessors().
            if (a.key == c.key) {
                EXPECT_EQ(a.get(settings), c.expected);
            }
        }
    }
}

TEST_F(SettingsServiceTest, ValuesSurviveTheSettingsFile)
{
    settings.setTablePageSize(725);
    settings.setQueryEditorHeight(212.5);
    settings.setShowTindleWisdom(false);
    // Forces pending changes out to the file, since the second reader below works from the file's
    // name.
    QSettings().sync();
    // A fresh reader of the file sees texts, which still read as the typed values.
    QSettings file(QSettings().fileName(), QSettings::IniFormat);
    // An INI file has no number type, so 725 is held as text and the typed getter has to convert
    // it.
    EXPECT_EQ(file.value(SettingsKeys::tablePageSize).toString(), "725");
    EXPECT_EQ(settings.tablePageSize(), 725);
    EXPECT_EQ(settings.queryEditorHeight(), 212.5);
    EXPECT_FALSE(settings.showTindleWisdom());
}

TEST_F(SettingsServiceTest, TheSharedInstanceIsOne)
{
    // Comparing addresses shows that both calls give the same object. That is what lets a listener
    // on its changed() signal hear about setters called elsewhere through shared().
    EXPECT_EQ(&SettingsService::shared(), &SettingsService::shared());
}

TEST_F(SettingsServiceTest, TablePageSizeMigration)
{
    // Only the old default of 500 is replaced, whether stored as a number or as text; 250 counts
    // as a choice and stays. An invalid QVariant stands for a key that is not there, both before
    // and after.
    const struct {
        const char *name;
        QVariant pageSize;
        QVariant expected;
    } cases[] = {
        {"old default becomes new default", 500, 100},
        {"500 read back from the file as text", QStringLiteral("500"), 100},
        {"a chosen size stays", 250, 250},
        {"no size stays absent", QVariant(), QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This also removes the mark that the migration has run. If it stayed, only the first case
        // would be migrated.
        QSettings().clear();
        // Storing an invalid QVariant would still create the key, so the absent case must skip the
        // write.
        if (c.pageSize.isValid())
            QSettings().setValue("preferences.tablePageSize", c.pageSize);
        SettingsService::migrateTablePageSizeIfNeeded();
        // For the absent case both sides convert to 0, so this line alone cannot tell absent from
        // zero; the contains() check below does.
        EXPECT_EQ(QSettings().value("preferences.tablePageSize").toInt(), c.expected.toInt());
        EXPECT_EQ(QSettings().contains("preferences.tablePageSize"), c.expected.isValid());
        // The mark is set even when there was nothing to change, so a size of 500 chosen later is
        // left alone.
        EXPECT_TRUE(QSettings().value("preferences.tablePageSizeMigrated").toBool());
    }
}

TEST_F(SettingsServiceTest, TablePageSizeMigrationRunsOnce)
{
    QSettings().setValue("preferences.tablePageSize", 500);
    SettingsService::migrateTablePageSizeIfNeeded();
    // The rest of the test only means something if the first run really changed the value, hence
    // ASSERT.
    ASSERT_EQ(QSettings().value("preferences.tablePageSize").toInt(), 100);

    // Stands for a user who picks 500 after the migration. The value is the same as the old
    // default, so only the mark can tell the two apart, and two further runs must both leave it.
    QSettings().setValue("preferences.tablePageSize", 500);
    SettingsService::migrateTablePageSizeIfNeeded();
    SettingsService::migrateTablePageSizeIfNeeded();
    EXPECT_EQ(QSettings().value("preferences.tablePageSize").toInt(), 500);
}

// The keys are the stored data of existing users: each is spelled as it always was, and the
// stored lists keep their format under it.
TEST_F(SettingsServiceTest, StoredListsKeepTheirKeysAndFormat)
{
    struct Case {
        QLatin1String key;
        // Written out as a literal and not taken from SettingsKeys, so changing the constant makes
        // the test fail.
        const char *spelling;
        std::function<void(UserDataStore &)> save;
        bool jsonText; // else a plain list of names
    };
    const Case cases[] = {
        {SettingsKeys::savedConnections, "savedConnections",
         [](UserDataStore &s) { s.saveSavedConnections({SavedConnection{}}); }, true},
        {SettingsKeys::savedConnectionGroups, "savedConnectionGroups",
         [](UserDataStore &s) { s.saveConnectionGroups({QStringLiteral("Work"), QStringLiteral("Home")}); }, false},
        {SettingsKeys::savedQueries, "savedQueries", [](UserDataStore &s) { s.saveSavedQueries({SavedQuery{}}); },
         true},
        {SettingsKeys::savedTableFilters, "savedTableFilters",
         [](UserDataStore &s) { s.saveSavedTableFilters({SavedTableFilter{}}); }, true},
        {SettingsKeys::queryHistoryEntries, "queryHistoryEntries",
         [](UserDataStore &s) { s.saveQueryHistory({QueryHistoryEntry{}}); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spelling);
        EXPECT_EQ(QString(c.key), QString::fromLatin1(c.spelling));
        QSettings().clear();
        // Built after the clear, so each store starts from empty settings and carries nothing over
        // from the previous case.
        UserDataStore store;
        c.save(store);
        // The saved list must be the only key present, which shows that saving one list writes
        // nothing else.
        ASSERT_EQ(QSettings().allKeys(), QStringList{QString::fromLatin1(c.spelling)});
        const QVariant stored = QSettings().value(c.key);
        if (c.jsonText) {
            // The JSON is kept as bytes, not as a QString. The type is checked first because
            // toByteArray() would also convert a string and hide the difference.
            ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
            const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
            EXPECT_TRUE(document.isArray());
            // Each save function passes a list of one default record, so the array has one
            // element.
            EXPECT_EQ(document.array().size(), 1);
        } else {
            // "Work" before "Home" is not alphabetical, so a store that sorted the names would
            // fail here.
            EXPECT_EQ(stored.toStringList(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
        }
    }
}

} // namespace
