/*
 * Checks the export of a result as CSV, JSON or INSERT statements, from the exact text to the
 * values an SQLite engine holds after running the statements. Most cases go through renderExport,
 * or renderExportBytes where raw bytes matter, and one test drives an ExportWriter step by step
 * and expects the same output. Beside its text, a cell can have a kind byte and an InexactCell
 * with its SQL literal; without a kind the text alone decides. Refusals are thrown, and errorOf
 * turns them into values to compare.
 */
#include "sql/ExportWriter.h"

#include "StatementEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const SidebarItem ordersTable{QStringLiteral("main"), QStringLiteral("orders"), SidebarItem::Kind::table};
// Serves to show that INSERT statements are refused for a view, while JSON accepts the same
// target.
const SidebarItem ordersView{QStringLiteral("main"), QStringLiteral("recent_orders"), SidebarItem::Kind::view};

// Runs the work and gives back a copy of the TindleError it throws, or nullopt when it finishes.
// An exception of another type is not caught and fails the calling test.
std::optional<TindleError> errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const TindleError &error) {
        return error;
    }
    return std::nullopt;
}

// One export without kinds or InexactCells, so the cells' texts alone decide what is written.
struct RenderCase {
    const char *name;
    QStringList columns;
    QList<QStringList> rows;
    QueryExportFormat format;
    // INSERT statements need a table here; the CSV and JSON cases leave it empty.
    std::optional<SidebarItem> target;
    QString expected;
};

// The trace lasts until the function returns, so a failure carries the name of its own case. Both
// sides are compared as std::string, which GoogleTest prints as readable text.
void expectRendered(const RenderCase &c)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderExport(c.columns, c.rows, c.format, c.target).toStdString(), c.expected.toStdString());
}

} // namespace

TEST(ExportWriterTest, WritesCSVWithEveryFieldQuoted)
{
    // A line feed stands before each row rather than after it, so the output has no closing one.
    // That is why an empty last row shows as a single line feed at the end, and why a result
    // without columns starts with one: the header is empty, then comes the row. Rows are not
    // padded or cut to the header's length.
    const RenderCase cases[] = {
        {"quotes, commas and line breaks stay inside one field",
         {"id", "note"},
         {{"1", "say \"hi\", then go"}, {"2", "line one\nline two"}},
         QueryExportFormat::csv,
         std::nullopt,
         "\"id\",\"note\"\n\"1\",\"say \"\"hi\"\", then go\"\n\"2\",\"line one\nline two\""},
        {"rows keep their own length and NULL is quoted text",
         {"a", "b"},
         {{"NULL"}, {"1", "2", "3"}, {}},
         QueryExportFormat::csv,
         std::nullopt,
         "\"a\",\"b\"\n\"NULL\"\n\"1\",\"2\",\"3\"\n"},
        {"no rows give the header alone", {"a", "b"}, {}, QueryExportFormat::csv, std::nullopt, "\"a\",\"b\""},
        {"no columns give an empty header", {}, {{"x"}}, QueryExportFormat::csv, std::nullopt, "\n\"x\""},
        {"non-ASCII text passes unchanged", {"名前"}, {{"Zoë 🙂"}}, QueryExportFormat::csv, std::nullopt,
         "\"名前\"\n\"Zoë 🙂\""},
    };
    for (const RenderCase &c : cases)
        expectRendered(c);
}

TEST(ExportWriterTest, WritesJSONAsPrettyPrintedObjectsWithSortedUniqueKeys)
{
    // An empty name becomes column_ and its position counted from 1, so the third column is
    // column_3. Keys sort by character code, which puts Name before column_3. With the columns id,
    // id, id_2 the second id first becomes id_2 with the value 2; then the real id_2 replaces it
    // with 3, so the object has two keys for three columns. NULL is written as text, and a slash
    // is escaped while é is not.
    const RenderCase cases[] = {
        {"repeated and empty names get suffixes and keys are sorted",
         {"id", "id", "", "Name"},
         {{"1", "2", "3", "NULL"}},
         QueryExportFormat::json,
         std::nullopt,
         "[\n  {\n    \"Name\" : \"NULL\",\n    \"column_3\" : \"3\",\n    \"id\" : \"1\",\n    \"id_2\" : \"2\"\n  }\n]"},
        {"a real column named like a suffixed key replaces it",
         {"id", "id", "id_2"},
         {{"1", "2", "3"}},
         QueryExportFormat::json,
         std::nullopt,
         "[\n  {\n    \"id\" : \"1\",\n    \"id_2\" : \"3\"\n  }\n]"},
        {"short rows give empty strings, long rows lose the extra cells",
         {"a", "b"},
         {{"1"}, {"1", "2", "3"}},
         QueryExportFormat::json,
         std::nullopt,
         "[\n  {\n    \"a\" : \"1\",\n    \"b\" : \"\"\n  },\n  {\n    \"a\" : \"1\",\n    \"b\" : \"2\"\n  }\n]"},
        {"escapes follow the platform writer",
         {"v"},
         {{"a/b \"c\" \\ \t\n\r\b\f\x01 é"}},
         QueryExportFormat::json,
         std::nullopt,
         "[\n  {\n    \"v\" : \"a\\/b \\\"c\\\" \\\\ \\t\\n\\r\\b\\f\\u0001 é\"\n  }\n]"},
        {"no rows give an empty array", {"a"}, {}, QueryExportFormat::json, std::nullopt, "[\n\n]"},
        {"no columns give empty objects", {}, {{"x"}}, QueryExportFormat::json, std::nullopt, "[\n  {\n\n  }\n]"},
    };
    for (const RenderCase &c : cases)
        expectRendered(c);
}

TEST(ExportWriterTest, WritesOneInsertStatementPerRow)
{
    // Without kinds, exactly NULL in capitals becomes the keyword, null stays a text, and numbers
    // are quoted. Unlike in CSV, each row is fitted to the columns. A text counts as a BLOB's size
    // only in the full form with digits, so a trailing space or a missing number makes it data.
    // Line breaks become the marks \r and \n, which the nested replace calls turn back into
    // char(13) and char(10); this keeps a statement on one line. A backslash alone needs no such
    // call.
    const RenderCase cases[] = {
        {"text literals, NULL keyword, doubled quotes",
         {"id", "name"},
         {{"1", "O'Brien"}, {"NULL", "null"}, {"2", "back\\slash"}},
         QueryExportFormat::insertStatements,
         ordersTable,
         "INSERT INTO `main`.`orders` (`id`, `name`) VALUES ('1', 'O''Brien');\n"
         "INSERT INTO `main`.`orders` (`id`, `name`) VALUES (NULL, 'null');\n"
         "INSERT INTO `main`.`orders` (`id`, `name`) VALUES ('2', 'back\\slash');"},
        {"one value per column: missing cells are empty text, extra cells are left out",
         {"a", "b"},
         {{"1"}, {"1", "2", "3"}},
         QueryExportFormat::insertStatements,
         ordersTable,
         "INSERT INTO `main`.`orders` (`a`, `b`) VALUES ('1', '');\n"
         "INSERT INTO `main`.`orders` (`a`, `b`) VALUES ('1', '2');"},
        {"names are quoted with backticks doubled and the schema is used as it stands",
         {"odd`name"},
         {{"x"}},
         QueryExportFormat::insertStatements,
         SidebarItem{QString(), QStringLiteral("t`1"), SidebarItem::Kind::table},
         "INSERT INTO ``.`t``1` (`odd``name`) VALUES ('x');"},
        {"no rows give the empty text", {"a"}, {}, QueryExportFormat::insertStatements, ordersTable, ""},
        {"texts that only resemble a BLOB's size are data",
         {"a"},
         {{"<BLOB many bytes>"}, {"<BLOB 3 bytes> "}, {"<BLOB  bytes>"}},
         QueryExportFormat::insertStatements,
         ordersTable,
         "INSERT INTO `main`.`orders` (`a`) VALUES ('<BLOB many bytes>');\n"
         "INSERT INTO `main`.`orders` (`a`) VALUES ('<BLOB 3 bytes> ');\n"
         "INSERT INTO `main`.`orders` (`a`) VALUES ('<BLOB  bytes>');"},
        {"line breaks inside text are written as the sqlite3 shell reads them back",
         {"a"},
         {{"line1\nline2\r\nline3"}},
         QueryExportFormat::insertStatements,
         ordersTable,
         "INSERT INTO `main`.`orders` (`a`) VALUES "
         "(replace(replace('line1\\nline2\\r\\nline3','\\r',char(13)),'\\n',char(10)));"},
    };
    for (const RenderCase &c : cases)
        expectRendered(c);
}

TEST(ExportWriterTest, RefusesInsertStatementsItCannotWriteFaithfully)
{
    // The target is examined before the columns: a view without columns gives code 4, and only a
    // real table without columns gives code 5. Rows in the message are counted from 1, so the size
    // text in the second row is reported as row 2.
    const struct {
        const char *name;
        QStringList columns;
        QList<QStringList> rows;
        std::optional<SidebarItem> target;
        TindleError expected;
    } cases[] = {
        {"no target", {"a"}, {{"1"}}, std::nullopt,
         TindleError(4, "Select a table target before exporting INSERT statements.")},
        {"a view, even without columns", {}, {{"1"}}, ordersView,
         TindleError(4, "Select a table target before exporting INSERT statements.")},
        {"a table without columns", {}, {{"1"}}, ordersTable,
         TindleError(5, "There are no columns available to export.")},
        {"a BLOB shown as its size", {"id", "photo"}, {{"1", "x"}, {"2", "<BLOB 12 bytes>"}}, ordersTable,
         TindleError(7, "Row 2 shows only the size of a BLOB in column photo (<BLOB 12 bytes>). INSERT statements "
                        "would store that text instead of the data; export the whole table to write BLOB values.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = errorOf([&] { renderExport(c.columns, c.rows, QueryExportFormat::insertStatements, c.target); });
        // Reading an empty optional is undefined, so the test must stop here if nothing was
        // thrown.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.expected);
        EXPECT_EQ(error->domain(), QStringLiteral("SQLiteTindle"));
    }
    // The other formats never look at the target.
    EXPECT_EQ(renderExport({}, {}, QueryExportFormat::json, ordersView), QStringLiteral("[\n\n]"));
    // CSV writes the size text as it stands, so the same cell that stops INSERT statements is no
    // error here.
    EXPECT_FALSE(errorOf([] { renderExport({"a"}, {{"<BLOB 1 bytes>"}}, QueryExportFormat::csv, std::nullopt); }));
}

TEST(ExportWriterTest, StreamedRowsGiveTheRenderedText)
{
    const QStringList columns{"id", "id", "note"};
    // One full row, one too short and one too long, with a quote and a line break among them, so
    // that padding, cutting and escaping take part in the comparison for each format.
    const QList<QStringList> rows{{"1", "a", "x\"y"}, {"2"}, {"NULL", "b", "line\nbreak", "extra"}};
    // Going through allCases brings a newly added format under this test without a change here.
    for (const QueryExportFormat format : allCases<QueryExportFormat>()) {
        SCOPED_TRACE(rawValue(format).toStdString());
        // A writer counts its rows and belongs to one format, so each pass needs a new one.
        ExportWriter writer(format, columns, ordersTable);
        QByteArray streamed;
        // The calls append to one buffer and their order counts: begin once, then appendRow for
        // each row, then finish.
        writer.begin(streamed);
        for (const QStringList &row : rows)
            writer.appendRow(streamed, row);
        writer.finish(streamed);
        EXPECT_EQ(writer.rowCount(), rows.size());
        EXPECT_EQ(QString::fromUtf8(streamed), renderExport(columns, rows, format, ordersTable));
    }
}


// Each cell's kind decides its literal, whatever its text reads like; the statements, run on the
// engine, store every value with its storage class and contents.
TEST(ExportWriterTest, InsertStatementsWriteEachValueAsItsKind)
{
    const SidebarItem kindsTable{QStringLiteral("main"), QStringLiteral("k"), SidebarItem::Kind::table};
    // Each case holds one cell. The kind decides between a bare literal and a quoted text: 3 is
    // written bare as an integer and as '3' when it is text. A whole real keeps its .0, or it
    // would be read back as an integer. SQL has no literal for infinity, so -inf becomes -9e999,
    // which overflows to it.
    const struct {
        const char *name;
        QString cell;
        QByteArray kinds; // one byte; "?" for a kind not known
        // Where it brings a literal, as X'0102' for the BLOB, that is written in place of the
        // shown text; with an empty literal the cell's own text is used.
        std::optional<InexactCell> inexact;
        const char *literal;
        const char *stored; // typeof(v) || ' ' || quote(v) after the statement ran
    } cases[] = {
        {"an integer", "3", "i", std::nullopt, "3", "integer 3"},
        {"the smallest integer", "-9223372036854775808", "i", std::nullopt, "-9223372036854775808",
         "integer -9223372036854775808"},
        {"a real", "1.5", "r", std::nullopt, "1.5", "real 1.5"},
        {"a real with an exponent", "1e+16", "r", std::nullopt, "1e+16", "real 1.0e+16"},
        {"a real that looks whole", "3.0", "r", std::nullopt, "3.0", "real 3.0"},
        {"an infinity", "-inf", "r", std::nullopt, "-9e999", "real -Inf"},
        {"the text NULL", "NULL", "t", std::nullopt, "'NULL'", "text 'NULL'"},
        {"the text of a number", "3", "t", std::nullopt, "'3'", "text '3'"},
        {"a text like a BLOB's size", "<BLOB 2 bytes>", "t", std::nullopt, "'<BLOB 2 bytes>'",
         "text '<BLOB 2 bytes>'"},
        {"SQL NULL", "NULL", "n", std::nullopt, "NULL", "null NULL"},
        {"a BLOB the page kept", "<BLOB 2 bytes>", "b", InexactCell{true, false, QStringLiteral("X'0102'")}, "X'0102'",
         "blob X'0102'"},
        {"a cut text read whole", "whole", "t", InexactCell{false, true, {}}, "'whole'", "text 'whole'"},
        {"no kind known: the text rule", "NULL", "?", std::nullopt, "NULL", "null NULL"},
        {"no kind known for a number", "3", "?", std::nullopt, "'3'", "text '3'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One map for the single row, keyed by the column's index; the cell is in column 0.
        const QList<QHash<int, InexactCell>> inexact{c.inexact ? QHash<int, InexactCell>{{0, *c.inexact}}
                                                               : QHash<int, InexactCell>()};
        const QString statement
            = renderExport({"v"}, {{c.cell}}, QueryExportFormat::insertStatements, kindsTable, {c.kinds}, inexact);
        EXPECT_EQ(statement.toStdString(), "INSERT INTO `main`.`k` (`v`) VALUES (" + std::string(c.literal) + ");");
        StatementEngine engine;
        // The column has no declared type, so the engine converts nothing on insert and typeof
        // reports what the literal itself was.
        ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE k(v)")), QString());
        ASSERT_EQ(engine.run(statement), QString());
        EXPECT_EQ(engine.column(QStringLiteral("SELECT typeof(v) || ' ' || quote(v) FROM k")),
                  QStringList{QString::fromUtf8(c.stored)});
    }

    // A BLOB known only by its size is refused; CSV and JSON keep their texts whatever the kinds.
    const auto refused = errorOf([&] {
        // The kind b comes without an InexactCell, so only the size is known and there is no data
        // to write.
        renderExport({"a", "b"}, {{"1", "<BLOB 12 bytes>"}}, QueryExportFormat::insertStatements, kindsTable,
                     {QByteArray("ib")});
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code(), ExportWriter::blobPlaceholderCode);
    for (const QueryExportFormat format : {QueryExportFormat::csv, QueryExportFormat::json}) {
        // The kinds i and t would change the INSERT literals, but here the output must equal the
        // one made without kinds.
        EXPECT_EQ(renderExport({"a", "b"}, {{"3", "NULL"}}, format, std::nullopt, {QByteArray("it")}),
                  renderExport({"a", "b"}, {{"3", "NULL"}}, format, std::nullopt));
    }
}

// The engine computes a generated column and refuses a value for it, and a virtual table's hidden
// columns are its module's: INSERT statements into a target with such columns leave them out,
// name and value, and load into the same table as the rows they came from.
TEST(ExportWriterTest, InsertStatementsLeaveOutTheTargetsGeneratedAndHiddenColumns)
{
    const SidebarItem g{QStringLiteral("main"), QStringLiteral("g"), SidebarItem::Kind::table};
    QList<ColumnInfo> target;
    // The codes are those of SQLite's table_xinfo: 0 for an ordinary column, 1 for a hidden one, 2
    // and 3 for generated ones, virtual and stored. The first element is spelled out as std::pair
    // because the bare braces after it give the compiler no type to deduce.
    for (const auto &[name, code] : {std::pair{"id", 0}, {"a", 0}, {"dbl", 2}, {"name", 0}, {"up", 3}, {"rank", 1}}) {
        target.append(ColumnInfo());
        target.last().field = QLatin1String(name);
        target.last().hiddenCode = code;
    }
    // There is no rank here, as an ordinary table cannot have a hidden column; rank exists only in
    // the target's list, for the refusal at the end.
    const QString schema = QStringLiteral("CREATE TABLE g(id INTEGER PRIMARY KEY, a INTEGER, dbl INTEGER GENERATED ALWAYS "
                                          "AS (a*2) VIRTUAL, name TEXT, up TEXT GENERATED ALWAYS AS (upper(name)) STORED)");
    // quote() keeps NULL and texts apart: a missing name reads NULL, an empty one ''.
    const QString stored = QStringLiteral("SELECT quote(id) || ' ' || quote(a) || ' ' || quote(dbl) || ' ' || quote(name) "
                                          "|| ' ' || quote(up) FROM g ORDER BY id");
    const QString prefix = QStringLiteral("INSERT INTO `main`.`g` (`id`, `a`, `name`) VALUES (");
    // In the third case Dbl and UP are left out although the target spells them in lower case, and
    // the names that remain keep the result's spelling and order. In the last case the row 4, 8
    // ends before a, so a gets the empty text. An INTEGER column stores that as text, dbl computes
    // 0 from it, and the unnamed name and up are NULL.
    const struct {
        const char *name;
        QStringList columns;
        QList<QStringList> rows;
        // An empty list means that no kinds are known, so the numbers are quoted; the INTEGER
        // columns turn '1' back into 1 on insert.
        QList<QByteArray> kinds;
        QString statements;
        QStringList loaded; // the rows of g once the statements ran
    } cases[] = {
        {"a page of the table, by the cells' texts",
         {"id", "a", "dbl", "name", "up"},
         {{"1", "2", "4", "ann", "ANN"}, {"2", "NULL", "NULL", "O'Brien", "O'BRIEN"}},
         {},
         prefix + "'1', '2', 'ann');\n" + prefix + "'2', NULL, 'O''Brien');",
         {"1 2 4 'ann' 'ANN'", "2 NULL NULL 'O''Brien' 'O''BRIEN'"}},
        {"by the cells' kinds, a BLOB's size in a left-out column refusing nothing",
         {"id", "a", "dbl", "name", "up"},
         {{"1", "2", "<BLOB 3 bytes>", "NULL", "NULL"}},
         {QByteArray("iibnn")},
         prefix + "1, 2, NULL);",
         {"1 2 4 NULL NULL"}},
        {"names matched as the engine matches them, in the result's order",
         {"NAME", "Dbl", "ID", "A", "UP"},
         {{"bo", "0", "3", "0", "BO"}},
         {},
         "INSERT INTO `main`.`g` (`NAME`, `ID`, `A`) VALUES ('bo', '3', '0');",
         {"3 0 0 'bo' 'BO'"}},
        {"a short row gives its missing named columns the empty text",
         {"id", "dbl", "a"},
         {{"4", "8"}},
         {},
         "INSERT INTO `main`.`g` (`id`, `a`) VALUES ('4', '');",
         {"4 '' 0 NULL NULL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString statements
            = renderExport(c.columns, c.rows, QueryExportFormat::insertStatements, g, c.kinds, {}, target);
        EXPECT_EQ(statements.toStdString(), c.statements.toStdString());
        // Each case loads into an empty table of its own, so ids from an earlier case cannot
        // collide or appear in the result.
        StatementEngine engine;
        ASSERT_EQ(engine.run(schema), QString());
        ASSERT_EQ(engine.run(statements), QString());
        EXPECT_EQ(engine.column(stored), c.loaded);
    }

    // A column the target lacks stays: the user named it. The text formats keep every column.
    EXPECT_EQ(renderExport({"id", "note", "up"}, {{"1", "x", "X"}}, QueryExportFormat::insertStatements, g, {}, {}, target),
              QStringLiteral("INSERT INTO `main`.`g` (`id`, `note`) VALUES ('1', 'x');"));
    EXPECT_EQ(renderExport({"id", "dbl"}, {{"1", "2"}}, QueryExportFormat::csv, g, {}, {}, target),
              QStringLiteral("\"id\",\"dbl\"\n\"1\",\"2\""));
    // Nothing left to write is no columns at all.
    const auto refused = errorOf([&] {
        // dbl is generated and rank hidden, so both drop out and the error is the one for a table
        // without columns.
        renderExport({"dbl", "rank"}, {{"2", "1"}}, QueryExportFormat::insertStatements, g, {}, {}, target);
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code(), ExportWriter::noColumnsCode);
}

// A text holding a NUL or bytes that are not UTF-8: CSV writes the stored bytes where the page
// kept them; JSON, which holds Unicode text only, writes a NUL as \u0000 and counts each value it
// cannot write as stored. A cell known only by the text a result shows of it (its kind marked)
// is refused by CSV and INSERT, naming the rows, and counted by JSON.
TEST(ExportWriterTest, TextThatIsNotUtf8IsWrittenAsStoredOrCountedOrRefused)
{
    // The literals spell the bytes in hex because a quoted text cannot carry them: 610062 is a,
    // NUL, b, and FF41 is a byte that UTF-8 never uses, followed by A.
    const QString nulLiteral = QStringLiteral("CAST(X'610062' AS TEXT)");
    const QString invalidLiteral = QStringLiteral("CAST(X'FF41' AS TEXT)");
    // The texts as a result shows them: the first ends at the NUL, leaving a, and the second has
    // U+FFFD in place of the byte FF.
    const QList<QStringList> rows{{"1", "a"}, {"2", "\uFFFDA"}, {"3", "ok"}};
    // The key 1 is the column v; the third row holds plain text and needs no entry.
    const QList<QHash<int, InexactCell>> kept{{{1, InexactCell{false, false, nulLiteral}}},
                                              {{1, InexactCell{false, false, invalidLiteral}}},
                                              {}};
    const QList<QByteArray> keptKinds{"it", "it", "it"};
    // The kind x marks a cell known only by its shown text, so no stored bytes can be written for
    // it.
    const QList<QByteArray> shownKinds{"ix", "ix", "it"};
    const struct {
        const char *name;
        QueryExportFormat format;
        QList<QByteArray> kinds;
        QList<QHash<int, InexactCell>> inexact;
        QByteArray bytes;  // the export, when written
        qint64 notAsStored;
        // Row numbers counted from 1; a list that is not empty means that the export must be
        // refused.
        QList<qint64> refusedRows;
    } cases[] = {
        {"CSV of kept bytes", QueryExportFormat::csv, keptKinds, kept,
         QByteArray("\"id\",\"v\"\n\"1\",\"a") + '\0' + QByteArray("b\"\n\"2\",\"\xFF" "A\"\n\"3\",\"ok\""), 0, {}},
        {"JSON of kept bytes", QueryExportFormat::json, keptKinds, kept,
         "[\n  {\n    \"id\" : \"1\",\n    \"v\" : \"a\\u0000b\"\n  },\n  {\n    \"id\" : \"2\",\n    \"v\" : "
         "\"\xEF\xBF\xBD" "A\"\n  },\n  {\n    \"id\" : \"3\",\n    \"v\" : \"ok\"\n  }\n]",
         1, {}},
        {"JSON of shown texts", QueryExportFormat::json, shownKinds, {},
         "[\n  {\n    \"id\" : \"1\",\n    \"v\" : \"a\"\n  },\n  {\n    \"id\" : \"2\",\n    \"v\" : "
         "\"\xEF\xBF\xBD" "A\"\n  },\n  {\n    \"id\" : \"3\",\n    \"v\" : \"ok\"\n  }\n]",
         2, {}},
        {"CSV of shown texts", QueryExportFormat::csv, shownKinds, {}, {}, 0, {1, 2}},
        {"INSERT of shown texts", QueryExportFormat::insertStatements, shownKinds, {}, {}, 0, {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that an expected count of 0 passes only if the export really set it.
        qint64 notAsStored = -1;
        QByteArray bytes;
        const auto refused = errorOf([&] {
            bytes = renderExportBytes({"id", "v"}, rows, c.format, ordersTable, c.kinds, c.inexact, {}, &notAsStored);
        });
        if (!c.refusedRows.isEmpty()) {
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->description(),
                      ExportWriter::shownInexactlyError({QStringLiteral("v")}, c.refusedRows).description());
            // A refused export has no bytes and no count to compare.
            continue;
        }
        // The description is read only when the assertion fails, which is when the optional holds
        // an error.
        ASSERT_FALSE(refused.has_value()) << refused->description().toStdString();
        // The conversion goes by length, so the bytes after a NUL are compared too.
        EXPECT_EQ(bytes.toStdString(), c.bytes.toStdString());
        EXPECT_EQ(notAsStored, c.notAsStored);
    }

    // INSERT statements of the kept literals store the very bytes.
    const QString statements
        = renderExport({"id", "v"}, rows, QueryExportFormat::insertStatements, ordersTable, keptKinds, kept);
    StatementEngine engine;
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE orders(id, v)")), QString());
    ASSERT_EQ(engine.run(statements), QString());
    // hex() shows the bytes behind the text, where reading v itself could stop at the NUL; 6F6B is
    // the plain ok of the third row.
    EXPECT_EQ(engine.column(QStringLiteral("SELECT hex(v) FROM orders ORDER BY id")),
              (QStringList{"610062", "FF41", "6F6B"}));
}

TEST(ExportWriterTest, ARefusalNamesTheFirstRowsAndCountsTheRest)
{
    QList<qint64> many;
    // Gives the twelve even numbers from 2 to 24, two more than the message lists.
    for (qint64 row = 1; row <= 12; ++row)
        many.append(row * 2);
    // The first ten rows end at 20, and 22 and 24 are the 2 more. Only the start of the sentence
    // is compared, so its ending can change without touching this test.
    EXPECT_TRUE(ExportWriter::shownInexactlyError({"a", "b"}, many)
                    .description()
                    .startsWith(QStringLiteral("Rows 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 and 2 more hold text in a, b ")));
    // A single row takes the singular wording, without a count of further rows.
    EXPECT_TRUE(ExportWriter::shownInexactlyError({"a"}, {7}).description().startsWith(QStringLiteral("Row 7 holds text in a ")));
}
