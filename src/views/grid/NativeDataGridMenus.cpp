// The context menu, the copy shortcut and the menu commands of the grid.
#include "views/grid/NativeDataGrid.h"

#include "views/grid/ContextMenuTableView.h"
#include "views/grid/DataGridTableModel.h"

#include <QMenu>

#include <algorithm>

// The selection is a hash set with no order of its own, so it is sorted by row and then by column
// before it is handed out. For example, (2,0), (1,3), (1,1) comes back as (1,1), (1,3), (2,0).
QList<CellCoordinate> NativeDataGrid::orderedSelectedCells() const
{
    QList<CellCoordinate> cells(m_selectedCells.cbegin(), m_selectedCells.cend());
    std::sort(cells.begin(), cells.end(), [](const CellCoordinate &a, const CellCoordinate &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return cells;
}

// Selected cells take precedence over selected rows. The result says whether the shortcut was used
// up: with cells selected it is, even when no callback takes them, so the row copy never steps in
// for a cell selection.
bool NativeDataGrid::handleCopyShortcut()
{
    if (!m_selectedCells.isEmpty()) {
        if (m_inputs.onCopySelectedCells)
            m_inputs.onCopySelectedCells(orderedSelectedCells());
        return true;
    }
    const QList<int> rows = m_table->selectedRowList();
    if (rows.isEmpty() || !m_inputs.onCopyRow)
        return false;
    m_inputs.onCopyRow(rows);
    return true;
}

// Returns null when the column maps to no data column or the row has no such cell. It must run
// before the menu opens, because it settles the selection that buildContextMenu() reads to choose
// the title and the copy command.
std::unique_ptr<QMenu> NativeDataGrid::dataCellContextMenu(int row, int tableColumn)
{
    const std::optional<int> column = m_model->dataColumn(tableColumn);
    if (!column || !cellExists(row, *column))
        return nullptr;
    const CellCoordinate cell{row, *column};
    // A right click inside the cell selection keeps it, so the menu acts on all of it.
    if (!m_selectedCells.contains(cell)) {
        // The new selection has to be in place before the rows are deselected, since
        // deselectAllRowsReporting() pushes m_selectedCells into the table's selection model.
        m_selectedCells = {cell};
        m_selectedCellAnchor = cell;
        deselectAllRowsReporting();
    }
    // Must be set before the menu is built, which compares it with the row and column to offer the
    // copy of exactly this cell.
    m_menuCell = cell;
    return buildContextMenu({row}, tableColumn);
}

std::unique_ptr<QMenu> NativeDataGrid::buildContextMenu(const QList<int> &rows, std::optional<int> tableColumn)
{
    if (rows.isEmpty())
        return nullptr;
    // The commands take no arguments, so the rows and the data column are kept here for the
    // handlers to read when an action is triggered. Building another menu replaces them.
    m_menuRows = rows;
    m_menuColumn = tableColumn ? m_model->dataColumn(*tableColumn) : std::nullopt;

    // The table is the menu's parent so the menu opens over the right window; whoever holds the
    // pointer deletes it.
    auto menu = std::make_unique<QMenu>(m_table);
    // A screen reader announces the menu by what it acts on: the cells, or the row by its number.
    QString subject;
    if (m_selectedCells.size() >= 2)
        subject = QStringLiteral("Selected Cells");
    else if (rows.size() == 1)
        subject = QStringLiteral("Row ") + m_model->rowNumberText(rows.first());
    else
        subject = QString::number(rows.size()) + QStringLiteral(" Rows");
    menu->setTitle(subject);
    menu->setAccessibleName(subject);
    const auto add = [&](const QString &title, void (NativeDataGrid::*command)()) {
        QAction *action = menu->addAction(title);
        connect(action, &QAction::triggered, this, command);
    };
    const bool oneRow = rows.size() == 1;

    // One cell copy command at most is added, and the order decides which. With only (4,2)
    // selected and right-clicked, the second branch applies and copies m_menuCell. The comparison
    // there keeps a remembered cell from being copied by a menu built for another row or column.
    if (m_selectedCells.size() >= 2) {
        add(QStringLiteral("Copy Cells"), &NativeDataGrid::handleCopySelectedCells);
    } else if (oneRow && m_menuCell && m_menuCell->row == rows.first() && m_menuColumn
               && *m_menuColumn == m_menuCell->col) {
        add(QStringLiteral("Copy Cell"), &NativeDataGrid::handleCopyMenuCell);
    } else if (m_selectedCells.size() == 1) {
        // The menu was opened away from the one selected cell, and the command still copies that
        // selected cell.
        add(QStringLiteral("Copy Cell"), &NativeDataGrid::handleCopySelectedCells);
    } else if (m_menuColumn && *m_menuColumn >= 0 && *m_menuColumn < m_model->columns().size()
               && (m_inputs.onCopyCell || m_inputs.onCopyCells)) {
        // No cell is selected here, so the command works from the menu's rows and column instead;
        // the check above keeps that column within the model's columns.
        add(oneRow ? QStringLiteral("Copy Cell") : QStringLiteral("Copy Cells"), &NativeDataGrid::handleCopyCell);
    }

    if (m_inputs.onCopyRow)
        add(oneRow ? QStringLiteral("Copy Row") : QStringLiteral("Copy Rows"), &NativeDataGrid::handleCopyRow);
    if (m_inputs.onCopyRowCSV)
        add(oneRow ? QStringLiteral("Copy Row as CSV") : QStringLiteral("Copy Rows as CSV"),
            &NativeDataGrid::handleCopyRowCSV);
    if (m_inputs.onCopyRowJSON)
        add(oneRow ? QStringLiteral("Copy Row as JSON") : QStringLiteral("Copy Rows as JSON"),
            &NativeDataGrid::handleCopyRowJSON);
    if (m_inputs.onCopyInsert)
        add(oneRow ? QStringLiteral("Copy Row as INSERT") : QStringLiteral("Copy Rows as INSERT"),
            &NativeDataGrid::handleCopyInsert);

    // These commands act on a single row and are left out for several. The separator is added only
    // when at least one of them follows, so it never ends the menu and never stands alone in it.
    if (oneRow && (m_inputs.onEditRow || m_inputs.onInspectRow || m_inputs.onDeleteRow)) {
        menu->addSeparator();
        if (m_inputs.onEditRow)
            add(QStringLiteral("Edit Row\u2026"), &NativeDataGrid::handleEditRow);
        if (m_inputs.onInspectRow)
            add(QStringLiteral("Inspect Row"), &NativeDataGrid::handleInspectRow);
        if (m_inputs.onDeleteRow)
            add(QStringLiteral("Delete Row\u2026"), &NativeDataGrid::handleDeleteRow);
    }

    if (menu->actions().isEmpty())
        return nullptr;
    return menu;
}

// Copies one column's values from the menu's rows. Rows 2, 3 and 5 with column 1 go to onCopyCells
// as a list in one call; a single row goes to onCopyCell.
void NativeDataGrid::handleCopyCell()
{
    if (!m_menuColumn)
        return;
    if (m_menuRows.size() > 1 && m_inputs.onCopyCells) {
        m_inputs.onCopyCells(m_menuRows, *m_menuColumn);
        return;
    }
    if (!m_menuRows.isEmpty() && m_inputs.onCopyCell)
        m_inputs.onCopyCell(m_menuRows.first(), *m_menuColumn);
}

void NativeDataGrid::handleCopyMenuCell()
{
    if (m_menuCell && m_inputs.onCopyCell)
        m_inputs.onCopyCell(m_menuCell->row, m_menuCell->col);
}

// Reads the selection when the command runs, not when the menu was built.
void NativeDataGrid::handleCopySelectedCells()
{
    const QList<CellCoordinate> cells = orderedSelectedCells();
    if (!cells.isEmpty() && m_inputs.onCopySelectedCells)
        m_inputs.onCopySelectedCells(cells);
}

void NativeDataGrid::handleCopyRow()
{
    invokeRowsCallback(m_inputs.onCopyRow);
}

void NativeDataGrid::handleCopyRowCSV()
{
    invokeRowsCallback(m_inputs.onCopyRowCSV);
}

void NativeDataGrid::handleCopyRowJSON()
{
    invokeRowsCallback(m_inputs.onCopyRowJSON);
}

void NativeDataGrid::handleCopyInsert()
{
    invokeRowsCallback(m_inputs.onCopyInsert);
}

// The column goes along as an optional: it is empty when the menu was opened without a data
// column, and the row is still edited.
void NativeDataGrid::handleEditRow()
{
    if (!m_menuRows.isEmpty() && m_inputs.onEditRow)
        m_inputs.onEditRow(m_menuRows.first(), m_menuColumn);
}

void NativeDataGrid::handleInspectRow()
{
    invokeRowCallback(m_inputs.onInspectRow);
}

void NativeDataGrid::handleDeleteRow()
{
    invokeRowCallback(m_inputs.onDeleteRow);
}

// Calling an empty std::function throws, so the callback is tested here once for all the commands
// that pass the whole row list.
void NativeDataGrid::invokeRowsCallback(const std::function<void(const QList<int> &)> &callback)
{
    if (!m_menuRows.isEmpty() && callback)
        callback(m_menuRows);
}

// The first row is the only one, as buildContextMenu() offers the commands that use this for a
// single row.
void NativeDataGrid::invokeRowCallback(const std::function<void(int)> &callback)
{
    if (!m_menuRows.isEmpty() && callback)
        callback(m_menuRows.first());
}
