/*
 * Forwards every call to the one AppViewModel the context points at, which must outlive it;
 * nothing is cached, so a caller gets the service, store and epoch as they stand at that moment.
 */
#include "viewmodel/WorkspaceContext.h"

#include "viewmodel/AppViewModel.h"

#include "database/DatabaseService.h"

DatabaseService &WorkspaceContext::db() const
{
    // Dereferenced unchecked: the workspace must hold a service by now.
    return *m_workspace->m_db;
}

UserDataStore &WorkspaceContext::store() const
{
    return *m_workspace->m_store;
}

quint64 WorkspaceContext::connectionEpoch() const
{
    return m_workspace->m_connectionEpoch;
}

std::optional<std::pair<quint64, bool>> &WorkspaceContext::updateDeleteLimitSupport() const
{
    // The workspace's own slot, writable despite the const: what one caller stores, the next one
    // reads.
    return m_workspace->m_updateDeleteLimitSupport;
}

Task<ChangeRun> WorkspaceContext::runChange(ChangeTexts texts, ChangeWork work) const
{
    return m_workspace->runChange(std::move(texts), std::move(work));
}

Task<ChangeRun> WorkspaceContext::runChange(ChangeTexts texts, ChangeStart start) const
{
    return m_workspace->runChange(std::move(texts), std::move(start));
}

Task<BackupStep> WorkspaceContext::backUpBeforeChange(QString action) const
{
    return m_workspace->backUpBeforeChange(std::move(action));
}

ChangeOutcome WorkspaceContext::finishChange(const ChangeRun &run, const QString &status) const
{
    return m_workspace->finishChange(run, status);
}
