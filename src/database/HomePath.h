#pragma once

#include <QDir>
#include <QString>

namespace HomePath {

// "~" and "~/…" as the shell reads them, for paths a user typed; anything else as given.
inline QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace HomePath
