#include "sql/ForeignKeyListing.h"

#include "sql/SqlText.h"

QString ForeignKeyListing::schemaReferences(const QString &database)
{
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    // A key refers to a table of its own schema, so the pragma reads each table in that schema.
    return QStringLiteral("SELECT m.name, k.id, k.seq, k.\"table\", k.\"from\", k.on_delete, k.\"to\", k.on_update\n"
                          "FROM ")
           + SqlText::quoteIdentifier(schema)
           + QStringLiteral(".sqlite_master AS m\nJOIN pragma_foreign_key_list(m.name, ") + SqlText::quoteText(schema)
           + QStringLiteral(") AS k\nWHERE m.type = 'table' AND (SELECT foreign_keys FROM pragma_foreign_keys) = 1"
                            "\nORDER BY m.name, k.id, k.seq");
}

QString ForeignKeyListing::referringRowsExist(const QString &database, const QString &table,
                                              const QStringList &conditions, const QList<Link> &chain)
{
    if (chain.isEmpty())
        return QStringLiteral("SELECT 0");
    // From the changed rows outwards: each step selects the referred values of the rows the step
    // before reached. A key whose columns hold a NULL refers to nothing, as IN finds.
    QString reached = QStringLiteral("SELECT ") + SqlText::identifierList(chain.first().referred)
                      + QStringLiteral(" FROM ") + SqlText::qualifiedTableName(database, table);
    if (!conditions.isEmpty())
        reached += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    for (qsizetype step = 0; step < chain.size(); ++step) {
        const Link &link = chain.at(step);
        const QString selected
            = step + 1 < chain.size() ? SqlText::identifierList(chain.at(step + 1).referred) : QStringLiteral("1");
        reached = QStringLiteral("SELECT ") + selected + QStringLiteral(" FROM ")
                  + SqlText::qualifiedTableName(database, link.table) + QStringLiteral(" WHERE (")
                  + SqlText::identifierList(link.columns) + QStringLiteral(") IN (") + reached + QLatin1Char(')');
    }
    return QStringLiteral("SELECT EXISTS (") + reached + QLatin1Char(')');
}

QString ForeignKeyListing::primaryKeyColumns(const QString &database, const QString &table)
{
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    return QStringLiteral("SELECT name FROM pragma_table_info(") + SqlText::quoteText(table) + QStringLiteral(", ")
           + SqlText::quoteText(schema) + QStringLiteral(") WHERE pk > 0 ORDER BY pk");
}
