#pragma once

#include <QItemSelection>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

// The grid's table: routes mouse clicks, right clicks and the copy shortcut to the grid's
// handlers before the view's standard handling. A handler that is not set, or that reports an
// event as not handled, leaves the event to the standard handling.
class ContextMenuTableView : public QTableView {
    Q_OBJECT

public:
    explicit ContextMenuTableView(QWidget *parent = nullptr);

    // The menu for a row selection: the rows (ascending) and the table column under the click.
    std::function<std::unique_ptr<QMenu>(const QList<int> &rows, std::optional<int> tableColumn)> menuBuilder;
    // Ctrl+C with no other modifier; answers whether it was handled.
    std::function<bool()> copyActionHandler;
    // A left click (clickCount 1) or double click (2) on a data column's cell.
    std::function<bool(int row, int tableColumn, int clickCount, Qt::KeyboardModifiers modifiers)>
        dataCellMouseDownHandler;
    // A left click on a row number or to the right of the last column.
    std::function<bool(int row, Qt::KeyboardModifiers modifiers)> rowHeaderMouseDownHandler;
    // A right click on a data column's cell.
    std::function<std::unique_ptr<QMenu>(int row, int tableColumn)> dataCellContextMenuHandler;
    // A double click that the handlers above left to the standard handling: the row and table
    // column under it (-1 for none).
    std::function<void(int clickedRow, int clickedTableColumn)> doubleActionHandler;
    // F2, or Return or Enter without a modifier, while no cell is being edited: the keyboard's
    // double click on the current cell (its row and table column).
    std::function<bool(int row, int tableColumn)> editKeyHandler;

    void clearHandlers();

    // The menu a right click at this viewport position opens (selecting the row first when the
    // click is on a row outside the row selection); null when no menu is offered.
    std::unique_ptr<QMenu> menuForPosition(const QPoint &viewportPosition);

    // The rows of the row selection, ascending, and the most recently selected one (-1 for none).
    // Ranges that leave out the row-number column are selected cells, not rows.
    QList<int> selectedRowList() const;
    int selectedRow() const;
    // Makes exactly these rows, and these ranges of data cells, the selection.
    void selectRowsExactly(const QList<int> &rows, const QItemSelection &cells = {});

    // Opens the editor of a cell regardless of the edit triggers; false when the cell refuses.
    bool startEditing(const QModelIndex &index);
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Runs the layout the view would run on its next turn, so scroll ranges are current.
    void layoutNow();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool routeClick(QMouseEvent *event, int clickCount);

    // Set while a press that a handler took is held: the standard handling must not turn the
    // drag or the release into a row selection of its own.
    bool m_pressWasHandled = false;
};
