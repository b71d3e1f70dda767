/*
 * Every function here gives a fixed or pass-through result: names and text come back unchanged,
 * with no quotes added, the table name drops its schema, the select list is a star whatever the
 * columns, and both write tests answer false for any statement.
 */
#include "database/SqlText.h"

// Placeholder bodies; the real ones land with the SQL text work.
namespace SqlText {
QString quoteIdentifier(const QString &name) { return name; }
QString quoteText(const QString &text) { return text; }
QString qualifiedTableName(const QString &, const QString &table) { return table; }
std::optional<QString> sqlCondition(const TableFilterRule &) { return std::nullopt; }
QString tableFilterWhereClause(const QString &, const QStringList &, const QList<TableFilterRule> &, TableFilterJoinMode) { return {}; }
QString displaySelectList(const QList<ColumnInfo> &) { return QStringLiteral("*"); }
QStringList splitSQLWords(const QString &) { return {}; }
bool isModifyingStatement(const QString &) { return false; }
bool looksLikeWrite(const QString &) { return false; }
} // namespace SqlText
