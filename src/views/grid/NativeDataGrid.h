#pragma once

#include "views/grid/CellCoordinate.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ContextMenuTableView;
class DataGridCellDelegate;
class DataGridTableModel;
class QMenu;
class QVBoxLayout;

// The spreadsheet-like grid of text cells for table pages and query results. It shows the texts it
// is given and reports what the user does through the owner's callbacks; the owner answers with
// new inputs through update(). Rows passed to callbacks are indexes into `rows`, columns indexes
// into `columns` (the row-number column is never reported). An empty std::function is an absent
// callback: the gesture or menu item it would serve is not offered.
class NativeDataGrid : public QWidget {
    Q_OBJECT

public:
    // The owner's horizontal scroll offset, read to restore it and written on every user scroll.
    struct ScrollPositionBinding {
        std::function<double()> x;
        std::function<void(double x)> setX;
    };

    struct Inputs {
        QStringList columns;
        // Cell texts; a row may hold fewer texts than there are columns.
        QList<QStringList> rows;
        // Parallel to rows: each cell's CellKind byte (models/CellKind.h), so only SQL NULL is
        // drawn as NULL; a row without them reads the exact text "NULL" as NULL.
        QList<QByteArray> cellKinds;
        // Added to the 0-based row index when rows are numbered.
        int rowNumberOffset = 0;
        // The owner's row selection, ascending.
        QList<int> selectedRowIndexes;
        std::optional<QString> sortColumn;
        bool sortAscending = true;
        // A committed inline edit with a changed text; its presence switches inline editing on.
        std::function<void(int row, int column, const QString &text)> onCellEdit;
        // Asked on a double click: true when the owner edits that cell in an editor of its own.
        std::function<bool(int row, int column)> usesExternalCellEditor;
        std::function<void(int row, int column)> onCellEditRequest;
        std::function<void(std::optional<int> row)> onRowSelect;
        // The selected rows, ascending (empty while cells are selected).
        std::function<void(const QList<int> &rows)> onSelectionChange;
        std::function<void(int row, std::optional<int> column)> onRowDoubleClick;
        std::function<void(int row, std::optional<int> column)> onEditRow;
        std::function<void(const QString &column)> onColumnHeaderClick;
        double footerHeight = 0;
        // Shown in the strip below the table. The grid adopts the widget (it becomes a child of the
        // strip); a footer no longer passed is hidden, not deleted, so passing it again shows it.
        QPointer<QWidget> footer;
        std::optional<ScrollPositionBinding> scrollPosition;
        // A changed value scrolls the table back to the top-left corner.
        std::optional<QString> scrollResetID;
        std::function<void(int row, int column)> onCopyCell;
        std::function<void(const QList<int> &rows, int column)> onCopyCells;
        // Selected cells ordered by row, then column.
        std::function<void(const QList<CellCoordinate> &cells)> onCopySelectedCells;
        std::function<void(const QList<int> &rows)> onCopyRow;
        std::function<void(const QList<int> &rows)> onCopyRowCSV;
        std::function<void(const QList<int> &rows)> onCopyRowJSON;
        std::function<void(const QList<int> &rows)> onCopyInsert;
        std::function<void(int row)> onInspectRow;
        std::function<void(int row)> onDeleteRow;
        // The table's accessible name.
        QString accessibleName = QStringLiteral("Data grid");
    };

    static constexpr int rowNumberColumnWidth = 46;
    static constexpr int minimumColumnWidth = 60;
    static constexpr int rowHeight = 20;

    explicit NativeDataGrid(QWidget *parent = nullptr);
    explicit NativeDataGrid(const Inputs &inputs, QWidget *parent = nullptr);
    ~NativeDataGrid() override;

    using QWidget::update;
    // Applies new inputs, touching the table only where something changed: rows are reloaded only
    // when they differ, columns rebuilt (and widths estimated) only when the names differ.
    void update(const Inputs &inputs);

    // The estimated starting width of a data column, before the minimum width applies: the larger
    // of the title's and the longest of the first 200 rows' texts, capped at 400.
    static double initialColumnWidth(const QString &title, int columnIndex, const QList<QStringList> &rows);

    ContextMenuTableView *tableView() const { return m_table; }
    QWidget *footerHost() const { return m_footerHost; }
    QList<int> selectedRows() const;
    const QSet<CellCoordinate> &selectedCells() const { return m_selectedCells; }
    std::optional<CellCoordinate> selectedCellAnchor() const { return m_selectedCellAnchor; }
    std::optional<CellCoordinate> activeInlineEdit() const { return m_activeInlineEdit; }

    // Cell selection for one cell: Shift extends the rectangle from the anchor, Ctrl toggles.
    void selectCell(const CellCoordinate &cell, bool extending, bool toggling);
    // Opens the inline editor on a data cell; nothing when editing is off or the cell is missing.
    void beginInlineEdit(int row, int column);
    // Ends the active inline edit with this text; calls onCellEdit only when the text changed.
    void commitInlineEdit(const QString &text);
    // Ctrl+C: the selected cells, else the selected rows; false when there is nothing to copy.
    bool handleCopyShortcut();
    // The context menu for these rows and the table column under the click; null when empty.
    std::unique_ptr<QMenu> buildContextMenu(const QList<int> &rows, std::optional<int> tableColumn);

private:
    void rebuildColumns(const QList<QStringList> &rowsForWidths);
    void updateColumnTitles();
    void applyFooter();
    void restoreScrollPosition(std::optional<double> x);
    void resetScrollPositionIfNeeded();
    void observeScrollPosition();
    std::optional<double> bindingX() const;

    bool handleDataCellMouseDown(int row, int tableColumn, int clickCount, Qt::KeyboardModifiers modifiers);
    bool handleRowHeaderMouseDown(int row, Qt::KeyboardModifiers modifiers);
    void handleDoubleAction(int clickedRow, int clickedTableColumn);
    bool handleEditKey(int row, int tableColumn);
    void tableSelectionDidChange();
    void startCellEdit(int row, int column);
    void abandonInlineEdit();
    void clearCellSelection();
    // Makes these rows and the cell selection the table's selection; the caller holds the guard.
    void applySelection(const QList<int> &rows);
    void deselectAllRowsReporting();
    void reloadData();
    bool cellExists(int row, int column) const;

    std::unique_ptr<QMenu> dataCellContextMenu(int row, int tableColumn);
    QList<CellCoordinate> orderedSelectedCells() const;
    void handleCopyCell();
    void handleCopyMenuCell();
    void handleCopySelectedCells();
    void handleCopyRow();
    void handleCopyRowCSV();
    void handleCopyRowJSON();
    void handleCopyInsert();
    void handleEditRow();
    void handleInspectRow();
    void handleDeleteRow();
    void invokeRowsCallback(const std::function<void(const QList<int> &)> &callback);
    void invokeRowCallback(const std::function<void(int)> &callback);

    ContextMenuTableView *m_table = nullptr;
    DataGridTableModel *m_model = nullptr;
    DataGridCellDelegate *m_delegate = nullptr;
    QWidget *m_footerHost = nullptr;
    QVBoxLayout *m_footerLayout = nullptr;
    QPointer<QWidget> m_shownFooter;

    // The owner's inputs of the last update; its columns and rows live in the model.
    Inputs m_inputs;
    QList<int> m_selectedRowIndexes;
    std::optional<QString> m_lastSortColumn;
    bool m_lastSortAscending = true;
    std::optional<QString> m_lastScrollResetID;
    bool m_hasLoadedRows = false;

    QList<int> m_menuRows;
    std::optional<int> m_menuColumn;
    std::optional<CellCoordinate> m_menuCell;
    QSet<CellCoordinate> m_selectedCells;
    std::optional<CellCoordinate> m_selectedCellAnchor;
    std::optional<CellCoordinate> m_activeInlineEdit;

    // Re-entrancy guards: set while the grid itself changes the row selection or scrolls.
    bool m_isApplyingSelection = false;
    bool m_isInitializingScrollPosition = false;
    bool m_isRestoringScrollPosition = false;
};
