/*
 * Builds SELECT texts that look up one object and runs nothing itself.
 */
#include "sql/MetadataStatements.h"

#include "sql/SqlText.h"

QString MetadataStatements::storedDefinition(const QString &database, const QString &type, const QString &name)
{
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    // Type and name are matched against stored values, so they are text literals, not identifiers;
    // = compares case here, so "Users" does not find "users".
    return QStringLiteral("SELECT sql\nFROM ") + SqlText::quoteIdentifier(schema)
           + QStringLiteral(".sqlite_master\nWHERE type = ") + SqlText::quoteText(type)
           + QStringLiteral(" AND name = ") + SqlText::quoteText(name) + QStringLiteral("\nLIMIT 1");
}

QString MetadataStatements::rowCount(const QString &database, const QString &table)
{
    return QStringLiteral("SELECT COUNT(*) FROM ") + SqlText::qualifiedTableName(database, table);
}
