#pragma once

#include <QString>

// The kind of a new index; its raw value is the text the view model is given.
enum class IndexKind { normal, unique };

inline QString rawValue(IndexKind kind)
{
    return kind == IndexKind::unique ? QStringLiteral("UNIQUE") : QStringLiteral("INDEX");
}
