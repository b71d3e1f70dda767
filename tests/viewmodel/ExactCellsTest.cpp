/*
 * Seeds a SQLite file with awkward values, opens it through an AppViewModel, and checks what
 * pages, edits, deletes, copies and exports do with them. The checks are methods of one fixture,
 * and the TEST_F lines at the end run each of them there and again on a derived fixture that
 * changes only the connection. A check connects, selects a table, acts on the loaded page by row
 * and column, then reads the file directly to compare what is stored. When it goes on after a
 * successful write, it selects a table again so the next step starts from a fresh page.
 */
#include "FileWorkspaceTest.h"
#include "RemoteViewModelFixture.h"
#include "models/CellEditorText.h"
#include "RecordingClipboard.h"
#include "models/UserDataStore.h"
#include "sql/ExportWriter.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "sql/ValueValidator.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/Clipboard.h"
#include "support/WorkspaceTestAccess.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

// Cells whose text does not name the stored value (a NUL, bytes that are not UTF-8, BLOBs shown
// as their placeholder, text longer than the grid draws): writes must reach exactly the row the
// user saw, and copies must give the whole value. Every case runs on a local file and, through
// the helper program, on a remote one.

namespace {

using Rows = QList<QStringList>;

// Used as the target of an INSERT export, where the schema and name come out as `main`.`blanks`.
SidebarItem cellsTable(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::table};
}

// In each table the first row reads in the grid like the second one.
const char *const lookAlikes =
    "CREATE TABLE nul(v TEXT, w TEXT);"
    "INSERT INTO nul VALUES (CAST(X'610078' AS TEXT), 'first'), ('a', 'second');"
    "CREATE TABLE bad(v TEXT, w TEXT);"
    "INSERT INTO bad VALUES (CAST(X'FF' AS TEXT), 'first'), (char(65533), 'second');"
    "CREATE TABLE blob(v, w TEXT);"
    "INSERT INTO blob VALUES (X'010203', 'first'), ('<BLOB 3 bytes>', 'second');"
    "CREATE TABLE word(v, w TEXT);"
    "INSERT INTO word VALUES ('NULL', 'first'), (NULL, 'second');"
    "CREATE TABLE keyed(v TEXT PRIMARY KEY, w TEXT);"
    "INSERT INTO keyed VALUES (CAST(X'610078' AS TEXT), 'first'), ('a', 'second');"
    "CREATE TABLE bare(v TEXT PRIMARY KEY, w TEXT) WITHOUT ROWID;"
    "INSERT INTO bare VALUES (CAST(X'EE' AS TEXT), 'first'), (char(65533), 'second');"
    // Keys too big to keep with the page, of one size: nothing exact names either row.
    "CREATE TABLE bigkeys(v PRIMARY KEY) WITHOUT ROWID;"
    "INSERT INTO bigkeys VALUES (zeroblob(300)), (randomblob(300));"
    // 50,008 characters, 100,008 bytes.
    "CREATE TABLE long(id INTEGER PRIMARY KEY, body TEXT, note TEXT, data BLOB);"
    "INSERT INTO long VALUES (1, 'start' || replace(hex(zeroblob(50000)), '00', char(233)) || 'end', 'n',"
    " zeroblob(1000000)), (2, 'short', 'm', X'0A0B');";

// The checks are protected methods rather than TEST_F bodies so that the remote fixture inherits
// them unchanged. They return void because the ASSERT macros leave the method with a plain return,
// which also ends the test since its body is just the one call.
class ExactCellsTest : public FileWorkspaceTest {
protected:
    void SetUp() override
    {
        // Settings outlive a single test, so they are emptied and set again before the model is
        // built. A page size of 25 is larger than any table seeded here (the biggest has 8 rows),
        // so one page holds the whole table and page row numbers can be compared with the file's
        // rows.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 25);
        QSettings().setValue(QStringLiteral("preferences.tablePageSizeMigrated"), true);
        // The file name has to be set before connect(), because connection() reads it at that
        // moment.
        file = path(QStringLiteral("cells.sqlite"));
        SqliteFile::run(file, QString::fromUtf8(lookAlikes));
        model = std::make_unique<AppViewModel>(&store);
        // The model is given a pointer to a member of this fixture. TearDown in the base class
        // resets the model before the fixture's members are destroyed, so the clipboard outlives
        // its user.
        model->setClipboard(&clipboard);
    }

    void select(const QString &name) { selectTable(name); }

    // Reads the file itself and not the model's page, so an expectation on it shows what was
    // really stored, even when the model works through the helper program.
    Rows rows(const QString &sql) const { return SqliteFile::rows(file, sql); }
    // With no page loaded this gives an empty list, so a size assertion fails cleanly instead of
    // an empty optional being dereferenced.
    Rows pageRows() const { return model->content().tableData() ? model->content().tableData()->rows : Rows(); }

    // Each look-alike table, its content by stored bytes, and the rows after writes to row 0.
    void writesReachTheRowTheUserSaw()
    {
        ASSERT_TRUE(connect());
        const struct {
            const char *table;
            // The ORDER BY column that puts the look-alike rows in page order. bare has no rowid
            // and is ordered by its key: its first row starts with byte EE and U+FFFD is stored as
            // EF BF BD, so the first row sorts first. A first byte of FF, as in bad, would swap
            // the two.
            const char *order;
        } cases[] = {
            {"nul", "rowid"}, {"bad", "rowid"}, {"blob", "rowid"}, {"word", "rowid"},
            {"keyed", "rowid"}, {"bare", "v"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.table);
            // hex() shows what the grid text hides: in nul the rows read 610078 and 61. typeof()
            // separates the remaining pairs, such as the text 'NULL' from a real NULL in word, or
            // the BLOB from the text of its placeholder.
            const QString content = QStringLiteral("SELECT typeof(v), hex(v), w FROM %1 ORDER BY %2").arg(c.table, c.order);
            const Rows seeded = rows(content);
            ASSERT_EQ(seeded.size(), 2);
            select(c.table);
            ASSERT_EQ(pageRows().size(), 2);
            // The precondition that gives the case its meaning: if the first cells differed on the
            // page, finding the right row by its visible text would be enough.
            ASSERT_EQ(pageRows().at(0).at(0), pageRows().at(1).at(0)); // the rows read alike

            // Column 1 is w, the cell that differs between the rows. Only seeded row 0 may change;
            // a write that located its row by the visible v could hit the second row or both.
            EXPECT_TRUE(await(model->content().updateTableCell(0, 1, QStringLiteral("edited")).future()).ok()) << error().toStdString();
            Rows edited = seeded;
            edited[0][2] = QStringLiteral("edited");
            EXPECT_EQ(rows(content), edited);

            select(c.table);
            // A copy of the row as the freshly loaded page holds it, with w already 'edited'.
            // Being a copy, it stays valid whatever happens to the page during the save.
            ContentModel::RowEditOrigin origin = *model->content().rowEditOrigin(0);
            // v goes back as the page's text, unchanged. For keyed that text reads like 'a' while
            // the file holds 610078, so the check below also proves that an untouched field does
            // not overwrite its stored bytes.
            QMap<QString, QString> values{{"v", origin.row.at(0)}, {"w", "saved"}};
            // The table names are char pointers, and == on those would compare addresses;
            // string_view compares the characters.
            if (std::string_view(c.table) == "keyed" || std::string_view(c.table) == "bare") {
                // A row save locates by the key alone.
                EXPECT_TRUE(await(model->content().updateTableRow(origin, values).future()).ok()) << error().toStdString();
                edited[0][2] = QStringLiteral("saved");
                EXPECT_EQ(rows(content), edited);
            }

            select(c.table);
            await(model->content().deleteTableRow(0).future());
            EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
            // The survivor must be the second row by its bytes. Both rows read alike in v, so a
            // delete that matched on visible text could leave the wrong one or none.
            EXPECT_EQ(rows(content), Rows{seeded.at(1)});
        }
    }

    // Both kinds of write must be refused with their own message. The error is read straight after
    // each attempt, before the next one can replace it, and the file is compared at the end to
    // show that neither attempt changed a row.
    void rowsNothingExactNamesAreLeftAlone()
    {
        ASSERT_TRUE(connect());
        const QString content = QStringLiteral("SELECT hex(v) FROM bigkeys ORDER BY v");
        const Rows seeded = rows(content);
        select(QStringLiteral("bigkeys"));
        // Two equal placeholders, in a table with a single column and no rowid: the page gives
        // nothing else to tell the rows apart.
        ASSERT_EQ(pageRows(), (Rows{{"<BLOB 300 bytes>"}, {"<BLOB 300 bytes>"}}));
        EXPECT_TRUE(model->content().tableData()->isBlob(0, 0));

        await(model->content().deleteTableRow(0).future());
        EXPECT_EQ(error(), QStringLiteral("Cannot delete: this row cannot be located exactly; reload the table and try "
                                          "again."));
        EXPECT_FALSE(await(model->content().updateTableCell(0, 0, QStringLiteral("x")).future()).ok());
        EXPECT_EQ(error(), QStringLiteral("Cannot edit: this row cannot be located exactly; reload the table and try "
                                          "again."));
        EXPECT_EQ(rows(content), seeded);
    }

    // Follows one row with a 50,008-character text through display, copying and two writes. The
    // page may hold just the start of the text, yet copies must give all of it and writes to other
    // columns must not shorten it in the file.
    void longCellsAreCutAndReadWholeWhenNeeded()
    {
        ASSERT_TRUE(connect());
        const QString body = QStringLiteral("SELECT body FROM long ORDER BY id");
        const Rows stored = rows(body);
        const QString whole = stored.at(0).at(0);
        // 5 characters of 'start', 50,000 of char(233) and 3 of 'end'. hex(zeroblob(50000)) yields
        // 50,000 pairs of '00', and replace() turns each pair into one character.
        ASSERT_EQ(whole.size(), 50008);
        select(QStringLiteral("long"));
        ASSERT_EQ(pageRows().size(), 2);
        const TableData page = *model->content().tableData();
        // The first 2,000 characters here are 'start' followed by 1,995 of the repeated character.
        EXPECT_EQ(page.rows.at(0).at(1), whole.left(2000));
        EXPECT_TRUE(page.isCut(0, 1));
        EXPECT_FALSE(page.isBlob(0, 1));
        EXPECT_EQ(page.rows.at(0).at(3), QStringLiteral("<BLOB 1000000 bytes>"));
        EXPECT_TRUE(page.isBlob(0, 3));
        // Cut and BLOB are separate marks: a BLOB shown as its placeholder does not count as cut,
        // however large it is.
        EXPECT_FALSE(page.isCut(0, 3));
        EXPECT_EQ(page.rows.at(1), (QStringList{"2", "short", "m", "<BLOB 2 bytes>"}));
        EXPECT_FALSE(page.isCut(1, 1));
        EXPECT_TRUE(page.isBlob(1, 3));

        // The pairs are row and column. The texts are joined with a newline in the order given,
        // and the first must have the full 50,008 characters, not the 2,000 on the page.
        await(model->content().copyPageCells({{0, 1}, {1, 1}}).future());
        ASSERT_FALSE(clipboard.texts.isEmpty());
        EXPECT_EQ(clipboard.texts.last(), whole + QStringLiteral("\nshort"));
        // The member function passed in decides the format of the copy. copyRows gives one
        // "column: value" line per column; the cut text comes out whole while the BLOB keeps its
        // placeholder.
        await(model->content().copyPageRows({0}, &AppViewModel::copyRows).future());
        EXPECT_EQ(clipboard.texts.last(),
                  QStringLiteral("id: 1\nbody: ") + whole + QStringLiteral("\nnote: n\ndata: <BLOB 1000000 bytes>"));

        // Writes to the other columns of the row leave the cut text as it is stored.
        EXPECT_TRUE(await(model->content().updateTableCell(0, 2, QStringLiteral("cell")).future()).ok()) << error().toStdString();
        select(QStringLiteral("long"));
        const ContentModel::RowEditOrigin origin = *model->content().rowEditOrigin(0);
        // The value for body in this map is built from the page's 2,000-character start. It is
        // left as it was, so the save must skip it; writing it back would truncate the stored
        // text, which the comparison with stored would show.
        QMap<QString, QString> values = CellEditorText::rowValues(origin.columns, origin.row, origin.kinds, model->structure().tableStructure());
        values.insert(QStringLiteral("note"), QStringLiteral("row"));
        EXPECT_TRUE(await(model->content().updateTableRow(origin, values).future()).ok()) << error().toStdString();
        EXPECT_EQ(rows(body), stored);
        // 'row' has replaced the 'cell' written just before, and both BLOBs keep their lengths of
        // 1,000,000 and 2 bytes.
        EXPECT_EQ(rows(QStringLiteral("SELECT note, length(data) FROM long ORDER BY id")),
                  (Rows{{"row", "1000000"}, {"m", "2"}}));
    }

    // A text of 5,003 characters, of which the page reads 2,000: an edit of it starts from
    // all of it, and a value made from the page's start alone is refused, writing nothing.
    void editsOfALongTextStartFromAllOfIt()
    {
        // Starts with a DELETE so that it can be run again to restore both rows between cases. The
        // second text has 2,001 letters before its NUL, which puts the NUL beyond the 2,000
        // characters that a page reads.
        const QString seed = QStringLiteral(
            "DELETE FROM story; INSERT INTO story VALUES (1, replace(hex(zeroblob(5000)), '00', 'x') || 'END', 'n'),"
            " (2, replace(hex(zeroblob(2001)), '00', 'x') || CAST(X'00' AS TEXT) || 'END', 'n');");
        SqliteFile::run(file, QStringLiteral("CREATE TABLE story(id INTEGER PRIMARY KEY, t TEXT, note TEXT);") + seed);
        // hex(t) is needed beside length(t) because SQLite's length() counts a text only up to its
        // first NUL, so the second row reports 2001 and its tail would go unchecked.
        const QString check = QStringLiteral("SELECT length(t), substr(t, 1, 2), substr(t, -3), hex(t), note FROM story ORDER BY id");
        const Rows seeded = rows(check);
        ASSERT_EQ(seeded.size(), 2);
        ASSERT_EQ(seeded.at(0).mid(0, 3), (QStringList{"5003", "xx", "END"}));
        const QString storedHex = seeded.at(0).at(3);
        const QString startOnly = QStringLiteral("Cannot edit: only the start of the value of t was read; nothing was changed");
        // Reads row 0 of whatever page is loaded when it is called, so each case gets an origin
        // from its own fresh selection.
        const auto origin = [this] { return *model->content().rowEditOrigin(0); };
        // Turns an origin taken from the page into one whose cut values have been read in full.
        // The cases pass an empty column list before a row save and {1} before an edit of t alone.
        const auto whole = [this](const ContentModel::RowEditOrigin &from, QList<int> columns) {
            const Outcome<ContentModel::RowEditOrigin> read
                = await(model->content().wholeRowEditOrigin(from, columns).future());
            EXPECT_TRUE(read.ok()) << read.error.toStdString();
            return read.value;
        };
        // The row editor's starting values, with a letter typed before the text and the note as given.
        const auto saveRow = [this](const ContentModel::RowEditOrigin &from, const QStringList &row, const QString &note) {
            QMap<QString, QString> values = CellEditorText::rowValues(from.columns, row, from.kinds, model->structure().tableStructure());
            // An empty note means the case edits t by putting an 'a' in front of it; any other
            // note is saved and t goes back as the editor would have shown it.
            if (note.isEmpty())
                values.insert(QStringLiteral("t"), QStringLiteral("a") + values.value(QStringLiteral("t")));
            else
                values.insert(QStringLiteral("note"), note);
            return await(model->content().updateTableRow(from, values).future()).ok();
        };
        const auto editCell = [this](const ContentModel::RowEditOrigin &from, const QString &text) {
            return await(model->content().updateTableCell(from, 1, QStringLiteral("a") + text).future()).ok();
        };
        struct Case {
            const char *name;
            // Held as a function because it must run after the loop has reseeded the file and
            // selected the table, not while the array is being built.
            std::function<bool()> edit;
            QString error; // empty: written
            // Expected only when the edit succeeds. After a refusal the status must still be the
            // 'before' set in the loop.
            QString status;
            QStringList first; // the first row afterwards
        };
        // Adding the 'a' turns length 5003 into 5004, the first two letters 'xx' into 'ax', and
        // puts byte 61 in front of the stored hex, while the last three letters stay 'END'.
        // Refused edits expect the seeded row unchanged.
        const Case cases[] = {
            {"a row save from the page's start", [&] { return saveRow(origin(), origin().row, {}); }, startOnly, {},
             seeded.at(0)},
            {"a cell edit from the page's start", [&] { return editCell(origin(), origin().row.at(1)); }, startOnly, {},
             seeded.at(0)},
            {"a row save from the whole text",
             [&] { const auto from = whole(origin(), {}); return saveRow(from, from.editorRow(), {}); }, {},
             "Row updated", {"5004", "ax", "END", "61" + storedHex, "n"}},
            {"a cell edit from the whole text",
             [&] { const auto from = whole(origin(), {1}); return editCell(from, from.editorCell(1)); }, {},
             "1 row updated", {"5004", "ax", "END", "61" + storedHex, "n"}},
            {"a row save of another column leaves the whole text as stored",
             [&] { const auto from = whole(origin(), {}); return saveRow(from, from.editorRow(), "m"); }, {},
             "Row updated", {"5003", "xx", "END", storedHex, "m"}},
        };
        ASSERT_TRUE(connect());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SqliteFile::run(file, seed);
            select(QStringLiteral("story"));
            ASSERT_TRUE(model->content().tableData()->isCut(0, 1));
            // Clearing the error and planting a known status keeps messages from the previous case
            // from satisfying the checks below.
            model->setErrorMessage(std::nullopt);
            model->setStatusMessage(QStringLiteral("before"));
            EXPECT_EQ(c.edit(), c.error.isEmpty());
            EXPECT_EQ(error(), c.error);
            EXPECT_EQ(model->statusMessage(), c.error.isEmpty() ? c.status : QStringLiteral("before"));
            // The second row is compared as well, so an edit that reached beyond row 0 would fail
            // here.
            EXPECT_EQ(rows(check), (Rows{c.first, seeded.at(1)}));
        }

        // A text holding a NUL cannot be put in a field whole: no editor starts from it.
        SqliteFile::run(file, seed);
        select(QStringLiteral("story"));
        // The cell is cut after 2,000 letters, so the page itself holds no sign of the NUL. It
        // comes to light when the whole value is read, which is why the refusal is expected from
        // wholeRowEditOrigin.
        ASSERT_TRUE(model->content().tableData()->isCut(1, 1));
        const Outcome<ContentModel::RowEditOrigin> refused
            = await(model->content().wholeRowEditOrigin(*model->content().rowEditOrigin(1)).future());
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(error(), ContentModel::notTextMessage(QStringLiteral("t")));
        EXPECT_EQ(rows(check), seeded);
    }

    // The bound falls on characters, never inside one: a character of four bytes (two UTF-16
    // units), one U+FFFD per byte that is not UTF-8, exactly the limit and one past it.
    void cellsAreCutAtTheCharacterLimit()
    {
        // v is declared without a type so that texts, NULL and BLOBs keep the type they are
        // inserted with. The ids are assigned 1 to 8 in insertion order, matching the order of the
        // expected list.
        SqliteFile::run(file, QStringLiteral(
                                  "CREATE TABLE edges(id INTEGER PRIMARY KEY, v);"
                                  "INSERT INTO edges(v) VALUES"
                                  " (replace(hex(zeroblob(2000)), '00', 'x')),"
                                  " (replace(hex(zeroblob(2001)), '00', 'x')),"
                                  " (replace(hex(zeroblob(2001)), '00', char(128512))),"
                                  " ((WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2001)"
                                  "   SELECT group_concat(CAST(X'FF' AS TEXT), '') FROM c)),"
                                  " (CAST(X'FFFF' AS TEXT)),"
                                  " ('NULL'), (NULL), (X'0102');"));
        ASSERT_TRUE(connect());
        select(QStringLiteral("edges"));
        const TableData page = *model->content().tableData();
        ASSERT_EQ(page.rows.size(), 8);
        const QString fffd(QChar::ReplacementCharacter);
        // The same character as char(128512) in the seed. It takes two QChars, so the 2,000
        // characters expected on the page are 4,000 QChars; a limit counted in QChars would keep
        // just 1,000 of them.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        const struct {
            QString text;
            // Empty when the shown text stands for the value exactly. Otherwise the first flag
            // marks a BLOB, the second a cut text, and the last field is an SQL literal giving the
            // exact value, left empty for the cut cells. The text 'NULL' needs such a literal
            // because a real NULL is shown by the same word.
            std::optional<InexactCell> inexact;
        } expected[] = {
            {QString(2000, QLatin1Char('x')), std::nullopt},
            {QString(2000, QLatin1Char('x')), InexactCell{false, true, {}}},
            {emoji.repeated(2000), InexactCell{false, true, {}}},
            {fffd.repeated(2000), InexactCell{false, true, {}}},
            {fffd + fffd, InexactCell{false, false, QStringLiteral("CAST(X'FFFF' AS TEXT)")}},
            {QStringLiteral("NULL"), InexactCell{false, false, QStringLiteral("'NULL'")}},
            {QStringLiteral("NULL"), std::nullopt},
            {QStringLiteral("<BLOB 2 bytes>"), InexactCell{true, false, QStringLiteral("X'0102'")}},
        };
        for (int row = 0; row < 8; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(page.rows.at(row).at(1), expected[row].text);
            // inexactCell gives a null pointer for a cell that has no entry. It is turned into an
            // optional so that absence and content are compared in one step.
            const InexactCell *cell = page.inexactCell(row, 1);
            EXPECT_EQ(cell ? std::optional(*cell) : std::nullopt, expected[row].inexact);
        }
    }

    // An empty text is a value of its own: it must never read, copy, export or be located as
    // NULL, the text 'NULL', or an empty BLOB, beside each of them and beside a cut cell.
    void emptyTextStaysEmptyText()
    {
        SqliteFile::run(file, QStringLiteral(
                                  "CREATE TABLE blanks(id INTEGER PRIMARY KEY, v, w TEXT);"
                                  "INSERT INTO blanks VALUES (1, '', 'empty'), (2, NULL, 'null'), (3, 'NULL', 'word'),"
                                  " (4, X'', 'zero blob'), (5, replace(hex(zeroblob(2001)), '00', 'y'), 'cut');"
                                  "CREATE TABLE blankkey(k TEXT PRIMARY KEY, w TEXT);"
                                  "INSERT INTO blankkey VALUES ('', 'first'), ('k', 'second');"
                                  "CREATE TABLE loose(v TEXT, w TEXT);"
                                  "INSERT INTO loose VALUES ('', ''), (NULL, NULL);"));
        ASSERT_TRUE(connect());
        select(QStringLiteral("blanks"));
        const TableData page = *model->content().tableData();
        ASSERT_EQ(page.rows.size(), 5);
        const QString fifth(2000, QLatin1Char('y'));
        // The first two rows have no inexact entry, so '' and NULL are told apart by their page
        // text alone: empty against the word NULL.
        const struct {
            QString text;
            std::optional<InexactCell> inexact;
        } expected[] = {
            {QString(), std::nullopt},
            {QStringLiteral("NULL"), std::nullopt},
            {QStringLiteral("NULL"), InexactCell{false, false, QStringLiteral("'NULL'")}},
            {QStringLiteral("<BLOB 0 bytes>"), InexactCell{true, false, QStringLiteral("X''")}},
            {fifth, InexactCell{false, true, {}}},
        };
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(page.rows.at(row).at(1), expected[row].text);
            // Qt treats a null QString and an empty one as equal, so the comparison above cannot
            // tell them apart. The stored empty text must arrive as an empty string that is not
            // null.
            EXPECT_FALSE(page.rows.at(row).at(1).isNull() && row == 0);
            const InexactCell *cell = page.inexactCell(row, 1);
            EXPECT_EQ(cell ? std::optional(*cell) : std::nullopt, expected[row].inexact);
        }

        // The page's exports and copies keep the empty text empty.
        const QList<QStringList> first{page.rows.at(0)};
        // Renders just the first row. The kinds and inexact cells are picked with the same row
        // number, so they describe the row in first. The target names the table for INSERT
        // statements, and CSV is rendered without one.
        const auto rendered = [&](QueryExportFormat format, const std::optional<SidebarItem> &target) {
            return renderExport(page.columns, first, format, target, page.cellKindsOf({0}), page.inexactCellsOf({0}))
                .toStdString();
        };
        EXPECT_EQ(rendered(QueryExportFormat::insertStatements, cellsTable(QStringLiteral("blanks"))),
                  "INSERT INTO `main`.`blanks` (`id`, `v`, `w`) VALUES (1, '', 'empty');");
        EXPECT_EQ(rendered(QueryExportFormat::csv, std::nullopt), "\"id\",\"v\",\"w\"\n\"1\",\"\",\"empty\"");
        // The copy must match the CSV export of the same row character for character.
        await(model->content().copyPageRows({0}, &AppViewModel::copyRowsAsCSV).future());
        ASSERT_FALSE(clipboard.texts.isEmpty());
        EXPECT_EQ(clipboard.texts.last().toStdString(), "\"id\",\"v\",\"w\"\n\"1\",\"\",\"empty\"");

        // The row editor hands the empty text back as it is: an untouched save leaves it stored.
        const QString content = QStringLiteral("SELECT id, typeof(v), quote(v), w FROM blanks ORDER BY id");
        // quote(v) gives a different text for each neighbour: '' for the empty text, NULL for
        // null, 'NULL' for the word and X'' for the empty BLOB.
        const Rows seeded = rows(content);
        const ContentModel::RowEditOrigin origin = *model->content().rowEditOrigin(0);
        QMap<QString, QString> values = CellEditorText::rowValues(origin.columns, origin.row, origin.kinds, model->structure().tableStructure());
        EXPECT_EQ(values.value(QStringLiteral("v")), QString());
        values.insert(QStringLiteral("w"), QStringLiteral("saved"));
        EXPECT_TRUE(await(model->content().updateTableRow(origin, values).future()).ok()) << error().toStdString();
        Rows edited = seeded;
        edited[0][3] = QStringLiteral("saved");
        EXPECT_EQ(rows(content), edited);

        // Rows located by an empty key, or (no key) by empty cells, are edited and deleted.
        select(QStringLiteral("blankkey"));
        ASSERT_EQ(pageRows().at(0), (QStringList{QString(), QStringLiteral("first")}));
        EXPECT_TRUE(await(model->content().updateTableCell(0, 1, QStringLiteral("edited")).future()).ok()) << error().toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT quote(k), w FROM blankkey ORDER BY k")),
                  (Rows{{"''", "edited"}, {"'k'", "second"}}));
        select(QStringLiteral("blankkey"));
        await(model->content().deleteTableRow(0).future());
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        // Just the row with key 'k' may remain, so the empty key was matched as a value and not
        // dropped from the condition.
        EXPECT_EQ(rows(QStringLiteral("SELECT k FROM blankkey")), Rows{{"k"}});

        select(QStringLiteral("loose"));
        // The two rows differ only in empty against NULL. Deleting row 0 must leave the NULL row,
        // so treating the two as the same would show up in the last check.
        ASSERT_EQ(pageRows(), (Rows{{QString(), QString()}, {"NULL", "NULL"}}));
        await(model->content().deleteTableRow(0).future());
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT quote(v), quote(w) FROM loose")), (Rows{{"NULL", "NULL"}}));
    }

    RecordingClipboard clipboard;
};

// Puts the same fixture on top of a remote server. SetUp still seeds the file directly, and the
// checks still read it directly; what changes is how the model reaches it.
class RemoteExactCellsTest : public RemoteServerTest<ExactCellsTest> {
protected:
    // Called from connect(), by which time SetUp has filled in file.
    SavedConnection connection() override { return remoteConnection(file); }
};

} // namespace

// Each TEST_F gets a new fixture and a newly seeded file, so the writes of one check cannot affect
// another. A new check needs a line here and one among the remote tests below.
TEST_F(ExactCellsTest, WritesReachTheRowTheUserSaw) { writesReachTheRowTheUserSaw(); }
TEST_F(ExactCellsTest, RowsNothingExactNamesAreLeftAlone) { rowsNothingExactNamesAreLeftAlone(); }
TEST_F(ExactCellsTest, LongCellsAreCutAndReadWholeWhenNeeded) { longCellsAreCutAndReadWholeWhenNeeded(); }
TEST_F(ExactCellsTest, EditsOfALongTextStartFromAllOfIt) { editsOfALongTextStartFromAllOfIt(); }

TEST_F(ExactCellsTest, CellsAreCutAtTheCharacterLimit) { cellsAreCutAtTheCharacterLimit(); }
TEST_F(ExactCellsTest, EmptyTextStaysEmptyText) { emptyTextStaysEmptyText(); }

TEST_F(RemoteExactCellsTest, CellsAreCutAtTheCharacterLimit) { cellsAreCutAtTheCharacterLimit(); }
TEST_F(RemoteExactCellsTest, EmptyTextStaysEmptyText) { emptyTextStaysEmptyText(); }
TEST_F(RemoteExactCellsTest, WritesReachTheRowTheUserSaw) { writesReachTheRowTheUserSaw(); }
TEST_F(RemoteExactCellsTest, RowsNothingExactNamesAreLeftAlone) { rowsNothingExactNamesAreLeftAlone(); }
TEST_F(RemoteExactCellsTest, LongCellsAreCutAndReadWholeWhenNeeded) { longCellsAreCutAndReadWholeWhenNeeded(); }
TEST_F(RemoteExactCellsTest, EditsOfALongTextStartFromAllOfIt) { editsOfALongTextStartFromAllOfIt(); }
