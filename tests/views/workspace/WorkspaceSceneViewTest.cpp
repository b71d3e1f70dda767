/*
 * Drives the workspace view and its view model against a two-row SQLite file created for each
 * test, and checks which panes, buttons and sheets result. A test builds the scene and opens the
 * connection, in either order, then causes a change through the view model, a menu command or a
 * mouse click, lets Qt process events, and reads the widgets or the model's state. Work that spans
 * several event passes is awaited or polled with a deadline. Application settings outlive a single
 * test, so the fixture clears them before and after.
 */
#include "models/SettingsService.h"
#include "support/WorkspaceTestAccess.h"
#include "app/MenuCommandRules.h"
#include "app/WisdomRotation.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "views/ScriptedPrompter.h"
#include "views/content/TableContentView.h"
#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/DatabaseImportSheet.h"
#include "views/transfer/TableCSVImportSheet.h"
#include "views/workspace/WisdomHeader.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Polls while pumping Qt events, so queued results can arrive on this thread. The condition is
// tested before the deadline, so one that already holds returns true even with a timeout of 0. A
// timeout only returns false; the caller has to assert on it.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sleeps 200 microseconds per pass so that waiting doesn't keep a core busy.
        QThread::usleep(200);
    }
    return true;
}

// Whether `widget` is `ancestor` or lies inside it.
bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    // A null widget skips the loop and gives false, which covers childAt() finding nothing at a
    // point.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

class WorkspaceSceneViewTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The sidebar width is read from these settings, so a value left by an earlier test would
        // change the layout here.
        QSettings().clear();
        databasePath = path(QStringLiteral("shop.sqlite"));
        // Two rows are inserted on purpose: the query refresh test counts them and expects "2".
        SqliteFile::run(databasePath, QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                                     "INSERT INTO items(name) VALUES ('a'), ('b');"));
        wisdom.setIntervalForTesting(60000);
    }

    void TearDown() override
    {
        // The scene holds raw pointers to vm and wisdom, so it goes first, and no view is left to
        // react to the disconnect below. A test that has already disconnected skips that step.
        scene.reset();
        if (vm.isConnected())
            await(vm.disconnect().future());
        QSettings().clear();
    }

    // Replaces any earlier scene, so a reference from a previous call is invalid afterwards. The
    // new view is constructed before the assignment destroys the old one, which means two views
    // briefly share the same view model.
    WorkspaceSceneView &makeScene()
    {
        scene = std::make_unique<WorkspaceSceneView>(&vm, &wisdom);
        scene->resize(1200, 700);
        // isVisible() is false for every child of a window that isn't shown, so the visibility
        // checks depend on this call. The event pass after it lets the layout settle before widths
        // are read.
        scene->show();
        QCoreApplication::processEvents();
        return *scene;
    }

    // Works with or without a scene. Returns void because ASSERT_TRUE can only be used in a
    // function that returns nothing.
    void connectFile()
    {
        SavedConnection connection;
        connection.filePath = databasePath;
        await(vm.connectTo(connection).future());
        ASSERT_TRUE(vm.isConnected());
        QCoreApplication::processEvents();
    }

    // "main" is SQLite's own name for the primary database of a connection; the table is the one
    // created in SetUp.
    SidebarItem items() const { return {QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table}; }

    // Declaration order matters: vm is given the address of store, and members are destroyed in
    // reverse order, so store outlives vm.
    UserDataStore store;
    AppViewModel vm{&store};
    WisdomRotation wisdom;
    std::unique_ptr<WorkspaceSceneView> scene;
    QString databasePath;
};

// Goes through the full round trip in one scene, so the split view must also give way to the
// connection pane again after a disconnect.
TEST_F(WorkspaceSceneViewTest, ConnectionDecidesBetweenConnectionPaneAndSplitView)
{
    WorkspaceSceneView &view = makeScene();
    EXPECT_TRUE(view.connectionPane()->isVisible());
    EXPECT_FALSE(view.splitView()->isVisible());

    connectFile();
    EXPECT_FALSE(view.connectionPane()->isVisible());
    EXPECT_TRUE(view.splitView()->isVisible());
    EXPECT_TRUE(view.sidebarPane()->isVisible());
    EXPECT_TRUE(view.wisdomHeader()->isVisible());

    await(vm.disconnect().future());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.connectionPane()->isVisible());
    EXPECT_FALSE(view.splitView()->isVisible());
}

TEST_F(WorkspaceSceneViewTest, SidebarOpensAtTheStoredWidthWithinItsLimits)
{
    struct Case {
        QVariant stored;
        int expected;
    };
    // No stored value gives 240. 300 lies within the limits and is kept, 100 is raised to 220, 900
    // is lowered to 340, and 260.4 becomes 260 whole pixels.
    const Case cases[] = {{QVariant(), 240}, {300.0, 300}, {100.0, 220}, {900.0, 340}, {260.4, 260}};
    connectFile();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid QVariant stands for "never stored", which is set up by removing the key
        // rather than by writing a value.
        if (c.stored.isValid())
            SettingsService::shared().setSidebarWidth(c.stored.toDouble());
        else
            QSettings().remove(SettingsKeys::sidebarWidth);
        // The stored width applies when a scene opens, so each case needs a fresh one; the
        // connection is shared by all of them.
        WorkspaceSceneView &view = makeScene();
        EXPECT_EQ(view.sidebarPane()->width(), c.expected);
        // A wider window widens the detail pane, not the sidebar.
        view.resize(1500, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.sidebarPane()->width(), c.expected);
    }
}

TEST_F(WorkspaceSceneViewTest, WithoutASchemaTheModesAreDisabledAndOrrickAsksForAFile)
{
    WorkspaceSceneView &view = makeScene();
    connectFile();
    auto *openFile = view.findChild<QWidget *>(QStringLiteral("openFilePlaceholder"));
    ASSERT_NE(openFile, nullptr);
    EXPECT_FALSE(openFile->isVisible());

    // Clears only the selected database. The connection stays open, so this state differs from
    // being disconnected.
    WorkspaceTestAccess::setSelectedDatabase(vm, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(openFile->isVisible());
    EXPECT_FALSE(view.contentPane()->isVisible());
    for (ContentTab mode : allCases<ContentTab>()) {
        SCOPED_TRACE(title(mode).toStdString());
        QAbstractButton *button = view.modeButton(mode);
        EXPECT_FALSE(button->isEnabled());
        // The click must leave the active tab alone. Content is already active, so for that mode
        // the isEnabled() check is the telling one; for the others a click that got through would
        // change the tab.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(vm.activeTab(), ContentTab::content);
    }

    WorkspaceTestAccess::setSelectedDatabase(vm, QStringLiteral("main"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(openFile->isVisible());
    EXPECT_TRUE(view.modeButton(ContentTab::query)->isEnabled());
}

TEST_F(WorkspaceSceneViewTest, SwitchingModesKeepsEveryPaneAliveAndOnlyTheActiveOneClickable)
{
    WorkspaceSceneView &view = makeScene();
    connectFile();
    // QPointer turns null if its widget is deleted, so the comparisons at the end catch both a
    // destroyed pane and one that was rebuilt.
    const QPointer<QWidget> panes[] = {view.contentPane(), view.queryPane(), view.structurePane()};
    // Query comes twice, so returning to a pane that was left earlier is covered as well as the
    // first visit.
    const ContentTab order[] = {ContentTab::query, ContentTab::structure, ContentTab::content, ContentTab::query};
    for (ContentTab mode : order) {
        SCOPED_TRACE(title(mode).toStdString());
        QTest::mouseClick(view.modeButton(mode), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(vm.activeTab(), mode);
        for (ContentTab other : allCases<ContentTab>()) {
            EXPECT_EQ(view.modeButton(other)->isChecked(), other == mode);
            EXPECT_EQ(view.pane(other)->isVisible(), other == mode);
        }
        // Whatever lies where the panes overlap belongs to the active one.
        QWidget *active = view.pane(mode);
        // childAt() takes coordinates of the view and returns the innermost widget there, so the
        // pane's centre is mapped first and the result is then traced up through its parents.
        const QPoint middle = active->mapTo(&view, active->rect().center());
        EXPECT_TRUE(isInside(view.childAt(middle), active));
    }
    EXPECT_EQ(view.contentPane(), panes[0]);
    EXPECT_EQ(view.queryPane(), panes[1]);
    EXPECT_EQ(view.structurePane(), panes[2]);
}

TEST_F(WorkspaceSceneViewTest, ItemPanesShowTheChooseTablePlaceholderUntilAnItemIsSelected)
{
    WorkspaceSceneView &view = makeScene();
    connectFile();
    auto *contentView = new QWidget;
    auto *queryView = new QWidget;
    view.setPaneContent(ContentTab::content, contentView);
    view.setPaneContent(ContentTab::query, queryView);

    const auto placeholder = [&](ContentTab mode) {
        return view.pane(mode)->findChild<QWidget *>(QStringLiteral("chooseTablePlaceholder"));
    };
    // The query pane has no such placeholder at all, since a query can be written without choosing
    // a table.
    EXPECT_EQ(placeholder(ContentTab::query), nullptr);
    EXPECT_TRUE(placeholder(ContentTab::content)->isVisible());
    EXPECT_FALSE(contentView->isVisible());

    // With Query in front and no table, the query view is usable and the others wait.
    vm.setActiveTab(ContentTab::query);
    QCoreApplication::processEvents();
    EXPECT_TRUE(queryView->isVisible());
    // These panes are behind Query, so isVisible() would be false whatever they contain.
    // isVisibleTo() asks whether the placeholder would show if its pane did.
    EXPECT_TRUE(placeholder(ContentTab::content)->isVisibleTo(view.contentPane()));
    EXPECT_TRUE(placeholder(ContentTab::structure)->isVisibleTo(view.structurePane()));

    vm.setActiveTab(ContentTab::content);
    WorkspaceTestAccess::setSelectedItem(vm, items());
    QCoreApplication::processEvents();
    EXPECT_TRUE(contentView->isVisible());
    EXPECT_FALSE(placeholder(ContentTab::content)->isVisible());

    // A replaced view goes away; the pane itself stays.
    QPointer<QWidget> replaced = contentView;
    auto *newer = new QWidget;
    QWidget *pane = view.contentPane();
    view.setPaneContent(ContentTab::content, newer);
    // A widget released with deleteLater() stays alive until its deferred delete event is
    // delivered. Sending those events here lets the QPointer be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replaced.isNull());
    // The item is still selected, so the new view appears directly, without the placeholder.
    EXPECT_TRUE(newer->isVisible());
    EXPECT_EQ(view.contentPane(), pane);
}

TEST_F(WorkspaceSceneViewTest, SheetCommandsAreRecordedOnlyWhileConnectedAndEveryCommandIsPassedOn)
{
    WorkspaceSceneView &view = makeScene();
    QList<MenuCommand> received;
    QObject::connect(&view, &WorkspaceSceneView::commandReceived, [&](MenuCommand command) { received.append(command); });

    // Nothing is connected yet, so neither request may be recorded.
    view.handleCommand(MenuCommand::exportSQL);
    view.handleCommand(MenuCommand::importSQL);
    EXPECT_FALSE(view.isDatabaseDumpRequested());
    EXPECT_FALSE(view.isDatabaseImportRequested());

    connectFile();
    view.handleCommand(MenuCommand::exportSQL);
    EXPECT_TRUE(view.isDatabaseDumpRequested());
    EXPECT_FALSE(view.isDatabaseImportRequested());
    view.handleCommand(MenuCommand::importSQL);
    EXPECT_TRUE(view.isDatabaseImportRequested());

    // Only the sheets clear their flags; disconnecting does not.
    await(vm.disconnect().future());
    EXPECT_TRUE(view.isDatabaseDumpRequested());
    view.clearDatabaseDumpRequest();
    EXPECT_FALSE(view.isDatabaseDumpRequested());
    EXPECT_TRUE(view.isDatabaseImportRequested());
    view.clearDatabaseImportRequest();
    EXPECT_FALSE(view.isDatabaseImportRequested());

    // Drops what the earlier calls delivered, so the list compared below holds just the loop's
    // commands. The scene is disconnected by now, which shows that forwarding doesn't depend on a
    // connection; order and count must match too.
    received.clear();
    for (MenuCommand command : allMenuCommands())
        view.handleCommand(command);
    EXPECT_EQ(received, allMenuCommands());
}

TEST_F(WorkspaceSceneViewTest, DumpAndImportCommandsPresentOneSheetEachUntilItCloses)
{
    // The prompter is not passed to the view; it collects presented sheets by being alive, so it
    // has to exist before the first command.
    ScriptedPrompter prompter;
    WorkspaceSceneView &view = makeScene();
    connectFile();
    view.handleCommand(MenuCommand::exportSQL);
    // Repeating the command while the dump sheet is open must not add another: three commands give
    // two sheets.
    view.handleCommand(MenuCommand::exportSQL);
    view.handleCommand(MenuCommand::importSQL);
    ASSERT_EQ(prompter.sheets.size(), 2);
    auto *dump = prompter.lastSheet<DatabaseDumpSheet>();
    auto *import = prompter.lastSheet<DatabaseImportSheet>();
    ASSERT_NE(dump, nullptr);
    ASSERT_NE(import, nullptr);

    dump->reject();
    // Closing one sheet clears its own request and leaves the other's standing.
    EXPECT_TRUE(waitUntil([&] { return !view.isDatabaseDumpRequested(); }));
    EXPECT_TRUE(view.isDatabaseImportRequested());
    import->reject();
    EXPECT_TRUE(waitUntil([&] { return !view.isDatabaseImportRequested(); }));
    // Closed sheets go; the next command brings a new one.
    EXPECT_TRUE(waitUntil([&] { return prompter.sheets.first().isNull() && prompter.sheets.last().isNull(); }));
    view.handleCommand(MenuCommand::exportSQL);
    // Entries of closed sheets stay in the list as null, so the count goes from 2 to 3.
    EXPECT_EQ(prompter.sheets.size(), 3);
    EXPECT_NE(prompter.lastSheet<DatabaseDumpSheet>(), nullptr);
}

// The Content mode's "Import CSV" opens the CSV sheet the scene gives it, for the shown table.
TEST_F(WorkspaceSceneViewTest, ContentImportCSVPresentsTheCSVSheet)
{
    ScriptedPrompter prompter;
    WorkspaceSceneView &view = makeScene();
    connectFile();
    // Uses the real selection and waits for it, unlike the tests that set the item directly.
    await(vm.selectItem(items()).future());
    auto *content = qobject_cast<TableContentView *>(view.pane(ContentTab::content)->findChild<TableContentView *>());
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(content->importButton()->isVisibleTo(content));
    content->importButton()->click();
    ASSERT_EQ(prompter.sheets.size(), 1);
    EXPECT_NE(prompter.lastSheet<TableCSVImportSheet>(), nullptr);
}

TEST_F(WorkspaceSceneViewTest, RefreshInQueryModeRunsOnlyANonBlankSelectedTab)
{
    WorkspaceSceneView &view = makeScene();
    connectFile();
    vm.setActiveTab(ContentTab::query);
    const QString before = vm.statusMessage();

    struct Case {
        const char *name;
        QString text;
        bool selectMissingTab;
    };
    const Case idle[] = {
        {"empty", QString(), false},
        {"spaces and line breaks", QStringLiteral("  \n\t \r\n "), false},
        {"selection names no tab", QStringLiteral("SELECT 1"), true},
    };
    for (const Case &c : idle) {
        SCOPED_TRACE(c.name);
        // The text setter works on the selected tab, so a real tab is selected before the text is
        // set and only then swapped for an unknown id. In the third case the first tab therefore
        // holds "SELECT 1", and running it by mistake would leave a result there.
        vm.query().setSelectedQueryTabID(vm.query().queryTabs().first().id);
        vm.query().setSelectedQueryText(c.text);
        if (c.selectMissingTab)
            vm.query().setSelectedQueryTabID(QUuid::createUuid());
        view.handleCommand(MenuCommand::refreshCurrentView);
        QCoreApplication::processEvents();
        EXPECT_FALSE(vm.isRunningQuery());
        EXPECT_EQ(vm.statusMessage(), before);
        EXPECT_FALSE(vm.query().queryTabs().first().result.has_value());
    }

    // The last idle case left an unknown tab selected, so a real one must be chosen again before
    // setting the text.
    vm.query().setSelectedQueryTabID(vm.query().queryTabs().first().id);
    vm.query().setSelectedQueryText(QStringLiteral("SELECT count(*) AS n FROM items"));
    view.handleCommand(MenuCommand::refreshCurrentView);
    // Waits for the result and for the running flag to drop, so the query has completely finished
    // before its rows are read.
    ASSERT_TRUE(waitUntil([&] { return vm.query().queryTabs().first().result.has_value() && !vm.isRunningQuery(); }));
    const QueryResult result = *vm.query().queryTabs().first().result;
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows.first().first(), QStringLiteral("2"));
}

TEST_F(WorkspaceSceneViewTest, RefreshInContentOrStructureModeNeedsASelectedItem)
{
    WorkspaceSceneView &view = makeScene();
    connectFile();
    for (ContentTab mode : {ContentTab::content, ContentTab::structure}) {
        SCOPED_TRACE(title(mode).toStdString());
        vm.setActiveTab(mode);
        WorkspaceTestAccess::setSelectedItem(vm, std::nullopt);
        // Whatever the previous round started settles first, so only this command is judged.
        ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
        // A marker text: if it is still there after the command, the refresh reported nothing.
        vm.setStatusMessage(QStringLiteral("untouched"));
        view.handleCommand(MenuCommand::refreshCurrentView);
        QCoreApplication::processEvents();
        EXPECT_FALSE(vm.isLoading());
        EXPECT_EQ(vm.statusMessage(), QStringLiteral("untouched"));

        WorkspaceTestAccess::setSelectedItem(vm, items());
        view.handleCommand(MenuCommand::refreshCurrentView);
        // The command may not have begun loading yet, so "not loading" alone could pass too early.
        // The changed marker proves that the refresh got going.
        ASSERT_TRUE(waitUntil([&] { return vm.statusMessage() != QStringLiteral("untouched") && !vm.isLoading(); }));
        EXPECT_EQ(vm.selectedItem(), items());
        // The refresh reloads the lists first and only then the item: wait for the item too, so
        // the next round never takes this round's page or structure load for its own.
        ASSERT_TRUE(waitUntil([&] {
            // Each mode has its own sign of a loaded item: the table data has a value for Content,
            // and the structure list is no longer empty for Structure.
            return !vm.isLoading()
                && (mode == ContentTab::content ? vm.content().tableData().has_value() : !vm.structure().tableStructure().isEmpty());
        }));
    }
}

} // namespace
