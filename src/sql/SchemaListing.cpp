/*
 * Builds the text of the catalog reads; nothing is run here. Schema names go in as quoted
 * identifiers, but the object type is put between apostrophes as given, so callers must pass a
 * plain word such as table.
 */
#include "sql/SchemaListing.h"

#include "sql/SqlText.h"

QString SchemaListing::databases()
{
    return QStringLiteral("PRAGMA database_list");
}

QString SchemaListing::objectNames(const QString &type, const QString &database)
{
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    return QStringLiteral("SELECT name\nFROM ") + SqlText::quoteIdentifier(schema)
           + QStringLiteral(".sqlite_master\nWHERE type = '") + type + QStringLiteral("' AND ")
           + SqlText::notSystemTable(QStringLiteral("name")) + QStringLiteral("\nORDER BY name COLLATE NOCASE");
}

QString SchemaListing::triggerNames(const QString &schema)
{
    // Unlike the other listings, an empty schema is not turned into main here and system objects
    // are not filtered out, so the caller must name the schema.
    return QStringLiteral("SELECT name FROM ") + SqlText::quoteIdentifier(schema)
           + QStringLiteral(".sqlite_master WHERE type = 'trigger'");
}

QString SchemaListing::triggers(const QString &database)
{
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    return QStringLiteral("SELECT name, tbl_name\nFROM ") + SqlText::quoteIdentifier(schema)
           + QStringLiteral(".sqlite_master\nWHERE type = 'trigger' AND ")
           + SqlText::notSystemTable(QStringLiteral("name"))
           + QStringLiteral("\nORDER BY name COLLATE NOCASE");
}
