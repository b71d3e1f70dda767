/*
 * Works out which columns of a query result can be traced to one table, along two routes that
 * share the small tokenizer below. provenByMetadata compares the origins the engine reported with
 * the item, once the text shows a single use of the table. plainSingleTableSelect and provenByText
 * need no engine: the first parses the statement into items, the second lays those items over the
 * table's columns and the result's. Both routes end in settledDuplicates and give an empty list
 * when their input does not fit the result, which the position helpers read as nothing proven.
 */
#include "sql/ResultSource.h"

#include <QSet>

#include <algorithm>

namespace {

// ---- A small SQL tokenizer: enough to tell names, keywords and punctuation apart, with
// strings, quoted names and comments taken as the engine takes them. ----

struct Token {
    // Only single quotes give a string. Double quotes, backticks and brackets all give a
    // quotedName, so "order" in quotes stays apart from the keyword ORDER.
    enum class Kind { word, quotedName, string, number, punct };
    Kind kind = Kind::punct;
    QString text; // a quoted name without its quotes; a punctuation character as itself

    // An unquoted keyword is a word and so passes as a name; callers have to rule out words such
    // as FROM before they take a token for one.
    bool isName() const { return kind == Kind::word || kind == Kind::quotedName; }
    bool isWord(QLatin1String keyword) const
    {
        return kind == Kind::word && text.compare(keyword, Qt::CaseInsensitive) == 0;
    }
    bool isPunct(QChar c) const { return kind == Kind::punct && text.size() == 1 && text.at(0) == c; }
};

bool isNameStart(QChar c)
{
    // Everything above ASCII counts as a letter, which also keeps both halves of a surrogate pair
    // inside one word.
    return c.isLetter() || c == u'_' || c.unicode() > 0x7f;
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'$';
}

// Reads a quoted piece that starts at `i` and ends with `close`, a doubled `close` standing for
// one; an unterminated piece runs to the end.
QString readQuoted(const QString &sql, qsizetype &i, QChar close)
{
    // Expects `i` on the opening quote and leaves it just past the closing one, so the tokenizer
    // can go on from there. The text 'it''s' is read as it's.
    QString text;
    ++i;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == close) {
            // Brackets have no doubled form: [a] ends at its first closing bracket, whatever
            // follows.
            if (close != u']' && i + 1 < sql.size() && sql.at(i + 1) == close) {
                text += c;
                i += 2;
                continue;
            }
            ++i;
            return text;
        }
        text += c;
        ++i;
    }
    return text;
}

QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // Stops on the line break itself, which the next pass skips as white space.
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            tokens.append({Token::Kind::string, readQuoted(sql, i, u'\'')});
        } else if (c == u'"' || c == u'`') {
            tokens.append({Token::Kind::quotedName, readQuoted(sql, i, c)});
        } else if (c == u'[') {
            tokens.append({Token::Kind::quotedName, readQuoted(sql, i, u']')});
        } else if (isNameStart(c)) {
            const qsizetype start = i;
            while (i < n && isNamePart(sql.at(i)))
                ++i;
            tokens.append({Token::Kind::word, sql.mid(start, i - start)});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            // Letters are taken along so that 0x1F and 1e5 stay one token and their tails are not
            // mistaken for names. 1e-5 falls into three tokens, none of them a name.
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'.'))
                ++i;
            tokens.append({Token::Kind::number, sql.mid(start, i - start)});
        } else {
            // Operators of two characters come out as two tokens, which is enough here because the
            // parser looks only for single marks such as the comma, dot, star and parenthesis.
            tokens.append({Token::Kind::punct, QString(c)});
            ++i;
        }
    }
    return tokens;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Words that end a FROM clause's table reference rather than naming an alias.
bool endsTableReference(const Token &token)
{
    // Without this check the WHERE in "FROM t WHERE …" would be taken as an alias of t. Quoted
    // names are never in the set, so they can still be aliases.
    static const QSet<QString> keywords{
        QStringLiteral("WHERE"),  QStringLiteral("ORDER"),     QStringLiteral("LIMIT"),   QStringLiteral("INDEXED"),
        QStringLiteral("NOT"),    QStringLiteral("GROUP"),     QStringLiteral("HAVING"),  QStringLiteral("WINDOW"),
        QStringLiteral("JOIN"),   QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("INNER"),  QStringLiteral("CROSS"),     QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
        QStringLiteral("UNION"),  QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),  QStringLiteral("ON"),
        QStringLiteral("USING"),  QStringLiteral("RETURNING"),
    };
    return token.kind == Token::Kind::word && keywords.contains(token.text.toUpper());
}

// Words after the table reference that mean more than filtering, sorting and limiting the rows
// of that one table.
bool widensTheSelect(const Token &token)
{
    // Matched at any depth, since parentheses are plain tokens: the SELECT of a subquery inside
    // WHERE is found as well. An unquoted column with one of these names also matches, which costs
    // the proof but never grants one.
    static const QSet<QString> keywords{
        QStringLiteral("SELECT"), QStringLiteral("FROM"),   QStringLiteral("JOIN"),   QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("WINDOW"), QStringLiteral("WITH"),   QStringLiteral("VALUES"),
    };
    return token.kind == Token::Kind::word && keywords.contains(token.text.toUpper());
}

// A dotted chain of names, possibly ending in "*": [schema.][table.]column or [schema.]table.*
struct NameChain {
    QStringList names;
    bool star = false;
};

// Moves `i` past the chain. "main.t.id" gives three names, and "t.*" gives one name with the star
// set. A star with no name before it, or a dot with nothing usable after it, gives none; `i` may
// have moved by then, so callers give up on the statement.
std::optional<NameChain> readNameChain(const QList<Token> &tokens, qsizetype &i)
{
    NameChain chain;
    while (i < tokens.size()) {
        if (tokens.at(i).isPunct(u'*') && !chain.names.isEmpty()) {
            chain.star = true;
            ++i;
            return chain;
        }
        if (!tokens.at(i).isName())
            return std::nullopt;
        chain.names.append(tokens.at(i).text);
        ++i;
        if (i < tokens.size() && tokens.at(i).isPunct(u'.')) {
            ++i;
            continue;
        }
        return chain;
    }
    return std::nullopt;
}

} // namespace

// ---- Positions ----

QStringList ResultSource::provenNames(const QStringList &columns) const
{
    QStringList names;
    // Stops at the shorter list: a column without a flag counts as unproven, so an empty
    // provenColumns yields no names.
    for (qsizetype i = 0; i < columns.size() && i < provenColumns.size(); ++i) {
        if (provenColumns.at(i))
            names.append(columns.at(i));
    }
    return names;
}

// Walks the same flags as provenNames, so the two lists pair up as long as the row has a cell for
// every column.
QStringList ResultSource::provenCells(const QStringList &row) const
{
    QStringList cells;
    for (qsizetype i = 0; i < row.size() && i < provenColumns.size(); ++i) {
        if (provenColumns.at(i))
            cells.append(row.at(i));
    }
    return cells;
}

// Several positions are possible: "SELECT id, id" with both proven gives 0 and 1. The name is
// matched with its letter case.
QList<qsizetype> ResultSource::positions(const QStringList &columns, const QString &name) const
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < columns.size() && i < provenColumns.size(); ++i) {
        if (provenColumns.at(i) && columns.at(i) == name)
            found.append(i);
    }
    return found;
}

bool ResultSource::provesEveryColumn(const QStringList &columns) const
{
    // The size and emptiness checks carry weight, because all_of is true for an empty list and a
    // short list would say nothing about the remaining columns.
    return !columns.isEmpty() && provenColumns.size() == columns.size()
        && std::all_of(provenColumns.cbegin(), provenColumns.cend(), [](bool proven) { return proven; });
}

bool ResultSource::containsTable(const QList<TableName> &tables, const QString &database, const QString &table)
{
    return std::any_of(tables.cbegin(), tables.cend(), [&](const TableName &name) {
        return sameName(name.database, database) && sameName(name.table, table);
    });
}

QList<ResultSource::TableName> ResultSource::originTables(const StatementFacts &facts)
{
    QList<TableName> tables;
    for (qsizetype i = 0; i < facts.origins.size() && i < facts.columnNames.size(); ++i) {
        const std::optional<ColumnOrigin> &origin = facts.origins.at(i);
        // A computed column has no origin, and "SELECT a AS b" has origin a under the name b;
        // neither shows a table's column under its own name.
        if (!origin || origin->column != facts.columnNames.at(i))
            continue;
        if (!containsTable(tables, origin->database, origin->table))
            tables.append({origin->database, origin->table});
    }
    return tables;
}

QList<bool> ResultSource::provenByMetadata(const StatementFacts &facts, const QString &statement,
                                           const SidebarItem &item, const QStringList &resultColumns)
{
    // Facts gathered for another set of columns would line flags up with the wrong cells. The
    // empty list says the facts do not fit, while the all-false list below says they fit but prove
    // nothing.
    if (facts.columnNames != resultColumns || facts.origins.size() != resultColumns.size())
        return {};
    QList<bool> proven(resultColumns.size(), false);
    // The engine names a column's table but not which use of it: two uses of one table (a
    // self-join, a subquery on it, a view over it) could pair the key of one row with a value
    // of another. Compound SELECTs report the origin of one arm only.
    if (isCompoundOrWith(statement) || tableNameCount(statement, item.name) != 1
        || containsTable(facts.tablesReadThroughViews, item.database, item.name))
        return proven;
    for (qsizetype i = 0; i < resultColumns.size(); ++i) {
        const std::optional<ColumnOrigin> &origin = facts.origins.at(i);
        // Database and table are compared without letter case, but the column must match the shown
        // name exactly.
        proven[i] = origin && sameName(origin->database, item.database) && sameName(origin->table, item.name)
            && origin->column == resultColumns.at(i);
    }
    return settledDuplicates(proven, resultColumns);
}

// ---- The text rule ----

std::optional<ResultSource::PlainSelect> ResultSource::plainSingleTableSelect(const QString &statement)
{
    // Trailing semicolons go first, so that the end of the token list is the end of the SELECT.
    QList<Token> tokens = tokenize(statement);
    while (!tokens.isEmpty() && tokens.last().isPunct(u';'))
        tokens.removeLast();

    qsizetype i = 0;
    if (tokens.isEmpty() || !tokens.at(i).isWord(QLatin1String("SELECT")))
        return std::nullopt;
    ++i;
    // Both words are stepped over: DISTINCT drops repeated rows but leaves the values in the
    // remaining ones as they are.
    if (i < tokens.size() && (tokens.at(i).isWord(QLatin1String("DISTINCT")) || tokens.at(i).isWord(QLatin1String("ALL"))))
        ++i;

    PlainSelect select;
    // Qualifiers are collected now and checked at the end, because the alias they may refer to is
    // only known after FROM.
    QList<QStringList> qualifiers;
    for (;;) {
        if (i >= tokens.size())
            return std::nullopt;
        // A bare star adds an item but no qualifier, so the two lists do not run in parallel and
        // must not be matched by index.
        if (tokens.at(i).isPunct(u'*')) {
            select.items.append(std::nullopt);
            ++i;
        } else {
            // FROM is a word and would pass as a column name, so "SELECT a, FROM t" has to be
            // turned down here.
            if (tokens.at(i).isWord(QLatin1String("FROM")))
                return std::nullopt;
            const std::optional<NameChain> chain = readNameChain(tokens, i);
            // At most schema.table before a star, or schema.table.column without one.
            if (!chain || chain->names.size() > (chain->star ? 2 : 3))
                return std::nullopt;
            if (chain->star) {
                qualifiers.append(chain->names);
                select.items.append(std::nullopt);
            } else {
                // "main.t.id" leaves the qualifier main, t and the item id; a plain id leaves an
                // empty qualifier, which the last check skips.
                qualifiers.append(chain->names.mid(0, chain->names.size() - 1));
                select.items.append(chain->names.last());
            }
        }
        if (i >= tokens.size())
            return std::nullopt;
        if (tokens.at(i).isPunct(u',')) {
            ++i;
            continue;
        }
        if (tokens.at(i).isWord(QLatin1String("FROM"))) {
            ++i;
            break;
        }
        return std::nullopt; // an alias, an expression or a function call
    }

    const std::optional<NameChain> from = readNameChain(tokens, i);
    if (!from || from->star || from->names.size() > 2)
        return std::nullopt;
    if (from->names.size() == 2)
        select.schema = from->names.first();
    select.table = from->names.last();
    if (i < tokens.size() && tokens.at(i).isPunct(u'('))
        return std::nullopt; // a table-valued function

    // After AS any name is accepted, keywords included; without AS a word that can continue the
    // statement is left for the checks below.
    std::optional<QString> alias;
    if (i < tokens.size() && tokens.at(i).isWord(QLatin1String("AS"))) {
        ++i;
        if (i >= tokens.size() || !tokens.at(i).isName())
            return std::nullopt;
        alias = tokens.at(i++).text;
    } else if (i < tokens.size() && tokens.at(i).isName() && !endsTableReference(tokens.at(i))) {
        alias = tokens.at(i++).text;
    }
    // An index hint affects how the table is searched and not which table is read, so it is
    // stepped over.
    if (i + 2 < tokens.size() && tokens.at(i).isWord(QLatin1String("INDEXED"))
        && tokens.at(i + 1).isWord(QLatin1String("BY")) && tokens.at(i + 2).isName()) {
        i += 3;
    } else if (i + 1 < tokens.size() && tokens.at(i).isWord(QLatin1String("NOT"))
               && tokens.at(i + 1).isWord(QLatin1String("INDEXED"))) {
        i += 2;
    }
    // Anything else here changes the source of the rows, such as the comma of "FROM a, b" or a
    // JOIN.
    if (i < tokens.size()
        && !(tokens.at(i).isWord(QLatin1String("WHERE")) || tokens.at(i).isWord(QLatin1String("ORDER"))
             || tokens.at(i).isWord(QLatin1String("LIMIT"))))
        return std::nullopt;
    for (qsizetype rest = i; rest < tokens.size(); ++rest) {
        if (widensTheSelect(tokens.at(rest)))
            return std::nullopt;
    }

    // A qualifier must name this table (or its alias), so no column comes from elsewhere.
    for (const QStringList &qualifier : std::as_const(qualifiers)) {
        if (qualifier.isEmpty())
            continue;
        const QString &table = qualifier.last();
        // Once a table has an alias only the alias can qualify its columns: "FROM t AS x" accepts
        // x.id but neither t.id nor main.x.id.
        const bool namesTable = alias ? sameName(table, *alias) && qualifier.size() == 1 : sameName(table, select.table);
        if (!namesTable)
            return std::nullopt;
        // A FROM without a schema is taken as main, so "SELECT main.t.id FROM t" passes and
        // "SELECT temp.t.id FROM t" does not.
        if (qualifier.size() == 2 && !sameName(qualifier.first(), select.schema.value_or(QStringLiteral("main"))))
            return std::nullopt;
    }
    return select;
}

QList<bool> ResultSource::provenByText(const PlainSelect &select, const QStringList &tableColumns,
                                       const QStringList &resultColumns)
{
    // The size of this list doubles as the position of the next result column. Items id and * over
    // a table of id and name must meet the result id, id, name and then give three proven flags.
    QList<bool> proven;
    for (const std::optional<QString> &item : select.items) {
        if (!item) {
            // Without the table's columns there is no telling how many positions the star fills,
            // so every later position would be unknown too.
            if (tableColumns.isEmpty())
                return {};
            for (const QString &column : tableColumns) {
                if (proven.size() >= resultColumns.size() || resultColumns.at(proven.size()) != column)
                    return {};
                proven.append(true);
            }
            continue;
        }
        if (proven.size() >= resultColumns.size() || resultColumns.at(proven.size()) != *item)
            return {};
        // A name the table does not list, such as rowid, still fills its position but is left
        // unproven; the other columns keep their proof.
        proven.append(tableColumns.contains(*item));
    }
    // Result columns left over mean the items describe some other result.
    if (proven.size() != resultColumns.size())
        return {};
    return settledDuplicates(proven, resultColumns);
}

// ---- Pieces of both ----

int ResultSource::tableNameCount(const QString &statement, const QString &table)
{
    // Counts aliases and columns of the same name as well, so it can come out too high but then
    // only refuses a proof. In "SELECT t.id FROM main.t" the first t is a qualifier and is
    // skipped, which gives 1.
    const QList<Token> tokens = tokenize(statement);
    int count = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!tokens.at(i).isName() || !sameName(tokens.at(i).text, table))
            continue;
        if (i + 1 < tokens.size() && tokens.at(i + 1).isPunct(u'.'))
            continue;
        ++count;
    }
    return count;
}

bool ResultSource::isCompoundOrWith(const QString &statement)
{
    // Looks at every depth, so a UNION inside a subquery counts; a quoted name or a string that
    // reads UNION does not.
    const QList<Token> tokens = tokenize(statement);
    return std::any_of(tokens.cbegin(), tokens.cend(), [](const Token &token) {
        return token.isWord(QLatin1String("UNION")) || token.isWord(QLatin1String("INTERSECT"))
            || token.isWord(QLatin1String("EXCEPT")) || token.isWord(QLatin1String("WITH"));
    });
}

// With id shown twice and flagged true and false, both end up false. Clearing flags during the
// scan is harmless, because a cleared flag belongs to a name that already had an unproven
// position.
QList<bool> ResultSource::settledDuplicates(QList<bool> proven, const QStringList &resultColumns)
{
    for (qsizetype i = 0; i < resultColumns.size() && i < proven.size(); ++i) {
        const QString &name = resultColumns.at(i);
        bool allProven = true;
        for (qsizetype j = 0; j < resultColumns.size() && j < proven.size(); ++j) {
            if (resultColumns.at(j) == name && !proven.at(j))
                allProven = false;
        }
        if (!allProven)
            proven[i] = false;
    }
    return proven;
}
