#include "sql/ForeignKeyListing.h"

#include "sql/SqlText.h"

QString ForeignKeyListing::schemaReferences(const QString &database)
{
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    // A key refers to a table of its own schema, so the pragma reads each table in that schema.
    return QStringLiteral("SELECT m.name, k.id, k.seq, k.\"table\", k.\"from\", k.on_delete\nFROM ")
           + SqlText::quoteIdentifier(schema)
           + QStringLiteral(".sqlite_master AS m\nJOIN pragma_foreign_key_list(m.name, ") + SqlText::quoteText(schema)
           + QStringLiteral(") AS k\nWHERE m.type = 'table' AND (SELECT foreign_keys FROM pragma_foreign_keys) = 1"
                            "\nORDER BY m.name, k.id, k.seq");
}
