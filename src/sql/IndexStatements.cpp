/*
 * Builds the text of CREATE INDEX and DROP INDEX from names quoted by SqlText; nothing is run
 * here.
 */
#include "sql/IndexStatements.h"

#include "sql/SqlText.h"

QString IndexStatements::create(const QString &database, const QString &table, const QString &index, bool unique,
                                const QStringList &columns)
{
    const QString start = unique ? QStringLiteral("CREATE UNIQUE INDEX") : QStringLiteral("CREATE INDEX");
    // SQLite's grammar takes a schema before the index name but none before the table after ON.
    return start + QLatin1Char(' ') + SqlText::qualifiedTableName(database, index) + QStringLiteral(" ON ")
           + SqlText::quoteIdentifier(table) + QStringLiteral(" (") + SqlText::identifierList(columns)
           + QLatin1Char(')');
}

QString IndexStatements::drop(const QString &database, const QString &index)
{
    return QStringLiteral("DROP INDEX ") + SqlText::qualifiedTableName(database, index);
}
