/*
 * Tests a list of workspace tabs and a single tab: adding, numbering, selecting and closing tabs,
 * and how a tab picks its title and reports changes. The manager tests drive addTab, closeTab and
 * setSelectedTabID, then compare the list, the selection and the number of signals sent. Closing
 * is partly asynchronous, so the tests that follow a close to its end wait until the tab is
 * disconnected or deleted. The tests of a single tab set the view model's state through
 * WorkspaceTestAccess and open no database.
 */
#include "AppTestSupport.h"

#include "app/WorkspaceManager.h"
#include "app/WorkspaceTab.h"
#include "viewmodel/AppViewModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace AppTestSupport;

namespace {

// Keeps the tab order, so one comparison checks numbering and position together.
QStringList fallbackTitles(const WorkspaceManager &manager)
{
    QStringList titles;
    for (const WorkspaceTab *tab : manager.tabs())
        titles.append(tab->fallbackTitle());
    return titles;
}

class WorkspaceManagerTest : public ::testing::Test {
protected:
    // QSettings keeps its values outside the test object, so without this one test could start
    // with what another had stored.
    void SetUp() override { QSettings().clear(); }

    // Holds the database file of the tests that connect. It is removed with the fixture, after the
    // managers local to the test body are gone.
    QTemporaryDir folder;
};

TEST_F(WorkspaceManagerTest, StartsWithOneSelectedDisconnectedNewFileTab)
{
    WorkspaceManager manager;
    // An ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(manager.tabs().size(), 1);
    WorkspaceTab *tab = manager.tabs().first();
    EXPECT_EQ(tab->fallbackTitle(), "New File");
    EXPECT_EQ(tab->title(), "New File");
    EXPECT_FALSE(tab->vm()->isConnected());
    EXPECT_EQ(manager.selectedTabID(), tab->id());
    EXPECT_EQ(manager.selectedTab(), tab);
    EXPECT_FALSE(manager.canCloseCurrentTab());
    EXPECT_FALSE(manager.anyTabConnected());
}

TEST_F(WorkspaceManagerTest, AddedTabsAreNumberedAppendedAndSelected)
{
    WorkspaceManager manager;
    // Attached after construction, so only the three additions below are counted.
    SignalCounter tabsChanged(&manager, &WorkspaceManager::tabsChanged);
    for (const char *expected : {"New File 2", "New File 3", "New File 4"}) {
        SCOPED_TRACE(expected);
        manager.addTab();
        WorkspaceTab *added = manager.tabs().last();
        EXPECT_EQ(added->fallbackTitle(), expected);
        EXPECT_EQ(added->title(), expected);
        EXPECT_EQ(manager.selectedTabID(), added->id());
        // Tabs must not share a view model, or connecting one would connect the other too.
        EXPECT_NE(added->vm(), manager.tabs().first()->vm());
    }
    EXPECT_EQ(fallbackTitles(manager), (QStringList{"New File", "New File 2", "New File 3", "New File 4"}));
    EXPECT_EQ(tabsChanged.count(), 3);
    EXPECT_TRUE(manager.canCloseCurrentTab());
}

// The next number is the largest counted one plus one, and gaps are not filled: 9 and 5 give 10. A
// bare "New File" counts as 1, which is also the least, so an empty list, 0 and -4 all lead to 2.
TEST(WorkspaceFallbackTitles, NextNumberFollowsTheLargestCountedNumber)
{
    struct Case {
        QStringList titles;
        const char *expected;
    };
    // The rest after the prefix may have spaces or tabs around it, a sign directly before the
    // digits, or no space at all: "New File99" leads to 100. A line break is not accepted, so 12
    // next to "\n40" leads to 13 and not 41. The twenty-digit number is too large for an integer
    // and is passed over.
    const Case cases[] = {
        {{"New File"}, "New File 2"},
        {{"New File", "New File 2", "New File 3"}, "New File 4"},
        {{"New File 3"}, "New File 4"},
        {{}, "New File 2"},
        {{"Scratch"}, "New File 2"},
        {{"New File", "New File 9", "New File 5"}, "New File 10"},
        {{"New File", "New File \t7 \t"}, "New File 8"},
        {{"New File99"}, "New File 100"},
        {{"New File +6"}, "New File 7"},
        {{"New File -4"}, "New File 2"},
        {{"New File 0"}, "New File 2"},
        // Rests that are not plain integers are skipped.
        {{"New File 3x", "New File x", "New File 3.5", "New File + 6"}, "New File 2"},
        {{"New File 12", "New File\n40"}, "New File 13"},
        // The prefix test is case-sensitive.
        {{"new file 5", "New file 6"}, "New File 2"},
        {{"New File 99999999999999999999"}, "New File 2"},
    };
    for (const Case &c : cases) {
        // The titles themselves name the case, since the table has no name column.
        SCOPED_TRACE(c.titles.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(WorkspaceManager::nextFallbackTitle(c.titles), c.expected);
    }
}

TEST_F(WorkspaceManagerTest, ANumberIsReusedOnceItsTabIsClosed)
{
    WorkspaceManager manager;
    manager.addTab();
    ASSERT_EQ(manager.tabs().last()->fallbackTitle(), "New File 2");
    manager.closeTab(manager.tabs().last()->id());
    // The number comes from the tabs in the list and not from a running counter. It is free as
    // soon as closeTab returns, without waiting for the closed tab to be deleted.
    EXPECT_EQ(manager.nextFallbackTitle(), "New File 2");
    manager.addTab();
    EXPECT_EQ(fallbackTitles(manager), (QStringList{"New File", "New File 2"}));
}

// When the selected tab is closed, the tab that moves into its place is selected, or the new last
// tab if there is none. Closing position 1 of three selects the original tab 2; closing position 2
// selects the original tab 1.
TEST_F(WorkspaceManagerTest, ClosingATabMovesTheSelectionOnlyWhenItWasSelected)
{
    struct Case {
        const char *name;
        int selected;
        int closed;
        int selectedAfter; // position in the original three tabs
    };
    const Case cases[] = {
        {"unselected first tab", 2, 0, 2},
        {"unselected last tab", 0, 2, 0},
        {"selected middle tab", 1, 1, 2},
        {"selected last tab", 2, 2, 1},
        {"selected first tab", 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceManager manager;
        manager.addTab();
        manager.addTab();
        // A copy from before the close, so the positions in the table keep pointing at the same
        // tabs after the manager's list has become shorter.
        const QList<WorkspaceTab *> original = manager.tabs();
        manager.setSelectedTabID(original[c.selected]->id());
        // Attached once the starting selection is set, so only the signals of closeTab are
        // counted.
        SignalCounter tabsChanged(&manager, &WorkspaceManager::tabsChanged);
        SignalCounter selectionChanged(&manager, &WorkspaceManager::selectedTabIDChanged);
        // A QPointer becomes null when its object is destroyed, so the deletion can be watched
        // without touching a dead tab.
        QPointer<WorkspaceTab> closed = original[c.closed];

        manager.closeTab(closed->id());

        // Gone from the list at once, still alive until its disconnect has run.
        QList<WorkspaceTab *> expected = original;
        expected.removeAt(c.closed);
        EXPECT_EQ(manager.tabs(), expected);
        EXPECT_EQ(tabsChanged.count(), 1);
        EXPECT_EQ(manager.selectedTabID(), original[c.selectedAfter]->id());
        EXPECT_EQ(selectionChanged.count(), c.selected == c.closed ? 1 : 0);
        EXPECT_FALSE(closed.isNull());
        // Waiting while the manager still exists shows that the close itself deletes the tab, and
        // not the manager's destructor.
        waitUntil([&] { return closed.isNull(); });
    }
}

TEST_F(WorkspaceManagerTest, ClosingAnUnknownIDChangesNothing)
{
    WorkspaceManager manager;
    manager.addTab();
    const QList<WorkspaceTab *> before = manager.tabs();
    const auto selected = manager.selectedTabID();
    SignalCounter tabsChanged(&manager, &WorkspaceManager::tabsChanged);
    SignalCounter selectionChanged(&manager, &WorkspaceManager::selectedTabIDChanged);

    manager.closeTab(QUuid::createUuid());
    // Runs queued events as well, so a delayed effect of the close would show in the checks below.
    QCoreApplication::processEvents();

    EXPECT_EQ(manager.tabs(), before);
    EXPECT_EQ(manager.selectedTabID(), selected);
    EXPECT_EQ(tabsChanged.count(), 0);
    EXPECT_EQ(selectionChanged.count(), 0);
}

// The stored id and the selected tab are two things: the id is kept as given, even if it is empty
// or unknown, and selectedTab resolves it. The signal follows the id, so going from the first
// tab's id to none emits once although the selected tab stays the same.
TEST_F(WorkspaceManagerTest, SelectionNotifiesOnlyOnARealChange)
{
    WorkspaceManager manager;
    manager.addTab();
    WorkspaceTab *first = manager.tabs().at(0);
    WorkspaceTab *second = manager.tabs().at(1);
    SignalCounter changed(&manager, &WorkspaceManager::selectedTabIDChanged);

    struct Step {
        const char *name;
        std::optional<QUuid> value;
        int emissions;
        WorkspaceTab *selectedTab;
    };
    const QUuid unknown = QUuid::createUuid();
    // Each step starts from the id the previous one left, so the order matters. addTab has
    // selected the second tab, which makes the first step no change.
    const Step steps[] = {
        {"same id again", second->id(), 0, second},
        {"other tab", first->id(), 1, first},
        {"cleared", std::nullopt, 1, first},
        {"cleared again", std::nullopt, 0, first},
        {"id of no tab", unknown, 1, first},
        {"same unknown id", unknown, 0, first},
        {"back to a tab", second->id(), 1, second},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Reset for each step, so the expected counts are 0 or 1 and not a running total.
        changed.clear();
        manager.setSelectedTabID(step.value);
        EXPECT_EQ(changed.count(), step.emissions);
        EXPECT_EQ(manager.selectedTabID(), step.value);
        // A missing or unknown id falls back to the first tab.
        EXPECT_EQ(manager.selectedTab(), step.selectedTab);
    }
}

TEST_F(WorkspaceManagerTest, ClosingTheOnlyConnectedTabDisconnectsAndKeepsIt)
{
    WorkspaceManager manager;
    QPointer<WorkspaceTab> tab = manager.tabs().first();
    SignalCounter stateChanged(&manager, &WorkspaceManager::tabStateChanged);
    connectTo(*tab->vm(), localConnection(shopDatabase(folder)));
    EXPECT_EQ(tab->title(), "main");
    EXPECT_TRUE(manager.canCloseCurrentTab());
    EXPECT_TRUE(manager.anyTabConnected());
    EXPECT_GT(stateChanged.count(), 0);

    // With the selection cleared first, the check after closeTab shows that the kept tab is
    // selected again at once, before the disconnect is waited for.
    manager.setSelectedTabID(std::nullopt);
    SignalCounter tabsChanged(&manager, &WorkspaceManager::tabsChanged);
    manager.closeTab(tab->id());
    EXPECT_EQ(manager.selectedTabID(), tab->id());

    waitUntil([&] { return !tab->vm()->isConnected(); });
    // Gives events still queued a chance to run, so a late change to the tab or the list would be
    // seen by the checks.
    QCoreApplication::processEvents();
    ASSERT_FALSE(tab.isNull());
    EXPECT_EQ(manager.tabs(), QList<WorkspaceTab *>{tab.data()});
    EXPECT_EQ(tabsChanged.count(), 0);
    EXPECT_EQ(tab->title(), "New File");
    EXPECT_FALSE(manager.canCloseCurrentTab());
    EXPECT_FALSE(manager.anyTabConnected());
}

TEST_F(WorkspaceManagerTest, AClosedConnectedTabIsDeletedOnlyAfterItsDisconnect)
{
    WorkspaceManager manager;
    // The second tab makes this a real removal; a connected tab that is the only one is just
    // disconnected and kept.
    manager.addTab();
    WorkspaceTab *tab = manager.tabs().first();
    AppViewModel *vm = tab->vm();
    connectTo(*vm, localConnection(shopDatabase(folder)));

    QStringList events;
    // Records only the first disconnected state, so the list compared below stays the same if the
    // signal is sent more than once.
    QObject::connect(vm, &AppViewModel::connectionChanged, vm, [&events, vm] {
        if (!vm->isConnected() && !events.contains("disconnected"))
            events.append("disconnected");
    });
    // destroyed is emitted by the QObject destructor, so this entry marks the real deletion.
    QObject::connect(tab, &QObject::destroyed, [&events] { events.append("deleted"); });
    // Attached after connecting, because connecting sends state changes of its own.
    SignalCounter stateChanged(&manager, &WorkspaceManager::tabStateChanged);

    manager.closeTab(tab->id());
    EXPECT_EQ(manager.tabs().size(), 1);
    // The disconnect starts after closeTab has returned: a job queued now still finds the
    // file open, as the service runs its jobs in order. Its answer is waited for outside the
    // event loop, which would start the disconnect, and that stops the jobs still queued.
    EXPECT_TRUE(serviceOf(*vm).submit([service = &serviceOf(*vm)] { return service->isConnected(); }).result());

    waitUntil([&] { return events.contains("deleted"); });
    EXPECT_EQ(events, (QStringList{"disconnected", "deleted"}));
    // The closed tab's own changes no longer count as workspace changes.
    EXPECT_EQ(stateChanged.count(), 0);
}

// The answer follows the present state: false for one idle tab, true with a second, false once
// that is closed, and true again when the remaining tab connects.
TEST_F(WorkspaceManagerTest, CloseIsPossibleForAConnectedTabOrWhenOthersRemain)
{
    WorkspaceManager manager;
    EXPECT_FALSE(manager.canCloseCurrentTab());
    manager.addTab();
    EXPECT_TRUE(manager.canCloseCurrentTab());
    manager.closeTab(manager.tabs().last()->id());
    EXPECT_FALSE(manager.canCloseCurrentTab());
    connectTo(*manager.selectedTab()->vm(), localConnection(shopDatabase(folder)));
    EXPECT_TRUE(manager.canCloseCurrentTab());
}

class WorkspaceTabTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
};

// A name is trimmed before use and passed over if nothing is left: "  Shop \n" gives "Shop", while
// " \t\n" falls through to the file name. The tab's own fallback title comes last.
TEST_F(WorkspaceTabTest, TitlePrefersSchemaThenConnectionNameThenFileName)
{
    struct Case {
        const char *name;
        std::optional<QString> schema;
        std::optional<QString> connectionName; // none: no connection in use
        QString fileName;
        const char *expected;
    };
    const Case cases[] = {
        {"schema first", QStringLiteral("main"), QStringLiteral("Shop"), "shop.sqlite", "main"},
        {"empty schema", QString(), QStringLiteral("  Shop \n"), "shop.sqlite", "Shop"},
        {"blank connection name", std::nullopt, QStringLiteral(" \t\n"), "shop.sqlite", "shop.sqlite"},
        {"no connection", std::nullopt, std::nullopt, "shop.sqlite", "shop.sqlite"},
        {"nothing set", std::nullopt, std::nullopt, QString(), "New File 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created without a parent. The tab takes it as its child, as the parent check shows, and
        // so deletes it at the end of each round.
        auto *vm = new AppViewModel();
        WorkspaceTab tab(QUuid::createUuid(), QStringLiteral("New File 3"), vm);
        EXPECT_EQ(vm->parent(), &tab);
        WorkspaceTestAccess::setSelectedDatabase(*vm, c.schema);
        // Without a name the configuration is left unset, which is a different case from one with
        // a blank name.
        if (c.connectionName) {
            SavedConnection connection;
            connection.name = *c.connectionName;
            WorkspaceTestAccess::setCurrentConnectionConfig(*vm, connection);
        }
        WorkspaceTestAccess::setConnectedFileName(*vm, c.fileName);
        EXPECT_EQ(tab.title(), c.expected);
    }
}

TEST_F(WorkspaceTabTest, SignalsFollowTitleAndConnectionChanges)
{
    auto *vm = new AppViewModel();
    WorkspaceTab tab(QUuid::createUuid(), QStringLiteral("New File"), vm);
    SignalCounter titleChanged(&tab, &WorkspaceTab::titleChanged);
    SignalCounter connectedChanged(&tab, &WorkspaceTab::connectedChanged);

    WorkspaceTestAccess::setIsConnected(*vm, true);
    // The connection state alone is no part of the title, so only the connection signal is sent.
    EXPECT_EQ(connectedChanged.count(), 1);
    EXPECT_EQ(titleChanged.count(), 0);

    WorkspaceTestAccess::setConnectedFileName(*vm, QStringLiteral("shop.sqlite"));
    EXPECT_EQ(titleChanged.count(), 1);
    // A change the title does not show is not a title change.
    WorkspaceTestAccess::setDatabases(*vm, {QStringLiteral("main")});
    EXPECT_EQ(titleChanged.count(), 1);
    // The schema goes before the file name, so the title turns from "shop.sqlite" into "main".
    WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("main"));
    EXPECT_EQ(titleChanged.count(), 2);
    EXPECT_EQ(tab.title(), "main");

    WorkspaceTestAccess::setIsConnected(*vm, false);
    EXPECT_EQ(connectedChanged.count(), 2);
}

} // namespace
