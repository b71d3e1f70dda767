/*
 * Counts and exports the selected table's rows through database jobs, and copies cells or rows to
 * the clipboard in several text forms. An export snapshots the table's filter and sort into a
 * request, then awaits the job while its reports return as queued calls that update the progress.
 * A run number ties those reports to their export, so a newer one takes over the shared progress.
 * The page copies first fetch whole values, then hand them to the ordinary copy methods, which all
 * finish in putOnClipboard.
 */
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "models/CSVTextDecoding.h"
#include "models/SettingsService.h"
#include "sql/ExportWriter.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

const QChar ellipsis(0x2026);

} // namespace

// ---- Table export ----

int AppViewModel::tableExportBatchSize()
{
    // The page size only ever raises the batch: a setting of 200 still reads 1000 rows at a time,
    // one of 5000 reads 5000.
    return std::max(SettingsService::shared().tablePageSize(), 1000);
}

namespace {

// The columns the quick filter searches: the known non-binary columns, else the names cached
// for completion.
QStringList exportFilterColumns(const QList<ColumnInfo> &structure, const QStringList &cachedNames)
{
    // The cached names stand in only while the structure is unknown. A known structure with
    // nothing but binary columns gives an empty list, not the cached names.
    if (structure.isEmpty())
        return cachedNames;
    QStringList columns;
    for (const ColumnInfo &column : structure) {
        if (!column.isBinaryType())
            columns.append(column.field);
    }
    return columns;
}

} // namespace

// Builds the same filter as exportTableContent, so the count matches the rows that export would
// write. The sort is left out because order does not change a count.
Task<Outcome<qint64>> AppViewModel::countTableRowsForExport()
{
    if (!m_selectedItem)
        co_return Outcome<qint64>::failed(ExportWriter::noTableDataError().description());
    const SidebarItem item = *m_selectedItem;
    TableExportRequest request;
    request.item = item;
    request.filterColumns =
        exportFilterColumns(cachedStructure(item), m_queryAutocompleteColumnsByItemID.value(item.id()));
    request.filterText = m_tableFilterText;
    request.rules = m_tableFilters;
    request.joinMode = m_tableFilterJoinMode;
    const QString sql = request.countStatement();

    // The statement is captured by value and the collector lives inside the job, so the worker
    // touches no view model state while it runs.
    QFuture<RowCollector> job = db().submit([svc = &db(), sql] {
        RowCollector collector;
        svc->collectRows(sql, collector);
        return collector;
    });
    RowCollector counted;
    std::exception_ptr failure;
    try {
        counted = co_await job;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return Outcome<qint64>::failed(describe(failure));
    bool isNumber = false;
    // The count arrives as text in the first cell: "1250" becomes 1250. No row, an empty first row
    // or text that is not a number leaves isNumber false, and the result is 0.
    const qint64 count =
        counted.rows.isEmpty() || counted.rows.first().isEmpty() ? 0 : counted.rows.first().first().toLongLong(&isNumber);
    co_return Outcome<qint64>::done(isNumber ? count : 0);
}

void AppViewModel::applyTableExportProgress(quint64 run, const TableExportProgress &progress, const QString &status)
{
    // If run 4 starts while reports of run 3 are still queued, those find 3 != 4 and are dropped.
    // The second test catches reports that arrive after their own run cleared the progress.
    if (run != m_tableExportRun || !m_tableExportProgress)
        return; // a later export owns the progress, or this one has ended
    setTableExportProgress(progress);
    if (!status.isEmpty())
        setStatusMessage(status);
}

// totalRows is the expected count for the progress display and may be absent; it does not limit
// what is exported. The selected item is copied into the request, so a later change of selection
// does not redirect the running export.
Task<Outcome<>> AppViewModel::exportTableContent(QString destinationPath, QueryExportFormat format,
                                                  std::optional<qint64> totalRows)
{
    if (!m_selectedItem)
        co_return Outcome<>::failed(ExportWriter::noTableDataError().description());

    TableExportRequest request;
    request.item = *m_selectedItem;
    request.format = format;
    request.destinationPath = destinationPath;
    request.structure = cachedStructure(request.item);
    request.filterColumns =
        exportFilterColumns(request.structure, m_queryAutocompleteColumnsByItemID.value(request.item.id()));
    request.batchSize = tableExportBatchSize();

    // Taking a new number makes this run the owner of the progress; an earlier export may go on,
    // but can no longer update or clear it.
    const quint64 run = ++m_tableExportRun;
    const QString tableName = request.item.name;
    const QString fileName = QFileInfo(destinationPath).fileName();
    setStatusMessage(QStringLiteral("Preparing export from ") + tableName + ellipsis);
    setTableExportProgress(
        TableExportProgress{tableName, fileName, TableExportProgress::Phase::preparing, 0, totalRows});

    // Filter and sort are copied before the first suspension, so edits made while the export runs
    // do not affect it.
    request.filterText = m_tableFilterText;
    request.rules = m_tableFilters;
    request.joinMode = m_tableFilterJoinMode;
    request.sortColumn = m_tableSortColumn;
    request.sortAscending = m_tableSortAscending;

    // Reports travel to the GUI thread as queued calls, ahead of the job's own end.
    DatabaseService::TableExportReport report = [this, run, tableName, fileName, totalRows](qint64 loaded, bool allRead) {
        // Each report builds its progress from captured copies and the running row count, without
        // reading members that the GUI thread may be changing.
        TableExportProgress progress{tableName, fileName, TableExportProgress::Phase::loadingRows, loaded, totalRows};
        QString status = QStringLiteral("Preparing export: ") + QString::number(loaded) + QStringLiteral(" rows loaded")
            + ellipsis;
        if (allRead) {
            progress.phase = TableExportProgress::Phase::writingFile;
            // Once all rows are read the real total is known: with no expected count and 4200 rows
            // loaded, the total becomes 4200. A total given by the caller is kept.
            progress.totalRows = totalRows.value_or(loaded);
            status.clear(); // the status keeps the last count
        }
        // Progress and status are captured by value because the report has returned by the time
        // the queued call runs.
        QMetaObject::invokeMethod(
            this, [this, run, progress, status] { applyTableExportProgress(run, progress, status); },
            Qt::QueuedConnection);
    };

    // The job is made outside the co_await expression: temporaries with captures inside one
    // are not reliably destroyed once by every compiler.
    QFuture<qint64> job = db().exportTable(request, std::move(report));
    std::exception_ptr failure;
    try {
        co_await job;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only the owning run clears the progress; otherwise a failing older export would remove
        // the display of a newer one.
        if (run == m_tableExportRun)
            setTableExportProgress(std::nullopt);
        co_return Outcome<>::failed(describe(failure));
    }
    setStatusMessage(QStringLiteral("Exported results to ") + fileName);
    if (run == m_tableExportRun)
        setTableExportProgress(std::nullopt);
    co_return Outcome<>::done();
}

// ---- Clipboard copies ----

void AppViewModel::putOnClipboard(const QString &text, const QString &status)
{
    // The status is skipped along with the copy, so it cannot claim text that was never placed.
    if (!m_clipboard)
        return;
    m_clipboard->setText(text);
    setStatusMessage(status);
}

namespace {

// "<one>" for a count of 1, else "Copied <n> <many>".
QString copiedStatus(qint64 count, const QString &one, const QString &many)
{
    // One row gives the singular text as passed; 12 with "rows" gives "Copied 12 rows".
    return count == 1 ? one : QStringLiteral("Copied ") + QString::number(count) + QLatin1Char(' ') + many;
}

} // namespace

void AppViewModel::copyCells(const QStringList &cells)
{
    // An empty selection leaves both the clipboard and the status as they were.
    if (cells.isEmpty())
        return;
    putOnClipboard(cells.join(QLatin1Char('\n')),
                   copiedStatus(cells.size(), QStringLiteral("Copied cell"), QStringLiteral("cells")));
}

void AppViewModel::copyCellText(const QString &text, int count)
{
    // The count is not derived from the text, since a single cell may itself contain line breaks.
    if (count < 1)
        return;
    putOnClipboard(text, copiedStatus(count, QStringLiteral("Copied cell"), QStringLiteral("cells")));
}

QStringList AppViewModel::rowDescriptionLines(const QStringList &columns, const QStringList &row)
{
    QStringList lines;
    // Surplus columns or cells are left out, so a row shorter than the headings is described as
    // far as it goes.
    const qsizetype count = std::min(columns.size(), row.size());
    for (qsizetype i = 0; i < count; ++i)
        lines.append(columns.at(i) + QStringLiteral(": ") + row.at(i));
    return lines;
}

// Each row becomes a block of "column: cell" lines, with an empty line between blocks to keep the
// rows apart.
void AppViewModel::copyRows(const QStringList &columns, const QList<QStringList> &rows)
{
    QStringList blocks;
    blocks.reserve(rows.size());
    for (const QStringList &row : rows)
        blocks.append(rowDescriptionLines(columns, row).join(QLatin1Char('\n')));
    putOnClipboard(blocks.join(QStringLiteral("\n\n")),
                   copiedStatus(rows.size(), QStringLiteral("Copied row"), QStringLiteral("rows")));
}

void AppViewModel::copyRowsAsCSV(const QStringList &columns, const QList<QStringList> &rows)
{
    QString text;
    try {
        text = renderExport(columns, rows, QueryExportFormat::csv, std::nullopt);
    } catch (const DescribedError &) {
        // The rendering is complete before the clipboard is touched, so a refusal changes only the
        // status. Exceptions other than DescribedError pass on to the caller.
        setStatusMessage(QStringLiteral("Unable to copy rows as CSV"));
        return;
    }
    putOnClipboard(text, copiedStatus(rows.size(), QStringLiteral("Copied row as CSV"), QStringLiteral("rows as CSV")));
}

void AppViewModel::copyRowsAsJSON(const QStringList &columns, const QList<QStringList> &rows)
{
    // One row is a single object; any other count an array, as the JSON export writes it.
    QByteArray json;
    if (rows.size() == 1) {
        json = ExportWriter::jsonObject(columns, rows.first());
    } else {
        // The writer needs begin, the rows and finish in this order to form one complete array;
        // with no rows the array is empty.
        ExportWriter writer(QueryExportFormat::json, columns, std::nullopt);
        writer.begin(json);
        for (const QStringList &row : rows)
            writer.appendRow(json, row);
        writer.finish(json);
    }
    // The bytes are tested before QString::fromUtf8, which would silently turn malformed sequences
    // into replacement characters.
    if (!isValidUtf8(json.constData(), json.size())) {
        setStatusMessage(QStringLiteral("Unable to copy rows as JSON"));
        return;
    }
    putOnClipboard(QString::fromUtf8(json),
                   copiedStatus(rows.size(), QStringLiteral("Copied row as JSON"), QStringLiteral("rows as JSON")));
}

// Failures return as text in the outcome instead of as exceptions, and the status line is set only
// on success.
Outcome<> AppViewModel::copyRowsAsInsert(const QStringList &columns, const QList<QStringList> &rows,
                                         const std::optional<SidebarItem> &target)
{
    QString text;
    try {
        text = renderExport(columns, rows, QueryExportFormat::insertStatements, target);
    } catch (...) {
        return Outcome<>::failed(describe(std::current_exception()));
    }
    putOnClipboard(text, copiedStatus(rows.size(), QStringLiteral("Copied INSERT statement"),
                                      QStringLiteral("INSERT statements")));
    return Outcome<>::done();
}

// The cells are positions on the page, resolved to whole texts first. When that fails or finds
// nothing, no copy is made.
Task<> AppViewModel::copyPageCells(QList<std::pair<int, int>> cells)
{
    const Outcome<QStringList> texts = co_await wholePageCellTexts(std::move(cells));
    if (texts.ok() && !texts.value.isEmpty())
        copyCells(texts.value);
}

// The copy format is passed as a member function, so the row copies with this signature share one
// fetch.
Task<> AppViewModel::copyPageRows(QList<int> rowIndexes,
                                  void (AppViewModel::*copy)(const QStringList &, const QList<QStringList> &))
{
    // The headings are taken before the wait, because the table data may be replaced while the
    // rows are being fetched.
    const QStringList columns = m_tableData ? m_tableData->columns : QStringList();
    const Outcome<QList<QStringList>> rows = co_await wholePageRows(std::move(rowIndexes));
    if (rows.ok() && !rows.value.isEmpty())
        (this->*copy)(columns, rows.value);
}
