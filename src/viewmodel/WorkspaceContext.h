#pragma once

#include "viewmodel/ChangeRun.h"
#include "viewmodel/Task.h"

#include <QtGlobal>

#include <optional>
#include <utility>

class AppViewModel;
class DatabaseService;
class UserDataStore;

// What a screen model may use of its workspace beyond the workspace's public state: the
// service, the store, the connection epoch, the change runner and the engine facts learnt per
// connection. Only the workspace makes one, and hands it to the models it owns; a view, which
// sees the workspace and its models, has no way to reach the service.
class WorkspaceContext {
public:
    AppViewModel &workspace() const { return *m_workspace; }

    DatabaseService &db() const;
    UserDataStore &store() const;

    // Advanced by every connect and disconnect; continuations that write connection state
    // compare it with the value they started under and drop their result when it moved on.
    quint64 connectionEpoch() const;

    // Whether this connection's engine takes UPDATE/DELETE … LIMIT, shared by the single-row
    // writes of the Content mode and of query results: the connection epoch it was learnt
    // under, and the answer.
    std::optional<std::pair<quint64, bool>> &updateDeleteLimitSupport() const;

    // The frame every change shares: sets isLoading, makes the backup, runs the work and drops
    // the run when the file it started on was closed meanwhile. A failure is shown with its
    // status, and a failed or dropped run ends isLoading; a failure that found the remote
    // session ended closes the workspace's connection too. A run that was done leaves
    // isLoading set for the operation's reloads, which finishChange ends.
    Task<ChangeRun> runChange(ChangeTexts texts, ChangeWork work) const;
    Task<ChangeRun> runChange(ChangeTexts texts, ChangeStart start) const;
    // The backup that opens runChange, alone: it touches no property, so the operation shows
    // what it found.
    Task<BackupStep> backUpBeforeChange(QString action) const;
    // Shows `status` with the backup suffix, clears isLoading and answers the run's outcome.
    ChangeOutcome finishChange(const ChangeRun &run, const QString &status) const;

private:
    explicit WorkspaceContext(AppViewModel &workspace) : m_workspace(&workspace) {}
    friend class AppViewModel;
    // A test hook: tests and benchmarks set their files up through the service. Only
    // tests/support defines it; a layering test refuses the name anywhere else.
    friend struct WorkspaceTestAccess;

    AppViewModel *m_workspace;
};
