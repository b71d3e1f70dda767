/*
 * Keeps the saved connections and their group names in step, in memory and in the store.
 * Connection edits save the connections first and then pass through publishConnectionGroups, which
 * rebuilds the group list from the names it is given plus those the stored connections use. That
 * order matters, because the rebuild reads connections from the store and would otherwise work
 * from their old groups.
 */
#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"

#include <QSet>

#include <algorithm>

namespace {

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

void AppViewModel::saveConnection(const SavedConnection &connection)
{
    SavedConnection saved = connection;
    // Only an empty schema is filled in; a schema of blanks is kept as the user typed it.
    if (saved.database.isEmpty())
        saved.database = QStringLiteral("main");

    QList<SavedConnection> connections = store().loadSavedConnections();
    // The id decides between replacing and adding: a known id is overwritten in its place, so the
    // connection keeps its position, and an unknown one goes to the end.
    if (const auto existing = findConnection(connections, saved.id); existing != connections.end())
        *existing = saved;
    else
        connections.append(saved);
    setSavedConnections(connections);
    store().saveSavedConnections(connections);

    if (!saved.group.trimmed().isEmpty())
        addConnectionGroup(saved.group);
    else
        syncConnectionGroups();
}

void AppViewModel::addConnectionGroup(const QString &name)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return;
    QStringList groups = store().loadConnectionGroups();
    if (!groups.contains(trimmedName))
        groups.append(trimmedName);
    publishConnectionGroups(groups);
}

// Starting from the stored names keeps groups that no connection uses, so deleting the last
// connection of a stored group leaves the group listed.
void AppViewModel::syncConnectionGroups()
{
    publishConnectionGroups(store().loadConnectionGroups());
}

void AppViewModel::publishConnectionGroups(QStringList groups)
{
    for (const SavedConnection &connection : store().loadSavedConnections()) {
        if (!connection.group.isEmpty())
            groups.append(connection.group);
    }
    // The list keeps the order of first appearance and the set only answers lookups. Given Work,
    // Home and connections in Home and Lab, the result is Work, Home, Lab.
    QStringList unique;
    QSet<QString> seen;
    for (const QString &group : std::as_const(groups)) {
        if (!seen.contains(group)) {
            seen.insert(group);
            unique.append(group);
        }
    }
    setConnectionGroups(unique);
    store().saveConnectionGroups(unique);
}

void AppViewModel::deleteConnection(const QUuid &id)
{
    QList<SavedConnection> connections = store().loadSavedConnections();
    connections.removeIf([&](const SavedConnection &connection) { return connection.id == id; });
    setSavedConnections(connections);
    store().saveSavedConnections(connections);
    syncConnectionGroups();
}

void AppViewModel::setGroup(const std::optional<QString> &group, const QUuid &connectionID)
{
    QList<SavedConnection> connections = store().loadSavedConnections();
    const auto connection = findConnection(connections, connectionID);
    if (connection == connections.end())
        return;
    // No group and a blank group both become the empty string, which means ungrouped.
    const QString newGroup = group ? group->trimmed() : QString();
    connection->group = newGroup;
    setSavedConnections(connections);
    store().saveSavedConnections(connections);

    if (!newGroup.isEmpty())
        addConnectionGroup(newGroup);
    else
        syncConnectionGroups();
}

void AppViewModel::moveGroup(const QString &group, const QString &before)
{
    const QString moving = group.trimmed();
    const QString target = before.trimmed();
    if (moving.isEmpty() || target.isEmpty() || moving == target)
        return;
    QStringList groups = store().loadConnectionGroups();
    const qsizetype from = groups.indexOf(moving);
    const qsizetype to = groups.indexOf(target);
    if (from < 0 || to < 0)
        return;
    // The destination counts positions after the moved name is taken out, so a target further down
    // has slid up by one. In A, B, C, D, moving A before D gives move(0, 2) and B, C, A, D; moving
    // D before B gives move(3, 1) and A, D, B, C.
    groups.move(from, to < from ? to : to - 1);
    publishConnectionGroups(groups);
}

void AppViewModel::deleteConnectionGroup(const QString &name)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return;
    QStringList groups = store().loadConnectionGroups();
    groups.removeAll(trimmedName);

    QList<SavedConnection> connections = store().loadSavedConnections();
    for (SavedConnection &connection : connections) {
        if (connection.group == trimmedName)
            connection.group.clear();
    }
    setSavedConnections(connections);
    // The cleared connections must be stored before the groups are published: one still stored
    // under the deleted name would add it back.
    store().saveSavedConnections(connections);
    publishConnectionGroups(groups);
}
