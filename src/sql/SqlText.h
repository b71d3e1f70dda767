#pragma once

#include "sql/SqlToken.h"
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
// Each name quoted as above, joined by ", ": the column list of an INSERT, a SELECT or an index.
QString identifierList(const QStringList &names);
// The name with ASCII letters lowered only, as the engine compares names.
QString asciiLower(const QString &name);
// 'text' with every apostrophe doubled.
QString quoteText(const QString &text);
// `schema`.`table`; an empty schema means main.
QString qualifiedTableName(const QString &database, const QString &table);
// "<column> NOT LIKE 'sqlite\_%' ESCAPE '\'": keeps the engine's own tables out of a name
// list; the escaped underscore lets user tables such as sqlite1 or SqliteLog through.
QString notSystemTable(const QString &column);

// The rule's condition, or none when the rule is incomplete (no column, or no value for an
// operator that needs one). Values are always quoted text; LIKE wildcards stay wildcards.
std::optional<QString> sqlCondition(const TableFilterRule &rule);
// Empty, or " WHERE " with the quick-filter clause over `columns` and the rule clause.
QString tableFilterWhereClause(const QString &filterText, const QStringList &columns,
                               const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode);
// The select list of a table page: "*" for no columns; binary-declared columns show BLOB
// values as "<BLOB n bytes>" without fetching the bytes.
QString displaySelectList(const QList<ColumnInfo> &columns);

// The tokens of `sql` as the engine reads them, comments dropped: quotes of the four kinds with
// a doubled quote inside (brackets have no escape), -- comments to the next line feed, /* */
// comments to their end; a name runs on through any character beyond ASCII, a no-break space
// included. An open quote or comment runs to the end of the text.
QList<SqlToken> tokenize(const QString &sql);

// The pieces between white space, "(" and ";", empty ones dropped.
QStringList splitSQLWords(const QString &sql);
// The read-only guard's test: the first word after dropping line-comment lines.
bool isModifyingStatement(const QString &sql);
// A stronger text test for when the engine cannot be asked (remote connections): sees past
// comments, CR LF line ends and CTEs, and treats PRAGMA x(v) as a write. A script writes
// when any of its statements does; anything unclear counts as a write.
bool looksLikeWrite(const QString &sql);
// Whether `statement` can begin or end a transaction when it succeeds: BEGIN, COMMIT, END,
// ROLLBACK, SAVEPOINT or RELEASE first, past comments and in any case. Any other statement
// leaves the transaction as it found it.
bool canBeginOrEndTransaction(const QString &statement);
// Whether `statement` is a ROLLBACK, of the transaction or to a savepoint, past comments and in
// any case: what it undoes may change what the other screens show.
bool rollsBack(const QString &statement);

// A stored statement (the CREATE text the engine keeps) made ready to stand in a script: with
// ";" appended, or on a line of its own when the text ends inside a comment that would
// swallow it. A text that is complete already stays as it is.
QString terminatedStatement(const QString &statement);

} // namespace SqlText
