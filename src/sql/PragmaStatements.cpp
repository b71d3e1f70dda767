#include "sql/PragmaStatements.h"

#include "sql/SqlText.h"

namespace {

QString pragmaSchema(const QString &database)
{
    // The default goes in before quoting, since a quoted empty name would not mean main.
    return SqlText::quoteIdentifier(database.isEmpty() ? QStringLiteral("main") : database);
}

QString pragmaOn(const QString &database, const QString &name, const QString &argument)
{
    return QStringLiteral("PRAGMA ") + pragmaSchema(database) + QLatin1Char('.') + name + QLatin1Char('(')
           + SqlText::quoteIdentifier(argument) + QLatin1Char(')');
}

} // namespace

QString PragmaStatements::tableList(const QString &database)
{
    // Without the schema prefix SQLite would list the tables of every attached database.
    return QStringLiteral("PRAGMA ") + pragmaSchema(database) + QStringLiteral(".table_list");
}

QString PragmaStatements::tableXInfo(const QString &database, const QString &table)
{
    return pragmaOn(database, QStringLiteral("table_xinfo"), table);
}

QString PragmaStatements::tableInfo(const QString &database, const QString &table)
{
    return pragmaOn(database, QStringLiteral("table_info"), table);
}

QString PragmaStatements::indexList(const QString &database, const QString &table)
{
    return pragmaOn(database, QStringLiteral("index_list"), table);
}

QString PragmaStatements::indexInfo(const QString &database, const QString &index)
{
    return pragmaOn(database, QStringLiteral("index_info"), index);
}

QString PragmaStatements::foreignKeyList(const QString &database, const QString &table)
{
    return pragmaOn(database, QStringLiteral("foreign_key_list"), table);
}
