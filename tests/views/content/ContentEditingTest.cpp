/*
 * Drives the table grid's editing paths against a real SQLite file: inline edits, the value
 * editor, the row editor, adding and deleting rows. A test creates a table, selects it, acts
 * through the screen, waits for the work to settle, and then reads the file back with SQL, so what
 * counts is what was stored and not just what the grid shows. Opening, saving and deleting can
 * finish after the call returns, which is why await, waitIdle and eventually stand between the
 * steps. Questions and sheets go to a scripted prompter, whose answers must be set before the
 * action that asks.
 */
#include "ContentViewFixture.h"

#include "app/MenuCommand.h"

#include "views/AccessibleEntry.h"
#include "views/ClippedTexts.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/RowEditorSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace {

using namespace ContentViewTesting;

// Every routing case of a double click lives in one row or another of this table.
const QString notesSchema = QStringLiteral(
    "CREATE TABLE notes(id INTEGER PRIMARY KEY, title TEXT, body MEDIUMTEXT, code VARCHAR(40), meta JSON,"
    " tag \"BINARY TEXT\", email TEXT, data BLOB, n INTEGER, raw);"
    "INSERT INTO notes VALUES (1, 'one', 'b1', 'short', '{}', 't', 'a@x', X'00FF', 1, X'01');"
    "INSERT INTO notes VALUES (2, 'two', 'b2', printf('%.*c', 40000, 'v'), '{}', 't', 'b@x', NULL, 2, 'r');"
    "INSERT INTO notes VALUES (3, 'three', 'b3', 'a' || char(13, 10) || 'b', '{}', 't', 'c@x', NULL, 3, 'r');"
    "INSERT INTO notes VALUES (4, 'four', 'b4', 'x', '{}', 't', 'd@x', NULL, 4, 'r');");

// Page rows count from 0 and the ids in the notes table from 1, so page row r shows id r + 1 until
// a record is removed; the tests use that to tell a position from a record.
class ContentEditingTest : public ContentViewTest {
protected:
    void openNotes()
    {
        open(notesSchema);
        select(table("notes"));
        // A failed ASSERT returns from this helper alone; the test that called it runs on.
        ASSERT_EQ(screen->state(), TableContentView::State::grid);
    }

    FocusedCellEditorSheet *cellSheet() const { return prompter.lastSheet<FocusedCellEditorSheet>(); }
    RowEditorSheet *rowSheet() const { return prompter.lastSheet<RowEditorSheet>(); }

    void closeSheets()
    {
        // The list keeps weak pointers, so a sheet that has been destroyed reads as null and is
        // skipped. Rejecting closes without saving, and the events pumped afterwards let the
        // closing settle before the next case looks for a sheet.
        for (const QPointer<QDialog> &sheet : std::as_const(prompter.sheets)) {
            if (sheet && sheet->isVisible())
                sheet->reject();
        }
        QCoreApplication::processEvents();
    }

    // Replaces a field's text as typing does, in a one-line or a multi-line field.
    static void typeInto(QWidget *input, const QString &text)
    {
        ASSERT_NE(input, nullptr);
        if (auto *line = qobject_cast<QLineEdit *>(input)) {
            // With the old text selected, the first key replaces it; an empty text sends no key
            // and would leave the field as it was.
            line->selectAll();
            QTest::keyClicks(line, text);
        } else if (auto *editor = qobject_cast<QPlainTextEdit *>(input)) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        } else {
            FAIL() << "no text field";
        }
    }

    // Puts the text before the field's first character, as typing at its start does.
    static void typeAtStart(QWidget *input, const QString &text)
    {
        ASSERT_NE(input, nullptr);
        if (auto *line = qobject_cast<QLineEdit *>(input)) {
            // Moving the cursor drops a selection, so the text already in the field stays behind
            // what is typed.
            line->setCursorPosition(0);
            QTest::keyClicks(line, text);
        } else if (auto *editor = qobject_cast<QPlainTextEdit *>(input)) {
            editor->moveCursor(QTextCursor::Start);
            QTest::keyClicks(editor, text);
        } else {
            FAIL() << "no text field";
        }
    }

    // A null or unexpected widget gives an empty string. The multi-line editor hands back line
    // feeds for its breaks, so the tests about CR and CRLF read the stored bytes with hex()
    // instead.
    static QString textOf(QWidget *input)
    {
        if (auto *line = qobject_cast<QLineEdit *>(input))
            return line->text();
        if (auto *editor = qobject_cast<QPlainTextEdit *>(input))
            return editor->toPlainText();
        return QString();
    }

    // Deletes a record behind the view's back and shows the page again, so every row below it
    // moves up by one.
    void removeBehindTheView(int id)
    {
        // The delete goes straight to the file, and the reload then brings the page in line. With
        // id 1 gone, page row 1 changes from id 2 to id 3, which exposes code that keeps a row
        // number where it needs the record.
        SqliteFile::run(file, QStringLiteral("DELETE FROM notes WHERE id = ") + QString::number(id));
        reloadPage();
    }
};

// F2 and Return on the focused cell are the keyboard's double click.
TEST_F(ContentEditingTest, DoubleClickOrEditKeyOpensTheEditorTheCellNeeds)
{
    openNotes();
    // A JSON column whose extra text names AUTO_INCREMENT, and a structure that spells the
    // page's "email" as "Email".
    QList<ColumnInfo> structure = model->structure().tableStructure();
    // The changes live in the model's copy of the structure; the table in the file keeps its own
    // definition.
    for (ColumnInfo &column : structure) {
        if (column.field == QLatin1String("meta"))
            column.extra = QStringLiteral("AUTO_INCREMENT");
        if (column.field == QLatin1String("email"))
            column.field = QStringLiteral("Email");
    }
    model->structure().setTableStructure(structure);

    enum class Opens { inlineEditor, valueEditor, nothing };
    struct Case {
        const char *name;
        int row;
        QString column;
        Opens opens;
    };
    // The declared type alone does not decide. The code column opens inline for 'short' but in the
    // value editor for 40,000 characters or a CRLF, and a blob label opens nothing even in a
    // column without a type.
    const Case cases[] = {
        {"TEXT", 0, QStringLiteral("title"), Opens::valueEditor},
        {"MEDIUMTEXT", 0, QStringLiteral("body"), Opens::valueEditor},
        {"short VARCHAR", 0, QStringLiteral("code"), Opens::inlineEditor},
        {"JSON with AUTO_INCREMENT", 0, QStringLiteral("meta"), Opens::inlineEditor},
        {"BINARY TEXT", 0, QStringLiteral("tag"), Opens::inlineEditor},
        {"email found as Email", 0, QStringLiteral("email"), Opens::valueEditor},
        {"INTEGER", 0, QStringLiteral("n"), Opens::inlineEditor},
        {"40,000-character VARCHAR", 1, QStringLiteral("code"), Opens::valueEditor},
        {"VARCHAR with a line break", 2, QStringLiteral("code"), Opens::valueEditor},
        {"BLOB label", 0, QStringLiteral("data"), Opens::nothing},
        {"BLOB label in an untyped column", 0, QStringLiteral("raw"), Opens::nothing},
    };
    // Key_unknown stands for the double click, so each case runs three times, once per gesture.
    const Qt::Key gestures[] = {Qt::Key_unknown, Qt::Key_F2, Qt::Key_Return};
    for (const Qt::Key gesture : gestures) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(gesture == Qt::Key_unknown ? "double click" : gesture == Qt::Key_F2 ? "F2" : "Return");
            // Taken before the gesture, because the prompter's list still holds sheets from
            // earlier cases.
            const qsizetype sheetsBefore = prompter.sheets.size();
            const FocusedCellEditorSheet *sheetBefore = cellSheet();
            if (gesture == Qt::Key_unknown) {
                doubleClickCell(c.row, columnIndex(c.column));
            } else {
                QTableView *grid = screen->grid()->tableView();
                grid->activateWindow();
                grid->setFocus();
                // The grid's model has one column ahead of the table's own, hence the + 1: id sits
                // at 1, not 0. Both keys act on the current cell, so it is set first.
                grid->setCurrentIndex(grid->model()->index(c.row, columnIndex(c.column) + 1));
                QTest::keyClick(grid, gesture);
                QCoreApplication::processEvents();
            }
            // The value editor may open after the gesture returns, so its cases wait for a new
            // sheet; for the others the condition holds at once.
            ASSERT_TRUE(eventually([&] { return c.opens != Opens::valueEditor || cellSheet() != sheetBefore; }));
            EXPECT_EQ(screen->grid()->activeInlineEdit().has_value(), c.opens == Opens::inlineEditor);
            EXPECT_EQ(prompter.sheets.size() - sheetsBefore, c.opens == Opens::valueEditor ? 1 : 0);
            if (FocusedCellEditorSheet *sheet = cellSheet()) {
                // The whole value, not the page's shortened or converted text.
                EXPECT_EQ(sheet->value(), rows(QStringLiteral("SELECT ") + c.column
                                               + QStringLiteral(" FROM notes WHERE id = ") + QString::number(c.row + 1))
                                              .value(0)
                                              .value(0));
            }
            // Committing the text the page already holds ends the inline edit without changing the
            // cell, so the next case starts with no editor open.
            if (const auto edit = screen->grid()->activeInlineEdit())
                screen->grid()->commitInlineEdit(model->content().tableData()->rows.at(edit->row).at(edit->col));
            closeSheets();
        }
    }
    EXPECT_TRUE(prompter.questions.isEmpty());
    // Nothing was written by opening and closing.
    EXPECT_EQ(column(QStringLiteral("SELECT hex(data) FROM notes WHERE id = 1")), QStringList{QStringLiteral("00FF")});
}

// Saving without typing must change nothing even where the widget cannot hold the value
// faithfully: QPlainTextEdit returns a no-break space as a plain space and CRLF as a line feed, so
// writing its text back would alter the record. The cell holding the text NULL must not turn into
// SQL NULL either.
TEST_F(ContentEditingTest, UntouchedValuesInTheValueEditorStayAsStored)
{
    openNotes();
    SqliteFile::run(file, QStringLiteral("UPDATE notes SET title = 'NULL' WHERE id = 4;"
                                         "UPDATE notes SET body = 'a' || char(160) || 'b' WHERE id = 4;"));
    reloadPage();
    struct Case {
        const char *name;
        int row;
        QString column;
    };
    const Case cases[] = {
        {"CRLF", 2, QStringLiteral("code")},
        {"40,000 characters", 1, QStringLiteral("code")},
        {"the text NULL", 3, QStringLiteral("title")},
        {"no-break space", 3, QStringLiteral("body")},
    };
    // hex() makes such byte changes visible, 0D0A against 0A or C2A0 against 20, and joining three
    // columns of all rows also catches a write to the wrong cell.
    const QString before = rows(QStringLiteral("SELECT group_concat(hex(code) || hex(title) || hex(body)) FROM notes"))
                               .value(0)
                               .value(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen->requestCellEdit(c.row, columnIndex(c.column));
        ASSERT_TRUE(eventually([this] { return cellSheet() != nullptr; }));
        await(cellSheet()->submit().future());
        waitIdle();
        EXPECT_EQ(cellSheet(), nullptr) << "an untouched save closes the editor";
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(hex(code) || hex(title) || hex(body)) FROM notes")).value(0).value(0),
              before);
}

// The record is fixed when the sheet opens, not when it saves. Row 1 is id 2 at opening and id 3
// after the removal; a save by position would overwrite three, whereas the expected titles are
// edited, three, four.
TEST_F(ContentEditingTest, ValueEditorWritesTheRowItWasOpenedOn)
{
    openNotes();
    screen->requestCellEdit(1, columnIndex(QStringLiteral("title"))); // id 2
    FocusedCellEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = cellSheet()) != nullptr; }));
    removeBehindTheView(1); // the page's row 1 is now id 3
    typeInto(sheet->editor(), QStringLiteral("edited"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(column(QStringLiteral("SELECT title FROM notes ORDER BY id")),
              (QStringList{QStringLiteral("edited"), QStringLiteral("three"), QStringLiteral("four")}));
}

// Every sheet of the Content mode shows its texts whole at the size it opens with: a subtitle
// longer than the header has room for wraps instead of being cut.
TEST_F(ContentEditingTest, EverySheetShowsItsTextsWhole)
{
    openNotes();
    struct Case {
        const char *name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Edit Row", [this] { await(screen->openRowEditor(0).future()); }},
        {"Add Row", [this] { screen->showAddRowSheet(); }},
        {"value editor", [this] { doubleClickCell(0, columnIndex(QStringLiteral("body"))); }},
        {"filter", [this] { screen->showFilterSheet(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype sheetsBefore = prompter.sheets.size();
        c.open();
        // A sheet may appear after the call returns, and those of earlier cases are still in the
        // list, so growth of the list is the sign to wait for.
        ASSERT_TRUE(eventually([&] { return prompter.sheets.size() > sheetsBefore; }));
        QDialog *sheet = prompter.sheets.last();
        ASSERT_NE(sheet, nullptr);
        QCoreApplication::processEvents();
        // Comparing text and not a flag puts the cut texts themselves into the failure message.
        EXPECT_EQ(clippedTexts(sheet).toStdString(), "");
        closeSheets();
    }
}

TEST_F(ContentEditingTest, RowEditorWritesTheRowItWasOpenedOn)
{
    openNotes();
    // The opening is started but not awaited before the record above it is removed, so the reload
    // can fall in the middle of it. The sheet must still show id 2, whose title is two; reading by
    // position after the reload would show three.
    Task<> opening = screen->openRowEditor(1); // id 2
    removeBehindTheView(1);
    await(opening.future());
    RowEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = rowSheet()) != nullptr; }));
    EXPECT_EQ(textOf(sheet->fieldInput(QStringLiteral("title"))), QStringLiteral("two"));
    typeInto(sheet->fieldInput(QStringLiteral("title")), QStringLiteral("edited"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(column(QStringLiteral("SELECT title FROM notes ORDER BY id")),
              (QStringList{QStringLiteral("edited"), QStringLiteral("three"), QStringLiteral("four")}));
}

// The grid shows a blob as a label, not as its bytes. If values() carried that label, saving the
// title could write it over the blob; with the column absent, hex(data) stays 00FF while the title
// changes.
TEST_F(ContentEditingTest, RowEditorLeavesABlobLabelOut)
{
    openNotes();
    await(screen->openRowEditor(0).future());
    RowEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = rowSheet()) != nullptr; }));
    EXPECT_FALSE(sheet->values().contains(QStringLiteral("data")));
    typeInto(sheet->fieldInput(QStringLiteral("title")), QStringLiteral("edited"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(column(QStringLiteral("SELECT hex(data) FROM notes WHERE id = 1")), QStringList{QStringLiteral("00FF")});
    EXPECT_EQ(column(QStringLiteral("SELECT title FROM notes WHERE id = 1")), QStringList{QStringLiteral("edited")});
}

// The page reads only the first 2,000 characters of a text; every editor of the row starts
// from all 5,003, so a letter typed at the start of the field keeps the rest.
TEST_F(ContentEditingTest, EditorsOfALongTextStartFromAllOfIt)
{
    // hex(zeroblob(5000)) is 10,000 zeros, and replacing each pair by one x leaves 5,000; with END
    // appended the text is 5,003 long. END marks the far end, so a save of the shortened page text
    // would show up as a lost tail.
    const QString seed = QStringLiteral("UPDATE story SET t = replace(hex(zeroblob(5000)), '00', 'x') || 'END'");
    open(QStringLiteral("CREATE TABLE story(id INTEGER PRIMARY KEY, t TEXT, note TEXT);"
                        "INSERT INTO story VALUES (1, NULL, 'n');")
         + seed);
    select(table("story"));
    const int t = columnIndex(QStringLiteral("t"));
    // If the page held the whole text, the cases below would pass without testing anything.
    ASSERT_TRUE(model->content().tableData()->isCut(0, t));
    const QString whole = column(QStringLiteral("SELECT t FROM story")).value(0);
    ASSERT_EQ(whole.size(), 5003);

    struct Case {
        const char *name;
        std::function<void()> open;
        bool rowEditor;
    };
    const Case cases[] = {
        {"the Edit Row button", [this] { clickRowNumber(0); screen->editRowButton()->click(); }, true},
        {"the pencil", [&] { screen->beginEditRow(0, t); }, true},
        {"Table > Edit Selected Row", [this] { clickRowNumber(0); screen->handleCommand(MenuCommand::editSelectedRow); }, true},
        {"the value editor", [&] { screen->requestCellEdit(0, t); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case saves one more letter, so the text is put back first; otherwise the second
        // case would start from 5,004 characters.
        SqliteFile::run(file, seed);
        reloadPage();
        c.open();
        QWidget *field = nullptr;
        // The two sheet types are handled alike from here on, through the field and a function
        // that calls the right submit. It holds a plain pointer to the sheet, so it has to run
        // while the sheet still exists.
        std::function<Task<>()> save;
        if (c.rowEditor) {
            ASSERT_TRUE(eventually([this] { return rowSheet() != nullptr; }));
            RowEditorSheet *sheet = rowSheet();
            field = sheet->fieldInput(QStringLiteral("t"));
            save = [sheet] { return sheet->submit(); };
        } else {
            ASSERT_TRUE(eventually([this] { return cellSheet() != nullptr; }));
            FocusedCellEditorSheet *sheet = cellSheet();
            field = sheet->editor();
            save = [sheet] { return sheet->submit(); };
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(textOf(field), whole);
        typeAtStart(field, QStringLiteral("a"));
        await(save().future());
        waitIdle();
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        // 5,003 characters and the typed a make 5,004; ax at the start and END at the end show
        // that both ends come from the stored text, and note must stay as it was.
        EXPECT_EQ(rows(QStringLiteral("SELECT length(t), substr(t, 1, 2), substr(t, -3), note FROM story")),
                  (Rows{{"5004", "ax", "END", "n"}}));
        closeSheets();
    }
}

// A text of CRLF, LF and a lone CR, edited by one letter at its start, keeps every break it
// did not touch, in the row editor and the value editor, typed or set through the accessible
// interface (which hands over line feeds).
TEST_F(ContentEditingTest, EditorsKeepMixedLineBreaksTheyDidNotTouch)
{
    openNotes();
    const QString mixed = QStringLiteral("'a' || char(13, 10) || 'b' || char(10) || 'c' || char(13) || 'd'");
    // One arg call replaces both %1 marks, so title and body get the same text; the row editor
    // cases check the title and the value editor cases the body.
    const QString seed = QStringLiteral("UPDATE notes SET title = %1, body = %1 WHERE id = 4").arg(mixed);
    // 5A is the added Z, then 61 0D0A 62 0A 63 0D 64 is the seed byte for byte: a, CRLF, b, LF, c,
    // CR, d.
    const QString edited = QStringLiteral("5A610D0A620A630D64");
    struct Case {
        const char *name;
        bool rowEditor;
        std::optional<AccessibleEntry> entry;
    };
    const Case cases[] = {
        {"the row editor, typed", true, std::nullopt},
        {"the row editor, through the accessible interface", true, AccessibleEntry::replaceText},
        {"the value editor, typed", false, std::nullopt},
        {"the value editor, through the accessible interface", false, AccessibleEntry::replaceText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteFile::run(file, seed);
        reloadPage();
        QWidget *field = nullptr;
        std::function<Task<>()> save;
        if (c.rowEditor) {
            await(screen->openRowEditor(3).future());
            ASSERT_TRUE(eventually([this] { return rowSheet() != nullptr; }));
            RowEditorSheet *sheet = rowSheet();
            field = sheet->fieldInput(QStringLiteral("title"));
            save = [sheet] { return sheet->submit(); };
        } else {
            screen->requestCellEdit(3, columnIndex(QStringLiteral("body")));
            ASSERT_TRUE(eventually([this] { return cellSheet() != nullptr; }));
            FocusedCellEditorSheet *sheet = cellSheet();
            field = sheet->editor();
            save = [sheet] { return sheet->submit(); };
        }
        // The field must be multi-line, since a one-line field has no breaks to keep.
        ASSERT_NE(qobject_cast<QPlainTextEdit *>(field), nullptr);
        // Here the whole text is replaced and all three breaks arrive as line feeds, so the save
        // has to match them with the stored ones; typing touches just the start.
        if (c.entry)
            enterAccessibly(field, QStringLiteral("Za\nb\nc\nd"), *c.entry);
        else
            typeAtStart(field, QStringLiteral("Z"));
        await(save().future());
        waitIdle();
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT hex(%1) FROM notes WHERE id = 4").arg(c.rowEditor ? "title" : "body")),
                  QStringList{edited});
        closeSheets();
    }
}

// SQL NULL shows empty under the "NULL" placeholder, the text 'NULL' as the text NULL, and ''
// empty with none, in one-line and multi-line fields; what is left alone stays as stored.
TEST_F(ContentEditingTest, RowEditorTellsNullTheTextNullAndEmptyTextApart)
{
    openNotes();
    SqliteFile::run(file, QStringLiteral("UPDATE notes SET title = 'NULL', email = NULL, body = '', code = '', n = NULL,"
                                         " meta = 'NULL' WHERE id = 4"));
    reloadPage();
    // quote() returns SQL NULL bare and text in quotes, so NULL, 'NULL' and '' come back as three
    // different strings.
    const QString check = QStringLiteral("SELECT quote(title), quote(email), quote(body), quote(code), quote(n), quote(meta)"
                                         " FROM notes WHERE id = 4");
    const Rows before = rows(check);
    await(screen->openRowEditor(3).future());
    RowEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = rowSheet()) != nullptr; }));
    struct Case {
        const char *field;
        bool multiLine;
        QString text, placeholder;
    };
    // The TEXT columns get a multi-line field, code and n a one-line field, so each kind of field
    // meets both an empty text and a NULL.
    const Case cases[] = {
        {"title", true, QStringLiteral("NULL"), QStringLiteral("NULL")}, // emptied, it would write NULL
        {"email", true, QString(), QStringLiteral("NULL")},
        {"body", true, QString(), QString()},
        {"code", false, QString(), QString()},
        {"n", false, QString(), QStringLiteral("NULL")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QWidget *input = sheet->fieldInput(QString::fromLatin1(c.field));
        if (c.multiLine) {
            auto *editor = qobject_cast<QPlainTextEdit *>(input);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->toPlainText(), c.text);
            EXPECT_EQ(editor->placeholderText(), c.placeholder);
        } else {
            auto *line = qobject_cast<QLineEdit *>(input);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), c.text);
            EXPECT_EQ(line->placeholderText(), c.placeholder);
        }
    }
    // The first save comes with nothing typed: all six values must read as before, although email,
    // body, code and n look equally empty in their fields.
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(rows(check), before);

    await(screen->openRowEditor(3).future());
    // A closed sheet can still be the last one the prompter knows, so the wait also asks for
    // visibility.
    ASSERT_TRUE(eventually([&] { return (sheet = rowSheet()) != nullptr && sheet->isVisible(); }));
    // The placeholder is not text: x before the title's NULL gives xNULL, but e in the email
    // field, which holds SQL NULL, gives just e. The four untouched values keep their form.
    typeAtStart(sheet->fieldInput(QStringLiteral("title")), QStringLiteral("x"));
    typeAtStart(sheet->fieldInput(QStringLiteral("email")), QStringLiteral("e"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
    EXPECT_EQ(rows(check), (Rows{{"'xNULL'", "'e'", "''", "''", "NULL", "'NULL'"}}));
}

// The value editor starts SQL NULL empty under the placeholder, the text 'NULL' as itself.
TEST_F(ContentEditingTest, ValueEditorTellsNullFromTheTextNull)
{
    // The title goes through a full edit, from NULL to xNULL. The body is opened just to look at
    // its placeholder and then rejected, so it must still be SQL NULL at the end.
    openNotes();
    SqliteFile::run(file, QStringLiteral("UPDATE notes SET title = 'NULL', body = NULL WHERE id = 4"));
    reloadPage();
    screen->requestCellEdit(3, columnIndex(QStringLiteral("title")));
    ASSERT_TRUE(eventually([this] { return cellSheet() != nullptr; }));
    EXPECT_EQ(cellSheet()->editor()->toPlainText(), QStringLiteral("NULL"));
    EXPECT_EQ(cellSheet()->editor()->placeholderText(), QString());
    typeAtStart(cellSheet()->editor(), QStringLiteral("x"));
    await(cellSheet()->submit().future());
    waitIdle();
    screen->requestCellEdit(3, columnIndex(QStringLiteral("body")));
    ASSERT_TRUE(eventually([this] { return cellSheet() != nullptr; }));
    EXPECT_EQ(cellSheet()->editor()->toPlainText(), QString());
    EXPECT_EQ(cellSheet()->editor()->placeholderText(), QStringLiteral("NULL"));
    closeSheets();
    EXPECT_EQ(rows(QStringLiteral("SELECT quote(title), quote(body) FROM notes WHERE id = 4")), (Rows{{"'xNULL'", "NULL"}}));
}

// A text holding bytes that are not UTF-8 or a NUL opens no editor that could change it: the
// value editor and the inline editor say why before any typing, and the row editor shows the
// field read-only with a note while the other fields save.
TEST_F(ContentEditingTest, TextThatIsNotUtf8OpensNoEditorThatCouldChangeIt)
{
    openNotes();
    // CAST from a blob to TEXT keeps the bytes as they are. FF and FE occur in no valid UTF-8
    // text; the body is valid UTF-8 but has a NUL between a and b, stored as 610062.
    SqliteFile::run(file, QStringLiteral("UPDATE notes SET title = CAST(X'FF41' AS TEXT), body = 'a' || char(0) || 'b',"
                                         " code = CAST(X'41FE' AS TEXT) WHERE id = 4"));
    reloadPage();
    const QString check = QStringLiteral("SELECT hex(title), hex(body), hex(code), email FROM notes WHERE id = 4");
    for (const char *name : {"title", "body", "code"}) {
        SCOPED_TRACE(name);
        const int position = columnIndex(QString::fromLatin1(name));
        EXPECT_TRUE(screen->usesExternalCellEditor(3, position)) << "no inline editor";
        // Clearing the message first makes sure that the text compared below comes from the
        // request for this column.
        model->setErrorMessage(std::nullopt);
        const qsizetype sheets = prompter.sheets.size();
        screen->requestCellEdit(3, position);
        waitIdle();
        EXPECT_EQ(prompter.sheets.size(), sheets);
        EXPECT_EQ(error(), ContentModel::notTextMessage(QString::fromLatin1(name)));
    }

    await(screen->openRowEditor(3).future());
    RowEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = rowSheet()) != nullptr; }));
    for (const char *name : {"title", "body", "code"}) {
        SCOPED_TRACE(name);
        // Even title and body, which otherwise get a multi-line editor, are shown in a read-only
        // line here. Their absence from values() is what lets the email be saved without touching
        // their bytes.
        auto *field = qobject_cast<QLineEdit *>(sheet->fieldInput(QString::fromLatin1(name)));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
        ASSERT_NE(sheet->fieldNote(QString::fromLatin1(name)), nullptr);
        EXPECT_TRUE(sheet->fieldNote(QString::fromLatin1(name))->text().startsWith(QStringLiteral("Not valid UTF-8 text")));
        EXPECT_FALSE(sheet->values().contains(QString::fromLatin1(name)));
    }
    typeInto(sheet->fieldInput(QStringLiteral("email")), QStringLiteral("new@x"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
    EXPECT_EQ(rows(check), (Rows{{"FF41", "610062", "41FE", "new@x"}}));
}

// A generated column is shown read-only in Edit Row, left out of Add Row, and never written.
TEST_F(ContentEditingTest, GeneratedColumnsAreNeverWritten)
{
    // Both kinds are covered: up is stored in the row, len is computed when read. SQLite rejects a
    // write to either, so a save that named one of them would fail as a whole.
    open(QStringLiteral("CREATE TABLE g(id INTEGER PRIMARY KEY, w TEXT, up TEXT GENERATED ALWAYS AS (upper(w)) STORED,"
                        " len INTEGER GENERATED ALWAYS AS (length(w)) VIRTUAL);"
                        "INSERT INTO g(id, w) VALUES (1, 'a');"));
    select(table("g"));
    await(screen->openRowEditor(0).future());
    RowEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = rowSheet()) != nullptr; }));
    for (const char *name : {"up", "len"}) {
        SCOPED_TRACE(name);
        auto *field = qobject_cast<QLineEdit *>(sheet->fieldInput(QString::fromLatin1(name)));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
    }
    EXPECT_EQ(sheet->values().keys(), (QStringList{"id", "w"}));
    typeInto(sheet->fieldInput(QStringLiteral("w")), QStringLiteral("bc"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();

    screen->requestCellEdit(0, columnIndex(QStringLiteral("up")));
    waitIdle();
    EXPECT_EQ(error(), ContentModel::generatedColumnMessage(QStringLiteral("up")));
    // The message of the refused edit is removed so that the check after adding the row sees just
    // that step's errors.
    model->setErrorMessage(std::nullopt);

    screen->showAddRowSheet();
    sheet = rowSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->fieldInput(QStringLiteral("up")), nullptr);
    EXPECT_EQ(sheet->fieldInput(QStringLiteral("len")), nullptr);
    typeInto(sheet->fieldInput(QStringLiteral("w")), QStringLiteral("d"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
    // up and len follow from w: bc gives BC and 2, d gives D and 1. Nothing was typed for the new
    // row's id, so the 2 comes from the engine.
    EXPECT_EQ(rows(QStringLiteral("SELECT id, w, up, len FROM g ORDER BY id")), (Rows{{"1", "bc", "BC", "2"}, {"2", "d", "D", "1"}}));
}

// commitCellEdit takes a page position; row 1 is id 2 here, so the second n becomes 20 and the
// other three stay.
TEST_F(ContentEditingTest, InlineEditWritesTheRowShownWhenItCommits)
{
    openNotes();
    await(screen->commitCellEdit(1, columnIndex(QStringLiteral("n")), QStringLiteral("20")).future());
    waitIdle();
    EXPECT_EQ(column(QStringLiteral("SELECT n FROM notes ORDER BY id")),
              (QStringList{QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("3"), QStringLiteral("4")}));
}

// The removal runs while the question is open, after the row was chosen. Deleting by position
// would then take id 3; instead id 1 goes through the removal and id 2 through the confirmation,
// which leaves 3 and 4.
TEST_F(ContentEditingTest, DeleteRemovesTheRowTheConfirmationNamed)
{
    openNotes();
    prompter.questionAnswers = {QStringLiteral("Delete")};
    prompter.whileAsking = [this] { removeBehindTheView(1); };
    screen->deleteRowRequest(1); // id 2
    waitIdle();
    ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Delete this row?")});
    EXPECT_EQ(prompter.questions.first().message, QStringLiteral("This cannot be undone."));
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM notes ORDER BY id")),
              (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}

// The question names the rows the table's keys delete or change with the row, the table's own
// rows that refer to it among them, and the status line repeats it once they went.
TEST_F(ContentEditingTest, DeletingARowSaysWhatItsKeysReach)
{
    // Row 1 is the root of a chain, with 2 referring to 1 and 3 to 2, while 4 stands alone.
    // Deleting 1 cascades through 2 to 3, so one row is left; the tag on 1 becomes NULL and the
    // tag on 4 stays.
    open(QStringLiteral("CREATE TABLE tree(id INTEGER PRIMARY KEY, up REFERENCES tree ON DELETE CASCADE);"
                        "INSERT INTO tree VALUES (1, NULL), (2, 1), (3, 2), (4, NULL);"
                        "CREATE TABLE tags(tid REFERENCES tree ON DELETE SET NULL);"
                        "INSERT INTO tags VALUES (1), (4);"));
    select(table("tree"));
    prompter.questionAnswers = {QStringLiteral("Delete")};
    screen->deleteRowRequest(0); // id 1
    ASSERT_TRUE(eventually([this] { return !prompter.questions.isEmpty(); }));
    waitIdle();
    ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Delete this row?")});
    EXPECT_EQ(prompter.questions.first().message,
              QStringLiteral("This cannot be undone. Rows of tree that refer to it are deleted; tags.tid is set to "
                             "NULL."));
    ASSERT_TRUE(eventually([this] { return column(QStringLiteral("SELECT count(*) FROM tree")).value(0) == "1"; }));
    waitIdle();
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM tree")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(column(QStringLiteral("SELECT quote(tid) FROM tags ORDER BY rowid")),
              (QStringList{QStringLiteral("NULL"), QStringLiteral("4")}));
    // Just the part before the first dash is compared; whatever the status adds after it is left
    // open.
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0),
              QStringLiteral("Row deleted (referring rows of tree deleted, tags.tid set to NULL)"));
}

// An edit of a key other tables refer to with an ON UPDATE action asks first, in the words the
// deletes use, in every editor of the mode; Cancel writes nothing and the grid shows the stored
// value, Change writes the edit and the status names what the keys' actions changed.
TEST_F(ContentEditingTest, AnEditOfAKeyOtherRowsReferToAsksFirst)
{
    // The referring tables are dropped before uparent, so nothing refers to it when it goes, and
    // the script can run again before each case.
    const QString seed = QStringLiteral(
        "DROP TABLE IF EXISTS ukid; DROP TABLE IF EXISTS uward; DROP TABLE IF EXISTS uparent;"
        "CREATE TABLE uparent(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO uparent VALUES (1, 'a');"
        "CREATE TABLE ukid(pid REFERENCES uparent ON UPDATE CASCADE); INSERT INTO ukid VALUES (1);"
        "CREATE TABLE uward(pid REFERENCES uparent ON UPDATE SET NULL); INSERT INTO uward VALUES (1);");
    // One row holds the parent's key and both children's, so a single comparison shows whether the
    // edit and both ON UPDATE actions happened together: 1, 1, 1 before and 91, 91, NULL after.
    const QString check = QStringLiteral(
        "SELECT (SELECT group_concat(id) FROM uparent), (SELECT quote(pid) FROM ukid), (SELECT quote(pid) FROM uward)");
    open(seed);
    select(table("uparent"));
    const int id = columnIndex(QStringLiteral("id"));
    const QString reached = QStringLiteral(" (referring rows of ukid changed, uward.pid set to NULL)");
    struct Case {
        const char *name;
        std::function<void()> edit;
        QString status;
    };
    // The inline case passes the finished value; the two sheets get a 9 typed before the stored 1,
    // so all three end at 91.
    const Case cases[] = {
        {"inline", [&] { screen->commitCellEdit(0, id, QStringLiteral("91")); },
         QStringLiteral("1 row updated") + reached},
        {"value editor",
         [&] {
             screen->requestCellEdit(0, id);
             ASSERT_TRUE(eventually([this] { return cellSheet() != nullptr; }));
             typeAtStart(cellSheet()->editor(), QStringLiteral("9"));
             // The save is started and left running; the loop below waits for its question and
             // then for the idle state.
             cellSheet()->submit();
         },
         QStringLiteral("1 row updated") + reached},
        {"row editor",
         [&] {
             screen->beginEditRow(0, id);
             ASSERT_TRUE(eventually([this] { return rowSheet() != nullptr; }));
             typeAtStart(rowSheet()->fieldInput(QStringLiteral("id")), QStringLiteral("9"));
             rowSheet()->submit();
         },
         QStringLiteral("Row updated") + reached},
    };
    for (const char *answer : {"Cancel", "Change"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + answer);
            // The Change cases alter the tables, so they are rebuilt before each run; the status
            // and the questions are emptied so that no earlier run can satisfy the checks.
            SqliteFile::run(file, seed);
            reloadPage();
            model->setStatusMessage(QString());
            prompter.questions.clear();
            prompter.questionAnswers = {QString::fromLatin1(answer)};
            c.edit();
            ASSERT_TRUE(eventually([this] { return !prompter.questions.isEmpty(); }));
            waitIdle();
            ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Change a value other rows refer to?")});
            EXPECT_EQ(prompter.questions.first().message,
                      QStringLiteral("Rows of ukid that refer to it are changed to match; uward.pid is set to NULL."));
            if (QLatin1String(answer) == QLatin1String("Cancel")) {
                EXPECT_EQ(rows(check), (Rows{{"1", "1", "1"}}));
                EXPECT_FALSE(model->statusMessage().contains(QStringLiteral("updated")))
                    << model->statusMessage().toStdString();
                // A cancelled edit must not linger on the screen, so both the page data and the
                // grid's own model are checked, the latter one column further right.
                EXPECT_EQ(model->content().tableData()->rows.at(0).at(id), QStringLiteral("1"));
                EXPECT_EQ(screen->grid()->tableView()->model()->index(0, id + 1).data().toString(),
                          QStringLiteral("1"));
            } else {
                ASSERT_TRUE(eventually([&] { return rows(check) == Rows{{"91", "91", "NULL"}}; }));
                waitIdle();
                EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
                EXPECT_EQ(model->statusMessage(), c.status);
            }
            closeSheets();
        }
    }

    // A column nothing refers to is written without a question, and so is a key no row refers
    // to; the status names nothing the keys' actions did not reach.
    SqliteFile::run(file, seed + QStringLiteral("INSERT INTO uparent VALUES (2, 'b');"));
    reloadPage();
    prompter.questions.clear();
    await(screen->commitCellEdit(0, columnIndex(QStringLiteral("name")), QStringLiteral("z")).future());
    ASSERT_TRUE(eventually(
        [this] { return rows(QStringLiteral("SELECT name FROM uparent WHERE id = 1")) == Rows{{"z"}}; }));
    waitIdle();
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
    // Changing id 2 to 8 asks once, although no row refers to 2. The status then stays at the
    // plain text, because neither ON UPDATE action changed a row.
    prompter.questionAnswers = {QStringLiteral("Change")};
    screen->commitCellEdit(1, id, QStringLiteral("8"));
    ASSERT_TRUE(eventually(
        [this] { return rows(QStringLiteral("SELECT id FROM uparent ORDER BY id")) == Rows{{"1"}, {"8"}}; }));
    waitIdle();
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
}

TEST_F(ContentEditingTest, CancelledDeleteRemovesNothing)
{
    openNotes();
    prompter.questionAnswers = {QStringLiteral("Cancel")};
    screen->deleteRowRequest(3);
    // The wait gives a delete started in spite of the answer time to finish, so a count of 4 means
    // that none ran.
    waitIdle();
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM notes")), QStringList{QStringLiteral("4")});
}

TEST_F(ContentEditingTest, DeletingTheLastRowOfALaterPageShowsThePageBefore)
{
    // 26 rows at 25 to a page leave id 26 alone on the second page, which is page 1 counting from
    // 0. Deleting it empties that page, so the view has to go back to page 0 and not show an empty
    // grid.
    open(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 26)"
                        " INSERT INTO t SELECT i FROM n;"));
    select(table("t"));
    screen->stepPage(1);
    ASSERT_TRUE(eventually([this] { return !screen->isPaging() && model->content().tableData()->page == 1; }));
    waitIdle();
    ASSERT_EQ(model->content().tableData()->rows.size(), 1);
    prompter.questionAnswers = {QStringLiteral("Delete")};
    screen->deleteRowRequest(0);
    waitIdle();
    ASSERT_TRUE(eventually([this] { return model->content().tableData() && model->content().tableData()->page == 0; }));
    EXPECT_EQ(model->content().tableData()->rows.size(), 25);
    EXPECT_EQ(screen->state(), TableContentView::State::grid);
    // The total in the label must have dropped from 26 to 25 as well.
    EXPECT_EQ(screen->pageLabel()->text(), QStringLiteral("Rows 1 - 25 of 25"));
}

TEST_F(ContentEditingTest, AddRowLeavesDefaultsAndTheRowIdToTheEngine)
{
    // Just note is typed. The engine picks id 8, one above the largest present, and fills label
    // and made. The comparison made <> 'CURRENT_TIMESTAMP' yields 1 when the default was evaluated
    // and 0 when its wording was stored as text.
    open(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, label TEXT DEFAULT 'new',"
                        " made TEXT DEFAULT CURRENT_TIMESTAMP, note TEXT);"
                        "INSERT INTO t(id, label, note) VALUES (7, 'first', 'x');"));
    select(table("t"));
    screen->showAddRowSheet();
    RowEditorSheet *sheet = rowSheet();
    ASSERT_NE(sheet, nullptr);
    typeInto(sheet->fieldInput(QStringLiteral("note")), QStringLiteral("second"));
    await(sheet->submit().future());
    waitIdle();
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
    const Rows added = rows(QStringLiteral("SELECT id, label, made <> 'CURRENT_TIMESTAMP', note FROM t WHERE id <> 7"));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first(), (QStringList{QStringLiteral("8"), QStringLiteral("new"), QStringLiteral("1"),
                                          QStringLiteral("second")}));
}

TEST_F(ContentEditingTest, ATableSelectedAgainIsEditableAgain)
{
    open(QStringLiteral("CREATE TABLE vals(id INTEGER PRIMARY KEY, note TEXT); INSERT INTO vals VALUES (1, 'a');"
                        "CREATE TABLE other(x TEXT);"));
    // Clicks in the sidebar, nothing more: vals, other, vals again.
    for (const char *name : {"vals", "other", "vals"}) {
        await(model->selectItem(table(name)).future());
        waitIdle();
        // The structure may arrive after the selection, so each round waits until there is one;
        // the third round returns to a table after another one's structure took its place.
        ASSERT_TRUE(eventually([&] { return !model->structure().tableStructure().isEmpty(); })) << name;
    }
    ASSERT_EQ(screen->state(), TableContentView::State::grid);
    EXPECT_TRUE(screen->addRowButton()->isEnabled());
    EXPECT_TRUE(screen->filterButton()->isEnabled());
    // Edit Row needs a selected row, so one is clicked before its button is looked at.
    clickRowNumber(0);
    EXPECT_TRUE(screen->editRowButton()->isEnabled());
    // A text cell opens the value editor, not the "no key" alert.
    screen->requestCellEdit(0, 1);
    EXPECT_TRUE(prompter.questionTitles().isEmpty());
    EXPECT_NE(cellSheet(), nullptr);
    closeSheets();
}

// A table without a primary key or unique index gets one answer from every editor of the view,
// even though the page read each row's rowid: "Row Editing Unavailable", and nothing is written.
// A view answers the same way.
TEST_F(ContentEditingTest, TablesWithoutAKeyOpenNoEditor)
{
    open(QStringLiteral("CREATE TABLE loose(a TEXT, b INTEGER); INSERT INTO loose VALUES ('x', 1);"
                        "CREATE VIEW loose_view AS SELECT a, b FROM loose;"));
    struct Case {
        const char *name;
        SidebarItem item;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"double click on a TEXT cell", table("loose"), [this] { doubleClickCell(0, 0); }},
        {"double click on an INTEGER cell", table("loose"), [this] { doubleClickCell(0, 1); }},
        {"single-value editor", table("loose"), [this] { screen->requestCellEdit(0, 0); }},
        {"inline edit committed", table("loose"), [this] { await(screen->commitCellEdit(0, 1, QStringLiteral("2")).future()); }},
        {"row editor", table("loose"), [this] { await(screen->openRowEditor(0).future()); }},
        {"double click on an INTEGER cell of a view", view("loose_view"), [this] { doubleClickCell(0, 1); }},
        {"inline edit of a view committed", view("loose_view"),
         [this] { await(screen->commitCellEdit(0, 1, QStringLiteral("2")).future()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.item);
        prompter.questions.clear();
        prompter.questionAnswers = {QStringLiteral("OK")};
        c.act();
        waitIdle();
        EXPECT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Row Editing Unavailable")});
        // EXPECT lets the case go on after a failure, and first() must not be called on an empty
        // list, hence the guard.
        if (!prompter.questions.isEmpty()) {
            EXPECT_EQ(prompter.questions.first().message, TableContentView::editabilityMessage());
        }
        EXPECT_FALSE(screen->grid()->activeInlineEdit().has_value());
        EXPECT_EQ(cellSheet(), nullptr);
        EXPECT_EQ(rowSheet(), nullptr);
        // The view reads from loose, so the same query shows for both that no edit got through.
        EXPECT_EQ(rows(QStringLiteral("SELECT a, b FROM loose")), (Rows{{QStringLiteral("x"), QStringLiteral("1")}}));
        // An editor left open by a failed case is ended with the cell's own text, so the next case
        // is judged by itself.
        if (const auto edit = screen->grid()->activeInlineEdit())
            screen->grid()->commitInlineEdit(model->content().tableData()->rows.at(edit->row).at(edit->col));
    }
}

} // namespace
