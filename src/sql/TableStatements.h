#pragma once

#include <QString>
#include <QStringList>

// The statements that make, remove, empty, rename and fill whole tables. Every table is named in
// its schema (an empty schema means main), every name quoted.
struct TableStatements {
    // A table of one NOT NULL column, or of one INTEGER PRIMARY KEY AUTOINCREMENT column when the
    // key is asked for with autoincrement: the engine accepts AUTOINCREMENT on no other type.
    static QString create(const QString &database, const QString &table, const QString &columnName,
                          const QString &columnType, bool isPrimaryKey, bool isAutoIncrement);
    // "CREATE TABLE <table> <body>", the body taken as it is: a stored definition's column list
    // and what follows it.
    static QString createWithBody(const QString &database, const QString &table, const QString &body);
    static QString drop(const QString &database, const QString &table);
    // Every row deleted, the table kept.
    static QString clear(const QString &database, const QString &table);
    // The new name is not qualified: a table stays in its schema.
    static QString rename(const QString &database, const QString &table, const QString &newName);
    // Every row of `source` appended to `target` of the same schema, column by column in order.
    static QString copyAllRows(const QString &database, const QString &source, const QString &target);
    // Every row of `source` appended to `target`, over the named columns only.
    static QString copyColumns(const QString &database, const QString &source, const QString &target,
                               const QStringList &columns);
};
