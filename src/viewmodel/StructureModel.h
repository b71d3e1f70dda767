#pragma once

#include "models/ColumnInfo.h"
#include "models/DatabaseObjectInfo.h"
#include "models/ForeignKeyInfo.h"
#include "models/IndexInfo.h"
#include "models/SidebarItem.h"
#include "models/TableDetails.h"
#include "viewmodel/DeleteReach.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "viewmodel/WorkspaceContext.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class AppViewModel;
class DatabaseJob;

// The Structure mode's side of one workspace tab and what the other screens know through it: the
// selected item's columns, indexes, foreign keys and details, the per-item caches that completion
// and the editors read, the background reads that fill them, and the schema changes (columns,
// indexes, triggers, tables). Owned by the tab's AppViewModel and living on the GUI thread as it
// does; the selection, the connection, the messages and the change runner are the workspace's,
// reached through it. A write of an equal value emits nothing, except for the properties whose
// types have no equality, which always notify.
class StructureModel : public QObject {
    Q_OBJECT

public:
    // A background read of this model (structure preload, completion warm-up): cancelling it
    // makes it stop at its next step.
    struct BackgroundTask {
        std::shared_ptr<std::atomic<bool>> canceled = std::make_shared<std::atomic<bool>>(false);
        void cancel() const { canceled->store(true); }
        bool isCanceled() const { return canceled->load(); }
    };

    explicit StructureModel(WorkspaceContext context);

    // ---- Properties ----
    QList<ColumnInfo> tableStructure() const { return m_tableStructure; }
    QList<IndexInfo> tableIndexes() const { return m_tableIndexes; }
    QList<ForeignKeyInfo> tableForeignKeys() const { return m_tableForeignKeys; }
    std::optional<TableDetails> tableDetails() const { return m_tableDetails; }
    QHash<QString, QStringList> queryAutocompleteColumnsByItemID() const { return m_queryAutocompleteColumnsByItemID; }
    QHash<QString, QList<ColumnInfo>> queryEditableStructuresByItemID() const { return m_queryEditableStructuresByItemID; }
    QHash<QString, QList<IndexInfo>> queryEditableIndexesByItemID() const { return m_queryEditableIndexesByItemID; }

    void setTableStructure(const QList<ColumnInfo> &value);
    void setTableIndexes(const QList<IndexInfo> &value);
    void setTableForeignKeys(const QList<ForeignKeyInfo> &value);
    void setTableDetails(const std::optional<TableDetails> &value);
    // Empties the columns, indexes, foreign keys and details on show, as when no table is shown.
    void clearShownStructure();
    void setQueryAutocompleteColumnsByItemID(const QHash<QString, QStringList> &value);
    void setQueryEditableStructuresByItemID(const QHash<QString, QList<ColumnInfo>> &value);
    void setQueryEditableIndexesByItemID(const QHash<QString, QList<IndexInfo>> &value);

    // Cancels every structure preload and completion warm-up and forgets them, as a closed file
    // or a closed workspace tab needs.
    void cancelBackgroundTasks();
    // Cancels and forgets the completion warm-ups, as leaving the Query mode needs.
    void cancelAutocompleteWarmups();
    // Forgets every column, index and completion list read so far, shown or cached, and stops
    // the reads that would store old ones again, as a change of the schema behind them needs.
    void forgetReadStructures();

    // ---- Structure, editable metadata, completion, preloads (StructureModelLoads.cpp) ----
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

    // ---- Structure and trigger changes (StructureModelChanges.cpp, StructureModelTriggers.cpp) ----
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
    // The schema's triggers by name, and the stored text of one (empty when it is gone). They
    // change no state and show nothing: a failed read answers its own description.
    Task<Outcome<QList<DatabaseObjectInfo>>> loadTriggers(const QString &database);
    Task<Outcome<QString>> loadTriggerDefinition(const DatabaseObjectInfo &trigger, const QString &database);

    // ---- Table operations (StructureModelTableOperations.cpp, StructureModelTableLifecycle.cpp,
    // StructureModelTableCopies.cpp) ----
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
    // The rows of other tables that deleting rows of the table reaches through the foreign keys'
    // ON DELETE actions, read from the schema now, for the question before a drop, a clear or a
    // row deletion; isLoading is set while it reads. A failed read is shown in errorMessage.
    Task<Outcome<DeleteReach>> deleteReach(SidebarItem table, DeleteReach::Rows rows);
    // The same read as the first step of the change itself, for its status line: it sets
    // isLoading for the change that follows, and a failed read ends it and shows `failedStatus`.
    Task<Outcome<DeleteReach>> deleteReachBeforeChange(SidebarItem table, DeleteReach::Rows rows, QString failedStatus);
    // What changing `columns` of rows of `table` reaches through the ON UPDATE actions of the
    // keys that refer to them, read from the schema now, for the question before an edit and its
    // status line; empty when no key refers to them with an action. A failed read answers its
    // error and shows nothing, but for an ended session, which closes the file.
    Task<Outcome<DeleteReach>> updateReach(SidebarItem table, QStringList columns);
    // After a drop or clear of `changed`: a page on screen of another table whose rows it
    // deleted or changed is read again, so it shows what the file now holds.
    Task<> reloadReachedPage(SidebarItem changed, DeleteReach reach);
    // A new table from the source's stored definition, with or without its rows (CREATE and
    // INSERT commit together or not at all); the new table is selected. Refuses virtual tables.
    Task<ChangeOutcome> duplicateTable(SidebarItem item, QString newName, bool includeData);
    // Executor only: the source's stored CREATE TABLE text under the new name. Throws the
    // read's error, or DBError::queryFailed for a virtual table or a text without a column list.
    static QString renamedCreateStatementNow(DatabaseJob &job, const SidebarItem &item,
                                             const QString &newName);
    // Appends every row of the source to the target of the same schema, over the columns both
    // have by exact name, in the source's order.
    Task<ChangeOutcome> copyTableData(SidebarItem source, QString targetName);

    // A stored CREATE TABLE text read token by token, so quoted names and comments before the
    // column list are passed over whatever they hold.
    struct StoredTableDefinition {
        bool isVirtual = false;
        QString body; // from the "(" that opens the column list to the end; empty when virtual
        friend bool operator==(const StoredTableDefinition &, const StoredTableDefinition &) = default;
    };
    // None when the text is not a CREATE TABLE statement with a column list.
    static std::optional<StoredTableDefinition> parseStoredTableDefinition(const QString &createSQL);

signals:
    void structureChanged();        // tableStructure, tableIndexes, tableForeignKeys, tableDetails
    void editableMetadataChanged(); // the three per-item caches

protected:
    Task<> runAutocompleteWarmup(QString database, QList<SidebarItem> items, BackgroundTask task);
    void storeAutocompleteColumns(const QString &itemID, const QList<ColumnInfo> &columns);
    void storeEditableStructure(const QString &itemID, const QList<ColumnInfo> &columns);
    void storeEditableIndexes(const QString &itemID, const QList<IndexInfo> &indexes);
    // The shared steps of replaceTrigger (with the trigger it replaces) and createTrigger.
    Task<ChangeOutcome> runTriggerDefinition(std::optional<DatabaseObjectInfo> replaced, QString database,
                                             QString definition, DatabaseObjectInfo::Kind kind);
    // Drops the per-item caches under the identity and cancels its structure preload.
    void forgetItemCaches(const QString &itemID);

    // Background task tables, keyed by item identity and by schema name.
    QHash<QString, BackgroundTask> m_contentStructurePreloadTasks;
    QHash<QString, BackgroundTask> m_queryAutocompleteWarmupTasks;

private:
    // What a drop or clear answers when the file closed while it reloaded: it says nothing.
    ChangeOutcome closedDuringChange();

    AppViewModel &m_workspace;
    WorkspaceContext m_context;

    QList<ColumnInfo> m_tableStructure;
    QList<IndexInfo> m_tableIndexes;
    QList<ForeignKeyInfo> m_tableForeignKeys;
    std::optional<TableDetails> m_tableDetails;
    QHash<QString, QStringList> m_queryAutocompleteColumnsByItemID;
    QHash<QString, QList<ColumnInfo>> m_queryEditableStructuresByItemID;
    QHash<QString, QList<IndexInfo>> m_queryEditableIndexesByItemID;
};
