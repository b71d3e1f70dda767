/*
 * Supplies the options query and tests the names it lists.
 */
#include "sql/CompileOptions.h"

QString CompileOptions::statement()
{
    return QStringLiteral("PRAGMA compile_options");
}

bool CompileOptions::allowsUpdateDeleteLimit(const QStringList &options)
{
    // Compares whole entries, not substrings; an empty list gives false.
    return options.contains(QStringLiteral("ENABLE_UPDATE_DELETE_LIMIT"), Qt::CaseInsensitive);
}
