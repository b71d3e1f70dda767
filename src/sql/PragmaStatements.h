#pragma once

#include <QString>

// The pragmas that describe a schema's tables and indexes. Each reads in one schema (an empty one
// means main) and names its table or index as a quoted identifier.
struct PragmaStatements {
    // One row per table and view of the schema, with its type ("shadow" for a virtual table's
    // own tables), column count and its WITHOUT ROWID and STRICT flags.
    static QString tableList(const QString &database);
    // One row per column, hidden and generated ones included, with its hidden code last.
    static QString tableXInfo(const QString &database, const QString &table);
    // table_xinfo for engines that lack it: the stored columns only.
    static QString tableInfo(const QString &database, const QString &table);
    static QString indexList(const QString &database, const QString &table);
    static QString indexInfo(const QString &database, const QString &index);
    static QString foreignKeyList(const QString &database, const QString &table);
};
