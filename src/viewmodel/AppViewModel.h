#pragma once

#include "models/ColumnInfo.h"
#include "models/ContentTab.h"
#include "models/SavedConnection.h"
#include "models/SidebarItem.h"
#include "viewmodel/BackupOutcome.h"
#include "viewmodel/ChangeRun.h"
#include "viewmodel/Clipboard.h"
#include "viewmodel/ConnectionModel.h"
#include "viewmodel/ContentModel.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/QueryModel.h"
#include "viewmodel/QueryResultEdits.h"
#include "viewmodel/StructureModel.h"
#include "viewmodel/Task.h"
#include "viewmodel/TransferModel.h"
#include "viewmodel/WorkspaceContext.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DatabaseService;
class UserDataStore;

// The state of one workspace tab and its operations. Lives on the GUI thread: every property
// is read and written there, and every asynchronous operation continues there after awaiting
// the tab's DatabaseService. Views read the properties and listen to the change signals, which
// are grouped by what a view shows; a write of an equal value emits nothing, except for the
// properties whose types have no equality, which always notify, and for an error text: every
// failure is an event of its own, even when its text equals the one shown before.
//
// The operations are spread over several .cpp files by concern (connection, object lists,
// queries, safeguards, selection and the change runner). The transfer sheets, the Content
// mode, the Structure mode, the Query mode and the saved connections have models of their own
// (transfer(), content(), structure(), query(), connections()).
class AppViewModel : public QObject {
    Q_OBJECT
    // The screen models reach the service, the store, the epoch and the change runner through
    // the context the workspace hands them, which nothing outside them holds.
    friend class WorkspaceContext;

public:
    explicit AppViewModel(UserDataStore *store = nullptr, QObject *parent = nullptr);
    ~AppViewModel() override;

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

    // The Query mode: its tabs, runs, safeguards, history and saved queries, and (through
    // resultEdits()) the edits of query results.
    QueryModel &query() { return *m_query; }
    const QueryModel &query() const { return *m_query; }

    // ---- Properties (read) ----
    bool isConnected() const { return m_isConnected; }
    const QString &connectedFileName() const { return m_connectedFileName; }
    const std::optional<SavedConnection> &currentConnectionConfig() const { return m_currentConnectionConfig; }
    const std::optional<QString> &selectedDatabase() const { return m_selectedDatabase; }
    const QHash<QString, QStringList> &tablesForDatabase() const { return m_tablesForDatabase; }
    const QHash<QString, QStringList> &viewsForDatabase() const { return m_viewsForDatabase; }
    const std::optional<SidebarItem> &selectedItem() const { return m_selectedItem; }
    ContentTab activeTab() const { return m_activeTab; }
    bool isLoading() const { return m_isLoading; }
    bool isRunningQuery() const { return m_isRunningQuery; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Advances with every error text written, equal to the last or not, so a view tells a
    // failure that came again from the one it has shown.
    quint64 errorSerial() const { return m_errorSerial; }
    const QString &statusMessage() const { return m_statusMessage; }
    std::optional<int> selectedRowIndex() const { return m_selectedRowIndex; }

    // ---- Properties a view writes ----
    void setActiveTab(ContentTab value);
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
    // What closing this workspace's file now would lose, for the question asked before a close:
    // a transaction the user began and has not ended (the close rolls it back), or a change
    // still running (the close stops it and rolls it back). A running read loses nothing.
    bool hasOpenUserTransaction() const;
    bool isChangeRunning() const;

    // ---- The mode bar (AppViewModelSelection.cpp) ----
    // Sets the mode and loads for the selected item only what the mode lacks. Leaving the Query
    // mode cancels the completion warm-ups.
    Task<> switchContentTab(ContentTab tab);

private:
    // No item selected, and nothing of one shown: its page, filter, sort and structure. A
    // connection or schema that changes under the selection leaves nothing of it behind.
    void forgetShownItem();

public:
    // ---- Item selection (AppViewModelSelection.cpp) ----
    // Makes the item current: forgets the previous item's page, structure, row selection,
    // filter text and rules and sort (the join mode stays), then loads what the active mode
    // shows; in Content a short preview first, followed by the full first page.
    Task<> selectItem(SidebarItem item);
    // Reloads the object lists and then what the active mode shows; nothing without an item.
    // Lists that cannot be read end it with their failure, and what was shown stays.
    Task<> refreshCurrentView();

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
    // The CSV or JSON copy (any other format copies as CSV) of rows whose cells' kinds and
    // InexactCell entries are known (renderExport): a text the entries keep the bytes of is
    // copied from them, a NUL included. The clipboard holds Unicode text only: bytes that are
    // not UTF-8 become U+FFFD, and a cell known only by the text a result shows of it is copied
    // as shown; the status counts such values (ExportWriter::notAsStoredNote).
    void copyRowsAsText(QueryExportFormat format, const QStringList &columns, const QList<QStringList> &rows,
                        const QList<QByteArray> &kinds, const QList<QHash<int, InexactCell>> &inexact);
    // Refused with the writer's error text, leaving clipboard and status alone. `kinds` and
    // `inexact` tell what the rows' cells hold (renderExport). The target table's columns are
    // read first (TransferModel::insertTargetColumns), so its generated and hidden columns are
    // left out; a failed read refuses the copy with its reason.
    Task<Outcome<>> copyRowsAsInsert(QStringList columns, QList<QStringList> rows, std::optional<SidebarItem> target,
                                     QList<QByteArray> kinds = {}, QList<QHash<int, InexactCell>> inexact = {});

private:
    // ==== The workspace's own steps ====
    // Only the workspace's screen models (through the context, or as friends below) and tests
    // (tests/support's WorkspaceTestAccess) call these; a view reads the properties above and
    // asks for the operations above.
    friend class ConnectionModel;
    friend class ContentModel;
    friend class QueryModel;
    friend class QueryResultEdits;
    friend class StructureModel;
    friend class TransferModel;
    friend struct WorkspaceTestAccess;

    // The schemas of the open file, as the last refresh read them.
    const QStringList &databases() const { return m_databases; }

    // ---- Object lists (AppViewModelObjects.cpp) ----
    // Reads the table and view names of the schema (empty means main) and stores them under
    // the name as given; a failure keeps the old lists and shows the error. Unless `announce`
    // is false, the status then reads "Loaded <schema>".
    Task<> loadObjects(QString database, bool announce = true);

    // ---- Properties (write) ----
    void setIsConnected(bool value);
    void setConnectedFileName(const QString &value);
    void setCurrentConnectionConfig(const std::optional<SavedConnection> &value);
    void setDatabases(const QStringList &value);
    void setSelectedDatabase(const std::optional<QString> &value);
    void setTablesForDatabase(const QHash<QString, QStringList> &value);
    void setViewsForDatabase(const QHash<QString, QStringList> &value);
    void setSelectedItem(const std::optional<SidebarItem> &value);
    void setIsLoading(bool value);
    void setIsRunningQuery(bool value);

    // ---- Connecting (AppViewModelConnection.cpp) ----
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
    // "Opened <file>", then " — SSH user@host", " — read-only", " — WAL files detected" as they apply;
    // read-only when asked for, or when the open local file cannot be written.
    Task<QString> openedStatusText(QString fileName, SavedConnection connection);
    // The schema names of the open file: only "main"; fails with DBError::notConnected.
    QFuture<QStringList> databaseNamesOperation();
    // The time limits of the open (12 s) and of the file-metadata step (8 s). Tests lower them
    // so a time-out takes milliseconds; nothing else changes them.
    static void setConnectionTimeLimits(double openSeconds, double metadataSeconds);

    // ---- Object lists and schema selection (AppViewModelObjects.cpp) ----
    // Switches to the schema: clears the item state, switches the service in the background
    // and lists the schema's objects unless they are listed already.
    Task<> selectDatabase(QString name);
    // Reads the selected schema's lists again; until they arrive, and after a failed read, the
    // lists shown before stay.
    Task<> refreshObjects();
    // The name queries, on the service's worker; they read no other state of the view model.
    QFuture<QStringList> loadTableNames(const QString &database);
    QFuture<QStringList> loadViewNames(const QString &database);

    // ---- Backups before changes (AppViewModelBackups.cpp; their names in BackupNames.h) ----
    // createBackup copies the open database beside itself and answers where; none is wanted
    // without a connection, for a read-only one or an empty path, and none is made while a
    // transaction is open (asked in the job that would copy). It fails with the service's error.
    Task<BackupOutcome> createBackup(QString action);
    // " — backup: <file name>", " — no backup: a transaction is open", or empty when none
    // was wanted.
    static QString backupSuffix(const BackupOutcome &backup);

    // ---- Item selection (AppViewModelSelection.cpp) ----
    // Whether `item` is the selected item: an operation that finishes after the user moved on
    // leaves what the view shows alone.
    bool isSelectedItem(const SidebarItem &item) const;
    // After a Query-mode run changed the file: forgets every structure read so far, marks the
    // shown page for a reload (and its row selection void), reads the selected schema's lists
    // again, forgetting a selected item they no longer hold, and reloads what the active mode
    // shows of the selected item; the other modes reload theirs when next shown.
    Task<> reloadAfterQueryChanges();

    void putOnClipboard(const QString &text, const QString &status);
    Clipboard *m_clipboard = nullptr;

    // ---- The change runner (AppViewModelChangeRunner.cpp), for the screen models through
    // WorkspaceContext, which tells what it does.
    Task<ChangeRun> runChange(ChangeTexts texts, ChangeWork work);
    Task<ChangeRun> runChange(ChangeTexts texts, ChangeStart start);
    Task<BackupStep> backUpBeforeChange(QString action);
    ChangeOutcome finishChange(const ChangeRun &run, const QString &status);

signals:
    void connectionChanged();        // isConnected, connectedFileName, currentConnectionConfig, databases, selectedDatabase
    void objectListsChanged();       // tablesForDatabase, viewsForDatabase
    void selectionChanged();         // selectedItem, activeTab, selectedRowIndex
    void activityChanged();          // isLoading, isRunningQuery
    void messagesChanged();          // errorMessage, statusMessage

private:
    DatabaseService &db() { return *m_db; }
    UserDataStore &store() { return *m_store; }
    // The context handed to the screen models.
    WorkspaceContext context() { return WorkspaceContext(*this); }

protected:
    // The two facts a test's probe moves under a run (the screen models read them through
    // WorkspaceContext, which tells what they mean): the connection epoch, advanced by every
    // connect and disconnect, and whether the engine takes UPDATE/DELETE … LIMIT.
    quint64 m_connectionEpoch = 0;
    std::optional<std::pair<quint64, bool>> m_updateDeleteLimitSupport;

private:

    UserDataStore *m_store;
    // Declared before the service so it outlives it: the service's jobs post their progress to
    // it until the service has stopped.
    std::unique_ptr<TransferModel> m_transfer;
    std::unique_ptr<ContentModel> m_content;
    std::unique_ptr<StructureModel> m_structure;
    std::unique_ptr<ConnectionModel> m_connections;
    std::unique_ptr<QueryModel> m_query;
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
    bool m_isLoading = false;
    bool m_isRunningQuery = false;
    std::optional<QString> m_errorMessage;
    quint64 m_errorSerial = 0;
    QString m_statusMessage = QStringLiteral("Not connected");
    std::optional<int> m_selectedRowIndex;
    // The changes of the change runner whose work has not yet ended.
    int m_changesRunning = 0;
};
