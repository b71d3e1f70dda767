/*
 * Drives AppViewModel through connecting, failing, timing out and disconnecting on real SQLite
 * files in a temporary folder, and checks both what it shows and whether the database service
 * behind it is open. The service does its work as jobs on a worker, so some helpers hold that
 * worker busy while others make the engine or a folder refuse writes. A typical test creates a
 * file with database(), describes it with local(), awaits connectTo() and reads the published
 * state. Time limits, settings, the default file layer and folder permissions outlive a view
 * model, so the fixture or a helper's destructor resets them.
 */
#include "ConnectedViewModelFixture.h"
#include "StructureModelProbe.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <optional>

#include <unistd.h>

namespace {

using ViewModelTesting::WorkerGate;

// Both strings are written as escapes, so the expected texts do not depend on the encoding the
// compiler assumes for the source. The dash carries its own spaces, which lets status parts be
// joined by plain concatenation.
const QString ellipsis = QStringLiteral("\u2026");
const QString dash = QStringLiteral(" \u2014 ");

// Keeps the worker busy in a statement that only ends when the service is aborted (the
// time-out's abort interrupts it) or when the test ends, whichever comes first.
class EndlessStatement {
public:
    // Returns only after the worker has entered the job, so whatever the test submits next has to
    // wait behind the statement.
    explicit EndlessStatement(DatabaseService &service)
    {
        // The job holds its own copy of the shared flag, because it can still be running when this
        // object is gone. The promise is passed as a bare pointer, which is enough for a signal
        // the constructor itself waits for.
        service.submit([service = &service, stop = m_stop, started = &m_started] {
            sqlite3 *handle = service->connection();
            // SQLite calls the handler about every 1000 virtual machine instructions, and a
            // non-zero result interrupts the running statement. The flag is therefore noticed in
            // the middle of the query, with no cooperation from the SQL.
            sqlite3_progress_handler(
                handle, 1000, [](void *flag) { return static_cast<std::atomic<bool> *>(flag)->load() ? 1 : 0; },
                stop.get());
            started->set_value();
            // The recursion has no LIMIT, so count(*) never sees a last row and the statement
            // cannot finish by itself.
            service->executeQueryNow(QStringLiteral(
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n"));
            sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        });
        m_started.get_future().wait();
    }
    // Raises the flag without waiting for the worker; the statement ends at the next call of the
    // progress handler, some time after this returns.
    ~EndlessStatement() { m_stop->store(true); }

private:
    // Shared with the job, so the flag the progress handler reads does not go away with this
    // object.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> m_started;
};

// Opens every main database for reading only, as the engine's own file layer does when it
// cannot open a file for writing (an immutable file, or permissions that deny writing), so a
// test run as root still meets a file that opens read-write but refuses every write.
class ReadOnlyFallbackVfs {
public:
    // Starts from a copy of the default file layer, so all methods except xOpen stay the engine's
    // own. pAppData is taken over to hold the base, since xOpen is a plain function pointer and
    // its lambda can capture nothing.
    ReadOnlyFallbackVfs()
    {
        sqlite3_vfs *base = sqlite3_vfs_find(nullptr);
        m_vfs = *base;
        m_vfs.zName = "tindle-read-only-fallback";
        m_vfs.pAppData = base;
        m_vfs.pNext = nullptr;
        // The open is forwarded with the base as its own first argument, not the copy: the copy's
        // pAppData has been overwritten, so the base's code must not read it as its own.
        m_vfs.xOpen = [](sqlite3_vfs *self, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
            auto *underlying = static_cast<sqlite3_vfs *>(self->pAppData);
            // Trades read-write and create for read-only on main databases and leaves journals and
            // other files alone. For example 0x106 (main database, create, read-write) becomes
            // 0x101. The open then succeeds, and the engine learns from outFlags that it got less
            // than it asked for.
            if ((flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            return underlying->xOpen(underlying, name, file, flags, outFlags);
        };
        // The second argument makes this the default layer, so connections opened without naming a
        // layer go through it as well.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Takes the layer out of the engine's list, after which another registered layer becomes the
    // default again. A connection keeps a pointer to the layer it was opened with, so connections
    // made meanwhile must be closed first.
    ~ReadOnlyFallbackVfs() { sqlite3_vfs_unregister(&m_vfs); }
    // The engine holds the address of m_vfs while it is registered, so a copy would be a layer it
    // knows nothing about, and destroying the copy would not match any registration.
    ReadOnlyFallbackVfs(const ReadOnlyFallbackVfs &) = delete;
    ReadOnlyFallbackVfs &operator=(const ReadOnlyFallbackVfs &) = delete;

private:
    sqlite3_vfs m_vfs{};
};

// Makes a folder take no new files while it lives: immutable for root, whom permission bits do
// not stop (where the system lets root set the flag), read-only for anyone else.
class JournalFreeFolder {
public:
    // Files already in the folder stay reachable: the owner keeps read and search permission, and
    // the immutable flag on a folder blocks adding and removing entries, not writing to existing
    // files. If chattr fails or cannot be started, m_immutable stays false and the folder remains
    // as it was.
    explicit JournalFreeFolder(const QString &folder) : m_folder(folder)
    {
        if (geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        else
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The flag has to go first, because an immutable folder also refuses a change of its
    // permissions. Write permission must be back before the temporary folder can be cleared of its
    // files.
    ~JournalFreeFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    JournalFreeFolder(const JournalFreeFolder &) = delete;
    JournalFreeFolder &operator=(const JournalFreeFolder &) = delete;

    // Asks the system instead of looking at m_immutable, so one answer covers both ways of closing
    // the folder and also shows when neither took effect.
    bool takesNoFiles() const { return ::access(QFile::encodeName(m_folder).constData(), W_OK) != 0; }

private:
    QString m_folder;
    bool m_immutable = false;
};

// Each test gets a fresh fixture with cleared settings. Tests may shorten the time limits without
// restoring them, since TearDown does so even after a failed assertion.
class ConnectionTest : public TempFolderTest {
protected:
    void SetUp() override { QSettings().clear(); }
    // The limits are set without naming a view model, so a short one would carry over into later
    // tests. The first is for opening the file, the second for reading its metadata, both in
    // seconds.
    void TearDown() override { WorkspaceTestAccess::setConnectionTimeLimits(12, 8); }

    // Creates the file on the first call and afterwards just returns its path, so loops can call
    // it again for the same name. The SQL of a later call is ignored when the file already exists.
    QString database(const QString &name, const QString &sql = QStringLiteral("CREATE TABLE items(id INTEGER);"))
    {
        const QString file = path(name);
        if (!QFile::exists(file))
            SqliteFile::run(file, sql);
        return file;
    }

    static SavedConnection local(const QString &filePath, const QString &schema = QString(), bool readOnly = false)
    {
        SavedConnection connection;
        connection.name = QStringLiteral("test");
        connection.filePath = filePath;
        connection.database = schema;
        connection.isReadOnly = readOnly;
        return connection;
    }

    // Puts the question to the service as a job of its own, so it is answered on the worker that
    // uses the connection. While something holds that worker, this call waits too.
    static bool serviceIsOpen(AppViewModel &viewModel)
    {
        return await(serviceOf(viewModel).submit([service = &serviceOf(viewModel)] { return service->isConnected(); }));
    }

    // View models take a pointer to the store. As a fixture member it outlives the view models,
    // which are locals of the test bodies.
    UserDataStore store;
};

TEST_F(ConnectionTest, OpensPublishesAndListsTheSelectedSchema)
{
    struct Case {
        const char *schema;
        bool readOnly;
        const char *selected;
        const char *status;
    };
    // An empty schema name has to end up as main, the same as asking for main outright. The second
    // case also covers the read-only note in the status.
    const Case cases[] = {
        {"", false, "main", "Opened shop.sqlite"},
        {"main", true, "main", "Opened shop.sqlite \u2014 read-only"},
    };
    // One table and one view, so the test can tell that each lands in its own list and that the
    // view does not show up among the tables.
    const QString file = database(QStringLiteral("shop.sqlite"),
                                  QStringLiteral("CREATE TABLE orders(id INTEGER); CREATE VIEW open_orders AS "
                                                 "SELECT * FROM orders;"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.schema);
        AppViewModel viewModel(&store);
        const SavedConnection connection = local(file, QString::fromUtf8(c.schema), c.readOnly);
        await(viewModel.connectTo(connection).future());

        EXPECT_TRUE(viewModel.isConnected());
        EXPECT_EQ(viewModel.connectedFileName(), "shop.sqlite");
        EXPECT_EQ(viewModel.currentConnectionConfig(), connection);
        EXPECT_EQ(viewModel.selectedDatabase(), QString::fromUtf8(c.selected));
        EXPECT_EQ(WorkspaceTestAccess::databases(viewModel), QStringList{"main"});
        EXPECT_EQ(viewModel.tablesForDatabase().value("main"), QStringList{"orders"});
        EXPECT_EQ(viewModel.viewsForDatabase().value("main"), QStringList{"open_orders"});
        // The listing keeps the richer opened line.
        EXPECT_EQ(viewModel.statusMessage(), QString::fromUtf8(c.status));
        EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
        EXPECT_FALSE(viewModel.isLoading());
        EXPECT_TRUE(serviceIsOpen(viewModel));
    }
}

TEST_F(ConnectionTest, ShowsOpeningWhileTheOpenWaits)
{
    AppViewModel viewModel(&store);
    // With the worker held, the open cannot complete, so the state in between can be checked
    // without a race. The gate must be released before the await, or the test would wait forever.
    WorkerGate gate(serviceOf(viewModel));
    auto connecting = viewModel.connectTo(local(database(QStringLiteral("a.sqlite"))));
    EXPECT_EQ(viewModel.statusMessage(), "Opening a.sqlite" + ellipsis);
    EXPECT_TRUE(viewModel.isLoading());
    EXPECT_FALSE(viewModel.isConnected());
    gate.release();
    await(connecting.future());
    EXPECT_EQ(viewModel.statusMessage(), "Opened a.sqlite");
}

TEST_F(ConnectionTest, ConnectWhileLoadingChangesNothing)
{
    AppViewModel viewModel(&store);
    // Sets the loading flag directly, so the view model looks busy although no job is running and
    // nothing can finish in the middle of the test.
    WorkspaceTestAccess::setIsLoading(viewModel, true);
    viewModel.setErrorMessage(QStringLiteral("earlier failure"));
    // The counters are hooked up after the loading flag and the error have been set, so signals
    // from that preparation are not counted.
    int notifications = 0;
    QObject::connect(&viewModel, &AppViewModel::messagesChanged, [&] { ++notifications; });
    QObject::connect(&viewModel, &AppViewModel::connectionChanged, [&] { ++notifications; });

    auto connecting = viewModel.connectTo(local(database(QStringLiteral("a.sqlite"))));
    // The refused call hands back a task that is already finished, so a caller awaiting it does
    // not hang.
    EXPECT_TRUE(connecting.isFinished());
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(viewModel.statusMessage(), "Not connected");
    EXPECT_EQ(viewModel.errorMessage(), "earlier failure");
    EXPECT_FALSE(serviceIsOpen(viewModel));
}

TEST_F(ConnectionTest, FailedOpenEndsDisconnectedWithTheServiceClosed)
{
    // The folder itself does not exist, so SQLite could not create the file there. The expected
    // message names the folder, not the database file.
    const QString missingFolder = path(QStringLiteral("missing"));
    AppViewModel viewModel(&store);
    // A tab that was connected before loses that connection too.
    await(viewModel.connectTo(local(database(QStringLiteral("a.sqlite")))).future());
    ASSERT_TRUE(viewModel.isConnected());

    await(viewModel.connectTo(local(missingFolder + QStringLiteral("/b.sqlite"))).future());
    EXPECT_EQ(viewModel.errorMessage(), "Connection failed: The folder does not exist: " + missingFolder);
    EXPECT_EQ(viewModel.statusMessage(), "Open failed");
    EXPECT_FALSE(viewModel.isConnected());
    EXPECT_EQ(viewModel.connectedFileName(), "");
    EXPECT_EQ(viewModel.currentConnectionConfig(), std::nullopt);
    EXPECT_TRUE(WorkspaceTestAccess::databases(viewModel).isEmpty());
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_FALSE(serviceIsOpen(viewModel));
}

TEST_F(ConnectionTest, ListingFailureLeavesTheWorkspaceConnected)
{
    AppViewModel viewModel(&store);
    // No schema called archive is attached, so the file opens but listing its objects fails. The
    // engine's error is shown next to the status of the successful open, and archive gets no entry
    // in the table map, not even an empty one.
    await(viewModel.connectTo(local(database(QStringLiteral("a.sqlite")), QStringLiteral("archive"))).future());
    EXPECT_TRUE(viewModel.isConnected());
    EXPECT_EQ(viewModel.selectedDatabase(), "archive");
    EXPECT_EQ(viewModel.errorMessage(), "no such table: archive.sqlite_master");
    EXPECT_EQ(viewModel.statusMessage(), "Opened a.sqlite");
    EXPECT_FALSE(viewModel.tablesForDatabase().contains("archive"));
    EXPECT_FALSE(viewModel.isLoading());
}

TEST_F(ConnectionTest, SlowOpenTimesOutAndIsClosedOnceItEnds)
{
    // A twentieth of a second for the open keeps the test short, while the metadata limit keeps
    // its usual 8 seconds so that it cannot be the one to expire.
    WorkspaceTestAccess::setConnectionTimeLimits(0.05, 8);
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(local(database(QStringLiteral("a.sqlite")))).future());

    // The open of b queues behind a statement that only the time-out's abort ends; b is
    // opened after all, and must not stay open.
    EndlessStatement busy(serviceOf(viewModel));
    await(viewModel.connectTo(local(database(QStringLiteral("b.sqlite")))).future());

    // The limit appears in whole seconds, so 0.05 reads as 0.
    EXPECT_EQ(viewModel.errorMessage(), "Open file timed out after 0 seconds.");
    EXPECT_EQ(viewModel.statusMessage(), "Open timed out");
    EXPECT_FALSE(viewModel.isConnected());
    EXPECT_EQ(viewModel.connectedFileName(), "");
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_FALSE(serviceIsOpen(viewModel));
}

TEST_F(ConnectionTest, SlowMetadataLeavesTheFileOpenWithoutObjects)
{
    WorkspaceTestAccess::setConnectionTimeLimits(12, 0.05);
    AppViewModel viewModel(&store);
    // Empty until the file is published; a statement started earlier would hold up the open
    // instead of the metadata step.
    std::unique_ptr<EndlessStatement> busy;
    // Once the file is published, the metadata step is the next job: hold the worker there.
    QObject::connect(&viewModel, &AppViewModel::messagesChanged, [&] {
        // The final status also starts with "Opened ", so without the check for an existing
        // statement a second one would be started on that message and block the worker again.
        // Constructing it waits until the worker is inside, so the metadata job is certain to
        // queue behind it.
        if (!busy && viewModel.statusMessage().startsWith(QLatin1String("Opened ")))
            busy = std::make_unique<EndlessStatement>(serviceOf(viewModel));
    });

    await(viewModel.connectTo(local(database(QStringLiteral("a.sqlite")))).future());
    EXPECT_TRUE(busy);
    EXPECT_TRUE(viewModel.isConnected());
    EXPECT_EQ(viewModel.statusMessage(), "Opened a.sqlite" + dash + "file metadata unavailable");
    EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
    EXPECT_TRUE(WorkspaceTestAccess::databases(viewModel).isEmpty());
    EXPECT_TRUE(viewModel.tablesForDatabase().isEmpty());
    EXPECT_FALSE(viewModel.isLoading());
    // Here the time-out's abort ends the statement but must not close the file, unlike a time-out
    // of the open itself.
    EXPECT_TRUE(serviceIsOpen(viewModel));
}

TEST_F(ConnectionTest, DisconnectDuringTheOpenWins)
{
    struct Case {
        const char *name;
        bool openSucceeds;
    };
    // Both outcomes matter: a late success must not publish the file or leave it open, and a late
    // failure must not put an error on a tab the user has already disconnected.
    const Case cases[] = {{"open succeeds", true}, {"open fails", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppViewModel viewModel(&store);
        const QString file = c.openSucceeds ? database(QStringLiteral("a.sqlite"))
                                            : path(QStringLiteral("missing/a.sqlite"));
        // The gate keeps the open from finishing before the disconnect is requested, so the two
        // calls overlap on each run. Both tasks are awaited after the release, because the checks
        // below hold once both have ended.
        WorkerGate gate(serviceOf(viewModel));
        auto connecting = viewModel.connectTo(local(file));
        auto disconnecting = viewModel.disconnect();
        gate.release();
        await(connecting.future());
        await(disconnecting.future());

        EXPECT_FALSE(viewModel.isConnected());
        EXPECT_EQ(viewModel.connectedFileName(), "");
        EXPECT_EQ(viewModel.selectedDatabase(), std::nullopt);
        EXPECT_TRUE(viewModel.tablesForDatabase().isEmpty());
        EXPECT_EQ(viewModel.statusMessage(), "Not connected");
        EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
        EXPECT_FALSE(viewModel.isLoading());
        EXPECT_FALSE(serviceIsOpen(viewModel));

        // The tab is usable again at once.
        await(viewModel.connectTo(local(database(QStringLiteral("b.sqlite")))).future());
        EXPECT_TRUE(viewModel.isConnected());
        EXPECT_EQ(viewModel.connectedFileName(), "b.sqlite");
    }
}

TEST_F(ConnectionTest, DisconnectResetsTheTabAndItsErrorAndKeepsWhatIsNotConnectionBound)
{
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(local(database(QStringLiteral("a.sqlite")))).future());

    // From here on each piece of state gets a value that differs from what a reset leaves, for
    // instance descending sort and the or_ join mode. A field the disconnect forgets then fails
    // its check below.
    const SidebarItem item{QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table};
    WorkspaceTestAccess::setSelectedItem(viewModel, item);
    viewModel.setActiveTab(ContentTab::query);
    viewModel.content().setTableData(TableData{});
    viewModel.structure().setTableStructure({ColumnInfo{}});
    viewModel.structure().setTableIndexes({IndexInfo{}});
    viewModel.structure().setTableForeignKeys({ForeignKeyInfo{}});
    viewModel.structure().setTableDetails(TableDetails{});
    viewModel.content().setTableFilterText(QStringLiteral("abc"));
    viewModel.content().setTableFilters({TableFilterRule{}});
    viewModel.content().setTableFilterJoinMode(TableFilterJoinMode::or_);
    viewModel.content().setTableSortColumn(QStringLiteral("id"));
    viewModel.content().setTableSortAscending(false);
    viewModel.content().setTableContentScrollPosition(QPointF(3, 4));
    viewModel.content().setContentNeedsRefresh(true);
    viewModel.structure().setQueryAutocompleteColumnsByItemID({{item.id(), {QStringLiteral("id")}}});
    viewModel.structure().setQueryEditableStructuresByItemID({{item.id(), {ColumnInfo{}}}});
    viewModel.structure().setQueryEditableIndexesByItemID({{item.id(), {IndexInfo{}}}});
    viewModel.query().setPendingProductionQueryWarning(ProductionQueryWarning{});
    viewModel.transfer().setIsImportingCSV(true);
    viewModel.transfer().setCsvImportProgress(CSVImportProgress{});
    viewModel.transfer().setCsvImportResult(CSVImportResult{});
    viewModel.setSelectedRowIndex(2);
    viewModel.setErrorMessage(QStringLiteral("earlier failure"));
    // The new tab has the same title as a first tab would, so the identifier is what proves that
    // the tab was replaced and not kept.
    const QUuid oldTab = viewModel.query().queryTabs().first().id;
    // The maps receive copies of these two tasks. Cancelling a copy shows in the local ones, so
    // the test can still ask them after the disconnect has emptied the maps.
    const StructureModel::BackgroundTask preload;
    const StructureModel::BackgroundTask warmup;
    StructureModelProbe::preloads(viewModel.structure()).insert(item.id(), preload);
    StructureModelProbe::warmups(viewModel.structure()).insert(QStringLiteral("main"), warmup);

    await(viewModel.disconnect().future());

    EXPECT_TRUE(preload.isCanceled());
    EXPECT_TRUE(warmup.isCanceled());
    EXPECT_TRUE(StructureModelProbe::preloads(viewModel.structure()).isEmpty());
    EXPECT_TRUE(StructureModelProbe::warmups(viewModel.structure()).isEmpty());
    EXPECT_FALSE(serviceIsOpen(viewModel));

    EXPECT_FALSE(viewModel.isConnected());
    EXPECT_EQ(viewModel.connectedFileName(), "");
    EXPECT_EQ(viewModel.currentConnectionConfig(), std::nullopt);
    EXPECT_EQ(viewModel.query().pendingProductionQueryWarning().has_value(), false);
    EXPECT_TRUE(WorkspaceTestAccess::databases(viewModel).isEmpty());
    EXPECT_EQ(viewModel.selectedDatabase(), std::nullopt);
    EXPECT_TRUE(viewModel.tablesForDatabase().isEmpty());
    EXPECT_TRUE(viewModel.viewsForDatabase().isEmpty());
    EXPECT_TRUE(viewModel.structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(viewModel.structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(viewModel.structure().queryEditableIndexesByItemID().isEmpty());
    EXPECT_EQ(viewModel.selectedItem(), std::nullopt);
    EXPECT_FALSE(viewModel.content().tableData().has_value());
    EXPECT_TRUE(viewModel.structure().tableStructure().isEmpty());
    EXPECT_TRUE(viewModel.structure().tableIndexes().isEmpty());
    EXPECT_TRUE(viewModel.structure().tableForeignKeys().isEmpty());
    EXPECT_FALSE(viewModel.structure().tableDetails().has_value());
    EXPECT_EQ(viewModel.content().tableFilterText(), "");
    EXPECT_TRUE(viewModel.content().tableFilters().isEmpty());
    EXPECT_EQ(viewModel.content().tableFilterJoinMode(), TableFilterJoinMode::and_);
    EXPECT_EQ(viewModel.content().tableSortColumn(), std::nullopt);
    EXPECT_TRUE(viewModel.content().tableSortAscending());
    EXPECT_EQ(viewModel.content().tableContentScrollPosition(), QPointF(0, 0));
    EXPECT_FALSE(viewModel.content().contentNeedsRefresh());
    // An assertion, not an expectation, because the next lines call first(), which needs a list
    // that is not empty.
    ASSERT_EQ(viewModel.query().queryTabs().size(), 1);
    EXPECT_EQ(viewModel.query().queryTabs().first().title, "Query 1");
    EXPECT_NE(viewModel.query().queryTabs().first().id, oldTab);
    EXPECT_EQ(viewModel.query().selectedQueryTabID(), viewModel.query().queryTabs().first().id);
    EXPECT_EQ(viewModel.activeTab(), ContentTab::content);
    EXPECT_EQ(viewModel.statusMessage(), "Not connected");
    EXPECT_FALSE(viewModel.transfer().isImportingCSV());
    EXPECT_FALSE(viewModel.transfer().csvImportProgress().has_value());
    EXPECT_FALSE(viewModel.transfer().csvImportResult().has_value());

    // A failure belongs to the file it happened on: it must not come back over the connection
    // screen or the next file.
    EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
    // The row index is the one value set above that a disconnect leaves alone.
    EXPECT_EQ(viewModel.selectedRowIndex(), 2);
}

TEST_F(ConnectionTest, DisconnectWhenDisconnectedStillResets)
{
    AppViewModel viewModel(&store);
    viewModel.setStatusMessage(QStringLiteral("something else"));
    QList<QUuid> tabIDs;
    // The first round replaces the made-up status, the second starts from a tab that has just been
    // reset. Each must create a new query tab, which the differing identifiers confirm.
    for (int i = 0; i < 2; ++i) {
        await(viewModel.disconnect().future());
        EXPECT_EQ(viewModel.statusMessage(), "Not connected");
        ASSERT_EQ(viewModel.query().queryTabs().size(), 1);
        EXPECT_EQ(viewModel.query().queryTabs().first().title, "Query 1");
        tabIDs.append(viewModel.query().queryTabs().first().id);
    }
    EXPECT_NE(tabIDs[0], tabIDs[1]);
}

TEST_F(ConnectionTest, OpenedStatusLineNamesEachPart)
{
    struct Case {
        const char *name;
        bool remote;
        bool readOnly;
        bool walCompanion;
        QString expected;
    };
    // The parts have a fixed order: SSH target, then read-only, then the WAL note. The last case
    // has them all and so pins that order.
    const Case cases[] = {
        {"local", false, false, false, "Opened shop.sqlite"},
        {"local read-only", false, true, false, "Opened shop.sqlite" + dash + "read-only"},
        {"local with WAL", false, false, true, "Opened shop.sqlite" + dash + "WAL files detected"},
        {"remote", true, false, false, "Opened shop.sqlite" + dash + "SSH ann@db.example.org"},
        {"remote read-only with WAL", true, true, true,
         "Opened shop.sqlite" + dash + "SSH ann@db.example.org" + dash + "read-only" + dash + "WAL files detected"},
    };
    const QString file = database(QStringLiteral("shop.sqlite"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The parts come from the connection; only the WAL answer comes from the open file.
        AppViewModel viewModel(&store);
        await(serviceOf(viewModel).open(file, false));
        // SQLite names a write-ahead log by adding -wal to the database's file name. Opening the
        // companion for writing creates it empty, and its presence is enough for the note.
        QFile companion(file + QStringLiteral("-wal"));
        if (c.walCompanion) {
            ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
        }
        // The path here differs from the file the service has open, so a WAL check that went by
        // the connection's path would miss the companion.
        SavedConnection connection = local(QStringLiteral("/srv/data/shop.sqlite"), QString(), c.readOnly);
        if (c.remote) {
            connection.location = SavedConnection::Location::remoteSSH;
            connection.sshHost = QStringLiteral("db.example.org");
            connection.sshUser = QStringLiteral("ann");
        }
        EXPECT_EQ(await(WorkspaceTestAccess::openedStatusText(viewModel, QStringLiteral("shop.sqlite"), connection).future()), c.expected);
        companion.close();
        // Removed after each case, or the next one would find a WAL file it does not expect. When
        // no companion was made, there is nothing to remove.
        QFile::remove(companion.fileName());
    }
}

// A file the engine can only read, though the connection asked to write (what `chattr +i` does
// to a file), opens with the read-only note; so does an ordinary file, opened read-write, once
// the engine is back to normal.
TEST_F(ConnectionTest, AFileThatCannotBeWrittenOpensWithTheReadOnlyNote)
{
    enum class Refusal { none, engineReadsOnly, folderTakesNoJournal };
    struct Case {
        const char *name;
        Refusal refusal;
    };
    const Case cases[] = {
        {"the engine can only read the file", Refusal::engineReadsOnly},
        {"its folder takes no journal", Refusal::folderTakesNoJournal},
        {"a writable file", Refusal::none},
    };
    // A folder of its own, so refusing files there leaves the rest of the temporary folder usable.
    // The database is created before any case restricts it.
    QDir().mkpath(path(QStringLiteral("kept")));
    const QString file = database(QStringLiteral("kept/shop.sqlite"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared ahead of the view model, so they are destroyed after it and the restriction
        // lasts as long as the view model does. Being local to the loop body, they are also undone
        // before the next case, even when it is skipped with continue.
        std::optional<ReadOnlyFallbackVfs> readingOnly;
        std::optional<JournalFreeFolder> folder;
        if (c.refusal == Refusal::engineReadsOnly)
            readingOnly.emplace();
        if (c.refusal == Refusal::folderTakesNoJournal) {
            folder.emplace(path(QStringLiteral("kept")));
            // Root without the right to make a folder immutable: nothing here can refuse it files.
            if (!folder->takesNoFiles()) {
                std::printf("note: no folder here refuses files; \"%s\" not checked\n", c.name);
                continue;
            }
        }
        AppViewModel viewModel(&store);
        // The connection asks for read and write, so a read-only note can come only from what the
        // open found out about the file or its folder.
        await(viewModel.connectTo(local(file)).future());
        ASSERT_TRUE(viewModel.isConnected());
        EXPECT_EQ(viewModel.statusMessage(),
                  c.refusal != Refusal::none ? QStringLiteral("Opened shop.sqlite") + dash + QStringLiteral("read-only")
                                             : QStringLiteral("Opened shop.sqlite"));
        EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
        // Closes the file while the substituted file layer is still registered and the folder
        // still closed.
        await(viewModel.disconnect().future());
    }
}

TEST_F(ConnectionTest, DatabaseNamesAreMainWhileOpen)
{
    AppViewModel viewModel(&store);
    EXPECT_THROW_DESCRIPTION(await(WorkspaceTestAccess::databaseNamesOperation(viewModel)), DBError,
                             "Not connected to a SQLite database.");
    await(serviceOf(viewModel).open(database(QStringLiteral("a.sqlite")), false));
    // The attached database would show up in the engine's own list of schemas, yet the names
    // offered must stay at main alone.
    await(serviceOf(viewModel).executeQuery(
        QStringLiteral("ATTACH '%1' AS other").arg(database(QStringLiteral("b.sqlite")))));
    EXPECT_EQ(await(WorkspaceTestAccess::databaseNamesOperation(viewModel)), QStringList{"main"});
}

TEST_F(ConnectionTest, NoCachesOfThePreviousFileSurviveTheNextConnect)
{
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(local(database(QStringLiteral("a.sqlite")))).future());
    // Both files hold a table items, so this key would look valid for b as well; stale entries
    // would be taken for its columns and indexes without anything failing.
    viewModel.structure().setQueryAutocompleteColumnsByItemID({{QStringLiteral("main.items"), {QStringLiteral("id")}}});
    viewModel.structure().setQueryEditableIndexesByItemID({{QStringLiteral("main.items"), {IndexInfo{}}}});
    await(viewModel.disconnect().future());
    await(viewModel.connectTo(local(database(QStringLiteral("b.sqlite")))).future());

    EXPECT_EQ(viewModel.connectedFileName(), "b.sqlite");
    EXPECT_FALSE(viewModel.structure().queryAutocompleteColumnsByItemID().contains("main.items"));
    EXPECT_FALSE(viewModel.structure().queryEditableIndexesByItemID().contains("main.items"));
    EXPECT_EQ(viewModel.tablesForDatabase().value("main"), QStringList{"items"});
}

} // namespace

TEST_F(ConnectionTest, AFileThatIsNoDatabaseFailsTheOpenWithTheEnginesError)
{
    // Makes the file span many pages: 2000 rows of 100 characters are about 200 KB. A third of it
    // still starts with a valid header, but that header counts more pages than are left.
    const QString whole = database(QStringLiteral("whole.sqlite"),
                                   QStringLiteral("CREATE TABLE t(a);"
                                                  "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                                  "LIMIT 2000) INSERT INTO t SELECT printf('%0100d', x) FROM n;"));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    struct Case {
        QString name;
        QByteArray content;
        QString error;
    };
    // The text is 15 bytes repeated 40 times, 600 in all, so it is longer than SQLite's 100-byte
    // header and fails for its content, not for being short. The two cases must report different
    // errors, one for a foreign file and one for a damaged database.
    const Case cases[] = {
        {QStringLiteral("text.sqlite"), QByteArray("name,qty\nAnn,1\n").repeated(40),
         QStringLiteral("Connection failed: file is not a database")},
        {QStringLiteral("third.sqlite"), bytes.left(bytes.size() / 3),
         QStringLiteral("Connection failed: database disk image is malformed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile file(path(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closing writes out what is still buffered; otherwise the engine could meet a shorter
        // file than intended.
        file.close();

        AppViewModel viewModel(&store);
        await(viewModel.connectTo(local(path(c.name))).future());
        EXPECT_EQ(viewModel.errorMessage(), c.error);
        EXPECT_EQ(viewModel.statusMessage(), "Open failed");
        EXPECT_FALSE(viewModel.isConnected());
        EXPECT_EQ(viewModel.connectedFileName(), "");
        EXPECT_FALSE(viewModel.isLoading());
        EXPECT_FALSE(serviceIsOpen(viewModel));
    }
}
