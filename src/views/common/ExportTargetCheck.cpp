#include "views/common/ExportTargetCheck.h"

#include "viewmodel/ExportTargetPath.h"

namespace ExportTargetCheck {

bool overwritesDatabaseFile(const QString &target, const QString &databasePath)
{
    return ExportTargetPath::overwritesDatabaseFile(target, databasePath);
}

bool overwritesOpenDatabase(const QString &target, const std::function<bool(const QString &path)> &isPathOpen)
{
    return ExportTargetPath::overwritesOpenDatabase(target, isPathOpen);
}

} // namespace ExportTargetCheck
