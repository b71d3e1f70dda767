#include "viewmodel/ConnectionProbe.h"

#include "database/DatabaseService.h"
#include "models/AtomicFileWriter.h"
#include "sql/DatabaseStatements.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/OperationTimeout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>

#include <algorithm>

namespace {

using CreationOutcome = ConnectionProbe::CreationOutcome;

// Kills what the operation waits on, and keeps doing so until it has ended: a launch that
// had not reached its ssh child at the first call is caught by the next one.
std::function<void()> abortUntilFinished(std::weak_ptr<DatabaseService> weak, QFuture<void> operation)
{
    return [weak, operation] {
        const auto abortNow = [weak] {
            if (const std::shared_ptr<DatabaseService> service = weak.lock())
                service->abort();
        };
        abortNow();
        if (operation.isFinished())
            return;
        auto *watcher = new QFutureWatcher<void>();
        auto *timer = new QTimer(watcher);
        QObject::connect(timer, &QTimer::timeout, watcher, abortNow);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
        watcher->setFuture(operation);
        timer->start(200);
    };
}

QFuture<void> withinTime(const QString &label, double seconds, QFuture<void> operation,
                         const std::shared_ptr<DatabaseService> &service)
{
    return withOperationTimeout(label, seconds, operation, abortUntilFinished(service, operation));
}

void removeQuietly(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// The probes continue on this object rather than on the application: if the application
// goes away first, a probe still waiting is simply never resumed, instead of being torn down
// (and its service joined) in the middle of the application's own destruction.
QObject &probeContext()
{
    static QObject *context = new QObject;
    return *context;
}

Task<QString> runTest(QObject &, SavedConnection connection, std::shared_ptr<DatabaseService> service, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    const bool remote = connection.location == SavedConnection::Location::remoteSSH;
    QFuture<void> open = remote ? service->openRemote(connection.sshHost, connection.sshPort, connection.sshUser,
                                                      connection.sshIdentityFile, connection.filePath,
                                                      connection.database, connection.isReadOnly)
                                : service->open(connection.filePath, connection.isReadOnly);
    QFuture<void> opening = withinTime(QStringLiteral("Test file"), seconds, open, service);
    const Settled<void> opened = co_await settled(opening);

    // A session that became ready just as time ran out is still open: close it in every case,
    // within what is left of the limit (a silent host is cut off rather than waited for).
    const double remaining = std::max(0.5, seconds - double(clock.elapsed()) / 1000.0);
    QFuture<void> close = service->close();
    QFuture<void> closing = withinTime(QStringLiteral("Close file"), remaining, close, service);
    co_await settled(closing);

    if (opened.failure)
        co_return QStringLiteral("\u2717 ") + describe(opened.failure);
    co_return remote ? QStringLiteral("\u2713 SSH and remote SQLite file opened")
                     : QStringLiteral("\u2713 SQLite file opened");
}

Task<CreationOutcome> runCreation(QObject &, QString path, bool replaceConfirmed,
                                  std::function<bool(const QString &)> isPathOpen,
                                  std::shared_ptr<DatabaseService> service)
{
    if (ConnectionProbe::isOpenSomewhere(isPathOpen, path))
        co_return CreationOutcome::pathOpen;
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        co_return CreationOutcome::failed;

    const QString temporary = AtomicFileWriter::temporaryPathBeside(path);
    bool made = false;
    QFuture<void> open = service->open(temporary, false);
    const Settled<void> opened = co_await settled(open);
    if (!opened.failure) {
        // VACUUM writes the header, so the new file is a database to any reader, not an
        // empty file.
        QFuture<QueryResult> vacuum = service->executeQuery(DatabaseStatements::vacuum());
        const Settled<QueryResult> vacuumed = co_await settled(vacuum);
        made = !vacuumed.failure && !vacuumed.value.error.has_value();
    }
    QFuture<void> close = service->close();
    co_await settled(close);
    if (!made) {
        removeQuietly(temporary);
        co_return CreationOutcome::failed;
    }

    // Another tab may have opened the file while this one was being made.
    if (ConnectionProbe::isOpenSomewhere(isPathOpen, path)) {
        removeQuietly(temporary);
        co_return CreationOutcome::pathOpen;
    }
    const bool exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    // A journal or WAL left by the old file would be replayed into the new one.
    const bool hasCompanions = QFileInfo::exists(path + QStringLiteral("-journal"))
                               || QFileInfo::exists(path + QStringLiteral("-wal"));
    if ((exists && !replaceConfirmed) || (exists && hasCompanions)
        || !AtomicFileWriter::moveIntoPlace(temporary, path, replaceConfirmed && exists)) {
        removeQuietly(temporary);
        co_return CreationOutcome::failed;
    }
    co_return CreationOutcome::created;
}

} // namespace

Task<QString> ConnectionProbe::test(SavedConnection connection, double seconds)
{
    return runTest(probeContext(), std::move(connection), makeTemporaryService(), seconds);
}

Task<ConnectionProbe::CreationOutcome> ConnectionProbe::createEmptyDatabase(
    QString path, bool replaceConfirmed, std::function<bool(const QString &)> isPathOpen)
{
    return runCreation(probeContext(), std::move(path), replaceConfirmed, std::move(isPathOpen),
                       makeTemporaryService());
}

bool ConnectionProbe::isOpenSomewhere(const std::function<bool(const QString &)> &isPathOpen, const QString &path)
{
    if (!isPathOpen)
        return false;
    const QFileInfo info(path);
    if (isPathOpen(info.absoluteFilePath()))
        return true;
    const QString canonical = info.canonicalFilePath();
    return !canonical.isEmpty() && canonical != info.absoluteFilePath() && isPathOpen(canonical);
}

void ConnectionProbe::abortRunning()
{
    for (const std::weak_ptr<DatabaseService> &weak : std::as_const(m_temporaryServices)) {
        if (const std::shared_ptr<DatabaseService> service = weak.lock())
            service->abort();
    }
}

std::shared_ptr<DatabaseService> ConnectionProbe::makeTemporaryService()
{
    m_temporaryServices.removeIf([](const std::weak_ptr<DatabaseService> &weak) { return weak.expired(); });
    auto service = std::make_shared<DatabaseService>();
    m_temporaryServices.append(service);
    return service;
}
