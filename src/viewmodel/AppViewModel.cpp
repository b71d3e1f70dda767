#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"
#include "sql/ValueValidator.h"

AppViewModel::AppViewModel(UserDataStore *store, QObject *parent)
    : QObject(parent), m_store(store ? store : UserDataStore::shared()),
      m_transfer(std::make_unique<TransferModel>(*this)), m_content(std::make_unique<ContentModel>(*this)),
      m_structure(std::make_unique<StructureModel>(*this)),
      m_connections(std::make_unique<ConnectionModel>(*this)),
      m_db(std::make_unique<DatabaseService>())
{
    resetQueryTabs();
    m_savedQueries = m_store->loadSavedQueries();
    m_queryHistory = m_store->loadQueryHistory();

    // Every workspace tab shares the one store: a save made by another tab reaches this one's
    // lists at once, so no tab later saves over it with a stale copy.
    connect(m_store, &UserDataStore::savedQueriesChanged, this,
            [this] { setSavedQueries(m_store->loadSavedQueries()); });
    connect(m_store, &UserDataStore::queryHistoryChanged, this,
            [this] { setQueryHistory(m_store->loadQueryHistory()); });
}

AppViewModel::~AppViewModel()
{
    // Before the service goes, so no background read of the structure stores what it finds.
    m_structure->cancelBackgroundTasks();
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

void AppViewModel::resetQueryTabs()
{
    QList<QueryTab> tabs(1);
    tabs.first().title = QStringLiteral("Query 1");
    setQueryTabs(tabs);
    setSelectedQueryTabID(m_queryTabs.isEmpty() ? std::nullopt : std::optional<QUuid>(m_queryTabs.first().id));
}

// ---- For the views: the validator's row rules and the text a run takes ----

QMap<QString, QString> AppViewModel::validateRowValues(const QMap<QString, QString> &values,
                                                       const QList<ColumnInfo> &structure)
{
    return ValueValidator::validateRowValues(values, structure);
}

QMap<QString, QString> AppViewModel::initialRowValues(const QStringList &columns, const QStringList &row,
                                                      const QList<ColumnInfo> &structure)
{
    return ValueValidator::initialRowValues(columns, row, structure);
}

std::optional<QString> AppViewModel::selectedOrWholeSQL(const QString &text,
                                                        std::optional<std::pair<qsizetype, qsizetype>> selection)
{
    const bool selected = selection && selection->first >= 0 && selection->second >= 1
        && selection->first <= text.size() - selection->second;
    const QString taken = (selected ? text.mid(selection->first, selection->second) : text).trimmed();
    if (taken.isEmpty())
        return std::nullopt;
    return taken;
}

// clang-format off
void AppViewModel::setIsConnected(bool v) { assign(m_isConnected, v, &AppViewModel::connectionChanged); }
void AppViewModel::setConnectedFileName(const QString &v) { assign(m_connectedFileName, v, &AppViewModel::connectionChanged); }
void AppViewModel::setCurrentConnectionConfig(const std::optional<SavedConnection> &v) { assign(m_currentConnectionConfig, v, &AppViewModel::connectionChanged); }
void AppViewModel::setDatabases(const QStringList &v) { assign(m_databases, v, &AppViewModel::connectionChanged); }
void AppViewModel::setSelectedDatabase(const std::optional<QString> &v) { assign(m_selectedDatabase, v, &AppViewModel::connectionChanged); }
void AppViewModel::setTablesForDatabase(const QHash<QString, QStringList> &v) { assign(m_tablesForDatabase, v, &AppViewModel::objectListsChanged); }
void AppViewModel::setViewsForDatabase(const QHash<QString, QStringList> &v) { assign(m_viewsForDatabase, v, &AppViewModel::objectListsChanged); }
void AppViewModel::setSelectedItem(const std::optional<SidebarItem> &v) { assign(m_selectedItem, v, &AppViewModel::selectionChanged); }
void AppViewModel::setActiveTab(ContentTab v) { assign(m_activeTab, v, &AppViewModel::selectionChanged); }
void AppViewModel::setQueryTabs(const QList<QueryTab> &v) { assignAlways(m_queryTabs, v, &AppViewModel::queryTabsChanged); }
void AppViewModel::setSelectedQueryTabID(const std::optional<QUuid> &v) { assign(m_selectedQueryTabID, v, &AppViewModel::queryTabsChanged); }
void AppViewModel::setQueryHistory(const QList<QueryHistoryEntry> &v) { assign(m_queryHistory, v, &AppViewModel::queryHistoryChanged); }
void AppViewModel::setSavedQueries(const QList<SavedQuery> &v) { assign(m_savedQueries, v, &AppViewModel::savedQueriesChanged); }
void AppViewModel::setIsLoading(bool v) { assign(m_isLoading, v, &AppViewModel::activityChanged); }
void AppViewModel::setIsRunningQuery(bool v) { assign(m_isRunningQuery, v, &AppViewModel::activityChanged); }
void AppViewModel::setErrorMessage(const std::optional<QString> &v) { assign(m_errorMessage, v, &AppViewModel::messagesChanged); }
void AppViewModel::setStatusMessage(const QString &v) { assign(m_statusMessage, v, &AppViewModel::messagesChanged); }
void AppViewModel::setSelectedRowIndex(const std::optional<int> &v) { assign(m_selectedRowIndex, v, &AppViewModel::selectionChanged); }
void AppViewModel::setPendingProductionQueryWarning(const std::optional<ProductionQueryWarning> &v) { assignAlways(m_pendingProductionQueryWarning, v, &AppViewModel::productionWarningChanged); }
// clang-format on
