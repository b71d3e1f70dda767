#pragma once

#include "models/QueryHistoryEntry.h"
#include "models/QueryResult.h"
#include "models/QueryTab.h"
#include "models/SavedQuery.h"
#include "sql/ProductionQueryPlan.h"
#include "sql/SQLAnalysis.h"
#include "viewmodel/BackupOutcome.h"
#include "viewmodel/ProductionQueryWarning.h"
#include "viewmodel/Task.h"
#include "viewmodel/WorkspaceContext.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

class AppViewModel;
class InterruptToken;
class QueryResultEdits;

// The Query mode's side of one workspace tab: the query tabs, the runs and their cancel, the
// production safeguards, the history and the saved queries. Owned by the tab's AppViewModel and
// living on the GUI thread as it does; the connection, the schema, the status line and
// isRunningQuery are the workspace's, reached through it. The edits of result rows and the
// proven sources they rest on have a class of their own (resultEdits()). A write of an equal
// value emits nothing, except for the properties whose types have no equality, which always
// notify.
class QueryModel : public QObject {
    Q_OBJECT

public:
    explicit QueryModel(WorkspaceContext context);
    ~QueryModel() override;

    // Writing query results back to their source tables.
    QueryResultEdits &resultEdits() { return *m_resultEdits; }
    const QueryResultEdits &resultEdits() const { return *m_resultEdits; }

    // ---- Properties ----
    QList<QueryTab> queryTabs() const { return m_queryTabs; }
    std::optional<QUuid> selectedQueryTabID() const { return m_selectedQueryTabID; }
    QList<QueryHistoryEntry> queryHistory() const { return m_queryHistory; }
    QList<SavedQuery> savedQueries() const { return m_savedQueries; }
    std::optional<ProductionQueryWarning> pendingProductionQueryWarning() const { return m_pendingProductionQueryWarning; }

    void setQueryTabs(const QList<QueryTab> &value);
    void setSelectedQueryTabID(const std::optional<QUuid> &value);
    void setQueryHistory(const QList<QueryHistoryEntry> &value);
    void setSavedQueries(const QList<SavedQuery> &value);
    void setPendingProductionQueryWarning(const std::optional<ProductionQueryWarning> &value);

    // Replaces all query tabs by one new tab "Query 1" and selects it.
    void resetQueryTabs();

    // ---- Query tabs (QueryModelTabs.cpp) ----
    // None of these write a status or error text. "The selected tab" is the tab at
    // selectedQueryTabIndex(); when there is none, the selected-tab setters do nothing.

    // Position of the selected tab; the first tab when the selected id is absent or names no
    // tab; nothing only when there are no tabs.
    std::optional<int> selectedQueryTabIndex() const;
    // "Query <n>" with n one above the largest number in the current titles "Query <integer>".
    QString nextQueryTabTitle() const;
    // Appends a new tab holding `sql` as given and selects it.
    void addQueryTab(const QString &sql = QString());
    // Removes the tab, selecting its neighbour when it was selected. The last tab is never
    // removed: it is emptied, renamed "Query 1" and selected instead.
    void closeQueryTab(const QUuid &id);
    void setSelectedQueryText(const QString &text);
    // Leaves the page and scroll position alone.
    void setSelectedTabResult(const std::optional<QueryResult> &result);
    // A negative page is 0; moving to another page scrolls back to the top.
    void setSelectedTabResultPage(int page);
    void setSelectedTabScrollPosition(const QPointF &position);
    // A custom count is stored as given; it is clamped only when turned into a limit.
    void setSelectedTabSafetyMode(const QuerySafetyMode &mode);

    // The same changes aimed at one tab by id, for work that must stay with the tab it started
    // in while the user selects another one. An id that no tab has changes nothing.
    std::optional<QueryTab> queryTab(const QUuid &id) const;
    void setQueryTabResult(const QUuid &id, const std::optional<QueryResult> &result);
    void setQueryTabResultPage(const QUuid &id, int page);
    void setQueryTabScrollPosition(const QUuid &id, const QPointF &position);
    void setQueryTabSafetyMode(const QUuid &id, const QuerySafetyMode &mode);
    // The text of one query tab, by id; an id that no tab has changes nothing.
    void setQueryTabText(const QUuid &id, const QString &text);

    // The selection (UTF-16 start and length) when it is non-empty and inside the text, else
    // the whole text; trimmed, none when blank.
    static std::optional<QString> selectedOrWholeSQL(const QString &text,
                                                     std::optional<std::pair<qsizetype, qsizetype>> selection);

    // ---- Running queries (QueryModelRuns.cpp, QueryModelCancel.cpp) ----
    // Runs the SQL (the selected tab's text when none is given) statement by statement, with
    // the production preflight unless skipped, one backup before the first write and the
    // tab's automatic LIMIT on plain SELECTs. The run stays bound to the tab that was
    // selected when it started: its result goes there even if the user switches tabs. A run
    // that fails or is cancelled part-way adds to its error and to its status which writing
    // statements stayed applied or wait uncommitted in the open transaction, and that the open
    // transaction was rolled back when the failure or the interrupt ended it.
    Task<> runQuery(std::optional<QString> sql = std::nullopt, bool skipSafeguards = false);
    // Runs with the selected tab switched to unlimited; an automatic tab is automatic again
    // afterwards, any other stays unlimited.
    Task<> runQueryWithoutLimit(std::optional<QString> sql = std::nullopt);
    // The statement with the selected tab's automatic LIMIT, and that limit.
    LimitedStatement applySafetyLimit(const QString &statement) const;
    // The limit of the tab a run is bound to; automatic when that tab is gone.
    LimitedStatement applySafetyLimit(const QString &statement, const std::optional<QUuid> &tabID) const;
    // Puts the SQL at the front of the history (once per SQL and schema, 100 at most) and
    // saves the history through the shared store.
    void recordHistory(const QString &sql, const std::optional<QString> &database);
    // Clears the workspace's isLoading and isRunningQuery.
    void finishRun();
    // Ends a run whose remote session has ended under it: shows `error` (unless the run was
    // cancelled, whose grace period told the user already) and closes the session, its status
    // naming the backup the run made. True too, the run finished, once the connection has moved
    // on; false, and nothing done, while the session lives.
    Task<bool> closeRunOnEndedSession(quint64 epoch, bool cancelled, QString error, BackupOutcome backup);
    // The automatic row limit: the query safety limit as the settings bound it (1000 when
    // unset).
    static int defaultQuerySafetyLimit();

    // A run request (runQuery, runQueryWithoutLimit, and so the Refresh button, which runs the
    // tab again) while a run of this workspace is in progress does nothing, so isRunningQuery
    // always belongs to the one run that set it. The reload of a result after a row edit is no
    // run: it sets no activity flag and shows whatever result the tab holds when it ends.
    bool isQueryRunInProgress() const;
    // Whether the running statement has reached the worker, so a test can cancel it there.
    bool isRunStatementStarted() const;
    // Whether the run in progress changes the file (it has passed its check of what writes).
    bool isRunWriting() const;
    // Stops the running query: its own statement is interrupted, no later statement of the
    // script runs, the run's tab shows a result whose error is "Query cancelled" (not the rows of
    // an earlier run), the status becomes "Query cancelled" with the suffix of any backup the
    // run made, both followed by what the statements so far left (see runQuery), and the
    // history is not written. A
    // remote run still going after the grace period has its session ended, and errorMessage
    // says so. Without a run the status becomes "No query was running".
    void cancelQuery();
    // The grace period of a remote cancel (5 s); tests shorten it.
    static void setQueryCancelGraceMilliseconds(int milliseconds);
    static int queryCancelGraceMilliseconds();

    // ---- Production safeguards (QueryModelSafeguards.cpp) ----
    // On a production connection: the first risky writing statement as a warning, or nothing.
    Task<std::optional<ProductionQueryWarning>> preflightProductionWarning(QString sql, QStringList statements);
    Task<std::optional<qint64>> preflightCount(ProductionQueryPlan plan);
    // Runs the pending warning's preview, or its whole text, without a second preflight.
    Task<> previewProductionWarning();
    Task<> confirmProductionWarning();

    // ---- History and saved queries (QueryModelSavedQueries.cpp, QueryModelCancel.cpp) ----
    // Each change starts from the shared store's list, so what another workspace tab saved is
    // kept, and saves the whole list back. Names, groups, SQL and schema names are trimmed; a
    // blank name or SQL does nothing and a blank schema means none.

    // Opens the SQL in the Query mode, replacing the text of the tab selected at the call (its
    // result stays) or in a new tab; first switches to the entry's schema when the open file has it and it is
    // not the selected one.
    Task<> loadHistoryEntry(QueryHistoryEntry entry, bool inNewTab);
    Task<> loadSavedQuery(SavedQuery query, bool inNewTab);
    // Opens the SQL into the tab with that id (whatever is selected when the open completes),
    // or into a new tab when none is given; the tab opened into becomes the selected one.
    Task<> loadHistoryEntryIntoTab(QueryHistoryEntry entry, std::optional<QUuid> tabID);
    Task<> loadSavedQueryIntoTab(SavedQuery query, std::optional<QUuid> tabID);
    // Saves the history and reports even when no entry has the id.
    void deleteHistoryEntry(const QUuid &id);
    // Drops the oldest `removingLast` entries of this tab's list only; the caller saves and
    // reports.
    void trimHistory(int removingLast);
    // Empties the history of this workspace and of the shared store; status "Cleared query history".
    void clearQueryHistory();
    void saveQuery(const QString &name, const QString &group, const QString &sql,
                   const std::optional<QString> &database);
    // Keeps the id and creation date.
    void updateSavedQuery(const QUuid &id, const QString &name, const QString &group, const QString &sql,
                          const std::optional<QString> &database);
    // Keeps the name and group.
    void replaceSavedQuerySQL(const QUuid &id, const QString &sql, const std::optional<QString> &database);
    void deleteSavedQuery(const QUuid &id);
    // Sorts savedQueries by Orderings::savedQueryOrder (stable) and saves them.
    void sortAndSaveSavedQueries();

signals:
    void queryTabsChanged();         // queryTabs, selectedQueryTabID
    void queryHistoryChanged();      // queryHistory
    void savedQueriesChanged();      // savedQueries
    void productionWarningChanged(); // pendingProductionQueryWarning

protected:
    // The run in progress, shared with the run's own frame: a frame dropped with the view model
    // still ends its run without touching the view model.
    struct QueryRun {
        quint64 number = 0;
        bool active = false;
        bool cancelled = false;
        bool writes = false; // the engine found a statement that writes, so it runs as a change
        std::shared_ptr<InterruptToken> statement; // the job of the statement running now
    };
    std::shared_ptr<QueryRun> m_queryRun = std::make_shared<QueryRun>();
    // Marks a run started; ends it when the returned object goes (the run's frame ends).
    std::shared_ptr<void> beginQueryRun();
    Task<> openQueryText(QString sql, std::optional<QString> database, bool inNewTab);
    Task<> openQueryTextIntoTab(QString sql, std::optional<QString> database, std::optional<QUuid> tabID);
    void publishSavedQueries(QList<SavedQuery> queries);

private:

    AppViewModel &m_workspace;
    WorkspaceContext m_context;
    std::unique_ptr<QueryResultEdits> m_resultEdits;

    QList<QueryTab> m_queryTabs;
    std::optional<QUuid> m_selectedQueryTabID;
    QList<QueryHistoryEntry> m_queryHistory;
    QList<SavedQuery> m_savedQueries;
    std::optional<ProductionQueryWarning> m_pendingProductionQueryWarning;
};
