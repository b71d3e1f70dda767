/*
 * Sorts each mouse and key event between the handlers the owner has set and the standard table
 * behaviour, going on to the latter when a handler is unset or answers false, except for copy
 * keys, which stop here. Left presses and double clicks pass through one routing step, and a
 * handled one sets a flag that makes the following moves and release be swallowed too. Right
 * clicks act only through the context menu event, which may first replace the row selection. The
 * row selection is read from and written to the selection model as ranges starting at column 0.
 */
#include "views/grid/ContextMenuTableView.h"

#include <QContextMenuEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

bool isCopyShortcut(const QKeyEvent *event)
{
    return event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_C;
}

bool isEditKey(const QKeyEvent *event)
{
    // Enter on the numeric keypad carries the keypad modifier, so it is masked out; otherwise that
    // key would never count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return modifiers == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

ContextMenuTableView::ContextMenuTableView(QWidget *parent)
    : QTableView(parent)
{
}

// Each call site tests its handler before calling it, so events may still arrive after this.
void ContextMenuTableView::clearHandlers()
{
    menuBuilder = {};
    copyActionHandler = {};
    dataCellMouseDownHandler = {};
    rowHeaderMouseDownHandler = {};
    dataCellContextMenuHandler = {};
    doubleActionHandler = {};
    editKeyHandler = {};
}

QList<int> ContextMenuTableView::selectedRowList() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // A selected row spans from its number on; ranges right of it are selected cells.
        if (range.left() != 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // The ranges need not come in row order: 5–6 followed by 2–3 becomes 2, 3, 5, 6. Callers run
    // binary searches on the result, which need it sorted.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Prefers the current row if it is among the selected ones, otherwise takes the highest selected
// row.
int ContextMenuTableView::selectedRow() const
{
    const QList<int> rows = selectedRowList();
    if (rows.isEmpty())
        return -1;
    const int current = currentIndex().row();
    if (current >= 0 && std::binary_search(rows.begin(), rows.end(), current))
        return current;
    return rows.last();
}

// Pass the rows in ascending order so that runs can merge: 2, 3, 4, 7 becomes the ranges 2–4 and
// 7–7. With no rows and no cells the selection is cleared. The current cell does not move.
void ContextMenuTableView::selectRowsExactly(const QList<int> &rows, const QItemSelection &cells)
{
    if (!selectionModel() || !model())
        return;
    const int rowCount = model()->rowCount();
    const int lastColumn = model()->columnCount() - 1;
    QItemSelection selection = cells;
    // Consecutive rows become one range, so selecting a whole page stays cheap.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        // Clips a run to the existing rows: with 10 rows, 8–12 becomes 8–9, while 12–14 ends up
        // with top above bottom and is skipped.
        const int top = std::max(rows.at(i), 0);
        const int bottom = std::min(rows.at(j), rowCount - 1);
        if (top <= bottom && lastColumn >= 0)
            selection.select(model()->index(top, 0), model()->index(bottom, lastColumn));
        i = j + 1;
    }
    // The rows' ranges are whole rows already; expanding to rows would swallow the cells' ranges.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool ContextMenuTableView::startEditing(const QModelIndex &index)
{
    // The one-argument edit() returns nothing, so this overload is used to learn whether an editor
    // opened.
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void ContextMenuTableView::layoutNow()
{
    executeDelayedItemsLayout();
    updateGeometries();
}

bool ContextMenuTableView::event(QEvent *event)
{
    // Claim Ctrl+C before a window-wide Copy shortcut does, so the grid's copy runs.
    if (event->type() == QEvent::ShortcutOverride && isCopyShortcut(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

bool ContextMenuTableView::routeClick(QMouseEvent *event, int clickCount)
{
    const QPoint position = event->position().toPoint();
    const int row = rowAt(position.y());
    if (row < 0)
        return false;
    const int column = columnAt(position.x());
    // Column 0 is the row number and -1 means right of the last column; both count as a click on
    // the row.
    if (column <= 0)
        return rowHeaderMouseDownHandler && rowHeaderMouseDownHandler(row, event->modifiers());
    return dataCellMouseDownHandler && dataCellMouseDownHandler(row, column, clickCount, event->modifiers());
}

void ContextMenuTableView::mousePressEvent(QMouseEvent *event)
{
    m_pressWasHandled = false;
    if (event->button() == Qt::LeftButton) {
        if (routeClick(event, 1)) {
            m_pressWasHandled = true;
            event->accept();
            return;
        }
    } else if (event->button() == Qt::RightButton) {
        // Right clicks change nothing here; the context menu decides what they select.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ContextMenuTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event alone, so the flag must be set
    // here as well.
    m_pressWasHandled = false;
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (routeClick(event, 2)) {
        m_pressWasHandled = true;
        event->accept();
        return;
    }
    // The position is resolved before the standard handling runs, since that can open an editor or
    // alter the table.
    const QPoint position = event->position().toPoint();
    const int row = rowAt(position.y());
    const int column = columnAt(position.x());
    QTableView::mouseDoubleClickEvent(event);
    if (doubleActionHandler)
        doubleActionHandler(row, column);
}

void ContextMenuTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressWasHandled) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ContextMenuTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressWasHandled) {
        // Cleared on release so that later moves reach the view again.
        m_pressWasHandled = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ContextMenuTableView::keyPressEvent(QKeyEvent *event)
{
    if (isCopyShortcut(event)) {
        if (copyActionHandler && copyActionHandler()) {
            event->accept();
            return;
        }
        // The view's own Ctrl+C would put the current cell on the clipboard; the grid copies
        // nothing by itself, so an unhandled copy goes no further.
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Copy)) { // Ctrl+Insert: the same reason
        event->ignore();
        return;
    }
    // An open inline editor lets the keys it does not use reach the table: they must not open
    // another editor over it.
    if (isEditKey(event) && !isEditing() && editKeyHandler) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && editKeyHandler(current.row(), current.column())) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

std::unique_ptr<QMenu> ContextMenuTableView::menuForPosition(const QPoint &viewportPosition)
{
    const int row = rowAt(viewportPosition.y());
    if (row < 0)
        return nullptr;
    const int column = columnAt(viewportPosition.x());
    if (column > 0 && dataCellContextMenuHandler) {
        if (auto menu = dataCellContextMenuHandler(row, column))
            return menu;
    }
    QList<int> rows = selectedRowList();
    if (!std::binary_search(rows.begin(), rows.end(), row)) {
        // Moves the current cell without touching the selection, so selectedRow() answers the
        // clicked row afterwards. With rows 2–4 selected, a click on 3 skips this and keeps all
        // three, while a click on 7 leaves only 7.
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
        selectRowsExactly({row});
        rows = {row};
    }
    if (!menuBuilder)
        return nullptr;
    return menuBuilder(rows, column >= 0 ? std::optional<int>(column) : std::nullopt);
}

void ContextMenuTableView::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu = menuForPosition(event->pos());
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    // popup() returns at once, so the menu must outlive this function; ownership passes to the
    // menu itself, which is deleted when it closes.
    QMenu *shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(event->globalPos());
}

