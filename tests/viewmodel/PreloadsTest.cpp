/*
 * Checks the background reads that fill column names and table structure ahead of need: when they
 * are scheduled, what they store and how they stop. Warm-ups are tracked by schema and preloads by
 * item identity, each in a table of cancellable tasks that the tests read through a probe. The
 * usual course is to hold the worker with a gate, schedule or start work, change something while
 * the read waits, release the gate, and poll until the task's entry is gone before looking at the
 * stored results. Futures of gated work are awaited only after the gate's scope has ended.
 */
#include "ConnectedViewModelFixture.h"
#include "StructureModelProbe.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// Exposes the two task tables, which only the view model itself touches.
class ProbedViewModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    using BackgroundTask = StructureModel::BackgroundTask;

    // An empty list means that no task is registered, not that none is running: cancelling removes
    // the entry at once, while the cancelled task may still have to wake or finish its read.
    QStringList preloadKeys() const { return StructureModelProbe::preloads(structure()).keys(); }
    QStringList warmupKeys() const { return StructureModelProbe::warmups(structure()).keys(); }
    // Returns a copy, which stays usable after the table has dropped the entry. The tests rely on
    // copies sharing their cancellation: one taken before a cancel reports it afterwards.
    std::optional<BackgroundTask> preload(const QString &id) const
    {
        // value() would hand back a default task for a missing key, which could not be told from a
        // real entry, so absence is reported as nullopt.
        if (!StructureModelProbe::preloads(structure()).contains(id))
            return std::nullopt;
        return StructureModelProbe::preloads(structure()).value(id);
    }
    std::optional<BackgroundTask> warmup(const QString &schema) const
    {
        if (!StructureModelProbe::warmups(structure()).contains(schema))
            return std::nullopt;
        return StructureModelProbe::warmups(structure()).value(schema);
    }
    // Replaces an entry already stored under the schema. Tests use it to plant a task they can
    // recognise, or one whose removal shows that an older task has woken.
    void putWarmup(const QString &schema, const BackgroundTask &task)
    {
        StructureModelProbe::warmups(structure()).insert(schema, task);
    }
};

// Only the name is set and the other members keep their defaults, which is enough because the
// tests compare columns by name.
ColumnInfo preloadColumn(const QString &field)
{
    ColumnInfo info;
    info.field = field;
    return info;
}

IndexInfo preloadIndex(const QString &name)
{
    IndexInfo info;
    info.name = name;
    return info;
}

// The file gives table a two columns and an index, b and c one column each, and view v only one of
// a's two columns. The names stored for a and for v therefore differ, and an index can only have
// come from a.
class PreloadsTest : public ConnectedViewModelTest<ProbedViewModel> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("shop.sqlite"), QStringLiteral("CREATE TABLE a(x INTEGER, y TEXT); CREATE INDEX a_x ON a(x);"
                                                            "CREATE TABLE b(p); CREATE TABLE c(q);"
                                                            "CREATE VIEW v AS SELECT x FROM a;"
                                                            "INSERT INTO a VALUES (1, 'one'), (2, 'two');"));
        connectFresh();
    }

    // A new view model connected to the file, for each case of a table.
    void connectFresh()
    {
        // The assignment destroys the previous case's model before the two lists are cleared, so
        // nothing recorded from it is carried over into the next case.
        model = std::make_unique<ProbedViewModel>(&store);
        known.clear();
        arrived.clear();
        connectFully();
        // Warm-ups work from the listed objects, so the listing must be complete before a test
        // schedules one.
        ASSERT_EQ(model->tablesForDatabase().value(QStringLiteral("main")), (QStringList{"a", "b", "c"}));

        // The order in which completion names arrive, one item identity per new entry.
        QObject::connect(&model->structure(), &StructureModel::editableMetadataChanged, [this] {
            // Compares the present keys with those seen at the previous signal. With main.a known
            // and main.a and main.b present, only main.b is appended. A changed value under a
            // known key is not recorded, while an entry that was removed and comes back after
            // another signal counts as new.
            const auto names = model->structure().queryAutocompleteColumnsByItemID();
            for (auto entry = names.cbegin(); entry != names.cend(); ++entry) {
                if (!known.contains(entry.key()))
                    arrived.append(entry.key());
            }
            known = names.keys();
        });
    }

    QStringList names(const QString &id) const { return model->structure().queryAutocompleteColumnsByItemID().value(id); }
    bool hasNames(const QString &id) const { return model->structure().queryAutocompleteColumnsByItemID().contains(id); }

    QStringList known;
    QStringList arrived;
};

// ---- Warm-ups ----

TEST_F(PreloadsTest, QueryModeReadsTheSelectedTableThenWarmsTheRestTablesFirst)
{
    WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("a")));
    await(model->switchContentTab(ContentTab::query).future());

    EXPECT_EQ(model->activeTab(), ContentTab::query);
    // The switch itself reads the selected table. The warm-up is registered by the time the switch
    // ends but is still in its pause, so no other name has arrived yet.
    EXPECT_EQ(arrived, QStringList{"main.a"});
    EXPECT_EQ(model->warmupKeys(), QStringList{"main"});

    ASSERT_TRUE(eventually([&] { return model->warmupKeys().isEmpty(); }));
    // main.a is not read again, and the view comes last although it was in the listing from the
    // start.
    EXPECT_EQ(arrived, (QStringList{"main.a", "main.b", "main.c", "main.v"}));
    EXPECT_EQ(names(QStringLiteral("main.a")), (QStringList{"x", "y"}));
    EXPECT_EQ(names(QStringLiteral("main.v")), QStringList{"x"});
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(PreloadsTest, LeavingQueryModeBeforeThePauseCancelsTheWarmup)
{
    WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("a")));
    await(model->switchContentTab(ContentTab::query).future());
    // The copy is taken now because the switch below removes the entry from the table.
    const auto scheduled = model->warmup(QStringLiteral("main"));
    ASSERT_TRUE(scheduled.has_value());

    // The future is kept and not awaited yet, so the next two checks see the state right after the
    // call. They show that the cancel happens within the call and does not wait for the structure
    // to load.
    const QFuture<void> switching = model->switchContentTab(ContentTab::structure).future();
    EXPECT_TRUE(scheduled->isCanceled());
    EXPECT_TRUE(model->warmupKeys().isEmpty());
    await(switching);

    // The cancelled task still wakes after its pause and removes whatever entry holds its
    // schema; a stand-in entry shows when that has happened.
    model->putWarmup(QStringLiteral("main"), StructureModel::BackgroundTask());
    ASSERT_TRUE(eventually([&] { return model->warmupKeys().isEmpty(); }));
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
        // Each case starts with schema main selected and query mode on. The branches below then
        // change the one condition under test, so a missing entry can be put down to that
        // condition.
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
        model->setActiveTab(ContentTab::query);
        const StructureModel::BackgroundTask existing;
        if (c.setup == Setup::alreadyScheduled)
            model->putWarmup(QStringLiteral("main"), existing);

        switch (c.setup) {
        case Setup::noSelectedItem:
            // Goes through the switch, as the missing selection matters there; the other cases
            // call the scheduler directly.
            await(model->switchContentTab(ContentTab::query).future());
            break;
        case Setup::contentMode:
            model->setActiveTab(ContentTab::content);
            model->structure().scheduleAutocompleteWarmup();
            break;
        case Setup::noSchema:
            WorkspaceTestAccess::setSelectedDatabase(*model, std::nullopt);
            model->structure().scheduleAutocompleteWarmup();
            break;
        case Setup::emptySchema:
            WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("empty"));
            model->structure().scheduleAutocompleteWarmup();
            break;
        case Setup::alreadyScheduled:
            model->structure().scheduleAutocompleteWarmup();
            break;
        }

        if (c.setup == Setup::alreadyScheduled) {
            ASSERT_EQ(model->warmupKeys(), QStringList{"main"});
            // An equal canceled member shows that the planted entry is still there and was not
            // replaced by a second task.
            EXPECT_EQ(model->warmup(QStringLiteral("main"))->canceled, existing.canceled);
        } else {
            EXPECT_TRUE(model->warmupKeys().isEmpty());
        }
    }
}

TEST_F(PreloadsTest, WarmupSkipsKnownNamesAndForgetsObjectsTheSchemaNoLongerLists)
{
    model->setActiveTab(ContentTab::query);
    // One name the warm-up should skip, one object of main that is missing from the list passed
    // below, and one entry of another schema.
    model->structure().setQueryAutocompleteColumnsByItemID({
        {QStringLiteral("main.b"), {QStringLiteral("known")}},
        {QStringLiteral("main.dropped"), {QStringLiteral("old")}},
        {QStringLiteral("other.a"), {QStringLiteral("elsewhere")}},
    });
    // Storing the seed may itself have counted as arrivals, so recording starts again with the
    // warm-up.
    arrived.clear();

    // Called directly, the warm-up reads without the pause that comes before a scheduled one.
    await(model->structure().warmAutocompleteColumns(QStringLiteral("main"), {table(QStringLiteral("a")), table(QStringLiteral("b")),
                                                              table(QStringLiteral("c")), view(QStringLiteral("v"))})
              .future());

    EXPECT_EQ(arrived, (QStringList{"main.a", "main.c", "main.v"}));
    EXPECT_EQ(names(QStringLiteral("main.b")), QStringList{"known"});
    // Only entries of the warmed schema are pruned: main.dropped is not among the four items and
    // goes, while other.a belongs to another schema and stays.
    EXPECT_FALSE(hasNames(QStringLiteral("main.dropped")));
    EXPECT_EQ(names(QStringLiteral("other.a")), QStringList{"elsewhere"});
}

TEST_F(PreloadsTest, WarmupReadFailureLeavesOnlyThatItemWithoutNames)
{
    // A view over a table that is gone cannot be described.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE gone(z); CREATE VIEW broken AS SELECT z FROM gone;"
                                         "DROP TABLE gone;"));
    model->setActiveTab(ContentTab::query);
    model->setStatusMessage(QStringLiteral("status before"));

    // The broken view stands between two readable items, so names for v show that the loop went on
    // after the failure.
    const QList<SidebarItem> items{table(QStringLiteral("a")), view(QStringLiteral("broken")),
                                   view(QStringLiteral("v"))};
    await(model->structure().warmAutocompleteColumns(QStringLiteral("main"), items).future());

    EXPECT_EQ(arrived, (QStringList{"main.a", "main.v"}));
    EXPECT_FALSE(hasNames(QStringLiteral("main.broken")));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("status before"));
}

TEST_F(PreloadsTest, WarmupStopsAtTheNextItemWhenTheUserMovesOn)
{
    enum class Change { leaveQueryMode, otherSchema, cancel, reconnect };
    struct Case {
        const char *label;
        Change change;
        // Whether the names of main.a are stored, its read being under way when the change comes.
        // In every case the reads of b and c must not follow.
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
        model->setActiveTab(ContentTab::query);
        // Handed to the warm-up and kept here as well, so that cancelling this copy reaches the
        // running one.
        const StructureModel::BackgroundTask task;
        // These outlive the gate's scope on purpose: work held by the gate cannot finish inside
        // it, and awaiting it there would never return.
        QFuture<void> warming;
        QFuture<void> disconnecting;
        QFuture<void> reconnecting;
        {
            WorkerGate gate(serviceOf(*model));
            warming = model->structure().warmAutocompleteColumns(QStringLiteral("main"),
                                                  {table(QStringLiteral("a")), table(QStringLiteral("b")),
                                                   table(QStringLiteral("c"))},
                                                  task)
                          .future();
            switch (c.change) {
            case Change::leaveQueryMode: model->setActiveTab(ContentTab::content); break;
            case Change::otherSchema: WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("temp")); break;
            case Change::cancel: task.cancel(); break;
            case Change::reconnect: {
                // Both calls are made while the read for main.a is held. A new connection may be
                // open by the time that read is answered, so being connected does not prove that
                // its result belongs to the present connection.
                disconnecting = model->disconnect().future();
                SavedConnection connection;
                connection.filePath = file;
                reconnecting = model->connectTo(connection).future();
                break;
            }
            }
        }
        await(warming);
        if (c.change == Change::reconnect) {
            await(disconnecting);
            await(reconnecting);
            ASSERT_TRUE(model->isConnected());
        }

        // For the first three changes the warm-up stores the read it had begun and stops before
        // the next item. After a reconnect even that result is dropped.
        EXPECT_EQ(hasNames(QStringLiteral("main.a")), c.readInFlightKept);
        EXPECT_FALSE(hasNames(QStringLiteral("main.b")));
        EXPECT_FALSE(hasNames(QStringLiteral("main.c")));
    }
}

// ---- Mode switching ----

TEST_F(PreloadsTest, StructureModeLoadsOnlyWhatIsNotShown)
{
    // A table counts as shown only with both its details and a cached index entry; lacking either,
    // it is loaded again. A view needs no index entry, so the last case loads nothing.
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
        WorkspaceTestAccess::setSelectedItem(*model, c.item);
        // Table a has no column called "shown", so the name survives only if nothing was loaded.
        model->structure().setTableStructure({preloadColumn(QStringLiteral("shown"))});
        model->structure().setTableDetails(c.detailsShown ? std::optional<TableDetails>(TableDetails()) : std::nullopt);
        // The cached list is empty, yet the first case must not load: the presence of the key
        // counts, not the number of indexes under it.
        model->structure().setQueryEditableIndexesByItemID(c.indexesCached ? QHash<QString, QList<IndexInfo>>{{c.item.id(), {}}}
                                                            : QHash<QString, QList<IndexInfo>>());
        model->setStatusMessage(QStringLiteral("status before"));

        await(model->switchContentTab(ContentTab::structure).future());

        EXPECT_EQ(model->activeTab(), ContentTab::structure);
        EXPECT_EQ(model->statusMessage(),
                  c.loads ? QStringLiteral("2 columns in main.a") : QStringLiteral("status before"));
        EXPECT_EQ(fields(model->structure().tableStructure()), c.loads ? QStringList({"x", "y"}) : QStringList{"shown"});
    }
}

TEST_F(PreloadsTest, ContentModeReloadsOnlyAMissingOrStalePage)
{
    struct Case {
        const char *label;
        bool pageShown;
        bool needsRefresh;
        std::optional<QString> statusSeen; // none when nothing may be loaded
        // A stale page stays up while it is reloaded, so no preview is announced; with no page at
        // all the preview comes first.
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
        // Statuses are collected as they change, because the preview's message may be replaced
        // before the switch ends.
        QObject::connect(model.get(), &AppViewModel::messagesChanged, [&] { statuses.append(model->statusMessage()); });
        model->setActiveTab(ContentTab::structure);
        WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("a")));
        if (c.pageShown) {
            TableData page;
            // Marks the page as planted: loading a from the file would give the columns x and y
            // instead.
            page.columns = QStringList{"shown"};
            model->content().setTableData(page);
        }
        model->content().setContentNeedsRefresh(c.needsRefresh);

        await(model->switchContentTab(ContentTab::content).future());

        EXPECT_EQ(model->activeTab(), ContentTab::content);
        ASSERT_TRUE(model->content().tableData().has_value());
        if (!c.statusSeen) {
            EXPECT_EQ(model->content().tableData()->columns, QStringList{"shown"});
            EXPECT_TRUE(statuses.isEmpty()) << statuses.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(model->content().tableData()->columns, (QStringList{"x", "y"}));
            EXPECT_TRUE(statuses.contains(*c.statusSeen)) << statuses.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(statuses.contains(QStringLiteral("Loaded preview of 2 rows from main.a\u2026")), c.previewSeen);
            EXPECT_FALSE(model->content().contentNeedsRefresh());
        }
    }
}

// ---- Structure preloads ----

TEST_F(PreloadsTest, PreloadFillsTheSelectedTableOnceAtATime)
{
    const SidebarItem a = table(QStringLiteral("a"));
    WorkspaceTestAccess::setSelectedItem(*model, a);
    model->setStatusMessage(QStringLiteral("status before"));

    {
        // Held, so the preload cannot finish before the second scheduling.
        WorkerGate gate(serviceOf(*model));
        model->structure().scheduleStructurePreload(a);
        const auto first = model->preload(a.id());
        ASSERT_TRUE(first.has_value());
        model->structure().scheduleStructurePreload(a);
        // The same canceled member after the second call means that the running preload was kept
        // and no other took its place.
        EXPECT_EQ(model->preload(a.id())->canceled, first->canceled);
    }

    // The checks below rely on the entry going only after the results are stored.
    ASSERT_TRUE(eventually([&] { return model->preloadKeys().isEmpty(); }));
    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{"x", "y"}));
    EXPECT_EQ(indexNames(model->structure().tableIndexes()), QStringList{"a_x"});
    EXPECT_EQ(names(a.id()), (QStringList{"x", "y"}));
    // The preload fills the caches kept by item identity as well as the columns and indexes shown
    // for the selection.
    EXPECT_EQ(fields(model->structure().queryEditableStructuresByItemID().value(a.id())), (QStringList{"x", "y"}));
    EXPECT_EQ(indexNames(model->structure().queryEditableIndexesByItemID().value(a.id())), QStringList{"a_x"});
    // Foreign keys and details come only from the full structure load.
    EXPECT_FALSE(model->structure().tableDetails().has_value());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("status before"));

    // Now that the structure is known, nothing more is scheduled.
    model->structure().scheduleStructurePreload(a);
    EXPECT_TRUE(model->preloadKeys().isEmpty());
}

TEST_F(PreloadsTest, PreloadIsNotScheduledForAKnownStructure)
{
    const SidebarItem a = table(QStringLiteral("a"));
    // Which source counts depends on the selection. For the selected item only the live columns
    // make the structure known, and for another item only the cache does. In the third case a is
    // selected with no live columns, so the cached x does not prevent a preload.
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
        // Selecting the item again cleared what was shown: the caches alone do not show it.
        {"cached while selected with nothing shown", true, false, true, true},
        // Live columns belong to the selected item; they say nothing about this one.
        {"unknown, other item's columns shown", false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        connectFresh();
        WorkspaceTestAccess::setSelectedItem(*model, c.selected ? a : table(QStringLiteral("b")));
        model->structure().setTableStructure(c.liveColumns ? QList<ColumnInfo>{preloadColumn(QStringLiteral("p"))} : QList<ColumnInfo>());
        if (c.cachedColumns)
            model->structure().setQueryEditableStructuresByItemID({{a.id(), {preloadColumn(QStringLiteral("x"))}}});

        {
            // Held so that a preload that was scheduled still has its entry when the next check
            // looks for it.
            WorkerGate gate(serviceOf(*model));
            model->structure().scheduleStructurePreload(a);
            EXPECT_EQ(model->preload(a.id()).has_value(), c.scheduled);
        }
        // Lets a scheduled preload end before the next case replaces the model; where none was
        // scheduled this is true at once.
        ASSERT_TRUE(eventually([&] { return model->preloadKeys().isEmpty(); }));
    }
}

TEST_F(PreloadsTest, PreloadOfAnItemNoLongerSelectedStoresNothing)
{
    const SidebarItem a = table(QStringLiteral("a"));
    WorkspaceTestAccess::setSelectedItem(*model, a);
    {
        WorkerGate gate(serviceOf(*model));
        model->structure().scheduleStructurePreload(a);
        // The selection moves while the read is held, so the preload has to notice the change when
        // its result comes back, not when it is scheduled.
        WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("b")));
    }
    ASSERT_TRUE(eventually([&] { return model->preloadKeys().isEmpty(); }));

    EXPECT_TRUE(model->structure().tableStructure().isEmpty());
    EXPECT_TRUE(model->structure().tableIndexes().isEmpty());
    // The caches are keyed by item and could have held a's result without showing it under b, yet
    // they stay empty too.
    EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableIndexesByItemID().isEmpty());

    // With its entry gone, a later page load of the item may preload it again.
    WorkspaceTestAccess::setSelectedItem(*model, a);
    {
        WorkerGate gate(serviceOf(*model));
        model->structure().scheduleStructurePreload(a);
        EXPECT_TRUE(model->preload(a.id()).has_value());
    }
    ASSERT_TRUE(eventually([&] { return model->preloadKeys().isEmpty(); }));
    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{"x", "y"}));
}

TEST_F(PreloadsTest, PreloadOfAViewFillsColumnsAndNamesOnly)
{
    const SidebarItem v = view(QStringLiteral("v"));
    WorkspaceTestAccess::setSelectedItem(*model, v);
    // A planted index shows whether the preload writes the index list at all; storing even an
    // empty list for the view would remove it.
    model->structure().setTableIndexes({preloadIndex(QStringLiteral("untouched"))});

    model->structure().scheduleStructurePreload(v);
    ASSERT_TRUE(eventually([&] { return model->preloadKeys().isEmpty(); }));

    EXPECT_EQ(fields(model->structure().tableStructure()), QStringList{"x"});
    EXPECT_EQ(names(v.id()), QStringList{"x"});
    EXPECT_EQ(indexNames(model->structure().tableIndexes()), QStringList{"untouched"});
    // Names for completion are stored for a view, but the caches of editable structures and
    // indexes receive nothing.
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableIndexesByItemID().isEmpty());
}

TEST_F(PreloadsTest, FailedPreloadIsSilentAndForgetsItsEntry)
{
    const SidebarItem a = table(QStringLiteral("a"));
    WorkspaceTestAccess::setSelectedItem(*model, a);
    model->setStatusMessage(QStringLiteral("status before"));
    // Closes the service beneath the model without going through disconnect(), so the selection
    // remains and the read of the preload has no open file to work on.
    await(serviceOf(*model).close());

    model->structure().scheduleStructurePreload(a);
    ASSERT_TRUE(eventually([&] { return model->preloadKeys().isEmpty(); }));

    EXPECT_TRUE(model->structure().tableStructure().isEmpty());
    EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("status before"));
}

// ---- Disconnecting and closing ----

TEST_F(PreloadsTest, DisconnectCancelsPreloadsAndWarmupsAndKeepsNothingTheyRead)
{
    const SidebarItem a = table(QStringLiteral("a"));
    WorkspaceTestAccess::setSelectedItem(*model, a);
    model->setActiveTab(ContentTab::query);
    // Declared outside the gate's scope, because the disconnect is awaited only after the worker
    // has been released.
    QFuture<void> disconnecting;
    {
        WorkerGate gate(serviceOf(*model));
        model->structure().scheduleStructurePreload(a);
        model->structure().scheduleAutocompleteWarmup();
        // Copies are taken before disconnecting, which empties both tables and would leave nothing
        // to ask about the cancel.
        const auto preload = model->preload(a.id());
        const auto warmup = model->warmup(QStringLiteral("main"));
        ASSERT_TRUE(preload && warmup);

        disconnecting = model->disconnect().future();

        // Checked with the worker still held and the disconnect not awaited, so cancelling and
        // removing the entries must happen during the call.
        EXPECT_TRUE(preload->isCanceled());
        EXPECT_TRUE(warmup->isCanceled());
        EXPECT_TRUE(model->preloadKeys().isEmpty());
        EXPECT_TRUE(model->warmupKeys().isEmpty());
    }
    await(disconnecting);
    // The cancelled warm-up wakes after its pause only to drop its schema's entry.
    model->putWarmup(QStringLiteral("main"), StructureModel::BackgroundTask());
    ASSERT_TRUE(eventually([&] { return model->warmupKeys().isEmpty(); }));
    settle();

    EXPECT_FALSE(model->isConnected());
    EXPECT_TRUE(model->preloadKeys().isEmpty());
    // Looked at only after the disconnect and the warm-up's waking, when a result stored too late
    // would show.
    EXPECT_TRUE(model->structure().tableStructure().isEmpty());
    EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableIndexesByItemID().isEmpty());
}

TEST_F(PreloadsTest, ClosedWorkspaceDropsItsBackgroundWork)
{
    const SidebarItem a = table(QStringLiteral("a"));
    // A model of its own, so that the test can destroy it in mid-work and leave the fixture's
    // model alone.
    auto closing = std::make_unique<AppViewModel>(&store);
    await(serviceOf(*closing).open(file, false));
    // The file was opened through the service alone, so the selection, the schema and the table
    // list that scheduling depends on are set by hand.
    WorkspaceTestAccess::setSelectedItem(*closing, a);
    WorkspaceTestAccess::setSelectedDatabase(*closing, QStringLiteral("main"));
    WorkspaceTestAccess::setTablesForDatabase(*closing, {{QStringLiteral("main"), {QStringLiteral("a")}}});
    closing->setActiveTab(ContentTab::query);
    {
        // The gate works on this model's service, so its scope ends before the model is destroyed.
        // Leaving it releases the worker with the preload's read still to be answered.
        WorkerGate gate(serviceOf(*closing));
        closing->structure().scheduleStructurePreload(a);
        closing->structure().scheduleAutocompleteWarmup();
    }
    // The reads finish on the worker, but nothing is left to continue them on.
    closing.reset();
    // Gives continuations that were already queued a chance to run against the destroyed model;
    // the fixed number of rounds keeps the loop from waiting for an event that never comes.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // No state is left to compare, so the test passes by getting this far without a crash.
    SUCCEED();
}

} // namespace
