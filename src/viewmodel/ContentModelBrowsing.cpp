#include "viewmodel/ContentModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/TablePageRead.h"

#include "database/DatabaseService.h"
#include "models/DescribedError.h"
#include "models/SettingsService.h"
#include "sql/TablePageFetch.h"
#include "models/Ellipsis.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The timing line goes to standard output, not the message log, so it can be followed in a
// terminal while browsing.
void writeConsoleLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fflush(stdout);
}

QString rowsLoadedStatus(qsizetype rows, const SidebarItem &item)
{
    return QStringLiteral("Loaded ") + QString::number(rows) + QStringLiteral(" row")
        + (rows == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" from ") + item.id();
}

QString rowsInStatus(qint64 rows, const SidebarItem &item)
{
    return QString::number(rows) + QStringLiteral(" rows in ") + item.id();
}

} // namespace

std::pair<int, int> ContentModel::tablePageSizes()
{
    const int pageSize = SettingsService::shared().tablePageSize();
    return {pageSize, std::min(pageSize, 50)};
}

namespace {

// The page query's view of the current state: known columns, the columns the quick filter
// searches, the filter and the sort, all read on the GUI thread.
TablePageFetch pageRequest(const AppViewModel &workspace, const ContentModel &model, const SidebarItem &item,
                           int rowCount, qint64 offset, const QList<ColumnInfo> &structure)
{
    TablePageFetch request;
    request.item = item;
    request.rowCount = rowCount;
    request.offset = offset;
    request.cachedStructure = structure;
    if (!structure.isEmpty()) {
        // Searching binary columns as text would read every blob for nothing.
        for (const ColumnInfo &column : structure) {
            if (!column.isBinaryType())
                request.quickFilterColumns.append(column.field);
        }
    } else {
        request.quickFilterColumns = workspace.structure().queryAutocompleteColumnsByItemID().value(item.id());
    }
    request.filterText = model.tableFilterText();
    request.rules = model.tableFilters();
    request.joinMode = model.tableFilterJoinMode();
    request.sortColumn = model.tableSortColumn();
    request.sortAscending = model.tableSortAscending();
    return request;
}

// A fetched page as the grid shows it: `pageSize` rows of page `page`, which starts at row
// `offset`, under the model's filter and sort, with a next page hinted when the query saw a row
// beyond it.
TableData fetchedPageData(const ContentModel &model, const TablePageFetch::Result &result, int page, int pageSize,
                          qint64 offset)
{
    TableData data;
    data.columns = result.columns;
    data.rows = result.rows;
    data.inexactCells = result.inexactCells;
    data.cellKinds = result.cellKinds;
    data.rowids = result.rowids;
    data.rowidName = result.rowidName;
    data.totalRows = offset + result.rows.size();
    data.totalRowsExact = result.returnedRows <= pageSize;
    data.page = page;
    data.pageSize = pageSize;
    data.filterText = model.tableFilterText();
    data.sortColumn = model.tableSortColumn();
    data.sortAscending = model.tableSortAscending();
    data.hasMoreRowsHint = result.returnedRows > pageSize;
    return data;
}

} // namespace

Task<> ContentModel::loadTableContent(SidebarItem item, int page, bool preview)
{
    page = std::max(page, 0);
    if (!m_tableData || m_tableData->page != page)
        setTableContentScrollPosition(QPointF(0, 0));

    QElapsedTimer clock;
    clock.start();
    const QUuid requestID = QUuid::createUuid();
    m_latestTableContentRequestID = requestID;
    const quint64 epoch = m_context.connectionEpoch();
    // The load this one supersedes may be deep in a slow sort: stop it, so this one runs now.
    m_context.db().interrupt(m_tableContentLoadInterrupt);
    const auto interrupt = std::make_shared<InterruptToken>();
    m_tableContentLoadInterrupt = interrupt;

    m_workspace.setIsLoading(true);
    m_workspace.setErrorMessage(std::nullopt);
    m_workspace.setStatusMessage(QStringLiteral("Loading ") + item.name + ellipsis);

    const auto [pageSize, previewSize] = tablePageSizes();
    const bool firstPagePreview = preview && page == 0;
    const int rowCount = firstPagePreview ? previewSize : pageSize;
    const bool shortenedPreview = firstPagePreview && previewSize < pageSize;
    const qint64 offset = qint64(page) * rowCount;

    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);
    if (m_tableSortColumn && !structure.isEmpty()) {
        // A sort column the table no longer has would fail the whole page; drop it instead.
        const QString sortColumn = *m_tableSortColumn;
        const bool known = std::any_of(structure.begin(), structure.end(), [&sortColumn](const ColumnInfo &c) {
            return c.field.compare(sortColumn, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            setTableSortColumn(std::nullopt);
    }
    const TablePageFetch request = pageRequest(m_workspace, *this, item, rowCount, offset, structure);

    const QString consoleContext = QStringLiteral("[table=") + item.id() + QStringLiteral(", page=")
        + QString::number(page) + QStringLiteral(", preview=") + flag(shortenedPreview)
        + QStringLiteral(", cachedStructure=") + flag(!structure.isEmpty());
    const auto elapsed = [&clock] { return QString::asprintf("%.3f", double(clock.nsecsElapsed()) / 1e9); };

    const Settled<TablePageFetch::Result> fetched
        = co_await settled(TablePageRead::fetchTablePage(m_context.db(), request, interrupt));

    // A newer load owns the page, the status and the loading flag now.
    if (m_latestTableContentRequestID != requestID)
        co_return;
    // The page belongs to a file that has been closed (or replaced) since the load started.
    if (m_context.connectionEpoch() != epoch) {
        m_workspace.setIsLoading(false);
        co_return;
    }

    // Stopped for a reload that has not started yet (a refresh lists the objects first); that
    // reload reports, this one shows nothing.
    if (DBError::isInterruption(fetched.failure)) {
        m_workspace.setIsLoading(false);
        co_return;
    }
    if (fetched.failure) {
        const QString description = describe(fetched.failure);
        m_workspace.setErrorMessage(description);
        m_workspace.setStatusMessage(QStringLiteral("Error loading table"));
        m_workspace.setIsLoading(false);
        writeConsoleLine(QStringLiteral("Content load failed after ") + elapsed() + QStringLiteral("s ")
                         + consoleContext + QStringLiteral("]: ") + description);
        co_return;
    }

    const TablePageFetch::Result &result = fetched.value;
    const qsizetype published = result.rows.size();
    TableData data = fetchedPageData(*this, result, page, rowCount, offset);
    // A preview cut short proves nothing about the next page: the full first page follows.
    if (shortenedPreview)
        data.hasMoreRowsHint = false;
    publishTablePage(item, data);

    if (shortenedPreview)
        m_workspace.setStatusMessage(QStringLiteral("Loaded preview of ") + QString::number(published)
                                     + QStringLiteral(" rows from ") + item.id() + ellipsis);
    else if (result.returnedRows > rowCount)
        m_workspace.setStatusMessage(rowsLoadedStatus(published, item));
    else
        m_workspace.setStatusMessage(rowsInStatus(data.totalRows, item));

    setContentNeedsRefresh(false);
    m_workspace.setIsLoading(false);

    m_workspace.structure().scheduleStructurePreload(item);

    if (shortenedPreview && m_latestTableContentRequestID == requestID && m_workspace.selectedItem()
        && m_workspace.selectedItem()->id() == item.id())
        loadFullFirstPage(item, requestID, pageSize);

    writeConsoleLine(QStringLiteral("Content load completed in ") + elapsed() + QStringLiteral("s ") + consoleContext
                     + QStringLiteral(", rows=") + QString::number(published) + QStringLiteral("]"));
}

Task<> ContentModel::loadFullFirstPage(SidebarItem item, QUuid requestID, int pageSize)
{
    const quint64 epoch = m_context.connectionEpoch();
    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);
    const TablePageFetch request = pageRequest(m_workspace, *this, item, pageSize, 0, structure);
    const auto interrupt = std::make_shared<InterruptToken>();
    m_tableContentLoadInterrupt = interrupt;

    const Settled<TablePageFetch::Result> fetched
        = co_await settled(TablePageRead::fetchTablePage(m_context.db(), request, interrupt));
    // On a failure the preview stays; it is a complete, if short, page.
    if (fetched.failure)
        co_return;
    const TablePageFetch::Result &result = fetched.value;

    if (m_latestTableContentRequestID != requestID || m_context.connectionEpoch() != epoch
        || !m_workspace.selectedItem() || m_workspace.selectedItem()->id() != item.id())
        co_return;

    const TableData data = fetchedPageData(*this, result, 0, pageSize, 0);
    publishTablePage(item, data);

    if (result.returnedRows > pageSize)
        m_workspace.setStatusMessage(rowsLoadedStatus(data.rows.size(), item));
    else
        m_workspace.setStatusMessage(rowsInStatus(data.totalRows, item));
    setContentNeedsRefresh(false);

    m_workspace.structure().scheduleStructurePreload(item);
}

Task<> ContentModel::sortTableContent(std::optional<QString> column)
{
    if (m_tableSortColumn != column) {
        setTableSortColumn(column);
        setTableSortAscending(true);
    } else if (m_tableSortAscending) {
        setTableSortAscending(false);
    } else {
        setTableSortColumn(std::nullopt);
        setTableSortAscending(true);
    }

    if (m_workspace.selectedItem())
        co_await loadTableContent(*m_workspace.selectedItem(), 0, false);
}

void ContentModel::publishTablePage(const SidebarItem &item, const TableData &data)
{
    // A selected row index means "this row of what was shown". Once another item, page, filter
    // or sort is shown, the same index names another record, so a later "delete selected row"
    // must not reach it.
    QStringList rules;
    for (const TableFilterRule &rule : std::as_const(m_tableFilters))
        rules.append(rule.column + QLatin1Char('\x1f') + rawValue(rule.operator_) + QLatin1Char('\x1f') + rule.value);
    const QString key = QStringList{item.id(), QString::number(data.page), data.filterText,
                                    data.sortColumn.value_or(QString()), data.sortAscending ? "asc" : "desc",
                                    rawValue(m_tableFilterJoinMode), rules.join(QLatin1Char('\x1e'))}
                            .join(QLatin1Char('\x1d'));
    if (key != m_publishedPageKey) {
        m_publishedPageKey = key;
        m_workspace.setSelectedRowIndex(std::nullopt);
    }
    setTableData(data);
}
