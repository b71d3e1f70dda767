#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One foreign key of a table.
struct ForeignKeyInfo {
    QString id;
    QString name;
    QStringList columns;
    QString referencedDatabase;
    QString referencedTable;
    QStringList referencedColumns;
    QString updateRule; // the ON UPDATE action as SQLite reports it
    QString deleteRule; // the ON DELETE action

    friend bool operator==(const ForeignKeyInfo &, const ForeignKeyInfo &) = default;
};

inline size_t qHash(const ForeignKeyInfo &key, size_t seed = 0)
{
    return qHashMulti(seed, key.id, key.name, key.columns, key.referencedDatabase,
                      key.referencedTable, key.referencedColumns, key.updateRule, key.deleteRule);
}
