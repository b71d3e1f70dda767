// Feeds arbitrary bytes, read as UTF-8, to the JSON pretty printer. Beyond not crashing, a
// successful layout must only move white space between tokens, must itself be valid JSON,
// and must lay out to itself.
#include "models/JSONPrettyPrinter.h"

#include <QString>

#include <algorithm>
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

// The text with white space outside strings removed, found by a scan of its own.
QString withoutLayout(const QString &text)
{
    QString out;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            out += c;
            if (c == u'\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == u'"')
                inString = false;
        } else if (!c.isSpace()) {
            out += c;
            inString = c == u'"';
        }
    }
    return out;
}

// The layout's size grows with lines × depth × indentation unit; a long unit taken from the
// input and deep nesting make outputs of gigabytes that only slow the search down.
bool layoutWouldBeHuge(const QString &trimmed)
{
    qsizetype breaks = 1;
    qsizetype openers = 0;
    for (const QChar c : trimmed) {
        if (c == u'{' || c == u'[')
            ++openers;
        if (c == u'{' || c == u'[' || c == u'}' || c == u']' || c == u',')
            ++breaks;
    }
    const qsizetype depth = std::min<qsizetype>(openers, JSONPrettyPrinter::maximumNesting);
    const qsizetype unit = JSONPrettyPrinter::indentUnit(trimmed).size();
    return double(breaks) * double(depth) * double(unit) > double(1 << 22);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString trimmed = input.trimmed();
    if (layoutWouldBeHuge(trimmed))
        return 0;

    QString output;
    try {
        output = JSONPrettyPrinter::prettyPrint(input);
    } catch (const JSONPrettyPrinter::PrettyPrintError &error) {
        // UTF-8 decoding never yields lone surrogates, so only a syntax error is possible.
        check(error.kind() == JSONPrettyPrinter::PrettyPrintError::Kind::invalidJSON, "unexpected error kind", input);
        check(error.parseError().has_value(), "syntax error without details", input);
        const auto &details = *error.parseError();
        check(details.offset >= 0 && details.offset <= input.size(), "error offset outside the text", input);
        check(details.line >= 1 && details.column >= 1, "error line or column below one", input);
        check(!error.description().isEmpty(), "empty description", input);
        return 0;
    }

    if (trimmed.isEmpty()) {
        check(output == input, "blank input changed", input);
        return 0;
    }
    check(withoutLayout(output) == withoutLayout(trimmed), "layout changed more than white space", input);
    QString again;
    try {
        again = JSONPrettyPrinter::prettyPrint(output);
    } catch (const JSONPrettyPrinter::PrettyPrintError &) {
        check(false, "layout is not valid JSON", input);
    }
    check(again == output, "layout does not lay out to itself", input);
    return 0;
}
