#include "views/sidebar/SidebarDumpFiles.h"

namespace SidebarDumpFiles {

QString safeFileNamePart(const QString &name)
{
    QString part = name;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    return part;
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
