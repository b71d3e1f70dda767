#pragma once

#include "app/MenuCommand.h"
#include "models/QueryExportFormat.h"
#include "models/QueryHistoryEntry.h"
#include "models/QueryTab.h"
#include "models/SavedQuery.h"
#include "viewmodel/QueryResultPipeline.h"
#include "sql/ResultSource.h"
#include "viewmodel/Outcome.h"

#include "views/grid/CellCoordinate.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class AppViewModel;
class NativeDataGrid;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class SQLEditor;

// The Query mode of a workspace tab: the toolbar (Run or Cancel, row limit, save, saved queries,
// history), the strip of query tabs, the SQL editor, a divider and the results of the selected
// query tab.
//
// The editor's document is the live text of the selected query tab. Typing never reaches the view
// model: the text is copied into the tab before every step that reads or replaces it (adding,
// switching or closing tabs, every run, every open from the history or the saved queries, the
// view being hidden) and copied back whenever the selected tab or its stored text changes.
class QueryEditorView : public QWidget {
    Q_OBJECT

public:
    using PaneState = QueryResultPipeline::PaneState;

    explicit QueryEditorView(AppViewModel *vm, QWidget *parent = nullptr);

    SQLEditor *editor() const { return m_editor; }
    QTabBar *tabBar() const { return m_tabBar; }
    QPushButton *runButton() const { return m_runButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QToolButton *rowLimitButton() const { return m_rowLimitButton; }
    // The editor above the results; the height a drag of the divider ends at is stored, and the
    // editor then keeps the stored height brought into 210 … 320.
    QSplitter *splitter() const { return m_splitter; }
    NativeDataGrid *resultGrid() const { return m_grid; }
    QLabel *rangeLabel() const { return m_rangeLabel; }
    QToolButton *previousPageButton() const { return m_previousPage; }
    QToolButton *nextPageButton() const { return m_nextPage; }
    QPushButton *columnWindowButton() const { return m_columnWindowButton; }
    PaneState paneState() const;
    QList<int> selectedResultRows() const { return m_selectedRows; }

    // The SQL the save and saved-queries sheets take: what the editor shows now, even when the
    // user emptied it.
    QString selectedTabSQL() const;
    // The editor's text, typed but perhaps not yet committed (menu rules, Ctrl+R).
    QString liveText() const;

    void commitEditorBuffer();
    void loadEditorBuffer();

    // Every way of running the editor's SQL: the selection when there is one, else the whole
    // text, committed first. Nothing while a query of this workspace runs.
    void runQueryAction(bool withoutLimit = false);
    // A refresh runs the selected tab's whole text again, committed first, whatever part of it
    // is selected; nothing while a query of this workspace runs or when the text is blank.
    void rerunWholeTextAction();
    void cancelQueryAction();
    void addQueryTabAction();
    void selectQueryTab(const QUuid &id);
    void closeQueryTab(const QUuid &id);

    // Opens from the history and the saved queries: "Open Here" lands in the tab selected at the
    // click, the other form in a new tab; the editor is committed first, so nothing typed is lost.
    void openHistoryEntry(const QueryHistoryEntry &entry, bool inNewTab);
    void openSavedQuery(const SavedQuery &query, bool inNewTab);

    // Header clicks on one column: ascending, descending, unsorted; each back to the first page.
    void sortResultsBy(const QString &column);

    // ---- Grid actions; rows are positions in the shown page, columns among the visible ones ----
    // The result's source table as proven when the result arrived; none while unproven.
    std::optional<ResultSource> provenSource() const { return m_source; }
    // Settles once the source of the shown result is proven (or found unprovable).
    QFuture<void> sourceProof() const { return m_sourceProof; }
    Task<> saveInlineCellEdit(int row, int column, QString text);
    // Cells whose shown text differs from the stored one, and text or JSON columns of an editable
    // result, are edited in an editor of their own, never inline.
    bool usesExternalCellEditor(int row, int column) const;
    void inspectResultRow(int row);
    // The single-value editor for a cell, the row editor for a row (scrolled to the column it
    // came from); the read-only inspector when the row cannot be written back.
    Task<> openResultCellEditor(int row, int column);
    Task<> openResultRowEditor(int row, std::optional<int> column);
    void copyResultCell(int row, int column);
    void copyResultCells(const QList<int> &rows, int column);
    void copySelectedResultCells(const QList<CellCoordinate> &cells);
    void copyResultRows(const QList<int> &rows,
                        void (AppViewModel::*copy)(const QStringList &, const QList<QStringList> &));
    // As CSV or JSON, with the cells' kinds, so a text the result shows changed is counted.
    void copyResultRowsAsText(const QList<int> &rows, QueryExportFormat format);
    // Once the result's source is settled; without a single source table the copy fails.
    Task<> copyResultRowsAsInsert(QList<int> rows);
    // The row the inspector shows, its cells unchanged.
    std::optional<QStringList> inspectedResultRow() const { return m_inspectedRow; }
    std::optional<QString> exportErrorMessage() const { return m_exportError; }

    // ---- Exports of the result ----
    enum class ExportScope { allResults, currentPage, selectedRows };
    static constexpr int largeExportWarningRowThreshold = 50000;
    bool canExportResults() const;
    // The rows as they are at the call, cells unchanged: the whole result in its display order,
    // the page, or the selected rows of the page in ascending order.
    QList<QStringList> rowsForExportScope(ExportScope scope) const;
    // Their kinds, in the same order, as far as the result knows them.
    QList<QByteArray> kindsForExportScope(ExportScope scope) const;
    // The tables an INSERT export may name, and the one it names without asking: only the
    // result's own single source table, the one every result column is proven to come from
    // unchanged, never the sidebar's selection nor the table that edits of the result go to.
    QStringList insertExportTableNames() const;
    std::optional<QString> insertExportTarget() const;
    std::optional<SidebarItem> insertTargetItem() const;
    Task<> exportResults(QueryExportFormat format, ExportScope scope);
    Task<> exportResultsAsInsert(ExportScope scope, QString table);

public slots:
    // The query commands of the menus (new tab, run); others are passed to the editor.
    void handleCommand(MenuCommand command);

signals:
    // The save, saved-queries and history sheets are asked for; the SQL is selectedTabSQL().
    void saveQueryRequested();
    void savedQueriesRequested();
    void historyRequested();
    // The read-only row inspector is asked for (inspectedResultRow()).
    void rowInspectionRequested();
    // An export or INSERT copy failed (exportErrorMessage()).
    void exportFailed();
    // An INSERT export needs its target table chosen; the chooser calls exportResultsAsInsert.
    void insertTargetRequested(QueryEditorView::ExportScope scope);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildTabStrip();
    QWidget *buildResultsPane();
    QWidget *buildFootBar();
    void syncTabs();
    // The editor takes the keyboard once the events under way (a press, a closing sheet) are done.
    void focusEditorSoon();
    void updateRunState();
    void updateRowLimit();
    void refreshResults();
    void updateResultsPane();
    void updateCompletions();
    void storeEditorHeight();
    void applyEditorHeight();
    void capEditorHeight();
    int editorHeightCap() const;
    static int storedEditorHeight();
    // Only the tab the selection names: an id that names no tab selects nothing here, so the
    // editor never shows, commits or runs some other tab's text.
    std::optional<QueryTab> selectedTab() const;
    QueryResultPipeline::ViewState viewState() const;
    std::optional<QueryResult> selectedResult() const;
    // The result column a grid column shows and the row's stored cells; none outside the page.
    std::optional<int> resultColumn(int column) const;
    std::optional<QStringList> pagedRow(int row) const;
    QList<QStringList> pagedRows(const QList<int> &rows) const;
    QList<QByteArray> pagedKinds(const QList<int> &rows) const; // parallel to pagedRows(rows)
    Task<> proveSource(QueryResult result);
    struct EditContext {
        QueryResult result;
        QStringList cells;
    };
    Task<std::optional<EditContext>> editContext(int row);
    // Waits for the proof of the result's source; false when another result came meanwhile.
    Task<bool> sourceSettled(QUuid refreshID);
    Task<Outcome<>> writeResultRow(QueryResult result, QStringList row, QMap<QString, QString> values);
    void showExportError(const QString &message);
    void connectSheets();
    // The production warning sheet is open exactly while a warning waits for an answer.
    void followProductionWarning();
    void fillExportMenu(QMenu *menu);
    std::optional<QString> exportDatabase() const;
    // Rows taken at the click, confirmed when many, written off the GUI thread.
    Task<> writeExport(QueryExportFormat format, ExportScope scope, std::optional<SidebarItem> insertTarget,
                       QString suggestedName);

    AppViewModel *m_vm;
    SQLEditor *m_editor = nullptr;
    QTabBar *m_tabBar = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QToolButton *m_rowLimitButton = nullptr;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_paneStack = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_summaryLabel = nullptr;
    NativeDataGrid *m_grid = nullptr;
    QPointer<QWidget> m_footBar;
    QLabel *m_elapsedLabel = nullptr;
    QLabel *m_limitLabel = nullptr;
    QPushButton *m_runFullButton = nullptr;
    QLabel *m_rangeLabel = nullptr;
    QToolButton *m_previousPage = nullptr;
    QToolButton *m_nextPage = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QPushButton *m_columnWindowButton = nullptr;
    QToolButton *m_exportButton = nullptr;
    QPointer<QDialog> m_warningSheet;

    // The tab whose text the editor holds, and that text as last loaded or committed: a change
    // of either in the view model loads the editor again.
    std::optional<QUuid> m_loadedTabID;
    QString m_loadedText;
    bool m_syncingTabs = false;
    // While the strip adds, chooses or closes a tab; it places the focus itself.
    bool m_changingTabs = false;
    bool m_draggingDivider = false;

    std::optional<QString> m_sortColumn;
    bool m_sortAscending = true;
    bool m_showAllColumns = false;
    QList<int> m_selectedRows;
    QueryResultPipeline::Caches m_caches;
    QString m_columnsKey;
    QString m_selectionScope;
    std::optional<QUuid> m_provingRefreshID;
    std::optional<ResultSource> m_source;
    QFuture<void> m_sourceProof;
    std::optional<QStringList> m_inspectedRow;
    QByteArray m_inspectedKinds; // its cells' CellKind bytes, when the result knew them
    std::optional<QString> m_exportError;
};
