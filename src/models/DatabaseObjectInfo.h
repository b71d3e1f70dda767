#pragma once

#include "models/RawValue.h"

#include <QHash>
#include <QString>

#include <optional>

// One entry of a table's or the database's trigger list.
struct DatabaseObjectInfo {
    enum class Kind { trigger };

    Kind kind = Kind::trigger;
    QString name;
    std::optional<QString> detail; // the table or view the trigger belongs to
    std::optional<QString> timing;

    // Kind, ":" and name, e.g. "trigger:audit_insert".
    QString id() const;

    friend bool operator==(const DatabaseObjectInfo &, const DatabaseObjectInfo &) = default;

    // The starting text of the trigger editor; a blank name falls back to "trg_new_object",
    // any other name is used exactly as given.
    static QString triggerTemplate(const QString &name);
};

inline QString rawValue(DatabaseObjectInfo::Kind kind)
{
    switch (kind) {
    case DatabaseObjectInfo::Kind::trigger: return QStringLiteral("trigger");
    }
    return {};
}

template <>
inline QList<DatabaseObjectInfo::Kind> allCases<DatabaseObjectInfo::Kind>()
{
    return {DatabaseObjectInfo::Kind::trigger};
}

inline QString DatabaseObjectInfo::id() const
{
    return rawValue(kind) + QLatin1Char(':') + name;
}

size_t qHash(const DatabaseObjectInfo &info, size_t seed = 0);
