/*
 * Checks which menu commands are enabled in a given workspace state, and the titles, help
 * addresses and blank-text rule that go with them. The main test builds a view model for each row,
 * connects it to a small SQLite file if asked, puts it into the wanted state and compares the
 * enabled commands with a complete expected set. Rules read the state through a MenuContext, which
 * carries the view model, possibly null, together with flags and editor text the view model does
 * not supply. Connecting comes before the row's own setup, since that setup selects items in the
 * open database.
 */
#include "AppTestSupport.h"
#include "support/WorkspaceTestAccess.h"

#include "app/MenuCommandRules.h"
#include "viewmodel/AppViewModel.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace AppTestSupport;

namespace {

using M = MenuCommand;

// Expected even without a view model, so each row of the main table starts from this list.
const QList<MenuCommand> alwaysEnabled = {M::settings, M::newFileTab, M::helpOverview, M::helpGettingStarted,
                                          M::helpKeyboardShortcuts, M::helpReportProblem};

// Turns commands into readable titles for the failure message.
QString names(const QList<MenuCommand> &commands)
{
    QStringList titles;
    for (MenuCommand command : commands)
        titles.append(menuTitle(command));
    return titles.join(QStringLiteral(", "));
}

// These name the table and the view that the shop database creates.
const SidebarItem ordersTable{QStringLiteral("main"), QStringLiteral("orders"), SidebarItem::Kind::table};
const SidebarItem openOrdersView{QStringLiteral("main"), QStringLiteral("open_orders"), SidebarItem::Kind::view};

class MenuCommandRulesTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }

    // Connecting waits for completion and throws if it fails, so a test never goes on with a
    // half-open workspace. The database file is created on first use and reused by later rows.
    std::unique_ptr<AppViewModel> viewModel(bool connected)
    {
        auto vm = std::make_unique<AppViewModel>();
        if (connected)
            connectTo(*vm, localConnection(shopDatabase(folder)));
        return vm;
    }

    // Every command whose rule holds in the context.
    static QList<MenuCommand> enabledCommands(const MenuContext &context)
    {
        QList<MenuCommand> enabled;
        // Asks about every known command, so one that is enabled unexpectedly shows up as well.
        for (MenuCommand command : allMenuCommands()) {
            if (isMenuCommandEnabled(command, context))
                enabled.append(command);
        }
        return enabled;
    }

    // Belongs to the fixture, so the database file outlives the view models, which are local to
    // the tests.
    QTemporaryDir folder;
};

// Each row lists the full set of enabled commands; whatever it leaves out must be disabled. The
// rows change one condition at a time, so neighbouring rows show what that condition adds or takes
// away.
TEST_F(MenuCommandRulesTest, EnabledItemsFollowTheSelectedWorkspace)
{
    // What a connection brings in any mode. New Table also needs a selected schema, as the last
    // row shows, and Close Current File is here because the loop sets its flag from the
    // connection.
    const QList<MenuCommand> connectedBase = alwaysEnabled + QList<MenuCommand>{M::closeCurrentFile, M::newTable,
                                                                                 M::exportSQL, M::importSQL};
    // These follow Query mode alone and are enabled without a connection too.
    const QList<MenuCommand> queryItems = {M::find, M::replace, M::newQueryTab, M::savedQueries, M::queryHistory};
    // These need text that is not blank. Refresh needs a connection besides, which is why the
    // disconnected row with text lists the other two by themselves.
    const QList<MenuCommand> withQueryText = {M::runQuery, M::saveQuery, M::refreshCurrentView};
    // These need a selected table, not a view, but stay enabled in Content, Structure and Query
    // mode alike.
    const QList<MenuCommand> tableAnyMode = {M::dumpTable, M::clearTableRows};

    struct Case {
        const char *name;
        bool hasTab;
        bool connected;
        // Runs after the connection is made; an empty function leaves the view model as created.
        std::function<void(AppViewModel &)> setUp;
        QList<MenuCommand> enabled;
    };
    const Case cases[] = {
        {"no selected tab", false, false, nullptr, alwaysEnabled},
        {"a lone disconnected tab", true, false, nullptr, alwaysEnabled},
        {"disconnected, Query mode with text", true, false,
         [](AppViewModel &vm) {
             vm.setActiveTab(ContentTab::query);
             vm.query().setSelectedQueryText(QStringLiteral("SELECT 1"));
         },
         alwaysEnabled + queryItems + QList<MenuCommand>{M::runQuery, M::saveQuery}},
        {"connected, Content mode, nothing selected", true, true, nullptr, connectedBase},
        {"connected, Query mode, empty editor", true, true,
         [](AppViewModel &vm) { vm.setActiveTab(ContentTab::query); }, connectedBase + queryItems},
        {"connected, Query mode, blank editor", true, true,
         [](AppViewModel &vm) {
             vm.setActiveTab(ContentTab::query);
             // Whitespace and line breaks count as no text, so the expected set equals that of the
             // empty editor.
             vm.query().setSelectedQueryText(QStringLiteral(" \n\t\r\n "));
         },
         connectedBase + queryItems},
        {"connected, Query mode, text entered", true, true,
         [](AppViewModel &vm) {
             vm.setActiveTab(ContentTab::query);
             vm.query().setSelectedQueryText(QStringLiteral("SELECT * FROM orders"));
         },
         connectedBase + queryItems + withQueryText},
        {"connected, Query mode, query running", true, true,
         [](AppViewModel &vm) {
             vm.setActiveTab(ContentTab::query);
             vm.query().setSelectedQueryText(QStringLiteral("SELECT * FROM orders"));
             // A running query blocks starting another one, while saving and refreshing remain
             // possible.
             WorkspaceTestAccess::setIsRunningQuery(vm, true);
         },
         connectedBase + queryItems + QList<MenuCommand>{M::saveQuery, M::refreshCurrentView}},
        {"connected, Query mode, selected query tab id names no tab", true, true,
         [](AppViewModel &vm) {
             vm.setActiveTab(ContentTab::query);
             vm.query().setSelectedQueryText(QStringLiteral("SELECT 1"));
             // The text is entered first, then the selection is moved to an id that matches no
             // tab. With no current tab there is no text to act on, so running, saving and
             // refreshing are disabled.
             vm.query().setSelectedQueryTabID(QUuid::createUuid());
         },
         connectedBase + queryItems},
        {"connected, Query mode, second query tab selected", true, true,
         [](AppViewModel &vm) {
             vm.setActiveTab(ContentTab::query);
             vm.query().setSelectedQueryText(QStringLiteral("SELECT 1"));
             // The new tab becomes the selected one and is empty, so the text left in the first
             // tab must not count.
             vm.query().addQueryTab();
         },
         connectedBase + queryItems},
        {"a view selected, Content mode", true, true,
         [](AppViewModel &vm) { WorkspaceTestAccess::setSelectedItem(vm, openOrdersView); },
         connectedBase + QList<MenuCommand>{M::refreshCurrentView}},
        {"a view selected, Structure mode", true, true,
         [](AppViewModel &vm) {
             // A view can be refreshed, but it gets none of the row or table commands, in this
             // mode or in Content mode.
             WorkspaceTestAccess::setSelectedItem(vm, openOrdersView);
             vm.setActiveTab(ContentTab::structure);
         },
         connectedBase + QList<MenuCommand>{M::refreshCurrentView}},
        {"a table selected, Structure mode", true, true,
         [](AppViewModel &vm) {
             WorkspaceTestAccess::setSelectedItem(vm, ordersTable);
             vm.setActiveTab(ContentTab::structure);
             // A row is selected on purpose: editing and deleting it must still be disabled
             // outside Content mode.
             vm.setSelectedRowIndex(0);
         },
         connectedBase + tableAnyMode + QList<MenuCommand>{M::refreshCurrentView}},
        {"a table selected, Content mode, no row", true, true,
         [](AppViewModel &vm) { WorkspaceTestAccess::setSelectedItem(vm, ordersTable); },
         connectedBase + tableAnyMode + QList<MenuCommand>{M::refreshCurrentView, M::addRow, M::filterRows}},
        {"a table selected, Content mode, a row selected", true, true,
         [](AppViewModel &vm) {
             WorkspaceTestAccess::setSelectedItem(vm, ordersTable);
             // Index 0 is a real selection, so the first row must enable editing and deleting; a
             // rule that took 0 for no row would fail here.
             vm.setSelectedRowIndex(0);
         },
         connectedBase + tableAnyMode +
             QList<MenuCommand>{M::refreshCurrentView, M::addRow, M::filterRows, M::editSelectedRow,
                                M::deleteSelectedRow}},
        {"a table selected, Query mode, empty editor", true, true,
         [](AppViewModel &vm) {
             WorkspaceTestAccess::setSelectedItem(vm, ordersTable);
             // Refresh follows the editor text in Query mode, even with a table selected, so the
             // empty editor disables it here although Structure mode allows it for the same table.
             vm.setActiveTab(ContentTab::query);
         },
         connectedBase + tableAnyMode + queryItems},
        {"connected, empty schema name selected", true, true,
         [](AppViewModel &vm) { WorkspaceTestAccess::setSelectedDatabase(vm, QString()); }, connectedBase},
        {"connected, no schema selected", true, true,
         [](AppViewModel &vm) { WorkspaceTestAccess::setSelectedDatabase(vm, std::nullopt); },
         QList<MenuCommand>(alwaysEnabled) + QList<MenuCommand>{M::closeCurrentFile, M::exportSQL, M::importSQL}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a tab pass a null view model to the rules. Such a row must not have a setup
        // function, since that would dereference the null pointer.
        std::unique_ptr<AppViewModel> vm = c.hasTab ? viewModel(c.connected) : nullptr;
        if (c.setUp)
            c.setUp(*vm);
        // As for a lone tab: it can be closed exactly when it is connected.
        const MenuContext context{vm.get(), vm && vm->isConnected(), false, std::nullopt};

        const QList<MenuCommand> enabled = enabledCommands(context);
        const QList<MenuCommand> &expected = c.enabled;
        // Collects differences in both directions, so one failure names every command that is
        // wrong in this row instead of stopping at the first.
        QList<MenuCommand> wrong;
        for (MenuCommand command : allMenuCommands()) {
            if (enabled.contains(command) != expected.contains(command))
                wrong.append(command);
        }
        EXPECT_TRUE(wrong.isEmpty()) << "wrongly enabled or disabled: " << names(wrong).toStdString();
    }
}

// The editor's text counts as typed: what is not yet committed to the tab already runs and
// saves, and an editor emptied since the last commit has nothing to run.
TEST_F(MenuCommandRulesTest, QueryItemsReadTheLiveEditorText)
{
    struct Case {
        const char *name;
        QString committed;
        // No value means that there is no editor and the committed text decides. An empty or blank
        // value means an editor without usable text, which overrides whatever was committed.
        std::optional<QString> live;
        bool enabled;
    };
    const Case cases[] = {
        {"typed, not committed", QString(), QStringLiteral("SELECT 1"), true},
        {"emptied since the commit", QStringLiteral("SELECT 1"), QStringLiteral(" \n "), false},
        {"no editor: the committed text", QStringLiteral("SELECT 1"), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AppViewModel> vm = viewModel(true);
        vm->setActiveTab(ContentTab::query);
        // Goes to the tab as committed text; the live text is handed over separately through the
        // context, so the two can disagree.
        vm->query().setSelectedQueryText(c.committed);
        MenuContext context{vm.get(), true, false, std::nullopt};
        context.liveQueryText = c.live;
        for (MenuCommand command : {M::runQuery, M::saveQuery, M::refreshCurrentView})
            EXPECT_EQ(isMenuCommandEnabled(command, context), c.enabled) << menuTitle(command).toStdString();
    }
}

TEST_F(MenuCommandRulesTest, WorkspaceAndUpdateItemsFollowTheirFlags)
{
    // Left disconnected, so the flags alone must decide. The last check in the loop drops the view
    // model too: looking for updates does not depend on a workspace.
    const std::unique_ptr<AppViewModel> vm = viewModel(false);
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(isMenuCommandEnabled(M::closeCurrentFile, MenuContext{vm.get(), flag, false, std::nullopt}), flag);
        EXPECT_EQ(isMenuCommandEnabled(M::checkForUpdates, MenuContext{vm.get(), false, flag, std::nullopt}), flag);
        EXPECT_EQ(isMenuCommandEnabled(M::checkForUpdates, MenuContext{nullptr, false, flag, std::nullopt}), flag);
    }
}

TEST(MenuCommandTexts, Titles)
{
    struct Case {
        MenuCommand command;
        const char *title;
    };
    const Case cases[] = {
        {M::checkForUpdates, "Check for Updates\u2026"},
        {M::settings, "Settings\u2026"},
        {M::find, "Find\u2026"},
        {M::replace, "Replace\u2026"},
        {M::newFileTab, "New File Tab"},
        {M::closeCurrentFile, "Close Current File"},
        {M::runQuery, "Run Query"},
        {M::newQueryTab, "New Query Tab"},
        {M::saveQuery, "Save Query\u2026"},
        {M::savedQueries, "Saved Queries\u2026"},
        {M::queryHistory, "Query History\u2026"},
        {M::newTable, "New Table\u2026"},
        {M::addRow, "Add Row"},
        {M::editSelectedRow, "Edit Selected Row\u2026"},
        {M::deleteSelectedRow, "Delete Selected Row\u2026"},
        {M::filterRows, "Filter Rows\u2026"},
        {M::dumpTable, "Dump Table\u2026"},
        {M::clearTableRows, "Clear Table Rows\u2026"},
        {M::exportSQL, "Export SQL\u2026"},
        {M::importSQL, "Import SQL\u2026"},
        {M::refreshCurrentView, "Refresh Current View"},
        {M::helpOverview, "SQLite Tindle Overview"},
        {M::helpGettingStarted, "Getting Started"},
        {M::helpKeyboardShortcuts, "Keyboard Shortcuts"},
        {M::helpReportProblem, "Report a Problem"},
    };
    // Equal sizes, together with the membership check below and the distinct rows above, mean that
    // no command escapes. Adding a command makes this fail until its title is listed here.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(allMenuCommands().size()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_TRUE(allMenuCommands().contains(c.command));
        // Many titles end in an ellipsis character outside ASCII, hence the decoding from UTF-8.
        EXPECT_EQ(menuTitle(c.command), QString::fromUtf8(c.title));
    }
}

TEST(MenuCommandTexts, HelpItemsOpenTheirPagesUnderTheBaseAddress)
{
    struct PathCase {
        MenuCommand command;
        const char *path;
    };
    const PathCase paths[] = {
        {M::helpOverview, "/support/sqlite-tindle-overview.html"},
        {M::helpGettingStarted, "/support/getting-started.html"},
        {M::helpKeyboardShortcuts, "/support/keyboard-shortcuts.html"},
        {M::helpReportProblem, "/support/report-a-problem.html"},
    };
    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(helpPath(c.command), c.path);
        // The default context has no view model, so help must be reachable with no workspace open.
        EXPECT_TRUE(isMenuCommandEnabled(c.command, MenuContext{}));
    }
    // A command that is not a help item yields an empty path.
    EXPECT_EQ(helpPath(M::runQuery), QString());

    struct URLCase {
        const char *base;
        const char *expected;
    };
    // The page path begins with a slash but is added to the base's own path, not resolved against
    // the host: "/docs" has to survive. A trailing slash on the base must not lead to a double
    // one, so both spellings give the same address.
    const URLCase urls[] = {
        {"https://sqlitetindle.example.org", "https://sqlitetindle.example.org/support/getting-started.html"},
        {"https://sqlitetindle.example.org/", "https://sqlitetindle.example.org/support/getting-started.html"},
        {"https://example.org/docs", "https://example.org/docs/support/getting-started.html"},
        {"https://example.org/docs/", "https://example.org/docs/support/getting-started.html"},
    };
    for (const URLCase &c : urls) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(helpURL(QString::fromUtf8(c.base), helpPath(M::helpGettingStarted)).toString(), c.expected);
    }
}

TEST(MenuCommandTexts, BlankMeansEmptyAfterTrimmingWhitespaceAndLineBreaks)
{
    struct Case {
        const char *text;
        bool blank;
    };
    // Blank covers Unicode spaces as well, here a no-break space and an em space. Text with
    // padding is not blank, and neither is a lone semicolon.
    const Case cases[] = {{"", true},  {" \t", true}, {"\n\r\n", true}, {"\u00a0\u2003", true},
                          {";", false}, {"  x  ", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isBlankText(QString::fromUtf8(c.text)), c.blank);
    }
}

} // namespace
