#pragma once

#include "database/DatabaseService.h"
#include "models/CSVImportProgress.h"
#include "models/CSVImportResult.h"
#include "models/ColumnInfo.h"
#include "models/ContentTab.h"
#include "models/DatabaseImportProgress.h"
#include "models/ForeignKeyInfo.h"
#include "models/IndexInfo.h"
#include "models/QueryHistoryEntry.h"
#include "models/QueryTab.h"
#include "models/SavedConnection.h"
#include "models/SavedQuery.h"
#include "models/SavedTableFilter.h"
#include "models/SidebarItem.h"
#include "models/TableData.h"
#include "models/TableDetails.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"
#include "viewmodel/ProductionQueryWarning.h"
#include "viewmodel/TableExportProgress.h"
#include "viewmodel/Task.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUuid>

#include <atomic>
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
// queries, safeguards, browsing, structure, stored lists, and the change operations).
class AppViewModel : public QObject {
    Q_OBJECT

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

    DatabaseService &db() { return *m_db; }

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
    QList<QueryTab> queryTabs() const { return m_queryTabs; }
    std::optional<QUuid> selectedQueryTabID() const { return m_selectedQueryTabID; }
    QList<QueryHistoryEntry> queryHistory() const { return m_queryHistory; }
    QList<SavedQuery> savedQueries() const { return m_savedQueries; }
    QList<SavedTableFilter> savedTableFilters() const { return m_savedTableFilters; }
    bool isImportingDatabase() const { return m_isImportingDatabase; }
    std::optional<DatabaseImportProgress> importProgress() const { return m_importProgress; }
    bool isImportingCSV() const { return m_isImportingCSV; }
    std::optional<CSVImportProgress> csvImportProgress() const { return m_csvImportProgress; }
    std::optional<CSVImportResult> csvImportResult() const { return m_csvImportResult; }
    std::optional<TableExportProgress> tableExportProgress() const { return m_tableExportProgress; }
    bool isLoading() const { return m_isLoading; }
    bool isRunningQuery() const { return m_isRunningQuery; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<int> selectedRowIndex() const { return m_selectedRowIndex; }
    std::optional<ProductionQueryWarning> pendingProductionQueryWarning() const { return m_pendingProductionQueryWarning; }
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
    void setQueryTabs(const QList<QueryTab> &value);
    void setSelectedQueryTabID(const std::optional<QUuid> &value);
    void setQueryHistory(const QList<QueryHistoryEntry> &value);
    void setSavedQueries(const QList<SavedQuery> &value);
    void setSavedTableFilters(const QList<SavedTableFilter> &value);
    void setIsImportingDatabase(bool value);
    void setImportProgress(const std::optional<DatabaseImportProgress> &value);
    void setIsImportingCSV(bool value);
    void setCsvImportProgress(const std::optional<CSVImportProgress> &value);
    void setCsvImportResult(const std::optional<CSVImportResult> &value);
    void setTableExportProgress(const std::optional<TableExportProgress> &value);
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

    // ---- Object lists and schema selection (AppViewModelObjects.cpp) ----

    // ---- Query tabs (AppViewModelQueryTabs.cpp) ----

    // ---- Running queries, statement analysis, backups (AppViewModelQueries.cpp) ----

    // ---- Production safeguards (AppViewModelSafeguards.cpp) ----

    // ---- History and saved queries (AppViewModelSavedQueries.cpp) ----

    // ---- Structure, editable metadata, completion, preloads (AppViewModelStructure.cpp) ----

    // ---- Item selection and table pages (AppViewModelBrowsing.cpp) ----

    // ---- Saved filters and saved connections (AppViewModelStoredLists.cpp) ----

signals:
    void connectionChanged();        // isConnected, connectedFileName, currentConnectionConfig, databases, selectedDatabase
    void savedConnectionsChanged();  // savedConnections, connectionGroups
    void objectListsChanged();       // tablesForDatabase, viewsForDatabase
    void editableMetadataChanged();  // the three per-item caches
    void selectionChanged();         // selectedItem, activeTab, selectedRowIndex
    void tableDataChanged();         // tableData
    void structureChanged();         // tableStructure, tableIndexes, tableForeignKeys, tableDetails
    void tableQueryChanged();        // filter text, rules, join mode, sort, scroll position, contentNeedsRefresh
    void queryTabsChanged();         // queryTabs, selectedQueryTabID
    void queryHistoryChanged();      // queryHistory
    void savedQueriesChanged();      // savedQueries
    void savedTableFiltersChanged(); // savedTableFilters
    void progressChanged();          // database/CSV import flags and progress, CSV result, table export progress
    void activityChanged();          // isLoading, isRunningQuery
    void messagesChanged();          // errorMessage, statusMessage
    void productionWarningChanged(); // pendingProductionQueryWarning

protected:
    UserDataStore &store() { return *m_store; }

    // Background task tables, keyed by item identity and by schema name.
    QHash<QString, BackgroundTask> m_contentStructurePreloadTasks;
    QHash<QString, BackgroundTask> m_queryAutocompleteWarmupTasks;
    QUuid m_latestTableContentRequestID = QUuid::createUuid();
    // Advanced by every connect and disconnect; continuations that write connection state
    // compare it with the value they started under and drop their result when it moved on.
    quint64 m_connectionEpoch = 0;

private:
    template <typename T>
    void assign(T &field, const T &value, void (AppViewModel::*changed)());
    template <typename T>
    void assignAlways(T &field, const T &value, void (AppViewModel::*changed)());

    UserDataStore *m_store;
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
    QList<QueryTab> m_queryTabs;
    std::optional<QUuid> m_selectedQueryTabID;
    QList<QueryHistoryEntry> m_queryHistory;
    QList<SavedQuery> m_savedQueries;
    QList<SavedTableFilter> m_savedTableFilters;
    bool m_isImportingDatabase = false;
    std::optional<DatabaseImportProgress> m_importProgress;
    bool m_isImportingCSV = false;
    std::optional<CSVImportProgress> m_csvImportProgress;
    std::optional<CSVImportResult> m_csvImportResult;
    std::optional<TableExportProgress> m_tableExportProgress;
    bool m_isLoading = false;
    bool m_isRunningQuery = false;
    std::optional<QString> m_errorMessage;
    QString m_statusMessage = QStringLiteral("Not connected");
    std::optional<int> m_selectedRowIndex;
    std::optional<ProductionQueryWarning> m_pendingProductionQueryWarning;
};
