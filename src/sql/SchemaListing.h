#pragma once

#include <QString>

// The reads that list what a connection holds: its schemas and the named objects in them.
struct SchemaListing {
    // "PRAGMA database_list": one row per schema, its name in the second column.
    static QString databases();
    // The names of one type of object ("table", "view") of a schema (an empty one means main),
    // without the engine's own sqlite_ objects, ordered with ASCII case ignored.
    static QString objectNames(const QString &type, const QString &database);
    // The names of every trigger of the schema, in no order.
    static QString triggerNames(const QString &schema);
    // Every trigger of a schema (an empty one means main) with the table it is on, in the
    // order of objectNames.
    static QString triggers(const QString &database);
};
