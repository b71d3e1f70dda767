#include "database/SavepointScope.h"

#include <utility>

SavepointScope::SavepointScope(DatabaseJob job, Savepoint savepoint)
    : m_job(job), m_savepoint(std::move(savepoint))
{
    m_job.execute(m_savepoint.open(), true);
}

SavepointScope::~SavepointScope()
{
    // Runs while the failure that brought us here is unwinding: that failure is the one to
    // report, never one of the rollback's.
    rollBack();
}

void SavepointScope::release()
{
    if (!m_open)
        return;
    m_job.execute(m_savepoint.release(), true);
    m_open = false;
}

bool SavepointScope::rollBack() noexcept
{
    if (!m_open)
        return true;
    m_open = false;
    try {
        m_job.execute(m_savepoint.rollBackTo(), true);
    } catch (...) {
        return false;
    }
    try {
        m_job.execute(m_savepoint.release(), true);
    } catch (...) {
    }
    return true;
}
