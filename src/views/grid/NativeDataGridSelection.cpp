// Clicks, the row and cell selections, double clicks and inline editing of the grid.
#include "views/grid/NativeDataGrid.h"

#include "views/grid/ContextMenuTableView.h"
#include "views/grid/DataGridCellDelegate.h"
#include "views/grid/DataGridTableModel.h"

#include <QLineEdit>
#include <QMap>

#include <algorithm>

namespace {

// The cells as few rectangles as their shape allows: runs of columns within a row, and a run
// repeated in the rows below it as one taller range, so a Shift-selected block is one range.
QItemSelection cellRanges(const QSet<CellCoordinate> &cells, const QList<int> &skippedRows,
                          const QAbstractItemModel *model)
{
    QMap<int, QList<int>> columnsByRow;
    for (const CellCoordinate &cell : cells) {
        if (!std::binary_search(skippedRows.cbegin(), skippedRows.cend(), cell.row))
            columnsByRow[cell.row].append(cell.col);
    }
    struct Block {
        int top, bottom, left, right;
    };
    QList<Block> blocks;
    QList<qsizetype> growing; // blocks that end on the previous row
    for (auto row = columnsByRow.begin(); row != columnsByRow.end(); ++row) {
        QList<int> &columns = row.value();
        std::sort(columns.begin(), columns.end());
        QList<qsizetype> grown;
        for (qsizetype i = 0; i < columns.size();) {
            qsizetype j = i;
            while (j + 1 < columns.size() && columns.at(j + 1) == columns.at(j) + 1)
                ++j;
            const int left = columns.at(i);
            const int right = columns.at(j);
            const auto above = std::find_if(growing.cbegin(), growing.cend(), [&](qsizetype b) {
                const Block &block = blocks.at(b);
                return block.bottom == row.key() - 1 && block.left == left && block.right == right;
            });
            if (above != growing.cend()) {
                blocks[*above].bottom = row.key();
                grown.append(*above);
            } else {
                blocks.append({row.key(), row.key(), left, right});
                grown.append(blocks.size() - 1);
            }
            i = j + 1;
        }
        growing = grown;
    }
    QItemSelection ranges;
    for (const Block &block : std::as_const(blocks)) {
        ranges.append(QItemSelectionRange(model->index(block.top, DataGridTableModel::tableColumnIndex(block.left)),
                                          model->index(block.bottom, DataGridTableModel::tableColumnIndex(block.right))));
    }
    return ranges;
}

} // namespace

QList<int> NativeDataGrid::selectedRows() const
{
    return m_table->selectedRowList();
}

bool NativeDataGrid::cellExists(int row, int column) const
{
    return m_model->cellText(row, column) != nullptr;
}

void NativeDataGrid::clearCellSelection()
{
    m_menuCell.reset();
    m_selectedCellAnchor.reset();
    if (m_selectedCells.isEmpty())
        return;
    m_selectedCells.clear();
    const bool applying = m_isApplyingSelection;
    m_isApplyingSelection = true;
    applySelection(m_table->selectedRowList());
    m_isApplyingSelection = applying;
}

// The cell selection is kept in the table's selection model too, beside the row selection, so
// a screen reader reads each cell's selected state and the table's selected cells, and hears of
// every change. A cell inside a selected row is selected with its row already.
void NativeDataGrid::applySelection(const QList<int> &rows)
{
    m_table->selectRowsExactly(rows, cellRanges(m_selectedCells, rows, m_model));
}

void NativeDataGrid::reloadData()
{
    m_table->viewport()->update();
}

void NativeDataGrid::deselectAllRowsReporting()
{
    m_isApplyingSelection = true;
    applySelection({});
    m_isApplyingSelection = false;
    reloadData();
    if (m_inputs.onSelectionChange)
        m_inputs.onSelectionChange({});
    if (m_inputs.onRowSelect)
        m_inputs.onRowSelect(std::nullopt);
}

bool NativeDataGrid::handleRowHeaderMouseDown(int row, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    clearCellSelection();
    QList<int> selection = m_table->selectedRowList();
    if ((modifiers & Qt::ShiftModifier) && !selection.isEmpty()) {
        const int lowest = selection.first();
        selection.clear();
        for (int r = std::min(row, lowest); r <= std::max(row, lowest); ++r)
            selection.append(r);
    } else if (modifiers & Qt::ControlModifier) {
        const auto found = std::lower_bound(selection.begin(), selection.end(), row);
        if (found != selection.end() && *found == row)
            selection.erase(found);
        else
            selection.insert(found, row);
    } else {
        selection = {row};
    }
    // Reported once below, with the final selection, rather than also through the table's own
    // selection change.
    m_isApplyingSelection = true;
    m_table->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    applySelection(selection);
    m_isApplyingSelection = false;
    reloadData();
    if (m_inputs.onSelectionChange)
        m_inputs.onSelectionChange(selection);
    if (m_inputs.onRowSelect)
        m_inputs.onRowSelect(selection.size() == 1 ? std::optional<int>(selection.first()) : std::nullopt);
    return true;
}

bool NativeDataGrid::handleDataCellMouseDown(int row, int tableColumn, int clickCount, Qt::KeyboardModifiers modifiers)
{
    const std::optional<int> column = m_model->dataColumn(tableColumn);
    if (!column || !cellExists(row, *column))
        return false;
    if (clickCount > 1 && m_inputs.onCellEdit) {
        clearCellSelection();
        reloadData();
        startCellEdit(row, *column);
        return true;
    }
    m_menuCell.reset();
    selectCell({row, *column}, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    m_table->selectionModel()->setCurrentIndex(m_model->index(row, tableColumn), QItemSelectionModel::NoUpdate);
    deselectAllRowsReporting();
    return true;
}

void NativeDataGrid::selectCell(const CellCoordinate &cell, bool extending, bool toggling)
{
    if (extending && m_selectedCellAnchor) {
        const CellCoordinate anchor = *m_selectedCellAnchor;
        QSet<CellCoordinate> rectangle;
        const QList<QStringList> &rows = m_model->rows();
        const int lastRow = std::min(std::max(cell.row, anchor.row), int(rows.size()) - 1);
        for (int r = std::max(0, std::min(cell.row, anchor.row)); r <= lastRow; ++r) {
            const int lastColumn = std::min(std::max(cell.col, anchor.col), int(rows.at(r).size()) - 1);
            for (int c = std::max(0, std::min(cell.col, anchor.col)); c <= lastColumn; ++c)
                rectangle.insert({r, c});
        }
        m_selectedCells = rectangle;
    } else if (toggling) {
        if (m_selectedCells.remove(cell)) {
            if (m_selectedCells.isEmpty())
                m_selectedCellAnchor.reset();
        } else {
            m_selectedCells.insert(cell);
            m_selectedCellAnchor = cell;
        }
    } else {
        m_selectedCells = {cell};
        m_selectedCellAnchor = cell;
    }
}

void NativeDataGrid::tableSelectionDidChange()
{
    if (m_isApplyingSelection)
        return;
    clearCellSelection();
    const int row = m_table->selectedRow();
    reloadData();
    if (m_inputs.onSelectionChange)
        m_inputs.onSelectionChange(m_table->selectedRowList());
    if (m_inputs.onRowSelect)
        m_inputs.onRowSelect(row >= 0 ? std::optional<int>(row) : std::nullopt);
}

void NativeDataGrid::handleDoubleAction(int clickedRow, int clickedTableColumn)
{
    const int row = clickedRow >= 0 ? clickedRow : m_table->selectedRow();
    if (row < 0)
        return;
    const std::optional<int> column = m_model->dataColumn(clickedTableColumn);
    if (column && m_inputs.onCellEdit && m_table->selectedRowList().size() <= 1) {
        clearCellSelection();
        reloadData();
        startCellEdit(row, *column);
        return;
    }
    if (m_inputs.onRowDoubleClick)
        m_inputs.onRowDoubleClick(row, column);
}

// What a double click on the current cell does: the single-value editor for the cells the
// owner edits there, the inline editor for the rest. The row number is no cell to edit.
bool NativeDataGrid::handleEditKey(int row, int tableColumn)
{
    const std::optional<int> column = m_model->dataColumn(tableColumn);
    if (!column || !cellExists(row, *column) || !m_inputs.onCellEdit)
        return false;
    clearCellSelection();
    reloadData();
    startCellEdit(row, *column);
    return true;
}

void NativeDataGrid::startCellEdit(int row, int column)
{
    if (m_inputs.usesExternalCellEditor && m_inputs.usesExternalCellEditor(row, column)) {
        if (m_inputs.onCellEditRequest)
            m_inputs.onCellEditRequest(row, column);
        return;
    }
    beginInlineEdit(row, column);
}

void NativeDataGrid::beginInlineEdit(int row, int column)
{
    if (!cellExists(row, column))
        return;
    // Editing is on only with an owner to hand the text to, and not over a multi-row selection.
    if (!m_inputs.onCellEdit || m_table->selectedRowList().size() >= 2)
        return;
    // An edit still open elsewhere ends first, as if the focus had left it.
    if (m_table->isEditing())
        m_delegate->finishCurrentEditor(true);
    if (!cellExists(row, column)) // the owner may have answered that commit with new rows
        return;
    const QModelIndex index = m_model->index(row, DataGridTableModel::tableColumnIndex(column));
    m_activeInlineEdit = CellCoordinate{row, column};
    m_table->setFocus();
    m_table->scrollTo(index);
    if (!m_table->startEditing(index))
        m_activeInlineEdit.reset();
}

void NativeDataGrid::commitInlineEdit(const QString &text)
{
    if (!m_activeInlineEdit)
        return;
    const CellCoordinate cell = *m_activeInlineEdit;
    m_activeInlineEdit.reset();
    const QString *current = m_model->cellText(cell.row, cell.col);
    if (current && text != *current && m_inputs.onCellEdit)
        m_inputs.onCellEdit(cell.row, cell.col, text);
}

void NativeDataGrid::abandonInlineEdit()
{
    if (!m_activeInlineEdit)
        return;
    m_activeInlineEdit.reset();
    m_delegate->finishCurrentEditor(false);
}
