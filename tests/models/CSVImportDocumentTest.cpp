/*
 * Checks CSV reading from raw bytes to stored records: decoding, choice of delimiter, splitting
 * into records, and the accessors for headers, data rows and mismatched widths. The tests enter at
 * three levels: parseRows takes text and a known delimiter, parseContents takes bytes and detects
 * the delimiter, and parse reads a file first. Documents built directly from records serve as the
 * reference that parsed ones are compared with. The later tests generate large or oddly shaped
 * record sets, write them as CSV and expect the same records back, using fixed random seeds so
 * that a failure repeats.
 */
#include "models/CSVImportDocument.h"
#include "models/TindleError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

namespace {

using Rows = QList<QStringList>;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Writes the bytes of each UTF-16 unit by hand, so the order does not depend on the machine.
// Surrogates pass through unchecked, which lets a test build text with an unpaired one.
QByteArray utf16Bytes(const QString &value, bool littleEndian, bool withMark)
{
    QByteArray bytes;
    const auto put = [&](char16_t unit) {
        const char low = char(unit & 0xFF);
        const char high = char(unit >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    };
    // The mark takes the same path as the text and so becomes FF FE in little-endian order and FE
    // FF in big-endian order.
    if (withMark)
        put(0xFEFF);
    for (QChar c : value)
        put(c.unicode());
    return bytes;
}

// Runs `body` and returns the TindleError it throws; fails the test when it throws nothing.
TindleError thrownError(const std::function<void()> &body)
{
    try {
        body();
    } catch (const TindleError &error) {
        return error;
    }
    ADD_FAILURE() << "no TindleError was thrown";
    // ADD_FAILURE does not return, so a placeholder error is needed to end the function.
    return TindleError(0, QString());
}

} // namespace

// Quotes may open and close anywhere in a field: ab"c,d"e reads as abc,de because the comma falls
// inside them. An empty line between others is a record of one empty field, but an empty last line
// adds nothing, even when it is written as a pair of quotes.
TEST(CSVImportDocumentParseRows, RecordGrammar)
{
    struct Case {
        const char *name;
        QString text;
        QChar delimiter;
        Rows expected;
    };
    // Two delimiters here share leading UTF-8 bytes with a line break: § is C2 A7 next to NEL as
    // C2 85, and U+2026 is E2 80 A6 next to LS as E2 80 A8. Comparing only the first bytes would
    // split in the wrong places.
    const QList<Case> cases = {
        {"empty text gives no records", "", u',', {}},
        {"doubled quote is one quote, delimiter kept in quotes", "\"say \"\"hi\"\", ok\",b", u',',
         {{"say \"hi\", ok", "b"}}},
        {"line breaks kept in quotes", "\"x\ny\r\nz\",w\n", u',', {{"x\ny\r\nz", "w"}}},
        {"quote inside an unquoted field opens quotes there", "ab\"c,d\"e,f", u',', {{"abc,de", "f"}}},
        {"text after a closing quote joins the field", "\"a\"b,c", u',', {{"ab", "c"}}},
        {"CR LF, LF and CR each end one record", "a\r\nb\nc\rd", u',', {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"CR LF CR LF is two breaks", "a\r\n\r\nb", u',', {{"a"}, {""}, {"b"}}},
        {"blank line in the middle is one empty field", "a,b\n\nc,d", u',', {{"a", "b"}, {""}, {"c", "d"}}},
        {"trailing delimiter gives an empty last field", "a,b,", u',', {{"a", "b", ""}}},
        {"text ending in a line break adds no record", "a\nb\n", u',', {{"a"}, {"b"}}},
        {"last line without a line break is kept", "a\nb", u',', {{"a"}, {"b"}}},
        {"a last line of one empty quoted field adds no record", "a\n\"\"", u',', {{"a"}}},
        {"VT, FF, NEL, LS and PS end records", text("a\vb\fc\u0085d\u2028e\u2029f"), u',',
         {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}}},
        {"Unicode line breaks kept in quotes", text("\"a\u2028b\u0085c\""), u',', {{text("a\u2028b\u0085c")}}},
        {"non-ASCII text around delimiters", text("é,ü€😀\n"), u',', {{text("é"), text("ü€😀")}}},
        {"other delimiter leaves commas in fields", "a,b;c", u';', {{"a,b", "c"}}},
        {"tab delimiter", "a\tb\n1\t\t", u'\t', {{"a", "b"}, {"1", "", ""}}},
        {"a delimiter of two UTF-8 bytes next to NEL", text("a§b\u0085c§§"), QChar(0x00A7),
         {{"a", "b"}, {"c", "", ""}}},
        {"a delimiter whose bytes begin like LS", text("a\u2026b\u2028c"), QChar(0x2026), {{"a", "b"}, {"c"}}},
        {"only quotes", "\"\"\"\"", u',', {{"\""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSVImportDocument::parseRows(c.text, c.delimiter), c.expected);
    }
}

// The numbers fit 1000 for each record, 100 for each non-blank record and 1 for each field of
// width. Split by commas, the text gives two records of one field, 2000 + 200 + 1; split by
// semicolons the width is 3, giving 2203. In the third check one of two records is blank and the
// width is 2, so 2102.
TEST(CSVImportDocumentParseRows, ScoresCountRecordsNonBlankRecordsAndWidth)
{
    const QString text = "a;b;c\n1;2;3";
    EXPECT_EQ(CSVImportDocument::delimiterScore(CSVImportDocument::parseRows(text, u',')), 2201);
    EXPECT_EQ(CSVImportDocument::delimiterScore(CSVImportDocument::parseRows(text, u';')), 2203);
    EXPECT_EQ(CSVImportDocument::delimiterScore({{" ", "\t"}, {"x"}}), 2102);
    EXPECT_EQ(CSVImportDocument::delimiterScore({}), 0);
}

// Even widths count before the score. In the file with decimal commas in two columns, commas give
// widths 1, 3, 3 and semicolons 3, 3, 3; both score 3303, so only consistency can favour the
// semicolon. A delimiter that never occurs gives one field everywhere, yet that must not beat a
// comma file with one wider row.
TEST(CSVImportDocumentDetection, ChoosesTheDelimiter)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QChar delimiter;
        qsizetype columnCount;
    };
    // In the last case commas and semicolons both split evenly, into 3 and 2 fields, so the scores
    // 2203 and 2202 decide.
    const QList<Case> cases = {
        {"empty file keeps the comma", "", u',', 0},
        {"one column without delimiters keeps the comma", "name\nAlice\nBob\n", u',', 1},
        {"semicolon outscores comma", "a;b;c\n1;2;3", u';', 3},
        {"decimal commas do not make a comma file", "n;p\nA;1,5\nB;2,5\n", u';', 2},
        {"decimal commas in two columns", "name;x;y\nA;1,5;2,5\nB;3,5;4,5\n", u';', 3},
        {"one wider row keeps the comma", "a,b,c\n1,2,3\n4,5,6,7\n8,9,10\n", u',', 4},
        {"one shorter row keeps the semicolon", "a;b;c\n1;2;3\n4;5\n6;7;8\n", u';', 3},
        {"a comma in one row's text keeps the semicolon", "a;b\n1;2\nx,y;3\n4;5\n", u';', 2},
        {"blank lines do not break consistency", "a;b\n\n1;2\n\n3;4\n", u';', 2},
        {"delimiters inside quotes do not count", "\"a;b\",c\n\"d;e\",f\n", u',', 2},
        {"tab", "a\tb\n1\t2\n", u'\t', 2},
        {"pipe", "a|b|c\n1|2|3\n", u'|', 3},
        {"equally consistent candidates fall back to the score, then to the earlier",
         "1,5;2,5\n3,5;4,5\n", u',', 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CSVImportDocument document = CSVImportDocument::parseContents(c.bytes);
        EXPECT_EQ(QString(document.delimiter()), QString(c.delimiter));
        // The column count is the widest record's, so a single row of four fields makes it 4.
        EXPECT_EQ(document.columnCount(), c.columnCount);
    }
}

TEST(CSVImportDocumentDetection, EmptyFileHasNoRecords)
{
    const CSVImportDocument document = CSVImportDocument::parseContents(QByteArray());
    EXPECT_EQ(document.rowCount(), 0);
    EXPECT_TRUE(document.rawRows().isEmpty());
    EXPECT_TRUE(document.sourceColumnCounts().isEmpty());
    EXPECT_TRUE(document.headerNames(true).isEmpty());
    // Without a header record there are no blank header cells to report, although a header that is
    // merely too short does report its missing ones.
    EXPECT_TRUE(document.blankHeaderIndexes(3).isEmpty());
    EXPECT_TRUE(document.dataRows(true).isEmpty());
}

TEST(CSVImportDocumentRecords, PadsRecordsAndKeepsTheirOwnCounts)
{
    const CSVImportDocument document = CSVImportDocument::parseContents("a,b,c\n1\n\n2,3\n");
    EXPECT_EQ(document.columnCount(), 3);
    EXPECT_EQ(document.rawRows(), (Rows{{"a", "b", "c"}, {"1", "", ""}, {"", "", ""}, {"2", "3", ""}}));
    // Padding does not alter the counts: the record "1" and the blank line both stay at one field,
    // though each shows three.
    EXPECT_EQ(document.sourceColumnCounts(), (QList<qsizetype>{3, 1, 1, 2}));
    EXPECT_EQ(document.row(3), (QStringList{"2", "3", ""}));
    EXPECT_EQ(document.field(3, 1), "3");
    EXPECT_EQ(document.field(3, 2), "");
    // A record past the end reads as an empty field, just as a column past the end of a record
    // does.
    EXPECT_EQ(document.field(9, 0), "");
    EXPECT_EQ(document, CSVImportDocument({{"a", "b", "c"}, {"1"}, {""}, {"2", "3"}}, u','));
    // Both documents show the same padded values; they differ because the second record was given
    // three fields here and one there.
    EXPECT_NE(document, CSVImportDocument({{"a", "b", "c"}, {"1", "", ""}, {""}, {"2", "3"}}, u','));
}

TEST(CSVImportDocumentRecords, DataRowsDropHeaderAndBlankRecords)
{
    const CSVImportDocument document = CSVImportDocument::parseContents("a,b\n\n1\n  ,\t\n2,3\n");
    ASSERT_EQ(document.delimiter(), u',');
    EXPECT_EQ(document.dataRows(true), (Rows{{"1", ""}, {"2", "3"}}));
    EXPECT_EQ(document.dataRows(false), (Rows{{"a", "b"}, {"1", ""}, {"2", "3"}}));
    // Indexes are positions among all records, with header and blank ones counted: "1" is at 2 and
    // "2,3" at 4. They can therefore be passed to row as they are.
    EXPECT_EQ(document.dataRowIndexes(true), (QList<qsizetype>{2, 4}));

    // Blank means Unicode white space only; a zero-width space is text.
    const CSVImportDocument unicode({{text("\u00A0\u3000"), text("\u2029")}, {text("\u200B")}}, u',');
    EXPECT_EQ(unicode.dataRowIndexes(false), (QList<qsizetype>{1}));
}

TEST(CSVImportDocumentRecords, HeaderNamesFallBackForBlankCells)
{
    const CSVImportDocument document = CSVImportDocument::parseContents("name,  ,\n1,2,3\n");
    // The fallback name counts columns from 1 while the blank indexes count from 0, so index 1
    // goes with "Column 2".
    EXPECT_EQ(document.headerNames(true), (QStringList{"name", "Column 2", "Column 3"}));
    EXPECT_EQ(document.headerNames(false), (QStringList{"Column 1", "Column 2", "Column 3"}));
    EXPECT_EQ(document.blankHeaderIndexes(3), (QList<qsizetype>{1, 2}));
    // Cells the header record does not have count as blank.
    EXPECT_EQ(document.blankHeaderIndexes(5), (QList<qsizetype>{1, 2, 3, 4}));
    EXPECT_TRUE(document.blankHeaderIndexes(0).isEmpty());

    // Header names are trimmed even where the spaces stood inside quotes.
    const CSVImportDocument trimmed = CSVImportDocument::parseContents(" id\t ,\" full name \"\n1,2\n");
    EXPECT_EQ(trimmed.headerNames(true), (QStringList{"id", "full name"}));
}

// The records have 1, 2, 1 and 2 fields. Row numbers start at 1 and include the header and blank
// lines, so the blank line is row 3 whether or not the first record is a header.
TEST(CSVImportDocumentRecords, MismatchedRowNumbersCountEveryRecord)
{
    const CSVImportDocument document = CSVImportDocument::parseContents("a\n1,2\n\n3,4\n");
    ASSERT_EQ(document.delimiter(), u',');
    // The short header is never reported while it is the header.
    EXPECT_EQ(document.mismatchedRowNumbers(true, 2), (QList<qsizetype>{3}));
    EXPECT_EQ(document.mismatchedRowNumbers(false, 2), (QList<qsizetype>{1, 3}));
    // A blank line has one field, so it matches an expected count of 1.
    EXPECT_EQ(document.mismatchedRowNumbers(true, 1), (QList<qsizetype>{2, 4}));
}

// The four candidates of detection have names; the colon, which is not one of them, comes back as
// itself.
TEST(CSVImportDocumentRecords, DelimiterNames)
{
    EXPECT_EQ(CSVImportDocument::delimiterName(u','), "Comma");
    EXPECT_EQ(CSVImportDocument::delimiterName(u';'), "Semicolon");
    EXPECT_EQ(CSVImportDocument::delimiterName(u'\t'), "Tab");
    EXPECT_EQ(CSVImportDocument::delimiterName(u'|'), "Pipe");
    EXPECT_EQ(CSVImportDocument::delimiterName(u':'), ":");
}

TEST(CSVImportDocumentQuotes, UnterminatedQuoteNamesTheLineItOpensOn)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int line;
    };
    const QList<Case> cases = {
        {"first line", "\"abc,def\nghi\n", 1},
        {"after plain lines", "a,b\nc,d\ne,\"f\ng\nh\n", 3},
        {"CR LF counts as one line break", "a\r\nb\r\n\"c\r\n", 3},
        {"line breaks inside an earlier quoted field count", "\"a\nb\",c\nd,\"e", 3},
        {"opening inside an unquoted field", "a;b\nx\"y;z\n", 2},
        {"a lone quote at the end", "a|b\n1|\"", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Detection comes first here, so the error has to get through it unchanged.
        const TindleError error = thrownError([&] { CSVImportDocument::parseContents(c.bytes); });
        EXPECT_EQ(error.domain(), "SQLiteTindle");
        EXPECT_EQ(error.code(), 102);
        EXPECT_EQ(error.description(),
                  QString("The CSV file has a quoted field that opens on line %1 and is never closed.").arg(c.line));
    }
    // With the delimiter given and no detection involved, the same error is raised.
    const TindleError error = thrownError([] { CSVImportDocument::parseRows("a,b\nc,\"d\n", u','); });
    EXPECT_EQ(error, TindleError(102, "The CSV file has a quoted field that opens on line 2 and is never closed."));
}

// Supplies a temporary folder that is deleted together with the fixture, so files written by one
// test do not reach the next.
class CSVImportDocumentFile : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // ASSERT cannot be used in a function that returns a value, so a failed open is recorded
        // and the test goes on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

// Without a mark the byte order has to come from the content: the n of "name" is 6E 00 in
// little-endian order and 00 6E in big-endian order.
TEST_F(CSVImportDocumentFile, DecodesUtf8AndUtf16)
{
    const QString content = text("name;città\nÅsa;Zürich\n");
    const Rows expected{{"name", text("città")}, {text("Åsa"), text("Zürich")}};
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"UTF-8", content.toUtf8()},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + content.toUtf8()},
        {"UTF-16 LE with byte-order mark", utf16Bytes(content, true, true)},
        {"UTF-16 BE with byte-order mark", utf16Bytes(content, false, true)},
        {"UTF-16 LE without byte-order mark", utf16Bytes(content, true, false)},
        {"UTF-16 BE without byte-order mark", utf16Bytes(content, false, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CSVImportDocument document = CSVImportDocument::parse(write("data.csv", c.bytes));
        EXPECT_EQ(document.delimiter(), u';');
        EXPECT_EQ(document.rawRows(), expected);
        // A mark left in place would be invisible in print but would make the first header name
        // unequal.
        EXPECT_EQ(document.headerNames(true).value(0), "name");
    }
    // Only one mark is dropped: a second one, like one at the start of any other field, is text.
    const QString mark(QChar(0xFEFF));
    // The literals are split after each mark because a hex escape takes in every hex digit that
    // follows, so the letters a and b would otherwise become part of it.
    const CSVImportDocument twice =
        CSVImportDocument::parseContents("\xEF\xBB\xBF\xEF\xBB\xBF" "a,\xEF\xBB\xBF" "b");
    EXPECT_EQ(twice.rawRows(), (Rows{{mark + "a", mark + "b"}}));
    EXPECT_EQ(twice.headerNames(true).value(0), mark + "a");
    // A file holding nothing but the mark is as empty as one without bytes.
    EXPECT_EQ(CSVImportDocument::parseContents(utf16Bytes("", true, true)).rowCount(), 0);
}

// Undecodable bytes are refused as a whole and not read in some 8-bit encoding, which would
// silently import wrong letters.
TEST_F(CSVImportDocumentFile, RefusesBytesThatAreNotText)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The last sample needs its length of 8 spelled out because it contains a NUL. Repeated three
    // times it has 24 bytes, an even number, so the length alone does not rule out UTF-16.
    const QList<Case> cases = {
        {"Latin-1", "name,caf\xE9\nna\xEFve,cr\xE8me br\xFBl\xE9\n"},
        {"Windows-1252 quotes", "\x93quoted\x94,x\n"},
        {"UTF-16 with a mark and an odd byte left", utf16Bytes("a,b", true, true) + "x"},
        {"UTF-16 with an unpaired surrogate", utf16Bytes(QString("a,b") + QChar(0xD800) + "c", true, true)},
        {"mostly 8-bit with a few NULs", QByteArray("caf\xE9,1\0\n", 8).repeated(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TindleError error = thrownError([&] { CSVImportDocument::parse(write("data.csv", c.bytes)); });
        EXPECT_EQ(error, TindleError("SQLiteTindle", 101, "The selected file could not be decoded as text."));
    }
}

TEST_F(CSVImportDocumentFile, ReadFailureReportsTheFileSystemMessage)
{
    const TindleError missing = thrownError([&] { CSVImportDocument::parse(dir.filePath("missing.csv")); });
    EXPECT_EQ(missing.description(), "No such file or directory");
    EXPECT_NE(missing.domain(), "SQLiteTindle");

    const TindleError directory = thrownError([&] { CSVImportDocument::parse(dir.path()); });
    // The expected message is taken from QFile itself, since the wording for opening a directory
    // is not fixed here. The failed open is the purpose of the probe, so its result is ignored.
    QFile probe(dir.path());
    probe.open(QIODevice::ReadOnly);
    EXPECT_EQ(directory.description(), probe.errorString());
}

// A generated file with every kind of field, written with each candidate delimiter and both
// common line endings, reads back as exactly the records it was written from.
TEST_F(CSVImportDocumentFile, LargeGeneratedFileRoundTrips)
{
    const QStringList samples = {
        "plain", "42", "-3.25", "", "  padded  ", "with, comma", "semi;colon", "pipe|bar", "tab\there",
        "say \"hi\"", "two\nlines", "crlf\r\ninside", text("ünïcødé"), text("emoji 😀"), text("LS\u2028inside"),
        "\"", "trailing quote\"",
    };
    const QList<QChar> delimiters = {u',', u';', u'\t', u'|'};
    // The generator is shared by the eight combinations of delimiter and line ending, so each gets
    // different records.
    QRandomGenerator random(20240601);
    for (QChar delimiter : delimiters) {
        for (const QString &lineEnd : {QString("\n"), QString("\r\n")}) {
            SCOPED_TRACE(QString("delimiter %1, line end %2")
                             .arg(CSVImportDocument::delimiterName(delimiter), lineEnd == "\n" ? "LF" : "CRLF")
                             .toStdString());
            Rows expected;
            QString content;
            for (int r = 0; r < 4000; ++r) {
                QStringList fields;
                // A plain first field keeps every record non-blank.
                fields.append(QString::number(r));
                for (int c = 1; c < 6; ++c)
                    fields.append(samples[random.bounded(samples.size())]);
                QStringList written;
                for (const QString &field : fields) {
                    // The line separator U+2028 is in this list because it ends a record outside
                    // quotes, and one of the samples contains it.
                    const bool mustQuote = field.contains(delimiter) || field.contains(u'"')
                        || field.contains(u'\n') || field.contains(u'\r') || field.contains(QChar(0x2028));
                    // About one field in ten is quoted without need, so the reader also meets
                    // quotes that change nothing.
                    if (mustQuote || random.bounded(10) == 0)
                        written.append(u'"' + QString(field).replace("\"", "\"\"") + u'"');
                    else
                        written.append(field);
                }
                content += written.join(delimiter) + lineEnd;
                expected.append(fields);
            }
            // Each record has exactly six fields, so no padding is added and the raw rows can be
            // compared with the records directly.
            const CSVImportDocument document = CSVImportDocument::parse(write("large.csv", content.toUtf8()));
            EXPECT_EQ(document.delimiter(), delimiter);
            EXPECT_EQ(document.columnCount(), 6);
            EXPECT_EQ(document.rowCount(), expected.size());
            // Comparing inside EXPECT_TRUE keeps a failure from printing both lists of 4000
            // records.
            EXPECT_TRUE(document.rawRows() == expected);
            EXPECT_EQ(document, CSVImportDocument(expected, delimiter));
        }
    }
}

namespace {

// The records as a file would hold them, quoting the fields that need it.
QString csvText(const Rows &records, QChar delimiter)
{
    // The records must have at least one field each, since one without fields would be written as
    // a blank line and read back as one empty field. Of the line breaks only LF and CR lead to
    // quoting, so the fields must not contain the others.
    QString content;
    for (const QStringList &record : records) {
        QStringList written;
        for (const QString &field : record) {
            const bool mustQuote = field.contains(delimiter) || field.contains(u'"') || field.contains(u'\n')
                || field.contains(u'\r');
            written.append(mustQuote ? u'"' + QString(field).replace("\"", "\"\"") + u'"' : field);
        }
        content += written.join(delimiter) + u'\n';
    }
    return content;
}

// Each field holds its own position, so a read that is off by one gives a visibly wrong value. The
// lengths differ as well, from one digit to three in a record of a thousand.
QStringList numberedFields(qsizetype count)
{
    QStringList fields;
    for (qsizetype i = 0; i < count; ++i)
        fields.append(QString::number(i));
    return fields;
}

// Every record, every field by position (and the padding past each record's end) and every
// count read back as given; the storage equals the one built from the records themselves.
void expectReadsBack(const CSVImportDocument &document, const Rows &records)
{
    // The loop below reads records by index, so a wrong count has to end the helper here.
    ASSERT_EQ(document.rowCount(), records.size());
    qsizetype widest = 0;
    for (const QStringList &record : records)
        widest = std::max(widest, record.size());
    EXPECT_EQ(document.columnCount(), widest);
    for (qsizetype r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(QString("record %1").arg(r).toStdString());
        EXPECT_EQ(document.sourceColumnCount(r), records[r].size());
        QStringList padded = records[r];
        while (padded.size() < widest)
            padded.append(QString());
        EXPECT_EQ(document.row(r), padded);
        // Past the widest record too: a position beyond the last run of 16 fields is padding.
        QStringList byPosition;
        // For a record of one field this reads positions 0 to 40, which crosses the starts of two
        // further runs, at 16 and 32.
        for (qsizetype c = 0; c < widest + 40; ++c)
            byPosition.append(document.field(r, c));
        while (padded.size() < byPosition.size())
            padded.append(QString());
        EXPECT_EQ(byPosition, padded);
    }
    // Equality also covers the delimiter and the fields each record really had, not only the
    // padded values.
    EXPECT_EQ(document, CSVImportDocument(records, document.delimiter()));
}

} // namespace

// Records of many fields keep where every run of 16 fields starts, in as many bytes as the
// record's length needs; the runs' boundaries and each width's limits read back exactly.
TEST(CSVImportDocumentStorage, RecordsOfManyFieldsAndLongRecordsReadBack)
{
    // An offset past 255 needs a second byte and one past 65535 a third; these two lengths lie
    // just beyond those limits.
    const QString long300(300, u'x');
    const QString long70k(70000, u'y');
    // Runs start at fields 16, 32 and 48. The long fields end the first run and stand second in
    // the next two, so those starts lie past 70000, 70300 and 140300 characters, while the fields
    // around them are tiny.
    QStringList longBetweenRuns = numberedFields(50);
    longBetweenRuns[15] = long70k;
    longBetweenRuns[17] = long300;
    longBetweenRuns[33] = long70k;
    QStringList quotedEverywhere;
    // Both places in the pattern take the number, so field 5 is q5 with a comma, a quote, a line
    // break and 5. Every field then has to be quoted and unescaped.
    for (int i = 0; i < 40; ++i)
        quotedEverywhere.append(QString("q%1,\"\n%1").arg(i));
    struct Case {
        const char *name;
        Rows records;
    };
    // A record of 16 fields fits in its first run; the seventeenth starts a second one, whose
    // position has to be kept.
    const QList<Case> cases = {
        {"one field", {{"a"}}},
        {"16 fields: no checkpoint", {numberedFields(16)}},
        {"17 fields: one checkpoint", {numberedFields(17)}},
        {"32 and 33 fields", {numberedFields(32), numberedFields(33)}},
        {"a thousand tiny fields", {numberedFields(1000)}},
        {"a thousand empty fields", {QStringList(1000, QString())}},
        {"a long field before many tiny ones: two-byte offsets", {QStringList{long300} + numberedFields(40)}},
        {"a longer field before many tiny ones: three-byte offsets", {QStringList{long70k} + numberedFields(40)}},
        {"long fields at and after run boundaries", {longBetweenRuns}},
        {"delimiters, quotes and line breaks inside many fields", {quotedEverywhere}},
        {"wide records between narrow and blank ones",
         {{"a"}, numberedFields(50), {""}, QStringList(17, QString()), {"b", "c"}, numberedFields(20), {"d", "e"},
          {"f", "g"}, {"h", "i"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CSVImportDocument document = CSVImportDocument::parseContents(csvText(c.records, u',').toUtf8());
        ASSERT_EQ(document.delimiter(), u',');
        expectReadsBack(document, c.records);
        // The same records also go in without any parsing, which tells a fault in storage from one
        // in reading.
        expectReadsBack(CSVImportDocument(c.records, u','), c.records);
        // A delimiter of two bytes becomes the same one-byte separator in place.
        EXPECT_EQ(CSVImportDocument::parseRows(csvText(c.records, QChar(0x00A7)), QChar(0x00A7)), c.records);
    }
}

// Thousands of records of every shape, so that the record index mixes blocks of equal ends
// (blank lines), of one-byte and of three-byte spreads.
TEST(CSVImportDocumentStorage, ManyTinyRecordsAmongLongOnesReadBack)
{
    QRandomGenerator random(20261216);
    // The first record serves as the header and has the width of 6 that the filling further down
    // builds on.
    Rows records{numberedFields(6)};
    // A batch can add 70 records at once, so the total may end slightly above 5000.
    while (records.size() < 5000) {
        switch (random.bounded(8)) {
        case 0:
            for (int k = 0; k < 70; ++k)
                records.append({QString()});
            break;
        case 1:
            for (int k = 0; k < 70; ++k)
                records.append({QString(QChar(char16_t(u'a' + k % 26)))});
            break;
        case 2:
            records.append({QString(70000 + random.bounded(100), u'z'), "1"});
            break;
        case 3:
            // The upper bound is exclusive, so this gives 1 to 39 empty fields and never a record
            // without any, which CSV text could not express.
            records.append(QStringList(int(random.bounded(1, 40)), QString()));
            break;
        case 4:
            records.append({" ", "  ", ""});
            break;
        default:
            records.append(numberedFields(random.bounded(1, 60)));
            break;
        }
    }
    // Most non-blank records of one width make the comma the file's delimiter.
    const auto isBlank = [](const QStringList &record) {
        return std::all_of(record.begin(), record.end(), [](const QString &f) { return f.trimmed().isEmpty(); });
    };
    // Counts the non-blank records of a width other than 6; blank ones are left out.
    const qsizetype others = std::count_if(records.begin(), records.end(), [&](const QStringList &record) {
        return record.size() != 6 && !isBlank(record);
    });
    // Adding one record of six fields for each of the others, with the header on top, makes that
    // width the majority: at least n + 1 against n. Positions start at 1, so the header stays
    // first.
    for (qsizetype k = 0; k < others; ++k)
        records.insert(random.bounded(1, int(records.size())), numberedFields(6));
    const CSVImportDocument document = CSVImportDocument::parseContents(csvText(records, u',').toUtf8());
    ASSERT_EQ(document.delimiter(), u',');
    expectReadsBack(document, records);

    QList<qsizetype> nonBlank;
    QList<qsizetype> mismatched;
    // The expected lists are built from the records alone, starting after the header. Data indexes
    // count from 0 and row numbers from 1, and a blank record of the wrong width is in the second
    // list though not in the first.
    for (qsizetype r = 1; r < records.size(); ++r) {
        if (!isBlank(records[r]))
            nonBlank.append(r);
        if (records[r].size() != 6)
            mismatched.append(r + 1);
    }
    EXPECT_EQ(document.dataRowIndexes(true), nonBlank);
    EXPECT_EQ(document.mismatchedRowNumbers(true, 6), mismatched);
}

// Records given without any field are not the same as records of one empty field.
TEST(CSVImportDocumentStorage, RecordsGivenWithoutFields)
{
    const CSVImportDocument document({{"a", "b"}, {}, {"c"}, {}}, u',');
    EXPECT_EQ(document.sourceColumnCounts(), (QList<qsizetype>{2, 0, 1, 0}));
    // Once padded, a record without fields looks like any blank one; only its count of 0 sets it
    // apart.
    EXPECT_EQ(document.rawRows(), (Rows{{"a", "b"}, {"", ""}, {"c", ""}, {"", ""}}));
    EXPECT_EQ(document.field(1, 0), "");
    // A record without fields counts as blank, so records 1 and 3 are left out.
    EXPECT_EQ(document.dataRowIndexes(false), (QList<qsizetype>{0, 2}));
    EXPECT_EQ(document, CSVImportDocument({{"a", "b"}, {}, {"c"}, {}}, u','));
    // The one changed record has a count of 1 in place of 0, which is enough to make the documents
    // unequal.
    EXPECT_NE(document, CSVImportDocument({{"a", "b"}, {""}, {"c"}, {}}, u','));
}
