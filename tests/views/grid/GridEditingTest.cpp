/*
 * Checks how a cell edit starts, ends and reaches the owner. The first group sets the edit
 * callbacks before building the grid, then sees whether a double click or an edit key opens the
 * inline editor, asks the owner to edit, or does neither. The second group starts from an active,
 * editable grid, opens an editor by double click and follows it until it is committed, abandoned
 * or overtaken by new data. Recorded calls and activeInlineEdit count data columns, whereas
 * model()->index counts table columns, which are one higher.
 */
#include "GridFixture.h"

#include <QLineEdit>

namespace {

using Cells = QSet<CellCoordinate>;

class GridDoubleClickTest : public GridTest {
protected:
    // The owner's callbacks for a fresh grid: it edits inline (or not at all), and whose column 1, when
    // `externalColumn`, is edited in the owner's own editor.
    void buildEditing(bool editing, bool externalColumn)
    {
        // Inputs and calls outlive each grid, so both are reset here; otherwise one case's
        // callbacks and records would leak into the next case of a loop.
        calls = {};
        inputs.onCellEdit = {};
        inputs.onCellEditRequest = {};
        inputs.usesExternalCellEditor = {};
        if (editing)
            enableInlineEditing();
        if (externalColumn)
            inputs.usesExternalCellEditor = [](int, int column) { return column == 1; };
    }
};

TEST_F(GridDoubleClickTest, DataCellDoubleClickEditsInlineOrAsksTheOwner)
{
    enum class Editing { none, inlineOnly, externalWithRequest, externalWithoutRequest };
    struct Case {
        const char *name;
        Editing editing;
        bool opensEditor;
        QList<std::pair<int, int>> requests;
        // The cell selection left afterwards: empty whenever editing is on, even if no editor
        // opens, and the clicked cell when it is off.
        Cells cellsAfter;
    };
    const Case cases[] = {
        {"inline editing", Editing::inlineOnly, true, {}, {}},
        {"the owner's editor", Editing::externalWithRequest, false, {{4, 1}}, {}},
        {"the owner's editor without a request callback", Editing::externalWithoutRequest, false, {}, {}},
        {"no editing: a plain click", Editing::none, false, {}, {{4, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buildEditing(c.editing != Editing::none,
                     c.editing == Editing::externalWithRequest || c.editing == Editing::externalWithoutRequest);
        // buildEditing sets the request callback together with inline editing, so it is taken away
        // again before build() creates the grid from the inputs.
        if (c.editing == Editing::externalWithoutRequest)
            inputs.onCellEditRequest = {};
        build();
        doubleClickCell(4, 1);
        EXPECT_EQ(editor() != nullptr, c.opensEditor);
        if (c.opensEditor) {
            EXPECT_EQ(grid->activeInlineEdit(), (CellCoordinate{4, 1}));
            EXPECT_EQ(editor()->text(), QStringLiteral("name 4"));
            // The whole text starts out selected, so the first key typed replaces it. Later tests
            // rely on this when they type a new value without clearing the field.
            EXPECT_EQ(editor()->selectedText(), QStringLiteral("name 4"));
        } else {
            EXPECT_EQ(grid->activeInlineEdit(), std::nullopt);
        }
        EXPECT_EQ(calls.cellEditRequests, c.requests);
        EXPECT_EQ(grid->selectedCells(), c.cellsAfter);
        // No case here may pass the double click on as a row double click as well, not even the
        // one without editing.
        EXPECT_TRUE(calls.rowDoubleClicks.isEmpty());
        EXPECT_TRUE(calls.cellEdits.isEmpty());
    }
}

TEST_F(GridDoubleClickTest, DoubleClickTheCellsDoNotHandleReachesTheOwner)
{
    inputs.rows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("d")}};
    build();
    doubleClickCell(1, 2); // row 1 holds no text in column 2
    EXPECT_EQ(calls.rowDoubleClicks, (QList<std::pair<int, std::optional<int>>>{{1, 2}}));
    // With no cell to select, the click selects the whole row.
    EXPECT_EQ(grid->selectedRows(), QList<int>{1});
}

TEST_F(GridDoubleClickTest, RowNumberDoubleClickSelectsTheRow)
{
    // With editing enabled, the missing editor below is due to the row number column and not to
    // absent callbacks.
    enableInlineEditing();
    build();
    doubleClickAt(pointOf(2, 0));
    EXPECT_EQ(grid->selectedRows(), QList<int>{2});
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(calls.rowDoubleClicks.isEmpty());
}

TEST_F(GridDoubleClickTest, NoInlineEditingOverSeveralSelectedRows)
{
    enableInlineEditing();
    inputs.selectedRowIndexes = {1, 2};
    build();
    // Row 1 is itself among the selected rows, yet the edit must be refused because row 2 is
    // selected too.
    grid->beginInlineEdit(1, 1);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(grid->activeInlineEdit(), std::nullopt);

    // The same call with a single selected row does open an editor, which shows that the number of
    // rows was what stopped it.
    inputs.selectedRowIndexes = {1};
    push();
    grid->beginInlineEdit(1, 1);
    EXPECT_NE(editor(), nullptr);
}

// F2, Return and Enter are the keyboard's double click on the current cell.
TEST_F(GridDoubleClickTest, EditKeysOnTheCurrentCellDoWhatADoubleClickDoes)
{
    enum class Editing { none, inlineOnly, external };
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Editing editing;
        // Counted in table columns: 2 is data column 1, the one the owner's editor handles, and 0
        // is the row number.
        int tableColumn;
        bool opensEditor;
        QList<std::pair<int, int>> requests;
    };
    // Keypad Enter arrives with the keypad modifier and must still count as an edit key, while
    // Ctrl with Return must not.
    const Case cases[] = {
        {"F2, inline", Qt::Key_F2, {}, Editing::inlineOnly, 2, true, {}},
        {"Return, inline", Qt::Key_Return, {}, Editing::inlineOnly, 2, true, {}},
        {"keypad Enter, inline", Qt::Key_Enter, Qt::KeypadModifier, Editing::inlineOnly, 2, true, {}},
        {"F2, the owner's editor", Qt::Key_F2, {}, Editing::external, 2, false, {{4, 1}}},
        {"Return, the owner's editor", Qt::Key_Return, {}, Editing::external, 2, false, {{4, 1}}},
        {"F2 on the row number", Qt::Key_F2, {}, Editing::external, 0, false, {}},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, Editing::external, 2, false, {}},
        {"F2 without editing", Qt::Key_F2, {}, Editing::none, 2, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buildEditing(c.editing != Editing::none, c.editing == Editing::external);
        build();
        // The window has to be active before setFocus can give the table real keyboard focus.
        activate();
        table()->setFocus();
        table()->setCurrentIndex(model()->index(4, c.tableColumn));
        QTest::keyClick(table(), c.key, c.modifiers);
        // Stops the case on a mismatch, so that the block below never reads text through a null
        // editor.
        ASSERT_EQ(editor() != nullptr, c.opensEditor);
        if (c.opensEditor) {
            EXPECT_EQ(grid->activeInlineEdit(), (CellCoordinate{4, 1}));
            EXPECT_EQ(editor()->text(), QStringLiteral("name 4"));
        }
        EXPECT_EQ(calls.cellEditRequests, c.requests);
        EXPECT_TRUE(calls.cellEdits.isEmpty());
    }
}

// The inline editor hands F2 on to the table; that must not open an editor over the open one.
TEST_F(GridDoubleClickTest, EditKeysInsideAnOpenEditorKeepIt)
{
    enableInlineEditing();
    build();
    activate();
    table()->setFocus();
    table()->setCurrentIndex(model()->index(4, 2));
    QTest::keyClick(table(), Qt::Key_F2);
    QLineEdit *field = editor();
    ASSERT_NE(field, nullptr);
    // Replaces the selected "name 4", leaving just "typed" in the field.
    QTest::keyClicks(field, QStringLiteral("typed"));
    QTest::keyClick(field, Qt::Key_F2);
    // Comparing pointers shows that the same field is still open, not a new one holding the cell's
    // old text.
    EXPECT_EQ(editor(), field);
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
    EXPECT_TRUE(calls.cellEdits.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    // Exactly one entry: F2 sent nothing, and Return commits what was typed before it.
    EXPECT_EQ(calls.cellEdits, (QList<std::tuple<int, int, QString>>{{4, 1, QStringLiteral("typed")}}));
    EXPECT_EQ(editor(), nullptr);
}

class GridInlineEditTest : public GridTest {
protected:
    // Prepares everything before build(), since the grid is created from the inputs as they stand.
    // The base SetUp must run first because it adds the rows changed here, and activation comes
    // last because it needs a shown window.
    void SetUp() override
    {
        GridTest::SetUp();
        inputs.rows[3][2] = QStringLiteral("NULL");
        enableInlineEditing();
        build();
        activate();
    }

    // Opens the editor with a double click on a data cell. A function that returns a value cannot
    // use ASSERT, so a failure is only noted and null is returned; callers must check the field
    // before using it.
    QLineEdit *beginEdit(int row, int column)
    {
        doubleClickCell(row, column);
        QLineEdit *field = editor();
        EXPECT_NE(field, nullptr);
        return field;
    }
};

TEST_F(GridInlineEditTest, CommitKeysSendAChangedTextOnceAndCloseTheEditor)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Enter and Backtab carry the keypad and Shift modifiers, as a keyboard sends them.
    const Case cases[] = {
        {"Return", Qt::Key_Return, {}},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Tab", Qt::Key_Tab, {}},
        {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls = {};
        QLineEdit *field = beginEdit(2, 1);
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QStringLiteral("renamed"));
        QTest::keyClick(field, c.key, c.modifiers);
        // A list of one entry also rules out a second commit when the closing editor loses the
        // focus.
        EXPECT_EQ(calls.cellEdits, (QList<std::tuple<int, int, QString>>{{2, 1, QStringLiteral("renamed")}}));
        EXPECT_EQ(editor(), nullptr) << "Tab ends the edit; it does not move to another cell";
        EXPECT_EQ(grid->activeInlineEdit(), std::nullopt);
        // The focus returns to the table, so that the keyboard keeps working in the grid.
        EXPECT_TRUE(table()->hasFocus());
    }
}

// The inline editor starts from SQL NULL, the text 'NULL' and '' apart, as the grid draws them;
// left as it started, it calls nothing.
TEST_F(GridInlineEditTest, UnchangedTextCallsNothing)
{
    struct Case {
        const char *name;
        QString cell;
        char kind; // the cell's CellKind byte; '?' for none known
        QString text, placeholder;
    };
    const Case cases[] = {
        {"SQL NULL", QStringLiteral("NULL"), 'n', QString(), QStringLiteral("NULL")},
        {"a NULL read without kinds", QStringLiteral("NULL"), '?', QString(), QStringLiteral("NULL")},
        {"the text NULL", QStringLiteral("NULL"), 't', QStringLiteral("NULL"), QString()},
        {"the empty text", QString(), 't', QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls = {};
        inputs.rows[3][2] = c.cell;
        // One byte for each of the three columns in every row; the next line then changes just the
        // cell under test.
        inputs.cellKinds = QList<QByteArray>(inputs.rows.size(), QByteArray("itt"));
        inputs.cellKinds[3][2] = c.kind;
        build();
        QLineEdit *field = beginEdit(3, 2);
        ASSERT_NE(field, nullptr);
        // A NULL opens as an empty field with NULL as placeholder, whereas the text 'NULL' is real
        // content and the empty text has neither.
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->placeholderText(), c.placeholder);
        // Typed and taken back again is no change either.
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Backspace);
        // For the text 'NULL', x replaced the selection and Backspace emptied the field, so the
        // four letters are typed back. In the other cases empty is where the field began.
        if (!c.text.isEmpty())
            QTest::keyClicks(field, c.text);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(calls.cellEdits.isEmpty());
        EXPECT_EQ(editor(), nullptr);
    }
    // A value typed over SQL NULL is handed over as typed.
    calls = {};
    inputs.rows[3][2] = QStringLiteral("NULL");
    // Relies on the loop above having filled cellKinds; without it this index would be out of
    // range.
    inputs.cellKinds[3][2] = 'n';
    build();
    QLineEdit *field = beginEdit(3, 2);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("5"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(calls.cellEdits, (QList<std::tuple<int, int, QString>>{{3, 2, QStringLiteral("5")}}));
}

TEST_F(GridInlineEditTest, LongTextComesBackWholeUntouched)
{
    // Past Qt's default line-edit limit of 32,767 characters.
    const QString long40k(40000, QLatin1Char('v'));
    inputs.rows[1][1] = long40k;
    build();
    QLineEdit *field = beginEdit(1, 1);
    ASSERT_NE(field, nullptr);
    // A field that kept the default limit would hold 32,767 of the 40,000 characters.
    EXPECT_EQ(field->text().size(), long40k.size());
    QTest::keyClick(field, Qt::Key_Return);
    // A shortened text would differ from the cell and be sent as an edit, cutting the owner's
    // value although nobody typed.
    EXPECT_TRUE(calls.cellEdits.isEmpty());
}

TEST_F(GridInlineEditTest, EscapeAbandonsTheEdit)
{
    QLineEdit *field = beginEdit(2, 1);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("discarded"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(grid->activeInlineEdit(), std::nullopt);
    EXPECT_TRUE(table()->hasFocus());
    EXPECT_TRUE(calls.cellEdits.isEmpty());
    // Table column 2 is data column 1, which must still hold its first text.
    EXPECT_EQ(model()->data(model()->index(2, 2)).toString(), QStringLiteral("name 2"));
}

TEST_F(GridInlineEditTest, FocusLeavingTheFieldCommitsOnce)
{
    // A second field in the same window takes the focus away.
    auto *other = new QLineEdit(grid.get());
    // The field is a child of the grid and not of the viewport, so editor() does not mistake it
    // for the inline editor.
    other->move(0, grid->height() - 30);
    other->show();

    QLineEdit *field = beginEdit(5, 0);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("42"));
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    // Losing the focus and closing the field must together make one commit, not two.
    EXPECT_EQ(calls.cellEdits, (QList<std::tuple<int, int, QString>>{{5, 0, QStringLiteral("42")}}));
    EXPECT_EQ(editor(), nullptr);
    // Unlike the commit keys, this way out must not pull the focus back to the table.
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(GridInlineEditTest, ClickOnAnotherCellCommitsAndSelectsIt)
{
    QLineEdit *field = beginEdit(1, 1);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("changed"));
    // One click has two effects: it ends the open edit with its new text, then selects the cell
    // clicked.
    clickCell(6, 2);
    EXPECT_EQ(calls.cellEdits, (QList<std::tuple<int, int, QString>>{{1, 1, QStringLiteral("changed")}}));
    EXPECT_EQ(grid->selectedCells(), QSet<CellCoordinate>({{6, 2}}));
}

TEST_F(GridInlineEditTest, EditOfReplacedRowsCommitsNothing)
{
    QLineEdit *field = beginEdit(1, 1);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("stale"));
    // Changes the very cell being edited, so the typed text no longer belongs to the value it
    // started from.
    inputs.rows[1][1] = QStringLiteral("changed elsewhere");
    push();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(grid->activeInlineEdit(), std::nullopt);
    table()->setFocus();
    // Gives an edit that was wrongly kept a last chance to send "stale".
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_TRUE(calls.cellEdits.isEmpty());
}

TEST_F(GridInlineEditTest, OwnerAnsweringACommitWithNewRowsIsSafe)
{
    // This callback calls update() while the grid is still inside its commit, so the rows are
    // replaced before the editor has finished closing.
    inputs.onCellEdit = [this](int row, int column, const QString &text) {
        calls.cellEdits.append({row, column, text});
        inputs.rows[row][column] = text;
        push(); // the owner writes the text into its page and updates at once
    };
    // The grid was built in SetUp with the recording callback, so the new one takes effect only
    // once it is pushed.
    push();
    QLineEdit *field = beginEdit(2, 1);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("saved"));
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Neither the update within the commit nor the editor's closing may send the text a second
    // time.
    EXPECT_EQ(calls.cellEdits.size(), 1);
    EXPECT_EQ(model()->data(model()->index(2, 2)).toString(), QStringLiteral("saved"));
    EXPECT_EQ(editor(), nullptr);
}

} // namespace
