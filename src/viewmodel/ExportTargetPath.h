#pragma once

#include <QString>

// The check every export runs on the file the user chose, before anything is written there;
// pure path logic, so the view model's own exports run it too.
namespace ExportTargetPath {

// Whether writing `target` would replace the database file at `databasePath` or one of the
// files SQLite keeps beside it while it is open ("-wal", "-shm", "-journal"). Symbolic links
// and hard links to those files count as the files themselves. A leading "~/" in the
// database path stands for the home folder, as when the file was opened.
bool overwritesDatabaseFile(const QString &target, const QString &databasePath);

} // namespace ExportTargetPath
