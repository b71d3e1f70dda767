#pragma once

#include <QString>

// The reads that describe one named object of a schema (an empty schema means main).
struct MetadataStatements {
    // The CREATE text the engine keeps for the object of that type ("table", "view", "index",
    // "trigger") and name: at most one row, whose cell is NULL for an automatic index.
    static QString storedDefinition(const QString &database, const QString &type, const QString &name);
    // The table's row count, in one row.
    static QString rowCount(const QString &database, const QString &table);
};
