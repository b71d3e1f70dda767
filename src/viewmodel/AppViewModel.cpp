#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"

AppViewModel::AppViewModel(UserDataStore *store, QObject *parent)
    : QObject(parent), m_store(store ? store : UserDataStore::shared()),
      m_transfer(std::make_unique<TransferModel>(*this)), m_query(std::make_unique<QueryModel>(*this)),
      m_db(std::make_unique<DatabaseService>())
{
    m_savedConnections = m_store->loadSavedConnections();
    m_connectionGroups = m_store->loadConnectionGroups();
    m_savedTableFilters = m_store->loadSavedTableFilters();

    // Every workspace tab shares the one store: a save made by another tab reaches this one's
    // lists at once, so no tab later saves over it with a stale copy.
    connect(m_store, &UserDataStore::savedConnectionsChanged, this, [this] {
        setSavedConnections(m_store->loadSavedConnections());
        setConnectionGroups(m_store->loadConnectionGroups());
    });
    connect(m_store, &UserDataStore::connectionGroupsChanged, this,
            [this] { setConnectionGroups(m_store->loadConnectionGroups()); });
    connect(m_store, &UserDataStore::savedTableFiltersChanged, this,
            [this] { setSavedTableFilters(m_store->loadSavedTableFilters()); });
}

AppViewModel::~AppViewModel()
{
    for (const auto &task : std::as_const(m_contentStructurePreloadTasks))
        task.cancel();
    for (const auto &task : std::as_const(m_queryAutocompleteWarmupTasks))
        task.cancel();
}

template <typename T>
void AppViewModel::assign(T &field, const T &value, void (AppViewModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

template <typename T>
void AppViewModel::assignAlways(T &field, const T &value, void (AppViewModel::*changed)())
{
    field = value;
    emit(this->*changed)();
}

// clang-format off
void AppViewModel::setIsConnected(bool v) { assign(m_isConnected, v, &AppViewModel::connectionChanged); }
void AppViewModel::setConnectedFileName(const QString &v) { assign(m_connectedFileName, v, &AppViewModel::connectionChanged); }
void AppViewModel::setCurrentConnectionConfig(const std::optional<SavedConnection> &v) { assign(m_currentConnectionConfig, v, &AppViewModel::connectionChanged); }
void AppViewModel::setSavedConnections(const QList<SavedConnection> &v) { assign(m_savedConnections, v, &AppViewModel::savedConnectionsChanged); }
void AppViewModel::setConnectionGroups(const QStringList &v) { assign(m_connectionGroups, v, &AppViewModel::savedConnectionsChanged); }
void AppViewModel::setDatabases(const QStringList &v) { assign(m_databases, v, &AppViewModel::connectionChanged); }
void AppViewModel::setSelectedDatabase(const std::optional<QString> &v) { assign(m_selectedDatabase, v, &AppViewModel::connectionChanged); }
void AppViewModel::setTablesForDatabase(const QHash<QString, QStringList> &v) { assign(m_tablesForDatabase, v, &AppViewModel::objectListsChanged); }
void AppViewModel::setViewsForDatabase(const QHash<QString, QStringList> &v) { assign(m_viewsForDatabase, v, &AppViewModel::objectListsChanged); }
void AppViewModel::setQueryAutocompleteColumnsByItemID(const QHash<QString, QStringList> &v) { assign(m_queryAutocompleteColumnsByItemID, v, &AppViewModel::editableMetadataChanged); }
void AppViewModel::setQueryEditableStructuresByItemID(const QHash<QString, QList<ColumnInfo>> &v) { assignAlways(m_queryEditableStructuresByItemID, v, &AppViewModel::editableMetadataChanged); }
void AppViewModel::setQueryEditableIndexesByItemID(const QHash<QString, QList<IndexInfo>> &v) { assign(m_queryEditableIndexesByItemID, v, &AppViewModel::editableMetadataChanged); }
void AppViewModel::setSelectedItem(const std::optional<SidebarItem> &v) { assign(m_selectedItem, v, &AppViewModel::selectionChanged); }
void AppViewModel::setActiveTab(ContentTab v) { assign(m_activeTab, v, &AppViewModel::selectionChanged); }
void AppViewModel::setTableData(const std::optional<TableData> &v) { assignAlways(m_tableData, v, &AppViewModel::tableDataChanged); }
void AppViewModel::setTableStructure(const QList<ColumnInfo> &v) { assignAlways(m_tableStructure, v, &AppViewModel::structureChanged); }
void AppViewModel::setTableIndexes(const QList<IndexInfo> &v) { assign(m_tableIndexes, v, &AppViewModel::structureChanged); }
void AppViewModel::setTableForeignKeys(const QList<ForeignKeyInfo> &v) { assign(m_tableForeignKeys, v, &AppViewModel::structureChanged); }
void AppViewModel::setTableDetails(const std::optional<TableDetails> &v) { assignAlways(m_tableDetails, v, &AppViewModel::structureChanged); }
void AppViewModel::setTableFilterText(const QString &v) { assign(m_tableFilterText, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setTableFilters(const QList<TableFilterRule> &v) { assign(m_tableFilters, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setTableFilterJoinMode(TableFilterJoinMode v) { assign(m_tableFilterJoinMode, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setTableSortColumn(const std::optional<QString> &v) { assign(m_tableSortColumn, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setTableSortAscending(bool v) { assign(m_tableSortAscending, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setTableContentScrollPosition(const QPointF &v) { assign(m_tableContentScrollPosition, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setContentNeedsRefresh(bool v) { assign(m_contentNeedsRefresh, v, &AppViewModel::tableQueryChanged); }
void AppViewModel::setSavedTableFilters(const QList<SavedTableFilter> &v) { assign(m_savedTableFilters, v, &AppViewModel::savedTableFiltersChanged); }
void AppViewModel::setIsLoading(bool v) { assign(m_isLoading, v, &AppViewModel::activityChanged); }
void AppViewModel::setIsRunningQuery(bool v) { assign(m_isRunningQuery, v, &AppViewModel::activityChanged); }
void AppViewModel::setErrorMessage(const std::optional<QString> &v) { assign(m_errorMessage, v, &AppViewModel::messagesChanged); }
void AppViewModel::setStatusMessage(const QString &v) { assign(m_statusMessage, v, &AppViewModel::messagesChanged); }
void AppViewModel::setSelectedRowIndex(const std::optional<int> &v) { assign(m_selectedRowIndex, v, &AppViewModel::selectionChanged); }
// clang-format on
