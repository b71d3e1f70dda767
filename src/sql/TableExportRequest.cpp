/*
 * Writes the SQL of one table export from the request's fields; running it is up to the caller.
 * Counting and reading share table() and where(), so they cover the same rows as long as the
 * fields stay unchanged. For paged reading, rowidAlias picks the rowid's name, remoteValueList
 * makes the value list, and batchStatement combines both, continuing after the rowid and sort
 * value of the last row read.
 */
#include "sql/TableExportRequest.h"

#include <QSet>

QString TableExportRequest::countStatement() const
{
    return QStringLiteral("SELECT COUNT(*) FROM ") + table() + where();
}

QString TableExportRequest::selectStatement() const
{
    // An unknown structure falls back to "*", since there are no names to list.
    const QString selectList = writesLiterals()
        ? (structure.isEmpty() ? QStringLiteral("*") : SqlText::identifierList(exportedNames()))
        : SqlText::displaySelectList(structure);
    return QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + table() + where() + orderBy();
}

QString TableExportRequest::probeStatement() const
{
    return QStringLiteral("SELECT * FROM ") + table() + QStringLiteral(" LIMIT 0");
}

QString TableExportRequest::remoteValueList(const QStringList &names) const
{
    if (writesLiterals())
        return SqlText::identifierList(names);
    // The values stay unnamed, so the sort and filter still mean the stored columns.
    QStringList values;
    // The type is tested per value for every name, whatever the column's declared type, unlike in
    // displaySelectList.
    for (const QString &name : names) {
        const QString q = SqlText::quoteIdentifier(name);
        values.append(QStringLiteral("CASE WHEN typeof(") + q + QStringLiteral(") = 'blob' THEN '<BLOB ' || length(") + q
                      + QStringLiteral(") || ' bytes>' ELSE ") + q + QStringLiteral(" END"));
    }
    return values.join(QStringLiteral(", "));
}

QString TableExportRequest::remoteSelectStatement(const QString &valueList) const
{
    // The value list goes in unquoted and unchecked, so it must be finished SQL such as
    // remoteValueList returns.
    return QStringLiteral("SELECT ") + valueList + QStringLiteral(" FROM ") + table() + where() + orderBy();
}

namespace {

// The rows after (sort value, rowid) in the batches' order. The engine sorts NULL first when
// ascending and last when descending.
QString afterCondition(const TableExportRequest &request, const QString &rowid, qint64 lastRowid,
                       const std::optional<QString> &lastSortLiteral)
{
    const QString laterRowid = rowid + QStringLiteral(" > ") + QString::number(lastRowid);
    if (!request.isSorted())
        return laterRowid;
    const QString key = request.sortKey();
    // After a NULL, ascending order still has the NULLs with a later rowid and then all other
    // values to come; descending order has only the remaining NULLs.
    if (!lastSortLiteral) {
        return request.sortAscending
            ? QStringLiteral("(") + key + QStringLiteral(" IS NULL AND ") + laterRowid + QStringLiteral(") OR ") + key
                + QStringLiteral(" IS NOT NULL")
            : key + QStringLiteral(" IS NULL AND ") + laterRowid;
    }
    const QString &value = *lastSortLiteral;
    const QString beyond = key + (request.sortAscending ? QStringLiteral(" > ") : QStringLiteral(" < ")) + value;
    // After sort value 5 and rowid 12, ascending: `n` > 5 OR (`n` = 5 AND rowid > 12).
    QString condition = beyond + QStringLiteral(" OR (") + key + QStringLiteral(" = ") + value + QStringLiteral(" AND ")
        + laterRowid + QLatin1Char(')');
    // A comparison with NULL is never true, so the NULLs that close a descending order must be let
    // in by name.
    if (!request.sortAscending)
        condition += QStringLiteral(" OR ") + key + QStringLiteral(" IS NULL");
    return condition;
}

} // namespace

QString TableExportRequest::batchStatement(const QString &valueList, const QString &rowid,
                                           const std::optional<qint64> &lastRowid,
                                           const std::optional<QString> &lastSortLiteral, int limit) const
{
    QString sql = QStringLiteral("SELECT ") + rowid;
    if (isSorted())
        sql += QStringLiteral(", ") + sortKey();
    sql += QStringLiteral(", ") + valueList + QStringLiteral(" FROM ") + table();

    QString filter = where();
    // The first batch has no last rowid and starts at the top; the sort literal is then ignored.
    if (lastRowid) {
        const QString after = afterCondition(*this, rowid, *lastRowid, lastSortLiteral);
        // The added condition can contain OR, so it needs parentheses beside an existing filter;
        // alone after WHERE it does not.
        filter = filter.isEmpty() ? QStringLiteral(" WHERE ") + after
                                  : filter + QStringLiteral(" AND (") + after + QLatin1Char(')');
    }
    sql += filter;
    // The rowid breaks ties, so the order is total and each batch starts where the last ended.
    sql += isSorted() ? QStringLiteral(" ORDER BY ") + sortKey() + direction() + QStringLiteral(", ") + rowid
                      : QStringLiteral(" ORDER BY ") + rowid;
    return sql + QStringLiteral(" LIMIT ") + QString::number(limit);
}

QString TableExportRequest::rowidAlias(const QStringList &columns)
{
    QSet<QString> taken;
    for (const QString &name : columns)
        taken.insert(name.toLower());
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        if (!taken.contains(QLatin1String(alias)))
            return QLatin1String(alias);
    }
    return {};
}
