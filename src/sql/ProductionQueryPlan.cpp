#include "sql/ProductionQueryPlan.h"

#include "sql/SqlText.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

using Kind = ProductionQueryPlan::Kind;

// A statement's tokens beside its text, so pieces of it can be cut out as typed.
class Statement {
public:
    explicit Statement(const QString &text) : m_text(text), m_tokens(SqlText::tokenize(text))
    {
        while (!m_tokens.isEmpty() && m_tokens.last().kind == SqlToken::Kind::semicolon)
            m_tokens.removeLast();
    }

    qsizetype size() const { return m_tokens.size(); }
    const SqlToken &at(qsizetype i) const { return m_tokens.at(i); }

    bool isWord(qsizetype i, QLatin1String keyword) const { return i < size() && at(i).isWord(keyword); }
    bool isPunctuation(qsizetype i, QChar c) const { return i < size() && at(i).isPunctuation(c); }
    bool isKind(qsizetype i, SqlToken::Kind kind) const { return i < size() && at(i).kind == kind; }
    // A name may be quoted in any of the four ways; the engine even takes 'text' for one.
    bool isName(qsizetype i) const
    {
        return isKind(i, SqlToken::Kind::word) || isKind(i, SqlToken::Kind::quoted);
    }

    // The text as typed from token `from` through token `to - 1`; comments between them stay,
    // closed as they are, and none before or after them is taken along.
    QString text(qsizetype from, qsizetype to) const
    {
        const qsizetype start = at(from).position;
        return m_text.mid(start, at(to - 1).end() - start);
    }

    // The name of token `i` as the engine compares names: without its quotes, a doubled quote
    // as one, A to Z in any case alike.
    QString nameKey(qsizetype i) const
    {
        const SqlToken &token = at(i);
        QString name = m_text.mid(token.position, token.length);
        if (token.kind == SqlToken::Kind::quoted) {
            const QChar close = name.at(0) == u'[' ? QChar(u']') : name.at(0);
            name.remove(0, 1);
            if (name.endsWith(close))
                name.chop(1);
            if (close != u']')
                name.replace(QString(2, close), QString(close));
        }
        for (QChar &c : name) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() - u'A' + u'a');
        }
        return name;
    }

    // Whether every parenthesis closes and no ";" leaves a second statement behind this one.
    bool isOneBalancedStatement() const
    {
        int depth = 0;
        for (const SqlToken &token : m_tokens) {
            if (token.kind == SqlToken::Kind::semicolon)
                return false;
            if (token.kind == SqlToken::Kind::open)
                ++depth;
            else if (token.kind == SqlToken::Kind::close && --depth < 0)
                return false;
        }
        return depth == 0;
    }

    // The first of `keywords` at or after `from` outside the parentheses opened from there on;
    // size() when there is none.
    qsizetype findTopLevel(qsizetype from, std::initializer_list<QLatin1String> keywords) const
    {
        int depth = 0;
        for (qsizetype i = from; i < size(); ++i) {
            const SqlToken &token = at(i);
            if (token.kind == SqlToken::Kind::open) {
                ++depth;
            } else if (token.kind == SqlToken::Kind::close) {
                --depth;
            } else if (depth == 0 && token.kind == SqlToken::Kind::word
                       && std::find(keywords.begin(), keywords.end(), token.text) != keywords.end()) {
                return i;
            }
        }
        return size();
    }

    // The position after the parenthesis that closes the one at `open`; -1 when it never does.
    qsizetype afterParentheses(qsizetype open) const
    {
        int depth = 0;
        for (qsizetype i = open; i < size(); ++i) {
            if (at(i).kind == SqlToken::Kind::open)
                ++depth;
            else if (at(i).kind == SqlToken::Kind::close && --depth == 0)
                return i + 1;
        }
        return -1;
    }

private:
    QString m_text;
    QList<SqlToken> m_tokens;
};

// Reads the common table expressions of a leading WITH clause into `names`; answers where the
// statement proper starts, or -1 when the clause or the verb after it does not read. A name may be any word the
// engine allows, REPLACE included, so the clause is read by its shape, not by its words.
qsizetype readWithClause(const Statement &s, QStringList &names)
{
    qsizetype i = 1;
    if (s.isWord(i, QLatin1String("RECURSIVE")))
        ++i;
    for (;;) {
        if (!s.isName(i))
            return -1;
        names.append(s.nameKey(i++));
        if (s.isKind(i, SqlToken::Kind::open) && (i = s.afterParentheses(i)) < 0)
            return -1;
        if (!s.isWord(i++, QLatin1String("AS")))
            return -1;
        if (s.isWord(i, QLatin1String("NOT")) && s.isWord(i + 1, QLatin1String("MATERIALIZED")))
            i += 2;
        else if (s.isWord(i, QLatin1String("MATERIALIZED")))
            ++i;
        if (!s.isKind(i, SqlToken::Kind::open) || (i = s.afterParentheses(i)) < 0)
            return -1;
        if (!s.isPunctuation(i, u','))
            break;
        ++i;
    }
    for (const char *verb : {"SELECT", "VALUES", "INSERT", "REPLACE", "UPDATE", "DELETE"}) {
        if (s.isWord(i, QLatin1String(verb)))
            return i;
    }
    return -1;
}

// [schema.]table [AS alias] [INDEXED BY index | NOT INDEXED] from `i`; the position after
// it, or -1.
qsizetype readTarget(const Statement &s, qsizetype i)
{
    if (!s.isName(i++))
        return -1;
    if (s.isPunctuation(i, u'.')) {
        if (!s.isName(i + 1))
            return -1;
        i += 2;
    }
    if (s.isWord(i, QLatin1String("AS"))) {
        if (!s.isName(i + 1))
            return -1;
        i += 2;
    }
    if (s.isWord(i, QLatin1String("INDEXED"))) {
        if (!s.isWord(i + 1, QLatin1String("BY")) || !s.isName(i + 2))
            return -1;
        i += 3;
    } else if (s.isWord(i, QLatin1String("NOT"))) {
        if (!s.isWord(i + 1, QLatin1String("INDEXED")))
            return -1;
        i += 2;
    }
    return i;
}

// The pieces of a DELETE or UPDATE the count is made of, as token ranges [from, to).
struct Pieces {
    qsizetype targetFrom = -1;
    qsizetype targetTo = -1;
    qsizetype whereFrom = -1;
    qsizetype whereTo = -1;
    std::optional<qint64> limit;
    bool readable = false;
};

// A LIMIT of plain digits caps the count; any other (an expression, "-1" for none, the
// "offset, count" form) leaves the count as it is, which can only overstate it.
std::optional<qint64> plainLimit(const Statement &s, qsizetype i)
{
    if (!s.isKind(i, SqlToken::Kind::word))
        return std::nullopt;
    if (i + 1 < s.size() && !s.isWord(i + 1, QLatin1String("OFFSET")))
        return std::nullopt;
    const QString &digits = s.at(i).text;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// [WHERE condition] [RETURNING columns] [ORDER BY terms] [LIMIT count [OFFSET skip]] from `i`
// to the end, in the engine's order; false when something else is there.
bool readTail(const Statement &s, qsizetype i, Pieces &pieces)
{
    if (s.isWord(i, QLatin1String("WHERE"))) {
        // Grouping and compound words end the condition too, so that the count, a SELECT, can
        // never take them for its own; the engine refuses them in a DELETE or an UPDATE.
        const qsizetype end = s.findTopLevel(
            i + 1, {QLatin1String("RETURNING"), QLatin1String("ORDER"), QLatin1String("LIMIT"), QLatin1String("GROUP"),
                    QLatin1String("HAVING"), QLatin1String("WINDOW"), QLatin1String("UNION"),
                    QLatin1String("INTERSECT"), QLatin1String("EXCEPT")});
        if (end == i + 1)
            return false;
        pieces.whereFrom = i + 1;
        pieces.whereTo = end;
        i = end;
    }
    if (s.isWord(i, QLatin1String("RETURNING"))) {
        const qsizetype end = s.findTopLevel(i + 1, {QLatin1String("ORDER"), QLatin1String("LIMIT")});
        if (end == i + 1)
            return false;
        i = end;
    }
    if (s.isWord(i, QLatin1String("ORDER"))) {
        if (!s.isWord(i + 1, QLatin1String("BY")))
            return false;
        const qsizetype end = s.findTopLevel(i + 2, {QLatin1String("LIMIT")});
        if (end == i + 2)
            return false;
        i = end;
    }
    if (s.isWord(i, QLatin1String("LIMIT"))) {
        if (i + 1 >= s.size())
            return false;
        pieces.limit = plainLimit(s, i + 1);
        return true;
    }
    return i == s.size();
}

Pieces readDelete(const Statement &s, qsizetype verb)
{
    Pieces pieces;
    if (!s.isWord(verb + 1, QLatin1String("FROM")))
        return pieces;
    const qsizetype end = readTarget(s, verb + 2);
    if (end < 0)
        return pieces;
    pieces.targetFrom = verb + 2;
    pieces.targetTo = end;
    pieces.readable = readTail(s, end, pieces);
    return pieces;
}

Pieces readUpdate(const Statement &s, qsizetype verb)
{
    Pieces pieces;
    qsizetype i = verb + 1;
    if (s.isWord(i, QLatin1String("OR"))) {
        static const QLatin1String resolutions[] = {QLatin1String("ROLLBACK"), QLatin1String("ABORT"),
                                                    QLatin1String("REPLACE"), QLatin1String("FAIL"),
                                                    QLatin1String("IGNORE")};
        if (std::none_of(std::begin(resolutions), std::end(resolutions),
                         [&](QLatin1String word) { return s.isWord(i + 1, word); }))
            return pieces;
        i += 2;
    }
    const qsizetype end = readTarget(s, i);
    if (end < 0 || !s.isWord(end, QLatin1String("SET")))
        return pieces;
    pieces.targetFrom = i;
    pieces.targetTo = end;
    // The assignments run to the first clause. UPDATE … FROM joins further tables, and how many
    // target rows the join reaches is more than a count of the target can tell.
    const qsizetype tail = s.findTopLevel(end + 1, {QLatin1String("FROM"), QLatin1String("WHERE"),
                                                    QLatin1String("RETURNING"), QLatin1String("ORDER"),
                                                    QLatin1String("LIMIT")});
    if (tail == end + 1 || s.isWord(tail, QLatin1String("FROM")))
        return pieces;
    pieces.readable = readTail(s, tail, pieces);
    return pieces;
}

// A statement that does not read with confidence: warned about whatever its count would be.
ProductionQueryPlan unverifiable(const Statement &s, Kind kind, qsizetype verb)
{
    ProductionQueryPlan plan;
    plan.kind = kind;
    plan.hasWhereClause = s.findTopLevel(verb + 1, {QLatin1String("WHERE")}) < s.size();
    return plan;
}

// A statement that is asked about whatever it would touch: nothing to count or preview.
ProductionQueryPlan askedPlan(Kind kind)
{
    return ProductionQueryPlan{kind, false, std::nullopt, std::nullopt, std::nullopt};
}

// Whether the INSERT or REPLACE at `verb` may overwrite rows already in its table: REPLACE
// INTO and INSERT OR REPLACE delete every row a new one conflicts with, and an upsert's DO
// UPDATE rewrites it. INSERT OR IGNORE, DO NOTHING and a plain INSERT keep every row.
std::optional<Kind> insertKind(const Statement &s, qsizetype verb)
{
    if (s.isWord(verb, QLatin1String("REPLACE")))
        return Kind::replace;
    if (!s.isWord(verb, QLatin1String("INSERT")))
        return std::nullopt;
    if (s.isWord(verb + 1, QLatin1String("OR")) && s.isWord(verb + 2, QLatin1String("REPLACE")))
        return Kind::replace;
    // DO UPDATE is looked for at any depth: the engine allows it nowhere but in the upsert,
    // and one found elsewhere only asks once more than needed.
    for (qsizetype i = verb + 1; i + 1 < s.size(); ++i) {
        if (s.isWord(i, QLatin1String("DO")) && s.isWord(i + 1, QLatin1String("UPDATE")))
            return Kind::upsert;
    }
    return std::nullopt;
}

} // namespace

std::optional<ProductionQueryPlan> ProductionQueryPlan::forStatement(const QString &statement)
{
    const Statement s(statement);
    if (s.size() == 0)
        return std::nullopt;

    qsizetype verb = 0;
    QStringList commonTables;
    QString withClause;
    if (s.isWord(0, QLatin1String("WITH"))) {
        verb = readWithClause(s, commonTables);
        if (verb < 0) {
            // Judged by the first verb that writes outside parentheses, and never as small.
            verb = s.findTopLevel(1, {QLatin1String("DELETE"), QLatin1String("UPDATE"), QLatin1String("INSERT"),
                                      QLatin1String("REPLACE")});
            if (verb == s.size())
                return std::nullopt;
            if (const std::optional<Kind> overwriting = insertKind(s, verb))
                return askedPlan(*overwriting);
            if (s.isWord(verb, QLatin1String("INSERT")))
                return std::nullopt;
            return unverifiable(s, s.isWord(verb, QLatin1String("DELETE")) ? Kind::delete_ : Kind::update, verb);
        }
        // The count and the preview keep the clause, since their WHERE may name its tables.
        withClause = s.text(0, verb) + u' ';
    }

    if (s.isWord(verb, QLatin1String("DROP"))) {
        if (s.isWord(verb + 1, QLatin1String("TABLE")))
            return askedPlan(Kind::dropTable);
        if (s.isWord(verb + 1, QLatin1String("VIEW")))
            return askedPlan(Kind::dropView);
        return std::nullopt;
    }
    // The engine takes DROP with or without COLUMN; RENAME and ADD lose nothing. A DROP
    // anywhere after ALTER TABLE is taken for one, since no name can be that word unquoted.
    if (s.isWord(verb, QLatin1String("ALTER"))) {
        if (s.isWord(verb + 1, QLatin1String("TABLE")) && s.findTopLevel(verb + 2, {QLatin1String("DROP")}) < s.size())
            return askedPlan(Kind::dropColumn);
        return std::nullopt;
    }
    if (const std::optional<Kind> overwriting = insertKind(s, verb))
        return askedPlan(*overwriting);
    Kind kind = Kind::update;
    Pieces pieces;
    if (s.isWord(verb, QLatin1String("DELETE"))) {
        kind = Kind::delete_;
        pieces = readDelete(s, verb);
    } else if (s.isWord(verb, QLatin1String("UPDATE"))) {
        kind = Kind::update;
        pieces = readUpdate(s, verb);
    } else {
        return std::nullopt;
    }
    if (!pieces.readable || !s.isOneBalancedStatement())
        return unverifiable(s, kind, verb);
    // The statement writes to the stored table even where a common table of the same name
    // would hide it from the count.
    const bool qualified = s.isPunctuation(pieces.targetFrom + 1, u'.');
    if (!qualified && commonTables.contains(s.nameKey(pieces.targetFrom)))
        return unverifiable(s, kind, verb);

    ProductionQueryPlan plan;
    plan.kind = kind;
    plan.hasWhereClause = pieces.whereFrom >= 0;
    plan.statementLimit = pieces.limit;
    const QString table = s.text(pieces.targetFrom, pieces.targetTo);
    const QString condition =
        plan.hasWhereClause ? QStringLiteral(" WHERE ") + s.text(pieces.whereFrom, pieces.whereTo) : QString();
    plan.countSQL = withClause + QStringLiteral("SELECT COUNT(*) AS n FROM ") + table + condition + u';';
    plan.previewSQL = withClause + QStringLiteral("SELECT * FROM ") + table + condition + QStringLiteral(" LIMIT 100;");
    return plan;
}
