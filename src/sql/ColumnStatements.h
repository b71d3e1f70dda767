#pragma once

#include <QString>

// Adding and dropping one column of a table named in its schema (an empty schema means main).
struct ColumnStatements {
    // The type and the default go in as written: the caller refuses a type that could end the
    // statement, and a default is an SQL expression of the user's.
    static QString add(const QString &database, const QString &table, const QString &column, const QString &type,
                       bool isNullable, const QString &defaultValue);
    // A type is pasted into the statement as typed, so anything that could end the statement or
    // comment out the NOT NULL and DEFAULT that follow it must be refused before.
    static bool typeCanBreakStatement(const QString &type);
    static QString drop(const QString &database, const QString &table, const QString &column);
};
