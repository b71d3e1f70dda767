// Feeds arbitrary bytes, read as UTF-8, to the HTML and SQL formatters of the value editor.
// Beyond not crashing, neither may lose or change text: Format HTML only moves white space, and
// Format SQL only moves white space and changes the letter case of code, while quoted strings,
// quoted names and comments come out exactly as they went in, in the same order.
#include "views/common/ValueTools.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what, const QString &input)
{
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken: %s\ninput: %s\n", what, input.toUtf8().constData());
    std::abort();
}

QString withoutSpace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// The SQL split by a scanner of its own into the untouchable parts (quotes and comments) and
// the code between them, the code without white space and in upper case.
struct SqlParts {
    QStringList kept;
    QString code;
};

SqlParts sqlParts(const QString &text)
{
    enum class State { code, quoted, lineComment, blockComment, bracket };
    SqlParts parts;
    State state = State::code;
    QChar quote;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        switch (state) {
        case State::code:
            if (c == u'\'' || c == u'"' || c == u'`') {
                state = State::quoted;
                quote = c;
                current = c;
            } else if (c == u'[') {
                state = State::bracket;
                current = c;
            } else if (c == u'-' && next == u'-') {
                state = State::lineComment;
                current = QStringLiteral("--");
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = State::blockComment;
                current = QStringLiteral("/*");
                ++i;
            } else if (!c.isSpace()) {
                parts.code += c.toUpper();
            }
            break;
        case State::quoted:
            current += c;
            if (c == quote) {
                if (next == quote) {
                    current += next;
                    ++i;
                } else {
                    parts.kept.append(current);
                    state = State::code;
                }
            }
            break;
        case State::bracket:
            current += c;
            if (c == u']') {
                parts.kept.append(current);
                state = State::code;
            }
            break;
        case State::lineComment:
            if (c == u'\n' || c == u'\r') {
                parts.kept.append(current);
                state = State::code;
            } else {
                current += c;
            }
            break;
        case State::blockComment:
            current += c;
            if (c == u'/' && current.size() >= 4 && current.endsWith(QLatin1String("*/"))) {
                parts.kept.append(current);
                state = State::code;
            }
            break;
        }
        // Each kept part also marks its place in the code, so parts cannot trade places with it.
        if (state == State::code && !current.isEmpty()) {
            parts.code += QChar(0xE000);
            current.clear();
        }
    }
    if (state != State::code) {
        // An unterminated quote or comment runs to the end; a line comment loses its trailing
        // white space to the final trim.
        parts.kept.append(state == State::lineComment ? current.trimmed() : current);
        parts.code += QChar(0xE000);
    }
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const ValueTools::Outcome html = ValueTools::run(ValueTools::Tool::formatHTML, input);
    if (html.kind == ValueTools::Outcome::Kind::replaced)
        check(withoutSpace(html.text) == withoutSpace(input), "Format HTML changed more than white space", input);

    const ValueTools::Outcome sql = ValueTools::run(ValueTools::Tool::formatSQL, input);
    if (sql.kind == ValueTools::Outcome::Kind::replaced) {
        const SqlParts before = sqlParts(input.trimmed());
        const SqlParts after = sqlParts(sql.text);
        check(before.kept == after.kept, "Format SQL changed a quoted part or a comment", input);
        check(before.code == after.code, "Format SQL changed more than white space and letter case", input);
        check(ValueTools::formattedSQL(sql.text) == sql.text, "Format SQL does not format to itself", input);
    }
    return 0;
}
