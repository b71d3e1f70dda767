#include "models/CSVImportDocument.h"

#include "models/CSVRecordScanner.h"
#include "models/CSVTextDecoding.h"
#include "models/TindleError.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// True when the UTF-8 bytes hold a character that trimming white space and line breaks keeps.
// White space is what QString::trimmed() removes, so this agrees with the trimmed header names.
// The byte 0xFF, never part of UTF-8, is the document's field separator and counts as blank.
bool hasNonWhiteSpace(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead != ' ' && (lead < 0x09 || lead > 0x0D))
                return true;
            ++i;
            continue;
        }
        if (lead == 0xFF) {
            ++i;
            continue;
        }
        int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (size - i < length)
            return true;
        char32_t codePoint = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        if (!QChar::isSpace(codePoint))
            return true;
        i += length;
    }
    return false;
}

// What a candidate delimiter makes of the text, gathered without keeping any record.
struct CandidateStats {
    qsizetype records = 0;
    qsizetype nonBlankRecords = 0;
    qsizetype widest = 0;
    // How many non-blank records share the most common field count above one.
    qsizetype modeFrequency = 0;

    qsizetype score() const { return records * 1000 + nonBlankRecords * 100 + widest; }

    // A delimiter that splits most of the records into the same number of fields is the one
    // the file was written with; one that splits a few records (a decimal comma, a comma in
    // free text) is not, however many fields those few records get.
    bool isConsistent() const { return modeFrequency > 0 && modeFrequency * 2 >= nonBlankRecords; }
};

// Whether `challenger` should replace `best`: the larger share of consistently split records
// first, then the plain score; on a full tie the earlier candidate stays.
bool ranksAbove(const CandidateStats &challenger, const CandidateStats &best)
{
    const auto share = [](const CandidateStats &s) {
        return s.isConsistent() ? std::pair<__int128, __int128>(s.modeFrequency, s.nonBlankRecords)
                                : std::pair<__int128, __int128>(0, 1);
    };
    const auto [challengerCount, challengerOf] = share(challenger);
    const auto [bestCount, bestOf] = share(best);
    const __int128 left = challengerCount * bestOf;
    const __int128 right = bestCount * challengerOf;
    if (left != right)
        return left > right;
    return challenger.score() > best.score();
}

class CountingSink {
public:
    void content(const char *data, qsizetype size)
    {
        m_fieldHasContent = true;
        if (!m_recordNonBlank)
            m_recordNonBlank = hasNonWhiteSpace(data, size);
    }

    void endField()
    {
        ++m_recordFields;
        m_fieldHasContent = false;
    }

    void endRecord()
    {
        ++m_stats.records;
        m_stats.widest = std::max(m_stats.widest, m_recordFields);
        if (m_recordNonBlank) {
            ++m_stats.nonBlankRecords;
            if (m_recordFields < qsizetype(m_smallCounts.size()))
                ++m_smallCounts[size_t(m_recordFields)];
            else
                ++m_largeCounts[m_recordFields];
        }
        m_recordFields = 0;
        m_recordNonBlank = false;
    }

    bool hasPendingRecord() const { return m_fieldHasContent || m_recordFields > 0; }

    CandidateStats stats() const
    {
        CandidateStats result = m_stats;
        for (size_t count = 2; count < m_smallCounts.size(); ++count)
            result.modeFrequency = std::max(result.modeFrequency, m_smallCounts[count]);
        for (const auto &[count, frequency] : m_largeCounts)
            result.modeFrequency = std::max(result.modeFrequency, frequency);
        return result;
    }

private:
    CandidateStats m_stats;
    std::array<qsizetype, 64> m_smallCounts{};
    std::unordered_map<qsizetype, qsizetype> m_largeCounts;
    qsizetype m_recordFields = 0;
    bool m_fieldHasContent = false;
    bool m_recordNonBlank = false;
};

} // namespace

// Records a document's index as its records are completed, shared by the parse, which writes
// the text in place, and the constructor from given records, so that equal records give equal
// storage.
struct CSVDocumentBuilder {
    static constexpr char separator = CSVImportDocument::fieldSeparator;

    explicit CSVDocumentBuilder(CSVImportDocument &document) : m_document(document) {}

    // Field `index` (not the first) of the current record starts at `offset` of the text.
    void beginField(qsizetype index, qsizetype offset)
    {
        if (index % CSVImportDocument::fieldsPerCheckpoint == 0)
            m_checkpoints.append(offset - m_recordBegin);
    }

    // The current record, of `fields` fields, ends at `end` of the text.
    void endRecord(qsizetype end, qsizetype fields)
    {
        CSVImportDocument &document = m_document;
        if (!m_checkpoints.isEmpty()) {
            // As wide as the record needs: a record over 4 GiB takes more than four bytes.
            const int width = CSVPackedOffsets::widthFor(quint64(end - m_recordBegin));
            for (qsizetype offset : std::as_const(m_checkpoints))
                CSVPackedOffsets::store(document.m_checkpoints, quint64(offset), width);
            m_checkpoints.clear();
        }
        document.m_checkpointEnd.append(document.m_checkpoints.size());
        if (fields == 0)
            document.m_fieldlessRecords.append(document.m_recordEnd.size());
        document.m_recordEnd.append(end);
        document.m_columnCount = std::max(document.m_columnCount, fields);
        m_recordBegin = end;
    }

    void finish()
    {
        CSVImportDocument &document = m_document;
        document.m_recordEnd.finish();
        document.m_checkpointEnd.finish();
        if (!document.m_checkpoints.isEmpty())
            document.m_checkpoints.append(CSVPackedOffsets::loadPadding, '\0');
    }

    // Fills a document from one scan of a text that it takes over, overwriting the text as it
    // goes. A counting pass over the same text has found no unclosed quote.
    static void store(CSVImportDocument &document, QByteArray text, qsizetype begin, QChar delimiter);

private:
    CSVImportDocument &m_document;
    QList<qsizetype> m_checkpoints; // of the current record
    qsizetype m_recordBegin = 0;
};

namespace {

// The first field separator in [from, end), or `end`. Most fields are short: their first bytes
// are looked at one by one, and memchr takes over only for a long field.
const char *nextSeparator(const char *from, const char *end)
{
    const char *const shortEnd = end - from > 16 ? from + 16 : end;
    for (; from < shortEnd; ++from) {
        if (*from == CSVDocumentBuilder::separator)
            return from;
    }
    if (from == end)
        return end;
    const void *found = std::memchr(from, CSVDocumentBuilder::separator, size_t(end - from));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

// Writes the records back to back into the buffer being scanned, a separator between fields.
// Output never runs ahead of input (quotes and line breaks are dropped, a delimiter of one or
// more bytes becomes the one-byte separator, nothing is added), so the scan still reads bytes
// that have not been overwritten.
class StoringSink {
public:
    StoringSink(char *out, CSVDocumentBuilder &builder) : m_out(out), m_builder(builder) {}

    void content(const char *data, qsizetype size)
    {
        beginField();
        if (data != m_out + m_written)
            std::memmove(m_out + m_written, data, size_t(size));
        m_written += size;
    }

    void endField()
    {
        beginField();
        ++m_recordFields;
        m_fieldOpen = false;
    }

    void endRecord()
    {
        m_builder.endRecord(m_written, m_recordFields);
        m_recordFields = 0;
    }

    bool hasPendingRecord() const { return m_fieldOpen || m_recordFields > 0; }

    qsizetype written() const { return m_written; }

private:
    // The separator before a field takes the place of the delimiter the scan has passed.
    void beginField()
    {
        if (m_fieldOpen)
            return;
        m_fieldOpen = true;
        if (m_recordFields > 0) {
            m_out[m_written++] = CSVDocumentBuilder::separator;
            m_builder.beginField(m_recordFields, m_written);
        }
    }

    char *m_out;
    CSVDocumentBuilder &m_builder;
    qsizetype m_written = 0;
    qsizetype m_recordFields = 0;
    bool m_fieldOpen = false;
};

[[noreturn]] void throwUnterminatedQuote(const char *data, qsizetype begin, qsizetype quoteOffset)
{
    const qsizetype line = CSVRecordScanner::lineNumberAt(data, begin, quoteOffset);
    throw TindleError(CSVImportDocument::unterminatedQuoteCode,
                      QStringLiteral("The CSV file has a quoted field that opens on line %1 and is never closed.")
                          .arg(line));
}

[[noreturn]] void throwFileError(const QFile &file)
{
    throw TindleError(QStringLiteral("QFileDevice"), int(file.error()), file.errorString());
}

QByteArray readWholeFile(QFile &file)
{
    // One allocation of the file's size: the parse later works inside this buffer.
    const qint64 expected = std::max<qint64>(file.size(), 0);
    QByteArray bytes(expected, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < expected) {
        const qint64 n = file.read(bytes.data() + got, expected - got);
        if (n < 0)
            throwFileError(file);
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    // Files that do not know their size (or grew meanwhile) are read to their end.
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(file);
    if (!rest.isEmpty())
        bytes += rest;
    return bytes;
}

// A pass that keeps no record; it also finds an unclosed quote while the text is still intact.
CandidateStats countRecords(const char *data, qsizetype begin, qsizetype end,
                            const CSVRecordScanner::Delimiter &delimiter)
{
    CountingSink sink;
    const qsizetype unclosedQuote = CSVRecordScanner::scan(data, begin, end, delimiter, sink);
    if (unclosedQuote >= 0)
        throwUnterminatedQuote(data, begin, unclosedQuote);
    return sink.stats();
}

} // namespace

void CSVDocumentBuilder::store(CSVImportDocument &document, QByteArray text, qsizetype begin, QChar delimiter)
{
    char *data = text.data();
    CSVDocumentBuilder builder(document);
    StoringSink sink(data, builder);
    [[maybe_unused]] const qsizetype unclosedQuote = CSVRecordScanner::scan(
        data, begin, text.size(), CSVRecordScanner::Delimiter::from(delimiter), sink);
    Q_ASSERT(unclosedQuote < 0);
    builder.finish();
    text.resize(sink.written());
    document.m_text = std::move(text);
    document.m_delimiter = delimiter;
}

CSVImportDocument::CSVImportDocument() = default;

CSVImportDocument::CSVImportDocument(const QList<QStringList> &rows, QChar delimiter)
    : m_delimiter(delimiter)
{
    CSVDocumentBuilder builder(*this);
    for (const QStringList &fields : rows) {
        for (qsizetype k = 0; k < fields.size(); ++k) {
            if (k > 0) {
                m_text += CSVDocumentBuilder::separator;
                builder.beginField(k, m_text.size());
            }
            m_text += fields[k].toUtf8();
        }
        builder.endRecord(m_text.size(), fields.size());
    }
    builder.finish();
}

CSVImportDocument CSVImportDocument::parse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(file);
    QByteArray bytes = readWholeFile(file);
    file.close();
    return parseContents(std::move(bytes));
}

CSVImportDocument CSVImportDocument::parseContents(QByteArray bytes)
{
    CSVDecodedText text = decodeCSVText(std::move(bytes));
    const char *data = text.utf8.constData();
    const qsizetype begin = text.begin;
    const qsizetype end = text.utf8.size();

    // Score every candidate with a pass that keeps nothing, then store only the winner's parse.
    // Candidates whose first byte never occurs split nothing and all score alike: one pass
    // serves them all.
    std::array<CandidateStats, candidateDelimiters.size()> stats;
    int unsplitCandidate = -1;
    size_t best = 0;
    for (size_t k = 0; k < candidateDelimiters.size(); ++k) {
        const auto delimiter = CSVRecordScanner::Delimiter::from(QChar(candidateDelimiters[k]));
        const bool occurs = std::memchr(data + begin, delimiter.bytes[0], size_t(end - begin)) != nullptr;
        if (!occurs && unsplitCandidate >= 0) {
            stats[k] = stats[size_t(unsplitCandidate)];
        } else {
            stats[k] = countRecords(data, begin, end, delimiter);
            if (!occurs)
                unsplitCandidate = int(k);
        }
        if (k > 0 && ranksAbove(stats[k], stats[best]))
            best = k;
    }

    CSVImportDocument document;
    CSVDocumentBuilder::store(document, std::move(text.utf8), begin, QChar(candidateDelimiters[best]));
    return document;
}

QString CSVImportDocument::fieldText(const char *data, qsizetype size)
{
    const QByteArrayView bytes(data, size);
    // QString::fromUtf8 drops a leading U+FEFF, which inside the text is a character of the field.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

CSVImportDocument::RecordSpan CSVImportDocument::recordSpan(qsizetype row) const
{
    return RecordSpan{row > 0 ? m_recordEnd.at(row - 1) : 0, m_recordEnd.at(row)};
}

bool CSVImportDocument::isFieldless(qsizetype row) const
{
    return !m_fieldlessRecords.isEmpty() && std::binary_search(m_fieldlessRecords.begin(), m_fieldlessRecords.end(), row);
}

qsizetype CSVImportDocument::sourceColumnCount(qsizetype row) const
{
    if (isFieldless(row))
        return 0;
    const RecordSpan span = recordSpan(row);
    const char *from = m_text.constData() + span.begin;
    qsizetype count = 1;
    // The last checkpoint accounts for every field before it.
    const qsizetype checkpointsBegin = row > 0 ? m_checkpointEnd.at(row - 1) : 0;
    const qsizetype checkpointsEnd = m_checkpointEnd.at(row);
    if (checkpointsEnd > checkpointsBegin) {
        const int width = CSVPackedOffsets::widthFor(quint64(span.end - span.begin));
        count += (checkpointsEnd - checkpointsBegin) / width * fieldsPerCheckpoint;
        from += CSVPackedOffsets::load(m_checkpoints.constData() + checkpointsEnd - width, width);
    }
    return count + std::count(from, m_text.constData() + span.end, fieldSeparator);
}

QString CSVImportDocument::field(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || isFieldless(row))
        return QString();
    const RecordSpan span = recordSpan(row);
    const char *from = m_text.constData() + span.begin;
    const char *end = m_text.constData() + span.end;
    qsizetype skip = column;
    if (column >= fieldsPerCheckpoint) {
        const qsizetype checkpointsBegin = row > 0 ? m_checkpointEnd.at(row - 1) : 0;
        const qsizetype checkpointsEnd = m_checkpointEnd.at(row);
        const int width = CSVPackedOffsets::widthFor(quint64(span.end - span.begin));
        const qsizetype at = checkpointsBegin + (column / fieldsPerCheckpoint - 1) * width;
        if (width == 0 || at + width > checkpointsEnd)
            return QString();
        from += CSVPackedOffsets::load(m_checkpoints.constData() + at, width);
        skip = column % fieldsPerCheckpoint;
    }
    for (; skip > 0; --skip) {
        from = nextSeparator(from, end);
        if (from == end)
            return QString();
        ++from;
    }
    return fieldText(from, nextSeparator(from, end) - from);
}

QStringList CSVImportDocument::recordFields(qsizetype row, qsizetype capacity) const
{
    QStringList fields;
    fields.reserve(capacity);
    if (isFieldless(row))
        return fields;
    const RecordSpan span = recordSpan(row);
    const char *from = m_text.constData() + span.begin;
    const char *end = m_text.constData() + span.end;
    for (;;) {
        const char *separator = nextSeparator(from, end);
        fields.append(fieldText(from, separator - from));
        if (separator == end)
            return fields;
        from = separator + 1;
    }
}

QStringList CSVImportDocument::row(qsizetype index) const
{
    QStringList fields = recordFields(index, m_columnCount);
    while (fields.size() < m_columnCount)
        fields.append(QString());
    return fields;
}

QList<QStringList> CSVImportDocument::rawRows() const
{
    QList<QStringList> rows;
    rows.reserve(rowCount());
    for (qsizetype i = 0; i < rowCount(); ++i)
        rows.append(row(i));
    return rows;
}

QList<qsizetype> CSVImportDocument::sourceColumnCounts() const
{
    QList<qsizetype> counts;
    counts.reserve(rowCount());
    for (qsizetype i = 0; i < rowCount(); ++i)
        counts.append(sourceColumnCount(i));
    return counts;
}

bool CSVImportDocument::isBlankRow(qsizetype row) const
{
    // The fields of a record lie back to back: one look at all of its bytes.
    if (isFieldless(row))
        return true;
    const RecordSpan span = recordSpan(row);
    return !hasNonWhiteSpace(m_text.constData() + span.begin, span.end - span.begin);
}

QList<qsizetype> CSVImportDocument::dataRowIndexes(bool firstRowIsHeader) const
{
    QList<qsizetype> indexes;
    const qsizetype start = (firstRowIsHeader && rowCount() > 0) ? 1 : 0;
    indexes.reserve(rowCount() - start);
    for (qsizetype i = start; i < rowCount(); ++i) {
        if (!isBlankRow(i))
            indexes.append(i);
    }
    return indexes;
}

QList<QStringList> CSVImportDocument::dataRows(bool firstRowIsHeader) const
{
    const QList<qsizetype> indexes = dataRowIndexes(firstRowIsHeader);
    QList<QStringList> rows;
    rows.reserve(indexes.size());
    for (qsizetype index : indexes)
        rows.append(row(index));
    return rows;
}

QStringList CSVImportDocument::headerNames(bool firstRowIsHeader) const
{
    QStringList names;
    if (m_columnCount < 1)
        return names;
    names.reserve(m_columnCount);
    const bool fromHeader = firstRowIsHeader && rowCount() > 0;
    for (qsizetype i = 0; i < m_columnCount; ++i) {
        const QString name = fromHeader ? field(0, i).trimmed() : QString();
        names.append(name.isEmpty() ? QStringLiteral("Column %1").arg(i + 1) : name);
    }
    return names;
}

QList<qsizetype> CSVImportDocument::blankHeaderIndexes(qsizetype columnCount) const
{
    QList<qsizetype> indexes;
    if (rowCount() == 0)
        return indexes;
    for (qsizetype i = 0; i < columnCount; ++i) {
        if (field(0, i).trimmed().isEmpty())
            indexes.append(i);
    }
    return indexes;
}

QList<qsizetype> CSVImportDocument::mismatchedRowNumbers(bool firstRowIsHeader, qsizetype expectedCount) const
{
    QList<qsizetype> numbers;
    for (qsizetype i = firstRowIsHeader ? 1 : 0; i < rowCount(); ++i) {
        if (sourceColumnCount(i) != expectedCount)
            numbers.append(i + 1);
    }
    return numbers;
}

QString CSVImportDocument::delimiterName(QChar delimiter)
{
    switch (delimiter.unicode()) {
    case u',':
        return QStringLiteral("Comma");
    case u';':
        return QStringLiteral("Semicolon");
    case u'\t':
        return QStringLiteral("Tab");
    case u'|':
        return QStringLiteral("Pipe");
    default:
        return QString(delimiter);
    }
}

qsizetype CSVImportDocument::delimiterScore(const QList<QStringList> &rows)
{
    qsizetype nonBlank = 0;
    qsizetype widest = 0;
    for (const QStringList &fields : rows) {
        widest = std::max(widest, fields.size());
        const bool hasText = std::any_of(fields.begin(), fields.end(),
                                         [](const QString &text) { return !text.trimmed().isEmpty(); });
        nonBlank += hasText ? 1 : 0;
    }
    return rows.size() * 1000 + nonBlank * 100 + widest;
}

QList<QStringList> CSVImportDocument::parseRows(const QString &text, QChar delimiter)
{
    QByteArray utf8 = text.toUtf8();
    // Finds an unclosed quote while the text is still intact.
    countRecords(utf8.constData(), 0, utf8.size(), CSVRecordScanner::Delimiter::from(delimiter));
    CSVImportDocument document;
    CSVDocumentBuilder::store(document, std::move(utf8), 0, delimiter);
    QList<QStringList> rows;
    rows.reserve(document.rowCount());
    for (qsizetype i = 0; i < document.rowCount(); ++i)
        rows.append(document.recordFields(i, 0));
    return rows;
}

bool operator==(const CSVImportDocument &a, const CSVImportDocument &b)
{
    // The storage is canonical: equal records give equal buffers and indexes. (std::ranges::equal
    // rather than QList's ==, which hands memcmp a null pointer for some empty lists.)
    return a.m_columnCount == b.m_columnCount && a.m_delimiter == b.m_delimiter && a.m_text == b.m_text
        && a.m_recordEnd == b.m_recordEnd && a.m_checkpointEnd == b.m_checkpointEnd
        && a.m_checkpoints == b.m_checkpoints && std::ranges::equal(a.m_fieldlessRecords, b.m_fieldlessRecords);
}
