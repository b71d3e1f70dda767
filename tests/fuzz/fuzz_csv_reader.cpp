// Feeds arbitrary bytes, as the contents of a CSV file, through decoding, delimiter detection and
// parsing. Beyond not crashing, the compact byte-level parse must agree with a plain parse of the
// decoded text one character at a time: the same records, the same choice of delimiter, the same
// unclosed quote; and the document must keep its shape (padded rows, one count per record).
#include "models/CSVImportDocument.h"
#include "models/CSVTextDecoding.h"
#include "models/TindleError.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using Rows = QList<QStringList>;

void check(bool condition, const char *what, const QByteArray &input)
{
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken: %s\ninput (hex): %s\n", what, input.toHex().constData());
    std::abort();
}

// Every character, a leading U+FEFF included (QString::fromUtf8 would drop it).
QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The record grammar over UTF-16 code units (every structural character is in the BMP).
Rows referenceRows(const QString &text, QChar delimiter, bool &unclosedQuote)
{
    Rows rows;
    QStringList record;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
        } else if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            record.append(field);
            rows.append(record);
            record.clear();
            field.clear();
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == delimiter) {
            record.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    unclosedQuote = inQuotes;
    if (!field.isEmpty() || !record.isEmpty()) {
        record.append(field);
        rows.append(record);
    }
    return rows;
}

bool isBlank(const QStringList &record)
{
    return std::all_of(record.begin(), record.end(), [](const QString &f) { return f.trimmed().isEmpty(); });
}

// Detection as the plain rule reads: the largest share of non-blank records that agree on one
// field count above one (counted only when it is at least half of them), then the score, then
// the earlier candidate.
QChar referenceDelimiter(const QString &text)
{
    struct Ranking {
        __int128 agreeing = 0;
        __int128 of = 1;
        qsizetype score = 0;
    };
    QChar best;
    Ranking bestRanking;
    for (size_t k = 0; k < CSVImportDocument::candidateDelimiters.size(); ++k) {
        const QChar candidate(CSVImportDocument::candidateDelimiters[k]);
        bool unclosed = false;
        const Rows rows = referenceRows(text, candidate, unclosed);
        std::map<qsizetype, qsizetype> frequency;
        qsizetype nonBlank = 0;
        for (const QStringList &record : rows) {
            if (isBlank(record))
                continue;
            ++nonBlank;
            if (record.size() > 1)
                ++frequency[record.size()];
        }
        qsizetype mode = 0;
        for (const auto &[count, times] : frequency)
            mode = std::max(mode, times);
        Ranking ranking;
        if (mode > 0 && mode * 2 >= nonBlank) {
            ranking.agreeing = mode;
            ranking.of = nonBlank;
        }
        ranking.score = CSVImportDocument::delimiterScore(rows);
        const __int128 left = ranking.agreeing * bestRanking.of;
        const __int128 right = bestRanking.agreeing * ranking.of;
        if (k == 0 || left > right || (left == right && ranking.score > bestRanking.score)) {
            best = candidate;
            bestRanking = ranking;
        }
    }
    return best;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // The validator must agree with Qt's own decoder, which replaces what is not UTF-8.
    check(isValidUtf8(input.constData(), input.size()) == (utf8Text(input).toUtf8() == input),
          "UTF-8 validation disagrees with QStringDecoder", input);

    QString text;
    try {
        const CSVDecodedText decoded = decodeCSVText(input);
        text = utf8Text(QByteArrayView(decoded.utf8).sliced(decoded.begin));
    } catch (const TindleError &error) {
        check(error.code() == CSVImportDocument::undecodableTextCode, "decoding fails only with code 101", input);
        bool threw = false;
        try {
            CSVImportDocument::parseContents(input);
        } catch (const TindleError &parseError) {
            threw = parseError == error;
        }
        check(threw, "parsing undecodable bytes fails like decoding them", input);
        return 0;
    }

    bool unclosed = false;
    const Rows commaRows = referenceRows(text, u',', unclosed);
    CSVImportDocument document;
    try {
        document = CSVImportDocument::parseContents(input);
    } catch (const TindleError &error) {
        check(error.domain() == TindleError::applicationDomain, "errors are in the application's domain", input);
        check(error.code() == CSVImportDocument::unterminatedQuoteCode, "decoded text fails only on quotes", input);
        check(unclosed, "an unclosed quote is reported only when there is one", input);
        return 0;
    }
    check(!unclosed, "an unclosed quote is never swallowed", input);

    const QChar delimiter = document.delimiter();
    check(delimiter == referenceDelimiter(text), "the detected delimiter follows the ranking", input);
    const Rows expected = referenceRows(text, delimiter, unclosed);
    check(CSVImportDocument::parseRows(text, delimiter) == expected, "parseRows matches the plain parse", input);

    const qsizetype rows = document.rowCount();
    const QList<qsizetype> counts = document.sourceColumnCounts();
    check(rows == expected.size(), "record count matches the plain parse", input);
    check(counts.size() == rows, "one source column count per record", input);
    qsizetype widest = 0;
    for (qsizetype i = 0; i < rows; ++i) {
        const QStringList row = document.row(i);
        check(row.size() == document.columnCount(), "every record is padded to the column count", input);
        check(counts[i] == expected[i].size(), "source column count is the record's own", input);
        check(row.mid(0, counts[i]) == expected[i], "fields match the plain parse", input);
        check(std::all_of(row.begin() + counts[i], row.end(), [](const QString &f) { return f.isEmpty(); }),
              "padding is empty", input);
        widest = std::max(widest, counts[i]);
    }
    check(document.columnCount() == widest, "column count is the widest record", input);
    check(document == CSVImportDocument(expected, delimiter), "storage is canonical", input);

    QList<qsizetype> dataIndexes;
    for (qsizetype i = rows > 0 ? 1 : 0; i < rows; ++i) {
        if (!isBlank(expected[i]))
            dataIndexes.append(i);
    }
    // std::ranges::equal: QList's == hands memcmp a null pointer for some empty lists.
    check(std::ranges::equal(document.dataRowIndexes(true), dataIndexes), "data rows are the non-blank records after the header",
          input);
    check(document.headerNames(true).size() == document.columnCount(), "one header name per column", input);
    return 0;
}
