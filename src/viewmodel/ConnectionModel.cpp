#include "viewmodel/ConnectionModel.h"

#include "viewmodel/PropertyWrite.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

ConnectionModel::ConnectionModel(WorkspaceContext context) : m_workspace(context.workspace()), m_context(context)
{
    UserDataStore &store = m_context.store();
    m_savedConnections = store.loadSavedConnections();
    m_connectionGroups = store.loadConnectionGroups();

    // Every workspace tab shares the one store: a save made by another tab reaches this one's
    // lists at once, so no tab later saves over it with a stale copy.
    connect(&store, &UserDataStore::savedConnectionsChanged, this, [this] {
        setSavedConnections(m_context.store().loadSavedConnections());
        setConnectionGroups(m_context.store().loadConnectionGroups());
    });
    connect(&store, &UserDataStore::connectionGroupsChanged, this,
            [this] { setConnectionGroups(m_context.store().loadConnectionGroups()); });
}

// clang-format off
void ConnectionModel::setSavedConnections(const QList<SavedConnection> &v) { PropertyWrite::assign(this, m_savedConnections, v, &ConnectionModel::savedConnectionsChanged); }
void ConnectionModel::setConnectionGroups(const QStringList &v) { PropertyWrite::assign(this, m_connectionGroups, v, &ConnectionModel::savedConnectionsChanged); }
// clang-format on
