/*
 * Opens stored query text in query tabs and edits the history and saved-query lists, both in
 * memory and in the store. The saved-query edits share one path: load the stored list, change a
 * local copy, then hand it to publishSavedQueries, which sorts, shows and saves it. Starting from
 * the store keeps entries saved since the list in memory was filled. An edit whose id is not
 * found, or whose required text is blank after trimming, ends with no write and no status message.
 */
#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"
#include "sql/Orderings.h"

#include <QDateTime>

#include <algorithm>

namespace {

// A schema name that is blank after trimming means no schema.
std::optional<QString> trimmedSchema(const std::optional<QString> &database)
{
    if (!database)
        return std::nullopt;
    const QString trimmed = database->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QList<SavedQuery>::iterator findQuery(QList<SavedQuery> &queries, const QUuid &id)
{
    return std::find_if(queries.begin(), queries.end(), [&](const SavedQuery &query) { return query.id == id; });
}

} // namespace

Task<> AppViewModel::openQueryText(QString sql, std::optional<QString> database, bool inNewTab)
{
    // "The selected tab" is the one selected now, at the click, not when the schema switch ends.
    const std::optional<int> index = selectedQueryTabIndex();
    // The index becomes an id before the wait, because positions shift when tabs close: with index
    // 2 selected and tab 0 closed meanwhile, index 2 would mean another tab, while the id still
    // names the same one.
    const std::optional<QUuid> tabID =
        inNewTab || !index ? std::nullopt : std::optional<QUuid>(m_queryTabs.at(*index).id);
    co_await openQueryTextIntoTab(sql, database, tabID);
}

Task<> AppViewModel::loadHistoryEntry(QueryHistoryEntry entry, bool inNewTab)
{
    co_await openQueryText(entry.sql, entry.database, inNewTab);
    setStatusMessage(QStringLiteral("Loaded query from history"));
}

// The query is taken by value because its name is read again after the wait, when the caller's
// object may be gone.
Task<> AppViewModel::loadSavedQuery(SavedQuery query, bool inNewTab)
{
    co_await openQueryText(query.sql, query.database, inNewTab);
    setStatusMessage(QStringLiteral("Loaded saved query ") + query.name);
}

void AppViewModel::deleteHistoryEntry(const QUuid &id)
{
    QList<QueryHistoryEntry> history = store().loadQueryHistory();
    history.removeIf([&](const QueryHistoryEntry &entry) { return entry.id == id; });
    setQueryHistory(history);
    store().saveQueryHistory(history);
    setStatusMessage(QStringLiteral("Deleted history entry"));
}

void AppViewModel::trimHistory(int removingLast)
{
    if (removingLast <= 0)
        return;
    QList<QueryHistoryEntry> history = m_queryHistory;
    // Clamped at zero because a list cannot have a negative size: removing 5 of 3 entries leaves
    // 0. Entries go from the end, so the front of the list stays.
    history.resize(std::max<qsizetype>(0, history.size() - removingLast));
    setQueryHistory(history);
}

// Appends without comparing names, so saving the same name twice gives two entries.
void AppViewModel::saveQuery(const QString &name, const QString &group, const QString &sql,
                             const std::optional<QString> &database)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedSQL = sql.trimmed();
    if (trimmedName.isEmpty() || trimmedSQL.isEmpty())
        return;

    SavedQuery query;
    query.name = trimmedName;
    query.sql = trimmedSQL;
    query.group = group.trimmed();
    query.database = trimmedSchema(database);
    query.createdAt = QDateTime::currentDateTimeUtc();
    // Copied from createdAt rather than read from the clock again, so a query that was never
    // edited has two equal times.
    query.updatedAt = query.createdAt;

    QList<SavedQuery> queries = store().loadSavedQueries();
    queries.append(query);
    publishSavedQueries(queries);
    setStatusMessage(QStringLiteral("Saved query ") + trimmedName);
}

void AppViewModel::updateSavedQuery(const QUuid &id, const QString &name, const QString &group, const QString &sql,
                                    const std::optional<QString> &database)
{
    QList<SavedQuery> queries = store().loadSavedQueries();
    const auto query = findQuery(queries, id);
    if (query == queries.end())
        return;
    const QString trimmedName = name.trimmed();
    const QString trimmedSQL = sql.trimmed();
    if (trimmedName.isEmpty() || trimmedSQL.isEmpty())
        return;

    query->name = trimmedName;
    query->group = group.trimmed();
    query->sql = trimmedSQL;
    query->database = trimmedSchema(database);
    query->updatedAt = QDateTime::currentDateTimeUtc();
    publishSavedQueries(queries);
    setStatusMessage(QStringLiteral("Updated query ") + trimmedName);
}

void AppViewModel::replaceSavedQuerySQL(const QUuid &id, const QString &sql, const std::optional<QString> &database)
{
    QList<SavedQuery> queries = store().loadSavedQueries();
    const auto query = findQuery(queries, id);
    if (query == queries.end())
        return;
    const QString trimmedSQL = sql.trimmed();
    if (trimmedSQL.isEmpty())
        return;

    query->sql = trimmedSQL;
    query->database = trimmedSchema(database);
    query->updatedAt = QDateTime::currentDateTimeUtc();
    const QString queryName = query->name;
    publishSavedQueries(queries);
    setStatusMessage(QStringLiteral("Replaced saved query ") + queryName);
}

void AppViewModel::deleteSavedQuery(const QUuid &id)
{
    QList<SavedQuery> queries = store().loadSavedQueries();
    const auto query = findQuery(queries, id);
    if (query == queries.end())
        return;
    // The name is copied before the removal, which invalidates the iterator it is read through.
    const QString queryName = query->name;
    queries.removeIf([&](const SavedQuery &candidate) { return candidate.id == id; });
    publishSavedQueries(queries);
    setStatusMessage(QStringLiteral("Deleted query ") + queryName);
}

// Starts from the list in memory, unlike the edits above, so that list replaces the stored one.
void AppViewModel::sortAndSaveSavedQueries()
{
    publishSavedQueries(m_savedQueries);
}

// Takes its own copy, so sorting leaves the caller's list and iterators alone. The stable sort
// keeps queries that compare equal in their previous order, and the same sorted list is both shown
// and saved.
void AppViewModel::publishSavedQueries(QList<SavedQuery> queries)
{
    std::stable_sort(queries.begin(), queries.end(), Orderings::savedQueryOrder);
    setSavedQueries(queries);
    store().saveSavedQueries(queries);
}
