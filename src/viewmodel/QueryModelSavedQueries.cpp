/*
 * Opens SQL from the history or the saved queries in a tab, and maintains both lists. The loading
 * methods end in openQueryTextIntoTab, which switches schema first and picks the tab afterwards,
 * because the tabs may change during the wait. The methods that add, edit or delete one saved
 * query reload the list from the store, change that copy and hand it to publishSavedQueries, which
 * sorts it, puts it in the model and saves it. History changes skip that step and set the model's
 * list directly.
 */
#include "viewmodel/QueryModel.h"

#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"
#include "sql/Orderings.h"

#include <QDateTime>

#include <algorithm>

namespace {

// A schema name that is blank after trimming means no schema.
std::optional<QString> trimmedSchema(const std::optional<QString> &database)
{
    // For example, " main " becomes "main", while "  " and an absent name both give no schema.
    if (!database)
        return std::nullopt;
    const QString trimmed = database->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The iterator points into the caller's list, so it can be used to edit an entry in place, but
// must not be used once entries are added or removed.
QList<SavedQuery>::iterator findQuery(QList<SavedQuery> &queries, const QUuid &id)
{
    return std::find_if(queries.begin(), queries.end(), [&](const SavedQuery &query) { return query.id == id; });
}

} // namespace

Task<> QueryModel::openQueryText(QString sql, std::optional<QString> database, bool inNewTab)
{
    // "The selected tab" is the one selected now, at the click, not when the schema switch ends.
    const std::optional<int> index = selectedQueryTabIndex();
    // The tab is remembered by id rather than by index, because an index could point at another
    // tab after the wait. No id means that a new tab is added.
    const std::optional<QUuid> tabID =
        inNewTab || !index ? std::nullopt : std::optional<QUuid>(m_queryTabs.at(*index).id);
    co_await openQueryTextIntoTab(sql, database, tabID);
}

Task<> QueryModel::loadHistoryEntry(QueryHistoryEntry entry, bool inNewTab)
{
    co_await openQueryText(entry.sql, entry.database, inNewTab);
    // Set after the wait, so the message appears only once the text is in its tab.
    m_workspace.setStatusMessage(QStringLiteral("Loaded query from history"));
}

Task<> QueryModel::loadSavedQuery(SavedQuery query, bool inNewTab)
{
    co_await openQueryText(query.sql, query.database, inNewTab);
    m_workspace.setStatusMessage(QStringLiteral("Loaded saved query ") + query.name);
}

// The parameters are taken by value because the coroutine can suspend during the schema switch and
// still needs them afterwards.
Task<> QueryModel::openQueryTextIntoTab(QString sql, std::optional<QString> database, std::optional<QUuid> tabID)
{
    // A schema the open file does not have is ignored: the SQL is still worth opening.
    if (database && m_workspace.databases().contains(*database) && m_workspace.selectedDatabase() != database)
        co_await m_workspace.selectDatabase(*database);

    // Set directly: the mode switch would load what the Query mode shows, which opening a
    // text does not need.
    if (m_workspace.activeTab() != ContentTab::query)
        m_workspace.setActiveTab(ContentTab::query);

    // The tab named at the click, whatever the user selected while the schema switched; a tab
    // closed meanwhile gets a new one, so the opened SQL is never lost.
    if (tabID && queryTab(*tabID)) {
        setQueryTabText(*tabID, sql);
        setSelectedQueryTabID(*tabID);
    } else {
        addQueryTab(sql);
    }
}

Task<> QueryModel::loadHistoryEntryIntoTab(QueryHistoryEntry entry, std::optional<QUuid> tabID)
{
    co_await openQueryTextIntoTab(entry.sql, entry.database, tabID);
    m_workspace.setStatusMessage(QStringLiteral("Loaded query from history"));
}

Task<> QueryModel::loadSavedQueryIntoTab(SavedQuery query, std::optional<QUuid> tabID)
{
    co_await openQueryTextIntoTab(query.sql, query.database, tabID);
    m_workspace.setStatusMessage(QStringLiteral("Loaded saved query ") + query.name);
}

// Works on the stored history, not on the list in the model, so the model takes over whatever the
// store holds minus this entry. An unknown id removes nothing, but the list is still written back.
void QueryModel::deleteHistoryEntry(const QUuid &id)
{
    QList<QueryHistoryEntry> history = m_context.store().loadQueryHistory();
    history.removeIf([&](const QueryHistoryEntry &entry) { return entry.id == id; });
    setQueryHistory(history);
    m_context.store().saveQueryHistory(history);
    m_workspace.setStatusMessage(QStringLiteral("Deleted history entry"));
}

void QueryModel::trimHistory(int removingLast)
{
    // A negative number would make the resize below grow the list instead of shrinking it.
    if (removingLast <= 0)
        return;
    QList<QueryHistoryEntry> history = m_queryHistory;
    // Entries go from the end of the list. Removing 5 from a list of 3 is held at size 0. Only the
    // model's list changes here; the store is not written.
    history.resize(std::max<qsizetype>(0, history.size() - removingLast));
    setQueryHistory(history);
}

void QueryModel::saveQuery(const QString &name, const QString &group, const QString &sql,
                           const std::optional<QString> &database)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedSQL = sql.trimmed();
    // A name or text that is blank after trimming ends the call silently, with no status message.
    // A blank group is accepted.
    if (trimmedName.isEmpty() || trimmedSQL.isEmpty())
        return;

    SavedQuery query;
    query.name = trimmedName;
    query.sql = trimmedSQL;
    query.group = group.trimmed();
    query.database = trimmedSchema(database);
    query.createdAt = QDateTime::currentDateTimeUtc();
    // Copied from the creation time rather than read from the clock again, so a query that was
    // never edited has two equal times.
    query.updatedAt = query.createdAt;

    QList<SavedQuery> queries = m_context.store().loadSavedQueries();
    // Appended without looking for an equal name, so saving twice under one name gives two
    // entries.
    queries.append(query);
    publishSavedQueries(queries);
    m_workspace.setStatusMessage(QStringLiteral("Saved query ") + trimmedName);
}

void QueryModel::updateSavedQuery(const QUuid &id, const QString &name, const QString &group, const QString &sql,
                                  const std::optional<QString> &database)
{
    QList<SavedQuery> queries = m_context.store().loadSavedQueries();
    const auto query = findQuery(queries, id);
    if (query == queries.end())
        return;
    const QString trimmedName = name.trimmed();
    const QString trimmedSQL = sql.trimmed();
    if (trimmedName.isEmpty() || trimmedSQL.isEmpty())
        return;

    // Edits go through the iterator into the local list, so nothing is visible outside until it is
    // published. The id and creation time stay as they were.
    query->name = trimmedName;
    query->group = group.trimmed();
    query->sql = trimmedSQL;
    query->database = trimmedSchema(database);
    query->updatedAt = QDateTime::currentDateTimeUtc();
    publishSavedQueries(queries);
    m_workspace.setStatusMessage(QStringLiteral("Updated query ") + trimmedName);
}

// Changes only the SQL, the schema and the update time; the name and group are kept. An unknown id
// or blank SQL leaves everything as it was.
void QueryModel::replaceSavedQuerySQL(const QUuid &id, const QString &sql, const std::optional<QString> &database)
{
    QList<SavedQuery> queries = m_context.store().loadSavedQueries();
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
    m_workspace.setStatusMessage(QStringLiteral("Replaced saved query ") + queryName);
}

void QueryModel::deleteSavedQuery(const QUuid &id)
{
    QList<SavedQuery> queries = m_context.store().loadSavedQueries();
    const auto query = findQuery(queries, id);
    if (query == queries.end())
        return;
    // The name is copied first, because removing entries invalidates the iterator it is read
    // through.
    const QString queryName = query->name;
    queries.removeIf([&](const SavedQuery &candidate) { return candidate.id == id; });
    publishSavedQueries(queries);
    m_workspace.setStatusMessage(QStringLiteral("Deleted query ") + queryName);
}

void QueryModel::clearQueryHistory()
{
    setQueryHistory({});
    m_context.store().saveQueryHistory({});
    m_workspace.setStatusMessage(QStringLiteral("Cleared query history"));
}

// Unlike the edits above, this starts from the list in the model, so what the store holds is
// replaced by it.
void QueryModel::sortAndSaveSavedQueries()
{
    publishSavedQueries(m_savedQueries);
}

void QueryModel::publishSavedQueries(QList<SavedQuery> queries)
{
    // The sort is stable, so queries that the ordering treats as equal keep their relative order
    // from one save to the next. The model and the store get the same sorted list.
    std::stable_sort(queries.begin(), queries.end(), Orderings::savedQueryOrder);
    setSavedQueries(queries);
    m_context.store().saveSavedQueries(queries);
}
