/*
 * Drives the query view against a real SQLite file and checks what result edits, copies and
 * exports leave in the database, on the clipboard and on disk. A test usually runs a statement
 * with show(), which returns once the result is there and the check of its source has finished,
 * then calls one of the view's actions and waits for it. Questions, save panels and sheets go to a
 * scripted prompter, whose answers are queued before the action that asks. Database outcomes are
 * read back through SqliteFile and not from the grid, so a change that is merely displayed does
 * not pass.
 */
#include "viewmodel/RecordingClipboard.h"
#include "support/WorkspaceTestAccess.h"
#include "views/ScriptedPrompter.h"

#include "models/SettingsService.h"
#include "models/UserDataStore.h"
#include "sql/ExportWriter.h"
#include "support/TempFolder.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/RowEditorSheet.h"
#include "views/grid/ContextMenuTableView.h"
#include "views/grid/DataGridTableModel.h"
#include "views/grid/NativeDataGrid.h"
#include "views/query/QueryEditorView.h"
#include "views/query/QueryHistoryView.h"
#include "views/query/QueryInsertExportTargetSheet.h"
#include "views/query/SQLEditor.h"
#include "views/workspace/ConnectedTab.h"

#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A workspace over a real file with a keyed table, its query view showing the result of one
// statement.
class QueryResultActionsTest : public TempFolderTest {
protected:
    // Builds from the bottom up: the file, the connection, the clipboard and active tab, and last
    // the view over the connected view model. If connecting fails, the fatal assertion returns
    // before the view exists, and GoogleTest then skips the test body, so no test meets a null
    // view.
    void SetUp() override
    {
        file = path(QStringLiteral("people.sqlite"));
        // Row 3 keeps the text 'a  b' in an INTEGER column, because SQLite's affinity converts
        // only text that reads as a number. That cell gives the tests text under a numeric type
        // and two spaces in a row. The owner column of pets is declared without a foreign key, so
        // edits of people never touch pets.
        SqliteFile::run(file, QStringLiteral("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, age INTEGER);"
                                             "INSERT INTO people VALUES (1, 'Ann', 30), (2, 'Bo', 41), (3, 'Cy', 'a  b');"
                                             "CREATE TABLE pets(id INTEGER PRIMARY KEY, owner INTEGER, kind TEXT);"
                                             "INSERT INTO pets VALUES (1, 1, 'cat');"));
        SavedConnection connection;
        connection.filePath = file;
        await(vm.connectTo(connection).future());
        ASSERT_TRUE(vm.isConnected());
        vm.setClipboard(&clipboard);
        vm.setActiveTab(ContentTab::query);
        view = std::make_unique<QueryEditorView>(&vm);
        view->resize(900, 700);
        view->show();
    }

    // Runs the statement and waits until its result is shown and its source settled.
    void show(const QString &sql)
    {
        view->editor()->setText(sql);
        view->runButton()->click();
        // The selected tab is fetched anew at each poll, since its result arrives while events are
        // processed. The source check is awaited too because tests read provenSource() straight
        // after this helper. A timeout ends this helper with a fatal failure, but the calling test
        // carries on.
        ASSERT_TRUE(spinUntil([this] {
            const QueryTab tab = vm.query().queryTabs().at(*vm.query().selectedQueryTabIndex());
            return !vm.isRunningQuery() && tab.result.has_value() && view->sourceProof().isFinished();
        }));
    }

    // Reads the file itself, ordered by id, so list index 1 is the row with id 2 and [1][2] is
    // Bo's age.
    QList<QStringList> people() const
    {
        return SqliteFile::rows(file, QStringLiteral("SELECT id, name, age FROM people ORDER BY id"));
    }

    QString file;
    // Members are destroyed in reverse order of declaration, and that order is needed: the view
    // goes first, while the view model, clipboard and prompter it works with still exist, and the
    // view model goes before the store it points to.
    UserDataStore store;
    AppViewModel vm{&store};
    RecordingClipboard clipboard;
    ScriptedPrompter prompter;
    std::unique_ptr<QueryEditorView> view;
};

// An inline edit of a proven result writes that one cell of that one row; an unchanged text,
// or a column the table does not have, writes nothing.
TEST_F(QueryResultActionsTest, InlineEditWritesOneRow)
{
    // The fourth column is computed, so the result mixes three columns of people with one that has
    // no place to be written to, while the source still counts as proven.
    show(QStringLiteral("SELECT id, name, age, age + 1 AS older FROM people"));
    ASSERT_TRUE(view->provenSource().has_value());
    const QList<QStringList> before = people();

    // Row 1 is Bo with age 41. The first call passes the text already there and the second aims at
    // the computed column, so neither may change the file.
    await(view->saveInlineCellEdit(1, 2, QStringLiteral("41")).future());
    await(view->saveInlineCellEdit(1, 3, QStringLiteral("99")).future());
    EXPECT_EQ(people(), before);

    // The same cell with a different text does write. The whole table is compared, so a change to
    // a neighbouring row or column would fail as well, and the inspector must have stayed closed
    // throughout.
    await(view->saveInlineCellEdit(1, 2, QStringLiteral("42")).future());
    QList<QStringList> expected = before;
    expected[1][2] = QStringLiteral("42");
    EXPECT_EQ(people(), expected);
    EXPECT_FALSE(view->inspectedResultRow().has_value());
}

// An edit of a key another table refers to with an ON UPDATE action asks first: Cancel writes
// nothing, Change writes the edit, and the status names what the key's action changed. A
// column nothing refers to is written without a question.
TEST_F(QueryResultActionsTest, AnEditOfAReferredKeyAsksFirst)
{
    // The reference names no column, so SQLite ties pid to the primary key of people. The single
    // row refers to Ann, id 1.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE pals(pid REFERENCES people ON UPDATE CASCADE);"
                                         "INSERT INTO pals VALUES (1);"));
    const QString pals = QStringLiteral("SELECT pid FROM pals");
    show(QStringLiteral("SELECT id, name FROM people ORDER BY id"));
    ASSERT_TRUE(view->provenSource().has_value());
    const QList<QStringList> before = people();

    // Row 0, column 0 is Ann's id. After Cancel both tables have to be as before: id 1 in people
    // and pid 1 in pals.
    prompter.questionAnswers = {QStringLiteral("Cancel")};
    await(view->saveInlineCellEdit(0, 0, QStringLiteral("7")).future());
    ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Change a value other rows refer to?")});
    EXPECT_EQ(prompter.questions.first().message,
              QStringLiteral("Rows of pals that refer to it are changed to match."));
    EXPECT_EQ(people(), before);
    EXPECT_EQ(SqliteFile::rows(file, pals), QList<QStringList>{{QStringLiteral("1")}});

    // The same edit is repeated with the other answer. Ann moves from id 1 to 7 and the cascade
    // takes pid from 1 to 7 with her, which shows that foreign keys are enforced on the connection
    // that writes.
    prompter.questionAnswers = {QStringLiteral("Change")};
    await(view->saveInlineCellEdit(0, 0, QStringLiteral("7")).future());
    EXPECT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(SqliteFile::rows(file, pals), QList<QStringList>{{QStringLiteral("7")}});
    const QString seven = QStringLiteral("SELECT name FROM people WHERE id = 7");
    EXPECT_EQ(SqliteFile::rows(file, seven), QList<QStringList>{{QStringLiteral("Ann")}});
    EXPECT_EQ(vm.statusMessage(), QStringLiteral("Row updated (referring rows of pals changed)"));

    // The name is not a key, so the number of questions stays at two and the status drops its part
    // about referring rows. The result row already has to stand for id 7, since the edit is found
    // under that id.
    await(view->saveInlineCellEdit(0, 1, QStringLiteral("Ann2")).future());
    EXPECT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(SqliteFile::rows(file, seven), QList<QStringList>{{QStringLiteral("Ann2")}});
    EXPECT_EQ(vm.statusMessage(), QStringLiteral("Row updated"));
}

// Without a single proven source table an edit writes nothing and shows the row read-only.
TEST_F(QueryResultActionsTest, UnprovenResultOpensTheInspector)
{
    // Each aggregate takes its value from the whole table, 3 from the ids and 'Cy' from the names,
    // so the one result row stands for no single row that an edit could be written to.
    show(QStringLiteral("SELECT max(id) AS top, max(name) AS last FROM people"));
    EXPECT_FALSE(view->provenSource().has_value());
    const QList<QStringList> before = people();
    await(view->saveInlineCellEdit(0, 1, QStringLiteral("Zed")).future());
    EXPECT_EQ(people(), before);
    EXPECT_EQ(view->inspectedResultRow(), (QStringList{QStringLiteral("3"), QStringLiteral("Cy")}));
}

// Decides by column type and by content which cells need the separate editor. An INTEGER column is
// edited in place, yet its 'a  b' cell is not, because the grid shows it with the spaces joined
// and an edit of that display would lose one. Positions outside the three rows and three columns
// answer false instead of failing.
TEST_F(QueryResultActionsTest, ExternalEditorForTextAndReshapedCells)
{
    show(QStringLiteral("SELECT id, name, age FROM people"));
    struct Case {
        const char *name;
        int row, column;
        bool external;
    } cases[] = {
        {"integer column", 0, 2, false},
        {"text column", 0, 1, true},
        {"cell shown with its spaces joined", 2, 2, true},
        {"row outside the page", 7, 1, false},
        {"column outside the result", 0, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->usesExternalCellEditor(c.row, c.column), c.external);
    }
}

// Copies take the stored cells; INSERT statements never guess a target table.
TEST_F(QueryResultActionsTest, CopiesTakeStoredCells)
{
    show(QStringLiteral("SELECT id, name, age FROM people"));
    // The two cells span rows 0 to 2 and columns 0 to 1, and the copy fills that whole rectangle.
    // Cells that were not selected stay empty: "1" and a tab, then a lone tab, then a tab and
    // "Cy". The status counts the two selected cells and not the six positions.
    view->copySelectedResultCells({{0, 0}, {2, 1}});
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("1\t\n\t\n\tCy"));
    EXPECT_EQ(vm.statusMessage(), QStringLiteral("Copied 2 cells"));
    // The copied text has both spaces, so it comes from the stored value and not from what the
    // grid draws.
    view->copyResultCell(2, 2);
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("a  b"));
    await(view->copyResultRowsAsInsert({0}).future());
    EXPECT_TRUE(clipboard.texts.last().startsWith(QStringLiteral("INSERT INTO")));
    EXPECT_FALSE(view->exportErrorMessage().has_value());

    // Constants have no source table. The clipboard is emptied first so that the INSERT text left
    // by the copy above cannot be mistaken for output of this one.
    show(QStringLiteral("SELECT 1 AS a, 2 AS b"));
    clipboard.texts.clear();
    await(view->copyResultRowsAsInsert({0}).future());
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_EQ(view->exportErrorMessage(), QStringLiteral("Select a table target before exporting INSERT statements."));
    ASSERT_FALSE(prompter.questions.isEmpty());
    EXPECT_EQ(prompter.questions.last().title, QStringLiteral("Export Failed"));
}

// The editors of a writable row save through the proven source; a row that cannot be written
// back opens the inspector instead.
TEST_F(QueryResultActionsTest, EditorsSaveOneRowOrFallBackToTheInspector)
{
    show(QStringLiteral("SELECT id, name, age FROM people"));
    await(view->openResultCellEditor(1, 1).future());
    ASSERT_EQ(prompter.sheets.size(), 1);
    auto *cellSheet = qobject_cast<FocusedCellEditorSheet *>(prompter.sheets.last().data());
    ASSERT_NE(cellSheet, nullptr);
    EXPECT_EQ(cellSheet->editor()->toPlainText(), QStringLiteral("Bo"));
    // Selecting everything makes the typed text replace "Bo"; without it the letters would be
    // inserted next to the old name.
    cellSheet->editor()->selectAll();
    QTest::keyClicks(cellSheet->editor(), QStringLiteral("Bea"));
    // Taken before the submit, so the expectation is the old table with one cell changed.
    QList<QStringList> expected = people();
    expected[1][1] = QStringLiteral("Bea");
    await(cellSheet->submit().future());
    EXPECT_EQ(people(), expected);

    show(QStringLiteral("SELECT id, name, age FROM people"));
    await(view->openResultRowEditor(0, 2).future());
    ASSERT_EQ(prompter.sheets.size(), 2);
    auto *rowSheet = qobject_cast<RowEditorSheet *>(prompter.sheets.last().data());
    ASSERT_NE(rowSheet, nullptr);
    // The second argument of openResultRowEditor is a result column, and index 2 becomes the field
    // name "age" to scroll to. The sheet is only looked at here and never submitted.
    EXPECT_EQ(rowSheet->scrollTarget(), QStringLiteral("age"));
    EXPECT_EQ(rowSheet->values().value(QStringLiteral("name")), QStringLiteral("Ann"));

    // Without id in the result no row of people can be addressed by its key, so neither editor may
    // open. Passing no column is allowed for the row editor.
    show(QStringLiteral("SELECT name, age FROM people"));
    await(view->openResultRowEditor(0, std::nullopt).future());
    await(view->openResultCellEditor(0, 1).future());
    // Both fall back to the read-only inspector.
    ASSERT_EQ(prompter.sheets.size(), 4);
    // The sheets are told apart by their meta-object class name, which needs no declaration of the
    // inspector class here.
    EXPECT_STREQ(prompter.sheets.at(2)->metaObject()->className(), "QueryRowInspectorSheet");
    EXPECT_STREQ(prompter.sheets.at(3)->metaObject()->className(), "QueryRowInspectorSheet");
    EXPECT_EQ(view->inspectedResultRow(), (QStringList{QStringLiteral("Ann"), QStringLiteral("30")}));
}

// The result editors start from SQL NULL (empty, under the "NULL" placeholder), the text 'NULL'
// (itself) and '' (empty) apart; left alone they write nothing, and a mixed-break text edited
// at its start keeps every break.
TEST_F(QueryResultActionsTest, ResultEditorsStartFromEachValueAsStored)
{
    // Row 1 holds the three values that are easily confused. Row 2 holds one text with three kinds
    // of line break: CR LF after a, LF after b and CR after c.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE notes(id INTEGER PRIMARY KEY, a TEXT, b TEXT, c TEXT);"
                                         "INSERT INTO notes VALUES (1, 'NULL', NULL, ''),"
                                         " (2, 'a' || char(13, 10) || 'b' || char(10) || 'c' || char(13) || 'd', 'x', 'y');"));
    // The table was created after SetUp had connected, so the objects of main are loaded before
    // the query is run.
    await(WorkspaceTestAccess::loadObjects(vm, QStringLiteral("main")).future());
    // quote() keeps the three apart in plain text: SQL NULL reads NULL, the text reads 'NULL' with
    // its quotes, and the empty text reads as two quotes.
    const QString check = QStringLiteral("SELECT quote(a), quote(b), quote(c) FROM notes WHERE id = 1");
    const QList<QStringList> before = SqliteFile::rows(file, check);
    show(QStringLiteral("SELECT id, a, b, c FROM notes ORDER BY id"));
    ASSERT_TRUE(view->provenSource().has_value());

    await(view->openResultRowEditor(0, std::nullopt).future());
    auto *rowSheet = qobject_cast<RowEditorSheet *>(prompter.sheets.last().data());
    ASSERT_NE(rowSheet, nullptr);
    // Only b and c start equally empty, and the placeholder is what separates them. Field a has
    // the placeholder as well, but Qt shows one only while the editor is empty, so its own text is
    // what appears.
    const struct {
        const char *field;
        QString text, placeholder;
    } fields[] = {{"a", QStringLiteral("NULL"), QStringLiteral("NULL")},
                  {"b", QString(), QStringLiteral("NULL")},
                  {"c", QString(), QString()}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        auto *editor = qobject_cast<QPlainTextEdit *>(rowSheet->fieldInput(QString::fromLatin1(f.field)));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->toPlainText(), f.text);
        EXPECT_EQ(editor->placeholderText(), f.placeholder);
    }
    // Submitting untouched fields must not turn the NULL of b into an empty text, nor the text
    // 'NULL' of a into SQL NULL.
    await(rowSheet->submit().future());
    EXPECT_EQ(SqliteFile::rows(file, check), before);

    // Columns 1 and 2 are a and b. The cell sheet, unlike the row sheet, sets the placeholder only
    // for the value that is SQL NULL.
    for (const int column : {1, 2}) {
        SCOPED_TRACE(column);
        await(view->openResultCellEditor(0, column).future());
        auto *cellSheet = qobject_cast<FocusedCellEditorSheet *>(prompter.sheets.last().data());
        ASSERT_NE(cellSheet, nullptr);
        EXPECT_EQ(cellSheet->editor()->toPlainText(), column == 1 ? QStringLiteral("NULL") : QString());
        EXPECT_EQ(cellSheet->editor()->placeholderText(), column == 1 ? QString() : QStringLiteral("NULL"));
        cellSheet->reject();
    }
    // An inline edit that ends with empty text on a NULL cell counts as unchanged, so NULL is not
    // replaced by ''.
    await(view->saveInlineCellEdit(0, 2, QString()).future());
    EXPECT_EQ(SqliteFile::rows(file, check), before);

    await(view->openResultCellEditor(1, 1).future());
    auto *cellSheet = qobject_cast<FocusedCellEditorSheet *>(prompter.sheets.last().data());
    ASSERT_NE(cellSheet, nullptr);
    // QPlainTextEdit gives back each line break as LF, so saving its text directly would flatten
    // the other two kinds. The expected bytes are 5A for the typed Z followed by the old value,
    // with 0D0A, 0A and 0D all in place.
    cellSheet->editor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(cellSheet->editor(), QStringLiteral("Z"));
    await(cellSheet->submit().future());
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT hex(a) FROM notes WHERE id = 2")),
              (QList<QStringList>{{QStringLiteral("5A610D0A620A630D64")}}));
}

// The toolbar's sheets open over the view; an entry opened from the history lands in the tab
// selected at the click with what was typed there committed first.
TEST_F(QueryResultActionsTest, ToolbarSheetsOpenAndHistoryOpensHere)
{
    view->editor()->setText(QStringLiteral("SELECT 'typed'"));
    // Qt signals are ordinary member functions, so the table can hold pointers to them and the
    // loop emits each as its toolbar button would. The history comes last because the code after
    // the loop takes the latest sheet as the history view.
    struct Case {
        void (QueryEditorView::*request)();
        const char *sheetClass;
    } cases[] = {
        {&QueryEditorView::saveQueryRequested, "SaveQuerySheet"},
        {&QueryEditorView::savedQueriesRequested, "SavedQueriesSheet"},
        {&QueryEditorView::historyRequested, "QueryHistoryView"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheetClass);
        emit(view.get()->*c.request)();
        ASSERT_FALSE(prompter.sheets.isEmpty());
        EXPECT_STREQ(prompter.sheets.last()->metaObject()->className(), c.sheetClass);
    }
    auto *history = qobject_cast<QueryHistoryView *>(prompter.sheets.last().data());
    ASSERT_NE(history, nullptr);
    QueryHistoryEntry entry;
    entry.sql = QStringLiteral("SELECT 'from history'");
    // The history sheet was opened while the first tab was selected. A second tab is added and
    // typed in before the entry is opened, so the entry has to replace the text of the second tab,
    // add no third one and leave 'typed' in the first.
    view->addQueryTabAction();
    view->editor()->setText(QStringLiteral("SELECT 'second tab'"));
    emit history->openRequested(entry, false);
    ASSERT_TRUE(spinUntil([this] { return view->editor()->text() == QStringLiteral("SELECT 'from history'"); }));
    ASSERT_EQ(vm.query().queryTabs().size(), 2);
    EXPECT_EQ(vm.query().queryTabs().at(0).text, QStringLiteral("SELECT 'typed'"));
    EXPECT_EQ(vm.query().queryTabs().at(1).text, QStringLiteral("SELECT 'from history'"));
}

// Returns a marker when the file cannot be opened, so an export that wrote nothing is not confused
// with one that wrote an empty file.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Each scope writes the rows it names as they were at the click, cells whole, to the chosen file.
TEST_F(QueryResultActionsTest, ExportScopesWriteTheirRows)
{
    // The page size is set before the query so that 60 rows split into pages of 25, 25 and 10. The
    // cells hold two spaces in a row, which an export of the displayed text would lose.
    SettingsService::shared().setTablePageSize(25);
    show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60) "
                        "SELECT x, printf('%d  long', x) AS t FROM c"));
    view->nextPageButton()->click();
    QCoreApplication::processEvents();
    // The second page shows x from 26 to 50, so its row 3, counted from zero, is x = 29. A
    // selection taken as an index into the whole result would give x = 4 instead.
    view->resultGrid()->tableView()->selectRow(3);
    QCoreApplication::processEvents();
    const QStringList columns{QStringLiteral("x"), QStringLiteral("t")};
    auto row = [](int x) { return QStringList{QString::number(x), QStringLiteral("%1  long").arg(x)}; };
    QList<QStringList> all, page;
    for (int x = 1; x <= 60; ++x)
        all.append(row(x));
    // Skips the 25 rows of the first page and takes the next 25, x = 26 to 50.
    page = all.mid(25, 25);

    struct Case {
        const char *name;
        QueryEditorView::ExportScope scope;
        QList<QStringList> rows;
    } cases[] = {
        {"all results", QueryEditorView::ExportScope::allResults, all},
        {"current page", QueryEditorView::ExportScope::currentPage, page},
        {"selected rows", QueryEditorView::ExportScope::selectedRows, {row(29)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QStringLiteral("%1.csv").arg(QLatin1String(c.name)));
        prompter.saveAnswers.push_back(target);
        await(view->exportResults(QueryExportFormat::csv, c.scope).future());
        EXPECT_EQ(fileText(target), renderExport(columns, c.rows, QueryExportFormat::csv, std::nullopt));
        EXPECT_EQ(prompter.savePanels.last().suggestedName, QStringLiteral("query-results.csv"));
    }
    // The settings object is shared and outlives this test, so the default is put back for the
    // tests that run after it.
    SettingsService::shared().setTablePageSize(SettingsService::defaultTablePageSize);
}

// The open database and its companion files are never written over; the failure is shown.
TEST_F(QueryResultActionsTest, ExportRefusesTheOpenDatabase)
{
    show(QStringLiteral("SELECT id, name FROM people"));
    // The file is read as raw bytes before and after, so even a change that leaves all rows
    // readable would be noticed.
    const QByteArray before = [this] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The save panel is answered with the path of the connected database, which the export has to
    // turn down after the choice is made.
    prompter.saveAnswers.push_back(file);
    await(view->exportResults(QueryExportFormat::json, QueryEditorView::ExportScope::allResults).future());
    ASSERT_TRUE(view->exportErrorMessage().has_value());
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// INSERT statements name the result's own table only when every column of the result is that
// table's column, unchanged; otherwise an export asks for the target and a copy fails, even while
// a table is selected in the sidebar or the result is editable through one of its tables.
TEST_F(QueryResultActionsTest, InsertTargetIsTheSingleSourceTableOnly)
{
    // people stays selected during all the cases, so an export that fell back on the sidebar would
    // wrongly find a target in the first four.
    WorkspaceTestAccess::setSelectedItem(vm, SidebarItem{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table});
    const SidebarItem people{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table};
    // The first case names its columns id and name just like people, so matching names alone must
    // not be enough. The last joins two tables but takes all its columns from one, and that one is
    // the target.
    struct Case {
        const char *name;
        QString sql;
        bool single;
    } cases[] = {
        {"values of no table", QStringLiteral("SELECT 7 AS id, 'Dee' AS name"), false},
        {"join", QStringLiteral("SELECT p.name, t.kind FROM people p JOIN pets t ON t.owner = p.id"), false},
        {"computed column", QStringLiteral("SELECT 1+1 AS two FROM people"), false},
        {"aliased column", QStringLiteral("SELECT name AS label FROM people"), false},
        {"columns of one table", QStringLiteral("SELECT id, name FROM people WHERE id = 1"), true},
        {"one table's columns of a join", QStringLiteral("SELECT p.* FROM people p JOIN pets t ON t.owner = p.id"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.sql);
        // The expectation is rendered from the tab's own result, including the kind of each cell,
        // so text and numbers are quoted as the export should quote them.
        const QueryResult result = *vm.query().queryTabs().at(*vm.query().selectedQueryTabIndex()).result;
        const QString expected = c.single
            ? renderExport(result.columns, result.rows, QueryExportFormat::insertStatements, people, result.cellKinds)
            : QString();

        QSignalSpy asked(view.get(), &QueryEditorView::insertTargetRequested);
        // The prompter collects panels and questions over all the cases, so each case compares
        // against the count at its start.
        const qsizetype panels = prompter.savePanels.size();
        const QString target = path(QStringLiteral("%1.sql").arg(QLatin1String(c.name)));
        // An answer is queued only when a panel will open; an unused one would stay in the queue
        // and be handed to a later case.
        if (c.single)
            prompter.saveAnswers.push_back(target);
        await(view->exportResults(QueryExportFormat::insertStatements, QueryEditorView::ExportScope::allResults).future());
        EXPECT_EQ(asked.size(), c.single ? 0 : 1);
        EXPECT_EQ(prompter.savePanels.size() - panels, c.single ? 1 : 0);
        if (c.single) {
            EXPECT_EQ(prompter.savePanels.last().suggestedName, QStringLiteral("people-results.sql"));
            EXPECT_EQ(fileText(target), expected);
        } else if (auto *sheet = prompter.lastSheet<QueryInsertExportTargetSheet>()) {
            sheet->reject();
        } else {
            ADD_FAILURE() << "no target sheet";
        }

        // The copy takes the same decision without offering a target: the single-table cases give
        // exactly the text of the file export, the others one message and an empty clipboard.
        clipboard.texts.clear();
        if (!c.single)
            prompter.questionAnswers.push_back(QStringLiteral("OK"));
        const qsizetype questions = prompter.questions.size();
        QList<int> all;
        for (int row = 0; row < result.rows.size(); ++row)
            all.append(row);
        await(view->copyResultRowsAsInsert(all).future());
        if (c.single) {
            EXPECT_EQ(clipboard.texts, QStringList{expected});
            EXPECT_EQ(prompter.questions.size(), questions);
        } else {
            EXPECT_TRUE(clipboard.texts.isEmpty());
            ASSERT_EQ(prompter.questions.size(), questions + 1);
            EXPECT_EQ(prompter.questions.last().title, QStringLiteral("Export Failed"));
            EXPECT_EQ(prompter.questions.last().message,
                      QStringLiteral("Select a table target before exporting INSERT statements."));
        }
    }
}

// The text 'NULL', SQL NULL, the text of a number and numbers of both kinds: the result's INSERT
// export and copy write each as stored (read back, it is stored the same), and the grid draws
// and announces only SQL NULL as NULL, in any order of the rows.
TEST_F(QueryResultActionsTest, InsertStatementsAndTheGridTellEachValueAsStored)
{
    // The same schema builds the source table and the tables for reading back. Column u has no
    // type, so SQLite stores there exactly the kind it is given, and a number written in quotes
    // would come back as text.
    const QString schema = QStringLiteral("CREATE TABLE e(id INTEGER PRIMARY KEY, s TEXT, n TEXT, u);");
    SqliteFile::run(file, schema + QStringLiteral("INSERT INTO e VALUES (3, 'NULL', 'null', 'NULL'),"
                                                  " (4, NULL, '5', 5), (5, '', '1e+16', 2.5);"));
    await(WorkspaceTestAccess::refreshObjects(vm).future());
    // Type and quoted value are compared together. If '1e+16' were exported without quotes, the
    // TEXT column would turn the number into '1.0e+16' and the comparison would fail.
    const QString stored = QStringLiteral("SELECT id, typeof(s), quote(s), typeof(n), quote(n), typeof(u), quote(u)"
                                          " FROM e ORDER BY id");
    const QList<QStringList> all = SqliteFile::rows(file, stored);
    // Runs the exported statements in a new file and returns what is stored there. Each call needs
    // its own name, because the schema is created afresh.
    const auto readBack = [&](const QString &name, const QString &statements) {
        const QString copy = path(name + QStringLiteral(".sqlite"));
        SqliteFile::run(copy, schema + statements);
        return SqliteFile::rows(copy, stored);
    };
    show(QStringLiteral("SELECT * FROM e ORDER BY id"));

    const QString target = path(QStringLiteral("e.sql"));
    prompter.saveAnswers.push_back(target);
    await(view->exportResults(QueryExportFormat::insertStatements, QueryEditorView::ExportScope::allResults).future());
    EXPECT_FALSE(view->exportErrorMessage().has_value());
    EXPECT_TRUE(fileText(target).startsWith(
        QStringLiteral("INSERT INTO `main`.`e` (`id`, `s`, `n`, `u`) VALUES (3, 'NULL', 'null', 'NULL');")));
    EXPECT_EQ(readBack(QStringLiteral("exported"), fileText(target)), all);
    clipboard.texts.clear();
    await(view->copyResultRowsAsInsert({0, 1, 2}).future());
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(readBack(QStringLiteral("copied"), clipboard.texts.last()), all);

    // Sorted by n, the rows change places; each cell keeps its own kind.
    const auto *grid = qobject_cast<const DataGridTableModel *>(view->resultGrid()->tableView()->model());
    ASSERT_NE(grid, nullptr);
    const QPalette palette = view->resultGrid()->tableView()->palette();
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        if (sorted) {
            view->sortResultsBy(QStringLiteral("n"));
            QCoreApplication::processEvents();
            // Confirms that the rows really moved: id 3 was first before and has the largest n,
            // 'null', so it cannot lead once sorted. Without this the second pass could repeat the
            // first unnoticed.
            ASSERT_NE(grid->data(grid->index(0, 1)).toString(), QStringLiteral("3"));
        }
        for (int row = 0; row < grid->rowCount(); ++row) {
            // Data starts at model column 1, which holds the id, so s is column 2.
            for (int column = 1; column < grid->columnCount(); ++column) {
                const QModelIndex index = grid->index(row, column);
                // Rows are recognised by their id and not by position, which lets one expectation
                // serve both orders. The only SQL NULL is s in the row with id 4.
                const QString id = grid->data(grid->index(row, 1)).toString();
                const bool isNull = id == QLatin1String("4") && column == 2;
                SCOPED_TRACE((id + QLatin1Char('/') + QString::number(column)).toStdString());
                // A colour of its own is given only to SQL NULL, so the texts 'NULL' and 'null'
                // must return none.
                EXPECT_EQ(grid->textColor(index, palette).has_value(), isNull);
                EXPECT_EQ(grid->data(index, Qt::AccessibleDescriptionRole).toString(),
                          isNull ? QStringLiteral("SQL NULL") : QString());
            }
        }
    }
}

// A whole result of 50,000 rows or more is exported only once the user confirms.
TEST_F(QueryResultActionsTest, LargeExportAsksFirst)
{
    // Set before the run, so that all 50,000 rows can reach the result. That number is the
    // smallest for which the question is asked.
    vm.query().setSelectedTabSafetyMode(QuerySafetyMode::unlimited());
    show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50000) SELECT x FROM c"));
    const QString target = path(QStringLiteral("large.csv"));
    // Cancel has to come first: both rounds use the same path, and after Export the file exists. A
    // save answer is queued for Cancel too, so an export that ignored the answer would write the
    // file and be caught.
    for (const char *answer : {"Cancel", "Export"}) {
        SCOPED_TRACE(answer);
        prompter.questionAnswers.push_back(QLatin1String(answer));
        prompter.saveAnswers.push_back(target);
        await(view->exportResults(QueryExportFormat::csv, QueryEditorView::ExportScope::allResults).future());
        ASSERT_FALSE(prompter.questions.isEmpty());
        // The count is formatted by the default locale, so the separator in the title follows the
        // machine the test runs on.
        EXPECT_EQ(prompter.questions.last().title, QLocale().toString(50000).prepend(QStringLiteral("Export ")) +
                                                       QStringLiteral(" rows?"));
        EXPECT_EQ(QFile::exists(target), QLatin1String(answer) == QLatin1String("Export"));
    }
}

} // namespace
