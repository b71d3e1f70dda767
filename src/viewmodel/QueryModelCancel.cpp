#include "viewmodel/QueryModel.h"

#include "viewmodel/AppViewModel.h"

#include "database/DatabaseService.h"
#include "models/UserDataStore.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> s_cancelGraceMilliseconds = 5000;

} // namespace

bool QueryModel::isQueryRunInProgress() const
{
    return m_queryRun->active;
}

bool QueryModel::isRunStatementStarted() const
{
    return m_queryRun->statement && m_queryRun->statement->hasStarted();
}

bool QueryModel::isRunWriting() const
{
    return m_queryRun->active && m_queryRun->writes;
}

std::shared_ptr<void> QueryModel::beginQueryRun()
{
    QueryRun &run = *m_queryRun;
    ++run.number;
    run.active = true;
    run.cancelled = false;
    run.writes = false;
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

void QueryModel::setQueryCancelGraceMilliseconds(int milliseconds)
{
    s_cancelGraceMilliseconds = std::max(0, milliseconds);
}

int QueryModel::queryCancelGraceMilliseconds()
{
    return s_cancelGraceMilliseconds;
}

void QueryModel::cancelQuery()
{
    const std::shared_ptr<QueryRun> run = m_queryRun;
    if (!run->active) {
        m_workspace.setStatusMessage(QStringLiteral("No query was running"));
        return;
    }
    if (run->cancelled)
        return;
    run->cancelled = true;
    m_workspace.setStatusMessage(QStringLiteral("Canceling query\u2026"));
    // Only the run's own statement: a page load or a preload of this workspace goes on.
    m_context.db().interrupt(run->statement);

    const bool remote = m_workspace.currentConnectionConfig()
                        && m_workspace.currentConnectionConfig()->location == SavedConnection::Location::remoteSSH;
    if (!remote)
        return;
    // A remote statement can sit where the interrupt does not reach it (waiting for a lock, or
    // a helper that no longer reads); the session is ended rather than left running.
    QTimer::singleShot(queryCancelGraceMilliseconds(), this, [this, run, number = run->number] {
        if (!run->active || run->number != number)
            return;
        m_context.db().abort();
        m_workspace.setErrorMessage(QStringLiteral("The server did not stop the query within 5 seconds of Cancel, so the SSH "
                                       "session was ended. Reconnect to go on working with this file."));
    });
}
