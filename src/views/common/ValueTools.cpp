/*
 * Turns a cell's text into a more readable form, or says why it cannot. run() is the entry: it
 * hands the value to the helper for the chosen tool, and each helper answers with an Outcome that
 * carries either new text or a message, while a blank value yields a default Outcome. The decoders
 * work in two steps, from text to bytes and from bytes to text, and both steps refuse bad input
 * instead of replacing characters. No state passes between calls; the static tables and patterns
 * are built once and then just read.
 */
#include "views/common/ValueTools.h"

#include "models/JSONPrettyPrinter.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

using ToolOutcome = ValueTools::Outcome;

ToolOutcome replaced(QString text)
{
    return {ToolOutcome::Kind::replaced, std::move(text)};
}

ToolOutcome failed(QString message)
{
    return {ToolOutcome::Kind::failed, std::move(message)};
}

bool startsWithAny(const QString &text, std::initializer_list<QLatin1String> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](QLatin1String p) { return text.startsWith(p); });
}

// ---- JSON ----

ToolOutcome formatJSON(const QString &trimmed)
{
    // The printer reports bad JSON by throwing. Catching it here turns the error into a failed
    // outcome, so callers of run() need no handler for it.
    try {
        return replaced(JSONPrettyPrinter::prettyPrint(trimmed));
    } catch (const JSONPrettyPrinter::PrettyPrintError &error) {
        return failed(error.description());
    }
}

// ---- XML ----

ToolOutcome formatXML(const QString &trimmed)
{
    // Encoding fails when the text holds half of a surrogate pair, which has no UTF-8 form.
    const std::optional<QByteArray> bytes = ValueTools::utf8Bytes(trimmed);
    if (!bytes)
        return failed(QStringLiteral("Could not read this value as UTF-8 XML."));

    QXmlStreamReader reader(*bytes);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    bool sawRoot = false;
    // Copies the document token by token from the reader to the writer, which puts in new line
    // breaks and an indent of two. A syntax error also ends the loop, so what has been written
    // counts only once the checks below have passed.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartDocument:
            // The reader reports a start of document even when the text has no XML declaration.
            // The version is then empty and no declaration is written, so the output does not gain
            // one.
            if (!reader.documentVersion().isEmpty()) {
                // The standalone attribute is written only if the source declares it as yes.
                if (reader.isStandaloneDocument())
                    writer.writeStartDocument(reader.documentVersion().toString(), true);
                else
                    writer.writeStartDocument(reader.documentVersion().toString());
            }
            break;
        case QXmlStreamReader::StartElement:
            sawRoot = true;
            writer.writeCurrentToken(reader);
            break;
        case QXmlStreamReader::Characters:
            // Runs of only white space between elements are layout, which the writer redoes.
            if (!reader.isWhitespace() || reader.isCDATA())
                writer.writeCurrentToken(reader);
            break;
        // The end is written once after the loop, and an invalid token is left to the error check
        // there.
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::NoToken:
            break;
        // Closing tags, comments, document types, entity references and processing instructions
        // are copied as they come.
        default:
            writer.writeCurrentToken(reader);
            break;
        }
    }
    // Tested before the missing root, because broken text may fail before any element is seen and
    // the reader's message then says more.
    if (reader.hasError())
        return failed(QStringLiteral("Invalid XML: ") + reader.errorString());
    if (!sawRoot)
        return failed(QStringLiteral("Invalid XML: ") + QStringLiteral("the document has no root element"));
    writer.writeEndDocument();
    const std::optional<QString> text = ValueTools::strictUtf8(out);
    if (!text)
        return failed(QStringLiteral("Could not format this XML value."));
    // Trimming removes the line breaks the writer may leave at the ends.
    return replaced(text->trimmed());
}

// ---- SQL ----

struct SqlSegment {
    QString text;
    bool isCode = true;
    bool isLineComment = false;
};

// The text cut into code and the parts no formatting may touch: quoted strings and names
// ('…', "…", `…`, […]) and comments (-- to the end of the line, /* … */). An unterminated one
// runs to the end of the text.
QList<SqlSegment> sqlSegments(const QString &text)
{
    QList<SqlSegment> segments;
    QString code;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Empty code is not stored, so two protected parts that touch follow each other directly in
    // the list.
    const auto flushCode = [&] {
        if (!code.isEmpty())
            segments.append({code, true, false});
        code.clear();
    };
    while (i < n) {
        const QChar c = text[i];
        // Stays -1 when the character opens no protected part; otherwise it becomes the index just
        // past that part.
        qsizetype end = -1;
        bool lineComment = false;
        // For 'it''s' the scan meets a quote at index 3 with another at 4, jumps to 5, and finds
        // the closing quote at 6, so end is 7. The part must close with the same character that
        // opened it, so a double quote inside single quotes is ordinary text.
        if (c == u'\'' || c == u'"' || c == u'`') {
            end = i + 1;
            while (end < n) {
                if (text[end] == c) {
                    // A doubled quote stays inside.
                    if (end + 1 < n && text[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == u'[') {
            end = text.indexOf(u']', i + 1);
            end = end < 0 ? n : end + 1;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            end = i + 2;
            // Stops before the line break, which therefore opens the next code segment.
            // formatSQLCode() relies on finding it there.
            while (end < n && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            lineComment = true;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        }
        if (end < 0) {
            code += c;
            ++i;
            continue;
        }
        // Code gathered so far has to go in before the protected part. The segments stay in source
        // order and, joined, give back the input exactly.
        flushCode();
        segments.append({text.mid(i, end - i), false, lineComment});
        i = end;
    }
    flushCode();
    return segments;
}

// One rewrite: the white space before a keyword, and the keyword in whatever letter case, become a
// line break and the keyword in capitals.
struct SqlKeywordRule {
    QRegularExpression pattern;
    QString replacement;
};

const QList<SqlKeywordRule> &sqlKeywordRules()
{
    // Compiling the patterns is the costly part, so the list is made on the first call and shared
    // by later ones.
    static const QList<SqlKeywordRule> rules = [] {
        QList<SqlKeywordRule> made;
        const QStringList keywords = {
            QStringLiteral("SELECT"),     QStringLiteral("FROM"),      QStringLiteral("WHERE"),
            QStringLiteral("GROUP BY"),   QStringLiteral("ORDER BY"),  QStringLiteral("HAVING"),
            QStringLiteral("LIMIT"),      QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"),
            QStringLiteral("RIGHT JOIN"), QStringLiteral("FULL JOIN"), QStringLiteral("JOIN"),
            QStringLiteral("UNION"),      QStringLiteral("VALUES"),    QStringLiteral("SET"),
        };
        for (const QString &keyword : keywords) {
            // A JOIN right after INNER, LEFT, RIGHT or FULL stays on that keyword's line.
            const QString guard = keyword == QLatin1String("JOIN")
                ? QStringLiteral("(?<!\\bINNER|\\bLEFT|\\bRIGHT|\\bFULL)")
                : QString();
            // The pattern needs white space in front, so in "select a from t" the first word stays
            // as typed and the result is "select a", a line break and "FROM t". The closing \b
            // keeps SET from matching the start of SETTINGS.
            made.append({QRegularExpression(QStringLiteral("(?i)") + guard + QStringLiteral("\\s+")
                                            + QRegularExpression::escape(keyword) + QStringLiteral("\\b")),
                         QLatin1Char('\n') + keyword});
        }
        return made;
    }();
    return rules;
}

// Formats one stretch of code in a fixed order: white space, commas, keywords. "select a,  b from
// t" first loses its double space, then breaks after the comma with an indent of two, then breaks
// before FROM. Collapsing white space any later would undo the breaks the other steps add.
QString formatSQLCode(QString code, bool afterLineComment)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    static const QRegularExpression comma(QStringLiteral(",\\s*"));
    code.replace(whitespace, QStringLiteral(" "));
    // The line break that ends a line comment stays one, or the next line would join the comment.
    if (afterLineComment && code.startsWith(u' '))
        code[0] = u'\n';
    code.replace(comma, QStringLiteral(",\n  "));
    // The white space a rule consumes includes a line break already there, so a keyword right
    // after a line comment gets one break and not two.
    for (const SqlKeywordRule &rule : sqlKeywordRules())
        code.replace(rule.pattern, rule.replacement);
    return code;
}

// ---- URL, Base64, JWT ----

ToolOutcome decodeURL(const QString &trimmed)
{
    // Decodes to bytes first, because one character may span several escapes: %C3%A9 is two bytes
    // and one letter. A lone %FF decodes to a byte but fails as UTF-8.
    const std::optional<QByteArray> bytes = ValueTools::percentDecoded(trimmed);
    const std::optional<QString> text = bytes ? ValueTools::strictUtf8(*bytes) : std::nullopt;
    if (!text)
        return failed(QStringLiteral("Could not decode this URL-encoded value."));
    return replaced(ValueTools::formattedQueryParameters(*text));
}

ToolOutcome decodeBase64(const QString &trimmed)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    QString compact = trimmed;
    // Base64 is often wrapped over several lines, and base64Decoded() accepts no white space at
    // all.
    compact.remove(whitespace);
    if (compact.isEmpty())
        return {};
    const std::optional<QByteArray> bytes = ValueTools::base64Decoded(compact);
    const std::optional<QString> text = bytes ? ValueTools::strictUtf8(*bytes) : std::nullopt;
    if (!text)
        return failed(QStringLiteral("Could not decode this value as UTF-8 Base64 text."));
    return replaced(*text);
}

ToolOutcome decodeJWT(const QString &trimmed)
{
    // Only the first two pieces are read. A signature is neither decoded nor verified, so the
    // result says nothing about whether the token is genuine.
    const QStringList pieces = trimmed.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return failed(QStringLiteral("JWT values need at least header and payload sections."));
    const std::optional<QString> header = ValueTools::decodedJWTSegment(pieces.at(0));
    const std::optional<QString> payload = ValueTools::decodedJWTSegment(pieces.at(1));
    if (!header || !payload)
        return failed(QStringLiteral("Could not decode the JWT header and payload as JSON."));
    return replaced(QStringLiteral("Header:\n") + *header + QStringLiteral("\n\nPayload:\n") + *payload);
}

// ---- CSV, TSV ----

ToolOutcome alignDelimitedColumns(const QString &value, QChar delimiter, const QString &label)
{
    const QList<QStringList> rows = ValueTools::delimitedRows(value, delimiter);
    // Accepts two or more rows of any width, or a single row that has at least two cells.
    if (!(rows.size() >= 2 || (rows.size() == 1 && rows.first().size() >= 2)))
        return failed(QStringLiteral("Could not find ") + label + QStringLiteral(" columns to align."));

    // A first pass finds the widest cell of each column, and a second writes the rows. Rows may
    // differ in length, so the column count is that of the longest, which also keeps every index
    // into widths in range.
    qsizetype columnCount = 0;
    for (const QStringList &row : rows)
        columnCount = std::max(columnCount, row.size());
    QList<qsizetype> widths(columnCount, 0);
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], ValueTools::displayLength(row.at(c)));

    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < columnCount; ++c) {
            // A short row is filled with empty cells, so its line is padded like the others.
            const QString cell = c < row.size() ? row.at(c) : QString();
            if (c > 0)
                line += QLatin1String("  ");
            line += cell;
            // With the rows "a,bb" and "ccc,d" the widths are 3 and 2, so "a" gets two blanks here
            // and two more as the gap before "bb". The last column gets no padding. The count
            // cannot go negative, since the width is the largest length found in that column.
            if (c + 1 < columnCount)
                line += QString(widths[c] - ValueTools::displayLength(cell), u' ');
        }
        lines.append(line);
    }
    return replaced(lines.join(u'\n'));
}

// The value of an ASCII hexadecimal digit; -1 for any other character.
int hexDigit(QChar c)
{
    static const QLatin1String digits("0123456789abcdef");
    return c.unicode() < 128 ? int(digits.indexOf(c.toLower())) : -1;
}

} // namespace

// toolTitled() searches this list, so a new tool has to be added here as well as to the enum, or
// its title will not be found.
QList<ValueTools::Tool> ValueTools::allTools()
{
    return {Tool::formatJSON, Tool::formatXML,    Tool::formatHTML, Tool::formatSQL, Tool::decodeURL,
            Tool::decodeBase64, Tool::decodeJWT, Tool::formatCSV,  Tool::formatTSV};
}

QString ValueTools::title(Tool tool)
{
    switch (tool) {
    case Tool::formatJSON:
        return QStringLiteral("Format JSON");
    case Tool::formatXML:
        return QStringLiteral("Format XML");
    case Tool::formatHTML:
        return QStringLiteral("Format HTML");
    case Tool::formatSQL:
        return QStringLiteral("Format SQL");
    case Tool::decodeURL:
        return QStringLiteral("Decode URL");
    case Tool::decodeBase64:
        return QStringLiteral("Decode Base64");
    case Tool::decodeJWT:
        return QStringLiteral("Decode JWT");
    case Tool::formatCSV:
        return QStringLiteral("Format CSV");
    case Tool::formatTSV:
        break;
    }
    return QStringLiteral("Format TSV");
}

// The reverse of title(): the match is exact, including letter case, so a changed title is a
// changed key for any caller that looks tools up by text.
std::optional<ValueTools::Tool> ValueTools::toolTitled(const QString &title)
{
    for (const Tool tool : allTools())
        if (ValueTools::title(tool) == title)
            return tool;
    return std::nullopt;
}

ValueTools::Outcome ValueTools::run(Tool tool, const QString &value)
{
    // The two column tools get the value untrimmed, because a tab at either end marks an empty
    // cell: a tab followed by "a" is two cells, and trimming would leave one.
    if (tool == Tool::formatCSV)
        return alignDelimitedColumns(value, u',', QStringLiteral("CSV"));
    if (tool == Tool::formatTSV)
        return alignDelimitedColumns(value, u'\t', QStringLiteral("TSV"));
    const QString trimmed = value.trimmed();
    // A blank value is neither a success nor a failure; the caller gets an Outcome with its
    // default members.
    if (trimmed.isEmpty())
        return {};
    switch (tool) {
    case Tool::formatJSON:
        return formatJSON(trimmed);
    case Tool::formatXML:
        return formatXML(trimmed);
    case Tool::formatHTML: {
        QString html = prettyPrintedHTML(trimmed);
        // Text that comes back unchanged is reported as a failure instead of being replaced by
        // itself.
        if (html == trimmed)
            return failed(QStringLiteral("Could not find HTML tags to format."));
        return replaced(std::move(html));
    }
    case Tool::formatSQL:
        return replaced(formattedSQL(trimmed));
    case Tool::decodeURL:
        return decodeURL(trimmed);
    case Tool::decodeBase64:
        return decodeBase64(trimmed);
    case Tool::decodeJWT:
        return decodeJWT(trimmed);
    // Both were answered above; the labels keep the switch complete, so a compiler can still warn
    // about a tool that is not handled.
    case Tool::formatCSV:
    case Tool::formatTSV:
        break;
    }
    return {};
}

// Puts each tag and each run of text on a line of its own, indented two blanks per open element.
// For "<p><b>hi</b></p>" the five lines are indented by 0, 2, 4, 2 and 0. Tags are not matched by
// name; only the depth is counted.
QString ValueTools::prettyPrintedHTML(const QString &text)
{
    // These elements have no closing tag, so counting them as open would push everything after
    // them to the right.
    static const QStringList voidElements = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),     QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),   QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    QStringList lines;
    int depth = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // A tag runs from "<" to the next ">" with something between; a "<" that starts none is
    // text, so no character is ever dropped.
    const qsizetype lastClose = text.lastIndexOf(u'>');
    // The last test promises a ">" beyond the next character, so the search for a tag's end cannot
    // fail. In "a < b" without any ">" lastClose is -1 and the "<" counts as text. Finding the
    // last ">" once also spares a search for each "<".
    const auto startsTag = [&](qsizetype at) {
        return text[at] == u'<' && at + 1 < n && text[at + 1] != u'>' && lastClose > at + 1;
    };
    while (i < n) {
        qsizetype end = i + 1;
        const bool isTag = startsTag(i);
        if (isTag) {
            end = text.indexOf(u'>', i + 1) + 1;
        } else {
            // Starts one past i, so even a lone "<" taken as text moves the scan forward.
            while (end < n && !startsTag(end))
                ++end;
        }
        const QString token = text.mid(i, end - i).trimmed();
        i = end;
        if (token.isEmpty())
            continue;
        // Lowered before the line is written, so a closing tag lines up with its opening one; an
        // opening tag raises the depth after its own line. The floor of 0 keeps a stray closing
        // tag from giving a negative indent.
        if (isTag && token.startsWith(QLatin1String("</")))
            depth = std::max(0, depth - 1);
        lines.append(QString(depth * 2, u' ') + token);
        if (isTag && !startsWithAny(token, {QLatin1String("</"), QLatin1String("<!"), QLatin1String("<?")})
            && !token.endsWith(QLatin1String("/>"))) {
            // The name ends at white space, ">" or "/", so "<BR class=x>" gives "br" after
            // lowercasing and is found among the void elements.
            qsizetype nameEnd = 1;
            while (nameEnd < token.size() && !token[nameEnd].isSpace() && token[nameEnd] != u'>'
                   && token[nameEnd] != u'/')
                ++nameEnd;
            if (!voidElements.contains(token.mid(1, nameEnd - 1).toLower()))
                ++depth;
        }
    }
    return lines.join(u'\n');
}

// Formats the code segments and copies quoted text and comments unchanged. For "-- note", a line
// break and "select 1", the comment is copied, and the flag makes the code after it keep that
// break before SELECT.
QString ValueTools::formattedSQL(const QString &text)
{
    QString out;
    // Reserves an eighth more than the input as room for added breaks and indents; the string can
    // still grow past it.
    out.reserve(text.size() + text.size() / 8);
    bool afterLineComment = false;
    for (const SqlSegment &segment : sqlSegments(text)) {
        out += segment.isCode ? formatSQLCode(segment.text, afterLineComment) : segment.text;
        afterLineComment = segment.isLineComment;
    }
    return out.trimmed();
}

QString ValueTools::formattedQueryParameters(const QString &text)
{
    // Both signs are required, so ordinary text with just an "&" or a single "a=1" comes back
    // untouched.
    if (!text.contains(u'&') || !text.contains(u'='))
        return text;
    QString query = text;
    // "?a=1&b=2" becomes "a=1" and "b=2" on two lines; one leading question mark is dropped.
    if (query.startsWith(u'?'))
        query.remove(0, 1);
    return query.split(u'&').join(u'\n');
}

// Returns bytes and not text, since the escapes may spell any byte and the caller decides how to
// read them. A "%" without two hexadecimal digits after it makes the whole result none; a "+" is
// copied as it is.
std::optional<QByteArray> ValueTools::percentDecoded(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Start of the plain run not yet copied. In "a%20b" the "%" at index 1 flushes "a", the digits
    // give 2 * 16 + 0 = 32, a blank, and the run restarts at 4, so the last flush adds "b".
    qsizetype plainStart = 0;
    const auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainStart)
            bytes += text.mid(plainStart, upTo - plainStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        flushPlain(i);
        const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        // Skips the two digits, and the loop's own step moves past them, so plainStart is the
        // index visited next.
        i += 2;
        plainStart = i + 1;
    }
    flushPlain(text.size());
    return bytes;
}

std::optional<QByteArray> ValueTools::base64Decoded(QStringView text)
{
    // Full groups of four are required, so unpadded text is refused here; decodedJWTSegment() adds
    // the padding before it calls.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/';
        // "=" only fills up the end.
        if (!inAlphabet || padding > 0)
            return std::nullopt;
    }
    // A group of four carries at least two characters of data, so three signs as in "A===" cannot
    // end valid text.
    if (padding > 2)
        return std::nullopt;
    // What remains is plain ASCII, so toLatin1() loses nothing.
    const QByteArray::FromBase64Result result
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

std::optional<QString> ValueTools::strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input still waited for.
    // The second flag keeps a leading byte order mark as a character in the text, where the
    // default would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a proxy that does its work when converted to QString. Declared as auto, the
    // text would not exist yet when hasError() is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> ValueTools::utf8Bytes(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // The explicit type makes the lazy encoding run here, before hasError() reads its result.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

std::optional<QString> ValueTools::decodedJWTSegment(const QString &segment)
{
    // JWT pieces use the URL form of Base64, with "-" and "_" for "+" and "/" and no padding. Six
    // characters get two "=" to make eight; five would need three, which base64Decoded() then
    // refuses.
    QString base64 = segment;
    base64.replace(u'-', u'+').replace(u'_', u'/');
    while (base64.size() % 4 != 0)
        base64 += u'=';
    const std::optional<QByteArray> bytes = base64Decoded(base64);
    const std::optional<QString> json = bytes ? strictUtf8(*bytes) : std::nullopt;
    if (!json)
        return std::nullopt;
    try {
        return JSONPrettyPrinter::prettyPrint(*json);
    } catch (const JSONPrettyPrinter::PrettyPrintError &) {
        // The parser's message is dropped, because decodeJWT() has one message for any failure in
        // either piece.
        return std::nullopt;
    }
}

QList<QStringList> ValueTools::delimitedRows(const QString &text, QChar delimiter)
{
    // "\r\n" comes first so that the pair matches as one break. Blank lines are skipped, but empty
    // cells are kept: "a,,b" gives three.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QList<QStringList> rows;
    for (const QString &line : text.split(lineBreak, Qt::SkipEmptyParts))
        rows.append(line.split(delimiter));
    return rows;
}

// Counts what a reader sees as characters, so a letter followed by a combining accent is 1
// although it takes two code units. Padding by size() would leave such rows too short.
qsizetype ValueTools::displayLength(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0 and answers -1 once past the end, so empty text counts as 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}
