/*
 * Passes the views' check of an export target on to the view model's rule unchanged.
 */
#include "views/common/ExportTargetCheck.h"

#include "viewmodel/ExportTargetPath.h"

namespace ExportTargetCheck {

bool overwritesDatabaseFile(const QString &target, const QString &databasePath)
{
    return ExportTargetPath::overwritesDatabaseFile(target, databasePath);
}

} // namespace ExportTargetCheck
