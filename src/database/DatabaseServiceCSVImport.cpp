#include "database/DatabaseService.h"
#include "database/SavepointScope.h"
#include "database/StatementGuard.h"

#include "models/TindleError.h"
#include "sql/CSVInsertStatement.h"
#include "sql/DatabaseStatements.h"
#include "sql/Savepoint.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>

std::optional<QString> CSVRowImport::fieldValue(qsizetype record, const Column &column) const
{
    QString text = document.field(record, column.csvIndex);
    if (options.trimWhitespace)
        text = text.trimmed();
    if (text.isEmpty() && options.treatEmptyFieldsAsNull && column.nullable)
        return std::nullopt;
    return text;
}

namespace {

const Savepoint importSavepoint(QStringLiteral("tindle_csv_import"));

TindleError batchFailure(qsizetype first, qsizetype last, const QString &error)
{
    return TindleError(115, QStringLiteral("Import failed near rows %1-%2: %3").arg(first).arg(last).arg(error));
}

CSVInsertStatement insertStatement(const CSVRowImport &import)
{
    QStringList names;
    for (const CSVRowImport::Column &column : import.columns)
        names.append(column.name);
    return CSVInsertStatement(import.target.database, import.target.name, names, import.options.duplicateHandling);
}

QString engineMessage(sqlite3 *db)
{
    const char *message = sqlite3_errmsg(db);
    return message ? QString::fromUtf8(message) : QStringLiteral("SQLite connection is closed.");
}

// Writes the rows of import.rows[from, to) on a local connection: one prepared single-row
// INSERT stepped per row with bound values, which the engine stores exactly as it would the
// literals of the remote statement. Adds the rows the statement wrote (inserted or replacing
// another, not those a conflict clause or trigger ignored) to `written`. Returns the engine's
// message on failure.
class LocalBatchWriter {
public:
    LocalBatchWriter(sqlite3 *db, const CSVRowImport &import) : m_db(db), m_import(import)
    {
        const QString sql = insertStatement(import).parameterized();
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_insert.statement, nullptr) != SQLITE_OK)
            m_prepareError = engineMessage(db);
        m_values.resize(import.columns.size());
    }

    std::optional<QString> write(qsizetype from, qsizetype to, qint64 &written)
    {
        if (m_prepareError)
            return m_prepareError;
        sqlite3_stmt *insert = m_insert.statement;
        for (qsizetype i = from; i < to; ++i) {
            const qsizetype record = m_import.rows.at(i);
            for (int c = 0; c < m_values.size(); ++c) {
                const std::optional<QString> value = m_import.fieldValue(record, m_import.columns.at(c));
                if (!value) {
                    sqlite3_bind_null(insert, c + 1);
                } else if (value->isEmpty()) {
                    sqlite3_bind_text(insert, c + 1, "", 0, SQLITE_STATIC);
                } else {
                    // UTF-8 spares the engine a conversion of its own; kept alive in m_values
                    // until the row is stepped.
                    m_values[c] = value->toUtf8();
                    sqlite3_bind_text(insert, c + 1, m_values[c].constData(), int(m_values[c].size()),
                                      SQLITE_STATIC);
                }
            }
            const int rc = sqlite3_step(insert);
            if (rc == SQLITE_DONE)
                written += sqlite3_changes64(m_db);
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE)
                return engineMessage(m_db);
        }
        return std::nullopt;
    }

private:
    sqlite3 *m_db;
    const CSVRowImport &m_import;
    StatementGuard m_insert;
    std::optional<QString> m_prepareError;
    QList<QByteArray> m_values;
};

// The same rows as one multi-row statement of literals: one round trip per batch to a remote
// helper, and one more for the rows it wrote, added to `written` as locally. Returns the
// statement's error.
std::optional<QString> writeRemoteBatch(DatabaseService &service, const CSVRowImport &import,
                                        const CSVInsertStatement &statement, qsizetype from, qsizetype to,
                                        qint64 &written)
{
    CSVInsertStatement::Rows values;
    values.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        QList<std::optional<QString>> row;
        row.reserve(import.columns.size());
        for (const CSVRowImport::Column &column : import.columns)
            row.append(import.fieldValue(import.rows.at(i), column));
        values.append(std::move(row));
    }
    const QueryResult result = service.executeQueryNow(statement.literals(values), import.target.database);
    if (result.error)
        return result.error;
    // changes() counts only the statement's own rows, where the helper's affected rows also
    // count what triggers wrote.
    const QStringList changes = service.firstColumnValues(DatabaseStatements::lastChanges());
    written += changes.isEmpty() ? 0 : changes.first().toLongLong();
    return std::nullopt;
}

qint64 tableRowCount(DatabaseService &service, const SidebarItem &target)
{
    const QStringList count =
        service.firstColumnValues(CSVInsertStatement::rowCount(target.database, target.name));
    return count.isEmpty() ? 0 : count.first().toLongLong();
}

// Undoes everything since the savepoint. False when that could not be done, so the caller
// does not claim that nothing was written.
bool rollBack(DatabaseService &service, SavepointScope &savepoint)
{
    if (savepoint.rollBack())
        return true;
    // Some failures (a full disk, an I/O error) make the engine roll back the whole
    // transaction itself, taking the savepoint with it.
    sqlite3 *db = service.connection();
    return db && sqlite3_get_autocommit(db);
}

} // namespace

QFuture<CSVRowImport::Counts> DatabaseService::importCSVRows(std::shared_ptr<const CSVRowImport> import,
                                                             std::function<void(qsizetype, qsizetype)> progress,
                                                             std::shared_ptr<bool> rolledBack)
{
    return submit([this, import, progress, rolledBack] { return importCSVRowsNow(*import, progress, *rolledBack); });
}

// From the savepoint to its release in one job: nothing else on this connection can run
// between the batches, so the import is one transaction that commits whole or not at all.
CSVRowImport::Counts DatabaseService::importCSVRowsNow(const CSVRowImport &import,
                                                       const std::function<void(qsizetype, qsizetype)> &progress,
                                                       bool &rolledBack)
{
    assertOnExecutor();
    rolledBack = true;
    const qsizetype total = import.rows.size();
    const int batchSize = std::max(import.batchSize, 1);
    if (!isConnected())
        throw DBError::notConnected();
    if (isReadOnly())
        throw batchFailure(1, std::min<qsizetype>(batchSize, total), readOnlyWriteMessage);

    SavepointScope savepoint(*this, importSavepoint);
    CSVRowImport::Counts counts;
    try {
        const qint64 rowsBefore = tableRowCount(*this, import.target);
        qint64 rowsWritten = 0;
        std::optional<LocalBatchWriter> local;
        std::optional<CSVInsertStatement> remote;
        if (m_connection)
            local.emplace(m_connection, import);
        else
            remote.emplace(insertStatement(import));
        for (qsizetype start = 0; start < total; start += batchSize) {
            const qsizetype end = std::min<qsizetype>(start + batchSize, total);
            const std::optional<QString> error = local ? local->write(start, end, rowsWritten)
                                                       : writeRemoteBatch(*this, import, *remote, start, end, rowsWritten);
            if (error)
                throw batchFailure(start + 1, end, *error);
            if (progress)
                progress(end, total);
        }
        // In every mode the table's own conflict clauses and triggers may ignore or replace
        // rows too. A row the statement did not write was skipped; of those it wrote, what the
        // table gained was inserted and the rest replaced an existing row.
        const qint64 wrote = std::clamp<qint64>(rowsWritten, 0, total);
        const qint64 growth = tableRowCount(*this, import.target) - rowsBefore;
        counts.inserted = int(std::clamp<qint64>(growth, 0, wrote));
        counts.replaced = int(wrote - counts.inserted);
        counts.skipped = int(total - wrote);
        savepoint.release();
    } catch (...) {
        rolledBack = rollBack(*this, savepoint);
        throw;
    }
    return counts;
}
