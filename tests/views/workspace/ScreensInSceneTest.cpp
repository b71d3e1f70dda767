/*
 * Exercises the screens inside a ContentView that is built over a WorkspaceManager, going from a
 * tab's index to its scene and on to the screen within one of the scene's panes. The tests connect
 * tabs to files in a temporary folder, then disconnect them, try to create a file twice or post
 * menu commands to the shared CommandCenter. What follows may arrive through the event loop, so
 * they process events, await a future or spin until a condition holds before checking the outcome.
 */
#include "ConnectedTab.h"

#include "app/CommandCenter.h"
#include "app/MenuCommandRules.h"
#include "app/WorkspaceManager.h"
#include "support/TempFolder.h"
#include "views/ScriptedPrompter.h"
#include "views/common/RowEditorSheet.h"
#include "views/connection/ConnectionView.h"
#include "views/content/TableFilterSheet.h"
#include "views/query/QueryEditorView.h"
#include "views/query/SQLEditor.h"
#include "views/query/SQLFindBar.h"
#include "views/sidebar/SidebarView.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The connection screen and the sidebar as the window hosts them: one of each per workspace tab.
class ScreensInSceneTest : public TempFolderTest {
protected:
    // Lets queued events run while the view, the workspaces and the prompter still exist.
    void TearDown() override { QCoreApplication::processEvents(); }

    WorkspaceTab *tab(int index) const { return workspaces.tabs().at(index); }
    WorkspaceSceneView *sceneOf(int index) const { return view.sceneFor(tab(index)->id()); }
    ConnectionView *connectionScreenOf(int index) const
    {
        // Searches anew on each call, because disconnecting replaces the screen; the result is
        // null when the pane holds none.
        return sceneOf(index)->connectionPane()->findChild<ConnectionView *>();
    }
    SidebarView *sidebarOf(int index) const { return sceneOf(index)->sidebarPane()->findChild<SidebarView *>(); }

    // Declared first, so it is destroyed last, after the view and the workspaces. The view takes a
    // pointer to the workspaces and therefore has to follow them.
    ScriptedPrompter prompter;
    WorkspaceManager workspaces;
    ContentView view{&workspaces};
};

// The QPointer turns null when the first screen is deleted. Waiting for that proves the old screen
// is gone, so the one found afterwards is another object, and it must carry no earlier test
// result.
TEST_F(ScreensInSceneTest, ADisconnectedTabShowsAFreshConnectionScreenEachTime)
{
    QPointer<ConnectionView> first = connectionScreenOf(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(sidebarOf(0), nullptr);

    connectToNewFile(tab(0)->vm(), folder());
    // The sidebar fills some time after the connection is made, so the list is awaited before its
    // first entry is read.
    ASSERT_TRUE(spinUntil([&] { return sidebarOf(0)->listedItems().size() == 2; }));
    EXPECT_EQ(sidebarOf(0)->listedItems().at(0).name, QStringLiteral("items"));

    await(tab(0)->vm()->disconnect().future());
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }));
    ASSERT_NE(connectionScreenOf(0), nullptr);
    EXPECT_FALSE(connectionScreenOf(0)->testResult().has_value());
}

// An error message alone would not show that the open file was left intact, so its bytes are
// compared from before and after the attempt.
TEST_F(ScreensInSceneTest, CreatingAFileThatAnotherTabHasOpenIsRefused)
{
    connectToNewFile(tab(0)->vm(), folder());
    const QString openFile = path(QStringLiteral("shop.sqlite"));
    // Reading inside a lambda that is called at once closes the file before the second tab tries
    // to create it.
    const QByteArray before = [&] { QFile f(openFile); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    workspaces.addTab();
    ConnectionView *screen = connectionScreenOf(1);
    ASSERT_NE(screen, nullptr);
    await(screen->createDatabase(openFile, true).future());

    ASSERT_TRUE(screen->testResult().has_value());
    EXPECT_TRUE(screen->testResult()->startsWith(QStringLiteral("✗"))) << screen->testResult()->toStdString();
    EXPECT_FALSE(tab(1)->vm()->isConnected());
    QFile after(openFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// The tab added last is the selected one, so the sheet must appear in sidebar 1 and not in sidebar
// 0. Separate file names keep the two tabs on different databases within the same folder.
TEST_F(ScreensInSceneTest, TableCommandsReachOnlyTheSelectedTabsSidebar)
{
    connectToNewFile(tab(0)->vm(), folder(), QStringLiteral("one.sqlite"));
    workspaces.addTab();
    connectToNewFile(tab(1)->vm(), folder(), QStringLiteral("two.sqlite"));

    CommandCenter::shared().post(MenuCommand::newTable);
    QCoreApplication::processEvents();
    EXPECT_NE(sidebarOf(1)->createTableSheet(), nullptr);
    EXPECT_EQ(sidebarOf(0)->createTableSheet(), nullptr);
}

// Each menu command the content and query screens answer reaches them from the channel.
TEST_F(ScreensInSceneTest, ContentAndQueryCommandsReachTheirScreens)
{
    AppViewModel *vm = tab(0)->vm();
    connectToNewFile(vm, folder());
    await(vm->selectItem({QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table}).future());
    // The structure loads after the selection, and the row commands should meet a table whose
    // columns are known.
    ASSERT_TRUE(spinUntil([vm] { return !vm->structure().tableStructure().isEmpty(); }));
    QueryEditorView *query = sceneOf(0)->queryPane()->findChild<QueryEditorView *>();
    ASSERT_NE(query, nullptr);
    SQLFindBar *findBar = query->editor()->findBar();
    // Taken as a baseline, so the check is for exactly one more tab whatever number the scene
    // starts with.
    const qsizetype queryTabsBefore = vm->query().queryTabs().size();
    // Yields null while no sheet has been recorded. qobject_cast passes null through, so the sheet
    // checks are then simply false.
    const auto lastSheet = [this]() -> QObject * {
        return prompter.sheets.isEmpty() ? nullptr : prompter.sheets.last().data();
    };

    const struct {
        MenuCommand command;
        std::function<bool()> reached;
    } cases[] = {
        {MenuCommand::addRow, [&] { return qobject_cast<RowEditorSheet *>(lastSheet()) != nullptr; }},
        {MenuCommand::filterRows, [&] { return qobject_cast<TableFilterSheet *>(lastSheet()) != nullptr; }},
        {MenuCommand::newQueryTab, [&] { return vm->query().queryTabs().size() == queryTabsBefore + 1; }},
        {MenuCommand::find, [findBar] { return !findBar->isHidden(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(menuTitle(c.command).toStdString());
        // Proves that the effect was not there already. For filterRows the last sheet can be the
        // row editor from the case before, which the cast to TableFilterSheet rejects.
        EXPECT_FALSE(c.reached());
        CommandCenter::shared().post(c.command);
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.reached());
    }
}

} // namespace
