#pragma once

#include <QChar>
#include <QtGlobal>

#include <array>
#include <cstring>

// The CSV record grammar over UTF-8 bytes, shared by the counting passes that score delimiter
// candidates and the one pass that stores the chosen parse. The grammar works on code points,
// with CR LF as one line break:
//  - in quotes, a doubled quote is one quote character and a single quote leaves quotes;
//    everything else, line breaks included, belongs to the field;
//  - outside quotes, a line break (LF, VT, FF, CR, CR LF, U+0085, U+2028, U+2029) ends the
//    record, a quote enters quotes wherever it stands in the field, and the delimiter ends the
//    field.
// Where quoting starts and ends does not depend on the delimiter, so an unterminated quote is
// a property of the text.
namespace CSVRecordScanner {

// The delimiter as its UTF-8 bytes; a size of 0 never matches (a lone surrogate).
struct Delimiter {
    std::array<char, 3> bytes{};
    int size = 0;

    static Delimiter from(QChar character)
    {
        Delimiter d;
        const char16_t c = character.unicode();
        if (c < 0x80) {
            d.bytes[0] = char(c);
            d.size = 1;
        } else if (c < 0x800) {
            d.bytes[0] = char(0xC0 | (c >> 6));
            d.bytes[1] = char(0x80 | (c & 0x3F));
            d.size = 2;
        } else if (!QChar::isSurrogate(c)) {
            d.bytes[0] = char(0xE0 | (c >> 12));
            d.bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            d.bytes[2] = char(0x80 | (c & 0x3F));
            d.size = 3;
        }
        return d;
    }
};

// Length in bytes of the line break at `i`, or 0.
inline int lineBreakLength(const char *data, qsizetype i, qsizetype end)
{
    const auto b = static_cast<unsigned char>(data[i]);
    if (b >= 0x0A && b <= 0x0D)
        return (b == 0x0D && i + 1 < end && data[i + 1] == '\n') ? 2 : 1;
    if (b == 0xC2)
        return (i + 1 < end && static_cast<unsigned char>(data[i + 1]) == 0x85) ? 2 : 0;
    if (b == 0xE2) {
        if (i + 2 < end && static_cast<unsigned char>(data[i + 1]) == 0x80) {
            const auto third = static_cast<unsigned char>(data[i + 2]);
            if (third == 0xA8 || third == 0xA9)
                return 3;
        }
    }
    return 0;
}

// 1-based line of byte `offset`, every line break counted, inside quotes too.
inline qsizetype lineNumberAt(const char *data, qsizetype begin, qsizetype offset)
{
    qsizetype line = 1;
    qsizetype i = begin;
    while (i < offset) {
        const int length = lineBreakLength(data, i, offset);
        if (length > 0) {
            ++line;
            i += length;
        } else {
            ++i;
        }
    }
    return line;
}

// Runs the grammar over [begin, end) and reports to the sink:
//   content(const char *bytes, qsizetype size)  field bytes, always whole UTF-8 sequences
//   endField()                                   the current field is complete
//   endRecord()                                  the current record is complete (after endField)
//   bool hasPendingRecord()                      at the end of the text: does the unfinished
//                                                record hold a non-empty field or any field?
// Returns -1, or the offset of the quote that opened a field which is never closed.
template <typename Sink>
qsizetype scan(const char *data, qsizetype begin, qsizetype end, const Delimiter &delimiter, Sink &sink)
{
    // Bytes that may change the state outside quotes. UTF-8 continuation bytes are never
    // among them, so a plain-content run never splits a character.
    std::array<bool, 256> special{};
    special['"'] = true;
    for (int b = 0x0A; b <= 0x0D; ++b)
        special[b] = true;
    special[0xC2] = true;
    special[0xE2] = true;
    if (delimiter.size > 0)
        special[static_cast<unsigned char>(delimiter.bytes[0])] = true;

    const auto isDelimiterAt = [&](qsizetype i) {
        if (delimiter.size == 0 || data[i] != delimiter.bytes[0])
            return false;
        if (delimiter.size == 1)
            return true;
        return end - i >= delimiter.size
            && std::memcmp(data + i + 1, delimiter.bytes.data() + 1, size_t(delimiter.size - 1)) == 0;
    };

    qsizetype i = begin;
    while (i < end) {
        // Outside quotes: gather the run of plain content up to the next structural byte.
        const qsizetype runStart = i;
        int breakLength = 0;
        for (;;) {
            while (i < end && !special[static_cast<unsigned char>(data[i])])
                ++i;
            if (i == end || data[i] == '"')
                break;
            breakLength = lineBreakLength(data, i, end);
            if (breakLength > 0 || isDelimiterAt(i))
                break;
            ++i; // a lead byte that starts neither a line break nor the delimiter
        }
        if (i > runStart)
            sink.content(data + runStart, i - runStart);
        if (i == end)
            break;
        if (breakLength > 0) {
            sink.endField();
            sink.endRecord();
            i += breakLength;
        } else if (data[i] == '"') {
            const qsizetype openedAt = i++;
            for (;;) {
                const auto *quote = static_cast<const char *>(std::memchr(data + i, '"', size_t(end - i)));
                if (quote == nullptr)
                    return openedAt;
                const qsizetype q = quote - data;
                if (q + 1 < end && data[q + 1] == '"') {
                    sink.content(data + i, q + 1 - i); // keeps one of the two quotes
                    i = q + 2;
                } else {
                    if (q > i)
                        sink.content(data + i, q - i);
                    i = q + 1;
                    break;
                }
            }
        } else {
            sink.endField();
            i += delimiter.size;
        }
    }
    if (sink.hasPendingRecord()) {
        sink.endField();
        sink.endRecord();
    }
    return -1;
}

} // namespace CSVRecordScanner
