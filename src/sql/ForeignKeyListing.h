#pragma once

#include <QString>

// The read of every foreign key of a schema, so a change can tell which tables a delete of
// rows reaches through their ON DELETE actions.
struct ForeignKeyListing {
    // One row per column of every foreign key of the schema's tables (an empty schema means
    // main): name (the table holding the key), id, seq, table (the table it refers to), from
    // and on_delete, ordered by table, key and column. No row while the connection does not
    // enforce foreign keys, since no action fires then.
    static QString schemaReferences(const QString &database);
};
