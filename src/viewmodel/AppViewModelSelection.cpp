#include "viewmodel/AppViewModel.h"

#include "database/DatabaseService.h"

void AppViewModel::forgetShownItem()
{
    setSelectedItem(std::nullopt);
    m_content->setTableData(std::nullopt);
    m_structure->clearShownStructure();
    m_content->setTableFilterText(QString());
    m_content->setTableFilters({});
    m_content->setTableFilterJoinMode(TableFilterJoinMode::and_);
    m_content->setTableSortColumn(std::nullopt);
    m_content->setTableSortAscending(true);
    m_content->setTableContentScrollPosition(QPointF(0, 0));
    m_content->setContentNeedsRefresh(false);
}

Task<> AppViewModel::selectItem(SidebarItem item)
{
    setErrorMessage(std::nullopt);
    setSelectedItem(item);
    m_content->setTableData(std::nullopt);
    m_structure->clearShownStructure();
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
        co_await m_structure->loadAutocompleteColumns(item);
        break;
    case ContentTab::structure:
        co_await m_structure->loadTableStructure(item);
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
    // Lists the file would not give (another program holds it, say) end the refresh: the page or
    // the structure would wait for the same lock and report the same failure a second time.
    const quint64 failuresBefore = m_errorSerial;
    co_await refreshObjects();
    if (m_errorSerial != failuresBefore)
        co_return;
    setSelectedItem(item);

    switch (m_activeTab) {
    case ContentTab::content:
        co_await m_content->loadTableContent(*item, 0, false);
        break;
    case ContentTab::structure:
        co_await m_structure->loadTableStructure(*item);
        break;
    case ContentTab::query:
        break;
    }
}

Task<> AppViewModel::reloadAfterQueryChanges()
{
    // Columns, indexes and pages read before the change may describe the file as it was.
    m_structure->forgetReadStructures();
    if (m_selectedItem && m_content->tableData()) {
        m_content->setContentNeedsRefresh(true);
        // The index names a row of the page as shown; another record may stand there now.
        setSelectedRowIndex(std::nullopt);
    }
    if (!m_selectedDatabase)
        co_return;
    const quint64 epoch = m_connectionEpoch;
    const QString database = *m_selectedDatabase;
    // The sidebar is on screen in every mode, so its lists are read now; the status line is
    // the change's own.
    co_await loadObjects(database, false);
    if (m_connectionEpoch != epoch || m_selectedDatabase != database)
        co_return;

    if (m_selectedItem && m_selectedItem->database == database) {
        const auto &lists = m_selectedItem->kind == SidebarItem::Kind::table ? m_tablesForDatabase : m_viewsForDatabase;
        // A list that failed to load keeps the old one, which proves nothing.
        if (lists.contains(database) && !lists.value(database).contains(m_selectedItem->name))
            forgetShownItem();
    }
    const std::optional<SidebarItem> item = m_selectedItem;
    switch (m_activeTab) {
    case ContentTab::content:
        if (item && m_content->contentNeedsRefresh())
            co_await m_content->loadTableContent(*item, m_content->tableData() ? m_content->tableData()->page : 0, false);
        break;
    case ContentTab::structure:
        if (item)
            co_await m_structure->loadTableStructure(*item);
        break;
    case ContentTab::query:
        if (item)
            co_await m_structure->loadAutocompleteColumns(*item);
        if (m_activeTab == ContentTab::query)
            m_structure->scheduleAutocompleteWarmup();
        break;
    }
}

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
        if (!m_content->tableData() || m_content->contentNeedsRefresh()) {
            const bool preview = !m_content->tableData();
            co_await m_content->loadTableContent(item, m_content->tableData() ? m_content->tableData()->page : 0, preview);
        }
        break;
    }
}
