/*
 * Builds the ALTER TABLE texts for one column, quoting the names but pasting the type and default
 * unchanged. add does not test the type itself, so typeCanBreakStatement has to be asked first.
 */
#include "sql/ColumnStatements.h"

#include "sql/SqlText.h"

#include <QStringList>

QString ColumnStatements::add(const QString &database, const QString &table, const QString &column,
                              const QString &type, bool isNullable, const QString &defaultValue)
{
    // The words join in SQL order: type INTEGER, not nullable, default 0 ends in "INTEGER NOT NULL
    // DEFAULT 0". An empty type merely leaves two spaces.
    QStringList words{QStringLiteral("ALTER TABLE ") + SqlText::qualifiedTableName(database, table)
                          + QStringLiteral(" ADD COLUMN"),
                      SqlText::quoteIdentifier(column), type};
    if (!isNullable)
        words.append(QStringLiteral("NOT NULL"));
    if (!defaultValue.isEmpty())
        words.append(QStringLiteral("DEFAULT ") + defaultValue);
    return words.join(QLatin1Char(' '));
}

bool ColumnStatements::typeCanBreakStatement(const QString &type)
{
    return type.contains(QLatin1Char(';')) || type.contains(QLatin1Char('\n'))
        || type.contains(QStringLiteral("--")) || type.contains(QStringLiteral("/*"));
}

QString ColumnStatements::drop(const QString &database, const QString &table, const QString &column)
{
    return QStringLiteral("ALTER TABLE ") + SqlText::qualifiedTableName(database, table)
           + QStringLiteral(" DROP COLUMN ") + SqlText::quoteIdentifier(column);
}
