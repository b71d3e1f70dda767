#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The read of every foreign key of a schema, so a change can tell which tables a delete or
// an update of rows reaches through the keys' ON DELETE and ON UPDATE actions, and the checks
// that tell, just before the change, whether rows are there for an action to reach.
struct ForeignKeyListing {
    // One row per column of every foreign key of the schema's tables (an empty schema means
    // main): name (the table holding the key), id, seq, table (the table it refers to), from,
    // on_delete, to (NULL when the key names no columns) and on_update, ordered by table, key
    // and column. No row while the connection does not enforce foreign keys, since no action
    // fires then.
    static QString schemaReferences(const QString &database);

    // One step from rows of a table to the rows that refer to them: `table`'s `columns` refer
    // to the `referred` columns of the step before (of the changed table, for the first step).
    struct Link {
        QString table;
        QStringList columns;
        QStringList referred;
        friend bool operator==(const Link &, const Link &) = default;
    };
    // One row with 1 when a row of the last link's table refers, step by step along `chain`,
    // to a row of `table` that `conditions` pick (every row when there are none), else 0.
    // Every link names its referred columns.
    static QString referringRowsExist(const QString &database, const QString &table, const QStringList &conditions,
                                      const QList<Link> &chain);
    // The names of the table's primary key columns, in key order: what a key that names no
    // columns refers to.
    static QString primaryKeyColumns(const QString &database, const QString &table);
};
