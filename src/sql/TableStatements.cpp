/*
 * Builds the SQL text for whole-table operations and hands it back; nothing here runs a statement.
 * Table and column names pass through SqlText, while a column type and a table body are spliced in
 * as given, so their syntax is the caller's duty. No text ends in a semicolon.
 */
#include "sql/TableStatements.h"

#include "sql/SqlText.h"

QString TableStatements::create(const QString &database, const QString &table, const QString &columnName,
                                const QString &columnType, bool isPrimaryKey, bool isAutoIncrement)
{
    const QString column = SqlText::quoteIdentifier(columnName);
    QStringList elements;
    if (isPrimaryKey && isAutoIncrement) {
        // AUTOINCREMENT exists only on an INTEGER PRIMARY KEY, so the typed type cannot stand.
        elements.append(column + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
    } else {
        // Autoincrement asked for without a primary key also lands here and has no effect.
        elements.append(column + QLatin1Char(' ') + columnType + QStringLiteral(" NOT NULL"));
        // The key becomes a second element: id of type TEXT gives (id TEXT NOT NULL, PRIMARY KEY
        // (id)), names quoted.
        if (isPrimaryKey)
            elements.append(QStringLiteral("PRIMARY KEY (") + column + QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + SqlText::qualifiedTableName(database, table) + QStringLiteral(" (")
           + elements.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString TableStatements::createWithBody(const QString &database, const QString &table, const QString &body)
{
    return QStringLiteral("CREATE TABLE ") + SqlText::qualifiedTableName(database, table) + QLatin1Char(' ') + body;
}

QString TableStatements::drop(const QString &database, const QString &table)
{
    // Without IF EXISTS, dropping a missing table fails instead of passing silently.
    return QStringLiteral("DROP TABLE ") + SqlText::qualifiedTableName(database, table);
}

QString TableStatements::clear(const QString &database, const QString &table)
{
    return QStringLiteral("DELETE FROM ") + SqlText::qualifiedTableName(database, table);
}

QString TableStatements::rename(const QString &database, const QString &table, const QString &newName)
{
    return QStringLiteral("ALTER TABLE ") + SqlText::qualifiedTableName(database, table)
           + QStringLiteral(" RENAME TO ") + SqlText::quoteIdentifier(newName);
}

QString TableStatements::copyAllRows(const QString &database, const QString &source, const QString &target)
{
    // SELECT * pairs columns by position, not by name, so both tables need the same number of
    // columns in a matching order.
    return QStringLiteral("INSERT INTO ") + SqlText::qualifiedTableName(database, target)
           + QStringLiteral(" SELECT * FROM ") + SqlText::qualifiedTableName(database, source);
}

QString TableStatements::copyColumns(const QString &database, const QString &source, const QString &target,
                                     const QStringList &columns)
{
    // One list serves both sides, so each value lands in the column of the same name even if the
    // tables order theirs differently. Target columns not listed take their defaults.
    const QString list = SqlText::identifierList(columns);
    return QStringLiteral("INSERT INTO ") + SqlText::qualifiedTableName(database, target) + QStringLiteral(" (") + list
           + QStringLiteral(")\nSELECT ") + list + QStringLiteral("\nFROM ")
           + SqlText::qualifiedTableName(database, source);
}
