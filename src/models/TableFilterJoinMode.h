#pragma once

#include "models/RawValue.h"

#include <QHash>

// How the rules of one table filter combine in the WHERE clause. The cases carry a trailing
// underscore only because "and" and "or" are reserved words in C++; the raw values are plain.
enum class TableFilterJoinMode { and_, or_ };

inline QString rawValue(TableFilterJoinMode mode)
{
    switch (mode) {
    case TableFilterJoinMode::and_: return QStringLiteral("and");
    case TableFilterJoinMode::or_: return QStringLiteral("or");
    }
    return {};
}

template <>
inline QList<TableFilterJoinMode> allCases<TableFilterJoinMode>()
{
    return {TableFilterJoinMode::and_, TableFilterJoinMode::or_};
}

inline size_t qHash(TableFilterJoinMode mode, size_t seed = 0)
{
    return qHash(rawValue(mode), seed);
}
