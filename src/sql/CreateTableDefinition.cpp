#include "sql/CreateTableDefinition.h"

#include "sql/SqlText.h"

namespace {

// Reads the head of a CREATE statement the way the engine's tokenizer does: white space and
// both comment styles separate tokens, and a name may be quoted in any of SQLite's four ways,
// so a "(" inside a quoted name or a comment is never mistaken for the column list.
class DefinitionScanner {
public:
    explicit DefinitionScanner(const QString &text) : m_text(text) {}

    qsizetype position() const { return m_pos; }

    // Moves past white space and comments; false when a block comment never ends.
    bool skipGaps()
    {
        while (m_pos < m_text.size()) {
            const QChar ch = m_text.at(m_pos);
            if (ch.isSpace()) {
                ++m_pos;
            } else if (startsWith(u"--")) {
                const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else if (startsWith(u"/*")) {
                const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                if (end < 0)
                    return false;
                m_pos = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // The next bare word (a keyword or an unquoted name), or empty when none stands here.
    QString word()
    {
        if (!skipGaps())
            return {};
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isWordCharacter(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    bool keyword(const char *expected)
    {
        const qsizetype start = m_pos;
        if (word().compare(QLatin1String(expected), Qt::CaseInsensitive) == 0)
            return true;
        m_pos = start;
        return false;
    }

    // One name, bare or quoted; false when there is none or its quote never closes.
    bool name()
    {
        if (!skipGaps() || m_pos >= m_text.size())
            return false;
        const QChar open = m_text.at(m_pos);
        QChar close;
        if (open == QLatin1Char('"') || open == QLatin1Char('`') || open == QLatin1Char('\''))
            close = open;
        else if (open == QLatin1Char('['))
            close = QLatin1Char(']');
        else
            return !word().isEmpty();

        for (qsizetype i = m_pos + 1; i < m_text.size(); ++i) {
            if (m_text.at(i) != close)
                continue;
            // A doubled quote stands for itself; brackets have no escape.
            if (close != QLatin1Char(']') && i + 1 < m_text.size() && m_text.at(i + 1) == close) {
                ++i;
                continue;
            }
            m_pos = i + 1;
            return true;
        }
        return false;
    }

    bool punctuation(QChar expected)
    {
        if (!skipGaps() || m_pos >= m_text.size() || m_text.at(m_pos) != expected)
            return false;
        ++m_pos;
        return true;
    }

private:
    static bool isWordCharacter(QChar ch)
    {
        return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$') || ch.unicode() >= 0x80;
    }

    bool startsWith(const char16_t *marker) const { return QStringView(m_text).mid(m_pos).startsWith(marker); }

    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<CreateTableDefinition> CreateTableDefinition::read(const QString &createSQL)
{
    DefinitionScanner scanner(createSQL);
    if (!scanner.keyword("CREATE"))
        return std::nullopt;
    if (!scanner.keyword("TEMP"))
        scanner.keyword("TEMPORARY");
    CreateTableDefinition definition;
    definition.isVirtual = scanner.keyword("VIRTUAL");
    if (!scanner.keyword("TABLE"))
        return std::nullopt;
    if (definition.isVirtual)
        return definition;
    if (scanner.keyword("IF") && !(scanner.keyword("NOT") && scanner.keyword("EXISTS")))
        return std::nullopt;
    if (!scanner.name())
        return std::nullopt;
    if (scanner.punctuation(QLatin1Char('.')) && !scanner.name())
        return std::nullopt;
    if (!scanner.skipGaps())
        return std::nullopt;
    const qsizetype open = scanner.position();
    if (!scanner.punctuation(QLatin1Char('(')))
        return std::nullopt;
    definition.body = createSQL.mid(open);
    return definition;
}

CreateTableOptions CreateTableOptions::read(const QString &createSQL)
{
    CreateTableOptions options;
    const std::optional<CreateTableDefinition> definition = CreateTableDefinition::read(createSQL);
    if (!definition || definition->isVirtual)
        return options;
    const QList<SqlToken> tokens = SqlText::tokenize(definition->body);
    qsizetype at = 0;
    for (int depth = 0; at < tokens.size(); ++at) {
        depth += tokens.at(at).kind == SqlToken::Kind::open ? 1 : tokens.at(at).kind == SqlToken::Kind::close ? -1 : 0;
        if (depth == 0)
            break;
    }
    // What follows the column list: options separated by commas, up to the statement's end.
    for (++at; at < tokens.size(); ++at) {
        const SqlToken &token = tokens.at(at);
        if (token.isWord(QLatin1String("STRICT"))) {
            options.isStrict = true;
        } else if (token.isWord(QLatin1String("WITHOUT")) && at + 1 < tokens.size()
                   && tokens.at(at + 1).isWord(QLatin1String("ROWID"))) {
            options.isWithoutRowID = true;
            ++at;
        } else if (!token.isPunctuation(QLatin1Char(','))) {
            break;
        }
    }
    return options;
}
