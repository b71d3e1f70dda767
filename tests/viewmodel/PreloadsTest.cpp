#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"

#include <QDeadlineTimer>
#include <QSettings>

#include <gtest/gtest.h>

#include <future>
namespace {

// Holds the service's worker until released, so a test can act while an operation waits.
class WorkerGate {
public:
    explicit WorkerGate(DatabaseService &service)
    {
        service.submit([gate = m_released.get_future().share()] { gate.wait(); });
    }
    ~WorkerGate() { release(); }
    void release()
    {
        if (!m_done)
            m_released.set_value();
        m_done = true;
    }

private:
    std::promise<void> m_released;
    bool m_done = false;
};

// Spins the event loop until `done` holds; a deadline failure fails the test, never hangs it.
template <typename Predicate>
bool eventually(Predicate done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Exposes the two task tables, which only the view model itself touches.
class ProbedViewModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;

    QStringList preloadKeys() const { return m_contentStructurePreloadTasks.keys(); }
    QStringList warmupKeys() const { return m_queryAutocompleteWarmupTasks.keys(); }
    std::optional<BackgroundTask> preload(const QString &id) const
    {
        if (!m_contentStructurePreloadTasks.contains(id))
            return std::nullopt;
        return m_contentStructurePreloadTasks.value(id);
    }
    std::optional<BackgroundTask> warmup(const QString &schema) const
    {
        if (!m_queryAutocompleteWarmupTasks.contains(schema))
            return std::nullopt;
        return m_queryAutocompleteWarmupTasks.value(schema);
    }
    void putWarmup(const QString &schema, const BackgroundTask &task)
    {
        m_queryAutocompleteWarmupTasks.insert(schema, task);
    }
};

SidebarItem table(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::table};
}

SidebarItem view(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::view};
}

QStringList fields(const QList<ColumnInfo> &list)
{
    QStringList names;
    for (const ColumnInfo &info : list)
        names.append(info.field);
    return names;
}

QStringList indexNames(const QList<IndexInfo> &list)
{
    QStringList names;
    for (const IndexInfo &info : list)
        names.append(info.name);
    return names;
}

ColumnInfo column(const QString &field)
{
    ColumnInfo info;
    info.field = field;
    return info;
}

IndexInfo index(const QString &name)
{
    IndexInfo info;
    info.name = name;
    return info;
}

class PreloadsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        file = path(QStringLiteral("shop.sqlite"));
        SqliteFile::run(file, QStringLiteral(
                                  "CREATE TABLE a(x INTEGER, y TEXT); CREATE INDEX a_x ON a(x);"
                                  "CREATE TABLE b(p); CREATE TABLE c(q);"
                                  "CREATE VIEW v AS SELECT x FROM a;"
                                  "INSERT INTO a VALUES (1, 'one'), (2, 'two');"));
        connectFresh();
    }

    // A new view model connected to the file, for each case of a table.
    void connectFresh()
    {
        vm = std::make_unique<ProbedViewModel>(&store);
        known.clear();
        arrived.clear();
        SavedConnection connection;
        connection.filePath = file;
        await(vm->connectTo(connection).future());
        ASSERT_TRUE(vm->isConnected());
        ASSERT_EQ(vm->tablesForDatabase().value(QStringLiteral("main")), (QStringList{"a", "b", "c"}));

        // The order in which completion names arrive, one item identity per new entry.
        QObject::connect(vm.get(), &AppViewModel::editableMetadataChanged, [this] {
            const auto names = vm->queryAutocompleteColumnsByItemID();
            for (auto entry = names.cbegin(); entry != names.cend(); ++entry) {
                if (!known.contains(entry.key()))
                    arrived.append(entry.key());
            }
            known = names.keys();
        });
    }

    // Lets every job queued so far finish and its continuation run.
    void settle()
    {
        await(vm->db().submit([] {}));
        QCoreApplication::processEvents();
    }

    QStringList names(const QString &id) const { return vm->queryAutocompleteColumnsByItemID().value(id); }
    bool hasNames(const QString &id) const { return vm->queryAutocompleteColumnsByItemID().contains(id); }

    QString file;
    UserDataStore store;
    std::unique_ptr<ProbedViewModel> vm;
    QStringList known;
    QStringList arrived;
};

// ---- Warm-ups ----

TEST_F(PreloadsTest, QueryModeReadsTheSelectedTableThenWarmsTheRestTablesFirst)
{
    vm->setSelectedItem(table(QStringLiteral("a")));
    await(vm->switchContentTab(ContentTab::query).future());

    EXPECT_EQ(vm->activeTab(), ContentTab::query);
    EXPECT_EQ(arrived, QStringList{"main.a"});
    EXPECT_EQ(vm->warmupKeys(), QStringList{"main"});

    ASSERT_TRUE(eventually([&] { return vm->warmupKeys().isEmpty(); }));
    EXPECT_EQ(arrived, (QStringList{"main.a", "main.b", "main.c", "main.v"}));
    EXPECT_EQ(names(QStringLiteral("main.a")), (QStringList{"x", "y"}));
    EXPECT_EQ(names(QStringLiteral("main.v")), QStringList{"x"});
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
}

TEST_F(PreloadsTest, LeavingQueryModeBeforeThePauseCancelsTheWarmup)
{
    vm->setSelectedItem(table(QStringLiteral("a")));
    await(vm->switchContentTab(ContentTab::query).future());
    const auto scheduled = vm->warmup(QStringLiteral("main"));
    ASSERT_TRUE(scheduled.has_value());

    const QFuture<void> switching = vm->switchContentTab(ContentTab::structure).future();
    EXPECT_TRUE(scheduled->isCanceled());
    EXPECT_TRUE(vm->warmupKeys().isEmpty());
    await(switching);

    // The cancelled task still wakes after its pause and removes whatever entry holds its
    // schema; a stand-in entry shows when that has happened.
    vm->putWarmup(QStringLiteral("main"), AppViewModel::BackgroundTask());
    ASSERT_TRUE(eventually([&] { return vm->warmupKeys().isEmpty(); }));
    settle();
    EXPECT_FALSE(hasNames(QStringLiteral("main.b")));
    EXPECT_FALSE(hasNames(QStringLiteral("main.c")));
    EXPECT_FALSE(hasNames(QStringLiteral("main.v")));
}

TEST_F(PreloadsTest, WarmupIsScheduledOnlyInQueryModeForASchemaWithObjectsOnce)
{
    enum class Setup { noSelectedItem, contentMode, noSchema, emptySchema, alreadyScheduled };
    struct Case {
        const char *label;
        Setup setup;
    };
    const Case cases[] = {
        {"query mode without a selected item", Setup::noSelectedItem},
        {"content mode", Setup::contentMode},
        {"no selected schema", Setup::noSchema},
        {"schema with nothing listed", Setup::emptySchema},
        {"already scheduled", Setup::alreadyScheduled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        connectFresh();
        vm->setSelectedDatabase(QStringLiteral("main"));
        vm->setActiveTab(ContentTab::query);
        const AppViewModel::BackgroundTask existing;
        if (c.setup == Setup::alreadyScheduled)
            vm->putWarmup(QStringLiteral("main"), existing);

        switch (c.setup) {
        case Setup::noSelectedItem:
            await(vm->switchContentTab(ContentTab::query).future());
            break;
        case Setup::contentMode:
            vm->setActiveTab(ContentTab::content);
            vm->scheduleAutocompleteWarmup();
            break;
        case Setup::noSchema:
            vm->setSelectedDatabase(std::nullopt);
            vm->scheduleAutocompleteWarmup();
            break;
        case Setup::emptySchema:
            vm->setSelectedDatabase(QStringLiteral("empty"));
            vm->scheduleAutocompleteWarmup();
            break;
        case Setup::alreadyScheduled:
            vm->scheduleAutocompleteWarmup();
            break;
        }

        if (c.setup == Setup::alreadyScheduled) {
            ASSERT_EQ(vm->warmupKeys(), QStringList{"main"});
            EXPECT_EQ(vm->warmup(QStringLiteral("main"))->canceled, existing.canceled);
        } else {
            EXPECT_TRUE(vm->warmupKeys().isEmpty());
        }
    }
}

TEST_F(PreloadsTest, WarmupSkipsKnownNamesAndForgetsObjectsTheSchemaNoLongerLists)
{
    vm->setActiveTab(ContentTab::query);
    vm->setQueryAutocompleteColumnsByItemID({
        {QStringLiteral("main.b"), {QStringLiteral("known")}},
        {QStringLiteral("main.dropped"), {QStringLiteral("old")}},
        {QStringLiteral("other.a"), {QStringLiteral("elsewhere")}},
    });
    arrived.clear();

    await(vm->warmAutocompleteColumns(QStringLiteral("main"), {table(QStringLiteral("a")), table(QStringLiteral("b")),
                                                              table(QStringLiteral("c")), view(QStringLiteral("v"))})
              .future());

    EXPECT_EQ(arrived, (QStringList{"main.a", "main.c", "main.v"}));
    EXPECT_EQ(names(QStringLiteral("main.b")), QStringList{"known"});
    EXPECT_FALSE(hasNames(QStringLiteral("main.dropped")));
    EXPECT_EQ(names(QStringLiteral("other.a")), QStringList{"elsewhere"});
}

TEST_F(PreloadsTest, WarmupReadFailureLeavesOnlyThatItemWithoutNames)
{
    // A view over a table that is gone cannot be described.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE gone(z); CREATE VIEW broken AS SELECT z FROM gone;"
                                         "DROP TABLE gone;"));
    vm->setActiveTab(ContentTab::query);
    vm->setStatusMessage(QStringLiteral("status before"));

    const QList<SidebarItem> items{table(QStringLiteral("a")), view(QStringLiteral("broken")),
                                   view(QStringLiteral("v"))};
    await(vm->warmAutocompleteColumns(QStringLiteral("main"), items).future());

    EXPECT_EQ(arrived, (QStringList{"main.a", "main.v"}));
    EXPECT_FALSE(hasNames(QStringLiteral("main.broken")));
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("status before"));
}

TEST_F(PreloadsTest, WarmupStopsAtTheNextItemWhenTheUserMovesOn)
{
    enum class Change { leaveQueryMode, otherSchema, cancel, reconnect };
    struct Case {
        const char *label;
        Change change;
        bool readInFlightKept;
    };
    const Case cases[] = {
        {"mode changed", Change::leaveQueryMode, true},
        {"schema changed", Change::otherSchema, true},
        {"cancelled", Change::cancel, true},
        // The workspace was closed and opened again while a read ran: nothing read for the
        // closed connection is kept, and no read is started for the new one.
        {"reconnected", Change::reconnect, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        connectFresh();
        vm->setActiveTab(ContentTab::query);
        const AppViewModel::BackgroundTask task;
        QFuture<void> warming;
        QFuture<void> disconnecting;
        QFuture<void> reconnecting;
        {
            WorkerGate gate(vm->db());
            warming = vm->warmAutocompleteColumns(QStringLiteral("main"),
                                                  {table(QStringLiteral("a")), table(QStringLiteral("b")),
                                                   table(QStringLiteral("c"))},
                                                  task)
                          .future();
            switch (c.change) {
            case Change::leaveQueryMode: vm->setActiveTab(ContentTab::content); break;
            case Change::otherSchema: vm->setSelectedDatabase(QStringLiteral("temp")); break;
            case Change::cancel: task.cancel(); break;
            case Change::reconnect: {
                disconnecting = vm->disconnect().future();
                SavedConnection connection;
                connection.filePath = file;
                reconnecting = vm->connectTo(connection).future();
                break;
            }
            }
        }
        await(warming);
        if (c.change == Change::reconnect) {
            await(disconnecting);
            await(reconnecting);
            ASSERT_TRUE(vm->isConnected());
        }

        EXPECT_EQ(hasNames(QStringLiteral("main.a")), c.readInFlightKept);
        EXPECT_FALSE(hasNames(QStringLiteral("main.b")));
        EXPECT_FALSE(hasNames(QStringLiteral("main.c")));
    }
}

// ---- Mode switching ----

TEST_F(PreloadsTest, StructureModeLoadsOnlyWhatIsNotShown)
{
    struct Case {
        const char *label;
        SidebarItem item;
        bool detailsShown;
        bool indexesCached;
        bool loads;
    };
    const Case cases[] = {
        {"table shown with its indexes cached", table(QStringLiteral("a")), true, true, false},
        {"table whose indexes were never cached", table(QStringLiteral("a")), true, false, true},
        {"table without details", table(QStringLiteral("a")), false, true, true},
        {"view shown", view(QStringLiteral("v")), true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        vm->setSelectedItem(c.item);
        vm->setTableStructure({column(QStringLiteral("shown"))});
        vm->setTableDetails(c.detailsShown ? std::optional<TableDetails>(TableDetails()) : std::nullopt);
        vm->setQueryEditableIndexesByItemID(c.indexesCached ? QHash<QString, QList<IndexInfo>>{{c.item.id(), {}}}
                                                            : QHash<QString, QList<IndexInfo>>());
        vm->setStatusMessage(QStringLiteral("status before"));

        await(vm->switchContentTab(ContentTab::structure).future());

        EXPECT_EQ(vm->activeTab(), ContentTab::structure);
        EXPECT_EQ(vm->statusMessage(),
                  c.loads ? QStringLiteral("2 columns in main.a") : QStringLiteral("status before"));
        EXPECT_EQ(fields(vm->tableStructure()), c.loads ? QStringList({"x", "y"}) : QStringList{"shown"});
    }
}

TEST_F(PreloadsTest, ContentModeReloadsOnlyAMissingOrStalePage)
{
    struct Case {
        const char *label;
        bool pageShown;
        bool needsRefresh;
        std::optional<QString> statusSeen; // none when nothing may be loaded
        bool previewSeen;
    };
    const Case cases[] = {
        {"page shown", true, false, std::nullopt, false},
        {"stale page", true, true, QStringLiteral("2 rows in main.a"), false},
        {"no page", false, false, QStringLiteral("Loaded preview of 2 rows from main.a\u2026"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        connectFresh();
        QStringList statuses;
        QObject::connect(vm.get(), &AppViewModel::messagesChanged, [&] { statuses.append(vm->statusMessage()); });
        vm->setActiveTab(ContentTab::structure);
        vm->setSelectedItem(table(QStringLiteral("a")));
        if (c.pageShown) {
            TableData page;
            page.columns = QStringList{"shown"};
            vm->setTableData(page);
        }
        vm->setContentNeedsRefresh(c.needsRefresh);

        await(vm->switchContentTab(ContentTab::content).future());

        EXPECT_EQ(vm->activeTab(), ContentTab::content);
        ASSERT_TRUE(vm->tableData().has_value());
        if (!c.statusSeen) {
            EXPECT_EQ(vm->tableData()->columns, QStringList{"shown"});
            EXPECT_TRUE(statuses.isEmpty()) << statuses.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(vm->tableData()->columns, (QStringList{"x", "y"}));
            EXPECT_TRUE(statuses.contains(*c.statusSeen)) << statuses.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(statuses.contains(QStringLiteral("Loaded preview of 2 rows from main.a\u2026")), c.previewSeen);
            EXPECT_FALSE(vm->contentNeedsRefresh());
        }
    }
}

// ---- Structure preloads ----

TEST_F(PreloadsTest, PreloadFillsTheSelectedTableOnceAtATime)
{
    const SidebarItem a = table(QStringLiteral("a"));
    vm->setSelectedItem(a);
    vm->setStatusMessage(QStringLiteral("status before"));

    {
        // Held, so the preload cannot finish before the second scheduling.
        WorkerGate gate(vm->db());
        vm->scheduleStructurePreload(a);
        const auto first = vm->preload(a.id());
        ASSERT_TRUE(first.has_value());
        vm->scheduleStructurePreload(a);
        EXPECT_EQ(vm->preload(a.id())->canceled, first->canceled);
    }

    ASSERT_TRUE(eventually([&] { return vm->preloadKeys().isEmpty(); }));
    EXPECT_EQ(fields(vm->tableStructure()), (QStringList{"x", "y"}));
    EXPECT_EQ(indexNames(vm->tableIndexes()), QStringList{"a_x"});
    EXPECT_EQ(names(a.id()), (QStringList{"x", "y"}));
    EXPECT_EQ(fields(vm->queryEditableStructuresByItemID().value(a.id())), (QStringList{"x", "y"}));
    EXPECT_EQ(indexNames(vm->queryEditableIndexesByItemID().value(a.id())), QStringList{"a_x"});
    // Foreign keys and details come only from the full structure load.
    EXPECT_FALSE(vm->tableDetails().has_value());
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("status before"));

    // Now that the structure is known, nothing more is scheduled.
    vm->scheduleStructurePreload(a);
    EXPECT_TRUE(vm->preloadKeys().isEmpty());
}

TEST_F(PreloadsTest, PreloadIsNotScheduledForAKnownStructure)
{
    const SidebarItem a = table(QStringLiteral("a"));
    struct Case {
        const char *label;
        bool selected;
        bool liveColumns;
        bool cachedColumns;
        bool scheduled;
    };
    const Case cases[] = {
        {"selected with live columns", true, true, false, false},
        {"cached for another selection", false, false, true, false},
        {"cached while selected with nothing shown", true, false, true, false},
        // Live columns belong to the selected item; they say nothing about this one.
        {"unknown, other item's columns shown", false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        connectFresh();
        vm->setSelectedItem(c.selected ? a : table(QStringLiteral("b")));
        vm->setTableStructure(c.liveColumns ? QList<ColumnInfo>{column(QStringLiteral("p"))} : QList<ColumnInfo>());
        if (c.cachedColumns)
            vm->setQueryEditableStructuresByItemID({{a.id(), {column(QStringLiteral("x"))}}});

        {
            WorkerGate gate(vm->db());
            vm->scheduleStructurePreload(a);
            EXPECT_EQ(vm->preload(a.id()).has_value(), c.scheduled);
        }
        ASSERT_TRUE(eventually([&] { return vm->preloadKeys().isEmpty(); }));
    }
}

TEST_F(PreloadsTest, PreloadOfAnItemNoLongerSelectedStoresNothing)
{
    const SidebarItem a = table(QStringLiteral("a"));
    vm->setSelectedItem(a);
    {
        WorkerGate gate(vm->db());
        vm->scheduleStructurePreload(a);
        vm->setSelectedItem(table(QStringLiteral("b")));
    }
    ASSERT_TRUE(eventually([&] { return vm->preloadKeys().isEmpty(); }));

    EXPECT_TRUE(vm->tableStructure().isEmpty());
    EXPECT_TRUE(vm->tableIndexes().isEmpty());
    EXPECT_TRUE(vm->queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(vm->queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(vm->queryEditableIndexesByItemID().isEmpty());

    // With its entry gone, a later page load of the item may preload it again.
    vm->setSelectedItem(a);
    {
        WorkerGate gate(vm->db());
        vm->scheduleStructurePreload(a);
        EXPECT_TRUE(vm->preload(a.id()).has_value());
    }
    ASSERT_TRUE(eventually([&] { return vm->preloadKeys().isEmpty(); }));
    EXPECT_EQ(fields(vm->tableStructure()), (QStringList{"x", "y"}));
}

TEST_F(PreloadsTest, PreloadOfAViewFillsColumnsAndNamesOnly)
{
    const SidebarItem v = view(QStringLiteral("v"));
    vm->setSelectedItem(v);
    vm->setTableIndexes({index(QStringLiteral("untouched"))});

    vm->scheduleStructurePreload(v);
    ASSERT_TRUE(eventually([&] { return vm->preloadKeys().isEmpty(); }));

    EXPECT_EQ(fields(vm->tableStructure()), QStringList{"x"});
    EXPECT_EQ(names(v.id()), QStringList{"x"});
    EXPECT_EQ(indexNames(vm->tableIndexes()), QStringList{"untouched"});
    EXPECT_TRUE(vm->queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(vm->queryEditableIndexesByItemID().isEmpty());
}

TEST_F(PreloadsTest, FailedPreloadIsSilentAndForgetsItsEntry)
{
    const SidebarItem a = table(QStringLiteral("a"));
    vm->setSelectedItem(a);
    vm->setStatusMessage(QStringLiteral("status before"));
    await(vm->db().close());

    vm->scheduleStructurePreload(a);
    ASSERT_TRUE(eventually([&] { return vm->preloadKeys().isEmpty(); }));

    EXPECT_TRUE(vm->tableStructure().isEmpty());
    EXPECT_TRUE(vm->queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("status before"));
}

// ---- Disconnecting and closing ----

TEST_F(PreloadsTest, DisconnectCancelsPreloadsAndWarmupsAndKeepsNothingTheyRead)
{
    const SidebarItem a = table(QStringLiteral("a"));
    vm->setSelectedItem(a);
    vm->setActiveTab(ContentTab::query);
    QFuture<void> disconnecting;
    {
        WorkerGate gate(vm->db());
        vm->scheduleStructurePreload(a);
        vm->scheduleAutocompleteWarmup();
        const auto preload = vm->preload(a.id());
        const auto warmup = vm->warmup(QStringLiteral("main"));
        ASSERT_TRUE(preload && warmup);

        disconnecting = vm->disconnect().future();

        EXPECT_TRUE(preload->isCanceled());
        EXPECT_TRUE(warmup->isCanceled());
        EXPECT_TRUE(vm->preloadKeys().isEmpty());
        EXPECT_TRUE(vm->warmupKeys().isEmpty());
    }
    await(disconnecting);
    // The cancelled warm-up wakes after its pause only to drop its schema's entry.
    vm->putWarmup(QStringLiteral("main"), AppViewModel::BackgroundTask());
    ASSERT_TRUE(eventually([&] { return vm->warmupKeys().isEmpty(); }));
    settle();

    EXPECT_FALSE(vm->isConnected());
    EXPECT_TRUE(vm->preloadKeys().isEmpty());
    EXPECT_TRUE(vm->tableStructure().isEmpty());
    EXPECT_TRUE(vm->queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(vm->queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(vm->queryEditableIndexesByItemID().isEmpty());
}

TEST_F(PreloadsTest, ClosedWorkspaceDropsItsBackgroundWork)
{
    const SidebarItem a = table(QStringLiteral("a"));
    auto closing = std::make_unique<AppViewModel>(&store);
    await(closing->db().open(file, false));
    closing->setSelectedItem(a);
    closing->setSelectedDatabase(QStringLiteral("main"));
    closing->setTablesForDatabase({{QStringLiteral("main"), {QStringLiteral("a")}}});
    closing->setActiveTab(ContentTab::query);
    {
        WorkerGate gate(closing->db());
        closing->scheduleStructurePreload(a);
        closing->scheduleAutocompleteWarmup();
    }
    // The reads finish on the worker, but nothing is left to continue them on.
    closing.reset();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
