#include "sql/SQLAnalysis.h"

#include "sql/SqlText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <sqlite3.h>

#include <algorithm>

namespace SQLAnalysis {

namespace {

// Follows the engine's tokenizer as far as hiding text goes: quoted text of the four kinds,
// -- comments to the next line feed and /* */ comments. Used to find the ";" worth asking
// sqlite3_complete about, so a long text with an open quote is not rescanned at every ";".
class Scanner {
public:
    enum class Mode { plain, quoted, lineComment, blockComment };

    // Advances over the unit at `i` (and the one after it when they form a comment marker);
    // answers the position to look at next.
    qsizetype step(const QString &text, qsizetype i)
    {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (m_mode) {
        case Mode::plain:
            if (c == u'-' && next == u'-') {
                m_mode = Mode::lineComment;
                return i + 2;
            }
            if (c == u'/' && next == u'*') {
                m_mode = Mode::blockComment;
                return i + 2;
            }
            if (c == u'\'' || c == u'"' || c == u'`') {
                m_mode = Mode::quoted;
                m_closer = c;
            } else if (c == u'[') {
                m_mode = Mode::quoted;
                m_closer = u']';
            }
            return i + 1;
        case Mode::quoted:
            // A doubled closer closes and reopens at once, which is the engine's reading too.
            if (c == m_closer)
                m_mode = Mode::plain;
            return i + 1;
        case Mode::lineComment:
            // Only a line feed ends it, as in the engine: a lone carriage return does not.
            if (c == u'\n')
                m_mode = Mode::plain;
            return i + 1;
        case Mode::blockComment:
            if (c == u'*' && next == u'/') {
                m_mode = Mode::plain;
                return i + 2;
            }
            return i + 1;
        }
        return i + 1;
    }

    Mode mode() const { return m_mode; }

private:
    Mode m_mode = Mode::plain;
    QChar m_closer;
};

bool endsInLineComment(const QString &text)
{
    Scanner scanner;
    for (qsizetype i = 0; i < text.size();)
        i = scanner.step(text, i);
    return scanner.mode() == Scanner::Mode::lineComment;
}

// Whether `text` holds anything besides comments and white space: only then is it a statement.
// The engine prepares such text to nothing, and run on its own its empty outcome would take the
// place of the result of the statement before it.
bool holdsCode(const QString &text)
{
    Scanner scanner;
    for (qsizetype i = 0; i < text.size();) {
        if (scanner.mode() != Scanner::Mode::plain || text.at(i).isSpace()) {
            i = scanner.step(text, i);
            continue;
        }
        i = scanner.step(text, i);
        if (scanner.mode() == Scanner::Mode::plain || scanner.mode() == Scanner::Mode::quoted)
            return true;
    }
    return false;
}

QRegularExpression pattern(const QString &source)
{
    // Unicode properties make \s, \b and \d follow Unicode as the ICU patterns they mirror do.
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QList<ParsedSQLStatement> parseStatements(const QString &sql)
{
    QList<ParsedSQLStatement> statements;
    const auto add = [&](qsizetype start, qsizetype length, qsizetype textLength) {
        const QString text = sql.mid(start, textLength).trimmed();
        if (holdsCode(text))
            statements.append({{start, length}, text});
    };

    Scanner scanner;
    qsizetype start = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const bool candidate = scanner.mode() == Scanner::Mode::plain && sql.at(i) == u';';
        i = scanner.step(sql, i);
        if (!candidate)
            continue;
        // The engine's own rule decides, trigger bodies included.
        const QByteArray chunk = QStringView(sql).mid(start, i - start).toUtf8();
        if (!sqlite3_complete(chunk.constData()))
            continue;
        add(start, i - start, i - 1 - start);
        start = i;
    }
    if (start < sql.size())
        add(start, sql.size() - start, sql.size() - start);
    return statements;
}

QStringList splitStatements(const QString &sql)
{
    QStringList texts;
    for (const ParsedSQLStatement &statement : parseStatements(sql))
        texts.append(statement.text);
    if (texts.isEmpty()) {
        const QString trimmed = sql.trimmed();
        if (!trimmed.isEmpty())
            texts.append(trimmed);
    }
    return texts;
}

QString normalizedSQL(const QString &sql)
{
    QString text = sql.trimmed();
    text.replace(pattern(QStringLiteral("\\s+")), QStringLiteral(" "));
    return text.toUpper();
}

std::optional<qint64> statementLimit(const QString &sql)
{
    const QRegularExpressionMatch match = pattern(QStringLiteral("(?is)\\bLIMIT\\s+(\\d+)\\b")).match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(1);
    // \d takes every script's digits; only ASCII ones read as a number.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString dropLastCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (qsizetype dropped = 0; dropped < count; ++dropped) {
        if (finder.toPreviousBoundary() <= 0)
            return QString();
    }
    return text.left(finder.position());
}

bool statementWrites(const QString &statement)
{
    return SqlText::isModifyingStatement(statement);
}

std::optional<int> rowLimit(const QuerySafetyMode &mode, int defaultLimit)
{
    switch (mode.kind) {
    case QuerySafetyMode::Kind::custom: return std::clamp(mode.count, 1, maximumCustomLimit);
    case QuerySafetyMode::Kind::automatic: return defaultLimit;
    case QuerySafetyMode::Kind::unlimited: return std::nullopt;
    }
    return std::nullopt;
}

LimitedStatement appendSelectLimit(const QString &statement, const QuerySafetyMode &mode, int defaultLimit)
{
    const LimitedStatement unchanged{statement, std::nullopt};
    QString text = statement.trimmed();
    if (text.isEmpty())
        return unchanged;
    const QString normalized = normalizedSQL(statement);
    if (!normalized.startsWith(QLatin1String("SELECT ")) || normalized.contains(QLatin1String(" LIMIT ")))
        return unchanged;
    const std::optional<int> limit = rowLimit(mode, defaultLimit);
    if (!limit)
        return unchanged;
    if (text.endsWith(u';'))
        text.chop(1);
    // On the comment's line the limit would be part of the comment and the query would run
    // without one.
    if (endsInLineComment(text))
        text += u'\n';
    return {text + QStringLiteral(" LIMIT %1;").arg(*limit), limit};
}

std::optional<SidebarItem> resultSourceItem(const QString &statement, const std::optional<QString> &database,
                                            const QHash<QString, QStringList> &tables)
{
    const QRegularExpression reference = pattern(QStringLiteral(
        "(?i)\\b(?:from|join|update|into)\\s+((?:`[^`]+`|[A-Za-z_][A-Za-z0-9_$]*)"
        "(?:\\.(?:`[^`]+`|[A-Za-z_][A-Za-z0-9_$]*))?)"));
    if (!reference.isValid())
        return std::nullopt;

    const auto unquote = [](QString piece) {
        while (piece.startsWith(u'`'))
            piece.remove(0, 1);
        while (piece.endsWith(u'`'))
            piece.chop(1);
        return piece;
    };

    QList<SidebarItem> found;
    for (auto it = reference.globalMatch(statement); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Only the first dot separates schema and table; a dot inside a quoted name is cut too.
        QStringList pieces;
        const qsizetype dot = name.indexOf(u'.');
        for (const QString &piece : dot < 0 ? QStringList{name} : QStringList{name.left(dot), name.mid(dot + 1)}) {
            if (!piece.isEmpty())
                pieces.append(unquote(piece));
        }

        QString schema;
        QString table;
        if (pieces.size() == 1) {
            if (!database || database->isEmpty())
                continue;
            schema = *database;
            table = pieces.first();
        } else if (pieces.size() == 2) {
            schema = pieces.at(0);
            table = pieces.at(1);
        } else {
            continue;
        }

        const auto listed = tables.constFind(schema);
        if (listed == tables.constEnd())
            continue;
        const auto match = std::find_if(listed->begin(), listed->end(), [&](const QString &candidate) {
            return candidate.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (match == listed->end())
            continue;
        const SidebarItem item{schema, *match, SidebarItem::Kind::table};
        if (!found.contains(item))
            found.append(item);
    }
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

} // namespace SQLAnalysis
