#pragma once

#include "database/DatabaseService.h"
#include "models/ColumnInfo.h"
#include "models/ContentTab.h"
#include "models/ForeignKeyInfo.h"
#include "models/IndexInfo.h"
#include "models/QueryHistoryEntry.h"
#include "models/QueryTab.h"
#include "models/SavedConnection.h"
#include "models/SavedQuery.h"
#include "models/SavedTableFilter.h"
#include "models/SidebarItem.h"
#include "models/StoredValue.h"
#include "models/TableData.h"
#include "models/TableDetails.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"
#include "viewmodel/BackupOutcome.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Clipboard.h"
#include "viewmodel/ContentModel.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/ProductionQueryWarning.h"
#include "sql/ProductionQueryPlan.h"
#include "sql/ResultSource.h"
#include "sql/RowLocator.h"
#include "sql/SQLAnalysis.h"
#include "viewmodel/StructureModel.h"
#include "viewmodel/ConnectionModel.h"
#include "viewmodel/Task.h"
#include "viewmodel/TransferModel.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class UserDataStore;

// The state of one workspace tab and its operations. Lives on the GUI thread: every property
// is read and written there, and every asynchronous operation continues there after awaiting
// the tab's DatabaseService. Views read the properties and listen to the change signals, which
// are grouped by what a view shows; a write of an equal value emits nothing, except for the
// properties whose types have no equality, which always notify.
//
// The operations are spread over several .cpp files by concern (connection, object lists,
// queries, safeguards, selection and the change runner). The transfer sheets, the Content
// mode, the Structure mode and the saved connections have models of their own (transfer(),
// content(), structure(), connections()).
class AppViewModel : public QObject {
    Q_OBJECT
    // The transfer operations read and write the workspace state they always did; what they
    // need of it is to be narrowed to a shared interface as more screens get models of their own.
    friend class TransferModel;
    friend class ContentModel;
    friend class StructureModel;
    friend class ConnectionModel;

public:
    explicit AppViewModel(UserDataStore *store = nullptr, QObject *parent = nullptr);
    ~AppViewModel() override;

    // The workspace's service, for the view model's own operations and for tests that set up
    // files through it. Views never use it: they ask the view model's operations.
    DatabaseService &db() { return *m_db; }

    // The imports, dumps and exports of this workspace, with their progress.
    TransferModel &transfer() { return *m_transfer; }
    const TransferModel &transfer() const { return *m_transfer; }
    // The Content mode's page, filter and sort, saved filters and row edits.
    ContentModel &content() { return *m_content; }
    const ContentModel &content() const { return *m_content; }
    // The Structure mode's state, the per-item column and index caches and the schema changes.
    StructureModel &structure() { return *m_structure; }
    const StructureModel &structure() const { return *m_structure; }
    // The saved connections and their groups, as the connection screen lists and edits them.
    ConnectionModel &connections() { return *m_connections; }
    const ConnectionModel &connections() const { return *m_connections; }

    // ---- Properties (read) ----
    bool isConnected() const { return m_isConnected; }
    QString connectedFileName() const { return m_connectedFileName; }
    std::optional<SavedConnection> currentConnectionConfig() const { return m_currentConnectionConfig; }
    QStringList databases() const { return m_databases; }
    std::optional<QString> selectedDatabase() const { return m_selectedDatabase; }
    QHash<QString, QStringList> tablesForDatabase() const { return m_tablesForDatabase; }
    QHash<QString, QStringList> viewsForDatabase() const { return m_viewsForDatabase; }
    std::optional<SidebarItem> selectedItem() const { return m_selectedItem; }
    ContentTab activeTab() const { return m_activeTab; }
    QList<QueryTab> queryTabs() const { return m_queryTabs; }
    std::optional<QUuid> selectedQueryTabID() const { return m_selectedQueryTabID; }
    QList<QueryHistoryEntry> queryHistory() const { return m_queryHistory; }
    QList<SavedQuery> savedQueries() const { return m_savedQueries; }
    bool isLoading() const { return m_isLoading; }
    bool isRunningQuery() const { return m_isRunningQuery; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<int> selectedRowIndex() const { return m_selectedRowIndex; }
    std::optional<ProductionQueryWarning> pendingProductionQueryWarning() const { return m_pendingProductionQueryWarning; }

    // ---- Properties (write) ----
    void setIsConnected(bool value);
    void setConnectedFileName(const QString &value);
    void setCurrentConnectionConfig(const std::optional<SavedConnection> &value);
    void setDatabases(const QStringList &value);
    void setSelectedDatabase(const std::optional<QString> &value);
    void setTablesForDatabase(const QHash<QString, QStringList> &value);
    void setViewsForDatabase(const QHash<QString, QStringList> &value);
    void setSelectedItem(const std::optional<SidebarItem> &value);
    void setActiveTab(ContentTab value);
    void setQueryTabs(const QList<QueryTab> &value);
    void setSelectedQueryTabID(const std::optional<QUuid> &value);
    void setQueryHistory(const QList<QueryHistoryEntry> &value);
    void setSavedQueries(const QList<SavedQuery> &value);
    void setIsLoading(bool value);
    void setIsRunningQuery(bool value);
    void setErrorMessage(const std::optional<QString> &value);
    void setStatusMessage(const QString &value);
    void setSelectedRowIndex(const std::optional<int> &value);
    void setPendingProductionQueryWarning(const std::optional<ProductionQueryWarning> &value);

    // Replaces all query tabs by one new tab "Query 1" and selects it.
    void resetQueryTabs();

    // ==== Operations, by concern. Each section is implemented in the .cpp file it names. ====

    // ---- Connecting and disconnecting (AppViewModelConnection.cpp) ----
    // Opens the connection under the "Open file" time-out, publishes it, shows the opened
    // status line and lists the objects of its schema. Does nothing while isLoading is set.
    // (Named so it does not clash with QObject::connect.)
    Task<> connectTo(SavedConnection connection);
    // Cancels the background tasks, closes the service and returns every connection-bound
    // property to its disconnected value. Any connect still in progress is left to drop its
    // result; the view model stays usable for the next connection.
    Task<> disconnect();
    using QObject::disconnect;
    // Whether the open connection is a remote session that has ended (its helper or its link
    // gone), so that nothing can run on it any more; asked on the worker after a step failed.
    Task<bool> remoteSessionHasEnded();
    // Disconnects a workspace whose remote session ended under an operation, so it shows the
    // connection screen (whose alert shows the error the operation set) instead of a file
    // that answers nothing; the status line then reads `status`.
    Task<> closeEndedSession(QString status);
    // The local open or remote launch inside the service, failing with the open's error or
    // with OperationTimeoutError("Open file", 12 s); a time-out kills what the open waits on.
    QFuture<void> openConnection(const SavedConnection &connection);
    // "Opened <file>", then " — SSH user@host", " — read-only", " — WAL files detected" as they apply.
    Task<QString> openedStatusText(QString fileName, SavedConnection connection);
    // The schema names of the open file: only "main"; fails with DBError::notConnected.
    QFuture<QStringList> databaseNamesOperation();
    // The time limits of the open (12 s) and of the file-metadata step (8 s). Tests lower them
    // so a time-out takes milliseconds; nothing else changes them.
    static void setConnectionTimeLimits(double openSeconds, double metadataSeconds);

    // ---- Object lists and schema selection (AppViewModelObjects.cpp) ----
    // Reads the table and view names of the schema (empty means main) and stores them under
    // the name as given; a failure keeps the old lists and shows the error.
    Task<> loadObjects(QString database);
    // Switches to the schema: clears the item state, switches the service in the background
    // and lists the schema's objects unless they are listed already.
    Task<> selectDatabase(QString name);
    // Forgets the selected schema's lists and reads them again.
    Task<> refreshObjects();
    // The name queries, on the service's worker; they read no other state of the view model.
    QFuture<QStringList> loadTableNames(const QString &database);
    QFuture<QStringList> loadViewNames(const QString &database);

    // ---- Query tabs (AppViewModelQueryTabs.cpp) ----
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

    // ---- Running queries, statement analysis, backups (AppViewModelQueries.cpp) ----
    // Runs the SQL (the selected tab's text when none is given) statement by statement, with
    // the production preflight unless skipped, one backup before the first write and the
    // tab's automatic LIMIT on plain SELECTs. The run stays bound to the tab that was
    // selected when it started: its result goes there even if the user switches tabs.
    Task<> runQuery(std::optional<QString> sql = std::nullopt, bool skipSafeguards = false);
    // Runs with the selected tab switched to unlimited; an automatic tab is automatic again
    // afterwards, any other stays unlimited.
    Task<> runQueryWithoutLimit(std::optional<QString> sql = std::nullopt);
    // The statement with the selected tab's automatic LIMIT, and that limit.
    LimitedStatement applySafetyLimit(const QString &statement) const;
    // Puts the SQL at the front of the history (once per SQL and schema, 100 at most) and
    // saves the history through the shared store.
    void recordHistory(const QString &sql, const std::optional<QString> &database);
    void finishRun();
    // Ends a run whose remote session has ended under it: shows `error` (unless the run was
    // cancelled, whose grace period told the user already) and closes the session, its status
    // naming the backup the run made. True too, the run finished, once the connection has moved
    // on; false, and nothing done, while the session lives.
    Task<bool> closeRunOnEndedSession(quint64 epoch, bool cancelled, QString error, BackupOutcome backup);
    // The automatic row limit: the query safety limit as the settings bound it (1000 when
    // unset).
    static int defaultQuerySafetyLimit();

    // Backups before changes (AppViewModelBackups.cpp; their names in BackupNames.h).
    // createBackup copies the open database beside itself and answers where; none is wanted
    // without a connection, for a read-only one or an empty path, and none is made while a
    // transaction is open (asked in the job that would copy). It fails with the service's error.
    Task<BackupOutcome> createBackup(QString action);
    // " — backup: <file name>", " — no backup: a transaction is open", or empty when none
    // was wanted.
    static QString backupSuffix(const BackupOutcome &backup);

protected:
    // The limit of the tab a run is bound to; automatic when that tab is gone.
    LimitedStatement applySafetyLimit(const QString &statement, const std::optional<QUuid> &tabID) const;

public:
    // ---- Production safeguards (AppViewModelSafeguards.cpp) ----
    // On a production connection: the first risky writing statement as a warning, or nothing.
    Task<std::optional<ProductionQueryWarning>> preflightProductionWarning(QString sql, QStringList statements);
    Task<std::optional<qint64>> preflightCount(ProductionQueryPlan plan);
    // Runs the pending warning's preview, or its whole text, without a second preflight.
    Task<> previewProductionWarning();
    Task<> confirmProductionWarning();

    // ---- History and saved queries (AppViewModelSavedQueries.cpp) ----
    // Each change starts from the shared store's list, so what another workspace tab saved is
    // kept, and saves the whole list back. Names, groups, SQL and schema names are trimmed; a
    // blank name or SQL does nothing and a blank schema means none.

    // Opens the SQL in the Query mode, replacing the text of the tab selected at the call (its
    // result stays) or in a new tab; first switches to the entry's schema when the open file has it and it is
    // not the selected one.
    Task<> loadHistoryEntry(QueryHistoryEntry entry, bool inNewTab);
    Task<> loadSavedQuery(SavedQuery query, bool inNewTab);
    // Saves the history and reports even when no entry has the id.
    void deleteHistoryEntry(const QUuid &id);
    // Drops the oldest `removingLast` entries of this tab's list only; the caller saves and
    // reports.
    void trimHistory(int removingLast);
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

protected:
    Task<> openQueryText(QString sql, std::optional<QString> database, bool inNewTab);
    void publishSavedQueries(QList<SavedQuery> queries);

public:

    // ---- The mode bar (AppViewModelSelection.cpp) ----
    // Sets the mode and loads for the selected item only what the mode lacks. Leaving the Query
    // mode cancels the completion warm-ups.
    Task<> switchContentTab(ContentTab tab);

protected:
    bool isSelectedItem(const SidebarItem &item) const;

public:

    // ---- Item selection (AppViewModelSelection.cpp) ----
    // Makes the item current: forgets the previous item's page, structure, row selection,
    // filter text and rules and sort (the join mode stays), then loads what the active mode
    // shows; in Content a short preview first, followed by the full first page.
    Task<> selectItem(SidebarItem item);
    // Reloads the object lists and then what the active mode shows; nothing without an item.
    Task<> refreshCurrentView();

public:

    // ---- Clipboard copies (AppViewModelClipboard.cpp) ----
    // The copies replace the clipboard's content with one plain text and report in the status
    // line. Without a clipboard nothing is copied and nothing reported.
    void setClipboard(Clipboard *clipboard) { m_clipboard = clipboard; }
    Clipboard *clipboard() const { return m_clipboard; }
    void copyCells(const QStringList &cells);
    void copyCellText(const QString &text, int count);
    void copyRows(const QStringList &columns, const QList<QStringList> &rows);
    void copyRowsAsCSV(const QStringList &columns, const QList<QStringList> &rows);
    void copyRowsAsJSON(const QStringList &columns, const QList<QStringList> &rows);
    // Refused with the writer's error text, leaving clipboard and status alone.
    Outcome<> copyRowsAsInsert(const QStringList &columns, const QList<QStringList> &rows,
                               const std::optional<SidebarItem> &target);

protected:
    void putOnClipboard(const QString &text, const QString &status);
    Clipboard *m_clipboard = nullptr;

public:

    // ---- Row values (AppViewModel.cpp) ----
    // The validator's row rules (sql/ValueValidator.h), for the row editors of the views.
    static QMap<QString, QString> validateRowValues(const QMap<QString, QString> &values,
                                                    const QList<ColumnInfo> &structure);
    static QMap<QString, QString> initialRowValues(const QStringList &columns, const QStringList &row,
                                                   const QList<ColumnInfo> &structure);
    // The selection (UTF-16 start and length) when it is non-empty and inside the text, else
    // the whole text; trimmed, none when blank.
    static std::optional<QString> selectedOrWholeSQL(const QString &text,
                                                     std::optional<std::pair<qsizetype, qsizetype>> selection);

protected:
    // Whether this connection's engine takes UPDATE/DELETE … LIMIT, shared by the single-row
    // writes of the Content mode and of query results: the connection epoch it was learnt
    // under, and the answer.
    std::optional<std::pair<quint64, bool>> m_updateDeleteLimitSupport;

public:

    // ---- The change runner (AppViewModelChangeRunner.cpp) ----
    // The frame every change of the workspace shares (the schema changes of structure() and the
    // row deletion): a backup, the work on the worker, the status line naming the backup.

    // The texts of one change: its backup's action, the phrase of "Could not create backup
    // before <verb phrase>: …", and the statuses of a skipped and a failed run.
    struct ChangeTexts {
        QString action;
        QString verbPhrase;
        QString skippedStatus;
        QString failedStatus;
    };

protected:
    // The work of a change, run on the worker once the backup is made: answers the name of
    // what it created (empty when it created nothing), or throws its failure.
    using ChangeWork = std::function<QString(DatabaseService &)>;
    // Starts the work of a change once the backup is made, for work that is more than one job
    // on the worker: the future answers what ChangeWork answers.
    using ChangeStart = std::function<QFuture<QString>()>;
    // A change whose work is one statement on the schema.
    static ChangeWork changeStatement(QString sql, QString database);
    // What a change's run leaves to the operation: its outcome so far and the backup it made.
    struct ChangeRun {
        ChangeOutcome outcome;
        BackupOutcome backup;
    };
    // The frame every change shares: sets isLoading, makes the backup, runs the work and drops
    // the run when the file it started on was closed meanwhile. A failure is shown with its
    // status, and a failed or dropped run ends isLoading; a failure that found the remote
    // session ended closes the workspace's connection too. A run that was done leaves
    // isLoading set for the operation's reloads, which finishChange ends.
    Task<ChangeRun> runChange(ChangeTexts texts, ChangeWork work);
    Task<ChangeRun> runChange(ChangeTexts texts, ChangeStart start);
    // Shows `status` with the backup suffix, clears isLoading and answers the run's outcome.
    ChangeOutcome finishChange(const ChangeRun &run, const QString &status);

public:

    // ---- Query-result edits (AppViewModelResultEdits.cpp) ----
    // A result row is written back only where its source is proven (sql/ResultSource.h):
    // every key column and every written column holds, unchanged and under its own name, a
    // column of one listed table. An edit is bound to the result it started on (its refreshID)
    // and to the query tab showing it, and touches exactly that row of the table or nothing.

    // Remembers the statement a result came from, so its source is proven from what ran rather
    // than from the tab's text, which the user may have changed since.
    void noteResultStatement(const QUuid &refreshID, const QString &statement);
    // The proven source of a result that a query tab shows, with the source table's columns and
    // indexes made known; none when no tab shows it or nothing can be proven.
    Task<std::optional<ResultSource>> queryResultSource(QueryResult result);
    // The source table's columns the result shows proven, except autoincrement columns.
    QList<ColumnInfo> editableResultColumns(const QStringList &columns, const ResultSource &source) const;
    // Whether the row can be written: an editable column, and a primary key or unique index of
    // the source shown proven with no NULL in the row.
    bool canEditQueryResult(const QStringList &row, const QStringList &columns, const ResultSource &source) const;
    // Writes the changed values of the result row to its source table, then shows the change:
    // patched into the result while the tab still shows it, else by running again the tab's
    // statement when that only reads. Done when written or nothing changed; a refusal is failed
    // with the error it also sets in errorMessage.
    Task<Outcome<>> updateQueryResultRow(QueryResult result, QStringList columns, QStringList original,
                                         QMap<QString, QString> values);
    // Patches the row into the tab's result while that is still the result `refreshID` names and
    // holds the row; the patched result gets a new refreshID.
    bool applyEditToQueryResult(const QUuid &tabID, const QUuid &refreshID, const QMap<QString, QString> &values,
                                const QStringList &row, const QStringList &columns, const ResultSource &source);
    // Runs again the one statement the tab's result came from, only when it just reads, with the
    // tab's row limit, keeping the page as far as the new result has it; true when it ran.
    Task<bool> refreshQueryTabResult(QUuid tabID);

protected:
    struct ResultSourceAttempt {
        std::optional<ResultSource> source;
        std::optional<QString> failure; // the service's error, when it could not be asked
    };
    struct ResultRowWrite {
        bool sourceChanged = false;
        RowLocator::SingleRowOutcome outcome;
    };
    Task<ResultSourceAttempt> proveResultSource(QueryResult result);
    // Proves the source again and writes, in one worker job.
    QFuture<ResultRowWrite> runResultRowWrite(RowLocator::SingleRowWrite write, ResultSource source,
                                              QStringList columns);
    std::optional<QUuid> queryTabShowing(const QUuid &refreshID) const;
    bool hasUsableKey(const ResultSource &source, const QStringList &columns) const;
    QHash<QUuid, QString> m_resultStatements;
    // Proves every result by the text rule, as for a remote file or an engine without column
    // metadata.
    bool m_resultSourceByTextOnly = false;

public:

    // ---- The query workspace below its view: runs one at a time and their cancel, opens into a
    // given tab and proven sources (AppViewModelQueryRuns.cpp, AppViewModelResultSourceCache.cpp) ----
    // A run request (runQuery, runQueryWithoutLimit, a refresh) while a run of this workspace is
    // in progress does nothing, so isRunningQuery always belongs to the one run that set it.
    bool isQueryRunInProgress() const;
    // Stops the running query: its own statement is interrupted, no later statement of the
    // script runs, the run's tab shows a result whose error is "Query cancelled" (not the rows of
    // an earlier run), the status becomes "Query cancelled" with the suffix of any backup the
    // run made, and the history is not written. A
    // remote run still going after the grace period has its session ended, and errorMessage
    // says so. Without a run the status becomes "No query was running".
    void cancelQuery();
    // The grace period of a remote cancel (5 s); tests shorten it.
    static void setQueryCancelGraceMilliseconds(int milliseconds);
    static int queryCancelGraceMilliseconds();
    // Opens the SQL into the tab with that id (whatever is selected when the open completes),
    // or into a new tab when none is given; the tab opened into becomes the selected one.
    Task<> loadHistoryEntryIntoTab(QueryHistoryEntry entry, std::optional<QUuid> tabID);
    Task<> loadSavedQueryIntoTab(SavedQuery query, std::optional<QUuid> tabID);
    // Empties the history of this workspace and of the shared store; status "Cleared query history".
    void clearQueryHistory();
    // The text of one query tab, by id; an id that no tab has changes nothing.
    void setQueryTabText(const QUuid &id, const QString &text);
    // The proven source of a result (queryResultSource), proven once per refreshID and
    // connection and then answered from memory, so the grid's actions ask the worker only for
    // a result they have not seen. A proof that could not ask the service is not remembered.
    QFuture<std::optional<ResultSource>> provenQueryResultSource(const QueryResult &result);
    // What the proof found for the result, when it has ended; none while it runs or was never
    // asked (the grid's synchronous rules read this).
    std::optional<std::optional<ResultSource>> knownQueryResultSource(const QUuid &refreshID) const;

protected:
    // The run in progress, shared with the run's own frame: a frame dropped with the view model
    // still ends its run without touching the view model.
    struct QueryRun {
        quint64 number = 0;
        bool active = false;
        bool cancelled = false;
        std::shared_ptr<InterruptToken> statement; // the job of the statement running now
    };
    std::shared_ptr<QueryRun> m_queryRun = std::make_shared<QueryRun>();
    // Marks a run started; ends it when the returned object goes (the run's frame ends).
    std::shared_ptr<void> beginQueryRun();
    Task<> openQueryTextIntoTab(QString sql, std::optional<QString> database, std::optional<QUuid> tabID);
    struct ProvenResultSource {
        quint64 epoch = 0;
        QFuture<std::optional<ResultSource>> source;
    };
    QHash<QUuid, ProvenResultSource> m_provenResultSources;
    Task<std::optional<ResultSource>> proveAndRemember(QueryResult result, quint64 epoch);

public:

signals:
    void connectionChanged();        // isConnected, connectedFileName, currentConnectionConfig, databases, selectedDatabase
    void objectListsChanged();       // tablesForDatabase, viewsForDatabase
    void selectionChanged();         // selectedItem, activeTab, selectedRowIndex
    void queryTabsChanged();         // queryTabs, selectedQueryTabID
    void queryHistoryChanged();      // queryHistory
    void savedQueriesChanged();      // savedQueries
    void activityChanged();          // isLoading, isRunningQuery
    void messagesChanged();          // errorMessage, statusMessage
    void productionWarningChanged(); // pendingProductionQueryWarning

protected:
    UserDataStore &store() { return *m_store; }

    // Advanced by every connect and disconnect; continuations that write connection state
    // compare it with the value they started under and drop their result when it moved on.
    quint64 m_connectionEpoch = 0;

private:
    template <typename T>
    void assign(T &field, const T &value, void (AppViewModel::*changed)());
    template <typename T>
    void assignAlways(T &field, const T &value, void (AppViewModel::*changed)());

    UserDataStore *m_store;
    // Declared before the service so it outlives it: the service's jobs post their progress to
    // it until the service has stopped.
    std::unique_ptr<TransferModel> m_transfer;
    std::unique_ptr<ContentModel> m_content;
    std::unique_ptr<StructureModel> m_structure;
    std::unique_ptr<ConnectionModel> m_connections;
    std::unique_ptr<DatabaseService> m_db;

    bool m_isConnected = false;
    QString m_connectedFileName;
    std::optional<SavedConnection> m_currentConnectionConfig;
    QStringList m_databases;
    std::optional<QString> m_selectedDatabase;
    QHash<QString, QStringList> m_tablesForDatabase;
    QHash<QString, QStringList> m_viewsForDatabase;
    std::optional<SidebarItem> m_selectedItem;
    ContentTab m_activeTab = ContentTab::content;
    QList<QueryTab> m_queryTabs;
    std::optional<QUuid> m_selectedQueryTabID;
    QList<QueryHistoryEntry> m_queryHistory;
    QList<SavedQuery> m_savedQueries;
    bool m_isLoading = false;
    bool m_isRunningQuery = false;
    std::optional<QString> m_errorMessage;
    QString m_statusMessage = QStringLiteral("Not connected");
    std::optional<int> m_selectedRowIndex;
    std::optional<ProductionQueryWarning> m_pendingProductionQueryWarning;
};
