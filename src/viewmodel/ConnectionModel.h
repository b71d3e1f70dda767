#pragma once

#include "models/SavedConnection.h"
#include "viewmodel/WorkspaceContext.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <optional>

class AppViewModel;

// The connection screen's side of one workspace tab: the saved connections and their groups,
// kept in step with the shared store, and the operations that edit them. Owned by the tab's
// AppViewModel and living on the GUI thread as it does; opening a connection is the workspace's.
// A write of an equal value emits nothing.
class ConnectionModel : public QObject {
    Q_OBJECT

public:
    explicit ConnectionModel(WorkspaceContext context);

    // ---- Properties ----
    QList<SavedConnection> savedConnections() const { return m_savedConnections; }
    QStringList connectionGroups() const { return m_connectionGroups; }

    void setSavedConnections(const QList<SavedConnection> &value);
    void setConnectionGroups(const QStringList &value);

    // ---- Saved connections and groups (ConnectionModelStoredLists.cpp) ----
    // As with the saved queries, each change starts from the shared store's list and saves the
    // whole list back. None of them writes a status text.

    // Replaces the connection with the same id in place, else appends it; an empty schema
    // becomes "main". Its group joins the group list.
    void saveConnection(const SavedConnection &connection);
    void addConnectionGroup(const QString &name);
    // Keeps the group list in order and adds, at the end, the groups only connections name.
    // Groups are never dropped here; the store keeps the names trimmed and each once.
    void syncConnectionGroups();
    void deleteConnection(const QUuid &id);
    // An absent or blank group makes the connection ungrouped; the group it left stays.
    void setGroup(const std::optional<QString> &group, const QUuid &connectionID);
    // Places the group immediately before the other one.
    void moveGroup(const QString &group, const QString &before);
    // Its connections become ungrouped.
    void deleteConnectionGroup(const QString &name);

signals:
    void savedConnectionsChanged(); // savedConnections, connectionGroups

protected:
    void publishConnectionGroups(QStringList groups);

private:

    AppViewModel &m_workspace;
    WorkspaceContext m_context;

    QList<SavedConnection> m_savedConnections;
    QStringList m_connectionGroups;
};
