/*
 * Empties or removes a table, then brings the view model back in line with the database. Both
 * operations hand their statement to runChange and leave the shown state alone unless the outcome
 * is ok; a view is turned away before anything runs. Dropping clears the selection and its details
 * before the object list is reloaded, while clearing keeps the selection and puts an empty page in
 * place of the old rows. forgetItemCaches serves whenever a name stops meaning the table it meant,
 * so creating, renaming and duplicating tables call it too.
 */
#include "viewmodel/AppViewModel.h"

#include "sql/TableStatements.h"

// An ID that nothing is cached under leaves everything as it is, so callers need not check first.
void AppViewModel::forgetItemCaches(const QString &itemID)
{
    if (m_queryAutocompleteColumnsByItemID.contains(itemID)) {
        // The map is copied, changed and handed back through its setter, and the setter is not
        // called when there was no entry to remove. The next two blocks work the same way.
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
        // Cancel has to come before erase, which makes the iterator invalid.
        preload->cancel();
        m_contentStructurePreloadTasks.erase(preload);
    }
}

Task<ChangeOutcome> AppViewModel::dropTable(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();

    setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = runChange(
        {QStringLiteral("drop-table"), QStringLiteral("dropping table"), QStringLiteral("Drop skipped"),
         QStringLiteral("Drop failed")},
        changeStatement(TableStatements::drop(item.database, item.name), item.database));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    // Done before the reload below suspends, so nothing shown refers to the dropped table
    // meanwhile. When another item is selected, its page and structure stay.
    if (m_selectedItem && m_selectedItem->id() == item.id()) {
        setSelectedItem(std::nullopt);
        m_content->setTableData(std::nullopt);
        setTableStructure({});
        setTableIndexes({});
        setTableForeignKeys({});
        setTableDetails(std::nullopt);
        setSelectedRowIndex(std::nullopt);
    }
    forgetItemCaches(item.id());
    co_await loadObjects(item.database);

    co_return finishChange(run, QStringLiteral("Dropped ") + item.database + QLatin1Char('.') + item.name);
}

Task<ChangeOutcome> AppViewModel::clearTable(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();

    setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = runChange(
        {QStringLiteral("clear-table"), QStringLiteral("clearing table rows"), QStringLiteral("Clear table skipped"),
         QStringLiteral("Clear table failed")},
        changeStatement(TableStatements::clear(item.database, item.name), item.database));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    co_await loadObjects(item.database);

    if (m_selectedItem && m_selectedItem->id() == item.id()) {
        setSelectedRowIndex(std::nullopt);
        // The rows shown are gone; until a reload comes, the page shows the table empty.
        if (m_content->tableData()) {
            // Columns, page size, filter and sort order carry over, so the view keeps its shape.
            // For example, page 3 of 950 rows becomes page 0 with an exact total of 0.
            TableData empty;
            empty.columns = m_content->tableData()->columns;
            empty.totalRows = 0;
            empty.totalRowsExact = true;
            empty.page = 0;
            empty.pageSize = m_content->tableData()->pageSize;
            empty.filterText = m_content->tableFilterText();
            empty.sortColumn = m_content->tableSortColumn();
            empty.sortAscending = m_content->tableSortAscending();
            empty.hasMoreRowsHint = false;
            m_content->setTableData(empty);
        }
        // On other tabs nothing is read again here.
        if (m_activeTab == ContentTab::content)
            co_await m_content->loadTableContent(item, 0, false);
        else if (m_activeTab == ContentTab::structure)
            co_await loadTableStructure(item);
    }

    co_return finishChange(run, QStringLiteral("Cleared ") + item.database + QLatin1Char('.') + item.name);
}
