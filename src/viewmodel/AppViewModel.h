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
#include "viewmodel/Outcome.h"
#include "viewmodel/ProductionQueryWarning.h"
#include "sql/ProductionQueryPlan.h"
#include "sql/ResultSource.h"
#include "sql/RowLocator.h"
#include "sql/SQLAnalysis.h"
#include "viewmodel/QueryModel.h"
#include "viewmodel/QueryResultEdits.h"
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
// browsing, structure, stored lists, and the change operations). The transfer sheets and the
// Query mode have models of their own (transfer(), query()).
class AppViewModel : public QObject {
    Q_OBJECT
    // The transfer operations read and write the workspace state they always did; what they
    // need of it is to be narrowed to a shared interface as more screens get models of their own.
    friend class TransferModel;
    friend class QueryModel;
    friend class QueryResultEdits;

public:
    // A background task of the view model (structure preload, completion warm-up, schema
    // switch): cancelling it makes it stop at its next step.
    struct BackgroundTask {
        std::shared_ptr<std::atomic<bool>> canceled = std::make_shared<std::atomic<bool>>(false);
        void cancel() const { canceled->store(true); }
        bool isCanceled() const { return canceled->load(); }
    };

    explicit AppViewModel(UserDataStore *store = nullptr, QObject *parent = nullptr);
    ~AppViewModel() override;

    // The workspace's service, for the view model's own operations and for tests that set up
    // files through it. Views never use it: they ask the view model's operations.
    DatabaseService &db() { return *m_db; }

    // The imports, dumps and exports of this workspace, with their progress.
    TransferModel &transfer() { return *m_transfer; }
    const TransferModel &transfer() const { return *m_transfer; }

    // The Query mode: its tabs, runs, safeguards, history and saved queries, and (through
    // resultEdits()) the edits of query results.
    QueryModel &query() { return *m_query; }
    const QueryModel &query() const { return *m_query; }

    // ---- Properties (read) ----
    bool isConnected() const { return m_isConnected; }
    QString connectedFileName() const { return m_connectedFileName; }
    std::optional<SavedConnection> currentConnectionConfig() const { return m_currentConnectionConfig; }
    QList<SavedConnection> savedConnections() const { return m_savedConnections; }
    QStringList connectionGroups() const { return m_connectionGroups; }
    QStringList databases() const { return m_databases; }
    std::optional<QString> selectedDatabase() const { return m_selectedDatabase; }
    QHash<QString, QStringList> tablesForDatabase() const { return m_tablesForDatabase; }
    QHash<QString, QStringList> viewsForDatabase() const { return m_viewsForDatabase; }
    QHash<QString, QStringList> queryAutocompleteColumnsByItemID() const { return m_queryAutocompleteColumnsByItemID; }
    QHash<QString, QList<ColumnInfo>> queryEditableStructuresByItemID() const { return m_queryEditableStructuresByItemID; }
    QHash<QString, QList<IndexInfo>> queryEditableIndexesByItemID() const { return m_queryEditableIndexesByItemID; }
    std::optional<SidebarItem> selectedItem() const { return m_selectedItem; }
    ContentTab activeTab() const { return m_activeTab; }
    std::optional<TableData> tableData() const { return m_tableData; }
    QList<ColumnInfo> tableStructure() const { return m_tableStructure; }
    QList<IndexInfo> tableIndexes() const { return m_tableIndexes; }
    QList<ForeignKeyInfo> tableForeignKeys() const { return m_tableForeignKeys; }
    std::optional<TableDetails> tableDetails() const { return m_tableDetails; }
    QString tableFilterText() const { return m_tableFilterText; }
    QList<TableFilterRule> tableFilters() const { return m_tableFilters; }
    TableFilterJoinMode tableFilterJoinMode() const { return m_tableFilterJoinMode; }
    std::optional<QString> tableSortColumn() const { return m_tableSortColumn; }
    bool tableSortAscending() const { return m_tableSortAscending; }
    QPointF tableContentScrollPosition() const { return m_tableContentScrollPosition; }
    bool contentNeedsRefresh() const { return m_contentNeedsRefresh; }
    QList<SavedTableFilter> savedTableFilters() const { return m_savedTableFilters; }
    bool isLoading() const { return m_isLoading; }
    bool isRunningQuery() const { return m_isRunningQuery; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<int> selectedRowIndex() const { return m_selectedRowIndex; }
    QUuid latestTableContentRequestID() const { return m_latestTableContentRequestID; }

    // ---- Properties (write) ----
    void setIsConnected(bool value);
    void setConnectedFileName(const QString &value);
    void setCurrentConnectionConfig(const std::optional<SavedConnection> &value);
    void setSavedConnections(const QList<SavedConnection> &value);
    void setConnectionGroups(const QStringList &value);
    void setDatabases(const QStringList &value);
    void setSelectedDatabase(const std::optional<QString> &value);
    void setTablesForDatabase(const QHash<QString, QStringList> &value);
    void setViewsForDatabase(const QHash<QString, QStringList> &value);
    void setQueryAutocompleteColumnsByItemID(const QHash<QString, QStringList> &value);
    void setQueryEditableStructuresByItemID(const QHash<QString, QList<ColumnInfo>> &value);
    void setQueryEditableIndexesByItemID(const QHash<QString, QList<IndexInfo>> &value);
    void setSelectedItem(const std::optional<SidebarItem> &value);
    void setActiveTab(ContentTab value);
    void setTableData(const std::optional<TableData> &value);
    void setTableStructure(const QList<ColumnInfo> &value);
    void setTableIndexes(const QList<IndexInfo> &value);
    void setTableForeignKeys(const QList<ForeignKeyInfo> &value);
    void setTableDetails(const std::optional<TableDetails> &value);
    void setTableFilterText(const QString &value);
    void setTableFilters(const QList<TableFilterRule> &value);
    void setTableFilterJoinMode(TableFilterJoinMode value);
    void setTableSortColumn(const std::optional<QString> &value);
    void setTableSortAscending(bool value);
    void setTableContentScrollPosition(const QPointF &value);
    void setContentNeedsRefresh(bool value);
    void setSavedTableFilters(const QList<SavedTableFilter> &value);
    void setIsLoading(bool value);
    void setIsRunningQuery(bool value);
    void setErrorMessage(const std::optional<QString> &value);
    void setStatusMessage(const QString &value);
    void setSelectedRowIndex(const std::optional<int> &value);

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

    // ---- Backups before changes (AppViewModelBackups.cpp) ----
    // createBackup copies the open database beside itself and answers where; none is wanted
    // without a connection, for a read-only one or an empty path, and none is made while a
    // transaction is open (asked in the job that would copy). It fails with the service's error.
    Task<BackupOutcome> createBackup(QString action);
    // " — backup: <file name>", " — no backup: a transaction is open", or empty when none
    // was wanted.
    static QString backupSuffix(const BackupOutcome &backup);
    // "<stem>.before-<slug>-<yyyyMMdd-HHmmss>.<extension or db>" in the current locale.
    static QString backupFileName(const QString &filePath, const QString &action, const QDateTime &now);
    static QString backupSlug(const QString &action);
    // `path` when nothing is there yet, else the first free "<stem>-2.<ext>", "-3", …
    static QString firstFreeBackupPath(const QString &path);

    // ---- Structure, editable metadata, completion, preloads (AppViewModelStructure.cpp) ----
    // What is known about an item's columns and indexes follows one rule everywhere: the
    // selected item's live list when it is not empty, else the entry cached under the item's
    // identity, else nothing.

    // Reads columns, details, indexes and foreign keys into the Structure mode and the per-item
    // caches; the status becomes "<n> columns in <schema>.<name>", a failure goes to
    // errorMessage. A load whose item is no longer selected, or whose connection was replaced,
    // shows nothing (its caches are still filled while the connection is the same).
    Task<> loadTableStructure(SidebarItem item);
    // The column names of a table for completion, unless cached already or a load runs.
    // Failures are silent, so a later call tries again.
    Task<> loadAutocompleteColumns(SidebarItem item);
    // Before a row of a table is edited: makes its columns and indexes findable by
    // cachedStructure/cachedIndexes, reading only what the selected item lacks (another table
    // is read again in full). Views are left alone; the answer tells a failed read to the one
    // caller that shows it, the other callers go on with what is known.
    Task<Outcome<>> ensureEditableMetadata(SidebarItem item);
    // The completion names for the item, sorted by name: for the selected table the live
    // columns plus the shown page's columns (each once), else the cached names.
    QStringList autocompleteColumns(const std::optional<SidebarItem> &item) const;
    // The mode bar: sets the mode and loads for the selected item only what the mode lacks.
    // Leaving the Query mode cancels the completion warm-ups.
    Task<> switchContentTab(ContentTab tab);
    // In the Query mode, reads after a 0.4 s pause the column names of every table and view of
    // the selected schema that are not known yet; one warm-up per schema at a time.
    void scheduleAutocompleteWarmup();
    // The known columns of the item, empty when nothing is known.
    QList<ColumnInfo> cachedStructure(const SidebarItem &item) const;
    // The known indexes of the item; nothing when they were never read (an empty list means
    // the table was read and has none).
    std::optional<QList<IndexInfo>> cachedIndexes(const SidebarItem &item) const;
    // Starts a background read of the item's columns and indexes unless a preload of the item
    // runs already or they are known: shown, for the selected item; cached, for another.
    void scheduleStructurePreload(const SidebarItem &item);
    // The preload itself: stores its result only while the item is still selected, then
    // forgets its entry in the preload table, however it ended.
    Task<> preloadStructure(SidebarItem item);
    Task<> preloadStructure(SidebarItem item, BackgroundTask task);
    // Forgets the cached names of the schema's objects that are not among `items`, then reads
    // the missing names one item at a time while the Query mode and the schema stay.
    Task<> warmAutocompleteColumns(QString database, QList<SidebarItem> items);
    Task<> warmAutocompleteColumns(QString database, QList<SidebarItem> items, BackgroundTask task);

protected:
    Task<> runAutocompleteWarmup(QString database, QList<SidebarItem> items, BackgroundTask task);
    bool isSelectedItem(const SidebarItem &item) const;
    void storeAutocompleteColumns(const QString &itemID, const QList<ColumnInfo> &columns);
    void storeEditableStructure(const QString &itemID, const QList<ColumnInfo> &columns);
    void storeEditableIndexes(const QString &itemID, const QList<IndexInfo> &indexes);

public:

    // ---- Item selection and table pages (AppViewModelBrowsing.cpp) ----
    // Makes the item current: forgets the previous item's page, structure, row selection,
    // filter text and rules and sort (the join mode stays), then loads what the active mode
    // shows; in Content a short preview first, followed by the full first page.
    Task<> selectItem(SidebarItem item);
    // Loads one page with the current filter and sort and publishes it as tableData. Only the
    // newest load publishes a page, status or failure; a load that started before the last
    // connect or disconnect publishes nothing. Each newest load prints a timing line.
    Task<> loadTableContent(SidebarItem item, int page, bool preview);
    // Cycles the column ascending, descending, unsorted (another column starts ascending) and
    // reloads the first page.
    Task<> sortTableContent(std::optional<QString> column);
    // Reloads the object lists and then what the active mode shows; nothing without an item.
    Task<> refreshCurrentView();
    // The table page size as the settings bound it, and the preview size: the same, at most
    // 50 rows.
    static std::pair<int, int> tablePageSizes();

protected:
    // After a shortened preview: the first page at full size, published only while the
    // preview's request is the newest and its item still selected. Not awaited by anyone.
    Task<> loadFullFirstPage(SidebarItem item, QUuid requestID, int pageSize);

public:

    // ---- Saved filters and saved connections (AppViewModelStoredLists.cpp) ----
    // As with the saved queries, each change starts from the shared store's list and saves the
    // whole list back. The connection and group operations write no status text.

    // The filters saved for the item's schema and name, newest first, then by name.
    QList<SavedTableFilter> savedFilters(const SidebarItem &item) const;
    // Overwrites the item's filter of that name (case ignored) in place, else appends one.
    void saveTableFilter(const QString &name, const SidebarItem &item, const QList<TableFilterRule> &rules,
                         TableFilterJoinMode joinMode);
    // Also moves the filter to the item's table; names are not checked against the others.
    void updateTableFilter(const QUuid &id, const QString &name, const SidebarItem &item,
                           const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode);
    void deleteTableFilter(const QUuid &id);

    // Replaces the connection with the same id in place, else appends it; an empty schema
    // becomes "main". Its group joins the group list.
    void saveConnection(const SavedConnection &connection);
    void addConnectionGroup(const QString &name);
    // Keeps the group list in order and adds, at the end, the groups only connections name.
    // Groups are never dropped here; the store keeps the names trimmed and each once.
    void syncConnectionGroups();
    void deleteConnection(const QUuid &id);
    // An absent or blank group makes the connection ungrouped; the group it left stays.
    void setGroup(const std::optional<QString> &group, const QUuid &connectionID);
    // Places the group immediately before the other one.
    void moveGroup(const QString &group, const QString &before);
    // Its connections become ungrouped.
    void deleteConnectionGroup(const QString &name);

protected:
    void publishConnectionGroups(QStringList groups);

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
    // "<column>: <cell>" for each position both lists have.
    static QStringList rowDescriptionLines(const QStringList &columns, const QStringList &row);
    // The copies of the shown page's cells and rows by position, as the grid asks for them: a
    // cut cell is copied whole. Nothing is copied when a cut cell cannot be read whole.
    Task<> copyPageCells(QList<std::pair<int, int>> cells);
    Task<> copyPageRows(QList<int> rowIndexes,
                        void (AppViewModel::*copy)(const QStringList &, const QList<QStringList> &));

protected:
    void putOnClipboard(const QString &text, const QString &status);
    Clipboard *m_clipboard = nullptr;

public:

    // ---- Row edits and deletion (AppViewModelRowEdits.cpp, AppViewModelRowDeletion.cpp) ----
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
        friend bool operator==(const RowEditOrigin &, const RowEditOrigin &) = default;
    };
    // The selected item's row at `rowIndex` (selectedRowIndex when none) of the shown page;
    // none without an item, a page or such a row.
    std::optional<RowEditOrigin> rowEditOrigin(std::optional<int> rowIndex = std::nullopt) const;

    // Writes one cell of the shown page (indexes into its rows and columns) and patches the
    // page in place, when it still shows that item and page; done when written or unchanged.
    // Each row edit answers a refusal as failed with the error it also sets in errorMessage.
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

    // The whole stored value of one cell of the row, read by the row's locator, for a cell the
    // page shows cut (or as a BLOB placeholder); failed, with errorMessage set to the same
    // error, when the row cannot be located exactly, is gone, or the read fails.
    Task<Outcome<StoredValue>> readWholeCell(RowEditOrigin origin, int column);
    // The texts of the shown page's cells at the (row, column) positions, in order (positions
    // outside the page are skipped), with every cut cell read whole; the first failed read's
    // outcome when one could not be.
    Task<Outcome<QStringList>> wholePageCellTexts(QList<std::pair<int, int>> cells);
    // The shown page's rows at the indexes, in order (indexes outside the page are skipped), with
    // every cut cell read whole; the first failed read's outcome when one could not be.
    Task<Outcome<QList<QStringList>>> wholePageRows(QList<int> rowIndexes);

    // The validator's row rules (sql/ValueValidator.h), for the row editors of the views.
    static QMap<QString, QString> validateRowValues(const QMap<QString, QString> &values,
                                                    const QList<ColumnInfo> &structure);
    static QMap<QString, QString> initialRowValues(const QStringList &columns, const QStringList &row,
                                                   const QList<ColumnInfo> &structure);

protected:
    // Runs the write on the worker, telling it whether this connection's engine takes
    // UPDATE/DELETE … LIMIT once that is known; the engine is asked once per connection.
    // Fails with the service's not-connected error.
    QFuture<RowLocator::SingleRowOutcome> runSingleRowWrite(RowLocator::SingleRowWrite write);
    // Reloads the page when the item is still the selected one; tells whether it did.
    Task<bool> reloadIfStillSelected(SidebarItem item, int page);
    // The connection epoch it was learnt under, and whether the engine takes the LIMIT.
    std::optional<std::pair<quint64, bool>> m_updateDeleteLimitSupport;

public:

    // ---- Table operations (AppViewModelTableOperations.cpp, AppViewModelTableLifecycle.cpp, AppViewModelTableCopies.cpp) ----
    // Each makes a backup first (none on a read-only connection), runs its statement straight
    // on the service, reloads what it touched and reports "<outcome>[ — backup: <file>]"; a
    // failure is left in errorMessage with a "… skipped" status, or a "… failed" one that names
    // the backup when the statement was refused after it. Views and blank
    // or unchanged names return silently. A rename or drop forgets what the workspace cached
    // under the table's identity and stops its structure preload. Each answers its outcome;
    // create and duplicate name the new table in it.

    // Creates a table of one NOT NULL column in the selected schema and selects it.
    Task<ChangeOutcome> createTable(QString name, QString columnName, QString columnType, bool isPrimaryKey,
                                    bool isAutoIncrement);
    // The selection follows the table when it was selected.
    Task<ChangeOutcome> renameTable(SidebarItem item, QString newName);
    // Clears everything shown of the table when it was selected.
    Task<ChangeOutcome> dropTable(SidebarItem item);
    // Deletes all rows; a selected table shows an empty page at once and is reloaded in the
    // Content and Structure modes.
    Task<ChangeOutcome> clearTable(SidebarItem item);
    // A new table from the source's stored definition, with or without its rows (CREATE and
    // INSERT commit together or not at all); the new table is selected. Refuses virtual tables.
    Task<ChangeOutcome> duplicateTable(SidebarItem item, QString newName, bool includeData);
    // Executor only: the source's stored CREATE TABLE text under the new name. Throws the
    // read's error, or DBError::queryFailed for a virtual table or a text without a column list.
    static QString renamedCreateStatementNow(DatabaseService &service, const SidebarItem &item,
                                             const QString &newName);
    // Appends every row of the source to the target of the same schema, over the columns both
    // have by exact name, in the source's order.
    Task<ChangeOutcome> copyTableData(SidebarItem source, QString targetName);

    static QString createTableStatement(const QString &database, const QString &name, const QString &columnName,
                                        const QString &columnType, bool isPrimaryKey, bool isAutoIncrement);
    static QString copyTableDataStatement(const QString &database, const QString &source, const QString &target,
                                          const QStringList &columns);
    // A stored CREATE TABLE text read token by token, so quoted names and comments before the
    // column list are passed over whatever they hold.
    struct StoredTableDefinition {
        bool isVirtual = false;
        QString body; // from the "(" that opens the column list to the end; empty when virtual
        friend bool operator==(const StoredTableDefinition &, const StoredTableDefinition &) = default;
    };
    // None when the text is not a CREATE TABLE statement with a column list.
    static std::optional<StoredTableDefinition> parseStoredTableDefinition(const QString &createSQL);

    // The texts of one change: its backup's action, the phrase of "Could not create backup
    // before <verb phrase>: …", and the statuses of a skipped and a failed run.
    struct ChangeTexts {
        QString action;
        QString verbPhrase;
        QString skippedStatus;
        QString failedStatus;
    };

protected:
    // Drops the per-item caches under the identity and cancels its structure preload.
    void forgetItemCaches(const QString &itemID);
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

    // ---- Structure and trigger changes (AppViewModelStructureChanges.cpp, AppViewModelTriggers.cpp) ----
    // Each change clears errorMessage, refuses bad input with an error and a "… failed" or
    // "… skipped" status, makes a backup (none on a read-only connection), runs its statement
    // and reports the success status with the backup suffix. Each answers its outcome; the
    // trigger definitions name the trigger they created in it.

    // Runs one statement on the selected table's schema after a "schema-change" backup, then
    // reloads that table's structure and, in the Content mode, its shown page. The item is
    // taken when the run starts; nothing happens without a selected item.
    Task<ChangeOutcome> runSchemaChange(QString sql, QString successMessage);
    // "UNIQUE" (exactly) makes a unique index; a blank name becomes <table>_<columns>_idx.
    Task<ChangeOutcome> createIndex(QString name, QString kind, QStringList columns);
    // Refuses the primary-key entry: SQLite cannot drop it without rebuilding the table.
    Task<ChangeOutcome> dropIndex(IndexInfo index);
    // The default is an SQL expression written as typed.
    Task<ChangeOutcome> addColumn(QString name, QString type, bool isNullable, std::optional<QString> defaultValue);
    Task<ChangeOutcome> dropColumn(ColumnInfo column);

    // The statements of the four changes, on `item`'s schema and table.
    static QString createIndexStatement(const SidebarItem &item, const QString &name, const QString &kind,
                                        const QStringList &columns);
    static QString dropIndexStatement(const SidebarItem &item, const IndexInfo &index);
    static QString addColumnStatement(const SidebarItem &item, const QString &name, const QString &type,
                                      bool isNullable, const QString &defaultValue);
    static QString dropColumnStatement(const SidebarItem &item, const QString &column);

    // The trigger operations act on the schema and trigger the caller names, not on the
    // selection, and reload nothing. A definition must be exactly one CREATE TRIGGER statement;
    // it runs inside a savepoint together with any drop it replaces, so a definition the
    // database rejects leaves the old trigger in place. The status names the trigger the
    // definition really created.
    Task<ChangeOutcome> dropTrigger(DatabaseObjectInfo trigger, QString database);
    Task<ChangeOutcome> replaceTrigger(DatabaseObjectInfo trigger, QString sql, QString database);
    // `name` is what the editor called the trigger; the status names the one created.
    Task<ChangeOutcome> createTrigger(DatabaseObjectInfo::Kind kind, QString name, QString definition);
    // Whether the text holds exactly one statement (comments aside), and it is a CREATE
    // [TEMP] TRIGGER.
    static bool isSingleTriggerDefinition(const QString &sql);
    // The schema's triggers by name, and the stored text of one (empty when it is gone). They
    // change no state and show nothing: a failed read answers its own description.
    Task<Outcome<QList<DatabaseObjectInfo>>> loadTriggers(const QString &database);
    Task<Outcome<QString>> loadTriggerDefinition(const DatabaseObjectInfo &trigger, const QString &database);

protected:
    // The shared steps of replaceTrigger (with the trigger it replaces) and createTrigger.
    Task<ChangeOutcome> runTriggerDefinition(std::optional<DatabaseObjectInfo> replaced, QString database, QString definition,
                                DatabaseObjectInfo::Kind kind);

public:

signals:
    void connectionChanged();        // isConnected, connectedFileName, currentConnectionConfig, databases, selectedDatabase
    void savedConnectionsChanged();  // savedConnections, connectionGroups
    void objectListsChanged();       // tablesForDatabase, viewsForDatabase
    void editableMetadataChanged();  // the three per-item caches
    void selectionChanged();         // selectedItem, activeTab, selectedRowIndex
    void tableDataChanged();         // tableData
    void structureChanged();         // tableStructure, tableIndexes, tableForeignKeys, tableDetails
    void tableQueryChanged();        // filter text, rules, join mode, sort, scroll position, contentNeedsRefresh
    void savedTableFiltersChanged(); // savedTableFilters
    void activityChanged();          // isLoading, isRunningQuery
    void messagesChanged();          // errorMessage, statusMessage

protected:
    UserDataStore &store() { return *m_store; }

    // Background task tables, keyed by item identity and by schema name.
    QHash<QString, BackgroundTask> m_contentStructurePreloadTasks;
    QHash<QString, BackgroundTask> m_queryAutocompleteWarmupTasks;
    QUuid m_latestTableContentRequestID = QUuid::createUuid();
    // The worker job of the newest page load (or of its full-page follow-up). Whatever
    // supersedes that load interrupts it, so a slow read never holds up what replaced it.
    std::shared_ptr<InterruptToken> m_tableContentLoadInterrupt;
    // Advanced by every connect and disconnect; continuations that write connection state
    // compare it with the value they started under and drop their result when it moved on.
    quint64 m_connectionEpoch = 0;
    // Identifies the page last published (item, page, filter, sort), to clear a row selection
    // that would name a different record on another page.
    QString m_publishedPageKey;
    void publishTablePage(const SidebarItem &item, const TableData &data);

private:
    template <typename T>
    void assign(T &field, const T &value, void (AppViewModel::*changed)());
    template <typename T>
    void assignAlways(T &field, const T &value, void (AppViewModel::*changed)());

    UserDataStore *m_store;
    // Declared before the service so it outlives it: the service's jobs post their progress to
    // it until the service has stopped.
    std::unique_ptr<TransferModel> m_transfer;
    std::unique_ptr<QueryModel> m_query;
    std::unique_ptr<DatabaseService> m_db;

    bool m_isConnected = false;
    QString m_connectedFileName;
    std::optional<SavedConnection> m_currentConnectionConfig;
    QList<SavedConnection> m_savedConnections;
    QStringList m_connectionGroups;
    QStringList m_databases;
    std::optional<QString> m_selectedDatabase;
    QHash<QString, QStringList> m_tablesForDatabase;
    QHash<QString, QStringList> m_viewsForDatabase;
    QHash<QString, QStringList> m_queryAutocompleteColumnsByItemID;
    QHash<QString, QList<ColumnInfo>> m_queryEditableStructuresByItemID;
    QHash<QString, QList<IndexInfo>> m_queryEditableIndexesByItemID;
    std::optional<SidebarItem> m_selectedItem;
    ContentTab m_activeTab = ContentTab::content;
    std::optional<TableData> m_tableData;
    QList<ColumnInfo> m_tableStructure;
    QList<IndexInfo> m_tableIndexes;
    QList<ForeignKeyInfo> m_tableForeignKeys;
    std::optional<TableDetails> m_tableDetails;
    QString m_tableFilterText;
    QList<TableFilterRule> m_tableFilters;
    TableFilterJoinMode m_tableFilterJoinMode = TableFilterJoinMode::and_;
    std::optional<QString> m_tableSortColumn;
    bool m_tableSortAscending = true;
    QPointF m_tableContentScrollPosition;
    bool m_contentNeedsRefresh = false;
    QList<SavedTableFilter> m_savedTableFilters;
    bool m_isLoading = false;
    bool m_isRunningQuery = false;
    std::optional<QString> m_errorMessage;
    QString m_statusMessage = QStringLiteral("Not connected");
    std::optional<int> m_selectedRowIndex;
};
