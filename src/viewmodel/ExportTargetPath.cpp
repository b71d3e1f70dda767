#include "viewmodel/ExportTargetPath.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace ExportTargetPath {

namespace {

const QStringList companionSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                    QStringLiteral("-journal")};

QString expandedHome(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// The absolute path with its folder resolved through any symbolic links, so two spellings of
// one location compare equal even when the file itself does not exist yet.
QString resolvedLocation(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return info.absoluteFilePath();
    return QDir(folder).filePath(info.fileName());
}

bool sameFile(const QString &a, const QString &b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdString()),
                                                  std::filesystem::path(b.toStdString()), error);
    return !error && same;
}

} // namespace

bool overwritesDatabaseFile(const QString &target, const QString &databasePath)
{
    const QString database = expandedHome(databasePath.trimmed());
    if (target.isEmpty() || database.isEmpty())
        return false;

    // SQLite names its companion files after the path it opened and, for a linked database,
    // after the link's target; both spellings are guarded.
    QStringList bases{resolvedLocation(database)};
    const QString canonicalDatabase = QFileInfo(database).canonicalFilePath();
    if (!canonicalDatabase.isEmpty() && !bases.contains(canonicalDatabase))
        bases.append(canonicalDatabase);

    QSet<QString> guarded;
    for (const QString &base : std::as_const(bases)) {
        for (const QString &suffix : companionSuffixes)
            guarded.insert(base + suffix);
    }

    if (guarded.contains(resolvedLocation(target)))
        return true;
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (!canonicalTarget.isEmpty() && guarded.contains(canonicalTarget))
        return true;
    // A hard link has a name of its own; only the file system can tell it is the same file.
    if (QFileInfo::exists(target)) {
        for (const QString &path : std::as_const(guarded)) {
            if (QFileInfo::exists(path) && sameFile(target, path))
                return true;
        }
    }
    return false;
}

} // namespace ExportTargetPath
