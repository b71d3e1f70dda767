/*
 * Holds the construction, teardown and property setters of the workspace state. The setters go
 * through PropertyWrite, which stores the value and raises the signal of the property's group, so
 * writing the member directly would leave views stale. Error texts take a path of their own,
 * because a repeated failure has to notify again.
 */
#include "viewmodel/AppViewModel.h"

#include "viewmodel/PropertyWrite.h"

#include "database/DatabaseService.h"
#include "models/UserDataStore.h"

// The models receive a context onto this object while it is still being built, and the service is
// created last, so their constructors must not use the service. The store is held by plain pointer
// and not deleted here; a given one must outlive the workspace.
AppViewModel::AppViewModel(UserDataStore *store, QObject *parent)
    : QObject(parent), m_store(store ? store : UserDataStore::shared()),
      m_transfer(std::make_unique<TransferModel>(context())), m_content(std::make_unique<ContentModel>(context())),
      m_structure(std::make_unique<StructureModel>(context())),
      m_connections(std::make_unique<ConnectionModel>(context())), m_query(std::make_unique<QueryModel>(context())),
      m_db(std::make_unique<DatabaseService>())
{
}

AppViewModel::~AppViewModel()
{
    // Before the service goes, so no background read of the structure stores what it finds.
    m_structure->cancelBackgroundTasks();
}

// clang-format off
void AppViewModel::setIsConnected(bool v) { PropertyWrite::assign(this, m_isConnected, v, &AppViewModel::connectionChanged); }
void AppViewModel::setConnectedFileName(const QString &v) { PropertyWrite::assign(this, m_connectedFileName, v, &AppViewModel::connectionChanged); }
void AppViewModel::setCurrentConnectionConfig(const std::optional<SavedConnection> &v) { PropertyWrite::assign(this, m_currentConnectionConfig, v, &AppViewModel::connectionChanged); }
void AppViewModel::setDatabases(const QStringList &v) { PropertyWrite::assign(this, m_databases, v, &AppViewModel::connectionChanged); }
// Five setters share connectionChanged and each write notifies by itself, so a directly connected
// slot may still read earlier values of the other four.
void AppViewModel::setSelectedDatabase(const std::optional<QString> &v) { PropertyWrite::assign(this, m_selectedDatabase, v, &AppViewModel::connectionChanged); }
void AppViewModel::setTablesForDatabase(const QHash<QString, QStringList> &v) { PropertyWrite::assign(this, m_tablesForDatabase, v, &AppViewModel::objectListsChanged); }
void AppViewModel::setViewsForDatabase(const QHash<QString, QStringList> &v) { PropertyWrite::assign(this, m_viewsForDatabase, v, &AppViewModel::objectListsChanged); }
// Writes the item alone; the selected row index is not reset with it.
void AppViewModel::setSelectedItem(const std::optional<SidebarItem> &v) { PropertyWrite::assign(this, m_selectedItem, v, &AppViewModel::selectionChanged); }
void AppViewModel::setActiveTab(ContentTab v) { PropertyWrite::assign(this, m_activeTab, v, &AppViewModel::selectionChanged); }
void AppViewModel::setIsLoading(bool v) { PropertyWrite::assign(this, m_isLoading, v, &AppViewModel::activityChanged); }
void AppViewModel::setIsRunningQuery(bool v) { PropertyWrite::assign(this, m_isRunningQuery, v, &AppViewModel::activityChanged); }
void AppViewModel::setStatusMessage(const QString &v) { PropertyWrite::assign(this, m_statusMessage, v, &AppViewModel::messagesChanged); }
void AppViewModel::setSelectedRowIndex(const std::optional<int> &v) { PropertyWrite::assign(this, m_selectedRowIndex, v, &AppViewModel::selectionChanged); }
// clang-format on

void AppViewModel::setErrorMessage(const std::optional<QString> &v)
{
    // Clearing is no failure, so the serial stays, and clearing an already empty error notifies
    // nobody.
    if (!v) {
        PropertyWrite::assign(this, m_errorMessage, v, &AppViewModel::messagesChanged);
        return;
    }
    // A failure met again is news again: the user must see that this attempt failed too.
    ++m_errorSerial;
    // The serial advances before this write, so a slot on messagesChanged already reads the new
    // number. The same text set twice from the start gives serials 1 and 2 and two signals.
    PropertyWrite::assignAlways(this, m_errorMessage, v, &AppViewModel::messagesChanged);
}
