/*
 * Drives the grid with clicks and keys, then compares its cell and row selections with the
 * callbacks the owner received. User input on cells empties the row selection and the other way
 * round, while rows pushed by the owner can stand beside selected cells. Tests clear the recorded
 * calls just before the step they examine, so setup clicks don't count. Cell coordinates count
 * data columns from 0, whereas model columns are one higher because model column 0 holds the row
 * number.
 */
#include "GridFixture.h"

#include <QAccessible>

namespace {

using Cells = QSet<CellCoordinate>;

struct Click {
    int row;
    int column;
    Qt::KeyboardModifiers modifiers = {};
};

class GridCellSelectionTest : public GridTest {};

TEST_F(GridCellSelectionTest, ClicksBuildRectanglesAndToggledSets)
{
    struct Case {
        const char *name;
        QList<Click> clicks;
        Cells cells;
        // The cell from which the next Shift-click spans its rectangle; absent when nothing is
        // selected.
        std::optional<CellCoordinate> anchor;
    };
    // A Shift-click spans from the anchor to the clicked cell in either direction: from (2, 2) to
    // (4, 1) covers rows 2 to 4 and columns 1 to 2, six cells, and the anchor stays at (2, 2). A
    // Ctrl-click moves the anchor when it adds a cell but not when it removes another one.
    const Case cases[] = {
        {"one click", {{3, 1}}, {{3, 1}}, CellCoordinate{3, 1}},
        {"Shift-click two rows down and one column left",
         {{2, 2}, {4, 1, Qt::ShiftModifier}},
         {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}},
         CellCoordinate{2, 2}},
        {"Shift-click with no anchor selects just that cell", {{5, 0, Qt::ShiftModifier}}, {{5, 0}}, CellCoordinate{5, 0}},
        {"Ctrl-click adds a cell and moves the anchor", {{1, 0}, {3, 2, Qt::ControlModifier}}, {{1, 0}, {3, 2}},
         CellCoordinate{3, 2}},
        {"Ctrl-click removes a cell and keeps the anchor",
         {{1, 0}, {3, 2, Qt::ControlModifier}, {1, 0, Qt::ControlModifier}},
         {{3, 2}},
         CellCoordinate{3, 2}},
        {"Ctrl-click on the only cell empties the selection", {{1, 1}, {1, 1, Qt::ControlModifier}}, {}, std::nullopt},
        {"after emptying, Shift-click selects a single cell",
         {{1, 1}, {1, 1, Qt::ControlModifier}, {4, 2, Qt::ShiftModifier}},
         {{4, 2}},
         CellCoordinate{4, 2}},
        {"a plain click starts over", {{1, 1}, {2, 2, Qt::ShiftModifier}, {0, 0}}, {{0, 0}}, CellCoordinate{0, 0}},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clickCell(9, 2); // a known starting point, then a plain click to clear it
        // Toggling the sole selected cell off also removes the anchor. A leftover anchor would
        // turn the Shift-click case that expects a single cell into a rectangle.
        clickCell(9, 2, Qt::ControlModifier);
        ASSERT_TRUE(grid->selectedCells().isEmpty());
        calls = {};
        for (const Click &click : c.clicks)
            clickCell(click.row, click.column, click.modifiers);
        EXPECT_EQ(grid->selectedCells(), c.cells);
        EXPECT_EQ(grid->selectedCellAnchor(), c.anchor);
        EXPECT_TRUE(grid->selectedRows().isEmpty());
        // Cell clicks are reported through the row callbacks as well, once per click, with an
        // empty row list and no single row.
        ASSERT_EQ(calls.selectionChanges.size(), c.clicks.size());
        EXPECT_EQ(calls.selectionChanges.last(), QList<int>{});
        EXPECT_EQ(calls.rowSelects.last(), std::nullopt);
    }
}

TEST_F(GridCellSelectionTest, RectanglesLeaveOutTheCellsARaggedRowLacks)
{
    // The full rectangle from (0, 0) to (2, 2) would hold nine cells. The middle row has just its
    // first, so (1, 1) and (1, 2) drop out and seven remain.
    inputs.rows = {
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
        {QStringLiteral("d")},
        {QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")},
    };
    build();
    clickCell(0, 0);
    clickCell(2, 2, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectedCells(), Cells({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
}

TEST_F(GridCellSelectionTest, ClickOnAMissingCellSelectsItsRowInstead)
{
    inputs.rows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("d")}};
    build();
    clickCell(0, 1);
    calls = {};
    // Row 1 has no column 2, so the click falls back to selecting row 1, empties the cells and
    // reports the row like a click on its number.
    clickCell(1, 2);
    EXPECT_TRUE(grid->selectedCells().isEmpty());
    EXPECT_EQ(grid->selectedRows(), QList<int>{1});
    EXPECT_EQ(calls.selectionChanges, QList<QList<int>>{{1}});
    EXPECT_EQ(calls.rowSelects, QList<std::optional<int>>{1});
}

TEST_F(GridCellSelectionTest, CellsSelectedAreMarkedForDrawing)
{
    build();
    clickCell(2, 1);
    // Data column 1 is model column 2. The two checks below would catch a mark shifted to the
    // neighbouring data column or to the row number.
    EXPECT_TRUE(model()->data(model()->index(2, 2), DataGridTableModel::CellSelectedRole).toBool());
    EXPECT_FALSE(model()->data(model()->index(2, 1), DataGridTableModel::CellSelectedRole).toBool());
    EXPECT_FALSE(model()->data(model()->index(2, 0), DataGridTableModel::CellSelectedRole).toBool());
}

// What a screen reader reads of the selection: each cell's selected state, and the cells the
// table says are selected. A row selected as a row is selected in all of its cells.
class GridAccessibleSelectionTest : public GridTest {
protected:
    // Compares the accessible table with the expected selection, cell by cell. A failed ASSERT in
    // here leaves this helper alone, not the test that called it.
    void expectSelectionOnTheBus(const Cells &cells, const QList<int> &rows)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(table());
        ASSERT_NE(accessible, nullptr);
        QAccessibleTableInterface *cellTable = accessible->tableInterface();
        ASSERT_NE(cellTable, nullptr);
        int expectedCount = 0;
        // Collects the mismatches so that one failure message names them together instead of one
        // failure per cell.
        QStringList wrong;
        for (int row = 0; row < model()->rowCount(); ++row) {
            for (int column = 0; column < model()->columnCount(); ++column) {
                // Column 0 is the row number, which counts as selected through its row alone; for
                // the others the data column is one less.
                const bool expected = rows.contains(row) || (column > 0 && cells.contains({row, column - 1}));
                expectedCount += expected ? 1 : 0;
                QAccessibleInterface *cell = cellTable->cellAt(row, column);
                ASSERT_NE(cell, nullptr);
                ASSERT_NE(cell->tableCellInterface(), nullptr);
                // Assistive software can ask either the cell interface or the state flags, so both
                // have to agree with the selection.
                if (cell->tableCellInterface()->isSelected() != expected || bool(cell->state().selected) != expected)
                    wrong.append(QStringLiteral("(%1, %2)").arg(row).arg(column));
            }
        }
        EXPECT_TRUE(wrong.isEmpty()) << "cells (row, table column) whose selected state is wrong: "
                                     << wrong.join(QStringLiteral(" ")).toStdString();
        // A cell selected both by itself and through its row counts once. With four table columns,
        // rows 2 and 4 plus cells (1, 1) and (4, 0) give 2 * 4 + 1 = 9, as (4, 0) lies in row 4.
        EXPECT_EQ(cellTable->selectedCellCount(), expectedCount);
        EXPECT_EQ(cellTable->selectedCells().size(), expectedCount);
    }
};

TEST_F(GridAccessibleSelectionTest, CellsTellWhetherTheSelectionHoldsThem)
{
    struct Step {
        // A row-number step ignores the column, and a key step uses none of the other fields.
        enum Kind { cell, rowNumber, downKey } kind;
        int row = 0;
        int column = 0;
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        Cells cells;
        QList<int> rows;
    };
    // The last case ends on cell (5, 2), so the down key moves to row 6 and turns a cell selection
    // into a row selection.
    const Case cases[] = {
        {"one click", {{Step::cell, 3, 1}}, {{3, 1}}, {}},
        {"Shift-click rectangle", {{Step::cell, 2, 2}, {Step::cell, 4, 1, Qt::ShiftModifier}},
         {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}}, {}},
        {"Ctrl-clicks add apart",
         {{Step::cell, 1, 0}, {Step::cell, 3, 2, Qt::ControlModifier}, {Step::cell, 7, 0, Qt::ControlModifier}},
         {{1, 0}, {3, 2}, {7, 0}}, {}},
        {"Ctrl-click takes one out",
         {{Step::cell, 1, 0}, {Step::cell, 1, 1, Qt::ControlModifier}, {Step::cell, 1, 0, Qt::ControlModifier}},
         {{1, 1}}, {}},
        {"a row number after cells", {{Step::cell, 1, 1}, {Step::cell, 2, 2, Qt::ShiftModifier}, {Step::rowNumber, 6}},
         {}, {6}},
        {"cells after rows", {{Step::rowNumber, 6}, {Step::rowNumber, 8, 0, Qt::ControlModifier}, {Step::cell, 0, 2}},
         {{0, 2}}, {}},
        {"an arrow key after cells", {{Step::cell, 5, 1}, {Step::cell, 5, 2, Qt::ControlModifier}, {Step::downKey}},
         {}, {6}},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clickRowNumber(9); // a known starting point
        for (const Step &step : c.steps) {
            if (step.kind == Step::cell)
                clickCell(step.row, step.column, step.modifiers);
            else if (step.kind == Step::rowNumber)
                clickRowNumber(step.row, step.modifiers);
            else
                QTest::keyClick(table(), Qt::Key_Down);
        }
        // Checks the grid's own selection first; the accessible comparison says little if the
        // clicks did not produce the expected state.
        ASSERT_EQ(grid->selectedCells(), c.cells);
        ASSERT_EQ(grid->selectedRows(), c.rows);
        expectSelectionOnTheBus(c.cells, c.rows);
    }
}

TEST_F(GridAccessibleSelectionTest, RowsTheOwnerSelectsJoinTheCellsUntilNewRowsArrive)
{
    build();
    clickCell(1, 1);
    clickCell(4, 0, Qt::ControlModifier);
    // Given out of order on purpose: the grid returns the rows sorted, as 2 and 4. The two
    // selected cells survive because the rows' contents are unchanged.
    inputs.selectedRowIndexes = {4, 2};
    push();
    EXPECT_EQ(grid->selectedRows(), QList<int>({2, 4}));
    expectSelectionOnTheBus({{1, 1}, {4, 0}}, {2, 4});

    // Losing a single row already makes this a new set of rows, so the cells are dropped even
    // though their own rows are still present.
    inputs.rows.removeLast();
    inputs.selectedRowIndexes = {};
    push();
    EXPECT_TRUE(grid->selectedCells().isEmpty());
    expectSelectionOnTheBus({}, {});
}

class GridRowSelectionTest : public GridTest {};

TEST_F(GridRowSelectionTest, RowNumberClicksSelectRowsAndReportThem)
{
    struct Case {
        const char *name;
        QList<Click> clicks; // column ignored
        QList<int> rows;
        // Set when exactly one row ends up selected, and absent for none or several.
        std::optional<int> rowSelect;
    };
    // A Shift-click spans between the clicked row and the lowest selected index, then replaces the
    // selection. With 2 and 7 selected, a Shift-click on 4 gives 2 to 4 and drops 7; with 5
    // selected, a Shift-click on 2 gives 2 to 5.
    const Case cases[] = {
        {"one click", {{4, 0}}, {4}, 4},
        {"Shift-click reaches the lowest selected row", {{5, 0}, {2, 0, Qt::ShiftModifier}}, {2, 3, 4, 5}, std::nullopt},
        {"Shift-click below the selection", {{2, 0}, {7, 0, Qt::ControlModifier}, {4, 0, Qt::ShiftModifier}},
         {2, 3, 4}, std::nullopt},
        {"Ctrl-click adds", {{1, 0}, {6, 0, Qt::ControlModifier}}, {1, 6}, std::nullopt},
        {"Ctrl-click removes", {{1, 0}, {6, 0, Qt::ControlModifier}, {1, 0, Qt::ControlModifier}}, {6}, 6},
        {"Shift-click with nothing selected", {{3, 0, Qt::ShiftModifier}}, {3}, 3},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clickCell(0, 0); // empties the row selection
        calls = {};
        for (const Click &click : c.clicks)
            clickRowNumber(click.row, click.modifiers);
        EXPECT_EQ(grid->selectedRows(), c.rows);
        ASSERT_EQ(calls.selectionChanges.size(), c.clicks.size()) << "one report per click";
        EXPECT_EQ(calls.selectionChanges.last(), c.rows);
        EXPECT_EQ(calls.rowSelects.last(), c.rowSelect);
    }
}

TEST_F(GridRowSelectionTest, RowSelectionEmptiesTheCellSelection)
{
    build();
    clickCell(1, 1);
    clickCell(2, 2, Qt::ShiftModifier);
    clickRowNumber(6);
    EXPECT_TRUE(grid->selectedCells().isEmpty());
    // The anchor has to go along with the cells, or a later Shift-click would span from a cell
    // that is no longer selected.
    EXPECT_EQ(grid->selectedCellAnchor(), std::nullopt);
    EXPECT_EQ(grid->selectedRows(), QList<int>{6});
}

TEST_F(GridRowSelectionTest, ClickRightOfTheLastColumnActsOnTheRowNumber)
{
    build({1200, 400}); // the three columns end well before the right edge
    const QRect lastCell = table()->visualRect(model()->index(3, 3));
    // Makes sure there is empty space beside the last column. The click lands 30 pixels past the
    // cell's edge, still inside the viewport.
    ASSERT_LT(lastCell.right() + 40, viewport()->width());
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(lastCell.right() + 30, lastCell.center().y()));
    EXPECT_EQ(grid->selectedRows(), QList<int>{3});
    EXPECT_EQ(calls.rowSelects.last(), 3);
}

TEST_F(GridRowSelectionTest, ArrowKeysMoveTheRowSelectionAndEmptyTheCells)
{
    build();
    clickRowNumber(2);
    clickCell(5, 1);
    // Returning to row 2 after visiting row 5 shows that the arrow key starts from the latest
    // click: it must give 3, not 6.
    clickRowNumber(2);
    calls = {};
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(grid->selectedRows(), QList<int>{3});
    EXPECT_EQ(calls.selectionChanges.last(), QList<int>{3});
    EXPECT_EQ(calls.rowSelects.last(), 3);

    // Starts from a cell this time. The key moves on from that cell's row, 5, to row 6 and leaves
    // no cell selected.
    clickCell(5, 1);
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_TRUE(grid->selectedCells().isEmpty());
    EXPECT_EQ(grid->selectedRows(), QList<int>{6});
}

TEST_F(GridRowSelectionTest, OwnerSelectionIsAppliedWithoutReportsAndKeepsCells)
{
    build();
    clickCell(1, 1);
    calls = {};
    inputs.selectedRowIndexes = {4, 2};
    push();
    // The rows come back sorted, and no callback fires: a report would merely echo to the owner
    // what it has just set.
    EXPECT_EQ(grid->selectedRows(), QList<int>({2, 4}));
    EXPECT_EQ(grid->selectedCells(), Cells({{1, 1}}));
    EXPECT_TRUE(calls.selectionChanges.isEmpty());
    EXPECT_TRUE(calls.rowSelects.isEmpty());
}

TEST_F(GridRowSelectionTest, SelectionGivenAtCreationIsShown)
{
    // The selection is in the inputs before the grid exists, so it has to be applied during
    // creation, again without a report.
    inputs.selectedRowIndexes = {3};
    build();
    EXPECT_EQ(grid->selectedRows(), QList<int>{3});
    EXPECT_TRUE(calls.selectionChanges.isEmpty());
}

// Another page, sort or filter puts other rows at the old indexes; nothing selected on the old
// rows may be acted on through the new ones.
class GridRowsReplacedTest : public GridTest {
protected:
    // Supplies ten rows with new text, so index 3 still exists afterwards but stands for a
    // different row.
    void replaceRows()
    {
        QList<QStringList> rows;
        for (int r = 0; r < 10; ++r)
            rows.append({QString::number(100 + r), QStringLiteral("other"), QStringLiteral("page")});
        inputs.rows = rows;
    }
};

TEST_F(GridRowsReplacedTest, RowSelectionIsClearedAndReported)
{
    build();
    clickRowNumber(3);
    inputs.selectedRowIndexes = {3}; // the owner keeps what the grid reported
    push();
    calls = {};

    // The owner's input still says row 3 during this push. As that value has not changed since the
    // last push, the grid must not apply it to the new rows.
    replaceRows();
    push();
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    EXPECT_EQ(calls.selectionChanges, QList<QList<int>>{{}});
    // The loss of the selection reaches both callbacks, as an empty list and as no single row, so
    // the owner can drop its stale index.
    EXPECT_EQ(calls.rowSelects, QList<std::optional<int>>{std::nullopt});

    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(calls.copiedRows.isEmpty()) << "no command acts on the row that took row 3's place";
}

TEST_F(GridRowsReplacedTest, CellSelectionIsClearedAndReported)
{
    build();
    clickCell(2, 1);
    clickCell(4, 2, Qt::ShiftModifier);
    calls = {};
    // The rows stay as they were; a change of columns alone is enough to clear the cells, whose
    // column indexes would now mean something else.
    inputs.columns = {QStringLiteral("other"), QStringLiteral("columns")};
    push();
    EXPECT_TRUE(grid->selectedCells().isEmpty());
    EXPECT_EQ(grid->selectedCellAnchor(), std::nullopt);
    EXPECT_EQ(calls.selectionChanges, QList<QList<int>>{{}});
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(calls.copiedSelectedCells.isEmpty());
}

TEST_F(GridRowsReplacedTest, ANewRowNumberOffsetIsAnotherPageToo)
{
    build();
    clickRowNumber(3);
    inputs.selectedRowIndexes = {3};
    push();
    calls = {};
    // Rows and columns are equal here, but the numbers shown beside them change, and that alone
    // counts as other rows.
    inputs.rowNumberOffset = 100;
    push();
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    EXPECT_EQ(calls.selectionChanges, QList<QList<int>>{{}});
}

TEST_F(GridRowsReplacedTest, SelectionTheOwnerPushesWithTheNewRowsIsApplied)
{
    build();
    clickRowNumber(3);
    inputs.selectedRowIndexes = {3};
    push();
    clickCell(1, 1);
    calls = {};
    replaceRows();
    // The owner's value changes from 3 to 0 together with the rows, so it is meant for them and is
    // applied. The selected cell still goes, and since the owner supplied the outcome, nothing is
    // reported.
    inputs.selectedRowIndexes = {0};
    push();
    EXPECT_EQ(grid->selectedRows(), QList<int>{0});
    EXPECT_TRUE(grid->selectedCells().isEmpty());
    EXPECT_TRUE(calls.selectionChanges.isEmpty());
}

TEST_F(GridRowsReplacedTest, EqualRowsKeepTheSelectionAndNothingSelectedReportsNothing)
{
    build();
    clickRowNumber(3);
    inputs.selectedRowIndexes = {3};
    calls = {};
    // This push brings equal rows and the selection the grid already has, so nothing is cleared or
    // reported.
    push();
    EXPECT_EQ(grid->selectedRows(), QList<int>{3});
    EXPECT_TRUE(calls.selectionChanges.isEmpty());

    clickCell(0, 0);
    clickCell(0, 0, Qt::ControlModifier); // nothing selected now
    // Brings the owner's input in line with the empty selection before the rows change. The
    // following push then has nothing to clear and must stay silent.
    inputs.selectedRowIndexes = {};
    push();
    calls = {};
    replaceRows();
    push();
    EXPECT_TRUE(calls.selectionChanges.isEmpty());
    EXPECT_TRUE(calls.rowSelects.isEmpty());
}

} // namespace
