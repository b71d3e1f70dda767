#include "viewmodel/TransferModel.h"

#include "viewmodel/AppViewModel.h"

#include "database/DBError.h"
#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSessionError.h"
#include "sql/Orderings.h"
#include "viewmodel/FailureText.h"
#include "models/Ellipsis.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace {

// A script is run as the sqlite3 shell's .read runs it, without a transaction around it, so a
// failure part-way leaves what ran before it. The user learns that, and which backup holds the
// file as it was, from the error itself. Failures before the first statement are left as they are.
std::exception_ptr withKeptStatementsNote(const std::exception_ptr &failure, const BackupOutcome &backup)
{
    const auto noted = [&backup](QString message) {
        while (message.endsWith(QLatin1Char('.')))
            message.chop(1);
        message += QStringLiteral(". Statements committed before the failure stay applied");
        switch (backup.kind) {
        case BackupOutcome::Kind::notWanted:
            break;
        case BackupOutcome::Kind::written:
            message += QStringLiteral("; the backup made before the import is ") + QFileInfo(backup.location).fileName();
            break;
        case BackupOutcome::Kind::transactionOpen:
            message += QStringLiteral("; no backup was made, as a transaction is open");
            break;
        }
        return message + QLatin1Char('.');
    };
    try {
        std::rethrow_exception(failure);
    } catch (const DBError &error) {
        if (error.isScriptStopped())
            return std::make_exception_ptr(DBError::scriptStopped(noted(error.message())));
    } catch (const RemoteSQLiteSessionError &error) {
        // The helper answers a statement's failure this way; a session that ended is another story.
        if (error.kind() == RemoteSQLiteSessionError::Kind::remoteFailure && !error.isSessionEnded())
            return std::make_exception_ptr(RemoteSQLiteSessionError::remoteFailure(noted(error.message())));
    } catch (...) {
    }
    return failure;
}

} // namespace

// ---- SQL dumps ----

Task<Outcome<QList<DatabaseDumpObject>>> TransferModel::loadDumpObjects(QString database)
{
    // Both queries are queued at once; the worker runs them one after the other.
    QFuture<QStringList> tablesTask = m_workspace.loadTableNames(database);
    QFuture<QStringList> viewsTask = m_workspace.loadViewNames(database);

    const Settled<QStringList> tables = co_await settled(tablesTask);
    if (tables.failure) {
        // The tables' error is the one to report, once the views query is over too.
        co_await settled(viewsTask);
        co_return Outcome<QList<DatabaseDumpObject>>::failed(describe(tables.failure));
    }
    const Settled<QStringList> views = co_await settled(viewsTask);
    if (views.failure)
        co_return Outcome<QList<DatabaseDumpObject>>::failed(describe(views.failure));

    QList<DatabaseDumpObject> objects;
    objects.reserve(tables.value.size() + views.value.size());
    for (const QString &name : tables.value)
        objects.append({name, DatabaseDumpObject::Kind::table});
    for (const QString &name : views.value)
        objects.append({name, DatabaseDumpObject::Kind::view});
    std::stable_sort(objects.begin(), objects.end(), Orderings::dumpObjectOrder);
    co_return Outcome<QList<DatabaseDumpObject>>::done(std::move(objects));
}

void TransferModel::dumpProgressRelay(const DatabaseDumpProgress &progress,
                                      std::function<void(const DatabaseDumpProgress &)> onProgress)
{
    if (!onProgress)
        return;
    // Not awaited: the dump goes on while the report waits for the GUI thread.
    QMetaObject::invokeMethod(
        this, [progress, onProgress = std::move(onProgress)] { onProgress(progress); }, Qt::QueuedConnection);
}

Task<Outcome<>> TransferModel::exportDump(SidebarItem item, QString destination,
                                          std::function<void(const DatabaseDumpProgress &)> onProgress)
{
    const DatabaseDumpObject object{item.name, item.kind == SidebarItem::Kind::view ? DatabaseDumpObject::Kind::view
                                                                                    : DatabaseDumpObject::Kind::table};
    const DatabaseDumpOptions everything{true, true, true, true};
    Task<Outcome<>> dumping = dumpDatabase(item.database, {object}, everything, destination, std::move(onProgress));
    const Outcome<> outcome = co_await dumping;
    if (outcome.ok())
        m_workspace.setStatusMessage(QStringLiteral("Dumped ") + item.name + QStringLiteral(" to ")
                                     + QFileInfo(destination).fileName());
    co_return outcome;
}

Task<Outcome<>> TransferModel::dumpDatabase(QList<DatabaseDumpObject> objects, DatabaseDumpOptions options,
                                            QString destination,
                                            std::function<void(const DatabaseDumpProgress &)> onProgress)
{
    return dumpDatabase(m_workspace.selectedDatabase().value_or(QStringLiteral("main")), std::move(objects),
                        options, std::move(destination), std::move(onProgress));
}

Task<Outcome<>> TransferModel::dumpDatabase(QString database, QList<DatabaseDumpObject> objects,
                                            DatabaseDumpOptions options, QString destination,
                                            std::function<void(const DatabaseDumpProgress &)> onProgress)
{
    std::function<void(const DatabaseDumpProgress &)> relay;
    if (onProgress)
        relay = [this, onProgress](const DatabaseDumpProgress &progress) { dumpProgressRelay(progress, onProgress); };
    const QFuture<void> dumping = m_context.db().dumpDatabase(database, objects, options, destination, relay);
    const Settled<void> dumped = co_await settled(dumping);
    if (dumped.failure)
        co_return Outcome<>::failed(describe(dumped.failure));
    co_return Outcome<>::done();
}

// ---- SQL file import ----

void TransferModel::finishDatabaseImport()
{
    setIsImportingDatabase(false);
    setImportProgress(std::nullopt);
}

Task<Outcome<>> TransferModel::importSQLFile(QString database, QString path,
                                             std::function<void(const DatabaseImportProgress &)> onProgress)
{
    const quint64 run = ++m_databaseImportRun;
    const quint64 epoch = m_context.connectionEpoch();
    setIsImportingDatabase(true);
    setImportProgress(DatabaseImportProgress{QStringLiteral("Preparing import") + ellipsis, 0, 0});

    if (m_workspace.currentConnectionConfig() && m_workspace.currentConnectionConfig()->isReadOnly) {
        finishDatabaseImport();
        co_return Outcome<>::failed(DBError::readOnly(DatabaseService::readOnlyImportMessage).description());
    }

    setImportProgress(DatabaseImportProgress{QStringLiteral("Creating backup") + ellipsis, 0, 0});
    const BackupStep step = co_await m_context.backUpBeforeChange(QStringLiteral("import"));
    const BackupOutcome &backup = step.backup;
    if (step.failure) {
        finishDatabaseImport();
        co_return Outcome<>::failed(describe(step.failure));
    }
    if (step.fileClosed) {
        finishDatabaseImport();
        co_return Outcome<>::sessionClosed();
    }

    // Each report is its own queued call; one posted by an import that has ended since is
    // dropped.
    const std::function<void(const DatabaseImportProgress &)> relay = [this, run, onProgress](
                                                                          const DatabaseImportProgress &progress) {
        QMetaObject::invokeMethod(
            this,
            [this, run, progress, onProgress] {
                if (m_databaseImportRun != run || !m_isImportingDatabase)
                    return;
                setImportProgress(progress);
                if (onProgress)
                    onProgress(progress);
            },
            Qt::QueuedConnection);
    };
    // Started in a statement of its own: temporaries inside a co_await expression are not
    // dependable with every compiler.
    const QFuture<void> import = m_context.db().importSQL(path, relay);
    const Settled<void> imported = co_await settled(import);
    const std::exception_ptr &failure = imported.failure;
    const std::exception_ptr stopped = failure ? withKeptStatementsNote(failure, backup) : nullptr;
    if (failure && stopped == failure) {
        finishDatabaseImport();
        co_return Outcome<>::failed(describe(failure));
    }

    // A script stopped part-way has changed the file too: the lists and the page show what
    // stays, while the status line keeps what it said (the sheet tells the failure).
    const QString statusBefore = m_workspace.statusMessage();
    if (m_context.connectionEpoch() == epoch && m_workspace.selectedDatabase() == database) {
        co_await m_workspace.refreshObjects();
        if (m_context.connectionEpoch() == epoch && m_workspace.selectedItem()
            && m_workspace.selectedItem()->database == database) {
            const SidebarItem item = *m_workspace.selectedItem();
            switch (m_workspace.activeTab()) {
            case ContentTab::content:
                co_await m_workspace.content().loadTableContent(item, 0, false);
                break;
            case ContentTab::structure:
                co_await m_workspace.structure().loadTableStructure(item);
                break;
            case ContentTab::query:
                break;
            }
        }
    }

    if (stopped) {
        if (m_context.connectionEpoch() == epoch)
            m_workspace.setStatusMessage(statusBefore);
        finishDatabaseImport();
        co_return Outcome<>::failed(describe(stopped));
    }
    if (m_context.connectionEpoch() == epoch)
        m_workspace.setStatusMessage(QStringLiteral("Imported ") + QFileInfo(path).fileName()
                                     + QStringLiteral(" into ") + database + m_workspace.backupSuffix(backup));
    finishDatabaseImport();
    co_return Outcome<>::done();
}
