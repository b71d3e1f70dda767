/*
 * Checks what the grid reports to its owner for Ctrl+C and for the items of its context menu. Each
 * test shows a grid, sends mouse or key events to it and compares the recorded calls with the rows
 * and cells expected. Menus are mostly fetched as objects and their items triggered directly, so
 * no popup has to open; one test sends a real context-menu event instead. clickCell counts data
 * columns, while rightClickAt and buildContextMenu count table columns, where 0 is the row number
 * and data column n is n + 1.
 */
#include "GridFixture.h"

#include <QContextMenuEvent>

namespace {

class GridCopyShortcutTest : public GridTest {};

TEST_F(GridCopyShortcutTest, CopiesSelectedCellsInRowThenColumnOrder)
{
    build();
    clickCell(2, 1);
    clickCell(0, 2, Qt::ControlModifier);
    clickCell(0, 1, Qt::ControlModifier);
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(calls.copiedSelectedCells.size(), 1);
    // The clicks arrive as (2, 1), (0, 2), (0, 1), so the expected list differs from click order
    // and needs sorting by row, then by column.
    const QList<CellCoordinate> expected{{0, 1}, {0, 2}, {2, 1}};
    EXPECT_EQ(calls.copiedSelectedCells.first(), expected);
    EXPECT_TRUE(calls.copiedRows.isEmpty());
}

TEST_F(GridCopyShortcutTest, CopiesSelectedRowsAscending)
{
    build();
    clickRowNumber(4);
    clickRowNumber(1, Qt::ControlModifier);
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    // Both rows must come in one call. The extra parentheses keep the macro from splitting its
    // argument at the comma inside the braces.
    EXPECT_EQ(calls.copiedRows, (QList<QList<int>>{{1, 4}}));
}

TEST_F(GridCopyShortcutTest, NothingToCopyOrNoCallbackCopiesNothing)
{
    build();
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(calls.copiedRows.isEmpty());

    // Now a row is selected but the owner takes no row copies. The callback for cells is still
    // set, so the second check below also shows that a row selection does not fall back to it.
    inputs.onCopyRow = {};
    push();
    clickRowNumber(2);
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(calls.copiedRows.isEmpty());
    EXPECT_TRUE(calls.copiedSelectedCells.isEmpty());
}

TEST_F(GridCopyShortcutTest, OnlyCtrlAloneWithCIsTheCopyShortcut)
{
    const Qt::KeyboardModifiers notCopy[] = {
        Qt::ControlModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::AltModifier,
        Qt::ControlModifier | Qt::MetaModifier,
        Qt::ControlModifier | Qt::KeypadModifier,
        Qt::AltModifier,
        Qt::NoModifier,
    };
    build();
    clickCell(1, 1);
    clickRowNumber(3);
    // The last click leaves a cell selected, so there is something to copy and only the modifiers
    // can explain an empty record.
    clickCell(1, 1);
    for (Qt::KeyboardModifiers modifiers : notCopy) {
        SCOPED_TRACE(int(modifiers));
        QTest::keyClick(table(), Qt::Key_C, modifiers);
    }
    // Records add up over the loop, so one stray copy from any of the six combinations fails here.
    EXPECT_TRUE(calls.copiedSelectedCells.isEmpty());
    EXPECT_TRUE(calls.copiedRows.isEmpty());
}

class GridContextMenuTest : public GridTest {};

TEST_F(GridContextMenuTest, RightClickOnAnUnselectedCellSelectsItAndCopiesIt)
{
    build();
    clickRowNumber(2);
    // Drops what the click on row 2 reported, leaving only the right click's own reports.
    calls = {};
    // Table column 2 is data column 1, hence the cell (5, 1) below.
    auto menu = rightClickAt(5, 2);
    EXPECT_EQ(grid->selectedCells(), QSet<CellCoordinate>({{5, 1}}));
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    // One report holding an empty row list: row 2 lost its selection when the cell took over.
    EXPECT_EQ(calls.selectionChanges, QList<QList<int>>{{}});
    EXPECT_EQ(titlesOf(menu.get()),
              QStringList({"Copy Cell", "Copy Row", "Copy Row as CSV", "Copy Row as JSON", "Copy Row as INSERT", "-",
                           "Edit Row\u2026", "Inspect Row", "Delete Row\u2026"}));
    trigger(menu.get(), QStringLiteral("Copy Cell"));
    trigger(menu.get(), QStringLiteral("Edit Row\u2026"));
    trigger(menu.get(), QStringLiteral("Copy Row as JSON"));
    EXPECT_EQ(calls.copiedCell, (QList<std::pair<int, int>>{{5, 1}}));
    // Opened from a cell, the menu passes that cell's column along with the row; from a row number
    // the column would be nullopt.
    EXPECT_EQ(calls.editedRows, (QList<std::pair<int, std::optional<int>>>{{5, 1}}));
    EXPECT_EQ(calls.copiedJSON, QList<QList<int>>{{5}});
}

TEST_F(GridContextMenuTest, RightClickInsideACellSelectionActsOnAllOfIt)
{
    build();
    clickCell(1, 0);
    clickCell(2, 1, Qt::ShiftModifier);
    calls = {};
    auto menu = rightClickAt(2, 1);
    // Shift extended (1, 0) to (2, 1), a block of 2 by 2 cells. A right click on its corner must
    // keep all four and report no change.
    EXPECT_EQ(grid->selectedCells().size(), 4);
    EXPECT_TRUE(calls.selectionChanges.isEmpty());
    // first() on an empty list is invalid, so the test stops here if there is no menu.
    ASSERT_FALSE(titlesOf(menu.get()).isEmpty());
    EXPECT_EQ(titlesOf(menu.get()).first(), QStringLiteral("Copy Cells"));
    trigger(menu.get(), QStringLiteral("Copy Cells"));
    const QList<CellCoordinate> all{{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    EXPECT_EQ(calls.copiedSelectedCells, QList<QList<CellCoordinate>>{all});
}

TEST_F(GridContextMenuTest, RowNumberMenusUseSingularOrPluralTitles)
{
    struct Case {
        const char *name;
        int clickedRow;
        // The selection expected after the right click, which is also what the CSV item must hand
        // over.
        QList<int> rowsAfter;
        // The CSV title has to stay at index 1, because the loop triggers titles.at(1).
        QStringList titles;
    };
    const Case cases[] = {
        {"an unselected row", 7, {7},
         {"Copy Row", "Copy Row as CSV", "Copy Row as JSON", "Copy Row as INSERT", "-", "Edit Row\u2026", "Inspect Row",
          "Delete Row\u2026"}},
        {"a selected row of three", 2, {1, 2, 3},
         {"Copy Rows", "Copy Rows as CSV", "Copy Rows as JSON", "Copy Rows as INSERT"}},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from rows 1 to 3, so a right click on row 7 must replace the selection
        // and one on row 2 must keep it.
        clickRowNumber(1);
        clickRowNumber(3, Qt::ShiftModifier);
        auto menu = rightClickAt(c.clickedRow, 0);
        EXPECT_EQ(grid->selectedRows(), c.rowsAfter);
        EXPECT_EQ(titlesOf(menu.get()), c.titles);
        calls = {};
        trigger(menu.get(), c.titles.at(1));
        EXPECT_EQ(calls.copiedCSV, QList<QList<int>>{c.rowsAfter});
    }
}

TEST_F(GridContextMenuTest, RowCommandsActOnTheMenuRow)
{
    build();
    auto menu = rightClickAt(6, 0);
    trigger(menu.get(), QStringLiteral("Inspect Row"));
    trigger(menu.get(), QStringLiteral("Delete Row\u2026"));
    trigger(menu.get(), QStringLiteral("Edit Row\u2026"));
    EXPECT_EQ(calls.inspectedRows, QList<int>{6});
    EXPECT_EQ(calls.deletedRows, QList<int>{6});
    EXPECT_EQ(calls.editedRows, (QList<std::pair<int, std::optional<int>>>{{6, std::nullopt}}));
}

TEST_F(GridContextMenuTest, ItemsFollowTheCallbacksTheOwnerSets)
{
    struct Case {
        const char *name;
        std::function<void(NativeDataGrid::Inputs &)> keep;
        QStringList titles;
    };
    // The separator belongs to the edit, inspect and delete group: it appears even with no copy
    // item above it, and is absent when there are only copy items.
    const Case cases[] = {
        {"only delete: a separator first", [](auto &in) { in.onDeleteRow = [](int) {}; }, {"-", "Delete Row\u2026"}},
        {"only copy as CSV", [](auto &in) { in.onCopyRowCSV = [](const QList<int> &) {}; }, {"Copy Row as CSV"}},
        {"inspect and copy",
         [](auto &in) {
             in.onCopyRow = [](const QList<int> &) {};
             in.onInspectRow = [](int) {};
         },
         {"Copy Row", "-", "Inspect Row"}},
        {"nothing: no menu", [](auto &) {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts without callbacks, unlike the fixture's inputs, so a case offers just what its
        // keep function sets.
        NativeDataGrid::Inputs bare;
        bare.columns = inputs.columns;
        bare.rows = inputs.rows;
        c.keep(bare);
        grid = std::make_unique<NativeDataGrid>(bare);
        grid->resize(900, 400);
        grid->show();
        auto menu = rightClickAt(4, 0);
        EXPECT_EQ(titlesOf(menu.get()), c.titles);
        // titlesOf gives an empty list for a null menu and for an empty one alike, so the pointer
        // is checked as well.
        EXPECT_EQ(menu == nullptr, c.titles.isEmpty());
    }
}

TEST_F(GridContextMenuTest, CellItemForSeveralRowsCopiesThatColumnOfEachRow)
{
    build();
    // Rows 1 and 2 with table column 2 give data column 1, reported as one pair of rows and column
    // rather than as a list of cells.
    auto menu = grid->buildContextMenu({1, 2}, 2);
    ASSERT_FALSE(titlesOf(menu.get()).isEmpty());
    EXPECT_EQ(titlesOf(menu.get()).first(), QStringLiteral("Copy Cells"));
    trigger(menu.get(), QStringLiteral("Copy Cells"));
    EXPECT_EQ(calls.copiedCellsOfRows, (QList<std::pair<QList<int>, int>>{{{1, 2}, 1}}));

    // Column 0 holds the row number, so there is no cell to copy. With no rows at all the menu is
    // null.
    auto rowNumberMenu = grid->buildContextMenu({1}, 0);
    EXPECT_FALSE(titlesOf(rowNumberMenu.get()).contains(QStringLiteral("Copy Cell")));
    EXPECT_EQ(grid->buildContextMenu({}, 1), nullptr);
}

TEST_F(GridContextMenuTest, RightClickEventOpensThePopupMenu)
{
    build();
    const QPoint point = pointOf(3, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport()->mapToGlobal(point));
    // sendEvent returns once the event is handled, so the popup must be open by then without the
    // handler waiting for it to close.
    QCoreApplication::sendEvent(viewport(), &event);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(titlesOf(popup).first(), QStringLiteral("Copy Cell"));
    popup->close();
    EXPECT_EQ(grid->selectedCells(), QSet<CellCoordinate>({{3, 1}}));
}

TEST_F(GridContextMenuTest, RightMouseButtonAloneChangesNoSelection)
{
    build();
    clickRowNumber(1);
    clickRowNumber(3, Qt::ShiftModifier);
    // Sends press and release but no context-menu event. Row 7 lies outside the selection, so a
    // button press that selected would show.
    QTest::mouseClick(viewport(), Qt::RightButton, {}, pointOf(7, 0));
    EXPECT_EQ(grid->selectedRows(), QList<int>({1, 2, 3}));
}

} // namespace
