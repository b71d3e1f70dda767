#pragma once

#include "models/RawValue.h"

#include <QHash>
#include <QString>

// One table or view offered for an SQL dump.
struct DatabaseDumpObject {
    enum class Kind { table, view };

    QString name;
    Kind kind = Kind::table;

    // Kind, ":" and name, e.g. "table:orders"; the dump sheet keeps its selection as these.
    QString id() const;

    friend bool operator==(const DatabaseDumpObject &, const DatabaseDumpObject &) = default;
};

inline QString rawValue(DatabaseDumpObject::Kind kind)
{
    switch (kind) {
    case DatabaseDumpObject::Kind::table: return QStringLiteral("table");
    case DatabaseDumpObject::Kind::view: return QStringLiteral("view");
    }
    return {};
}

template <>
inline QList<DatabaseDumpObject::Kind> allCases<DatabaseDumpObject::Kind>()
{
    return {DatabaseDumpObject::Kind::table, DatabaseDumpObject::Kind::view};
}

inline QString DatabaseDumpObject::id() const
{
    return rawValue(kind) + QLatin1Char(':') + name;
}

inline size_t qHash(const DatabaseDumpObject &object, size_t seed = 0)
{
    return qHashMulti(seed, object.name, rawValue(object.kind));
}
