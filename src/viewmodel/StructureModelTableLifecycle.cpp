#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"

#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSessionError.h"
#include "sql/TableStatements.h"

void StructureModel::forgetItemCaches(const QString &itemID)
{
    if (m_queryAutocompleteColumnsByItemID.contains(itemID)) {
        auto names = m_queryAutocompleteColumnsByItemID;
        names.remove(itemID);
        setQueryAutocompleteColumnsByItemID(names);
    }
    if (m_queryEditableStructuresByItemID.contains(itemID)) {
        auto structures = m_queryEditableStructuresByItemID;
        structures.remove(itemID);
        setQueryEditableStructuresByItemID(structures);
    }
    if (m_queryEditableIndexesByItemID.contains(itemID)) {
        auto indexes = m_queryEditableIndexesByItemID;
        indexes.remove(itemID);
        setQueryEditableIndexesByItemID(indexes);
    }
    // A preload still reading would store the old table's columns under the identity again.
    const auto preload = m_contentStructurePreloadTasks.constFind(itemID);
    if (preload != m_contentStructurePreloadTasks.cend()) {
        preload->cancel();
        m_contentStructurePreloadTasks.erase(preload);
    }
}

Task<Outcome<DeleteReach>> StructureModel::deleteReach(SidebarItem table, DeleteReach::Rows rows)
{
    Task<Outcome<DeleteReach>> reading = deleteReachBeforeChange(std::move(table), rows, QString());
    const Outcome<DeleteReach> reach = co_await reading;
    if (reach.ok())
        m_workspace.setIsLoading(false);
    co_return reach;
}

Task<Outcome<DeleteReach>> StructureModel::deleteReachBeforeChange(SidebarItem table, DeleteReach::Rows rows,
                                                                   QString failedStatus)
{
    const quint64 epoch = m_context.connectionEpoch();
    m_workspace.setIsLoading(true);
    QFuture<QList<ForeignKeyReference>> reading = m_context.db().foreignKeyReferences(table.database);
    const Settled<QList<ForeignKeyReference>> read = co_await settled(std::move(reading));
    if (m_context.connectionEpoch() != epoch) {
        m_workspace.setIsLoading(false);
        co_return Outcome<DeleteReach>::sessionClosed();
    }
    if (!read.failure)
        co_return Outcome<DeleteReach>::done(DeleteReach(read.value, table.name, rows));

    const QString error = describe(read.failure);
    m_workspace.setErrorMessage(error);
    if (!failedStatus.isEmpty())
        m_workspace.setStatusMessage(failedStatus);
    m_workspace.setIsLoading(false);
    if (!RemoteSQLiteSessionError::isSessionEnded(read.failure))
        co_return Outcome<DeleteReach>::failed(error);
    co_await m_workspace.closeEndedSession(m_workspace.statusMessage());
    co_return Outcome<DeleteReach>::sessionClosed(error);
}

Task<> StructureModel::reloadReachedPage(SidebarItem changed, DeleteReach reach)
{
    const std::optional<SidebarItem> shown = m_workspace.selectedItem();
    if (!shown || shown->id() == changed.id() || shown->database != changed.database || !reach.reaches(shown->name))
        co_return;
    if (m_workspace.activeTab() == ContentTab::content && m_workspace.content().tableData())
        co_await m_workspace.content().loadTableContent(*shown, m_workspace.content().tableData()->page, false);
}

Task<ChangeOutcome> StructureModel::dropTable(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();

    m_workspace.setErrorMessage(std::nullopt);
    // What the drop's implicit delete reaches is read first, for the status line.
    Task<Outcome<DeleteReach>> reading = deleteReachBeforeChange(item, DeleteReach::Rows::all, QStringLiteral("Drop failed"));
    const Outcome<DeleteReach> reach = co_await reading;
    if (!reach.ok())
        co_return reach.relayedAs<QString>();
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("drop-table"), QStringLiteral("dropping table"), QStringLiteral("Drop skipped"),
         QStringLiteral("Drop failed")},
        changeStatement(TableStatements::drop(item.database, item.name), item.database));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    if (m_workspace.selectedItem() && m_workspace.selectedItem()->id() == item.id()) {
        m_workspace.setSelectedItem(std::nullopt);
        m_workspace.content().setTableData(std::nullopt);
        clearShownStructure();
        m_workspace.setSelectedRowIndex(std::nullopt);
    }
    forgetItemCaches(item.id());
    co_await m_workspace.loadObjects(item.database);
    co_await reloadReachedPage(item, reach.value);

    co_return m_context.finishChange(run, QStringLiteral("Dropped ") + item.database + QLatin1Char('.') + item.name
                                              + reach.value.statusNote());
}

Task<ChangeOutcome> StructureModel::clearTable(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();

    m_workspace.setErrorMessage(std::nullopt);
    Task<Outcome<DeleteReach>> reading
        = deleteReachBeforeChange(item, DeleteReach::Rows::all, QStringLiteral("Clear table failed"));
    const Outcome<DeleteReach> reach = co_await reading;
    if (!reach.ok())
        co_return reach.relayedAs<QString>();
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("clear-table"), QStringLiteral("clearing table rows"), QStringLiteral("Clear table skipped"),
         QStringLiteral("Clear table failed")},
        changeStatement(TableStatements::clear(item.database, item.name), item.database));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    co_await m_workspace.loadObjects(item.database);

    if (m_workspace.selectedItem() && m_workspace.selectedItem()->id() == item.id()) {
        m_workspace.setSelectedRowIndex(std::nullopt);
        // The rows shown are gone; until a reload comes, the page shows the table empty.
        if (m_workspace.content().tableData()) {
            TableData empty;
            empty.columns = m_workspace.content().tableData()->columns;
            empty.totalRows = 0;
            empty.totalRowsExact = true;
            empty.page = 0;
            empty.pageSize = m_workspace.content().tableData()->pageSize;
            empty.filterText = m_workspace.content().tableFilterText();
            empty.sortColumn = m_workspace.content().tableSortColumn();
            empty.sortAscending = m_workspace.content().tableSortAscending();
            empty.hasMoreRowsHint = false;
            m_workspace.content().setTableData(empty);
        }
        if (m_workspace.activeTab() == ContentTab::content)
            co_await m_workspace.content().loadTableContent(item, 0, false);
        else if (m_workspace.activeTab() == ContentTab::structure)
            co_await loadTableStructure(item);
    }
    co_await reloadReachedPage(item, reach.value);

    co_return m_context.finishChange(run, QStringLiteral("Cleared ") + item.database + QLatin1Char('.') + item.name
                                              + reach.value.statusNote());
}
