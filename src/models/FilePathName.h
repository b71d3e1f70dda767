#pragma once

#include <QString>

// The last component of a file path; a trailing slash is ignored ("/a/b/" gives "b") and the
// root stays "/".
QString lastPathComponent(const QString &path);
