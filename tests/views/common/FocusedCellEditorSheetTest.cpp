/*
 * Drives the cell editor sheet as a user would, by typing, undoing, running tools, saving and
 * cancelling, over a table with one awkward value in each row. Most tests open the sheet through
 * openOn, whose save callback counts submissions and writes through the view model. They then
 * compare the count, the sheet's result and what the database holds. The last test uses a
 * PendingAnswer instead, to look at the sheet while a save waits and after it fails.
 */
#include "EditorSheetFixture.h"

#include "models/CellEditorText.h"
#include "views/common/FocusedCellEditorSheet.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>

namespace {

using namespace EditorSheetTesting;

// Rows of awkward values, each seeded with SQL so the bytes are exactly the ones named.
const QString editorNotesSchema = QStringLiteral(
    "CREATE TABLE notes(id INTEGER PRIMARY KEY, v VARCHAR(50000));"
    "INSERT INTO notes VALUES (1, 'a' || char(13, 10) || 'b'), (2, 'a' || char(13) || 'b'),"
    " (3, 'a' || char(8232) || 'b'), (4, 'a' || char(160) || 'b'),"
    " (5, replace(hex(zeroblob(20000)), '0', 'x')), (6, 'NULL'), (7, ''), (8, '{\"a\":1}');");

class FocusedCellEditorSheetTest : public EditorSheetTest {
protected:
    void SetUp() override
    {
        startWith(editorNotesSchema);
        select(QStringLiteral("notes"));
        // Tests reach rows by position, where row n holds id n + 1, so all eight must be on the
        // page before any of them is read.
        ASSERT_EQ(pageRows().size(), 8);
    }

    // The sheet on column v of the page's row, saving through the view model's cell write
    // with the row taken when the sheet opened.
    std::unique_ptr<FocusedCellEditorSheet> openOn(int row, const QString &initial)
    {
        const auto origin = model->content().rowEditOrigin(row);
        EXPECT_TRUE(origin.has_value());
        auto sheet = std::make_unique<FocusedCellEditorSheet>(
            model.get(), QStringLiteral("Edit v"), QStringLiteral("VARCHAR(50000)"), ColumnInfo{}, initial,
            [this, origin](QString value) {
                // Counted before the write starts, so the number tells whether the sheet asked to
                // save at all, whatever comes of the write. The column index 1 below is v, which
                // follows id.
                ++submissions;
                return model->content().updateTableCell(*origin, 1, std::move(value));
            });
        sheet->show();
        return sheet;
    }

    QString storedHex(int id) const
    {
        return single(QStringLiteral("SELECT hex(v) FROM notes WHERE id = %1").arg(id));
    }

    static void typeAtEnd(QPlainTextEdit *editor, const QString &typed)
    {
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, typed);
    }

    int submissions = 0;
};

// Saving text the user left alone writes nothing: not the editor's line feeds over CR or CRLF,
// not spaces over no-break spaces, not a cut value, not NULL or '' over the text NULL.
TEST_F(FocusedCellEditorSheetTest, AnUntouchedSaveWritesNothing)
{
    // Covers ids 1 to 7; id 8 belongs to the tool test. Id 5 is 40000 characters long, because
    // hex() writes two digits for each of the 20000 zero bytes.
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row + 1);
        const QString before = storedHex(row + 1);
        const QString shown = pageRows().at(row).at(1);
        // The caller seeds the NULL text as empty, as it does for SQL NULL.
        auto sheet = openOn(row, CellEditorText::of(shown, std::nullopt));
        pressCtrlReturn(sheet->editor());
        settle();
        // The sheet closes as accepted although nothing was submitted. SQLite's hex() gives empty
        // text for both NULL and '', so for id 7 only this count would reveal a NULL written over
        // the empty text.
        EXPECT_EQ(submissions, 0);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(storedHex(row + 1), before);
    }
}

// Both grids write a NULL as "NULL"; only that exact text opens the editor empty.
TEST(FocusedCellEditorStartTest, ANullCellStartsEmpty)
{
    const struct Case {
        QString cell, initial;
    } cases[] = {
        {QStringLiteral("NULL"), QString()},
        {QStringLiteral("null"), QStringLiteral("null")},
        {QStringLiteral("NULL "), QStringLiteral("NULL ")},
        {QString(), QString()},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(CellEditorText::of(c.cell, std::nullopt), c.initial);
    }
}

// QPlainTextEdit hands back line feeds for its line breaks and plain spaces for no-break spaces,
// so saving its text as it stands would change characters the user never touched. Typing c after
// the value of id 1 must store a, CR, LF, b, c, which reads back as 610D0A6263.
TEST_F(FocusedCellEditorSheetTest, AnEditKeepsTheLineBreaksAndSpacesItDidNotTouch)
{
    struct Case {
        int id;
        QString stored;
    };
    const Case cases[] = {
        {1, QStringLiteral("a\r\nbc")},
        {2, QStringLiteral("a\rbc")},
        {3, text(u"a\u2028bc")},
        {4, text(u"a\u00A0bc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        auto sheet = openOn(c.id - 1, pageRows().at(c.id - 1).at(1));
        typeAtEnd(sheet->editor(), QStringLiteral("c"));
        EXPECT_TRUE(sheet->isTouched());
        pressCtrlReturn(sheet->editor());
        ASSERT_TRUE(eventually([&] { return sheet->result() == QDialog::Accepted; }));
        EXPECT_EQ(storedHex(c.id), hexOf(c.stored));
    }
    // The counter runs on across the loop, so this is one submission for each of the four cases.
    EXPECT_EQ(submissions, 4);
}

TEST_F(FocusedCellEditorSheetTest, AnEditUndoneWritesNothing)
{
    const QString before = storedHex(1);
    auto sheet = openOn(0, pageRows().at(0).at(1));
    typeAtEnd(sheet->editor(), QStringLiteral("zz"));
    // Both typed letters form one undo step, so a single undo brings the loaded text back. The
    // touched state must follow it, and value() must again give the original with its CRLF, not
    // the editor's line feed.
    sheet->editor()->undo();
    EXPECT_FALSE(sheet->isTouched());
    EXPECT_EQ(sheet->value(), pageRows().at(0).at(1));
    sheet->saveButton()->click();
    settle();
    EXPECT_EQ(submissions, 0);
    EXPECT_EQ(storedHex(1), before);
}

TEST_F(FocusedCellEditorSheetTest, AToolReplacesTheTextAsOneUndoableEdit)
{
    auto sheet = openOn(7, QStringLiteral("{\"a\":1}"));
    // Planted so that the successful tool below has an old message to clear.
    model->setErrorMessage(QStringLiteral("from before"));
    sheet->runTool(QStringLiteral("Format JSON"));
    EXPECT_EQ(sheet->editor()->toPlainText(), QStringLiteral("{\n  \"a\": 1\n}"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(sheet->errorBanner()->isVisible());
    sheet->editor()->undo();
    EXPECT_EQ(sheet->editor()->toPlainText(), QStringLiteral("{\"a\":1}"));
    EXPECT_FALSE(sheet->isTouched());

    // A failing tool leaves the text and says why in the banner.
    sheet->runTool(QStringLiteral("Decode Base64"));
    EXPECT_EQ(sheet->editor()->toPlainText(), QStringLiteral("{\"a\":1}"));
    // The message must appear both in the view model and in the sheet's own banner.
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Could not decode this value as UTF-8 Base64 text."));
    EXPECT_TRUE(sheet->errorBanner()->isVisible());
    EXPECT_EQ(sheet->errorText()->text(), QStringLiteral("Could not decode this value as UTF-8 Base64 text."));

    // The undo above took the first formatting back, so the tool runs again; otherwise the text
    // would count as untouched and the save would write nothing.
    sheet->runTool(QStringLiteral("Format JSON"));
    sheet->saveButton()->click();
    ASSERT_TRUE(eventually([&] { return sheet->result() == QDialog::Accepted; }));
    EXPECT_EQ(single(QStringLiteral("SELECT v FROM notes WHERE id = 8")), QStringLiteral("{\n  \"a\": 1\n}"));
}

TEST_F(FocusedCellEditorSheetTest, TheFormatMenuListsTheToolsAndNeedsText)
{
    // Only spaces and a line break: too little for the tools, yet still a value that can be saved.
    // One typed letter is enough to enable Format.
    auto sheet = openOn(6, QStringLiteral(" \n "));
    QStringList entries;
    // Separators are listed as dashes, so the grouping of the tools is compared along with their
    // order.
    for (QAction *action : sheet->formatMenu()->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, (QStringList{"Format JSON", "Format XML", "Format HTML", "Format SQL", "-", "Decode URL",
                                    "Decode Base64", "Decode JWT", "-", "Format CSV", "Format TSV"}));
    EXPECT_EQ(sheet->formatButton()->text(), QStringLiteral("Format"));
    EXPECT_FALSE(sheet->formatButton()->isEnabled());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    typeAtEnd(sheet->editor(), QStringLiteral("x"));
    EXPECT_TRUE(sheet->formatButton()->isEnabled());
    EXPECT_EQ(sheet->editor()->wordWrapMode(), QTextOption::WrapAnywhere);
}

TEST_F(FocusedCellEditorSheetTest, EscapeCancelsWithoutWriting)
{
    auto sheet = openOn(0, pageRows().at(0).at(1));
    typeAtEnd(sheet->editor(), QStringLiteral("c"));
    QTest::keyClick(sheet->editor(), Qt::Key_Escape);
    // The typed letter gives the sheet an edit to lose, and Escape must still reject it at once.
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(submissions, 0);
}

// While the save runs, nothing starts a second one; a failed save keeps the sheet and its text.
TEST_F(FocusedCellEditorSheetTest, AFailedSaveKeepsTheSheetOpen)
{
    int calls = 0;
    // Declared before the sheet, so it outlives the callback that refers to it. The task it hands
    // out stays open until answer() is called, which holds the sheet in its submitting state for
    // the checks below.
    PendingAnswer answer;
    FocusedCellEditorSheet sheet(model.get(), QStringLiteral("Edit v"), QStringLiteral("TEXT"), ColumnInfo{},
                                 QStringLiteral("one"), [&](QString value) {
                                     ++calls;
                                     EXPECT_EQ(value, QStringLiteral("one!"));
                                     return answer.task();
                                 });
    sheet.show();
    typeAtEnd(sheet.editor(), QStringLiteral("!"));
    pressCtrlReturn(sheet.editor());
    EXPECT_TRUE(sheet.isSubmitting());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.formatButton()->isEnabled());
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    // The disabled Save button does not by itself prove that the shortcut is held back, so it is
    // pressed again while the first save waits; the count must stay at 1.
    pressCtrlReturn(sheet.editor());
    EXPECT_EQ(calls, 1);
    answer.answer(false);
    // The sheet may learn of the failure only once events run, so its state is read after it stops
    // submitting.
    ASSERT_TRUE(eventually([&] { return !sheet.isSubmitting(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.editor()->toPlainText(), QStringLiteral("one!"));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

} // namespace
