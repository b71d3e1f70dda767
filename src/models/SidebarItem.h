#pragma once

#include <QHash>
#include <QString>

// One table or view of one schema: the unit of selection across a workspace.
struct SidebarItem {
    enum class Kind { table, view };

    QString database;
    QString name;
    Kind kind = Kind::table;

    // Schema, a dot and the name; the kind is deliberately not part of it, so a table and a
    // view of the same name share caches keyed by identity.
    QString id() const { return database + QLatin1Char('.') + name; }
    bool isTable() const { return kind == Kind::table; }

    friend bool operator==(const SidebarItem &, const SidebarItem &) = default;
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0)
{
    return qHashMulti(seed, item.database, item.name, static_cast<int>(item.kind));
}
