#pragma once

#include "models/QuerySafetyMode.h"
#include "models/SidebarItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One statement found in a query text.
struct ParsedSQLStatement {
    // Where the statement lies in the split text, in UTF-16 units: from just after the ";"
    // that ended the previous statement (or the start) through its own ";", when it has one.
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        friend bool operator==(const Range &, const Range &) = default;
    };

    Range range;
    // Without the terminating ";" and trimmed; never empty nor only comments. Comments, quotes
    // and line breaks inside stay as typed.
    QString text;

    friend bool operator==(const ParsedSQLStatement &, const ParsedSQLStatement &) = default;
};

// The text a query run executes for one statement, and the row limit added to it, if any.
struct LimitedStatement {
    QString sql;
    std::optional<int> appliedLimit;

    friend bool operator==(const LimitedStatement &, const LimitedStatement &) = default;
};

// Pure questions about query text asked by the query run and the production safeguards.
namespace SQLAnalysis {

// The largest row count a custom automatic limit may ask for.
inline constexpr int maximumCustomLimit = 100000;

// Cuts a query text into statements the way SQLite itself reads them: a ";" ends a statement
// when the text up to it is complete for sqlite3_complete. So quotes of every kind and
// comments hide ";", a backslash is no escape, "#" is no comment, and a CREATE TRIGGER runs
// through the ";" that follows its body's END. A text that never completes is one statement.
// A piece of only comments and white space is no statement: the engine runs nothing for it.
QList<ParsedSQLStatement> parseStatements(const QString &sql);
// The statement texts; when there are none, the whole text trimmed (so ";;" and a text of
// only comments still run and show their outcome), or nothing when that is blank.
QStringList splitStatements(const QString &sql);

// Trimmed, every run of white space one space, upper-cased: only for tests on the text.
QString normalizedSQL(const QString &sql);
// The count of the first "LIMIT <digits>" anywhere in the text (a subquery or quoted text
// included); nothing when there is none or it does not fit 64 bits.
std::optional<qint64> statementLimit(const QString &sql);
// `text` without its last `count` user-visible characters (grapheme clusters).
QString dropLastCharacters(const QString &text, qsizetype count);

// The read-only guard's text test (first word after line comments, PRAGMA with "="). It misses
// writes hidden behind block comments or CTEs, so a query run deciding on backups and
// safeguards must ask DatabaseService::statementWrites on the worker instead.
bool statementWrites(const QString &statement);

// The row limit a tab's mode asks for: a custom count held to 1…maximumCustomLimit, the
// default for automatic, nothing for unlimited.
std::optional<int> rowLimit(const QuerySafetyMode &mode, int defaultLimit);
// A plain SELECT without " LIMIT " gets " LIMIT n;" in place of its closing ";"; anything else
// runs unchanged. When the text ends inside a -- comment the limit goes on a line of its own,
// where the comment cannot swallow it.
LimitedStatement appendSelectLimit(const QString &statement, const QuerySafetyMode &mode, int defaultLimit);

// The one table a statement's result comes from, judged by the names after FROM, JOIN, UPDATE
// and INTO: exactly one distinct table of `tables` (schema to table names) must be named.
// Unqualified names belong to `database`; views never count.
std::optional<SidebarItem> resultSourceItem(const QString &statement, const std::optional<QString> &database,
                                            const QHash<QString, QStringList> &tables);

} // namespace SQLAnalysis
