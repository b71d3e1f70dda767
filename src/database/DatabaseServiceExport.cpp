#include "database/DatabaseService.h"
#include "database/SavepointScope.h"

#include "models/AtomicFileWriter.h"
#include "sql/CellText.h"
#include "sql/ExportWriter.h"
#include "sql/SqlLiteral.h"
#include "sql/SqlText.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using ProgressReport = DatabaseService::TableExportReport;

using ProgressReport = std::function<void(qint64 loadedRows, bool allRead)>;

// Counts rows and reports at every full batch and once more for the rows after the last one,
// so the reports match what reading the table in batches would show.
class RowCounter {
public:
    RowCounter(int batchSize, ProgressReport report) : m_batchSize(batchSize), m_report(std::move(report)) {}

    void add()
    {
        if (++m_rows % m_batchSize == 0)
            m_report(m_rows, false);
    }
    void finish()
    {
        if (m_rows == 0 || m_rows % m_batchSize != 0)
            m_report(m_rows, false);
        m_report(m_rows, true);
    }
    qint64 rows() const { return m_rows; }

private:
    qint64 m_rows = 0;
    int m_batchSize;
    ProgressReport m_report;
};

// ---- Local files: one statement, stepped to its end ----

struct Statement {
    sqlite3_stmt *handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

[[noreturn]] void failWithEngineMessage(sqlite3 *db)
{
    const char *message = db ? sqlite3_errmsg(db) : nullptr;
    throw DBError::queryFailed(message ? QString::fromUtf8(message) : QStringLiteral("SQLite connection is closed."));
}

void appendStoredLiteral(QByteArray &out, sqlite3_value *value, SqlLiteral::RealWriter &reals)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        out.append("NULL", 4);
        break;
    case SQLITE_INTEGER:
        SqlLiteral::appendInteger(out, sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        reals.append(out, sqlite3_value_double(value));
        break;
    case SQLITE_BLOB: {
        const void *data = sqlite3_value_blob(value);
        SqlLiteral::appendBlob(out, data, data ? sqlite3_value_bytes(value) : 0);
        break;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        SqlLiteral::appendText(out, text, text ? sqlite3_value_bytes(value) : 0);
        break;
    }
    }
}

// The cell text of a value (as CellText::fromColumn makes it), as UTF-8 without a detour
// through QString for the common cases, except that a text is its stored bytes whole, a NUL or
// bytes that are not UTF-8 included: CSV writes them as they are, JSON as the writer can.
// `scratch` holds the bytes when they are not the engine's own.
QByteArrayView cellTextUtf8(sqlite3_value *value, QByteArray &scratch)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return "NULL";
    case SQLITE_INTEGER:
        scratch.resize(0);
        SqlLiteral::appendInteger(scratch, sqlite3_value_int64(value));
        return scratch;
    case SQLITE_FLOAT:
        scratch = CellText::fromReal(sqlite3_value_double(value)).toUtf8();
        return scratch;
    case SQLITE_BLOB:
        scratch = CellText::blobPlaceholder(sqlite3_value_bytes(value)).toUtf8();
        return scratch;
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        if (!text)
            return QByteArrayView("", 0);
        return QByteArrayView(text, sqlite3_value_bytes(value));
    }
    }
}

// The file is put in place only by a job that has not been stopped meanwhile: a close that
// arrives after the last row was read finds no statement left to interrupt.
void commitUnlessStopped(AtomicFileWriter &file, const InterruptToken *stop)
{
    if (stop && stop->isInterrupted())
        throw DBError::interrupted(QStringLiteral("interrupted"));
    file.commit();
}

qint64 exportLocalRows(sqlite3 *db, const TableExportRequest &request, const ProgressReport &report,
                       const InterruptToken *stop)
{
    if (!db)
        throw DBError::notConnected();
    const QString sql = request.selectStatement();

    Statement statement;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement.handle, nullptr) != SQLITE_OK
        || !statement.handle)
        failWithEngineMessage(db);
    const int columnCount = sqlite3_column_count(statement.handle);
    QStringList columns;
    for (int i = 0; i < columnCount; ++i)
        columns.append(QString::fromUtf8(sqlite3_column_name(statement.handle, i)));

    ExportWriter writer(request.format, columns, request.item);
    AtomicFileWriter file(request.destinationPath);
    QByteArray &out = file.buffer();
    writer.begin(out);

    RowCounter counter(request.batchSize, report);
    SqlLiteral::RealWriter reals(db);
    std::vector<QByteArray> scratch(static_cast<size_t>(columnCount));
    std::vector<QByteArrayView> cells(static_cast<size_t>(columnCount));
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        if (request.writesLiterals()) {
            writer.beginLiteralRow(out);
            for (int i = 0; i < columnCount; ++i) {
                if (i > 0)
                    out.append(ExportWriter::literalSeparator());
                appendStoredLiteral(out, sqlite3_column_value(statement.handle, i), reals);
            }
            writer.endLiteralRow(out);
        } else {
            for (int i = 0; i < columnCount; ++i)
                cells[size_t(i)] = cellTextUtf8(sqlite3_column_value(statement.handle, i), scratch[size_t(i)]);
            writer.appendRow(out, cells);
        }
        file.flushIfFull();
        counter.add();
    }
    if (rc != SQLITE_DONE)
        failWithEngineMessage(db);
    writer.finish(out);
    counter.finish();
    commitUnlessStopped(file, stop);
    return counter.rows();
}

// ---- Remote files: batches in rowid order ----

// The values travel typed and lossless from the remote helper: INSERT exports write each as the
// literal a local export writes, the text formats take its cell text. The batches page by rowid
// (after the sort value when sorted) inside one savepoint, so every batch reads the same
// snapshot and no row is read twice or skipped. Sources without a rowid (views, WITHOUT ROWID
// tables) are read with one statement instead.
class RemoteTableExport {
public:
    static constexpr int batchRows = 1000;

    RemoteTableExport(DatabaseService &service, const TableExportRequest &request, const ProgressReport &report,
                      const InterruptToken *stop)
        : m_service(service), m_request(request), m_counter(request.batchSize, report), m_stop(stop)
    {
    }

    qint64 run()
    {
        ExportWriter::checkInsertTarget(m_request.format, m_request.item);
        RowCollector probe;
        m_service.collectRows(m_request.probeStatement(), probe);
        const QStringList names = m_request.structure.isEmpty() ? probe.columnNames : m_request.exportedNames();
        m_names = names;
        m_valueList = m_request.remoteValueList(names);
        m_rowid = TableExportRequest::rowidAlias(probe.columnNames);

        {
            SavepointScope snapshot(m_service, Savepoint(QStringLiteral("tindle_table_export")));
            readRows();
            snapshot.release();
        }

        if (!m_writer)
            throw ExportWriter::noColumnsError();
        m_writer->finish(m_file->buffer());
        m_counter.finish();
        commitUnlessStopped(*m_file, m_stop);
        return m_counter.rows();
    }

private:
    void readRows()
    {
        if (m_request.item.kind == SidebarItem::Kind::view || m_rowid.isEmpty()) {
            readAtOnce();
            return;
        }
        const int hidden = m_request.isSorted() ? 2 : 1;
        std::optional<qint64> lastRowid;
        std::optional<StoredValue> lastSortValue;
        for (;;) {
            ValueCollector batch;
            try {
                m_service.collectValues(batchSQL(lastRowid, lastSortValue), batch);
            } catch (const DescribedError &) {
                if (lastRowid)
                    throw;
                readAtOnce(); // no rowid here; the plain statement reports any other failure
                return;
            }
            const bool rowidsUsable = std::all_of(batch.rows.cbegin(), batch.rows.cend(),
                                                  [](const QList<StoredValue> &row) {
                                                      return !row.isEmpty() && row.first().type == StoredValue::Type::integer;
                                                  });
            if (!rowidsUsable) {
                if (lastRowid)
                    throw DBError::queryFailed(QStringLiteral("The rows of %1 changed their rowids during the export.")
                                                   .arg(m_request.item.name));
                readAtOnce(); // a source whose rowid is no integer cannot be paged by it
                return;
            }
            write(batch, hidden);
            if (!batch.rows.isEmpty()) {
                lastRowid = batch.rows.last().first().integer;
                if (hidden == 2)
                    lastSortValue = batch.rows.last().value(1);
            }
            if (batch.rows.size() < batchRows)
                return;
        }
    }

    void readAtOnce()
    {
        ValueCollector all;
        m_service.collectValues(m_request.remoteSelectStatement(m_valueList), all);
        write(all, 0);
    }

    QString batchSQL(const std::optional<qint64> &lastRowid, const std::optional<StoredValue> &lastSortValue)
    {
        std::optional<QString> lastSortLiteral;
        if (lastSortValue && lastSortValue->type != StoredValue::Type::null) {
            QByteArray literal;
            SqlLiteral::appendStored(literal, *lastSortValue, m_reals);
            lastSortLiteral = QString::fromUtf8(literal);
        }
        return m_request.batchStatement(m_valueList, m_rowid, lastRowid, lastSortLiteral, batchRows);
    }

    void write(const ValueCollector &batch, int hidden)
    {
        if (!m_writer) {
            m_writer.emplace(m_request.format, m_names, m_request.item);
            m_file.emplace(m_request.destinationPath);
            m_writer->begin(m_file->buffer());
        }
        QByteArray &out = m_file->buffer();
        for (const QList<StoredValue> &row : batch.rows) {
            if (m_request.writesLiterals()) {
                m_writer->beginLiteralRow(out);
                for (qsizetype i = hidden; i < row.size(); ++i) {
                    if (i > hidden)
                        out.append(ExportWriter::literalSeparator());
                    SqlLiteral::appendStored(out, row.at(i), m_reals);
                }
                m_writer->endLiteralRow(out);
            } else {
                // A text goes as its stored bytes, as a local export writes it.
                m_cells.clear();
                for (qsizetype i = hidden; i < row.size(); ++i) {
                    const StoredValue &value = row.at(i);
                    m_cells.push_back(value.type == StoredValue::Type::text ? value.bytes
                                                                           : CellText::fromStored(value).toUtf8());
                }
                const std::vector<QByteArrayView> views(m_cells.begin(), m_cells.end());
                m_writer->appendRow(out, views);
            }
            m_file->flushIfFull();
            m_counter.add();
        }
    }

    DatabaseService &m_service;
    const TableExportRequest &m_request;
    RowCounter m_counter;
    const InterruptToken *m_stop;
    QStringList m_names;
    QString m_valueList;
    QString m_rowid;
    SqlLiteral::RealWriter m_reals;
    std::optional<ExportWriter> m_writer;
    std::optional<AtomicFileWriter> m_file;
    std::vector<QByteArray> m_cells; // one row's cells, reused
};

} // namespace

QFuture<qint64> DatabaseService::exportTable(const TableExportRequest &request, TableExportReport report)
{
    // Its own token, which stopForClose marks as well as stopping the statement.
    auto stop = std::make_shared<InterruptToken>();
    return submit([this, request, report = std::move(report), stop] { return exportTableNow(request, report, stop.get()); },
                  stop);
}

qint64 DatabaseService::exportTableNow(const TableExportRequest &request, const TableExportReport &report,
                                       const InterruptToken *stop)
{
    assertOnExecutor();
    // INSERT statements name only the columns an INSERT may give a value, so they are taken
    // from the table as it is now rather than from what the caller last knew of it.
    TableExportRequest current = request;
    if (request.writesLiterals() && request.item.isTable())
        current.structure = columnsNow(request.item.name, request.item.database);
    if (isRemote())
        return RemoteTableExport(*this, current, report, stop).run();
    return exportLocalRows(m_connection, current, report, stop);
}
