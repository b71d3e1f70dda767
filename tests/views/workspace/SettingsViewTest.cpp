/*
 * Checks the settings screen against the stored preferences in both directions: a control that is
 * used writes its value at once, and a change made through the shared SettingsService shows up in
 * an open view. The service outlives the single test, so the fixture empties QSettings before and
 * after each one. The tests usually build their own view, set a starting value through the
 * service, operate a control and then read back the service, the storage or the control's text.
 * The last test puts the view in its window and covers the closing keys.
 */
#include "models/SettingsService.h"
#include "views/workspace/SettingsView.h"
#include "views/workspace/SettingsWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SettingsViewTest : public ::testing::Test {
protected:
    // Clearing beforehand removes what an interrupted run may have left; clearing afterwards keeps
    // this test's values from the next.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // Reads the storage through a new QSettings and not through the service, so a value held only
    // in memory would not pass. A missing key gives an invalid QVariant, which converts to 0.
    static QVariant stored(const QString &key) { return QSettings().value(key); }
};

// With nothing stored, the texts can only come from the built-in defaults. The closing check on
// the keys would catch a control that writes its initial value back while the view is being
// filled.
TEST_F(SettingsViewTest, WithNoKeysStoredShowsTheDefaults)
{
    SettingsView view;
    EXPECT_EQ(view.size(), QSize(620, 400));
    EXPECT_EQ(view.selectedTab(), SettingsView::SettingsTab::general);
    EXPECT_EQ(view.tabs()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(view.tabs()->tabText(1), QStringLiteral("Query"));
    EXPECT_EQ(view.tablePageSizeStepper()->text(), QStringLiteral("100 rows"));
    EXPECT_TRUE(view.showTindleWisdomToggle()->isChecked());
    EXPECT_EQ(view.snippetLimitStepper()->text(), QStringLiteral("LIMIT 100"));
    EXPECT_EQ(view.safetyLimitStepper()->text(), QStringLiteral("LIMIT 1000"));
    EXPECT_EQ(view.editorHeightStepper()->text(), QStringLiteral("210 pt"));
    // Showing the defaults writes nothing.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// Each stepper is put at its maximum and stepped up, then at its minimum and stepped down; neither
// may move it. One step up from the minimum then shows the step size: the page size stays at 5000,
// stays at 25, and goes to 50.
TEST_F(SettingsViewTest, SteppersMoveByTheirStepAndStopAtTheirEnds)
{
    SettingsView view;
    struct Case {
        const char *key;
        QAbstractSpinBox *stepper;
        double minimum, maximum, step;
        QString maximumText;
    };
    const Case cases[] = {
        {"preferences.tablePageSize", view.tablePageSizeStepper(), 25, 5000, 25, QStringLiteral("5000 rows")},
        {"preferences.selectSnippetLimit", view.snippetLimitStepper(), 1, 10000, 10, QStringLiteral("LIMIT 10000")},
        {"preferences.querySafetyLimit", view.safetyLimitStepper(), 50, 100000, 50, QStringLiteral("LIMIT 100000")},
        {"preferences.queryEditorHeight", view.editorHeightStepper(), 120, 320, 10, QStringLiteral("320 pt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // The height is kept as a double and the other three as int, so the value is wrapped in
        // the type that its key uses.
        const auto value = [&](double number) {
            return key == SettingsKeys::queryEditorHeight ? QVariant(number) : QVariant(int(number));
        };
        // Set through the service so that the open view follows and the stepper really starts from
        // the limit.
        SettingsService::shared().setValue(key, value(c.maximum));
        c.stepper->stepUp();
        EXPECT_EQ(stored(key).toDouble(), c.maximum);
        EXPECT_EQ(c.stepper->text(), c.maximumText);

        SettingsService::shared().setValue(key, value(c.minimum));
        c.stepper->stepDown();
        EXPECT_EQ(stored(key).toDouble(), c.minimum);
        c.stepper->stepUp();
        EXPECT_EQ(stored(key).toDouble(), c.minimum + c.step);
    }
}

// Steps add to the current value and do not snap to multiples of ten, so 1 leads to 11 and 21, not
// to 10 and 20.
TEST_F(SettingsViewTest, SnippetLimitStepsFromOneToElevenToTwentyOne)
{
    SettingsView view;
    SettingsService::shared().setSelectSnippetLimit(1);
    view.snippetLimitStepper()->stepUp();
    EXPECT_EQ(SettingsService::shared().selectSnippetLimit(), 11);
    view.snippetLimitStepper()->stepUp();
    EXPECT_EQ(SettingsService::shared().selectSnippetLimit(), 21);
    EXPECT_EQ(view.snippetLimitStepper()->text(), QStringLiteral("LIMIT 21"));
}

TEST_F(SettingsViewTest, HeightShowsTheWholeNumberAndKeepsTheFraction)
{
    SettingsView view;
    QDoubleSpinBox *height = view.editorHeightStepper();
    SettingsService::shared().setQueryEditorHeight(212.5);
    // The field shows no decimals: 212.5 appears as 212, not 213.
    EXPECT_EQ(height->text(), QStringLiteral("212 pt"));

    // Ending an edit reads the field back; the shown "212" must not become the value.
    height->interpretText();
    EXPECT_EQ(SettingsService::shared().queryEditorHeight(), 212.5);

    // The step starts from the stored 212.5 and gives 222.5; starting from the shown number would
    // give 222.
    height->stepUp();
    EXPECT_EQ(SettingsService::shared().queryEditorHeight(), 222.5);
    EXPECT_EQ(height->text(), QStringLiteral("222 pt"));
}

TEST_F(SettingsViewTest, ControlsWriteAtOnceAndFollowChangesMadeElsewhere)
{
    SettingsView view;
    // The toggle starts checked by default, so one click stores false.
    view.showTindleWisdomToggle()->click();
    EXPECT_EQ(stored(QStringLiteral("preferences.showTindleWisdom")).toBool(), false);
    view.tablePageSizeStepper()->stepUp();
    // The default of 100 plus one step of 25.
    EXPECT_EQ(stored(QStringLiteral("preferences.tablePageSize")).toInt(), 125);

    // From here the changes come from outside the view, which must pick them up without being
    // rebuilt.
    SettingsService::shared().setShowTindleWisdom(true);
    SettingsService::shared().setQuerySafetyLimit(4500);
    EXPECT_TRUE(view.showTindleWisdomToggle()->isChecked());
    EXPECT_EQ(view.safetyLimitStepper()->text(), QStringLiteral("LIMIT 4500"));
}

// All five settings get values other than their defaults, then one reset button is clicked. Its
// own keys must return to the defaults while the other group keeps what was set.
TEST_F(SettingsViewTest, EachResetWritesExactlyItsOwnKeys)
{
    struct Case {
        const char *name;
        bool general;
        QStringList resetKeys;
    };
    const QStringList generalKeys = {QStringLiteral("preferences.tablePageSize"),
                                     QStringLiteral("preferences.showTindleWisdom")};
    const QStringList queryKeys = {QStringLiteral("preferences.selectSnippetLimit"),
                                   QStringLiteral("preferences.querySafetyLimit"),
                                   QStringLiteral("preferences.queryEditorHeight")};
    const Case cases[] = {{"general", true, generalKeys}, {"query", false, queryKeys}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty storage and a new view, so the second does not inherit the
        // first one's reset.
        QSettings().clear();
        SettingsView view;
        SettingsService &settings = SettingsService::shared();
        settings.setTablePageSize(500);
        settings.setShowTindleWisdom(false);
        settings.setSelectSnippetLimit(41);
        settings.setQuerySafetyLimit(250);
        settings.setQueryEditorHeight(300);
        // This key belongs to neither group, so it has to survive both resets.
        QSettings().setValue(QStringLiteral("preferences.sidebarWidth"), 300.0);

        QStringList written;
        // Connected only after the values are set, so the list holds nothing but the reset's own
        // changes. Passing the view as context ends the connection with it; the shared service
        // lives on, while the captured list does not.
        QObject::connect(&settings, &SettingsService::changed, &view, [&](const QString &key) { written.append(key); });
        QTest::mouseClick(c.general ? view.resetGeneralButton() : view.resetQueryButton(), Qt::LeftButton);
        // Comparing whole lists fixes the order too and allows each key to be reported only once.
        EXPECT_EQ(written, c.resetKeys);

        EXPECT_EQ(settings.tablePageSize(), c.general ? 100 : 500);
        // The default is true and the test set false, so the expected value equals the flag: true
        // after the general reset, false after the query reset.
        EXPECT_EQ(settings.showTindleWisdom(), c.general);
        EXPECT_EQ(settings.selectSnippetLimit(), c.general ? 41 : 100);
        EXPECT_EQ(settings.querySafetyLimit(), c.general ? 250 : 1000);
        EXPECT_EQ(settings.queryEditorHeight(), c.general ? 300.0 : 210.0);
        EXPECT_EQ(settings.sidebarWidth(), 300.0);
        // A reset stores the default under its key and does not remove the key.
        for (const QString &key : c.resetKeys)
            EXPECT_TRUE(QSettings().contains(key)) << key.toStdString();
    }
}

TEST_F(SettingsViewTest, RowLabelsNameTheirControls)
{
    SettingsView view;
    struct Case {
        QWidget *control;
        QString name;
    };
    const Case cases[] = {
        {view.tablePageSizeStepper(), QStringLiteral("Table Page Size")},
        {view.showTindleWisdomToggle(), QStringLiteral("Show Tindle Wisdom")},
        {view.snippetLimitStepper(), QStringLiteral("Snippet Limit")},
        {view.safetyLimitStepper(), QStringLiteral("Safety Limit")},
        {view.editorHeightStepper(), QStringLiteral("Starting Height")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Asks for the name through Qt's accessibility interface, as assistive tools do. Qt owns
        // the returned object, so it is not deleted here.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    }
}

// The match is exact: a lower-case first letter or a trailing space gives no tab at all, not a
// fallback.
TEST_F(SettingsViewTest, TabsAreNamedByTheirRawValues)
{
    struct Case {
        QString text;
        std::optional<SettingsView::SettingsTab> tab;
    };
    const Case cases[] = {{QStringLiteral("General"), SettingsView::SettingsTab::general},
                          {QStringLiteral("Query"), SettingsView::SettingsTab::query},
                          {QStringLiteral("general"), std::nullopt},
                          {QStringLiteral("Query "), std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SettingsView::fromRawValue(c.text), c.tab);
    }
}

// Escape and Ctrl+W close the window from whichever control has the focus; a window closed
// this way comes back as it was.
TEST_F(SettingsViewTest, EscapeAndCtrlWCloseTheWindow)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // A function and not a widget, because the window is created only after this table. The
        // lambdas capture nothing, which lets them convert to a plain function pointer.
        QWidget *(*focus)(SettingsView &);
    };
    const Case cases[] = {
        {"Escape on a stepper", Qt::Key_Escape, Qt::NoModifier,
         [](SettingsView &view) -> QWidget * { return view.tablePageSizeStepper(); }},
        {"Escape on the tabs", Qt::Key_Escape, Qt::NoModifier,
         [](SettingsView &view) -> QWidget * { return view.findChild<QTabBar *>(); }},
        {"Ctrl+W on a stepper", Qt::Key_W, Qt::ControlModifier,
         [](SettingsView &view) -> QWidget * { return view.tablePageSizeStepper(); }},
        {"Ctrl+W on the tabs", Qt::Key_W, Qt::ControlModifier,
         [](SettingsView &view) -> QWidget * { return view.findChild<QTabBar *>(); }},
    };
    // One window serves all the cases, so each present() after the first also checks that a closed
    // window can be shown again.
    SettingsWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.present();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget *focus = c.focus(*window.settingsView());
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus());
        // Remembered to show that the closing key did not also change the stepper that may have
        // had the focus.
        const int pageSize = window.settingsView()->tablePageSizeStepper()->value();
        // Sent to the widget that the application reports as focused, the way a real key press
        // travels.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.settingsView()->tablePageSizeStepper()->value(), pageSize);
    }
    // Other keys stay with the controls.
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.settingsView()->tablePageSizeStepper()->setFocus();
    // Up is a key that a stepper handles itself, so it must leave the window open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
