#include "database/DatabaseService.h"

#include "sql/CellText.h"
#include "sql/DatabaseStatements.h"
#include "database/RemoteSQLiteSession.h"
#include "database/StatementGuard.h"
#include "database/HomePath.h"
#include "sql/SqlText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <cassert>

#include <unistd.h>

const QString DatabaseService::readOnlyWriteMessage = QStringLiteral(
    "This file is open read-only. Reopen it with write access to change data or structure.");
const QString DatabaseService::readOnlyImportMessage = QStringLiteral(
    "This file is open read-only. Reopen it with write access before importing SQL.");

namespace {

// As long as the remote helper waits: a lock another program holds for a moment (a short
// write, a checkpoint) is waited out instead of failing the statement at once.
constexpr int defaultBusyTimeoutMs = 5000;
std::atomic<int> s_busyTimeoutMs{defaultBusyTimeoutMs};

// Virtual-machine steps between two looks at the running job's token.
constexpr int kInterruptCheckSteps = 1000;

// The engine forgets a sqlite3_interrupt that lands before a statement starts (between two
// statements of a job, or between prepare and the first step); the progress callback asks
// the running job's own token, so such an interrupt still stops the job's next statement.
int stopWhenInterrupted(void *token)
{
    return static_cast<const InterruptToken *>(token)->isInterrupted() ? 1 : 0;
}

} // namespace

void DatabaseService::setBusyTimeoutForTesting(int milliseconds)
{
    s_busyTimeoutMs = milliseconds > 0 ? milliseconds : defaultBusyTimeoutMs;
}

DatabaseService::DatabaseService() = default;

DatabaseService::~DatabaseService()
{
    // The tab or the application is going: its work stops rather than holding the file (and
    // the process) until it ends. Then the connection is closed on the worker that owns it,
    // before the members it uses go away.
    stopForClose();
    submit([this] { closeNow(); }).waitForFinished();
}

void DatabaseService::assertOnExecutor() const
{
    assert(isOnExecutor() && "DatabaseService helper called outside its executor");
}

void DatabaseService::abort()
{
    std::lock_guard lock(m_abortMutex);
    abortLocked();
}

void DatabaseService::abortLocked()
{
    if (m_connection)
        sqlite3_interrupt(m_connection);
    // A remote statement waiting for a lock does not hear an interrupt line; the end of its
    // input reaches the helper wherever it waits.
    if (m_remoteSession)
        m_remoteSession->abort();
    if (m_launchAbort)
        m_launchAbort->abort();
    else if (m_launching)
        m_launchAborted = true;
}

void DatabaseService::interrupt(const std::shared_ptr<InterruptToken> &token)
{
    if (!token)
        return;
    std::function<void()> cancelWaiting;
    {
        std::lock_guard lock(m_abortMutex);
        if (token->m_interrupted.exchange(true))
            return;
        switch (token->m_state.load()) {
        case InterruptToken::State::waiting:
            // Skipped when its turn comes; its future ends now.
            token->m_state = InterruptToken::State::ended;
            cancelWaiting = std::exchange(token->m_cancelWaiting, nullptr);
            break;
        case InterruptToken::State::running:
            // The job cannot end while the mutex is held, so this reaches its statement and
            // never a later job's.
            if (m_connection)
                sqlite3_interrupt(m_connection);
            if (m_remoteSession)
                m_remoteSession->interrupt();
            break;
        case InterruptToken::State::ended:
            break;
        }
    }
    // Outside the mutex: a continuation of the future may submit the next job at once.
    if (cancelWaiting)
        cancelWaiting();
}

void DatabaseService::stopForClose()
{
    std::lock_guard lock(m_abortMutex);
    m_skipJobsThrough = m_jobsSubmitted.load();
    if (!m_jobRunning)
        return;
    // The token too: the engine forgets an interrupt that lands between two statements of the
    // job, the token's progress check does not.
    if (m_runningToken)
        m_runningToken->m_interrupted = true;
    abortLocked();
}

bool DatabaseService::admit(InterruptToken &token, std::function<void()> &cancel)
{
    std::lock_guard lock(m_abortMutex);
    assert(!token.m_cancelWaiting && "an InterruptToken names one job");
    if (token.m_state.load() != InterruptToken::State::waiting || token.m_interrupted.load())
        return false;
    token.m_cancelWaiting = std::exchange(cancel, nullptr);
    return true;
}

bool DatabaseService::beginJob(InterruptToken *token, quint64 ticket, std::function<void()> &cancel)
{
    std::lock_guard lock(m_abortMutex);
    if (token && token->m_state.load() != InterruptToken::State::waiting)
        return false;
    if (ticket <= m_skipJobsThrough) {
        if (token) {
            token->m_state = InterruptToken::State::ended;
            cancel = std::exchange(token->m_cancelWaiting, nullptr);
        }
        return false;
    }
    m_jobRunning = true;
    if (!token)
        return true;
    token->m_state = InterruptToken::State::running;
    token->m_cancelWaiting = nullptr;
    m_runningToken = token;
    if (m_connection)
        sqlite3_progress_handler(m_connection, kInterruptCheckSteps, &stopWhenInterrupted, token);
    if (m_remoteSession)
        m_remoteSession->clearInterrupt();
    return true;
}

void DatabaseService::endJob(InterruptToken *token)
{
    noteTransactionState();
    std::lock_guard lock(m_abortMutex);
    m_jobRunning = false;
    if (!token)
        return;
    token->m_state = InterruptToken::State::ended;
    m_runningToken = nullptr;
    if (m_connection)
        sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    // An interrupt that came after the job's last request must not fail the next job's first.
    if (m_remoteSession)
        m_remoteSession->clearInterrupt();
}

void DatabaseService::noteTransactionState()
{
    if (m_remoteSession)
        m_transactionOpen = !m_remoteSession->hasEnded() && m_remoteSession->lastKnownInTransaction();
    else
        m_transactionOpen = m_connection && !sqlite3_get_autocommit(m_connection);
}

QString DatabaseService::interruptedMessage()
{
    return QStringLiteral("The operation was interrupted.");
}

QString DatabaseService::cancelledMessage()
{
    return QStringLiteral("The operation was cancelled before it started.");
}

bool DatabaseService::isConnected() const
{
    return m_connection != nullptr || m_remoteSession != nullptr;
}

void DatabaseService::failWithEngineMessage()
{
    if (m_connection) {
        if (const char *message = sqlite3_errmsg(m_connection))
            throw DBError::queryFailed(QString::fromUtf8(message));
    }
    throw DBError::queryFailed(QStringLiteral("SQLite connection is closed."));
}

void DatabaseService::setConnection(sqlite3 *handle)
{
    std::lock_guard lock(m_abortMutex);
    m_connection = handle;
}

// ---- Opening and closing ----

void DatabaseService::openNow(const QString &rawPath, bool readOnly)
{
    assertOnExecutor();
    closeNow();

    const QString path = HomePath::expandTilde(rawPath).trimmed();
    if (path.isEmpty())
        throw DBError::connectionFailed(QStringLiteral("Choose a SQLite database file."));
    // A relative path is made absolute so that a name beginning with "file:" is never taken
    // for a URI and the path does not depend on the working folder later on.
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(absolutePath).absolutePath();
    if (!QFileInfo::exists(folder))
        throw DBError::connectionFailed(QStringLiteral("The folder does not exist: ") + folder);

    sqlite3 *handle = nullptr;
    const int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX)
                               : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    const int rc = sqlite3_open_v2(QFile::encodeName(absolutePath).constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK || !handle) {
        QString message = QStringLiteral("Unable to open SQLite database.");
        if (handle) {
            message = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_close(handle);
        }
        throw DBError::connectionFailed(message);
    }

    sqlite3_busy_timeout(handle, s_busyTimeoutMs);
    setConnection(handle);
    m_databasePath = absolutePath;
    m_isReadOnly = readOnly;
    m_currentDatabase = QStringLiteral("main");
    try {
        execute(DatabaseStatements::enableForeignKeys(), true);
        // The engine reads nothing until the first statement: without this a text file, an
        // image or a cut-off copy would open as an empty database and fail only later.
        readSchemaOrFail();
    } catch (...) {
        closeNow();
        throw;
    }
}

void DatabaseService::readSchemaOrFail()
{
    // Preparing parses the whole schema; stepping reads the schema table's pages.
    StatementGuard guard;
    const QByteArray sql = DatabaseStatements::readSchema().toUtf8();
    int rc = sqlite3_prepare_v2(m_connection, sql.constData(), -1, &guard.statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(guard.statement)) == SQLITE_ROW) {
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw DBError::connectionFailed(QString::fromUtf8(sqlite3_errmsg(m_connection)));
}

void DatabaseService::openRemoteNow(const QString &host, int port, const QString &user, const QString &identityFile,
                                    const QString &remotePath, const QString &database, bool readOnly)
{
    assertOnExecutor();
    closeNow();
    {
        std::lock_guard lock(m_abortMutex);
        m_launching = true;
        m_launchAborted = false;
    }
    const auto setLaunchAbort = [this](std::shared_ptr<RemoteSQLiteSession::AbortHandle> handle) {
        std::lock_guard lock(m_abortMutex);
        m_launchAbort = std::move(handle);
        if (m_launchAbort && m_launchAborted)
            m_launchAbort->abort();
    };
    const auto endLaunch = [this] {
        std::lock_guard lock(m_abortMutex);
        m_launchAbort.reset();
        m_launching = false;
        m_launchAborted = false;
    };
    std::unique_ptr<RemoteSQLiteSession> session;
    try {
        // abort() must reach the child while the handshake still waits, or a silent host would
        // hold the worker past any time-out.
        session = RemoteSQLiteSession::launch(host, port, user, identityFile, remotePath, readOnly, setLaunchAbort);
    } catch (...) {
        endLaunch();
        throw;
    }
    endLaunch();
    {
        std::lock_guard lock(m_abortMutex);
        m_remoteSession = std::move(session);
        m_connection = nullptr;
    }
    m_databasePath = remotePath.trimmed();
    m_currentDatabase = database.isEmpty() ? QStringLiteral("main") : database;
    m_isReadOnly = readOnly;
    m_lastAffectedRows = 0;
}

void DatabaseService::closeNow()
{
    assertOnExecutor();
    // The "close" exchange runs while abort() can still see the session, so a silent helper
    // cannot hold the worker for ever.
    if (m_remoteSession)
        m_remoteSession->close();
    sqlite3 *handle = nullptr;
    std::unique_ptr<RemoteSQLiteSession> session;
    {
        std::lock_guard lock(m_abortMutex);
        handle = std::exchange(m_connection, nullptr);
        session = std::move(m_remoteSession);
    }
    if (handle)
        sqlite3_close_v2(handle);
    m_databasePath.clear();
    m_currentDatabase = QStringLiteral("main");
    m_isReadOnly = false;
    m_lastAffectedRows = 0;
}

void DatabaseService::useDatabaseNow(const QString &name)
{
    assertOnExecutor();
    if (!isConnected())
        throw DBError::notConnected();
    // An empty schema name means the main schema everywhere.
    m_currentDatabase = name.isEmpty() ? QStringLiteral("main") : name;
}

// ---- Statements ----

void DatabaseService::stepOneStatement(const QString &sql, QStringList &columnNames,
                                       const std::function<void(sqlite3_stmt *, int)> &onRow)
{
    if (!m_connection)
        throw DBError::notConnected();

    const QByteArray utf8 = sql.toUtf8();
    StatementGuard guard;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_connection, utf8.constData(), static_cast<int>(utf8.size()), &guard.statement, &tail)
        != SQLITE_OK)
        failWithEngineMessage();
    if (!guard.statement)
        return; // only white space or comments

    // More than one statement would silently drop the rest; the remote helper refuses it too.
    if (tail && *tail) {
        StatementGuard next;
        if (sqlite3_prepare_v2(m_connection, tail, -1, &next.statement, nullptr) != SQLITE_OK || next.statement)
            throw DBError::queryFailed(QStringLiteral("You can only execute one statement at a time."));
    }

    const int columnCount = sqlite3_column_count(guard.statement);
    for (int i = 0; i < columnCount; ++i) {
        const char *name = sqlite3_column_name(guard.statement, i);
        columnNames.append(name ? QString::fromUtf8(name) : QStringLiteral("Column %1").arg(i + 1));
    }
    int rc;
    while ((rc = sqlite3_step(guard.statement)) == SQLITE_ROW)
        onRow(guard.statement, columnCount);
    if (rc != SQLITE_DONE)
        failWithEngineMessage();
}

void DatabaseService::collectRows(const QString &sql, RowCollector &into)
{
    assertOnExecutor();
    if (m_remoteSession) {
        const auto reply = m_remoteSession->request(QStringLiteral("query"), sql);
        into.columnNames = reply.columns.value_or(QStringList());
        into.rows = reply.rows.value_or(QList<QStringList>());
        into.kinds = reply.kinds.value_or(QList<QByteArray>());
        if (into.kinds.size() != into.rows.size())
            into.kinds.clear();
        m_lastAffectedRows = reply.affectedRows.value_or(0);
        return;
    }
    stepOneStatement(sql, into.columnNames, [&into](sqlite3_stmt *statement, int columnCount) {
        QStringList row;
        QByteArray kinds(columnCount, char(CellKind::null));
        row.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i) {
            row.append(CellText::fromColumn(statement, i));
            kinds[i] = CellText::kindByteOf(statement, i);
        }
        into.rows.append(std::move(row));
        CellKinds::appendShared(into.kinds, std::move(kinds));
    });
}

void DatabaseService::collectValues(const QString &sql, ValueCollector &into)
{
    assertOnExecutor();
    if (m_remoteSession) {
        auto reply = m_remoteSession->request(QStringLiteral("query"), sql, std::nullopt, false, true);
        if (!reply.values && reply.rows && !reply.rows->isEmpty())
            throw RemoteSQLiteSessionError::protocolFailure(
                QStringLiteral("The remote SQLite helper did not send the values as stored."));
        into.columnNames = reply.columns.value_or(QStringList());
        into.rows = std::move(reply.values).value_or(QList<QList<StoredValue>>());
        m_lastAffectedRows = reply.affectedRows.value_or(0);
        return;
    }
    stepOneStatement(sql, into.columnNames, [&into](sqlite3_stmt *statement, int columnCount) {
        QList<StoredValue> row;
        row.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            row.append(CellText::storedValue(statement, i));
        into.rows.append(std::move(row));
    });
}

void DatabaseService::execute(const QString &sql, bool allowReadOnly)
{
    assertOnExecutor();
    if (m_isReadOnly && !allowReadOnly && SqlText::isModifyingStatement(sql))
        throw DBError::readOnly(readOnlyWriteMessage);
    if (m_remoteSession) {
        const auto reply = m_remoteSession->request(QStringLiteral("execute"), sql);
        m_lastAffectedRows = reply.affectedRows.value_or(0);
        return;
    }
    if (!m_connection)
        throw DBError::notConnected();
    char *error = nullptr;
    if (sqlite3_exec(m_connection, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        QString message;
        if (error) {
            message = QString::fromUtf8(error);
            sqlite3_free(error);
        } else if (const char *engine = sqlite3_errmsg(m_connection)) {
            message = QString::fromUtf8(engine);
        } else {
            message = QStringLiteral("SQLite connection is closed.");
        }
        throw DBError::queryFailed(message);
    }
}

QStringList DatabaseService::firstColumnValues(const QString &sql)
{
    RowCollector collector;
    collectRows(sql, collector);
    QStringList values;
    for (const auto &row : std::as_const(collector.rows)) {
        if (!row.isEmpty() && !row.first().isEmpty())
            values.append(row.first());
    }
    return values;
}

bool DatabaseService::statementWrites(const QString &sql)
{
    assertOnExecutor();
    if (!m_connection)
        return SqlText::looksLikeWrite(sql);
    const QByteArray utf8 = sql.toUtf8();
    const char *cursor = utf8.constData();
    const char *end = cursor + utf8.size();
    while (cursor < end) {
        StatementGuard guard;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(m_connection, cursor, static_cast<int>(end - cursor), &guard.statement, &tail)
            != SQLITE_OK)
            return SqlText::looksLikeWrite(QString::fromUtf8(cursor, end - cursor));
        if (guard.statement && !sqlite3_stmt_readonly(guard.statement))
            return true;
        if (!tail || tail <= cursor)
            break;
        cursor = tail;
    }
    return false;
}

QueryResult DatabaseService::executeQueryNow(const QString &sql, const std::optional<QString> &database)
{
    assertOnExecutor();
    if (!isConnected())
        throw DBError::notConnected();
    if (database)
        m_currentDatabase = *database;
    QElapsedTimer timer;
    timer.start();

    QueryResult result;
    try {
        if (m_isReadOnly && SqlText::isModifyingStatement(sql))
            throw DBError::readOnly(readOnlyWriteMessage);
        RowCollector collector;
        const sqlite3_int64 changesBefore = m_connection ? sqlite3_total_changes64(m_connection) : 0;
        collectRows(sql, collector);
        result.columns = collector.columnNames;
        result.rows = std::move(collector.rows);
        result.cellKinds = std::move(collector.kinds);
        result.isSelect = !result.columns.isEmpty();
        if (!result.isSelect) {
            // The change in the total count around the statement, so DDL never reports an
            // earlier statement's rows.
            result.affectedRows = m_connection ? sqlite3_total_changes64(m_connection) - changesBefore
                                               : m_lastAffectedRows;
        }
    } catch (const DescribedError &error) {
        result.columns.clear();
        result.rows.clear();
        result.isSelect = false;
        result.affectedRows = 0;
        result.error = error.description();
    }
    result.executionTime = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return result;
}

// ---- Asynchronous wrappers ----

QFuture<void> DatabaseService::open(const QString &path, bool readOnly)
{
    return submit([this, path, readOnly] { openNow(path, readOnly); });
}

QFuture<void> DatabaseService::openRemote(const QString &host, int port, const QString &user,
                                          const QString &identityFile, const QString &remotePath,
                                          const QString &database, bool readOnly)
{
    return submit([=, this] { openRemoteNow(host, port, user, identityFile, remotePath, database, readOnly); });
}

QFuture<void> DatabaseService::useDatabase(const QString &name)
{
    return submit([this, name] { useDatabaseNow(name); });
}

QFuture<void> DatabaseService::close()
{
    return submit([this] { closeNow(); });
}

QFuture<bool> DatabaseService::hasActiveWAL()
{
    return submit([this] { return hasActiveWALNow(); });
}

QFuture<bool> DatabaseService::refusesWrites()
{
    return submit([this] {
        if (!m_connection || m_isReadOnly)
            return false;
        if (sqlite3_db_readonly(m_connection, "main") == 1)
            return true;
        // Writes need a journal beside the file; access() also sees an immutable folder, which
        // the permission bits would not show for root.
        return ::access(QFile::encodeName(QFileInfo(m_databasePath).absolutePath()).constData(), W_OK) != 0;
    });
}

QFuture<QList<DatabaseObjectInfo>> DatabaseService::listTriggers(const QString &database)
{
    return submit([this, database] { return listTriggersNow(database); });
}

QFuture<QList<ColumnInfo>> DatabaseService::columns(const QString &table, const QString &database)
{
    return submit([this, table, database] { return columnsNow(table, database); });
}

QFuture<QList<IndexInfo>> DatabaseService::indexes(const QString &table, const QString &database)
{
    return submit([this, table, database] { return indexesNow(table, database); });
}

QFuture<QList<ForeignKeyInfo>> DatabaseService::foreignKeys(const QString &table, const QString &database)
{
    return submit([this, table, database] { return foreignKeysNow(table, database); });
}

QFuture<QList<ForeignKeyReference>> DatabaseService::foreignKeyReferences(const QString &database)
{
    return submit([this, database] { return foreignKeyReferencesNow(database); });
}

QFuture<TableDetails> DatabaseService::tableDetails(const QString &name, const QString &database,
                                                    SidebarItem::Kind kind)
{
    return submit([this, name, database, kind] { return tableDetailsNow(name, database, kind); });
}

QFuture<QString> DatabaseService::triggerDefinition(const DatabaseObjectInfo &trigger, const QString &database)
{
    return submit([this, trigger, database] { return triggerDefinitionNow(trigger, database); });
}

QFuture<QueryResult> DatabaseService::executeQuery(const QString &sql, const std::optional<QString> &database)
{
    return submit([this, sql, database] { return executeQueryNow(sql, database); });
}

QFuture<void> DatabaseService::dumpDatabase(const QString &database, const QList<DatabaseDumpObject> &objects,
                                            const DatabaseDumpOptions &options, const QString &destinationPath,
                                            std::function<void(const DatabaseDumpProgress &)> progress)
{
    return submit([=, this] { dumpDatabaseNow(database, objects, options, destinationPath, progress); });
}

QFuture<void> DatabaseService::importSQL(const QString &sourcePath,
                                         std::function<void(const DatabaseImportProgress &)> progress)
{
    return submit([=, this] { importSQLNow(sourcePath, progress); });
}
