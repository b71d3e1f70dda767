/*
 * Calls the view model's copy methods and checks the exact text that reaches the clipboard and the
 * status line that follows. A recording clipboard collects the texts in a list, so a test sees
 * both what was copied and how often. Cell, row, CSV and JSON copies are complete when the call
 * returns, whereas INSERT copies return a task that must be awaited before anything is checked.
 */
#include "ConnectedViewModelFixture.h"
#include "RecordingClipboard.h"
#include "models/TindleError.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The database and item names reappear as the quoted target `main`.`people` in the expected INSERT
// statements.
const SidebarItem peopleTable{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table};
const SidebarItem peopleView{QStringLiteral("main"), QStringLiteral("adults"), SidebarItem::Kind::view};

// The copies of rows as INSERT statements read the target table's columns first, so the view
// model is connected to a file holding it.
class ClipboardCopiesTest : public ViewModelTesting::ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("people.sqlite"), QStringLiteral("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT);"
                                                              "CREATE VIEW adults AS SELECT * FROM people;"));
        connect();
        vm = model.get();
        vm->setClipboard(&clipboard);
        // A marker set last: tests of copies that must not report anything expect to find it
        // unchanged.
        vm->setStatusMessage(QStringLiteral("before"));
    }

    RecordingClipboard clipboard;
    // Borrowed from the fixture's `model`, which owns the view model.
    AppViewModel *vm = nullptr;
};

// One row of the table-driven test below. `copy` receives the view model as its argument, so the
// lambdas need no capture; `text` is the whole clipboard text expected, not a part of it.
struct CopyCase {
    const char *name;
    std::function<void(AppViewModel &)> copy;
    QString text;
    QString status;
};

const QStringList columns{"id", "name"};
// The quotes and the comma make each format's escaping visible: CSV doubles the quotes, JSON puts
// a backslash before them, and an INSERT literal in single quotes leaves them alone.
const QList<QStringList> oneRow{{"1", "Ann \"A\", Jr"}};
// The second name is the text NULL. No cell kinds are passed with these rows, so the INSERT copy
// writes it as the keyword NULL, while CSV and JSON keep it as quoted text.
const QList<QStringList> twoRows{{"1", "Ann"}, {"2", "NULL"}};

} // namespace

TEST_F(ClipboardCopiesTest, PutsOneTextOnTheClipboardAndReports)
{
    // Line breaks separate cells and do not end them: the last break in "a\nNULL\n" stands before
    // the empty third cell. The number given to `copyCellText` affects only the status, so "x\ty"
    // is copied unchanged with 1 and with 2. A row longer than the column list loses its surplus
    // cells, here "extra". Copying no rows still replaces the clipboard's text and reports 0 rows.
    const CopyCase cases[] = {
        {"one cell is its bare text", [](AppViewModel &m) { m.copyCells({"a\tb"}); }, "a\tb", "Copied cell"},
        {"cells go one per line", [](AppViewModel &m) { m.copyCells({"a", "NULL", ""}); }, "a\nNULL\n",
         "Copied 3 cells"},
        {"a prepared text of one cell", [](AppViewModel &m) { m.copyCellText("x\ty", 1); }, "x\ty", "Copied cell"},
        {"a prepared text of several cells", [](AppViewModel &m) { m.copyCellText("x\ty", 2); }, "x\ty",
         "Copied 2 cells"},
        {"one row as name: value lines", [](AppViewModel &m) { m.copyRows(columns, oneRow); },
         "id: 1\nname: Ann \"A\", Jr", "Copied row"},
        {"rows separated by an empty line", [](AppViewModel &m) { m.copyRows(columns, twoRows); },
         "id: 1\nname: Ann\n\nid: 2\nname: NULL", "Copied 2 rows"},
        {"only the cells that have a column name", [](AppViewModel &m) { m.copyRows({"id"}, {{"1", "extra"}}); },
         "id: 1", "Copied row"},
        {"no rows", [](AppViewModel &m) { m.copyRows(columns, {}); }, "", "Copied 0 rows"},
        {"one row as CSV", [](AppViewModel &m) { m.copyRowsAsCSV(columns, oneRow); },
         "\"id\",\"name\"\n\"1\",\"Ann \"\"A\"\", Jr\"", "Copied row as CSV"},
        {"rows as CSV", [](AppViewModel &m) { m.copyRowsAsCSV(columns, twoRows); },
         "\"id\",\"name\"\n\"1\",\"Ann\"\n\"2\",\"NULL\"", "Copied 2 rows as CSV"},
        {"one row as a JSON object", [](AppViewModel &m) { m.copyRowsAsJSON(columns, oneRow); },
         "{\n  \"id\" : \"1\",\n  \"name\" : \"Ann \\\"A\\\", Jr\"\n}", "Copied row as JSON"},
        {"rows as a JSON array", [](AppViewModel &m) { m.copyRowsAsJSON(columns, twoRows); },
         "[\n  {\n    \"id\" : \"1\",\n    \"name\" : \"Ann\"\n  },\n  {\n    \"id\" : \"2\",\n    \"name\" : \"NULL\"\n  }\n]",
         "Copied 2 rows as JSON"},
        {"no rows as an empty JSON array", [](AppViewModel &m) { m.copyRowsAsJSON(columns, {}); }, "[\n\n]",
         "Copied 0 rows as JSON"},
        {"one INSERT statement", [](AppViewModel &m) { await(m.copyRowsAsInsert(columns, oneRow, peopleTable).future()); },
         "INSERT INTO `main`.`people` (`id`, `name`) VALUES ('1', 'Ann \"A\", Jr');", "Copied INSERT statement"},
        {"INSERT statements with NULL",
         [](AppViewModel &m) { await(m.copyRowsAsInsert(columns, twoRows, peopleTable).future()); },
         "INSERT INTO `main`.`people` (`id`, `name`) VALUES ('1', 'Ann');\n"
         "INSERT INTO `main`.`people` (`id`, `name`) VALUES ('2', NULL);",
         "Copied 2 INSERT statements"},
    };
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the comparison with a one-element list also shows that the
        // copy set the clipboard exactly once.
        clipboard.texts.clear();
        c.copy(*vm);
        EXPECT_EQ(clipboard.texts, QStringList{c.text});
        // The status is not reset between cases, but neighbouring cases expect different texts, so
        // a copy that failed to report would still be noticed.
        EXPECT_EQ(vm->statusMessage(), c.status);
    }
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
}

TEST_F(ClipboardCopiesTest, CopiesOfNothingDoNothing)
{
    vm->copyCells({});
    // A count of zero or less means nothing was selected, even though the text is not empty. This
    // differs from `copyRows` without rows, which does report.
    vm->copyCellText(QStringLiteral("x"), 0);
    vm->copyCellText(QStringLiteral("x"), -1);
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
}

TEST_F(ClipboardCopiesTest, AFailedInsertCopyIsRefusedAndLeavesClipboardAndStatus)
{
    const QString noTarget = QStringLiteral("Select a table target before exporting INSERT statements.");
    // A view and a missing target are refused with the same message. The BLOB case has a valid
    // table and is refused for its cell's text, since the placeholder would otherwise be stored as
    // data.
    const struct {
        const char *name;
        QStringList columns;
        QList<QStringList> rows;
        std::optional<SidebarItem> target;
        QString error;
    } cases[] = {
        {"a view", columns, twoRows, peopleView, noTarget},
        {"no target", columns, twoRows, std::nullopt, noTarget},
        {"no columns", {}, twoRows, peopleTable, QStringLiteral("There are no columns available to export.")},
        {"a BLOB shown as its size", {"id", "photo"}, {{"1", "<BLOB 20 bytes>"}}, peopleTable,
         QStringLiteral("Row 1 shows only the size of a BLOB in column photo (<BLOB 20 bytes>). INSERT statements "
                        "would store that text instead of the data; export the whole table to write BLOB values.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome<> copied = await(vm->copyRowsAsInsert(c.columns, c.rows, c.target).future());
        EXPECT_EQ(copied.kind, OutcomeKind::failed);
        EXPECT_EQ(copied.error, c.error);
    }
    // Checked once after all the cases, as nothing in the loop resets the clipboard or the status:
    // a single refused copy that touched either would show here.
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
    // The refusal travels only in the returned outcome; the view model's own error message stays
    // unset.
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
}

TEST_F(ClipboardCopiesTest, WithoutAClipboardNothingIsReported)
{
    // With no clipboard set, a copy has nowhere to put its text, so the status must not claim that
    // something was copied.
    vm->setClipboard(nullptr);
    vm->copyCells({"a"});
    vm->copyRowsAsCSV(columns, twoRows);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
}
