#include "viewmodel/AppViewModel.h"
#include "viewmodel/BackupNames.h"

#include "database/DatabaseService.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QString AppViewModel::backupSuffix(const BackupOutcome &backup)
{
    switch (backup.kind) {
    case BackupOutcome::Kind::notWanted:
        break;
    case BackupOutcome::Kind::written:
        return QStringLiteral(" \u2014 backup: ") + QFileInfo(backup.location).fileName();
    case BackupOutcome::Kind::transactionOpen:
        return QStringLiteral(" \u2014 no backup: a transaction is open");
    }
    return {};
}

Task<BackupOutcome> AppViewModel::createBackup(QString action)
{
    const std::optional<SavedConnection> connection = m_currentConnectionConfig;
    if (!connection || connection->isReadOnly || connection->filePath.isEmpty())
        co_return BackupOutcome::notWanted();

    const QString name = BackupNames::fileName(connection->filePath, action, QDateTime::currentDateTime());
    // One job finds a free name beside the file the service really opened (tilde and blanks
    // resolved as it does) and writes the copy, so two backups within one second never
    // collide. A remote helper keeps its copies in .sqlite-tindle-backups and picks a free name
    // itself; only the file name travels there. The same job asks whether the user has a
    // transaction open, so no statement can open or end one in between: the write then runs in
    // that transaction, and the engine could not copy the file from inside it.
    QFuture<BackupOutcome> writing = m_db->submit([service = m_db.get(), name] {
        if (service->hasOpenTransactionNow())
            return BackupOutcome::transactionOpen();
        QString location = QDir(QFileInfo(service->databasePath()).path()).filePath(name);
        if (!service->isRemote())
            location = BackupNames::firstFreePath(location);
        return BackupOutcome::written(service->backupNow(location));
    });
    const BackupOutcome made = co_await writing;
    co_return made;
}
