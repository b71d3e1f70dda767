#pragma once

#include "app/MenuCommand.h"
#include "models/ColumnInfo.h"
#include "models/QueryExportFormat.h"
#include "models/SidebarItem.h"
#include "models/TableData.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/Task.h"
#include "views/grid/CellCoordinate.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BusyIndicator;
class NativeDataGrid;
class ProgressPacer;
class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;
class TableExportProgressSheet;
class TableFilterSheet;

// The Content mode of a connected workspace tab: one page of the selected table or view in the
// data grid, the footer with the row actions, filters, pager, import and export, and the sheets
// and confirmations that edit, filter and export rows. Everything shown comes from the tab's
// view model; the view keeps only its own state (row selection, paging, exporting, the editor
// sessions) and follows the view model's grouped change signals. The grid is given new inputs
// only when the page, the row selection or the sort changed.
//
// An editor or confirmation remembers the row it was opened on (the view model's row edit
// origin), and its write goes to that row whatever the page shows by the time it ends.
class TableContentView : public QWidget {
    Q_OBJECT

public:
    // What the view shows in place of its content.
    enum class State { loading, noSelection, loadFailure, openPrompt, grid, emptyGrid };

    enum class TableExportScope { allRows, currentPage, selectedRows };

    // A value open in the single-value editor.
    struct EditCellSession {
        QUuid id = QUuid::createUuid();
        ContentModel::RowEditOrigin origin;
        int columnIndex = 0;
        ColumnInfo column;
        QString initialValue;
    };

    // A row open in the row editor.
    struct EditRowSession {
        QUuid id = QUuid::createUuid();
        ContentModel::RowEditOrigin origin;
        QMap<QString, QString> initialValues;
        QList<ColumnInfo> structure;
        std::optional<QString> initialScrollField;
        // Columns whose cell shows a BLOB label: shown read-only and never written.
        QStringList readOnlyFields;
    };

    // Builds the CSV import sheet for a table; the scene supplies it.
    using CSVImportSheetFactory = std::function<QDialog *(AppViewModel *vm, const SidebarItem &table, QWidget *parent)>;

    static constexpr int footerHeight = 44;
    static constexpr int emptyGridHeaderHeight = 28;
    static constexpr qint64 largeExportWarningRowThreshold = 50000;
    // The load-failure screen's badge: a square of this side tinted with the failure colour.
    static constexpr int failureBadgeSize = 72;
    static QColor failureColor() { return QColor(255, 59, 48); }
    // A cell longer than this, or holding a line break, is edited in the single-value editor.
    static constexpr qsizetype inlineEditMaximumLength = 10000;

    static QString editabilityMessage();

    explicit TableContentView(AppViewModel *vm, QWidget *parent = nullptr);
    ~TableContentView() override;

    void setCSVImportSheetFactory(CSVImportSheetFactory factory);
    // Tells whether a path is open in any workspace tab, so no export replaces it.
    void setIsPathOpen(std::function<bool(const QString &path)> isPathOpen);

    // ---- Derived state ----
    State state() const;
    bool showsLoadingOverlay() const;
    bool canEditRows() const;
    QStringList gridColumns() const;
    QString gridResetKey(const TableData &page) const;
    QString emptyGridResetKey(const QStringList &columns) const;
    bool isPaging() const { return m_isPaging; }
    bool isExporting() const { return m_isExporting; }
    QList<int> selectedRowIndexes() const { return m_selectedRowIndexes; }
    std::optional<EditRowSession> editRowSession() const { return m_editRowSession; }

    // ---- Grid callbacks (row and column indexes into the page the grid shows) ----
    Task<> commitCellEdit(int row, int column, QString text);
    std::optional<ColumnInfo> externalEditorColumn(int column) const;
    bool usesExternalCellEditor(int row, int column) const;
    void requestCellEdit(int row, int column);
    void selectionChanged(const QList<int> &rows);
    void rowSelected(std::optional<int> row);
    void beginEditRow(int row, std::optional<int> column);
    // The footer's edit button and the edit command pass nothing and edit the selected row.
    Task<> openRowEditor(std::optional<int> rowIndex = std::nullopt, std::optional<int> fieldIndex = std::nullopt,
                         std::optional<QStringList> columns = std::nullopt);
    void sortByColumn(const QString &column);
    void copyCell(int row, int column);
    void copyColumnCells(const QList<int> &rows, int column);
    Task<> copySelectedCells(QList<CellCoordinate> cells);
    Task<> copyPageRowsAsInsert(QList<int> rows);
    void deleteRowRequest(int row);

    // ---- Footer and commands ----
    void stepPage(int offset);
    void showAddRowSheet();
    void confirmDeleteSelectedRow();
    void showFilterSheet();
    void showCSVImportSheet();
    void applyFilters(const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode);
    // The export menu's items, built afresh for the present state.
    std::unique_ptr<QMenu> exportMenu();
    Task<> exportRows(QueryExportFormat format, TableExportScope scope, std::optional<qint64> knownRowCount = std::nullopt,
                      bool skipConfirmation = false);

    // ---- Parts, for the scene and tests ----
    NativeDataGrid *grid() const { return m_grid; }
    QWidget *footer() const { return m_footer; }
    QPushButton *addRowButton() const { return m_addRow; }
    QPushButton *editRowButton() const { return m_editRow; }
    QPushButton *deleteRowButton() const { return m_deleteRow; }
    QToolButton *filterButton() const { return m_filterButton; }
    QLabel *filterChip() const { return m_filterChip; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *previousPageButton() const { return m_previous; }
    QToolButton *nextPageButton() const { return m_next; }
    QLabel *pageLabel() const { return m_pageLabel; }
    QToolButton *importButton() const { return m_import; }
    QToolButton *exportButton() const { return m_export; }
    QLabel *stateTitle() const { return m_stateTitle; }
    QLabel *stateMessage() const { return m_stateMessage; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QWidget *emptyOverlay() const { return m_emptyOverlay; }
    QWidget *loadingPill() const { return m_loadingPill; }
    QDialog *rowEditorSheet() const;

public slots:
    void handleCommand(MenuCommand command);

    // The export progress sheet while an export of all rows runs.
    TableExportProgressSheet *exportProgressSheet() const;
    // Paces the export sheet's redrawing while a phase runs.
    ProgressPacer *exportProgressPacer() const { return m_exportPacer; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The progress sheet shows with this view: it goes when another tab is chosen or the
    // window closes, and comes back with the view.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildStateArea();
    void buildGridArea();
    void buildFooter();

    void tableDataChanged();
    void selectedItemChanged();
    void refreshAll();
    void updateContent();
    void updateGrid();
    void updateFooter();
    void updateExportProgress();
    void placeOverlays();
    void setSelectedRowIndexes(const QList<int> &rows);

    bool tableSelected() const;
    bool structureLoaded() const;
    std::optional<ColumnInfo> structureColumn(const QString &name) const;
    void showAlert(const QString &title, const QString &message);
    // Asks before deleting the row, saying what its deletion reaches in other rows; a failed
    // read of that asks nothing (the workspace shows the failure).
    Task<> confirmDelete(std::optional<ContentModel::RowEditOrigin> origin);
    Task<> openCellEditor(EditCellSession session, bool readWhole);
    void presentRowEditor(const EditRowSession &session);
    Task<> runPageStep(int targetPage);
    std::optional<QString> chooseExportFile(QueryExportFormat format);

    QPointer<AppViewModel> m_vm;
    CSVImportSheetFactory m_csvImportSheetFactory;
    std::function<bool(const QString &path)> m_isPathOpen;

    // The page the grid was last given; every grid callback works on it.
    std::optional<TableData> m_page;
    qsizetype m_shownRowCount = 0;
    std::optional<QString> m_shownItemID;
    QList<int> m_selectedRowIndexes;
    bool m_isPaging = false;
    bool m_isExporting = false;
    std::optional<QString> m_preferredEditField;
    std::optional<EditCellSession> m_editCellSession;
    std::optional<EditRowSession> m_editRowSession;

    // What the grid was last given, so it is updated only when one of these changed.
    struct GridSnapshot {
        bool isEmptyGrid = false;
        QStringList columns;
        QList<QStringList> rows;
        QList<QByteArray> cellKinds;
        int rowNumberOffset = 0;
        QList<int> selection;
        std::optional<QString> sortColumn;
        bool sortAscending = true;
        QString resetKey;
        friend bool operator==(const GridSnapshot &, const GridSnapshot &) = default;
    };
    std::optional<GridSnapshot> m_gridSnapshot;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_statePage = nullptr;
    QWidget *m_footerSlot = nullptr;
    QWidget *m_gridPage = nullptr;
    NativeDataGrid *m_grid = nullptr;
    QWidget *m_emptyOverlay = nullptr;
    QWidget *m_loadingPill = nullptr;

    QWidget *m_loadingState = nullptr;
    QWidget *m_messageState = nullptr;
    QLabel *m_stateIcon = nullptr;
    QLabel *m_stateTitle = nullptr;
    QLabel *m_stateMessage = nullptr;
    QPushButton *m_tryAgain = nullptr;
    std::optional<SidebarItem> m_failedItem;

    QWidget *m_footer = nullptr;
    QPushButton *m_addRow = nullptr;
    QPushButton *m_editRow = nullptr;
    QPushButton *m_deleteRow = nullptr;
    QToolButton *m_filterButton = nullptr;
    QLabel *m_filterChip = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    BusyIndicator *m_pageSpinner = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolButton *m_import = nullptr;
    QToolButton *m_export = nullptr;

    QPointer<TableExportProgressSheet> m_progressSheet;
    ProgressPacer *m_exportPacer = nullptr;
    QPointer<TableFilterSheet> m_filterSheet;
    QPointer<QDialog> m_rowSheet;
    QPointer<QDialog> m_cellSheet;
    QPointer<QDialog> m_csvSheet;
};
