#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSessionError.h"
#include "models/DescribedError.h"
#include "viewmodel/OperationTimeout.h"
#include "viewmodel/OperationTimeoutError.h"
#include "models/Ellipsis.h"
#include "models/FilePathName.h"

#include <QPointer>

#include <exception>

namespace {

double s_openTimeLimit = 12;
double s_metadataTimeLimit = 8;

const QString partSeparator = QStringLiteral(" \u2014 ");

bool isTimeout(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OperationTimeoutError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void AppViewModel::setConnectionTimeLimits(double openSeconds, double metadataSeconds)
{
    s_openTimeLimit = openSeconds;
    s_metadataTimeLimit = metadataSeconds;
}

QFuture<void> AppViewModel::openConnection(const SavedConnection &connection)
{
    const SavedConnection c = connection;
    QFuture<void> open = c.location == SavedConnection::Location::remoteSSH
                             ? db().openRemote(c.sshHost, c.sshPort, c.sshUser, c.sshIdentityFile, c.filePath,
                                               c.database, c.isReadOnly)
                             : db().open(c.filePath, c.isReadOnly);
    // A silent host or a stuck statement would hold the worker past the limit; aborting ends
    // it, so the time-out is reported instead of waiting for ever.
    return withOperationTimeout(QStringLiteral("Open file"), s_openTimeLimit, open,
                                [self = QPointer<AppViewModel>(this)] {
                                    if (self)
                                        self->db().abort();
                                });
}

Task<QString> AppViewModel::openedStatusText(QString fileName, SavedConnection connection)
{
    QStringList parts{QStringLiteral("Opened ") + fileName};
    if (connection.location == SavedConnection::Location::remoteSSH)
        parts.append(QStringLiteral("SSH ") + connection.sshUser + QLatin1Char('@') + connection.sshHost);
    // A file opened read-write that cannot be written (immutable, say) is read-only all the same;
    // without the note the first refused change would come as a surprise.
    bool readOnly = connection.isReadOnly;
    if (!readOnly) {
        const Settled<bool> refuses = co_await settled(db().refusesWrites());
        readOnly = !refuses.failure && refuses.value;
    }
    if (readOnly)
        parts.append(QStringLiteral("read-only"));
    const Settled<bool> hasWAL = co_await settled(db().hasActiveWAL());
    // WAL detection never fails the status line; unknown reads as no WAL.
    if (!hasWAL.failure && hasWAL.value)
        parts.append(QStringLiteral("WAL files detected"));
    co_return parts.join(partSeparator);
}

QFuture<QStringList> AppViewModel::databaseNamesOperation()
{
    // Attached schemas are deliberately not offered: the workspace works in main.
    return db().submit([service = &db()] {
        if (!service->isConnected())
            throw DBError::notConnected();
        return QStringList{QStringLiteral("main")};
    });
}

Task<> AppViewModel::connectTo(SavedConnection connection)
{
    if (m_isLoading)
        co_return;

    // Every await below may let a disconnect (or, once isLoading is clear, another connect)
    // run; the epoch tells this connect that the tab has moved on and its results are stale.
    const quint64 epoch = ++m_connectionEpoch;
    const auto stale = [this, epoch] { return m_connectionEpoch != epoch; };

    setIsLoading(true);
    setErrorMessage(std::nullopt);
    const QString fileName = lastPathComponent(connection.filePath);
    setStatusMessage(QStringLiteral("Opening ") + fileName + ellipsis);

    const auto showOpenFailure = [this](const std::exception_ptr &failure) {
        setErrorMessage(describe(failure));
        setStatusMessage(isTimeout(failure) ? QStringLiteral("Open timed out") : QStringLiteral("Open failed"));
        setIsConnected(false);
        setConnectedFileName(QString());
        setCurrentConnectionConfig(std::nullopt);
        query().setPendingProductionQueryWarning(std::nullopt);
        setDatabases({});
    };
    const auto publish = [this, &connection, &fileName] {
        setConnectedFileName(fileName);
        setIsConnected(true);
        setCurrentConnectionConfig(connection);
        query().setPendingProductionQueryWarning(std::nullopt);
        setSelectedDatabase(connection.database.isEmpty() ? QStringLiteral("main") : connection.database);
    };
    const auto metadataStep = [this] {
        return withOperationTimeout(QStringLiteral("SQLite file metadata"), s_metadataTimeLimit,
                                    databaseNamesOperation(), [self = QPointer<AppViewModel>(this)] {
                                        if (self)
                                            self->db().abort();
                                    });
    };
    const auto metadataUnavailable = [this] {
        return QStringLiteral("Opened ") + m_connectedFileName + QStringLiteral(" \u2014 file metadata unavailable");
    };

    const Settled<void> opening = co_await settled(openConnection(connection));
    if (stale() || opening.failure) {
        // A failed open leaves nothing open, but a slow one that timed out, or one that
        // finished after a disconnect, did open the file: close it either way.
        co_await settled(db().close());
        if (!stale())
            showOpenFailure(opening.failure);
        setIsLoading(false);
        co_return;
    }

    publish();
    setDatabases({});

    const QString opened = co_await openedStatusText(m_connectedFileName, connection);
    if (stale()) {
        setIsLoading(false);
        co_return;
    }
    setStatusMessage(opened);

    const Settled<QStringList> names = co_await settled(metadataStep());
    if (stale()) {
        setIsLoading(false);
        co_return;
    }

    if (!names.failure) {
        setDatabases(names.value);
        if (m_selectedDatabase)
            co_await loadObjects(*m_selectedDatabase);
        else if (!m_databases.isEmpty())
            co_await selectDatabase(m_databases.first());
        setIsLoading(false);
        co_return;
    }

    if (!RemoteSQLiteSessionError::isSessionEnded(names.failure)) {
        // The file is open and usable; only its schema list is unknown.
        if (m_databases.isEmpty())
            setStatusMessage(metadataUnavailable());
        setIsLoading(false);
        co_return;
    }

    // The session dropped right after opening: open once more before giving up on metadata.
    setStatusMessage(QStringLiteral("Retrying file metadata") + ellipsis);
    co_await settled(db().close());
    if (stale()) {
        setIsLoading(false);
        co_return;
    }
    const Settled<void> reopening = co_await settled(openConnection(connection));
    if (stale() || reopening.failure) {
        co_await settled(db().close());
        if (!stale())
            showOpenFailure(reopening.failure);
        setIsLoading(false);
        co_return;
    }
    publish();

    // No further retry and no error: the workspace stays open without a schema list, which a
    // failed read leaves empty.
    const Settled<QStringList> retriedNames = co_await settled(metadataStep());
    if (stale()) {
        setIsLoading(false);
        co_return;
    }
    setDatabases(retriedNames.failure ? QStringList() : retriedNames.value);
    if (m_selectedDatabase)
        co_await loadObjects(*m_selectedDatabase);
    if (!stale() && m_databases.isEmpty())
        setStatusMessage(metadataUnavailable());
    setIsLoading(false);
}

bool AppViewModel::hasOpenUserTransaction() const
{
    return m_isConnected && m_db->hasOpenTransaction();
}

bool AppViewModel::isChangeRunning() const
{
    return m_isConnected
        && (m_query->isRunWriting() || m_changesRunning > 0 || m_transfer->isImportingCSV()
            || m_transfer->isImportingDatabase());
}

Task<bool> AppViewModel::remoteSessionHasEnded()
{
    QFuture<bool> asking = db().submit([service = &db()] {
        return service->remoteSession() != nullptr && service->remoteSession()->hasEnded();
    });
    const bool ended = co_await asking;
    co_return ended;
}

Task<> AppViewModel::closeEndedSession(QString status)
{
    // The operation's error says why the file closed: it outlives the disconnect, to be shown
    // over the connection screen. The epoch is the one the disconnect takes; a connect started
    // meanwhile owns the messages.
    const std::optional<QString> reason = m_errorMessage;
    const quint64 epoch = m_connectionEpoch + 1;
    // What the user typed is theirs, not the session's: the tabs keep their texts for the
    // reconnect; only the results, which belong to the ended session, go.
    QList<QueryTab> typed = query().queryTabs();
    const std::optional<QUuid> selectedTab = query().selectedQueryTabID();
    co_await disconnect();
    if (m_connectionEpoch != epoch)
        co_return;
    for (QueryTab &tab : typed) {
        tab.result.reset();
        tab.resultPage = 0;
        tab.resultScrollPosition = QPointF(0, 0);
    }
    if (!typed.isEmpty()) {
        query().setQueryTabs(typed);
        query().setSelectedQueryTabID(selectedTab);
    }
    setErrorMessage(reason);
    setStatusMessage(status);
}

Task<> AppViewModel::disconnect()
{
    const quint64 epoch = ++m_connectionEpoch;

    m_structure->cancelBackgroundTasks();
    // The close would otherwise wait behind the worker's current job and everything queued,
    // and a write among them would land in the file after its tab had let it go: they are
    // stopped, and what they left open is rolled back with the close.
    db().stopForClose();

    co_await settled(db().close());
    // A connect that started while the close ran owns the state now.
    if (m_connectionEpoch != epoch)
        co_return;

    setIsConnected(false);
    setConnectedFileName(QString());
    setCurrentConnectionConfig(std::nullopt);
    query().setPendingProductionQueryWarning(std::nullopt);
    setDatabases({});
    setSelectedDatabase(std::nullopt);
    setTablesForDatabase({});
    setViewsForDatabase({});
    m_structure->setQueryAutocompleteColumnsByItemID({});
    m_structure->setQueryEditableStructuresByItemID({});
    m_structure->setQueryEditableIndexesByItemID({});
    forgetShownItem();
    query().resetQueryTabs();
    setActiveTab(ContentTab::content);
    setStatusMessage(QStringLiteral("Not connected"));
    // A failure belongs to the file it happened on; shown later it would seem to be about the
    // connection screen or the next file.
    setErrorMessage(std::nullopt);
    m_transfer->setIsImportingCSV(false);
    m_transfer->setCsvImportProgress(std::nullopt);
    m_transfer->setCsvImportResult(std::nullopt);
}
