#pragma once

#include "models/ColumnInfo.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// SQL is assembled as text everywhere in the application; these are its quoting rules and the
// pieces that the service and the view model share.
namespace SqlText {

// `name` with every backtick doubled, between backticks.
QString quoteIdentifier(const QString &name);
// 'text' with every apostrophe doubled.
QString quoteText(const QString &text);
// `schema`.`table`; an empty schema means main.
QString qualifiedTableName(const QString &database, const QString &table);

std::optional<QString> sqlCondition(const TableFilterRule &rule);
QString tableFilterWhereClause(const QString &filterText, const QStringList &columns,
                               const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode);
QString displaySelectList(const QList<ColumnInfo> &columns);

QStringList splitSQLWords(const QString &sql);
// The read-only guard's test: the first word after dropping line-comment lines.
bool isModifyingStatement(const QString &sql);
// A stronger text test for when the engine cannot be asked (remote connections): sees past
// comments, CR LF line ends and CTEs, and treats PRAGMA x(v) as a write.
bool looksLikeWrite(const QString &sql);

} // namespace SqlText
