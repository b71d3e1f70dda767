#pragma once

#include "models/SidebarItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where the rows of a query result may be written back to: the one table that edits of the
// result change, the statement the result came from, and which result columns are proven to
// hold that table's column of the same name, unchanged. A column that is computed, aliased,
// read through a view or taken from another table is not proven, and neither is any column
// whose name the result shows more than once with different origins (an editor keyed by
// name could not tell which one was edited).
//
// Two ways to prove it. With the engine at hand the statement is prepared (never stepped) and
// the engine names each column's origin (StatementFacts, gathered by the view model). Without it (a remote file, an engine built without
// column metadata) only a plain SELECT of named columns or * from one table qualifies.
struct ResultSource {
    SidebarItem item;
    QString statement;
    QList<bool> provenColumns; // one per result column
    bool byColumnMetadata = false;

    friend bool operator==(const ResultSource &, const ResultSource &) = default;

    // The result's column names and a row's cells at the proven positions, in result order.
    QStringList provenNames(const QStringList &columns) const;
    QStringList provenCells(const QStringList &row) const;
    // The proven positions showing the column `name`.
    QList<qsizetype> positions(const QStringList &columns, const QString &name) const;
    // Whether every result column is proven: each row is then made of the item's own columns
    // under their own names, so INSERT statements of the rows can name the item and its
    // columns. A source proven for a few columns only (a join, a computed or renamed column)
    // still edits those, but its rows are no rows of the item.
    bool provesEveryColumn(const QStringList &columns) const;

    // ---- What the engine says about a statement ----

    struct ColumnOrigin {
        QString database;
        QString table;
        QString column;
        friend bool operator==(const ColumnOrigin &, const ColumnOrigin &) = default;
    };
    struct TableName {
        QString database;
        QString table;
        friend bool operator==(const TableName &, const TableName &) = default;
    };
    struct StatementFacts {
        QStringList columnNames;
        QList<std::optional<ColumnOrigin>> origins; // one per column; none for a computed one
        QList<TableName> tablesReadThroughViews;
        bool readOnly = false;
        friend bool operator==(const StatementFacts &, const StatementFacts &) = default;
    };

    // Whether `tables` holds the table (letter case ignored).
    static bool containsTable(const QList<TableName> &tables, const QString &database, const QString &table);
    // The tables the result's columns come from under their own names, in the order of their
    // first column.
    static QList<TableName> originTables(const StatementFacts &facts);
    // Per result column: the engine's origin is the item's column of the same name, the
    // statement names the item once and reads it through no view, and is no compound SELECT
    // or WITH query. Empty when the facts do not describe the result's columns.
    static QList<bool> provenByMetadata(const StatementFacts &facts, const QString &statement,
                                        const SidebarItem &item, const QStringList &resultColumns);

    // ---- The text rule ----

    // SELECT [DISTINCT|ALL] <items> FROM [schema.]table [[AS] alias] [INDEXED BY x | NOT
    // INDEXED] [WHERE …] [ORDER BY …] [LIMIT …], where every item is * or a column name,
    // optionally qualified, and nothing after FROM joins, nests a SELECT, groups or combines.
    struct PlainSelect {
        std::optional<QString> schema;
        QString table;
        QList<std::optional<QString>> items; // a column name, or none for *
        friend bool operator==(const PlainSelect &, const PlainSelect &) = default;
    };
    static std::optional<PlainSelect> plainSingleTableSelect(const QString &statement);
    // Per result column: the item that yields it names the table's column of that name (a *
    // yields `tableColumns` in order). Empty when the items do not yield the result's columns.
    static QList<bool> provenByText(const PlainSelect &select, const QStringList &tableColumns,
                                    const QStringList &resultColumns);

    // ---- Pieces of both ----

    // How often the text names `table` other than as a qualifier (letter case ignored).
    static int tableNameCount(const QString &statement, const QString &table);
    // Whether the text combines SELECTs or has a WITH clause.
    static bool isCompoundOrWith(const QString &statement);
    // A name shown at several positions is proven only where every one of them is.
    static QList<bool> settledDuplicates(QList<bool> proven, const QStringList &resultColumns);
};
