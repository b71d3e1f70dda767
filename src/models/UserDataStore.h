#pragma once

#include "models/QueryHistoryEntry.h"
#include "models/SavedConnection.h"
#include "models/SavedQuery.h"
#include "models/SavedTableFilter.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

// The user's five lists (saved connections, connection groups, saved queries, saved table
// filters, query history), kept in the application settings.
//
// The application uses one store for the whole process, shared(): every workspace tab reads
// and writes the same in-memory lists, so a save from one tab can never overwrite what
// another tab saved with a stale copy. Each list is read from the settings on first use;
// each save replaces the list in memory, writes it to the settings at once and emits the
// list's change signal so other tabs can pick it up.
//
// A stored list that cannot be decoded loads as empty, but its raw stored value is kept under
// "<key>.unreadable" before the first save replaces it, so the user's data is never lost to a
// format problem. An existing side copy is never overwritten.
class UserDataStore : public QObject {
    Q_OBJECT

public:
    explicit UserDataStore(QObject *parent = nullptr);
    ~UserDataStore() override;

    // The process-wide store; created on first use, on the thread that first asks for it
    // (the GUI thread in the application).
    static UserDataStore *shared();

    QList<SavedConnection> loadSavedConnections();
    void saveSavedConnections(const QList<SavedConnection> &connections);

    // The stored groups followed by any further groups that saved connections name.
    QStringList loadConnectionGroups();
    // Stores the names trimmed, without blanks or repeats.
    void saveConnectionGroups(const QStringList &groups);

    QList<SavedQuery> loadSavedQueries();
    void saveSavedQueries(const QList<SavedQuery> &queries);

    QList<SavedTableFilter> loadSavedTableFilters();
    void saveSavedTableFilters(const QList<SavedTableFilter> &filters);

    QList<QueryHistoryEntry> loadQueryHistory();
    void saveQueryHistory(const QList<QueryHistoryEntry> &entries);

signals:
    void savedConnectionsChanged();
    void connectionGroupsChanged();
    void savedQueriesChanged();
    void savedTableFiltersChanged();
    void queryHistoryChanged();

private:
    template <typename Record>
    struct CachedList {
        std::optional<QList<Record>> records; // empty until first read from the settings
        // The stored value as read, when it failed to decode; kept aside by the next save.
        std::optional<QVariant> unreadableValue;
    };

    template <typename Record>
    QList<Record> &ensureLoaded(CachedList<Record> &cache, const QString &key);
    template <typename Record>
    void store(CachedList<Record> &cache, const QString &key, const QList<Record> &records);

    QStringList &ensureGroupsLoaded();

    CachedList<SavedConnection> m_connections;
    CachedList<SavedQuery> m_queries;
    CachedList<SavedTableFilter> m_tableFilters;
    CachedList<QueryHistoryEntry> m_history;
    std::optional<QStringList> m_groups;
    std::optional<QVariant> m_unreadableGroups;
};
