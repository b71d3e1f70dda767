#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DBError.h"
#include "database/RemoteSQLiteSession.h"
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
    return [sql, database](DatabaseService &service) {
        const QueryResult result = service.executeQueryNow(sql, database);
        if (result.error) {
            // The result keeps only the text; a dead helper must still read as an ended session.
            if (service.remoteSession() && service.remoteSession()->hasEnded())
                throw RemoteSQLiteSessionError::protocolFailure(*result.error).endingSession();
            throw DBError::queryFailed(*result.error);
        }
        return QString();
    };
}

Task<ChangeRun> AppViewModel::runChange(ChangeTexts texts, ChangeWork work)
{
    return runChange(std::move(texts), ChangeStart([this, work] {
                         return db().submit([service = &db(), work] { return work(*service); });
                     }));
}

Task<ChangeRun> AppViewModel::runChange(ChangeTexts texts, ChangeStart start)
{
    const quint64 epoch = m_connectionEpoch;
    setIsLoading(true);
    ChangeRun run;

    // Ends the run when the file it started on was closed meanwhile (a statement sent now would
    // reach whatever file the workspace holds by then), or when `failure` stopped it.
    const auto ended = [this, epoch, &run](const std::exception_ptr &failure, const QString &errorPrefix,
                                           const QString &status) {
        if (m_connectionEpoch != epoch) {
            run.outcome = ChangeOutcome::sessionClosed();
        } else if (failure) {
            setErrorMessage(errorPrefix + describe(failure));
            // A change refused after its backup was made still names the copy it left.
            setStatusMessage(status + backupSuffix(run.backup));
            run.outcome = changeFailure(failure);
        } else {
            return false;
        }
        setIsLoading(false);
        return true;
    };

    const Settled<BackupOutcome> backup = co_await settled(createBackup(texts.action));
    if (!backup.failure)
        run.backup = backup.value;
    if (ended(backup.failure, QStringLiteral("Could not create backup before ") + texts.verbPhrase + QStringLiteral(": "),
              texts.skippedStatus)) {
        if (RemoteSQLiteSessionError::isSessionEnded(backup.failure) && m_connectionEpoch == epoch)
            co_await closeEndedSession(texts.skippedStatus);
        co_return run;
    }

    QFuture<QString> running = start();
    const Settled<QString> created = co_await settled(running);
    if (ended(created.failure, QString(), texts.failedStatus)) {
        if (RemoteSQLiteSessionError::isSessionEnded(created.failure) && m_connectionEpoch == epoch)
            co_await closeEndedSession(texts.failedStatus);
        co_return run;
    }
    run.outcome = ChangeOutcome::done(created.value);
    co_return run;
}

ChangeOutcome AppViewModel::finishChange(const ChangeRun &run, const QString &status)
{
    setStatusMessage(status + backupSuffix(run.backup));
    setIsLoading(false);
    return run.outcome;
}
