#pragma once

#include "models/QueryResult.h"
#include "models/QuerySafetyMode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the results pane of a query tab shows, computed from the tab's result and the pane's own
// choices (sort, page, column window) without any widget: the rows in display order, the page
// cut out of them, its display texts, and the labels around the grid. No state: the pane keeps
// the caches and calls refresh when one of its inputs changes.
namespace QueryResultPipeline {

inline constexpr int maximumVisibleResultCells = 20000;
inline constexpr int compactWideResultColumnLimit = 48;
// Display cells longer than this many user-perceived characters are cut and end in "…".
inline constexpr int maximumDisplayCharacters = 240;

// The pane's choices that the caches depend on.
struct ViewState {
    std::optional<QString> sortColumn;
    bool sortAscending = true;
    int page = 0;              // the tab's stored page
    int pageSizeSetting = 100; // the table page size as the settings bound it
    bool showAllColumns = false;
};

struct Caches {
    QList<QStringList> displayedRows;    // every row of the result, in display order
    QList<QStringList> pagedRows;        // the rows of the page shown, cells unchanged
    QList<QStringList> pagedDisplayRows; // the same rows, visible columns only, as display text
    QList<QByteArray> displayedKinds;    // parallel to displayedRows, as far as the result knows them
    QList<QByteArray> pagedKinds;        // parallel to pagedRows, likewise
    QList<int> visibleColumns;           // result column positions the grid shows
    int pageSize = 0;
    int page = 0; // the page the caches hold
    // Set when the stored page lies beyond the last one: the caller stores this page, which
    // asks for a refresh of its own; the caches are left empty meanwhile.
    std::optional<int> movePageTo;
};

// Empty caches without a result, for a failed one and for one that returned no result set.
Caches refresh(const std::optional<QueryResult> &result, const ViewState &view);

// The result's rows in display order: the result's own order without a sort column (or with
// one the result lacks), else stably sorted by the first column of that exact name in natural
// order (sql/Orderings.h).
QList<QStringList> sortedRows(const QueryResult &result, const std::optional<QString> &sortColumn, bool ascending);
// The result's row kinds in the same order; empty when the result knows none.
QList<QByteArray> sortedKinds(const QueryResult &result, const std::optional<QString> &sortColumn, bool ascending);
// At least 25 rows, at most the setting (raised to 25), and about 20000 cells.
int effectivePageSize(int pageSizeSetting, int visibleColumnCount);
QList<int> visibleColumnIndexes(qsizetype columnCount, bool showAllColumns);
QStringList visibleColumnNames(const QStringList &columns, const QList<int> &visibleColumns);
// One line per cell: line breaks and tabs become spaces, runs of white space one space, and
// more than 240 user-perceived characters are cut to 240 followed by "…". Reads no more of the
// cell than the shown text needs. "NULL" stays as it is.
QString displayText(const QString &cell);
QList<QStringList> displayRows(const QList<QStringList> &rows, const QList<int> &visibleColumns);

int pageCount(qsizetype rowCount, int pageSize);
int currentPage(int storedPage, int pageCount);
// "Rows 1 - 100 of 250", or "Rows 0 - 0 of 0".
QString rangeLabel(qsizetype rowCount, int pageSize, int currentPage, qsizetype pagedRowCount);
// "13 ms": milliseconds rounded half away from zero.
QString elapsedLabel(double executionSeconds);

struct LimitNotice {
    QString text;
    bool offersRunFull = false; // the limit was reached: the notice is a "Run Full" button
};
std::optional<LimitNotice> limitNotice(const QueryResult &result);
// "48 / 60 cols · Show All" or "All 60 cols · Compact"; none up to 48 columns.
std::optional<QString> columnWindowLabel(qsizetype columnCount, bool showAllColumns);
// Changes whenever the grid must scroll back to the top.
QString scrollResetKey(const QueryResult &result, int page);
// A row selection names rows of one page of one ordering of one result: when this key changes
// (another result, sort, page, page size or column window) the pane clears its selection, so
// a selection never points at rows the user did not pick.
QString selectionScope(const std::optional<QueryResult> &result, const ViewState &view, const Caches &caches);

// Which of its five states the results pane shows, the first that applies. Only a query run
// shows "Running query…": a page, structure or list load of the workspace (isLoading) leaves
// the tab's result in view.
enum class PaneState { running, error, rows, summary, empty };
PaneState paneState(bool isRunningQuery, const std::optional<QueryResult> &result);

// The row-limit menu: its label for the tab's mode (the app default when there is no tab) and
// the title of its first item.
QString rowLimitDescription(const std::optional<QuerySafetyMode> &mode);
QString appDefaultLimitItemTitle();

} // namespace QueryResultPipeline
