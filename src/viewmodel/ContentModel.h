#pragma once

#include "models/QueryExportFormat.h"
#include "models/SavedTableFilter.h"
#include "models/SidebarItem.h"
#include "models/StoredValue.h"
#include "models/TableData.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"
#include "sql/RowLocator.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "viewmodel/WorkspaceContext.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

class AppViewModel;
class InterruptToken;

// The Content mode's side of one workspace tab: the shown page of the selected table or view,
// its filter and sort, the saved filters, and the single-row edits and whole-cell reads of that
// page. Owned by the tab's AppViewModel and living on the GUI thread as it does; the selection
// (item and row), the connection, the status line and the change runner are the workspace's,
// reached through it. A write of an equal value emits nothing, except for the properties whose
// types have no equality, which always notify.
class ContentModel : public QObject {
    Q_OBJECT

public:
    explicit ContentModel(WorkspaceContext context);

    // ---- Properties ----
    std::optional<TableData> tableData() const { return m_tableData; }
    QString tableFilterText() const { return m_tableFilterText; }
    QList<TableFilterRule> tableFilters() const { return m_tableFilters; }
    TableFilterJoinMode tableFilterJoinMode() const { return m_tableFilterJoinMode; }
    std::optional<QString> tableSortColumn() const { return m_tableSortColumn; }
    bool tableSortAscending() const { return m_tableSortAscending; }
    QPointF tableContentScrollPosition() const { return m_tableContentScrollPosition; }
    bool contentNeedsRefresh() const { return m_contentNeedsRefresh; }
    QList<SavedTableFilter> savedTableFilters() const { return m_savedTableFilters; }
    // The worker job of the newest page load (or of its full-page follow-up), for whatever
    // replaces the shown page without a load of its own (a refresh, a disconnect) to interrupt.
    std::shared_ptr<InterruptToken> tableContentLoadInterrupt() const { return m_tableContentLoadInterrupt; }

    void setTableData(const std::optional<TableData> &value);
    void setTableFilterText(const QString &value);
    void setTableFilters(const QList<TableFilterRule> &value);
    void setTableFilterJoinMode(TableFilterJoinMode value);
    void setTableSortColumn(const std::optional<QString> &value);
    void setTableSortAscending(bool value);
    void setTableContentScrollPosition(const QPointF &value);
    void setContentNeedsRefresh(bool value);
    void setSavedTableFilters(const QList<SavedTableFilter> &value);

    // ---- Table pages (ContentModelBrowsing.cpp) ----
    // Loads one page with the current filter and sort and publishes it as tableData. Only the
    // newest load publishes a page, status or failure; a load that started before the last
    // connect or disconnect publishes nothing. Each newest load prints a timing line.
    Task<> loadTableContent(SidebarItem item, int page, bool preview);
    // Cycles the column ascending, descending, unsorted (another column starts ascending) and
    // reloads the first page.
    Task<> sortTableContent(std::optional<QString> column);
    // The table page size as the settings bound it, and the preview size: the same, at most
    // 50 rows.
    static std::pair<int, int> tablePageSizes();

    // ---- Saved filters (ContentModelSavedFilters.cpp) ----
    // As with the saved queries, each change starts from the shared store's list and saves the
    // whole list back.

    // The filters saved for the item's schema and name, newest first, then by name.
    QList<SavedTableFilter> savedFilters(const SidebarItem &item) const;
    // Overwrites the item's filter of that name (case ignored) in place, else appends one.
    void saveTableFilter(const QString &name, const SidebarItem &item, const QList<TableFilterRule> &rules,
                         TableFilterJoinMode joinMode);
    // Also moves the filter to the item's table; names are not checked against the others.
    void updateTableFilter(const QUuid &id, const QString &name, const SidebarItem &item,
                           const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode);
    void deleteTableFilter(const QUuid &id);

    // ---- Row edits and deletion (ContentModelRowEdits.cpp, ContentModelRowDeletion.cpp) ----
    // Single-row writes of the table shown in the Content mode. An UPDATE or DELETE touches
    // exactly the row the user chose or nothing: the rows its WHERE matches are counted in the
    // same worker job first (GuardedRowWrite::runSingleRowWrite), and a row that is no longer there
    // is a failure. The edits set only errorMessage on failure and leave statusMessage alone.

    // The row as an edit or editor started on it: the item, the page's column names and cells,
    // and the page number. Edits work on these texts, whatever the page shows when they end.
    struct RowEditOrigin {
        SidebarItem item;
        int page = 0;
        int rowIndex = 0; // in the page's rows
        QStringList columns;
        QStringList row;
        // What the page knew exactly of the row, so a write reaches the row the user saw; absent
        // for rows that come with their texts only.
        std::optional<RowLocator::ExactCells> exact;
        // The whole texts of the cells the page shows cut, by position, as wholeRowEditOrigin
        // read them. A cut cell's page text is only its start: an editor starts from these, and
        // a write compares with them, never with that start.
        QHash<int, QString> wholeCells;
        // The row's CellKind bytes, when the page knew them: an edit keeps a number a number.
        QByteArray kinds;
        // The cells whose stored text holds a NUL or bytes that are not UTF-8, found when a cut
        // cell was read whole: no text field can show them, so no editor writes them.
        QSet<int> notTextCells;
        friend bool operator==(const RowEditOrigin &, const RowEditOrigin &) = default;

        // Whether the page showed only the start of the cell's text.
        bool isCut(int column) const;
        // Whether the cell's stored text holds a NUL or bytes that are not UTF-8.
        bool isNotText(int column) const;
        // Whether the cell holds SQL NULL, which an editor shows as an empty field.
        bool isNull(int column) const;
        // The cell's text as an editor starts from it: the whole text once read, else the page's.
        QString editorCell(int column) const;
        QStringList editorRow() const;
    };
    // The selected item's row at `rowIndex` (selectedRowIndex when none) of the shown page;
    // none without an item, a page or such a row.
    std::optional<RowEditOrigin> rowEditOrigin(std::optional<int> rowIndex = std::nullopt) const;

    // Writes one cell of the shown page (indexes into its rows and columns) and patches the
    // page in place, when it still shows that item and page; done when written or unchanged.
    // Each row edit answers a refusal as failed with the error it also sets in errorMessage.
    // A new value for a cell the page shows cut is refused unless the origin holds that cell
    // read whole: a value built from the cut start would lose the rest of the text.
    Task<Outcome<>> updateTableCell(int row, int column, QString value);
    Task<Outcome<>> updateTableCell(RowEditOrigin origin, int column, QString value);
    // Inserts a row of the selected table from the editor's values; done when inserted.
    Task<Outcome<>> insertTableRow(QMap<QString, QString> values);
    // Saves the changed columns of the row the editor was opened on, located by key only;
    // done when saved or nothing changed.
    Task<Outcome<>> updateTableRow(RowEditOrigin original, QMap<QString, QString> values);
    // Deletes the row at `rowIndex` of the shown page (the selected row when none) after a
    // "delete-row" backup, in the frame every change shares (runChange). A delete refused after
    // that reports "Delete failed" with the backup suffix beside its error.
    Task<Outcome<>> deleteTableRow(std::optional<int> rowIndex = std::nullopt);
    // Deletes the row an editor or confirmation was opened on, whatever the page shows now.
    Task<Outcome<>> deleteTableRow(RowEditOrigin origin);

    // ---- Whole cells and the page's copies (ContentModelWholeCells.cpp) ----
    // The whole stored value of one cell of the row, read by the row's locator, for a cell the
    // page shows cut (or as a BLOB placeholder); failed, with errorMessage set to the same
    // error, when the row cannot be located exactly, is gone, or the read fails.
    Task<Outcome<StoredValue>> readWholeCell(RowEditOrigin origin, int column);
    // The origin with the cut cells among `columns` (every cell of the row when empty) read
    // whole into wholeCells, as every editor of a row or cell starts from it. Failed, with
    // errorMessage set to the same error, when one cannot be read whole or, with
    // `refuseNotText`, is no longer text a field can hold; an editor then opens on nothing.
    // Without it such a cell joins notTextCells (a row editor shows it read-only).
    Task<Outcome<RowEditOrigin>> wholeRowEditOrigin(RowEditOrigin origin, QList<int> columns = {},
                                                    bool refuseNotText = true);
    // "Cannot edit: the value of <column> is not valid UTF-8 text …": why no editor writes a
    // text holding a NUL or bytes that are not UTF-8.
    static QString notTextMessage(const QString &column);
    // "Cannot edit: <column> is a generated column; …": why no editor writes such a column.
    static QString generatedColumnMessage(const QString &column);
    // The texts of the shown page's cells at the (row, column) positions, in order (positions
    // outside the page are skipped), with every cut cell read whole; the first failed read's
    // outcome when one could not be.
    Task<Outcome<QStringList>> wholePageCellTexts(QList<std::pair<int, int>> cells);
    // As above, each with what the page now knows of it exactly: the entry of a cut cell read
    // whole whose text does not name it, else none.
    struct WholeCell {
        QString text;
        std::optional<InexactCell> inexact;
    };
    Task<Outcome<QList<WholeCell>>> wholePageCells(QList<std::pair<int, int>> cells);
    // The shown page's rows at the indexes, in order (indexes outside the page are skipped), with
    // every cut cell read whole; the first failed read's outcome when one could not be.
    struct WholeRows {
        QList<QStringList> rows;
        // Parallel to rows: the page's InexactCell entries, a cut cell read whole no longer cut.
        // Its text cannot carry a NUL or bytes that are not UTF-8, so such a value keeps the
        // literal of its stored bytes here, as a short cell's entry does.
        QList<QHash<int, InexactCell>> inexact;
    };
    Task<Outcome<WholeRows>> wholePageRows(QList<int> rowIndexes);
    // The copies of the shown page's cells and rows by position, as the grid asks for them,
    // through the workspace's clipboard copies: a cut cell is copied whole. Nothing is copied
    // when a cut cell cannot be read whole.
    Task<> copyPageCells(QList<std::pair<int, int>> cells);
    Task<> copyPageRows(QList<int> rowIndexes,
                        void (AppViewModel::*copy)(const QStringList &, const QList<QStringList> &));
    // The CSV or JSON copy of the rows (AppViewModel::copyRowsAsText), a cut cell read whole.
    Task<> copyPageRowsAsText(QList<int> rowIndexes, QueryExportFormat format);

signals:
    void tableDataChanged();         // tableData
    void tableQueryChanged();        // filter text, rules, join mode, sort, scroll position, contentNeedsRefresh
    void savedTableFiltersChanged(); // savedTableFilters

protected:
    // After a shortened preview: the first page at full size, published only while the
    // preview's request is the newest and its item still selected. Not awaited by anyone.
    Task<> loadFullFirstPage(SidebarItem item, QUuid requestID, int pageSize);
    void publishTablePage(const SidebarItem &item, const TableData &data);
    // Runs the write on the worker, telling it whether this connection's engine takes
    // UPDATE/DELETE … LIMIT once that is known; the engine is asked once per connection.
    // Fails with the service's not-connected error.
    QFuture<RowLocator::SingleRowOutcome> runSingleRowWrite(RowLocator::SingleRowWrite write);
    // Reloads the page when the item is still the selected one; tells whether it did.
    Task<bool> reloadIfStillSelected(SidebarItem item, int page);
    // Where the origin's row is in its item: by the item's key, else by what the page read
    // exactly (the rowid, when `allowRowid`, and the shown values), else by all shown columns
    // checked against `fallback`. `lackedExactValue` tells that a value the page could not keep
    // exactly stood in the way, so the user is told to reload rather than that no key exists.
    struct OriginLocation {
        std::optional<RowLocator::Location> location;
        bool lackedExactValue = false;
    };
    OriginLocation locateOrigin(const RowEditOrigin &origin, const std::optional<QList<ColumnInfo>> &fallback,
                                bool allowRowid) const;

    QUuid m_latestTableContentRequestID = QUuid::createUuid();
    // The worker job of the newest page load (or of its full-page follow-up). Whatever
    // supersedes that load interrupts it, so a slow read never holds up what replaced it.
    std::shared_ptr<InterruptToken> m_tableContentLoadInterrupt;
    // Identifies the page last published (item, page, filter, sort), to clear a row selection
    // that would name a different record on another page.
    QString m_publishedPageKey;

private:

    AppViewModel &m_workspace;
    WorkspaceContext m_context;

    std::optional<TableData> m_tableData;
    QString m_tableFilterText;
    QList<TableFilterRule> m_tableFilters;
    TableFilterJoinMode m_tableFilterJoinMode = TableFilterJoinMode::and_;
    std::optional<QString> m_tableSortColumn;
    bool m_tableSortAscending = true;
    QPointF m_tableContentScrollPosition;
    bool m_contentNeedsRefresh = false;
    QList<SavedTableFilter> m_savedTableFilters;
};
