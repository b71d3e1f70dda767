/*
 * Strips trailing slashes before cutting at the last one; with no slash, lastIndexOf gives -1,
 * keeping the whole name.
 */
#include "models/FilePathName.h"

#include <QLatin1Char>
#include <QLatin1String>

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}
