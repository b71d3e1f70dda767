#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The reads an SQL dump makes of one schema (an empty one means main), and the lines of the
// script it writes. The script names its tables without a schema, so it loads into whichever
// database runs it.
struct DumpStatements {
    // ---- Reads ----

    // The columns of the table, hidden and generated ones with a nonzero hidden code; the table
    // is named by a text literal, which the engine takes as a name.
    static QString tableXInfo(const QString &database, const QString &table);
    // tableXInfo for engines that lack table_xinfo.
    static QString tableInfo(const QString &database, const QString &table);
    // No rows, only the engine's own error for a table that is missing.
    static QString probeTable(const QString &database, const QString &table);
    // The names of the schema's virtual tables, for engines whose table_list cannot say which
    // tables are their shadows.
    static QString virtualTableNames(const QString &database);
    // One row when the schema has an sqlite_sequence table, none otherwise.
    static QString sequenceTable(const QString &database);
    // The table's AUTOINCREMENT counter as a quoted literal, if it has one.
    static QString sequenceValue(const QString &database, const QString &table);
    // The CREATE text of the table's own indexes (automatic ones have none), in creation order.
    static QString indexDefinitions(const QString &database, const QString &table);
    // The named columns of every row of the table.
    static QString rows(const QString &database, const QString &table, const QStringList &columns);
    // The first of the rowid's three names that no column of the table takes (the engine
    // compares names with ASCII case ignored), or empty when the columns take all three.
    static QString rowidAlias(const QStringList &columns);
    // A page of rows in rowid order, the rowid (under the free alias given) ahead of the named
    // columns, after the rowid given or from the start.
    static QString rowsAfterRowid(const QString &database, const QString &table, const QStringList &columns,
                                  const QString &rowidAlias, std::optional<qint64> lastRowid, int limit);
    // A page of rows by position, for tables without a rowid.
    static QString rowsAtOffset(const QString &database, const QString &table, const QStringList &columns,
                                int limit, qint64 offset);

    // ---- Script lines ----

    // The first two lines: loading must not check references before every row is in.
    static QString foreignKeysOffLine();
    static QString beginLine();
    // The last line.
    static QString commitLine();
    // What every row's INSERT line starts with; the values and ");" follow.
    static QString insertPrefix(const QString &table, const QStringList &columns);
    // The two lines that set the table's AUTOINCREMENT counter to `sequenceLiteral`.
    static QStringList sequenceLines(const QString &table, const QString &sequenceLiteral);
};
