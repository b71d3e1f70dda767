/*
 * Settles where a dump goes: the local database file, if there is one, gives the panel its
 * starting folder and is then what the chosen path is checked against. The outcome holds a path or
 * a refusal, and neither when the user cancels.
 */
#include "views/common/DumpFileChoice.h"

#include "models/SavedConnection.h"
#include "views/common/ExportTargetCheck.h"

#include <QDir>
#include <QFileInfo>

namespace DumpFileChoice {

QString safeFileNamePart(const QString &name)
{
    QString part = name;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    return part;
}

std::optional<QString> localDatabasePath(const std::optional<SavedConnection> &connection)
{
    // A path of nothing but blanks counts as no file, so choose() then has nothing to refuse.
    if (!connection || connection->location != SavedConnection::Location::local
        || connection->filePath.trimmed().isEmpty())
        return std::nullopt;
    return connection->filePath.trimmed();
}

Outcome choose(QWidget *parent, Prompter::FilePanel panel, const std::optional<SavedConnection> &connection)
{
    const std::optional<QString> database = localDatabasePath(connection);
    if (panel.directory.isEmpty())
        panel.directory = database ? QFileInfo(*database).absolutePath() : QDir::homePath();
    const std::optional<QString> path = Prompter::current().chooseFileToSave(parent, panel);
    if (!path || path->isEmpty())
        return {};
    // This has to come after the panel, because the user can move to another folder or type
    // another name there.
    if (database && ExportTargetCheck::overwritesDatabaseFile(*path, *database)) {
        return {std::nullopt, QStringLiteral("Choose another file: ") + QFileInfo(*path).fileName()
                                  + QStringLiteral(" is the open database or one of its -wal, -shm or -journal "
                                                   "files, and a dump written there would destroy it.")};
    }
    return {path, std::nullopt};
}

} // namespace DumpFileChoice
