#pragma once

#include "database/DatabaseJob.h"
#include "sql/Savepoint.h"

// A savepoint held open for as long as this object lives, on the worker running `job`: work
// that must go whole or not at all runs inside it, nested in any transaction the user already
// has open. release() keeps the work; every other way out (an error, an abort) undoes it and
// ends the savepoint, so no path leaves it standing on the connection.
class SavepointScope {
public:
    SavepointScope(DatabaseJob job, Savepoint savepoint);
    ~SavepointScope();
    SavepointScope(const SavepointScope &) = delete;
    SavepointScope &operator=(const SavepointScope &) = delete;

    // Ends the savepoint keeping its work; commits unless an outer transaction is open. When
    // it throws (a deferred constraint can refuse here), the savepoint still stands and is
    // rolled back on the way out.
    void release();
    // Undoes the work and ends the savepoint. False when the rollback itself failed: the engine
    // may have rolled back the whole transaction already, taking the savepoint with it, and
    // then nothing is ended here either, so work it could not undo is never committed.
    bool rollBack() noexcept;

private:
    DatabaseJob m_job;
    Savepoint m_savepoint;
    bool m_open = true;
};
