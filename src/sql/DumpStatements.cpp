#include "sql/DumpStatements.h"

#include "sql/SqlText.h"

#include <QSet>

namespace {

QString dumpSchema(const QString &database)
{
    return SqlText::quoteIdentifier(database.isEmpty() ? QStringLiteral("main") : database);
}

} // namespace

QString DumpStatements::tableXInfo(const QString &database, const QString &table)
{
    return QStringLiteral("PRAGMA ") + dumpSchema(database) + QStringLiteral(".table_xinfo(")
           + SqlText::quoteText(table) + QLatin1Char(')');
}

QString DumpStatements::tableInfo(const QString &database, const QString &table)
{
    return QStringLiteral("PRAGMA ") + dumpSchema(database) + QStringLiteral(".table_info(")
           + SqlText::quoteText(table) + QLatin1Char(')');
}

QString DumpStatements::probeTable(const QString &database, const QString &table)
{
    return QStringLiteral("SELECT * FROM ") + SqlText::qualifiedTableName(database, table) + QStringLiteral(" LIMIT 0");
}

QString DumpStatements::virtualTableNames(const QString &database)
{
    // LIKE ignores ASCII case, and SQLite stores the leading keywords of a CREATE text in this
    // normalized form, so matching the start is enough.
    return QStringLiteral("SELECT name FROM ") + dumpSchema(database)
           + QStringLiteral(".sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'");
}

QString DumpStatements::sequenceTable(const QString &database)
{
    return QStringLiteral("SELECT name FROM ") + dumpSchema(database)
           + QStringLiteral(".sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
}

QString DumpStatements::sequenceValue(const QString &database, const QString &table)
{
    // quote() returns the counter as SQL literal text, ready to be passed to sequenceLines as it
    // is. NOCASE matches the way the engine compares table names.
    return QStringLiteral("SELECT quote(seq) FROM ") + dumpSchema(database)
           + QStringLiteral(".sqlite_sequence WHERE name = ") + SqlText::quoteText(table)
           + QStringLiteral(" COLLATE NOCASE LIMIT 1");
}

QString DumpStatements::indexDefinitions(const QString &database, const QString &table)
{
    // Indexes made for PRIMARY KEY and UNIQUE constraints have a NULL sql; the table's own CREATE
    // text brings them back, so they are left out.
    return QStringLiteral("SELECT sql FROM ") + dumpSchema(database)
           + QStringLiteral(".sqlite_master WHERE type = 'index' AND tbl_name = ") + SqlText::quoteText(table)
           + QStringLiteral(" COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid");
}

QString DumpStatements::rows(const QString &database, const QString &table, const QStringList &columns)
{
    return QStringLiteral("SELECT ") + SqlText::identifierList(columns) + QStringLiteral(" FROM ")
           + SqlText::qualifiedTableName(database, table);
}

QString DumpStatements::rowidAlias(const QStringList &columns)
{
    // With columns "RowID" and "x", the set holds "rowid" and "x", so the result is "_rowid_". A
    // column named like an alias hides the rowid under that name, and paging by it would follow
    // the column's values instead.
    QSet<QString> taken;
    for (const QString &name : columns)
        taken.insert(SqlText::asciiLower(name));
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        if (!taken.contains(QLatin1String(alias)))
            return QLatin1String(alias);
    }
    return {};
}

QString DumpStatements::rowsAfterRowid(const QString &database, const QString &table, const QStringList &columns,
                                       const QString &rowidAlias, std::optional<qint64> lastRowid, int limit)
{
    QString sql = QStringLiteral("SELECT ") + rowidAlias + QStringLiteral(", ") + SqlText::identifierList(columns)
                  + QStringLiteral(" FROM ") + SqlText::qualifiedTableName(database, table);
    // The comparison is strict, so the last row of one page is not repeated on the next. The first
    // page has no WHERE at all, which lets it start with negative rowids. With a last rowid of 500
    // and a limit of 100, the text ends in "> 500 ORDER BY rowid LIMIT 100".
    if (lastRowid)
        sql += QStringLiteral(" WHERE ") + rowidAlias + QStringLiteral(" > ") + QString::number(*lastRowid);
    sql += QStringLiteral(" ORDER BY ") + rowidAlias + QStringLiteral(" LIMIT ") + QString::number(limit);
    return sql;
}

QString DumpStatements::rowsAtOffset(const QString &database, const QString &table, const QStringList &columns,
                                     int limit, qint64 offset)
{
    return QStringLiteral("SELECT ") + SqlText::identifierList(columns) + QStringLiteral(" FROM ")
           + SqlText::qualifiedTableName(database, table) + QStringLiteral(" LIMIT ") + QString::number(limit)
           + QStringLiteral(" OFFSET ") + QString::number(offset);
}

QString DumpStatements::foreignKeysOffLine()
{
    return QStringLiteral("PRAGMA foreign_keys=OFF;");
}

QString DumpStatements::beginLine()
{
    return QStringLiteral("BEGIN TRANSACTION;");
}

QString DumpStatements::commitLine()
{
    return QStringLiteral("COMMIT;");
}

QString DumpStatements::insertPrefix(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO ") + SqlText::quoteIdentifier(table) + QStringLiteral(" (")
           + SqlText::identifierList(columns) + QStringLiteral(") VALUES (");
}

QStringList DumpStatements::sequenceLines(const QString &table, const QString &sequenceLiteral)
{
    const QString name = SqlText::quoteText(table);
    // The DELETE comes first because sqlite_sequence has no unique constraint on name: inserting
    // rows has already made an entry for the table, and a second one would stand beside it.
    return {QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ") + name + QLatin1Char(';'),
            QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (") + name + QStringLiteral(", ")
                + sequenceLiteral + QStringLiteral(");")};
}
