/*
 * Gives each column type preset its SQL type name, a fixed listing order and a hash, so that the
 * presets can be listed and used as hash keys.
 */
#pragma once

#include "models/RawValue.h"

#include <QHash>
#include <QList>
#include <QString>

// The column types the New Table sheet offers in its "Presets" menu.
enum class SidebarSQLiteTypePreset { integer, real, numeric, text, blob, datetime };

inline QString rawValue(SidebarSQLiteTypePreset preset)
{
    switch (preset) {
    case SidebarSQLiteTypePreset::integer: return QStringLiteral("INTEGER");
    case SidebarSQLiteTypePreset::real: return QStringLiteral("REAL");
    case SidebarSQLiteTypePreset::numeric: return QStringLiteral("NUMERIC");
    case SidebarSQLiteTypePreset::text: return QStringLiteral("TEXT");
    case SidebarSQLiteTypePreset::blob: return QStringLiteral("BLOB");
    case SidebarSQLiteTypePreset::datetime: return QStringLiteral("DATETIME");
    }
    return {};
}

template <>
inline QList<SidebarSQLiteTypePreset> allCases<SidebarSQLiteTypePreset>()
{
    using P = SidebarSQLiteTypePreset;
    // Written out by hand: a preset added to the enum must be added here and in rawValue() too, or
    // it is missing from the list and has an empty name.
    return {P::integer, P::real, P::numeric, P::text, P::blob, P::datetime};
}

inline size_t qHash(SidebarSQLiteTypePreset preset, size_t seed = 0)
{
    return qHash(rawValue(preset), seed);
}
