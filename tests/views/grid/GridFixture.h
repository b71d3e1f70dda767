/*
 * Gives the grid tests a ready set of inputs, a window showing a grid built from them, and a
 * record of the calls the grid makes to its owner. SetUp fills only the inputs; a test adjusts
 * them and calls build(), and the helpers that reach the table work only after that. Later changes
 * to the inputs reach the grid through push() or another build(). Mouse helpers turn a row and
 * column into a point in the viewport, and the callbacks write what follows into calls.
 */
#pragma once

#include "views/grid/ContextMenuTableView.h"
#include "views/grid/DataGridTableModel.h"
#include "views/grid/NativeDataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

// Lets GoogleTest print a cell as (row, column) in failure messages.
inline std::ostream &operator<<(std::ostream &out, const CellCoordinate &cell)
{
    return out << '(' << cell.row << ", " << cell.col << ')';
}

// Everything the grid reported to its owner, in order.
struct GridCalls {
    // Each entry is one report with all selected rows; an empty inner list is a report that none
    // are. Order is kept within a list, not between different lists.
    QList<QList<int>> selectionChanges;
    QList<std::optional<int>> rowSelects;
    QList<std::tuple<int, int, QString>> cellEdits;
    QList<std::pair<int, int>> cellEditRequests;
    QList<std::pair<int, std::optional<int>>> rowDoubleClicks;
    // The column is nullopt when the menu was opened on a row number.
    QList<std::pair<int, std::optional<int>>> editedRows;
    QStringList headerClicks;
    QList<std::pair<int, int>> copiedCell;
    QList<std::pair<QList<int>, int>> copiedCellsOfRows;
    QList<QList<CellCoordinate>> copiedSelectedCells;
    QList<QList<int>> copiedRows;
    QList<QList<int>> copiedCSV;
    QList<QList<int>> copiedJSON;
    QList<QList<int>> copiedInsert;
    QList<int> inspectedRows;
    QList<int> deletedRows;
};

// A grid shown on the offscreen platform with recording callbacks; tests change `inputs` and
// push them with update(), as an owner would.
class GridTest : public ::testing::Test {
protected:
    // Row 4, for example, reads "4", "name 4", "note 4". No grid exists yet, so tests can change
    // the inputs first.
    void SetUp() override
    {
        inputs.columns = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")};
        for (int r = 0; r < 10; ++r)
            inputs.rows.append({QString::number(r), QStringLiteral("name %1").arg(r), QStringLiteral("note %1").arg(r)});
        recordEverything();
    }

    // The callbacks write through this, so a test can empty calls at any time without setting them
    // again. The cell edit callbacks are left out, which keeps inline editing off by default.
    void recordEverything()
    {
        inputs.onSelectionChange = [this](const QList<int> &rows) { calls.selectionChanges.append(rows); };
        inputs.onRowSelect = [this](std::optional<int> row) { calls.rowSelects.append(row); };
        inputs.onColumnHeaderClick = [this](const QString &name) { calls.headerClicks.append(name); };
        inputs.onCopySelectedCells = [this](const QList<CellCoordinate> &cells) {
            calls.copiedSelectedCells.append(cells);
        };
        inputs.onCopyCell = [this](int row, int column) { calls.copiedCell.append({row, column}); };
        inputs.onCopyCells = [this](const QList<int> &rows, int column) { calls.copiedCellsOfRows.append({rows, column}); };
        inputs.onCopyRow = [this](const QList<int> &rows) { calls.copiedRows.append(rows); };
        inputs.onCopyRowCSV = [this](const QList<int> &rows) { calls.copiedCSV.append(rows); };
        inputs.onCopyRowJSON = [this](const QList<int> &rows) { calls.copiedJSON.append(rows); };
        inputs.onCopyInsert = [this](const QList<int> &rows) { calls.copiedInsert.append(rows); };
        inputs.onEditRow = [this](int row, std::optional<int> column) { calls.editedRows.append({row, column}); };
        inputs.onInspectRow = [this](int row) { calls.inspectedRows.append(row); };
        inputs.onDeleteRow = [this](int row) { calls.deletedRows.append(row); };
        inputs.onRowDoubleClick = [this](int row, std::optional<int> column) {
            calls.rowDoubleClicks.append({row, column});
        };
    }

    // Has to come before build(), or be followed by push(), to have an effect.
    void enableInlineEditing()
    {
        inputs.onCellEdit = [this](int row, int column, const QString &text) {
            calls.cellEdits.append({row, column, text});
        };
        inputs.onCellEditRequest = [this](int row, int column) { calls.cellEditRequests.append({row, column}); };
    }

    // Replaces any earlier grid. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    void build(QSize size = {900, 400})
    {
        grid = std::make_unique<NativeDataGrid>(inputs);
        grid->resize(size);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        QCoreApplication::processEvents();
    }

    void activate()
    {
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    }

    void push() { grid->update(inputs); }

    ContextMenuTableView *table() const { return grid->tableView(); }
    QWidget *viewport() const { return grid->tableView()->viewport(); }
    // The cast is unchecked and holds only while the table uses this model directly, with no proxy
    // in between.
    DataGridTableModel *model() const { return static_cast<DataGridTableModel *>(grid->tableView()->model()); }

    // Takes a table column, 0 being the row number. The cell must be in view, or the point falls
    // outside the viewport.
    QPoint pointOf(int row, int tableColumn) const
    {
        return table()->visualRect(model()->index(row, tableColumn)).center();
    }

    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        // Column 0 of the table is the row number, so data column 1 is table column 2.
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, pointOf(row, column + 1));
    }

    void clickRowNumber(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, pointOf(row, 0));
    }

    // A double click as the window system delivers it: press, release, double click, release.
    void doubleClickAt(QPoint point)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, point);
    }

    void doubleClickCell(int row, int column) { doubleClickAt(pointOf(row, column + 1)); }

    // Asks the table for its menu without showing it. The caller owns the result, which is null
    // when there is nothing to offer.
    std::unique_ptr<QMenu> rightClickAt(int row, int tableColumn)
    {
        return table()->menuForPosition(pointOf(row, tableColumn));
    }

    // Separators appear as "-", and a null menu gives an empty list.
    static QStringList titlesOf(const QMenu *menu)
    {
        QStringList titles;
        if (!menu)
            return titles;
        for (const QAction *action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return titles;
    }

    // Needs the exact title and runs the first match; a missing item fails the test instead of
    // passing silently.
    static void trigger(QMenu *menu, const QString &title)
    {
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (action->text() == title) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu item " << title.toStdString();
    }

    QLineEdit *editor() const
    {
        for (QLineEdit *edit : viewport()->findChildren<QLineEdit *>()) {
            // Skips hidden fields, so an editor that is closed but not yet deleted counts as gone.
            if (edit->isVisible())
                return edit;
        }
        return nullptr;
    }

    NativeDataGrid::Inputs inputs;
    GridCalls calls;
    // Declared last and so destroyed first, while the inputs and calls that its callbacks use
    // still exist.
    std::unique_ptr<NativeDataGrid> grid;
};
