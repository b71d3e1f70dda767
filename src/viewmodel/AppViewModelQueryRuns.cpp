#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> s_cancelGraceMilliseconds = 5000;

} // namespace

bool AppViewModel::isQueryRunInProgress() const
{
    return m_queryRun->active;
}

std::shared_ptr<void> AppViewModel::beginQueryRun()
{
    QueryRun &run = *m_queryRun;
    ++run.number;
    run.active = true;
    run.cancelled = false;
    run.statement.reset();
    // Ends this run when the run's frame lets it go, however the frame ends (also when it is
    // dropped because the view model went away, so it holds no view-model pointer).
    return std::shared_ptr<void>(nullptr, [state = m_queryRun, number = run.number](void *) {
        if (state->number != number)
            return;
        state->active = false;
        state->statement.reset();
    });
}

void AppViewModel::setQueryCancelGraceMilliseconds(int milliseconds)
{
    s_cancelGraceMilliseconds = std::max(0, milliseconds);
}

int AppViewModel::queryCancelGraceMilliseconds()
{
    return s_cancelGraceMilliseconds;
}

void AppViewModel::cancelQuery()
{
    const std::shared_ptr<QueryRun> run = m_queryRun;
    if (!run->active) {
        setStatusMessage(QStringLiteral("No query was running"));
        return;
    }
    if (run->cancelled)
        return;
    run->cancelled = true;
    setStatusMessage(QStringLiteral("Canceling query\u2026"));
    // Only the run's own statement: a page load or a preload of this workspace goes on.
    db().interrupt(run->statement);

    const bool remote = m_currentConnectionConfig
                        && m_currentConnectionConfig->location == SavedConnection::Location::remoteSSH;
    if (!remote)
        return;
    // A remote statement can sit where the interrupt does not reach it (waiting for a lock, or
    // a helper that no longer reads); the session is ended rather than left running.
    QTimer::singleShot(queryCancelGraceMilliseconds(), this, [this, run, number = run->number] {
        if (!run->active || run->number != number)
            return;
        db().abort();
        setErrorMessage(QStringLiteral("The server did not stop the query within 5 seconds of Cancel, so the SSH "
                                       "session was ended. Reconnect to go on working with this file."));
    });
}

void AppViewModel::setQueryTabText(const QUuid &id, const QString &text)
{
    const std::optional<QueryTab> tab = queryTab(id);
    if (!tab)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    for (QueryTab &each : tabs) {
        if (each.id == id)
            each.text = text;
    }
    setQueryTabs(tabs);
}

Task<> AppViewModel::openQueryTextIntoTab(QString sql, std::optional<QString> database, std::optional<QUuid> tabID)
{
    // A schema the open file does not have is ignored: the SQL is still worth opening.
    if (database && m_databases.contains(*database) && m_selectedDatabase != database)
        co_await selectDatabase(*database);

    // Set directly: the mode switch would load what the Query mode shows, which opening a
    // text does not need.
    if (m_activeTab != ContentTab::query)
        setActiveTab(ContentTab::query);

    // The tab named at the click, whatever the user selected while the schema switched; a tab
    // closed meanwhile gets a new one, so the opened SQL is never lost.
    if (tabID && queryTab(*tabID)) {
        setQueryTabText(*tabID, sql);
        setSelectedQueryTabID(*tabID);
    } else {
        addQueryTab(sql);
    }
}

Task<> AppViewModel::loadHistoryEntryIntoTab(QueryHistoryEntry entry, std::optional<QUuid> tabID)
{
    co_await openQueryTextIntoTab(entry.sql, entry.database, tabID);
    setStatusMessage(QStringLiteral("Loaded query from history"));
}

Task<> AppViewModel::loadSavedQueryIntoTab(SavedQuery query, std::optional<QUuid> tabID)
{
    co_await openQueryTextIntoTab(query.sql, query.database, tabID);
    setStatusMessage(QStringLiteral("Loaded saved query ") + query.name);
}

void AppViewModel::clearQueryHistory()
{
    setQueryHistory({});
    store().saveQueryHistory({});
    setStatusMessage(QStringLiteral("Cleared query history"));
}
