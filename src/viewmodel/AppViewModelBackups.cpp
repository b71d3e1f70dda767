#include "viewmodel/AppViewModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// Letters, marks and numbers of any script keep a name readable in every language; all other
// characters (spaces, punctuation, path separators) could hurt in a file name.
bool isSlugCharacter(char32_t ch)
{
    return QChar::isLetterOrNumber(ch) || QChar::isMark(ch);
}

} // namespace

QString AppViewModel::backupSlug(const QString &action)
{
    QStringList pieces;
    QString piece;
    for (const char32_t ch : action.toLower().toUcs4()) {
        if (isSlugCharacter(ch)) {
            piece += QString::fromUcs4(&ch, 1);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.isEmpty() ? QStringLiteral("change") : pieces.join(QLatin1Char('-'));
}

QString AppViewModel::backupFileName(const QString &filePath, const QString &action, const QDateTime &now)
{
    const QString name = QFileInfo(filePath).fileName();
    // Only a dot after the first character starts an extension: ".hidden" is a name without
    // one, as is "name." with nothing after the dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QStringLiteral("db");
    const QString stamp = QLocale().toString(now, QStringLiteral("yyyyMMdd-HHmmss"));
    return stem + QStringLiteral(".before-") + backupSlug(action) + QLatin1Char('-') + stamp + QLatin1Char('.')
        + extension;
}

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

    const QString name = backupFileName(connection->filePath, action, QDateTime::currentDateTime());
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
            location = firstFreeBackupPath(location);
        return BackupOutcome::written(service->backupNow(location));
    });
    const BackupOutcome made = co_await writing;
    co_return made;
}

QString AppViewModel::firstFreeBackupPath(const QString &path)
{
    // A link at a name takes it even when it points nowhere: the copy is never written through it.
    const auto isTaken = [](const QString &candidate) {
        return QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
    };
    if (!isTaken(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(stem + QLatin1Char('-') + QString::number(n) + extension);
        if (!isTaken(candidate))
            return candidate;
    }
}
