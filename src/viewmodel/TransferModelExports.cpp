/*
 * Counts and exports the rows of the selected table on the database service's worker, and writes
 * rows already in memory from a thread pool. The table operations copy the selection and filter
 * into a TableExportRequest before their first wait, then compare the connection epoch afterwards
 * to tell a closed file from a real failure. Progress of a table export comes back as queued calls
 * tagged with a run number, and applyTableExportProgress drops those of a run that was replaced or
 * has ended. Query rows go through a check of the destination, then a read of the target's columns
 * for INSERT statements, and only then the write.
 */
#include "viewmodel/TransferModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/ExportTargetPath.h"
#include "viewmodel/FailureText.h"

#include "database/DatabaseService.h"
#include "models/AtomicFileWriter.h"
#include "models/SettingsService.h"
#include "models/TindleError.h"
#include "sql/ExportWriter.h"
#include "models/Ellipsis.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <utility>

// ---- Table export ----

int TransferModel::tableExportBatchSize()
{
    // The setting can raise the batch but not take it below the floor: a page size of 200 gives
    // 1000, one of 5000 gives 5000.
    return std::max(SettingsService::shared().tablePageSize(), 1000);
}

namespace {

// The columns the quick filter searches: the known non-binary columns, else the names cached
// for completion.
QStringList exportFilterColumns(const QList<ColumnInfo> &structure, const QStringList &cachedNames)
{
    // Without a known structure there are no types to test, so the cached names are returned
    // unfiltered and may include binary columns.
    if (structure.isEmpty())
        return cachedNames;
    QStringList columns;
    for (const ColumnInfo &column : structure) {
        if (!column.isBinaryType())
            columns.append(column.field);
    }
    return columns;
}

QString fileClosedDuringExport() { return QStringLiteral("The file closed while the export ran."); }

} // namespace

Task<Outcome<qint64>> TransferModel::countTableRowsForExport()
{
    if (!m_workspace.selectedItem())
        co_return Outcome<qint64>::failed(ExportWriter::noTableDataError().description());
    // A copy, because the selection can change while the count is waiting.
    const SidebarItem item = *m_workspace.selectedItem();
    TableExportRequest request;
    request.item = item;
    request.filterColumns =
        exportFilterColumns(m_workspace.structure().cachedStructure(item),
                            m_workspace.structure().queryAutocompleteColumnsByItemID().value(item.id()));
    request.filterText = m_workspace.content().tableFilterText();
    request.rules = m_workspace.content().tableFilters();
    request.joinMode = m_workspace.content().tableFilterJoinMode();
    const QString sql = request.countStatement();
    // Sampled before the job is submitted, so a connection change at any point during the wait
    // shows up as a different value afterwards.
    const quint64 epoch = m_context.connectionEpoch();

    QFuture<RowCollector> job = m_context.db().submitJob([sql](DatabaseJob &job) {
        RowCollector collector;
        job.collectRows(sql, collector);
        return collector;
    });
    const Settled<RowCollector> settledCount = co_await settled(job);
    // Tested ahead of the failure, so a job that failed because its file closed is answered as a
    // closed session. A count that did succeed is dropped too, since it belongs to the earlier
    // connection.
    if (m_context.connectionEpoch() != epoch)
        co_return Outcome<qint64>::sessionClosed(fileClosedDuringExport());
    if (settledCount.failure)
        co_return Outcome<qint64>::failed(describe(settledCount.failure));
    const RowCollector &counted = settledCount.value;
    bool isNumber = false;
    // The count arrives as text in the first cell. "1250" sets isNumber and gives 1250; a missing
    // row, a missing cell or text that is no number leaves isNumber false, and the answer is 0.
    const qint64 count =
        counted.rows.isEmpty() || counted.rows.first().isEmpty() ? 0 : counted.rows.first().first().toLongLong(&isNumber);
    co_return Outcome<qint64>::done(isNumber ? count : 0);
}

void TransferModel::applyTableExportProgress(quint64 run, const TableExportProgress &progress, const QString &status)
{
    // Both tests are needed. With run 4 current, a late report of run 3 fails the first; a report
    // of run 4 delivered after its progress was cleared passes the first and is stopped by the
    // second, which keeps a finished export from showing progress again.
    if (run != m_tableExportRun || !m_tableExportProgress)
        return; // a later export owns the progress, or this one has ended
    setTableExportProgress(progress);
    if (!status.isEmpty())
        m_workspace.setStatusMessage(status);
}

Task<Outcome<>> TransferModel::exportTableContent(QString destinationPath, QueryExportFormat format,
                                                  std::optional<qint64> totalRows)
{
    if (!m_workspace.selectedItem())
        co_return Outcome<>::failed(ExportWriter::noTableDataError().description());

    // Everything the export needs is gathered here before the first wait, so later changes to the
    // selection, filter or sort do not reach the running job.
    TableExportRequest request;
    request.item = *m_workspace.selectedItem();
    request.format = format;
    request.destinationPath = destinationPath;
    request.structure = m_workspace.structure().cachedStructure(request.item);
    request.filterColumns =
        exportFilterColumns(request.structure,
                            m_workspace.structure().queryAutocompleteColumnsByItemID().value(request.item.id()));
    request.batchSize = tableExportBatchSize();

    // Taking a new number makes reports still queued from an earlier export stale at once.
    const quint64 run = ++m_tableExportRun;
    const quint64 epoch = m_context.connectionEpoch();
    const QString tableName = request.item.name;
    const QString fileName = QFileInfo(destinationPath).fileName();
    m_workspace.setStatusMessage(QStringLiteral("Preparing export from ") + tableName + ellipsis);
    // Has to be set before the job can report: applyTableExportProgress ignores reports while the
    // progress is empty.
    setTableExportProgress(
        TableExportProgress{tableName, fileName, TableExportProgress::Phase::preparing, 0, totalRows});

    request.filterText = m_workspace.content().tableFilterText();
    request.rules = m_workspace.content().tableFilters();
    request.joinMode = m_workspace.content().tableFilterJoinMode();
    request.sortColumn = m_workspace.content().tableSortColumn();
    request.sortAscending = m_workspace.content().tableSortAscending();

    // Reports travel to the GUI thread as queued calls, ahead of the job's own end.
    DatabaseService::TableExportReport report = [this, run, tableName, fileName, totalRows](qint64 loaded, bool allRead) {
        TableExportProgress progress{tableName, fileName, TableExportProgress::Phase::loadingRows, loaded, totalRows};
        QString status = QStringLiteral("Preparing export: ") + QString::number(loaded) + QStringLiteral(" rows loaded")
            + ellipsis;
        if (allRead) {
            progress.phase = TableExportProgress::Phase::writingFile;
            // A total counted beforehand is kept even if it differs from the rows read; without
            // one, the final loaded count becomes the total, so 420 loaded rows show as 420 of
            // 420.
            progress.totalRows = totalRows.value_or(loaded);
            status.clear(); // the status keeps the last count
        }
        // The report runs off the GUI thread, so it only builds values and posts copies of them.
        // With `this` as the context object, Qt discards the posted call if the model is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this, run, progress, status] { applyTableExportProgress(run, progress, status); },
            Qt::QueuedConnection);
    };

    // The job is made outside the co_await expression: temporaries with captures inside one
    // are not reliably destroyed once by every compiler.
    QFuture<qint64> job = m_context.db().exportTable(request, std::move(report));
    const Settled<qint64> exported = co_await settled(job);
    // Both conditions count: an export that finished before the connection changed has its file in
    // place and goes on to the success path below.
    if (exported.failure && m_context.connectionEpoch() != epoch) {
        // The close stopped the export before its file was put in place: no failure of the
        // user's, and the status line belongs to the close.
        if (run == m_tableExportRun)
            setTableExportProgress(std::nullopt);
        co_return Outcome<>::sessionClosed(fileClosedDuringExport());
    }
    if (exported.failure) {
        // The status line must not go on saying the export is being prepared.
        if (run == m_tableExportRun) {
            setTableExportProgress(std::nullopt);
            m_workspace.setStatusMessage(QStringLiteral("Export failed"));
        }
        co_return Outcome<>::failed(describe(exported.failure));
    }
    m_workspace.setStatusMessage(QStringLiteral("Exported results to ") + fileName);
    // Cleared only by the run that owns it; an older export ending late must not wipe the progress
    // of a newer one.
    if (run == m_tableExportRun)
        setTableExportProgress(std::nullopt);
    co_return Outcome<>::done();
}

// ---- Query rows ----

Task<Outcome<QList<ColumnInfo>>> TransferModel::insertTargetColumns(std::optional<SidebarItem> target)
{
    using Answer = Outcome<QList<ColumnInfo>>;
    if (!target || !target->isTable())
        co_return Answer::done();
    QFuture<QList<ColumnInfo>> reading = m_context.db().columns(target->name, target->database);
    const Settled<QList<ColumnInfo>> read = co_await settled(reading);
    if (read.failure)
        co_return Answer::failed(describe(read.failure));
    co_return Answer::done(read.value);
}

namespace {

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    // The bytes are fully rendered before this function is entered, so an exception while
    // rendering leaves the destination untouched.
    AtomicFileWriter file(path);
    file.buffer() = bytes;
    file.commit();
}

} // namespace

Task<Outcome<>> TransferModel::exportQueryRows(QStringList columns, QList<QStringList> rows, QueryExportFormat format,
                                               std::optional<SidebarItem> insertTarget, QString destinationPath,
                                               QList<QByteArray> kinds, QList<QHash<int, InexactCell>> inexact)
{
    // Checked before the first wait, so a refusal costs no database read. The path comparison
    // applies only to a connection with a local file; with no connection, or another location, the
    // export goes straight on.
    const std::optional<SavedConnection> connection = m_workspace.currentConnectionConfig();
    if (connection && connection->location == SavedConnection::Location::local
        && ExportTargetPath::overwritesDatabaseFile(destinationPath, connection->filePath)) {
        co_return Outcome<>::failed(
            TindleError(exportTargetIsDatabaseCode,
                        QStringLiteral("Choose another file: ") + QFileInfo(destinationPath).fileName()
                            + QStringLiteral(" is the open database or one of its -wal, -shm or -journal files, "
                                             "and an export written there would destroy it."))
                .description());
    }

    QList<ColumnInfo> targetColumns;
    // Only INSERT statements need the target's columns. The other formats skip the wait on the
    // database's queue and pass an empty list to the renderer.
    if (format == QueryExportFormat::insertStatements) {
        Task<Outcome<QList<ColumnInfo>>> reading = insertTargetColumns(insertTarget);
        const Outcome<QList<ColumnInfo>> read = co_await reading;
        // The column read and this export answer different value types, so the unsuccessful
        // outcome is converted and passed on, and nothing is written.
        if (!read.ok())
            co_return read.relayedAs<std::monostate>();
        targetColumns = read.value;
    }

    // Not on the database's worker: a long write must not hold up the workspace's queries.
    // The failure comes back as it was thrown: the thread pool would wrap it in its own type.
    struct Written {
        std::exception_ptr failure;
        // Filled by renderExportBytes through a pointer and carried back with the result, for the
        // note added to the status line.
        qint64 notAsStored = 0;
    };
    // The lambda captures copies and not `this`. If the model is destroyed during the write, the
    // coroutine is dropped while the pool thread carries on with data of its own. Qt's containers
    // share their storage until modified, so copying the rows is cheap.
    QFuture<Written> writing = QtConcurrent::run([columns, rows, format, insertTarget, destinationPath, kinds,
                                                  inexact, targetColumns] {
        Written written;
        try {
            writeAtomically(destinationPath, renderExportBytes(columns, rows, format, insertTarget, kinds, inexact,
                                                               targetColumns, &written.notAsStored));
        } catch (...) {
            written.failure = std::current_exception();
        }
        return written;
    });
    // Awaited without settled(), since exceptions from rendering and writing are caught inside the
    // job and arrive in the `failure` field.
    const Written written = co_await writing;
    if (written.failure)
        co_return Outcome<>::failed(describe(written.failure));
    m_workspace.setStatusMessage(QStringLiteral("Exported results to ") + QFileInfo(destinationPath).fileName()
                                 + ExportWriter::notAsStoredNote(written.notAsStored));
    co_return Outcome<>::done();
}
