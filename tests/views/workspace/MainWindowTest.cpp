/*
 * Drives the main window as the application object builds it: menus, shortcuts, which items are
 * enabled in which state, and what an item does when triggered. Effects are read from spies on the
 * shared command center, from caught addresses, from a fake update backend or from the workspace
 * manager. Further tests cover the Settings window, quitting and the window size rules, the last
 * of these on bare widgets. The command center, the URL handlers and application event filters are
 * shared by the whole process, so tests attach to them only for their own duration.
 */
#include "ConnectedTab.h"
#include "support/WorkspaceTestAccess.h"

#include "app/AppUpdater.h"
#include "app/ApplicationInfo.h"
#include "app/CommandCenter.h"
#include "app/WorkspaceManager.h"
#include "support/TempFolder.h"
#include "views/ClippedTexts.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/MainWindow.h"
#include "views/workspace/SQLiteTindleApp.h"
#include "views/workspace/SettingsView.h"
#include "views/workspace/SettingsWindow.h"
#include "views/workspace/WindowStyling.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Receives the addresses the program asks the desktop to open, in place of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // The handler is registered by the slot's name as text, so renaming open() breaks this without
    // a compile error.
    explicit UrlCatcher(QStringList schemes) : m_schemes(std::move(schemes))
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Handlers belong to the whole process. The stored schemes are used to take off exactly those
    // set in the constructor, so that later tests do not reach this object.
    ~UrlCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

// Kept outside the backend, because the backend is handed over in a unique_ptr while the test
// still has to read the count. It must outlive the application that holds the backend.
struct FakeBackendState {
    bool canCheck = true;
    int checks = 0;
};

class FakeUpdateBackend : public UpdateBackend {
public:
    explicit FakeUpdateBackend(FakeBackendState *state) : m_state(state) {}
    bool canCheckForUpdates() const override { return m_state->canCheck; }
    void checkForUpdates() override { ++m_state->checks; }

private:
    FakeBackendState *m_state;
};

// Every menu as its title and its items, "-" for a separator.
QList<QStringList> menuLayout(const MainWindow &window)
{
    QList<QStringList> layout;
    for (QMenu *menu : window.menus()) {
        // Only the menu's title loses its "&" marks; item texts are compared as they stand, so a
        // mnemonic in one of them would show up as a difference.
        QStringList items{menu->title().remove(QLatin1Char('&'))};
        for (QAction *action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        layout.append(items);
    }
    return layout;
}

// Lists titles in the order of allMenuCommands(), not in menu order. Quit has an action of its own
// and is checked separately.
QStringList enabledTitles(const MainWindow &window)
{
    QStringList titles;
    for (MenuCommand command : allMenuCommands()) {
        if (window.action(command)->isEnabled())
            titles.append(menuTitle(command));
    }
    return titles;
}

class MainWindowTest : public TempFolderTest {
protected:
    // Delivers events still pending after a test while the application object and its window
    // exist.
    void TearDown() override { QCoreApplication::processEvents(); }

    MainWindow &window() { return *app.mainWindow(); }
    WorkspaceManager &workspaces() { return *app.workspaces(); }
    AppViewModel *selectedVM() { return workspaces().selectedTab()->vm(); }

    // Shortcuts fire only in the active window, so tests that send keys to the window call this
    // first.
    void showActive()
    {
        app.start();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    // Built with empty update info, which is why Check for Updates is in none of the lists of
    // enabled items that the fixture's tests expect.
    SQLiteTindleApp app{QVariantMap{}, {}};
};

TEST_F(MainWindowTest, MenusItemsAndKeys)
{
    // The titles end in the single ellipsis character, not in three dots.
    const QString e = QStringLiteral("\u2026");
    const QList<QStringList> expected{
        {"File", "Settings" + e, "Check for Updates" + e, "-", "Quit"},
        {"Edit", "Find" + e, "Replace" + e},
        {"Workspace", "New File Tab", "Close Current File"},
        {"Query", "Run Query", "New Query Tab", "-", "Save Query" + e, "Saved Queries" + e, "Query History" + e},
        {"Table", "New Table" + e, "-", "Add Row", "Edit Selected Row" + e, "Delete Selected Row" + e,
         "Filter Rows" + e, "-", "Dump Table" + e, "Clear Table Rows" + e},
        {"SQLite", "Export SQL" + e, "Import SQL" + e, "Refresh Current View"},
        {"Help", "SQLite Tindle Overview", "Getting Started", "Keyboard Shortcuts", "Report a Problem", "-",
         "About SQLite Tindle"},
    };
    // Compares order and separators too, so moving an item fails here as well as renaming it.
    EXPECT_EQ(menuLayout(window()), expected);

    // An empty key list states that the item has no shortcut; it does not mean that the shortcut
    // goes unchecked.
    struct Keys {
        MenuCommand command;
        QList<QKeySequence> keys;
    };
    const Keys keys[] = {
        {MenuCommand::settings, {QKeySequence("Ctrl+,")}},
        {MenuCommand::checkForUpdates, {}},
        {MenuCommand::find, {QKeySequence("Ctrl+F")}},
        {MenuCommand::replace, {QKeySequence("Ctrl+Alt+F")}},
        {MenuCommand::newFileTab, {QKeySequence("Ctrl+N")}},
        {MenuCommand::closeCurrentFile, {QKeySequence("Ctrl+Shift+W")}},
        {MenuCommand::runQuery, {QKeySequence("Ctrl+Return"), QKeySequence("Ctrl+Enter")}},
        {MenuCommand::newQueryTab, {QKeySequence("Ctrl+T")}},
        {MenuCommand::saveQuery, {QKeySequence("Ctrl+Shift+S")}},
        {MenuCommand::savedQueries, {QKeySequence("Ctrl+Shift+O")}},
        {MenuCommand::queryHistory, {QKeySequence("Ctrl+Shift+H")}},
        {MenuCommand::newTable, {}},
        {MenuCommand::clearTableRows, {}},
        {MenuCommand::exportSQL, {}},
        {MenuCommand::importSQL, {QKeySequence("Ctrl+Shift+I")}},
        {MenuCommand::refreshCurrentView, {QKeySequence("Ctrl+R")}},
        {MenuCommand::helpOverview, {}},
    };
    for (const Keys &k : keys) {
        SCOPED_TRACE(menuTitle(k.command).toStdString());
        // The whole list is compared in order. Run Query needs both entries, since Return and the
        // keypad's Enter are different keys in Qt.
        EXPECT_EQ(window().action(k.command)->shortcuts(), k.keys);
    }
    // value(0) gives an empty sequence when there is no shortcut, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(window().quitAction()->shortcuts().value(0), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(window().windowTitle(), "SQLite Tindle");
}

TEST_F(MainWindowTest, OneDisconnectedTabEnablesOnlyWhatNeedsNoDatabase)
{
    const QString e = QStringLiteral("\u2026");
    // Compared without sorting, so the expected titles must stand in the order of
    // allMenuCommands(). Close Current File is missing because a lone disconnected tab cannot be
    // closed.
    EXPECT_EQ(enabledTitles(window()), (QStringList{"Settings" + e, "New File Tab", "SQLite Tindle Overview",
                                                    "Getting Started", "Keyboard Shortcuts", "Report a Problem"}));
    EXPECT_TRUE(window().quitAction()->isEnabled());
}

TEST_F(MainWindowTest, ItemsFollowTheConnectedTabsState)
{
    AppViewModel *vm = selectedVM();
    connectToNewFile(vm, folder());
    const QString e = QStringLiteral("\u2026");
    // Steps build on each other: each change starts from the state the step before left. The
    // running query, for example, uses the text entered one step earlier, so steps cannot be
    // reordered or run alone.
    struct Step {
        const char *name;
        std::function<void()> change;
        QStringList enabled; // beyond what any connected tab enables
    };
    // Changes a copy of the tab list and hands the whole list back, so that the view model's
    // setter runs. Only the selected query tab gets the text.
    const auto queryText = [vm](const QString &text) {
        QList<QueryTab> tabs = vm->query().queryTabs();
        for (QueryTab &tab : tabs) {
            if (tab.id == vm->query().selectedQueryTabID())
                tab.text = text;
        }
        vm->query().setQueryTabs(tabs);
    };
    // These names match the table and the view that connectToNewFile creates, so the selected
    // items exist in the open file.
    const SidebarItem table{QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table};
    const SidebarItem view{QStringLiteral("main"), QStringLiteral("item_names"), SidebarItem::Kind::view};
    // The lists differ by what each state takes away or adds. Starting a query drops only Run
    // Query; going from content to structure drops Add Row and Filter Rows; a view keeps nothing
    // but Refresh Current View. The step that leaves query mode first ends the pretended run.
    const Step steps[] = {
        {"query mode, empty editor", [&] { vm->query().resetQueryTabs(); vm->setActiveTab(ContentTab::query); },
         {"Find" + e, "Replace" + e, "New Query Tab", "Saved Queries" + e, "Query History" + e}},
        {"query text entered", [&] { queryText(QStringLiteral("SELECT 1")); },
         {"Find" + e, "Replace" + e, "Run Query", "New Query Tab", "Save Query" + e, "Saved Queries" + e,
          "Query History" + e, "Refresh Current View"}},
        {"a query running", [&] { WorkspaceTestAccess::setIsRunningQuery(*vm, true); },
         {"Find" + e, "Replace" + e, "New Query Tab", "Save Query" + e, "Saved Queries" + e, "Query History" + e,
          "Refresh Current View"}},
        {"a table in content mode", [&] { WorkspaceTestAccess::setIsRunningQuery(*vm, false); vm->setActiveTab(ContentTab::content);
                                          WorkspaceTestAccess::setSelectedItem(*vm, table); },
         {"Add Row", "Filter Rows" + e, "Dump Table" + e, "Clear Table Rows" + e, "Refresh Current View"}},
        {"a row selected", [&] { vm->setSelectedRowIndex(0); },
         {"Add Row", "Edit Selected Row" + e, "Delete Selected Row" + e, "Filter Rows" + e, "Dump Table" + e,
          "Clear Table Rows" + e, "Refresh Current View"}},
        {"a table in structure mode", [&] { vm->setSelectedRowIndex(std::nullopt); vm->setActiveTab(ContentTab::structure); },
         {"Dump Table" + e, "Clear Table Rows" + e, "Refresh Current View"}},
        {"a view in content mode", [&] { vm->setActiveTab(ContentTab::content); WorkspaceTestAccess::setSelectedItem(*vm, view); },
         {"Refresh Current View"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        QStringList expected = step.enabled;
        // These ten are enabled for a connected tab in every step, so the table above holds only
        // the differences.
        expected.append({"Settings" + e, "New File Tab", "Close Current File", "New Table" + e, "Export SQL" + e,
                         "Import SQL" + e, "SQLite Tindle Overview", "Getting Started", "Keyboard Shortcuts",
                         "Report a Problem"});
        QStringList actual = enabledTitles(window());
        // Both lists are sorted because the expected one is put together from two parts and is not
        // in command order.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(MainWindowTest, ItemsFollowTheSelectedTab)
{
    connectToNewFile(selectedVM(), folder());
    EXPECT_TRUE(window().action(MenuCommand::exportSQL)->isEnabled());
    workspaces().addTab();
    // The added tab is selected and has no connection. The action is read right after the call,
    // without running the event loop, so the window must update its items at once.
    EXPECT_FALSE(window().action(MenuCommand::exportSQL)->isEnabled());
    // Two tabs: closing is possible even for a disconnected one.
    EXPECT_TRUE(window().action(MenuCommand::closeCurrentFile)->isEnabled());
    workspaces().setSelectedTabID(workspaces().tabs().first()->id());
    EXPECT_TRUE(window().action(MenuCommand::exportSQL)->isEnabled());
}

TEST_F(MainWindowTest, ItemsPostTheirCommands)
{
    // Settings, updates, the file tab items and the help pages are left out here; other tests
    // check them by their effects.
    const MenuCommand items[] = {
        MenuCommand::find,           MenuCommand::replace,        MenuCommand::runQuery,
        MenuCommand::newQueryTab,    MenuCommand::saveQuery,      MenuCommand::savedQueries,
        MenuCommand::queryHistory,   MenuCommand::newTable,       MenuCommand::addRow,
        MenuCommand::editSelectedRow, MenuCommand::deleteSelectedRow,
        MenuCommand::filterRows,     MenuCommand::dumpTable,      MenuCommand::clearTableRows,
        MenuCommand::exportSQL,      MenuCommand::importSQL,      MenuCommand::refreshCurrentView,
    };
    QSignalSpy posted(&CommandCenter::shared(), &CommandCenter::commandPosted);
    for (MenuCommand item : items) {
        SCOPED_TRACE(menuTitle(item).toStdString());
        // Emptied for each item, so a count of 1 means that this item posted exactly once.
        posted.clear();
        QAction *action = window().action(item);
        // QAction ignores trigger() while disabled, and with no connection these items would
        // otherwise stay silent.
        action->setEnabled(true); // the wiring, whatever the rules say now
        action->trigger();
        ASSERT_EQ(posted.count(), 1);
        EXPECT_EQ(posted.at(0).at(0).value<MenuCommand>(), item);
    }
}

TEST_F(MainWindowTest, WorkspaceTabsThroughTheKeyboard)
{
    showActive();
    QAction *close = window().action(MenuCommand::closeCurrentFile);
    EXPECT_FALSE(close->isEnabled());
    // The shortcut of a disabled action does nothing, so the only tab must still be there.
    QTest::keyClick(&window(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspaces().tabs().size(), 1);

    // The keys work with the menu bar hidden too.
    window().menuBar()->hide();
    // Qt ignores the shortcuts of actions that sit only in a hidden menu bar. These keys work only
    // as long as the actions are attached to the window in another way too.
    QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier);
    QStringList titles;
    for (WorkspaceTab *tab : workspaces().tabs())
        titles.append(tab->title());
    EXPECT_EQ(titles, (QStringList{"New File", "New File 2", "New File 3"}));
    EXPECT_EQ(workspaces().selectedTab()->title(), "New File 3");
    EXPECT_TRUE(close->isEnabled());

    // Closing the selected last tab selects the new last tab.
    QTest::keyClick(&window(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(workspaces().tabs().size(), 2);
    EXPECT_EQ(workspaces().selectedTab()->title(), "New File 2");
    QTest::keyClick(&window(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(workspaces().tabs().size(), 1);
    EXPECT_FALSE(close->isEnabled());
    // Its number is free again.
    window().action(MenuCommand::newFileTab)->trigger();
    // Three tabs were made, yet the new one is number 2 and not 4: the number depends on the tabs
    // open now, not on how many there have been.
    EXPECT_EQ(workspaces().selectedTab()->title(), "New File 2");
}

TEST_F(MainWindowTest, QueryKeysPostToTheSelectedTab)
{
    AppViewModel *vm = selectedVM();
    connectToNewFile(vm, folder());
    vm->setActiveTab(ContentTab::query);
    // The tab is given text because Run Query stays disabled while the editor is empty.
    vm->query().addQueryTab(QStringLiteral("SELECT 1"));
    showActive();

    // Starts listening only after the set-up, so the list holds nothing but what the keys below
    // post.
    QSignalSpy posted(&CommandCenter::shared(), &CommandCenter::commandPosted);
    QTest::keyClick(&window(), Qt::Key_Return, Qt::ControlModifier);
    // The first key runs the query; the run command waits for that run to end.
    ASSERT_TRUE(spinUntil([vm] { return !vm->isRunningQuery(); }));
    QTest::keyClick(&window(), Qt::Key_Enter, Qt::ControlModifier);
    QTest::keyClick(&window(), Qt::Key_T, Qt::ControlModifier);
    // Replace is enabled in query mode even with an empty editor, so it posts whatever New Query
    // Tab did to the text.
    QTest::keyClick(&window(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    QList<MenuCommand> commands;
    for (const QList<QVariant> &signal : posted)
        commands.append(signal.at(0).value<MenuCommand>());
    EXPECT_EQ(commands, (QList<MenuCommand>{MenuCommand::runQuery, MenuCommand::runQuery, MenuCommand::newQueryTab,
                                            MenuCommand::replace}));
}

// At the size the window opens with, no text of a screen is cut: the connection screen, and
// each mode with a table open.
TEST_F(MainWindowTest, EveryScreenShowsItsTextsWholeAtTheDefaultSize)
{
    showActive();
    // Clipping depends on the size, so the test stops here if the window manager gave the window
    // another one.
    ASSERT_EQ(window().size(), MainWindow::defaultSize);
    QCoreApplication::processEvents();
    // An empty result means that no text is cut. It is compared as a std::string so that a failure
    // prints the cut texts readably.
    EXPECT_EQ(clippedTexts(&window()).toStdString(), "") << "connection screen";

    AppViewModel *vm = selectedVM();
    connectToNewFile(vm, folder());
    // Goes through the view model's real selection and waits for it, so that the modes below show
    // a table that has been loaded.
    await(vm->selectItem({QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table}).future());
    for (ContentTab mode : allCases<ContentTab>()) {
        vm->setActiveTab(mode);
        // Changing the mode may start a load. The test waits for it to end, then lets the layout
        // settle, because texts are measured in their final places.
        ASSERT_TRUE(spinUntil([vm] { return !vm->isLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(&window()).toStdString(), "") << "mode " << int(mode);
    }
}

// Return on the sidebar's focused row opens it in the window, as Space does.
TEST_F(MainWindowTest, ReturnOnAFocusedSidebarRowOpensIt)
{
    AppViewModel *vm = selectedVM();
    connectToNewFile(vm, folder());
    showActive();
    auto *list = window().findChild<QListView *>(QStringLiteral("objectList"));
    ASSERT_NE(list, nullptr);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Cleared for each key, otherwise the selection made by the key before would satisfy the
        // wait below.
        WorkspaceTestAccess::setSelectedItem(*vm, std::nullopt);
        list->setFocus();
        // Only makes the row current; the key has to open it. Row 1 is where the model lists the
        // table "items", so a change in the list's order needs a change here.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, key);
        ASSERT_TRUE(spinUntil([vm] { return vm->selectedItem().has_value() && !vm->isLoading(); }));
        EXPECT_EQ(vm->selectedItem()->name, QStringLiteral("items"));
    }
}

TEST_F(MainWindowTest, HelpItemsOpenTheirPages)
{
    // Both schemes are caught, so the test does not depend on which one the base address uses.
    UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("https")});
    const struct {
        MenuCommand command;
        const char *path;
    } pages[] = {
        {MenuCommand::helpOverview, "/support/sqlite-tindle-overview.html"},
        {MenuCommand::helpGettingStarted, "/support/getting-started.html"},
        {MenuCommand::helpKeyboardShortcuts, "/support/keyboard-shortcuts.html"},
        {MenuCommand::helpReportProblem, "/support/report-a-problem.html"},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.path);
        catcher.opened.clear();
        window().action(page.command)->trigger();
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened.first(), helpURL(helpBaseURL(), QString::fromLatin1(page.path)));
        // The check above builds its expected address with helpURL. This one looks at the path on
        // its own, so a mistake inside helpURL would still be noticed.
        EXPECT_TRUE(catcher.opened.first().path().endsWith(QLatin1String(page.path)));
    }
}

// Uses no fixture, since each block needs an application with update info of its own. The blocks
// also end one application before the next one starts.
TEST(MainWindowUpdates, CheckForUpdatesFollowsTheUpdater)
{
    // Not configured: disabled for good.
    {
        // Has a feed address but no public key, and that alone must leave the updater
        // unconfigured.
        SQLiteTindleApp app(QVariantMap{{UpdateInfoKeys::feedURL, QStringLiteral("https://example.org/feed")}});
        // Gives a delayed change the chance to enable the item before the test states that it
        // stays disabled.
        QCoreApplication::processEvents();
        EXPECT_FALSE(app.appUpdater()->isConfigured());
        EXPECT_FALSE(app.mainWindow()->action(MenuCommand::checkForUpdates)->isEnabled());
    }
    const QVariantMap configured{{UpdateInfoKeys::feedURL, QStringLiteral("https://updates.example.org/feed.xml")},
                                 {UpdateInfoKeys::publicKey, QStringLiteral("public key")}};
    // Configured: follows the backend and asks it to check.
    {
        // Declared before the application, so it is destroyed after the backend that points to it.
        FakeBackendState state;
        SQLiteTindleApp app(configured, [&state](const UpdateConfiguration &) {
            return std::make_unique<FakeUpdateBackend>(&state);
        });
        QAction *check = app.mainWindow()->action(MenuCommand::checkForUpdates);
        // The item may become enabled only after some turns of the event loop, so it is waited for
        // and not read once.
        EXPECT_TRUE(spinUntil([&] { return check->isEnabled(); }));
        check->trigger();
        EXPECT_EQ(state.checks, 1);
    }
    // The desktop backend opens the feed's address.
    {
        // Caught before the application exists, and only for https, the scheme of the configured
        // feed. No backend factory is passed this time, so the application uses its default one.
        UrlCatcher catcher({QStringLiteral("https")});
        SQLiteTindleApp app(configured);
        QAction *check = app.mainWindow()->action(MenuCommand::checkForUpdates);
        EXPECT_TRUE(spinUntil([&] { return check->isEnabled(); }));
        check->trigger();
        // Exactly one address is expected, equal to the configured feed with nothing added.
        EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("https://updates.example.org/feed.xml")});
    }
}

TEST_F(MainWindowTest, EveryTabCopiesToTheDesktopClipboard)
{
    // A second tab is added so that the check covers one made after start-up as well as the first.
    workspaces().addTab();
    for (WorkspaceTab *tab : workspaces().tabs()) {
        ASSERT_NE(tab->vm()->clipboard(), nullptr);
        // The cast tests the clipboard's real type: another implementation of the interface would
        // give null and fail.
        EXPECT_NE(dynamic_cast<SystemClipboard *>(tab->vm()->clipboard()), nullptr);
    }
}

TEST_F(MainWindowTest, StartsAtItsSizeAndNeverSmallerThanTheMinimum)
{
    app.start();
    // The sizes are written out as numbers, so a change to the window's constants has to be
    // repeated here on purpose.
    EXPECT_EQ(window().size(), QSize(1200, 760));
    EXPECT_EQ(window().minimumSize(), QSize(1120, 620));
    EXPECT_TRUE(window().isVisible());
}

TEST_F(MainWindowTest, SettingsWindowIsMadeOnceAndBroughtBack)
{
    app.start();
    // Null until Settings is first asked for; starting the application does not create the window.
    EXPECT_EQ(app.settingsWindow(), nullptr);
    QAction *settings = window().action(MenuCommand::settings);
    settings->trigger();
    SettingsWindow *first = app.settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Settings");
    EXPECT_EQ(first->size(), QSize(620, 400));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    EXPECT_NE(first->findChild<SettingsView *>(), nullptr);
    // The workspace window's size rules never touch it.
    WindowStyling::configureWorkspaceWindow(first);
    // Under the workspace rules 620 by 400 would have grown to 1120 by 620.
    EXPECT_EQ(first->size(), QSize(620, 400));

    // Moved into a corner, so that a window which merely kept its old place can be told from one
    // that was centred again.
    first->move(3, 3);
    first->close();
    EXPECT_FALSE(first->isVisible());
    settings->trigger();
    // Closing only hides the window: the same object must come back, so nothing may delete it on
    // close.
    EXPECT_EQ(app.settingsWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_NE(first->pos(), QPoint(3, 3)); // centred again
    EXPECT_EQ(first->size(), QSize(620, 400));
}

// By default Qt quits when the last visible top-level window closes. With Settings still open that
// does not happen by itself, so the application has to end the loop when its main window closes.
TEST_F(MainWindowTest, ClosingTheWindowQuitsEvenWithSettingsOpen)
{
    app.start();
    app.showSettingsWindow();
    ASSERT_TRUE(app.settingsWindow()->isVisible());
    bool timedOut = false;
    // A zero timer fires once exec() below is running, so the window closes inside the event loop
    // that it has to end.
    QTimer::singleShot(0, &window(), [this] { window().close(); });
    QTimer guard;
    guard.setSingleShot(true);
    // Ends the loop with code 1 after ten seconds, so that a window which does not quit makes the
    // test fail instead of hang.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

// Width and height are raised separately: 1000 by 700 becomes 1120 by 700, and 1300 by 500 becomes
// 1300 by 620. A side that is already large enough keeps its value.
TEST(WindowStylingTest, GrowsOnlyWorkspaceWindowsThatBecameTooSmall)
{
    struct Case {
        const char *name;
        QSize size;
        QSize expected;
    };
    const Case cases[] = {
        {"too narrow", {1000, 700}, {1120, 700}},
        {"too low", {1300, 500}, {1300, 620}},
        {"large enough", {1200, 760}, {1200, 760}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // The size rules apply only to windows with this mark, so it must be set before
        // configureWorkspaceWindow is called.
        WindowStyling::markAsHostingWindow(&window);
        window.resize(c.size);
        WindowStyling::configureWorkspaceWindow(&window);
        EXPECT_EQ(window.size(), c.expected);
        EXPECT_EQ(window.minimumSize(), QSize(1120, 620));
    }

    // Left alone: the Settings window by its title, a sheet, and what hosts no content of ours.
    QWidget settings;
    WindowStyling::markAsHostingWindow(&settings);
    settings.setWindowTitle(QStringLiteral("Settings"));
    QWidget owner;
    // The sheet carries the same mark as a workspace window, so it must be left alone for being a
    // window-modal dialog. The message box has no mark at all.
    QDialog sheet(&owner);
    WindowStyling::markAsHostingWindow(&sheet);
    sheet.setWindowModality(Qt::WindowModal);
    QMessageBox alert;
    for (QWidget *window : std::initializer_list<QWidget *>{&settings, &sheet, &alert}) {
        window->resize(400, 300);
        // Read back after the resize and not assumed to be 400 by 300, because a widget may adjust
        // the size it is asked to take.
        const QSize size = window->size();
        const QSize minimum = window->minimumSize();
        WindowStyling::configureWorkspaceWindow(window);
        EXPECT_EQ(window->size(), size);
        EXPECT_EQ(window->minimumSize(), minimum);
    }
}

TEST(WindowStylingTest, RestylesAWorkspaceWindowWhenItBecomesActive)
{
    WindowStyling styling;
    // A filter on the application sees the events of all widgets, so the window needs no
    // connection of its own to the styling object.
    qApp->installEventFilter(&styling);
    QWidget window;
    WindowStyling::markAsHostingWindow(&window);
    window.resize(900, 500);
    QEvent activate(QEvent::WindowActivate);
    // The activation is sent by hand, so the test does not depend on the desktop giving focus. The
    // window is never shown.
    QCoreApplication::sendEvent(&window, &activate);
    // Both sides of 900 by 500 are below the minimum, so both grow.
    EXPECT_EQ(window.size(), QSize(1120, 620));
    // Taken off before the local styling object goes, so that windows activated in later tests are
    // not resized by it.
    qApp->removeEventFilter(&styling);
}

} // namespace

#include "MainWindowTest.moc"
