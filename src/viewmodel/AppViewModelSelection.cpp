#include "viewmodel/AppViewModel.h"

bool AppViewModel::isSelectedItem(const SidebarItem &item) const
{
    return m_selectedItem && m_selectedItem->id() == item.id();
}

Task<> AppViewModel::switchContentTab(ContentTab tab)
{
    if (tab != ContentTab::query)
        m_structure->cancelAutocompleteWarmups();
    setActiveTab(tab);
    if (!m_selectedItem)
        co_return;
    const SidebarItem item = *m_selectedItem;

    switch (tab) {
    case ContentTab::query:
        co_await m_structure->loadAutocompleteColumns(item);
        m_structure->scheduleAutocompleteWarmup();
        break;
    case ContentTab::structure: {
        const bool shown = !m_structure->tableStructure().isEmpty() && m_structure->tableDetails()
                           && (item.kind == SidebarItem::Kind::view
                               || m_structure->queryEditableIndexesByItemID().contains(item.id()));
        if (!shown)
            co_await m_structure->loadTableStructure(item);
        break;
    }
    case ContentTab::content:
        if (!m_tableData || m_contentNeedsRefresh) {
            const bool preview = !m_tableData;
            co_await loadTableContent(item, m_tableData ? m_tableData->page : 0, preview);
        }
        break;
    }
}
