/*
 * Checks that a text is strict JSON and lays it out again with line breaks and indentation,
 * keeping strings and numbers exactly as spelt. prettyPrint trims the text, rejects lone
 * surrogates, runs Validator over the rest and goes on to reformat only when no fault came back. A
 * fault travels as a reason and an offset, which locate turns into a line and column of the
 * untrimmed text before it is thrown. Since prettyPrint hands it validated text, reformat needs no
 * error handling and tracks just the depth and the previous character.
 */
#include "models/JSONPrettyPrinter.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

// How a character met by the validator is named in its messages.
QString describeAt(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return QStringLiteral("the end of the text");
    char32_t code = text[pos].unicode();
    // Joins a surrogate pair into one code point, so that a character outside the basic plane is
    // named whole instead of by its first half.
    if (QChar::isHighSurrogate(code) && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(text[pos], text[pos + 1]);
    if (code == U'\'')
        return QStringLiteral("\"'\"");
    // Blank and unprintable characters would be invisible between quotes, so they fall through to
    // their code point: a tab becomes U+0009.
    if (QChar::isPrint(code) && !QChar::isSpace(code))
        return QLatin1Char('\'') + QString::fromUcs4(&code, 1) + QLatin1Char('\'');
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

// JSON allows just these four between tokens; QChar::isSpace would also accept others, such as the
// no-break space.
bool isJSONWhitespace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// ASCII only, as JSON numbers require; QChar::isDigit would accept the digits of other scripts
// too.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A strict RFC 8259 validator. Qt's own parser refuses scalars at the top level and lets
// through texts such as "1." or raw control characters in strings, so it cannot decide
// validity here. Containers are tracked on an explicit stack: nesting costs no C++ stack.
class Validator {
public:
    explicit Validator(const QString &text) : m_text(text) {}

    // The reason and UTF-16 offset of the first fault, or nothing for valid JSON.
    std::optional<std::pair<QString, qsizetype>> run()
    {
        if (parseDocument())
            return std::nullopt;
        return std::make_pair(m_reason, m_faultAt);
    }

private:
    // Alternates between two states: a value is due, or a value has just ended and a comma, a
    // closer or the end of the text must follow. `open` holds the opener of each unclosed
    // container, innermost last. For [1,] the comma makes a value due again, so the bracket is
    // reported as "Expected a value but found ']'".
    bool parseDocument()
    {
        QList<QChar> open;
        bool valueExpected = true;
        for (;;) {
            if (valueExpected) {
                skipWhitespace();
                if (m_pos >= m_text.size())
                    return fail(QStringLiteral("Expected a value but found ") + found(), m_pos);
                const QChar c = m_text[m_pos];
                if (c == u'{' || c == u'[') {
                    // Tested before the opener is pushed, so exactly maximumNesting levels pass
                    // and the next opener is the fault.
                    if (open.size() >= JSONPrettyPrinter::maximumNesting)
                        return fail(QStringLiteral("Nested deeper than %1 levels")
                                        .arg(JSONPrettyPrinter::maximumNesting),
                                    m_pos);
                    open.append(c);
                    ++m_pos;
                    skipWhitespace();
                    // An empty container is closed here, because the value state would refuse its
                    // closer. It counts as a finished value itself, hence valueExpected turns
                    // false.
                    if (at(c == u'{' ? u'}' : u']')) {
                        ++m_pos;
                        open.removeLast();
                        valueExpected = false;
                    } else if (c == u'{' && !parseMemberName()) {
                        return false;
                    }
                    continue;
                }
                bool parsed = false;
                if (c == u'"')
                    parsed = parseString();
                else if (c == u'-' || isDigit(c))
                    parsed = parseNumber();
                else if (c == u't')
                    parsed = parseWord(u"true");
                else if (c == u'f')
                    parsed = parseWord(u"false");
                else if (c == u'n')
                    parsed = parseWord(u"null");
                else
                    return fail(QStringLiteral("Expected a value but found ") + found(), m_pos);
                if (!parsed)
                    return false;
                valueExpected = false;
            }

            skipWhitespace();
            // With no container open the top-level value is complete, and only white space may
            // follow. This also catches 01: parseNumber stops after the zero and the 1 is
            // unexpected.
            if (open.isEmpty()) {
                if (m_pos < m_text.size())
                    return fail(QStringLiteral("Unexpected ") + found()
                                    + QStringLiteral(" after the JSON value"),
                                m_pos);
                return true;
            }
            const bool inObject = open.last() == u'{';
            const QChar closer = inObject ? u'}' : u']';
            if (at(u',')) {
                ++m_pos;
                // In an object the next key and colon are read right after the comma, so {"a":1,}
                // fails for want of a string key.
                if (inObject && !parseMemberName())
                    return false;
                valueExpected = true;
            } else if (at(closer)) {
                ++m_pos;
                open.removeLast();
            } else {
                return fail(QStringLiteral("Expected ',' or '%1' but found ").arg(closer) + found(),
                            m_pos);
            }
        }
    }

    // A key and its colon; the value follows.
    bool parseMemberName()
    {
        skipWhitespace();
        if (!at(u'"'))
            return fail(QStringLiteral("Expected a string key but found ") + found(), m_pos);
        if (!parseString())
            return false;
        skipWhitespace();
        if (!at(u':'))
            return fail(QStringLiteral("Expected ':' after a key but found ") + found(), m_pos);
        ++m_pos;
        return true;
    }

    // Expects m_pos on the opening quote and leaves it just past the closing one. An unterminated
    // string is reported at its opening quote, a bad escape at its backslash and a raw control
    // character where it stands.
    bool parseString()
    {
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'"') {
                ++m_pos;
                return true;
            }
            if (c == u'\\') {
                const qsizetype escape = m_pos++;
                // A backslash as the last character leaves nothing to escape; leaving the loop
                // reports the string as unterminated.
                if (m_pos >= m_text.size())
                    break;
                const QChar e = m_text[m_pos];
                if (e == u'u') {
                    for (int i = 1; i <= 4; ++i) {
                        if (m_pos + i >= m_text.size() || !isHexDigit(m_text[m_pos + i]))
                            return fail(QStringLiteral("Expected four hexadecimal digits after \\u"),
                                        escape);
                    }
                    m_pos += 5;
                } else if (QStringView(u"\"\\/bfnrt").contains(e)) {
                    ++m_pos;
                } else {
                    return fail(QStringLiteral("Invalid escape sequence: a backslash followed by ")
                                    + found(),
                                escape);
                }
                continue;
            }
            if (c.unicode() < 0x20)
                return fail(QStringLiteral("Unescaped control character %1 in a string").arg(found()),
                            m_pos);
            ++m_pos;
        }
        return fail(QStringLiteral("Unterminated string"), start);
    }

    // Reads an optional minus, an integer part, then an optional fraction and exponent. Each part
    // must have a digit, so "-", "1." and "1e+" all fail at the place where the digit is missing.
    bool parseNumber()
    {
        if (at(u'-'))
            ++m_pos;
        // A leading zero stands alone as the integer part; digits after it are left for
        // parseDocument to refuse.
        if (at(u'0')) {
            ++m_pos;
        } else if (!skipDigits()) {
            return false;
        }
        if (at(u'.')) {
            ++m_pos;
            if (!skipDigits())
                return false;
        }
        if (at(u'e') || at(u'E')) {
            ++m_pos;
            if (at(u'+') || at(u'-'))
                ++m_pos;
            if (!skipDigits())
                return false;
        }
        return true;
    }

    // One or more digits.
    bool skipDigits()
    {
        if (m_pos >= m_text.size() || !isDigit(m_text[m_pos]))
            return fail(QStringLiteral("Expected a digit but found ") + found(), m_pos);
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos;
        return true;
    }

    // Stops at the first differing character, so "nul" is faulted at its end. Letters after a full
    // match, as in "nullx", are left to the caller.
    bool parseWord(QStringView word)
    {
        for (const QChar expected : word) {
            if (!at(expected))
                return fail(QStringLiteral("Expected '%1' but found ").arg(word) + found(), m_pos);
            ++m_pos;
        }
        return true;
    }

    void skipWhitespace()
    {
        while (m_pos < m_text.size() && isJSONWhitespace(m_text[m_pos]))
            ++m_pos;
    }

    bool at(QChar c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    QString found() const { return describeAt(m_text, m_pos); }

    // Records the fault and returns false, so that callers can return its result directly and the
    // first fault ends the whole parse.
    bool fail(QString reason, qsizetype at)
    {
        m_reason = std::move(reason);
        m_faultAt = at;
        return false;
    }

    // A reference, not a copy: the text must outlive the validator.
    const QString &m_text;
    qsizetype m_pos = 0;
    QString m_reason;
    qsizetype m_faultAt = 0;
};

// QString::toUtf8 quietly replaces lone surrogates, so look for them first.
bool hasUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of a proper pair, which would otherwise look unpaired on the
            // next round.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

JSONPrettyPrinter::ParseError locate(const QString &text, qsizetype offset, QString reason)
{
    JSONPrettyPrinter::ParseError error{std::move(reason), offset, 1, 1};
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == u'\n') {
            ++error.line;
            lineStart = i + 1;
        }
    }
    for (qsizetype i = lineStart; i < offset; ++i) {
        // The low half of a pair adds nothing, so a character outside the basic plane takes one
        // column.
        if (!(text[i].isLowSurrogate() && i > lineStart && text[i - 1].isHighSurrogate()))
            ++error.column;
    }
    return error;
}

} // namespace

QString JSONPrettyPrinter::ParseError::description() const
{
    return QStringLiteral("%1 at line %2, column %3").arg(reason).arg(line).arg(column);
}

JSONPrettyPrinter::PrettyPrintError::PrettyPrintError(Kind kind, std::optional<ParseError> parseError)
    : m_kind(kind), m_parseError(std::move(parseError))
{
    // Done in the body because description() reads both members, which must be set first.
    m_what = description().toUtf8();
}

JSONPrettyPrinter::PrettyPrintError JSONPrettyPrinter::PrettyPrintError::invalidJSON(ParseError error)
{
    return PrettyPrintError(Kind::invalidJSON, std::move(error));
}

JSONPrettyPrinter::PrettyPrintError JSONPrettyPrinter::PrettyPrintError::invalidUTF8()
{
    return PrettyPrintError(Kind::invalidUTF8, std::nullopt);
}

QString JSONPrettyPrinter::PrettyPrintError::description() const
{
    switch (m_kind) {
    case Kind::invalidJSON:
        return QStringLiteral("Invalid JSON: ") + (m_parseError ? m_parseError->description() : QString());
    case Kind::invalidUTF8:
        break;
    }
    return QStringLiteral("Could not read this value as UTF-8 JSON.");
}

// Text that is empty or all white space comes back unchanged; otherwise the white space around the
// value is dropped. Trimming uses the wide Unicode notion of space, while inside the text the
// validator permits only JSON's own.
QString JSONPrettyPrinter::prettyPrint(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    if (begin == end)
        return text;

    const QString trimmed = text.mid(begin, end - begin);
    // Has to be asked separately, as the validator lets a raw lone surrogate in a string through.
    if (hasUnpairedSurrogate(trimmed))
        throw PrettyPrintError::invalidUTF8();
    // The validator counts from the start of `trimmed`; adding `begin` makes the position fit the
    // text the caller passed.
    if (auto fault = Validator(trimmed).run())
        throw PrettyPrintError::invalidJSON(locate(text, begin + fault->second, fault->first));
    return reformat(trimmed);
}

// Returns the leading spaces and tabs of the first indented line after the first line, or two
// spaces if there is none. Valid JSON has no raw line feed inside strings, so each line found is
// layout, not content.
QString JSONPrettyPrinter::indentUnit(const QString &text)
{
    // Lines end at line feeds, but a carriage return and line feed together form one
    // character of their own, so CR LF text is a single line here.
    auto splitsAt = [&](qsizetype i) { return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'); };

    qsizetype lineStart = 0;
    while (lineStart < text.size() && !splitsAt(lineStart))
        ++lineStart;
    while (lineStart < text.size()) {
        ++lineStart; // past the line feed that ended the previous line
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !splitsAt(lineEnd))
            ++lineEnd;
        qsizetype runEnd = lineStart;
        while (runEnd < lineEnd && (text[runEnd] == u' ' || text[runEnd] == u'\t'))
            ++runEnd;
        // Requires something after the run, so a line holding only blanks does not set the unit.
        if (runEnd > lineStart && runEnd < lineEnd)
            return text.mid(lineStart, runEnd - lineStart);
        lineStart = lineEnd;
    }
    return QStringLiteral("  ");
}

// With the default unit, {"a":[1,2]} breaks after each opener and comma and before each closer: 1
// and 2 stand four spaces deep, the inner closer two, the outer none.
QString JSONPrettyPrinter::reformat(const QString &text)
{
    // UTF-16 units stand in for characters: white space and the structural characters are
    // all single units, and strings are copied whole, so a surrogate pair or a CR LF pair
    // comes out as it would if read as one character.
    const QString unit = indentUnit(text);
    const QRegularExpression spacedColon(QStringLiteral("\"\\s+:"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    // One match decides the colon style for the entire output, so mixed input comes out uniform.
    const QString colon = spacedColon.match(text).hasMatch() ? QStringLiteral(" : ") : QStringLiteral(": ");

    QString out;
    out.reserve(text.size() + text.size() / 2);
    qsizetype depth = 0;
    QChar previous; // U+0000 for none; only ever compared with an opener
    auto breakLine = [&] {
        out += u'\n';
        for (qsizetype i = 0; i < depth; ++i)
            out += unit;
    };

    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // Reached only outside strings; existing layout is dropped here and `previous` stays
        // untouched, which lets "[ ]" count as empty.
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'"') {
            // Copying the string whole keeps brackets, commas and spaces inside it from being
            // taken as structure.
            const qsizetype end = scanString(text, i);
            out += QStringView(text).mid(i, end - i);
            previous = c;
            i = end;
            continue;
        }
        if (c == u'{' || c == u'[') {
            out += c;
            const QChar closer = c == u'{' ? u'}' : u']';
            // An empty container gets no break and no deeper level. The closer's branch tests the
            // same condition through `previous`; the two must agree or the depth drifts.
            if (nextSignificantCharacter(text, i) != closer) {
                ++depth;
                breakLine();
            }
        } else if (c == u'}' || c == u']') {
            const QChar opener = c == u'}' ? u'{' : u'[';
            if (previous != opener) {
                depth = std::max<qsizetype>(0, depth - 1);
                breakLine();
            }
            out += c;
        } else if (c == u',') {
            out += c;
            breakLine();
        } else if (c == u':') {
            out += colon;
        } else {
            // Numbers and words are copied unit by unit, never converted, so 1.0e5 or a very long
            // integer keeps its spelling.
            out += c;
        }
        previous = c;
        ++i;
    }
    return out;
}

// Returns the index just past the closing quote of the string opening at `from`. A backslash skips
// two units, so in "a\"b" the escaped quote is passed over and the result is from + 6.
qsizetype JSONPrettyPrinter::scanString(const QString &text, qsizetype from)
{
    qsizetype i = from + 1;
    while (i < text.size()) {
        if (text[i] == u'\\') {
            i += 2;
        } else if (text[i] == u'"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    // Also covers an escape that jumped beyond the end, so the result never exceeds the text's
    // size.
    return text.size();
}

// Gives nothing at the end of the text, which compares unequal to any closer.
std::optional<QChar> JSONPrettyPrinter::nextSignificantCharacter(const QString &text, qsizetype after)
{
    for (qsizetype i = after + 1; i < text.size(); ++i) {
        if (!text[i].isSpace())
            return text[i];
    }
    return std::nullopt;
}
