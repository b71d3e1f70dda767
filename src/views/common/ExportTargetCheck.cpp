#include "views/common/ExportTargetCheck.h"

#include "viewmodel/ExportTargetPath.h"

namespace ExportTargetCheck {

bool overwritesDatabaseFile(const QString &target, const QString &databasePath)
{
    return ExportTargetPath::overwritesDatabaseFile(target, databasePath);
}

bool overwritesOpenDatabase(const QString &target, const std::function<bool(const QString &path)> &isPathOpen)
{
    if (target.isEmpty() || !isPathOpen)
        return false;
    for (const QString &suffix : companionSuffixes) {
        if (target.endsWith(suffix) && target.size() > suffix.size() && isPathOpen(target.chopped(suffix.size())))
            return true;
    }
    return false;
}

} // namespace ExportTargetCheck
