#pragma once

#include <QDateTime>
#include <QString>

// The names of the copies made before a change: pure name logic apart from firstFreePath, which
// looks at what the folder holds.
namespace BackupNames {

// "<stem>.before-<slug>-<yyyyMMdd-HHmmss>.<extension or db>" in the current locale.
QString fileName(const QString &filePath, const QString &action, const QDateTime &now);
// The action in lower case, its runs of letters, marks and numbers joined by "-"; "change"
// when it has none.
QString slug(const QString &action);
// `path` when nothing is there yet, else the first free "<stem>-2.<ext>", "-3", …
QString firstFreePath(const QString &path);

} // namespace BackupNames
