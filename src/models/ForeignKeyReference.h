#pragma once

#include <QString>
#include <QStringList>

// One foreign key as a schema holds it, seen from the table it refers to: the table that holds
// the key, its columns, the table they refer to (as the key names it), the key's ON DELETE and
// ON UPDATE actions as the engine reports them ("CASCADE", "SET NULL", "SET DEFAULT",
// "RESTRICT", "NO ACTION"), and the columns it refers to, empty when the key names none and so
// refers to the primary key.
struct ForeignKeyReference {
    QString table;
    QStringList columns;
    QString referencedTable;
    QString deleteRule;
    QString updateRule = QStringLiteral("NO ACTION");
    QStringList referencedColumns = {};

    friend bool operator==(const ForeignKeyReference &, const ForeignKeyReference &) = default;
};
