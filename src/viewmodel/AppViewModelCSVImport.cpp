#include "viewmodel/AppViewModel.h"

#include "sql/SqlText.h"
#include "models/TindleError.h"

#include <QMetaObject>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

namespace {

const QString ellipsis = QStringLiteral("\u2026");
const QString failedStatus = QStringLiteral("CSV import failed \u2014 nothing was written");
const QString savepointName = QStringLiteral("tindle_csv_import");

struct MappedColumn {
    int csvIndex = 0;
    QString name;
    bool nullable = false;
};

// Everything the worker needs, copied on the GUI thread; the document's storage is shared,
// not copied.
struct ImportPlan {
    CSVImportDocument document;
    QList<qsizetype> rows; // data records, in file order
    QList<MappedColumn> columns;
    SidebarItem target;
    CSVImportOptions options;
    int batchSize = 1;
};

struct ImportCounts {
    int inserted = 0;
    int skipped = 0;
    int replaced = 0;
};

TindleError batchFailure(qsizetype first, qsizetype last, const QString &error)
{
    return TindleError(115, QStringLiteral("Import failed near rows %1-%2: %3").arg(first).arg(last).arg(error));
}

// The value written for one field; none means NULL. A field reading "NULL" stays that text.
std::optional<QString> fieldValue(const ImportPlan &plan, qsizetype record, const MappedColumn &column)
{
    QString text = plan.document.field(record, column.csvIndex);
    if (plan.options.trimWhitespace)
        text = text.trimmed();
    if (text.isEmpty() && plan.options.treatEmptyFieldsAsNull && column.nullable)
        return std::nullopt;
    return text;
}

QString insertHead(const SidebarItem &target, const QStringList &columns, CSVImportDuplicateHandling handling)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted.append(SqlText::quoteIdentifier(column));
    const QString verb = handling == CSVImportDuplicateHandling::replace ? QStringLiteral("INSERT OR REPLACE INTO")
                                                                         : QStringLiteral("INSERT INTO");
    return verb + QLatin1Char(' ') + SqlText::qualifiedTableName(target.database, target.name) + QStringLiteral(" (")
        + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
}

QString insertTail(CSVImportDuplicateHandling handling)
{
    // Unlike OR IGNORE, this skips only uniqueness conflicts: a NOT NULL or CHECK failure still
    // fails the import.
    return handling == CSVImportDuplicateHandling::skip ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString();
}

struct StatementHandle {
    sqlite3_stmt *statement = nullptr;
    ~StatementHandle() { sqlite3_finalize(statement); }
};

QString engineMessage(sqlite3 *db)
{
    const char *message = sqlite3_errmsg(db);
    return message ? QString::fromUtf8(message) : QStringLiteral("SQLite connection is closed.");
}

// Writes the rows of plan.rows[from, to) on a local connection: one prepared single-row
// INSERT stepped per row with bound values, which the engine stores exactly as it would the
// literals of the remote statement. Adds the rows the statement wrote (inserted or replacing
// another, not those a conflict clause or trigger ignored) to `written`. Returns the engine's
// message on failure.
class LocalBatchWriter {
public:
    LocalBatchWriter(sqlite3 *db, const ImportPlan &plan) : m_db(db), m_plan(plan)
    {
        QStringList names;
        QStringList markers;
        for (const MappedColumn &column : plan.columns) {
            names.append(column.name);
            markers.append(QStringLiteral("?"));
        }
        const QString sql = insertHead(plan.target, names, plan.options.duplicateHandling) + QLatin1Char('(')
            + markers.join(QStringLiteral(", ")) + QLatin1Char(')') + insertTail(plan.options.duplicateHandling);
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_insert.statement, nullptr) != SQLITE_OK)
            m_prepareError = engineMessage(db);
        m_values.resize(plan.columns.size());
    }

    std::optional<QString> write(qsizetype from, qsizetype to, qint64 &written)
    {
        if (m_prepareError)
            return m_prepareError;
        sqlite3_stmt *insert = m_insert.statement;
        for (qsizetype i = from; i < to; ++i) {
            const qsizetype record = m_plan.rows.at(i);
            for (int c = 0; c < m_values.size(); ++c) {
                const std::optional<QString> value = fieldValue(m_plan, record, m_plan.columns.at(c));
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
    const ImportPlan &m_plan;
    StatementHandle m_insert;
    std::optional<QString> m_prepareError;
    QList<QByteArray> m_values;
};

// The same rows as one multi-row statement of literals: one round trip per batch to a remote
// helper, and one more for the rows it wrote, added to `written` as locally. Returns the
// statement's error.
std::optional<QString> writeRemoteBatch(DatabaseService &service, const ImportPlan &plan, qsizetype from,
                                        qsizetype to, qint64 &written)
{
    QStringList names;
    for (const MappedColumn &column : plan.columns)
        names.append(column.name);
    QList<QList<std::optional<QString>>> values;
    values.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        QList<std::optional<QString>> row;
        row.reserve(plan.columns.size());
        for (const MappedColumn &column : plan.columns)
            row.append(fieldValue(plan, plan.rows.at(i), column));
        values.append(std::move(row));
    }
    const QueryResult result = service.executeQueryNow(
        AppViewModel::csvInsertStatement(plan.target, names, plan.options.duplicateHandling, values),
        plan.target.database);
    if (result.error)
        return result.error;
    // changes() counts only the statement's own rows, where the helper's affected rows also
    // count what triggers wrote.
    const QStringList changes = service.firstColumnValues(QStringLiteral("SELECT changes()"));
    written += changes.isEmpty() ? 0 : changes.first().toLongLong();
    return std::nullopt;
}

qint64 tableRowCount(DatabaseService &service, const SidebarItem &target)
{
    const QStringList count = service.firstColumnValues(
        QStringLiteral("SELECT count(*) FROM ") + SqlText::qualifiedTableName(target.database, target.name));
    return count.isEmpty() ? 0 : count.first().toLongLong();
}

// Undoes everything since the savepoint. False when that could not be done, so the caller
// does not claim that nothing was written.
bool rollBack(DatabaseService &service)
{
    try {
        service.execute(QStringLiteral("ROLLBACK TO ") + savepointName, true);
    } catch (const std::exception &) {
        // Some failures (a full disk, an I/O error) make the engine roll back the whole
        // transaction itself, taking the savepoint with it.
        sqlite3 *db = service.connection();
        return db && sqlite3_get_autocommit(db);
    }
    try {
        service.execute(QStringLiteral("RELEASE ") + savepointName, true);
    } catch (const std::exception &) {
    }
    return true;
}

// One job from the savepoint to its release: nothing else on this connection can run between
// the batches, so the import is one transaction that commits whole or not at all.
QFuture<ImportCounts> startImportJob(DatabaseService &db, std::shared_ptr<const ImportPlan> planPointer,
                                     std::function<void(CSVImportProgress)> report,
                                     std::shared_ptr<bool> rolledBack)
{
    return db.submit([service = &db, planPointer, report, rolledBack] {
        const ImportPlan &plan = *planPointer;
        const int total = int(plan.rows.size());
        if (!service->isConnected())
            throw DBError::notConnected();
        if (service->isReadOnly())
            throw batchFailure(1, std::min(plan.batchSize, total), DatabaseService::readOnlyWriteMessage);

        service->execute(QStringLiteral("SAVEPOINT ") + savepointName, true);
        ImportCounts written;
        try {
            const qint64 rowsBefore = tableRowCount(*service, plan.target);
            qint64 rowsWritten = 0;
            std::optional<LocalBatchWriter> local;
            if (sqlite3 *connection = service->connection())
                local.emplace(connection, plan);
            for (qsizetype start = 0; start < total; start += plan.batchSize) {
                const qsizetype end = std::min<qsizetype>(start + plan.batchSize, total);
                const std::optional<QString> error =
                    local ? local->write(start, end, rowsWritten)
                          : writeRemoteBatch(*service, plan, start, end, rowsWritten);
                if (error)
                    throw batchFailure(start + 1, end, *error);
                report(CSVImportProgress{int(end), total, QStringLiteral("Imported %1 of %2 rows").arg(end).arg(total)});
            }
            // In every mode the table's own conflict clauses and triggers may ignore or replace
            // rows too. A row the statement did not write was skipped; of those it wrote, what the
            // table gained was inserted and the rest replaced an existing row.
            const qint64 wrote = std::clamp<qint64>(rowsWritten, 0, total);
            const qint64 growth = tableRowCount(*service, plan.target) - rowsBefore;
            written.inserted = int(std::clamp<qint64>(growth, 0, wrote));
            written.replaced = int(wrote - written.inserted);
            written.skipped = int(total - wrote);
            service->execute(QStringLiteral("RELEASE ") + savepointName, true);
        } catch (...) {
            *rolledBack = rollBack(*service);
            throw;
        }
        return written;
    });
}

} // namespace

QString AppViewModel::csvInsertStatement(const SidebarItem &target, const QStringList &columns,
                                         CSVImportDuplicateHandling handling,
                                         const QList<QList<std::optional<QString>>> &rows)
{
    QString sql = insertHead(target, columns, handling);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += QLatin1Char('(');
        const QList<std::optional<QString>> &row = rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                sql += QStringLiteral(", ");
            sql += row.at(c) ? SqlText::quoteText(*row.at(c)) : QStringLiteral("NULL");
        }
        sql += QLatin1Char(')');
    }
    return sql + insertTail(handling);
}

void AppViewModel::finishCSVImport()
{
    setIsImportingCSV(false);
    setCsvImportProgress(std::nullopt);
}

Task<CSVImportResult> AppViewModel::importCSV(CSVImportDocument document, QMap<int, QString> mappings,
                                              CSVImportOptions options)
{
    if (!m_selectedItem)
        throw TindleError(110, QStringLiteral("Select a table before importing CSV data."));
    Task<CSVImportResult> import = importCSV(*m_selectedItem, document, mappings, options);
    co_return co_await import;
}

Task<CSVImportResult> AppViewModel::importCSV(SidebarItem table, CSVImportDocument document,
                                              QMap<int, QString> mappings, CSVImportOptions options)
{
    // ---- Checks: nothing is changed until all of them pass. ----
    if (table.kind == SidebarItem::Kind::view)
        throw TindleError(110, QStringLiteral("Select a table before importing CSV data."));
    const SidebarItem target = table;

    QList<std::pair<int, QString>> mapped; // QMap keeps the CSV columns in ascending order
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            mapped.append({it.key(), it.value()});
    }
    if (mapped.isEmpty())
        throw TindleError(111, QStringLiteral("Map at least one CSV column to a table column."));

    std::optional<QString> duplicate;
    QSet<QString> seen;
    for (const auto &[index, name] : std::as_const(mapped)) {
        if (seen.contains(name) && (!duplicate || name < *duplicate))
            duplicate = name;
        seen.insert(name);
    }
    if (duplicate)
        throw TindleError(112, QStringLiteral("The target column `%1` is mapped more than once.").arg(*duplicate));

    // Shared with the worker job rather than moved into it: moving a coroutine's local into a
    // lambda capture is not dependable with every compiler.
    const auto planPointer = std::make_shared<ImportPlan>();
    ImportPlan &plan = *planPointer;
    plan.document = document;
    plan.rows = document.dataRowIndexes(options.firstRowIsHeader);
    if (plan.rows.isEmpty())
        throw TindleError(113, QStringLiteral("There are no CSV rows to import."));

    // The selected table's live columns, else those cached for it (the Content mode may not
    // have loaded the structure).
    const QList<ColumnInfo> structure = cachedStructure(target);
    for (const auto &[index, name] : std::as_const(mapped)) {
        const auto column = std::find_if(structure.cbegin(), structure.cend(),
                                         [&name](const ColumnInfo &info) { return info.field == name; });
        if (column != structure.cend())
            plan.columns.append({index, column->field, column->null.toUpper() == QLatin1String("YES")});
    }
    if (plan.columns.isEmpty())
        throw TindleError(114, QStringLiteral("None of the mapped target columns exist on the selected table."));

    plan.target = target;
    plan.options = options;
    plan.batchSize = std::max(options.batchSize, 1);
    const int total = int(plan.rows.size());

    // ---- The run ----
    const quint64 run = ++m_csvImportRun;
    const quint64 epoch = m_connectionEpoch;
    setIsImportingCSV(true);
    setCsvImportProgress(CSVImportProgress{0, total, QStringLiteral("Preparing CSV import") + ellipsis});
    setCsvImportResult(std::nullopt);
    setErrorMessage(std::nullopt);
    setStatusMessage(QStringLiteral("Importing CSV into ") + target.name + ellipsis);
    setCsvImportProgress(CSVImportProgress{0, total, QStringLiteral("Creating backup") + ellipsis});

    BackupOutcome backup;
    std::exception_ptr failure;
    try {
        backup = co_await createBackup(QStringLiteral("csv-import"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setStatusMessage(failedStatus);
        finishCSVImport();
        std::rethrow_exception(failure);
    }

    // Progress reaches the GUI thread as queued calls, in order, ahead of the job's end.
    const std::function<void(CSVImportProgress)> report = [this, run](CSVImportProgress progress) {
        QMetaObject::invokeMethod(
            this,
            [this, run, progress] {
                if (m_csvImportRun == run && m_isImportingCSV)
                    setCsvImportProgress(progress);
            },
            Qt::QueuedConnection);
    };

    // Set by the job when it fails: whether the savepoint was rolled back.
    const auto rolledBack = std::make_shared<bool>(true);
    // Made in a statement of its own: a lambda temporary inside a co_await expression is
    // destroyed twice by some compilers.
    const QFuture<ImportCounts> job = startImportJob(db(), planPointer, report, rolledBack);
    ImportCounts counts;
    try {
        counts = co_await job;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The sheet shows why; the status line names the copy made before the import.
        setStatusMessage((*rolledBack ? failedStatus
                                      : QStringLiteral("CSV import failed \u2014 the rollback failed too; check the table"))
                         + backupSuffix(backup));
        finishCSVImport();
        std::rethrow_exception(failure);
    }

    const CSVImportResult result{total, counts.inserted, counts.skipped, counts.replaced,
                                 options.duplicateHandling};
    // A page of the target is shown again only while the target is still selected, on a
    // connection that is still the one imported into.
    if (m_connectionEpoch == epoch && m_selectedItem && m_selectedItem->id() == target.id()) {
        const int page = m_tableData ? m_tableData->page : 0;
        co_await loadTableContent(target, page, false);
    }
    setCsvImportResult(result);
    if (m_connectionEpoch == epoch)
        setStatusMessage(QStringLiteral("CSV import finished: ") + result.summary() + backupSuffix(backup));
    finishCSVImport();
    co_return result;
}
