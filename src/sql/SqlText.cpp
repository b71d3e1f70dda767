/*
 * Builds and inspects SQL as plain text, without running any of it. The building functions quote
 * names and values and stack these pieces into conditions, a WHERE clause and a select list. The
 * inspecting functions judge a statement by its wording: isModifyingStatement works on lines and
 * split words, while looksLikeWrite, canBeginOrEndTransaction and rollsBack work on the output of
 * tokenize, where comments are gone and quoted text is a single token. No state changes between
 * calls; the static word sets are filled once and then only read.
 */
#include "sql/SqlText.h"

#include <QSet>

#include <sqlite3.h>

namespace SqlText {

// Doubling keeps a backtick in the name from ending the quoting early: a`b becomes `a``b`. An
// empty name still yields a bare pair of backticks, which is why sqlCondition turns an empty
// column away before calling this.
QString quoteIdentifier(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + doubled + QLatin1Char('`');
}

QString identifierList(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

QString asciiLower(const QString &name)
{
    // QString::toLower would also fold letters beyond ASCII and so merge names the engine keeps
    // apart: ÄB must become Äb here, not äb.
    QString lower = name;
    for (QChar &c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

QString quoteText(const QString &text)
{
    // O'Hara becomes 'O''Hara'. Nothing else is escaped, so % and _ in a value keep their meaning
    // when the result serves as a LIKE pattern.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString qualifiedTableName(const QString &database, const QString &table)
{
    // The schema is written out even for the main database, because SQLite looks up an unqualified
    // name among the temporary tables first.
    const QString schema = database.isEmpty() ? QStringLiteral("main") : database;
    return quoteIdentifier(schema) + QLatin1Char('.') + quoteIdentifier(table);
}

QString notSystemTable(const QString &column)
{
    // Without the escape the underscore is a wildcard, and user tables such as sqlite1 or
    // SqliteLog would be hidden along with the engine's own.
    return column + QStringLiteral(" NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

std::optional<QString> sqlCondition(const TableFilterRule &rule)
{
    // Trimmed before the test, so a column name of nothing but spaces counts as missing.
    const QString column = rule.column.trimmed();
    if (column.isEmpty())
        return std::nullopt;
    const QString c = quoteIdentifier(column);
    const QString v = rule.value.trimmed();

    // Matches against the column's text form, so numbers are searched by their digits: a contains
    // rule on n with the value 5 gives CAST(`n` AS TEXT) LIKE '%5%', which finds 150.
    const auto like = [&c](const QString &pattern) {
        return QStringLiteral("CAST(") + c + QStringLiteral(" AS TEXT) LIKE ") + quoteText(pattern);
    };
    // The value is quoted even when it looks like a number, and the column's affinity decides how
    // it compares: '10' is the number 10 against an INTEGER column, but against a TEXT column '9'
    // is greater than '10'.
    const auto compare = [&c, &v](const char *op) {
        return c + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') + quoteText(v);
    };

    // The two NULL tests need no value, so they must be answered before an empty value rejects the
    // rule below.
    switch (rule.operator_) {
    case TableFilterOperator::isNull:
        return c + QStringLiteral(" IS NULL");
    case TableFilterOperator::isNotNull:
        return c + QStringLiteral(" IS NOT NULL");
    default:
        break;
    }
    if (v.isEmpty())
        return std::nullopt;

    switch (rule.operator_) {
    case TableFilterOperator::contains: return like(QLatin1Char('%') + v + QLatin1Char('%'));
    case TableFilterOperator::equals: return compare("=");
    case TableFilterOperator::notEquals: return compare("<>");
    case TableFilterOperator::startsWith: return like(v + QLatin1Char('%'));
    case TableFilterOperator::endsWith: return like(QLatin1Char('%') + v);
    case TableFilterOperator::greaterThan: return compare(">");
    case TableFilterOperator::greaterThanOrEqual: return compare(">=");
    case TableFilterOperator::lessThan: return compare("<");
    case TableFilterOperator::lessThanOrEqual: return compare("<=");
    case TableFilterOperator::isNull:
    case TableFilterOperator::isNotNull:
        break;
    }
    return std::nullopt;
}

QString tableFilterWhereClause(const QString &filterText, const QStringList &columns,
                               const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode)
{
    QStringList clauses;

    const QString text = filterText.trimmed();
    // With no columns to search, the quick filter adds no clause at all; an empty pair of
    // parentheses would be a syntax error.
    if (!text.isEmpty() && !columns.isEmpty()) {
        const QString pattern = quoteText(QLatin1Char('%') + text + QLatin1Char('%'));
        QStringList terms;
        terms.reserve(columns.size());
        for (const QString &column : columns)
            terms.append(QStringLiteral("CAST(") + quoteIdentifier(column) + QStringLiteral(" AS TEXT) LIKE ")
                         + pattern);
        // The parentheses hold the OR terms together, since AND binds tighter.
        // TableExportRequest::batchStatement also relies on them when it appends its own AND to
        // the finished clause.
        clauses.append(QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }

    QStringList conditions;
    // An incomplete rule is left out rather than treated as true or false, so a half-typed rule
    // changes nothing in the result.
    for (const TableFilterRule &rule : rules) {
        if (auto condition = sqlCondition(rule))
            conditions.append(*condition);
    }
    if (!conditions.isEmpty()) {
        const QString join = joinMode == TableFilterJoinMode::or_ ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        clauses.append(QLatin1Char('(') + conditions.join(join) + QLatin1Char(')'));
    }

    if (clauses.isEmpty())
        return {};
    // The join mode applies among the rules only; the quick filter and the rules must both hold.
    // The text ab over x and y with a rule z = 1 gives WHERE (CAST(`x` AS TEXT) LIKE '%ab%' OR
    // CAST(`y` AS TEXT) LIKE '%ab%') AND (`z` = '1').
    return QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
}

QString displaySelectList(const QList<ColumnInfo> &columns)
{
    if (columns.isEmpty())
        return QStringLiteral("*");
    QStringList items;
    items.reserve(columns.size());
    for (const ColumnInfo &column : columns) {
        const QString q = quoteIdentifier(column.field);
        // The declared type decides here, so other columns are selected as stored. A rewritten
        // column takes its own name back through AS, which keeps the result's column names
        // unchanged.
        if (!column.isBinaryType()) {
            items.append(q);
            continue;
        }
        // Only actual BLOB values become placeholders (length() counts bytes for them); text,
        // numbers and NULL in a binary-declared column pass through with their own type.
        items.append(QStringLiteral("CASE WHEN typeof(") + q + QStringLiteral(") = 'blob' THEN '<BLOB ' || length(") + q
                     + QStringLiteral(") || ' bytes>' ELSE ") + q + QStringLiteral(" END AS ") + q);
    }
    return items.join(QStringLiteral(", "));
}

QStringList splitSQLWords(const QString &sql)
{
    QStringList words;
    QString current;
    for (const QChar ch : sql) {
        // A separator ends the current word and is dropped; a closing parenthesis is no separator,
        // so t(a) splits into t and a).
        if (ch.isSpace() || ch == QLatin1Char('(') || ch == QLatin1Char(';')) {
            if (!current.isEmpty()) {
                words.append(current);
                current.clear();
            }
        } else {
            current.append(ch);
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

bool isModifyingStatement(const QString &sql)
{
    // Lines end at a line feed that does not follow a carriage return: a CR LF pair stays
    // inside its line, so a "--" line with CR LF ends swallows the text after it.
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (ch == QLatin1Char('\n') && !(i > 0 && sql.at(i - 1) == QLatin1Char('\r'))) {
            lines.append(line);
            line.clear();
        } else {
            line.append(ch);
        }
    }
    lines.append(line);

    QStringList kept;
    for (const QString &raw : std::as_const(lines)) {
        if (raw.isEmpty())
            continue;
        const QString trimmed = raw.trimmed();
        // A comment line turns into an empty string instead of being dropped; the extra blanks
        // this leaves in the joined text vanish in the trim or between words. A "--" further along
        // a line is not looked for.
        kept.append(trimmed.startsWith(QLatin1String("--")) ? QString() : trimmed);
    }
    const QString joined = kept.join(QLatin1Char(' ')).trimmed();
    if (joined.isEmpty())
        return false;

    const QStringList words = splitSQLWords(joined);
    const QString first = words.isEmpty() ? QString() : words.first().toUpper();
    if (first == QLatin1String("PRAGMA"))
        return joined.contains(QLatin1Char('='));

    static const QSet<QString> writeWords = {
        QStringLiteral("ALTER"),    QStringLiteral("ANALYZE"),   QStringLiteral("ATTACH"),
        QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),    QStringLiteral("CREATE"),
        QStringLiteral("DELETE"),   QStringLiteral("DETACH"),    QStringLiteral("DROP"),
        QStringLiteral("END"),      QStringLiteral("INSERT"),    QStringLiteral("REINDEX"),
        QStringLiteral("RELEASE"),  QStringLiteral("REPLACE"),   QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVEPOINT"), QStringLiteral("TRUNCATE"), QStringLiteral("UPDATE"),
        QStringLiteral("VACUUM"),
    };
    return writeWords.contains(first);
}

namespace {

// The statement's first token when it is a word, upper-cased; empty otherwise.
QString leadingWord(const QString &statement)
{
    const QList<SqlToken> tokens = tokenize(statement);
    return !tokens.isEmpty() && tokens.first().kind == SqlToken::Kind::word ? tokens.first().text : QString();
}

} // namespace

bool canBeginOrEndTransaction(const QString &statement)
{
    static const QSet<QString> verbs = {QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),
                                        QStringLiteral("END"),      QStringLiteral("ROLLBACK"),
                                        QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    // An empty leading word is in no set, so a statement that is empty or starts with something
    // other than a word gives false.
    return verbs.contains(leadingWord(statement));
}

bool rollsBack(const QString &statement)
{
    return leadingWord(statement) == QLatin1String("ROLLBACK");
}

// ---- Tokens ----

namespace {

bool isWordChar(QChar ch)
{
    // Both halves of a surrogate pair lie above 0x7f, so a character outside the basic plane never
    // splits a name.
    return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$') || ch.unicode() > 0x7f;
}

} // namespace

// One pass from left to right: each branch moves i forward by at least one unit, which guarantees
// an end, and tokens come out in text order.
QList<SqlToken> tokenize(const QString &sql)
{
    QList<SqlToken> tokens;
    const auto add = [&](SqlToken::Kind kind, QString text, qsizetype start, qsizetype end) {
        tokens.append({kind, std::move(text), start, end - start});
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = sql.at(i);
        const qsizetype start = i;
        if (ch.isSpace()) {
            ++i;
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // Stops on the line feed itself, which the next round skips as white space. A lone
            // carriage return does not end the comment.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')
                   || ch == QLatin1Char('[')) {
            const QChar close = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
            ++i;
            // For 'it''s' the quote at offset 3 is followed by another, so i jumps to 5; the quote
            // at offset 6 then closes, and one token of length 7 results.
            while (i < n) {
                if (sql.at(i) == close) {
                    // A doubled quote character stays inside; brackets have no escape.
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(SqlToken::Kind::quoted, sql.mid(start, i - start), start, i);
        } else if (ch == QLatin1Char('(')) {
            // Only the last argument touches i and the others use start and ch, so the order in
            // which arguments are evaluated does not matter.
            add(SqlToken::Kind::open, QString(ch), start, ++i);
        } else if (ch == QLatin1Char(')')) {
            add(SqlToken::Kind::close, QString(ch), start, ++i);
        } else if (ch == QLatin1Char(';')) {
            add(SqlToken::Kind::semicolon, QString(ch), start, ++i);
        } else if (isWordChar(ch)) {
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            // The length comes from the source range, not from the stored text, because
            // upper-casing can lengthen a word: straße covers 6 units but is stored as STRASSE.
            add(SqlToken::Kind::word, sql.mid(start, i - start).toUpper(), start, i);
        } else {
            add(SqlToken::Kind::punctuation, QString(ch), start, ++i);
        }
    }
    return tokens;
}

// ---- looksLikeWrite ----

namespace {

// An index past the end is allowed and gives false, so callers need no size check of their own.
bool isWord(const QList<SqlToken> &tokens, qsizetype index)
{
    return index < tokens.size() && tokens.at(index).kind == SqlToken::Kind::word;
}

// After WITH: the common table expressions are names, column lists and bodies in parentheses;
// the first data verb outside every parenthesis is the statement's own.
bool withStatementWrites(const QList<SqlToken> &tokens, qsizetype from)
{
    // In WITH x AS (SELECT 1) DELETE FROM t the SELECT sits at depth 1 and is passed over; DELETE
    // at depth 0 decides, and the result is true.
    int depth = 0;
    for (qsizetype i = from; i < tokens.size(); ++i) {
        const SqlToken &token = tokens.at(i);
        if (token.kind == SqlToken::Kind::open) {
            ++depth;
        } else if (token.kind == SqlToken::Kind::close) {
            --depth;
        } else if (depth == 0 && token.kind == SqlToken::Kind::word) {
            if (token.text == QLatin1String("SELECT") || token.text == QLatin1String("VALUES"))
                return false;
            if (token.text == QLatin1String("INSERT") || token.text == QLatin1String("REPLACE")
                || token.text == QLatin1String("UPDATE") || token.text == QLatin1String("DELETE"))
                return true;
        }
    }
    return true; // no main verb found: unclear, so assume the worst
}

bool pragmaWrites(const QList<SqlToken> &tokens, qsizetype from)
{
    // An equals sign inside quoted text belongs to a quoted token and does not count.
    for (qsizetype i = from; i < tokens.size(); ++i) {
        if (tokens.at(i).kind == SqlToken::Kind::punctuation && tokens.at(i).text == QLatin1String("="))
            return true;
    }
    // PRAGMA [schema.]name
    qsizetype nameAt = from;
    if (nameAt + 2 < tokens.size() && tokens.at(nameAt + 1).text == QLatin1String("."))
        nameAt += 2;
    // A quoted or missing name cannot be looked up in the sets below, so it counts as a write.
    if (!isWord(tokens, nameAt))
        return true;
    const QString name = tokens.at(nameAt).text;

    // Pragmas whose argument only names what to read.
    static const QSet<QString> readsWithArgument = {
        QStringLiteral("TABLE_INFO"),       QStringLiteral("TABLE_XINFO"),  QStringLiteral("TABLE_LIST"),
        QStringLiteral("INDEX_INFO"),       QStringLiteral("INDEX_XINFO"),  QStringLiteral("INDEX_LIST"),
        QStringLiteral("FOREIGN_KEY_LIST"), QStringLiteral("FOREIGN_KEY_CHECK"),
        QStringLiteral("INTEGRITY_CHECK"),  QStringLiteral("QUICK_CHECK"),
    };
    // Pragmas that change the file even without an argument.
    static const QSet<QString> actsWithoutArgument = {
        QStringLiteral("OPTIMIZE"),
        QStringLiteral("INCREMENTAL_VACUUM"),
    };

    const qsizetype next = nameAt + 1;
    if (next >= tokens.size())
        return actsWithoutArgument.contains(name);
    // With an argument, table_info(t) reads, while user_version(5) or any name not in the set
    // counts as a write.
    if (tokens.at(next).kind == SqlToken::Kind::open)
        return !readsWithArgument.contains(name);
    return true;
}

bool statementLooksLikeWrite(const QList<SqlToken> &tokens)
{
    // Skips opening parentheses so that (SELECT 1) is judged by its SELECT.
    qsizetype first = 0;
    while (first < tokens.size() && tokens.at(first).kind == SqlToken::Kind::open)
        ++first;
    if (first >= tokens.size())
        return false; // only parentheses: nothing runs
    if (!isWord(tokens, first))
        return true;
    const QString verb = tokens.at(first).text;
    // EXPLAIN only describes the statement behind it, so even EXPLAIN DELETE is no write.
    if (verb == QLatin1String("SELECT") || verb == QLatin1String("VALUES") || verb == QLatin1String("EXPLAIN"))
        return false;
    if (verb == QLatin1String("WITH"))
        return withStatementWrites(tokens, first + 1);
    if (verb == QLatin1String("PRAGMA"))
        return pragmaWrites(tokens, first + 1);
    // The write verbs of isModifyingStatement and anything unrecognised: a needless backup is
    // cheap, a missed one is not.
    return true;
}

} // namespace

bool looksLikeWrite(const QString &sql)
{
    const QList<SqlToken> tokens = tokenize(sql);
    QList<SqlToken> statement;
    // Semicolons inside a trigger body also cut here, which does no harm: the piece before the
    // first one starts with CREATE and already returns true.
    for (const SqlToken &token : tokens) {
        if (token.kind == SqlToken::Kind::semicolon) {
            if (!statement.isEmpty() && statementLooksLikeWrite(statement))
                return true;
            statement.clear();
        } else {
            statement.append(token);
        }
    }
    // The last statement may lack a semicolon, so whatever is left over is tested too.
    return !statement.isEmpty() && statementLooksLikeWrite(statement);
}

QString terminatedStatement(const QString &statement)
{
    const QByteArray text = statement.toUtf8();
    // sqlite3_complete checks only that the text ends in a terminating semicolon outside quotes,
    // comments and trigger bodies; it does not check the syntax.
    if (sqlite3_complete(text.constData()))
        return statement;
    // The engine keeps a comment between the last token and the ";" of a view, an index or a
    // trigger as part of the statement: after a "--" comment the terminator needs a line of
    // its own, after an unclosed "/*" comment it needs the comment closed first.
    for (const char *ending : {";", "\n;", "*/\n;"}) {
        if (sqlite3_complete((text + ending).constData()))
            return statement + QString::fromLatin1(ending);
    }
    // Reached when no ending completes the text, as with a quote left open.
    return statement + QStringLiteral("\n;");
}

} // namespace SqlText
