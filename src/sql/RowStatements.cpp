/*
 * Assembles SQL text by concatenation and runs nothing: table and column names are quoted here
 * through RowLocator, while literals, assignments and conditions go in exactly as given, so
 * callers must already have written them as SQL.
 */
#include "sql/RowStatements.h"

#include "sql/RowLocator.h"

QString RowStatements::assignment(const QString &column, const QString &literal)
{
    return RowLocator::quotedIdentifier(column) + QStringLiteral(" = ") + literal;
}

QString RowStatements::update(const SidebarItem &item, const QStringList &assignments)
{
    // Needs at least one assignment, since SET with nothing after it does not parse.
    return QStringLiteral("UPDATE ") + RowLocator::tableReference(item) + QStringLiteral(" SET ")
           + assignments.join(QStringLiteral(", "));
}

QString RowStatements::deleteFrom(const SidebarItem &item)
{
    return QStringLiteral("DELETE FROM ") + RowLocator::tableReference(item);
}

QString RowStatements::insert(const SidebarItem &item, const QStringList &columns, const QStringList &literals)
{
    // SQLite has no form with empty column and value lists, so this case needs its own syntax;
    // `literals` is ignored here.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO ") + RowLocator::tableReference(item) + QStringLiteral(" DEFAULT VALUES");
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted.append(RowLocator::quotedIdentifier(column));
    // The lists are joined separately and matched by position alone: columns a, b with literals
    // '1', NULL give (`a`, `b`) VALUES ('1', NULL).
    return QStringLiteral("INSERT INTO ") + RowLocator::tableReference(item) + QStringLiteral(" (")
           + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + literals.join(QStringLiteral(", "))
           + QStringLiteral(")");
}

QString RowStatements::wholeCell(const SidebarItem &item, const QString &column, const QStringList &conditions)
{
    // `conditions` must not be empty, or WHERE would be followed directly by LIMIT.
    return QStringLiteral("SELECT ") + RowLocator::quotedIdentifier(column) + QStringLiteral(" FROM ")
           + RowLocator::tableReference(item) + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
           + QStringLiteral(" LIMIT 2");
}
