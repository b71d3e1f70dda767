/*
 * Builds dump file names by passing the database name through DumpFileChoice and appending a fixed
 * ending; schema "main" gives "main-selected-tables.sql".
 */
#include "views/sidebar/SidebarDumpFiles.h"

#include "views/common/DumpFileChoice.h"

namespace SidebarDumpFiles {

QString safeFileNamePart(const QString &name)
{
    return DumpFileChoice::safeFileNamePart(name);
}

QString tableDumpFileName(const QString &table)
{
    return safeFileNamePart(table) + QStringLiteral(".sql");
}

QString selectedTablesDumpFileName(const QString &schema)
{
    return safeFileNamePart(schema) + QStringLiteral("-selected-tables.sql");
}

} // namespace SidebarDumpFiles
