#pragma once

#include "database/CSVRowImport.h"
#include "database/DBError.h"
#include "database/DatabaseJob.h"
#include "database/InterruptToken.h"
#include "database/RowCollector.h"
#include "database/SerialExecutor.h"
#include "database/ValueCollector.h"
#include "models/ColumnInfo.h"
#include "models/DatabaseDumpObject.h"
#include "models/DatabaseDumpOptions.h"
#include "models/DatabaseDumpProgress.h"
#include "models/DatabaseImportProgress.h"
#include "models/DatabaseObjectInfo.h"
#include "models/ForeignKeyInfo.h"
#include "models/ForeignKeyReference.h"
#include "models/IndexInfo.h"
#include "models/QueryResult.h"
#include "models/SidebarItem.h"
#include "models/TableDetails.h"
#include "sql/TableExportRequest.h"

#include <QFuture>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "database/RemoteSQLiteSession.h"

struct sqlite3;
struct sqlite3_stmt;
using RemoteSQLiteSessionAbortHandle = RemoteSQLiteSession::AbortHandle;

// Owns the one database connection of a workspace tab: a local SQLite handle or a remote
// session over ssh. Every operation runs as a job on the service's own worker thread, in
// submission order; asynchronous operations return futures that the GUI thread continues
// from. Methods marked "executor only" may be called only from a job already running on
// that worker (view-model steps submitted with `submit` included); debug builds assert it.
class DatabaseService {
public:
    // Called on the worker while a table export runs: rows written so far, and whether the
    // last row has been read.
    using TableExportReport = std::function<void(qint64 loadedRows, bool allRead)>;

    struct TableOptions {
        bool isStrict = false;
        bool isWithoutRowID = false;
        friend bool operator==(const TableOptions &, const TableOptions &) = default;
    };

    DatabaseService();
    ~DatabaseService(); // closes what is open, then joins the worker

    DatabaseService(const DatabaseService &) = delete;
    DatabaseService &operator=(const DatabaseService &) = delete;

    // Runs `job` on the worker after everything submitted before it. The future carries the
    // job's result, or the exception it threw.
    template <typename F>
    auto submit(F &&job) -> QFuture<std::invoke_result_t<std::decay_t<F> &>>;
    // The same, for a job that `interrupt(token)` may stop later. When stopped, the future ends
    // with DBError::interrupted; a job that got to the end of its work keeps its result.
    template <typename F>
    auto submit(F &&job, std::shared_ptr<InterruptToken> token) -> QFuture<std::invoke_result_t<std::decay_t<F> &>>;

    // As submit, for the work of a screen model: `job` is called with a DatabaseJob, the part of
    // the connection such work may use, so it cannot open, close or stop the file under the others.
    template <typename F>
    auto submitJob(F &&job) -> QFuture<std::invoke_result_t<std::decay_t<F> &, DatabaseJob &>>;
    template <typename F>
    auto submitJob(F &&job, std::shared_ptr<InterruptToken> token)
        -> QFuture<std::invoke_result_t<std::decay_t<F> &, DatabaseJob &>>;

    bool isOnExecutor() const { return m_executor.isCurrentThread(); }

    // Callable from any thread. Interrupts a running local statement (sqlite3_interrupt) and
    // kills the ssh child of a remote session, so a job stuck on the engine or on a silent
    // host ends with an error instead of blocking the worker for ever.
    void abort();

    // Callable from any thread; reaches only the job submitted with `token`. A job still in
    // the queue is skipped and its future ends at once; a running job has its statement stopped
    // (sqlite3_interrupt locally, an interrupt line to the remote helper) and ends with
    // DBError::interrupted; after the job has ended nothing happens. The connection stays open.
    void interrupt(const std::shared_ptr<InterruptToken> &token);

    // Callable from any thread, before close() when the file or its tab closes: nothing of the
    // closing file's work may hold the close back or write after it. Every job submitted so far
    // that has not started is skipped (its future ends with DBError::interrupted), and a running
    // job has its statement stopped: locally by the engine, which rolls back what the statement
    // did; remotely by ending the ssh child, whose helper then stops, rolls back what is open and
    // ends. A session with no job running is left for close() to end in order. Jobs submitted
    // afterwards, the close among them, run as usual.
    void stopForClose();

    // Callable from any thread: whether a transaction was open on the connection (one the user
    // began and has not ended) when the last job ended. Nothing asks the worker, so a running
    // statement does not hold the answer back.
    bool hasOpenTransaction() const { return m_transactionOpen.load(); }

    // ---- Asynchronous operations (any thread) ----
    QFuture<void> open(const QString &path, bool readOnly);
    QFuture<void> openRemote(const QString &host, int port, const QString &user, const QString &identityFile,
                             const QString &remotePath, const QString &database, bool readOnly);
    QFuture<void> useDatabase(const QString &name);
    QFuture<void> close();
    QFuture<bool> hasActiveWAL();
    // Whether the local file, opened read-write, cannot be written all the same: the engine fell
    // back to reading it (an immutable file, permissions that deny writing, a read-only mount),
    // or its folder takes no journal. False for a file opened read-only and for a remote one.
    QFuture<bool> refusesWrites();
    QFuture<QList<DatabaseObjectInfo>> listTriggers(const QString &database);
    QFuture<QList<ColumnInfo>> columns(const QString &table, const QString &database);
    QFuture<QList<IndexInfo>> indexes(const QString &table, const QString &database);
    QFuture<QList<ForeignKeyInfo>> foreignKeys(const QString &table, const QString &database);
    // Every foreign key of the schema's tables, each with its columns in order; none while the
    // connection does not enforce foreign keys.
    QFuture<QList<ForeignKeyReference>> foreignKeyReferences(const QString &database);
    QFuture<TableDetails> tableDetails(const QString &name, const QString &database, SidebarItem::Kind kind);
    QFuture<QString> triggerDefinition(const DatabaseObjectInfo &trigger, const QString &database);
    // Throws only DBError::notConnected; every other failure travels in the result's error.
    QFuture<QueryResult> executeQuery(const QString &sql, const std::optional<QString> &database = std::nullopt);
    QFuture<void> dumpDatabase(const QString &database, const QList<DatabaseDumpObject> &objects,
                               const DatabaseDumpOptions &options, const QString &destinationPath,
                               std::function<void(const DatabaseDumpProgress &)> progress = {});
    QFuture<void> importSQL(const QString &sourcePath,
                            std::function<void(const DatabaseImportProgress &)> progress = {});
    // Writes the import's rows in batches inside one savepoint, so they are written whole or not
    // at all. `progress` hears (rows written, rows in all) on the worker after each batch. A
    // failing batch throws TindleError 115 naming its rows, as does a read-only connection
    // (for the first batch); on every failure `rolledBack` tells whether the savepoint could be
    // undone, so nothing the import wrote stays.
    QFuture<CSVRowImport::Counts> importCSVRows(std::shared_ptr<const CSVRowImport> import,
                                                std::function<void(qsizetype, qsizetype)> progress,
                                                std::shared_ptr<bool> rolledBack);
    // Writes the table's rows, filtered and sorted as the request says, to its file; answers how
    // many were written. Reports at every full batch, and once more when the last row is read.
    // A close (stopForClose) stops it at any point, up to the moment the file would be put in
    // place, and leaves no file.
    QFuture<qint64> exportTable(const TableExportRequest &request, TableExportReport report);

    // ---- Executor only: the bodies of the operations above, for jobs that chain steps ----
    void openNow(const QString &path, bool readOnly);
    void openRemoteNow(const QString &host, int port, const QString &user, const QString &identityFile,
                       const QString &remotePath, const QString &database, bool readOnly);
    void useDatabaseNow(const QString &name);
    void closeNow();
    bool hasActiveWALNow();
    // Returns the path the copy was written to (remotely: inside .sqlite-tindle-backups).
    QString backupNow(const QString &destinationPath);
    // Whether a transaction is open on the connection (one the user began and has not ended):
    // locally the engine's autocommit flag, remotely the helper's answer.
    bool hasOpenTransactionNow();
    QList<DatabaseObjectInfo> listTriggersNow(const QString &database);
    QList<ColumnInfo> columnsNow(const QString &table, const QString &database);
    QList<IndexInfo> indexesNow(const QString &table, const QString &database);
    QList<ForeignKeyInfo> foreignKeysNow(const QString &table, const QString &database);
    QList<ForeignKeyReference> foreignKeyReferencesNow(const QString &database);
    TableDetails tableDetailsNow(const QString &name, const QString &database, SidebarItem::Kind kind);
    QString triggerDefinitionNow(const DatabaseObjectInfo &trigger, const QString &database);
    void dropTriggerNow(const DatabaseObjectInfo &trigger, const QString &database);
    QueryResult executeQueryNow(const QString &sql, const std::optional<QString> &database = std::nullopt);
    void dumpDatabaseNow(const QString &database, const QList<DatabaseDumpObject> &objects,
                         const DatabaseDumpOptions &options, const QString &destinationPath,
                         const std::function<void(const DatabaseDumpProgress &)> &progress = {});
    void importSQLNow(const QString &sourcePath,
                      const std::function<void(const DatabaseImportProgress &)> &progress = {});
    CSVRowImport::Counts importCSVRowsNow(const CSVRowImport &import,
                                          const std::function<void(qsizetype, qsizetype)> &progress,
                                          bool &rolledBack);
    // With `stop`, the file is not put in place once the token has been interrupted.
    qint64 exportTableNow(const TableExportRequest &request, const TableExportReport &report,
                          const InterruptToken *stop = nullptr);

    // ---- Executor only: statement helpers ----
    void collectRows(const QString &sql, RowCollector &into);
    // As collectRows, with every value exactly as stored (remotely over the helper's typed form).
    void collectValues(const QString &sql, ValueCollector &into);
    void execute(const QString &sql, bool allowReadOnly);
    QStringList firstColumnValues(const QString &sql);
    // Whether running `sql` may change the database: every statement is prepared locally and
    // asked sqlite3_stmt_readonly; remotely a text test that sees past comments and CTEs.
    // Stronger than isModifyingStatement; decides backups and safeguards.
    bool statementWrites(const QString &sql);
    QStringList primaryKeyColumnNames(const QString &table, const QString &database);
    QSet<QString> uniqueColumnNames(const QString &table, const QString &database);
    TableOptions tableOptions(const QString &table, const QString &createSQL, const QString &database);
    std::optional<QString> createStatement(const QString &name, const QString &type, const QString &database);

    // ---- Executor only: state ----
    bool isConnected() const;
    bool isRemote() const { return m_remoteSession != nullptr; }
    sqlite3 *connection() const { return m_connection; }
    RemoteSQLiteSession *remoteSession() const { return m_remoteSession.get(); }
    QString databasePath() const { return m_databasePath; }
    QString currentDatabase() const { return m_currentDatabase; }
    bool isReadOnly() const { return m_isReadOnly; }

    static const QString readOnlyWriteMessage;  // "This file is open read-only. Reopen it … change data or structure."
    static const QString readOnlyImportMessage; // "… before importing SQL."

    // How long a local statement waits for another program's lock before "database is
    // locked"; applies to connections opened afterwards. Zero or less restores the default.
    static void setBusyTimeoutForTesting(int milliseconds);

private:
    void assertOnExecutor() const;
    [[noreturn]] void failWithEngineMessage();
    void readSchemaOrFail();
    // Prepares `sql` as exactly one statement, appends its column names and hands every row to
    // `onRow` with the column count; nothing for a text of only white space or comments.
    void stepOneStatement(const QString &sql, QStringList &columnNames,
                          const std::function<void(sqlite3_stmt *, int)> &onRow);
    void setConnection(sqlite3 *handle);
    // The one body of both submits; `token` is null for a job that nothing but a close stops.
    template <typename F>
    auto post(F &&job, std::shared_ptr<InterruptToken> token) -> QFuture<std::invoke_result_t<std::decay_t<F> &>>;
    // Whether `token` may still run a job; if so it keeps `cancel` (moved from) until the job starts.
    bool admit(InterruptToken &token, std::function<void()> &cancel);
    // The worker's side of a job, `token` null or not: false when stopForClose skipped it or an
    // interrupt stopped it before it started. `cancel` is left holding the call that ends the
    // skipped job's future, empty when that future has already ended.
    bool beginJob(InterruptToken *token, quint64 ticket, std::function<void()> &cancel);
    void endJob(InterruptToken *token);
    // On the worker, as a job ends: what hasOpenTransaction() answers until the next one ends.
    void noteTransactionState();
    // With m_abortMutex held: stops the running statement, remote exchange or launch.
    void abortLocked();
    // `job`, to be called with the DatabaseJob view of this service.
    template <typename F>
    auto asJob(F &&job);
    static QString interruptedMessage();
    static QString cancelledMessage();

    SerialExecutor m_executor;

    // Guarded by m_abortMutex where abort() and interrupt() can see them from another thread;
    // the mutex also orders an interrupt against the start and end of the job it names.
    std::mutex m_abortMutex;
    sqlite3 *m_connection = nullptr;
    std::unique_ptr<RemoteSQLiteSession> m_remoteSession;
    std::shared_ptr<RemoteSQLiteSessionAbortHandle> m_launchAbort; // set while a launch waits
    // An abort that arrives after a launch began but before its child could be named must
    // still end that child as soon as it is known.
    bool m_launching = false;
    bool m_launchAborted = false;
    // Whether a job runs now, and the token of the interruptible one, for stopForClose.
    bool m_jobRunning = false;
    InterruptToken *m_runningToken = nullptr;
    // Jobs are numbered as they are submitted; those up to m_skipJobsThrough are skipped.
    std::atomic<quint64> m_jobsSubmitted = 0;
    quint64 m_skipJobsThrough = 0;
    std::atomic<bool> m_transactionOpen = false;

    QString m_databasePath;
    QString m_currentDatabase = QStringLiteral("main");
    bool m_isReadOnly = false;
    // What the remote helper last said a statement changed, which a remote query reports.
    qint64 m_lastAffectedRows = 0;
};

// The bodies of the templates above.
#include "database/DatabaseServiceSubmit.h"
