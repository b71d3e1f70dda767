#include "viewmodel/AppViewModel.h"

Task<> AppViewModel::selectItem(SidebarItem item)
{
    setErrorMessage(std::nullopt);
    setSelectedItem(item);
    m_content->setTableData(std::nullopt);
    setTableStructure({});
    setTableIndexes({});
    setTableForeignKeys({});
    setTableDetails(std::nullopt);
    setSelectedRowIndex(std::nullopt);
    m_content->setTableFilterText(QString());
    m_content->setTableFilters({});
    m_content->setTableSortColumn(std::nullopt);
    m_content->setTableSortAscending(true);
    m_content->setContentNeedsRefresh(false);

    switch (m_activeTab) {
    case ContentTab::content:
        co_await m_content->loadTableContent(item, 0, true);
        break;
    case ContentTab::query:
        co_await loadAutocompleteColumns(item);
        break;
    case ContentTab::structure:
        co_await loadTableStructure(item);
        break;
    }
}

Task<> AppViewModel::refreshCurrentView()
{
    const std::optional<SidebarItem> item = m_selectedItem;
    if (!item)
        co_return;

    // The lists are read behind whatever the worker runs: a page load that the reload below
    // replaces must not hold them up.
    if (m_activeTab == ContentTab::content)
        db().interrupt(m_content->tableContentLoadInterrupt());
    co_await refreshObjects();
    setSelectedItem(item);

    switch (m_activeTab) {
    case ContentTab::content:
        co_await m_content->loadTableContent(*item, 0, false);
        break;
    case ContentTab::structure:
        co_await loadTableStructure(*item);
        break;
    case ContentTab::query:
        break;
    }
}
