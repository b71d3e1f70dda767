#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DBError.h"
#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSessionError.h"
#include "models/DescribedError.h"

#include <exception>

namespace {

// A failed change, told by the error's kind: one that found its session ended is told apart
// from one the database refused.
ChangeOutcome changeFailure(const std::exception_ptr &failure)
{
    if (RemoteSQLiteSessionError::isSessionEnded(failure))
        return ChangeOutcome::sessionClosed(describe(failure));
    return ChangeOutcome::failed(describe(failure));
}

} // namespace

// ---- The frame shared by every change ----

ChangeWork changeStatement(QString sql, QString database)
{
    return [sql, database](DatabaseJob &job) {
        const QueryResult result = job.executeQueryNow(sql, database);
        if (result.error) {
            // The result keeps only the text; a dead helper must still read as an ended session.
            if (job.remoteSessionHasEnded())
                throw RemoteSQLiteSessionError::protocolFailure(*result.error).endingSession();
            throw DBError::queryFailed(*result.error);
        }
        return QString();
    };
}

Task<ChangeRun> AppViewModel::runChange(ChangeTexts texts, ChangeWork work)
{
    return runChange(std::move(texts), ChangeStart([this, work] { return db().submitJob(work); }));
}

Task<BackupStep> AppViewModel::backUpBeforeChange(QString action)
{
    const quint64 epoch = m_connectionEpoch;
    BackupStep step;
    Task<BackupOutcome> backingUp = createBackup(action);
    const Settled<BackupOutcome> made = co_await settled(std::move(backingUp));
    step.backup = made.value;
    step.fileClosed = m_connectionEpoch != epoch;
    // The close stops a backup still running or waiting: its failure is the closed file's.
    step.failure = step.fileClosed ? nullptr : made.failure;
    co_return step;
}

Task<ChangeRun> AppViewModel::runChange(ChangeTexts texts, ChangeStart start)
{
    const quint64 epoch = m_connectionEpoch;
    setIsLoading(true);
    const BackupStep step = co_await backUpBeforeChange(texts.action);
    ChangeRun run{ChangeOutcome::done(QString()), step.backup};
    const bool skipped = !step.letsWorkStart();
    Settled<QString> work;
    if (!skipped) {
        QFuture<QString> running = start();
        ++m_changesRunning;
        work = co_await settled(std::move(running));
        --m_changesRunning;
    }

    // The file closed under the run: what it did is not this workspace's to show.
    if (m_connectionEpoch != epoch) {
        run.outcome = ChangeOutcome::sessionClosed();
        setIsLoading(false);
        co_return run;
    }
    const std::exception_ptr failure = skipped ? step.failure : work.failure;
    if (!failure) {
        run.outcome = ChangeOutcome::done(work.value);
        co_return run;
    }

    const QString status = skipped ? texts.skippedStatus : texts.failedStatus;
    setErrorMessage((skipped ? QStringLiteral("Could not create backup before ") + texts.verbPhrase + QStringLiteral(": ")
                             : QString())
                    + describe(failure));
    // A change refused after its backup was made still names the copy it left.
    setStatusMessage(status + backupSuffix(run.backup));
    run.outcome = changeFailure(failure);
    setIsLoading(false);
    if (RemoteSQLiteSessionError::isSessionEnded(failure) && m_connectionEpoch == epoch)
        co_await closeEndedSession(status);
    co_return run;
}

ChangeOutcome AppViewModel::finishChange(const ChangeRun &run, const QString &status)
{
    setStatusMessage(status + backupSuffix(run.backup));
    setIsLoading(false);
    return run.outcome;
}
