#pragma once

#include <QString>
#include <QStringList>

// One foreign key as a schema holds it, seen from the table it refers to: the table that holds
// the key, its columns, the table they refer to (as the key names it) and the key's ON DELETE
// action as the engine reports it ("CASCADE", "SET NULL", "SET DEFAULT", "RESTRICT",
// "NO ACTION").
struct ForeignKeyReference {
    QString table;
    QStringList columns;
    QString referencedTable;
    QString deleteRule;

    friend bool operator==(const ForeignKeyReference &, const ForeignKeyReference &) = default;
};
