/*
 * Supplies fixed SQL texts for work on a whole connection, and assembles one, the VACUUM INTO
 * copy.
 */
#include "sql/DatabaseStatements.h"

#include "sql/SqlText.h"

QString DatabaseStatements::vacuum()
{
    return QStringLiteral("VACUUM");
}

QString DatabaseStatements::vacuumInto(const QString &database, const QString &path)
{
    // The default is spelled out because a quoted empty name would be looked up as a schema of
    // that name.
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    return QStringLiteral("VACUUM ") + SqlText::quoteIdentifier(schema) + QStringLiteral(" INTO ")
           + SqlText::quoteText(path);
}

QString DatabaseStatements::enableForeignKeys()
{
    return QStringLiteral("PRAGMA foreign_keys = ON");
}

QString DatabaseStatements::readSchema()
{
    return QStringLiteral("SELECT count(*) FROM sqlite_master");
}

QString DatabaseStatements::lastChanges()
{
    return QStringLiteral("SELECT changes()");
}

QString DatabaseStatements::rollback()
{
    return QStringLiteral("ROLLBACK");
}
