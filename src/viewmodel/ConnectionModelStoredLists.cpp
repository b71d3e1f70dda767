/*
 * Edits the stored connection list and its group list for one workspace tab. An operation loads a
 * fresh list from the shared store, changes that copy, puts it in this model and saves the whole
 * list back, so edits saved by other tabs are kept. Group changes end in publishConnectionGroups,
 * which also gathers the groups that stored connections name. For that reason connection edits
 * have to be saved before groups are published.
 */
#include "viewmodel/ConnectionModel.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QSet>

#include <algorithm>

namespace {

// Gives an iterator into the caller's own list, so writing through it edits that list in place. It
// is end() when no connection has the id, and must not be used once the list is resized.
QList<SavedConnection>::iterator findConnection(QList<SavedConnection> &connections, const QUuid &id)
{
    return std::find_if(connections.begin(), connections.end(),
                        [&](const SavedConnection &connection) { return connection.id == id; });
}

} // namespace

// ---- Saved connections and groups ----
//
// The group list in memory may hold a connection's group text untrimmed next to its trimmed
// form; the store keeps only trimmed names, each once. The store reloads this tab's group list
// whenever connections or groups are saved, so an operation that removes or reorders groups
// holds its own list across the connection save and publishes that.

void ConnectionModel::saveConnection(const SavedConnection &connection)
{
    SavedConnection saved = connection;
    // Only an empty schema is filled in; a schema of blanks is kept as the user typed it.
    if (saved.database.isEmpty())
        saved.database = QStringLiteral("main");

    QList<SavedConnection> connections = m_context.store().loadSavedConnections();
    if (const auto existing = findConnection(connections, saved.id); existing != connections.end())
        *existing = saved;
    else
        connections.append(saved);
    // The model is set before the store, so when the save makes this tab reload, an equal list
    // emits no second change signal.
    setSavedConnections(connections);
    m_context.store().saveSavedConnections(connections);

    if (!saved.group.trimmed().isEmpty())
        addConnectionGroup(saved.group);
    else
        syncConnectionGroups();
}

void ConnectionModel::addConnectionGroup(const QString &name)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return;
    QStringList groups = m_context.store().loadConnectionGroups();
    // A name already listed keeps its place, and publishing still runs to pick up groups that only
    // connections name. The comparison is case-sensitive.
    if (!groups.contains(trimmedName))
        groups.append(trimmedName);
    publishConnectionGroups(groups);
}

void ConnectionModel::syncConnectionGroups()
{
    publishConnectionGroups(m_context.store().loadConnectionGroups());
}

void ConnectionModel::publishConnectionGroups(QStringList groups)
{
    // Reads the stored connections, not this model's copy. With groups A, B and connections in B
    // and C, the result is A, B, C: the first occurrence fixes the position.
    for (const SavedConnection &connection : m_context.store().loadSavedConnections()) {
        if (!connection.group.isEmpty())
            groups.append(connection.group);
    }
    QStringList unique;
    QSet<QString> seen;
    for (const QString &group : std::as_const(groups)) {
        if (!seen.contains(group)) {
            seen.insert(group);
            unique.append(group);
        }
    }
    setConnectionGroups(unique);
    m_context.store().saveConnectionGroups(unique);
}

void ConnectionModel::deleteConnection(const QUuid &id)
{
    QList<SavedConnection> connections = m_context.store().loadSavedConnections();
    connections.removeIf([&](const SavedConnection &connection) { return connection.id == id; });
    setSavedConnections(connections);
    m_context.store().saveSavedConnections(connections);
    syncConnectionGroups();
}

void ConnectionModel::setGroup(const std::optional<QString> &group, const QUuid &connectionID)
{
    QList<SavedConnection> connections = m_context.store().loadSavedConnections();
    const auto connection = findConnection(connections, connectionID);
    // An unknown id leaves both lists unsaved.
    if (connection == connections.end())
        return;
    const QString newGroup = group ? group->trimmed() : QString();
    connection->group = newGroup;
    setSavedConnections(connections);
    m_context.store().saveSavedConnections(connections);

    if (!newGroup.isEmpty())
        addConnectionGroup(newGroup);
    else
        syncConnectionGroups();
}

void ConnectionModel::moveGroup(const QString &group, const QString &before)
{
    const QString moving = group.trimmed();
    const QString target = before.trimmed();
    if (moving.isEmpty() || target.isEmpty() || moving == target)
        return;
    QStringList groups = m_context.store().loadConnectionGroups();
    const qsizetype from = groups.indexOf(moving);
    const qsizetype to = groups.indexOf(target);
    if (from < 0 || to < 0)
        return;
    // Moving takes the item out first, which shifts later items left by one. In A, B, C, moving A
    // before C has from 0 and to 2, so it goes to 1 and gives B, A, C; moving C before A goes to 0
    // unchanged.
    groups.move(from, to < from ? to : to - 1);
    publishConnectionGroups(groups);
}

void ConnectionModel::deleteConnectionGroup(const QString &name)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return;
    QStringList groups = m_context.store().loadConnectionGroups();
    groups.removeAll(trimmedName);

    QList<SavedConnection> connections = m_context.store().loadSavedConnections();
    // Clearing the connections and saving them comes before publishing, which would otherwise
    // append the deleted name again from a connection still holding it.
    for (SavedConnection &connection : connections) {
        if (connection.group == trimmedName)
            connection.group.clear();
    }
    setSavedConnections(connections);
    m_context.store().saveSavedConnections(connections);
    publishConnectionGroups(groups);
}
