#pragma once

#include "models/CSVImportDocument.h"
#include "models/ColumnInfo.h"
#include "models/CSVImportOptions.h"
#include "models/CSVImportProgress.h"
#include "models/CSVImportResult.h"
#include "models/DatabaseDumpObject.h"
#include "models/DatabaseDumpOptions.h"
#include "models/DatabaseDumpProgress.h"
#include "models/DatabaseImportProgress.h"
#include "models/InexactCell.h"
#include "models/QueryExportFormat.h"
#include "models/SidebarItem.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/TableExportProgress.h"
#include "viewmodel/Task.h"
#include "viewmodel/WorkspaceContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class AppViewModel;

// The transfer sheets' side of one workspace tab: CSV import, SQL import, dumps, and the table
// and query exports, with the progress they publish. Owned by the tab's AppViewModel and living
// on the GUI thread as it does; what the operations read of the selection, the connection and
// the status line is the workspace's, reached through it. A write of an equal value emits
// nothing, except for the properties whose types have no equality, which always notify.
class TransferModel : public QObject {
    Q_OBJECT

public:
    explicit TransferModel(WorkspaceContext context);

    // ---- Properties ----
    bool isImportingDatabase() const { return m_isImportingDatabase; }
    std::optional<DatabaseImportProgress> importProgress() const { return m_importProgress; }
    bool isImportingCSV() const { return m_isImportingCSV; }
    std::optional<CSVImportProgress> csvImportProgress() const { return m_csvImportProgress; }
    std::optional<CSVImportResult> csvImportResult() const { return m_csvImportResult; }
    std::optional<TableExportProgress> tableExportProgress() const { return m_tableExportProgress; }

    void setIsImportingDatabase(bool value);
    void setImportProgress(const std::optional<DatabaseImportProgress> &value);
    void setIsImportingCSV(bool value);
    void setCsvImportProgress(const std::optional<CSVImportProgress> &value);
    void setCsvImportResult(const std::optional<CSVImportResult> &value);
    void setTableExportProgress(const std::optional<TableExportProgress> &value);

    // ---- CSV import, dumps and SQL import (TransferModelCSVImport.cpp, TransferModelDumps.cpp) ----
    // The imports answer their outcome to the calling sheet, which shows the error; the dumps
    // throw their failures to it. Only their successes write statusMessage, apart from the
    // CSV import's failure line, which names the backup made before it.

    // Writes the document's data rows into the selected table, all or nothing, through the
    // service's importCSVRows.
    // `mappings` maps a CSV column (0 = first) to a target column name. Fails with the request's
    // fault, the backup's error or the service's error.
    Task<Outcome<CSVImportResult>> importCSV(CSVImportDocument document, QMap<int, QString> mappings,
                                             CSVImportOptions options);
    // The same into `table`, whatever is selected meanwhile: the import sheet names its table
    // and imports there. Its columns are its target columns below; a mapping onto any other
    // name is skipped.
    Task<Outcome<CSVImportResult>> importCSV(SidebarItem table, CSVImportDocument document,
                                             QMap<int, QString> mappings, CSVImportOptions options);
    // The columns of `table` a CSV column may be imported into, in table order: those known for
    // it (cachedStructure) but its generated and hidden ones, which take no value.
    QList<ColumnInfo> csvImportTargetColumns(const SidebarItem &table) const;
    // Sets isImportingCSV to false and csvImportProgress to none.
    void finishCSVImport();

    // The tables, then the views of the schema, each by name (localized, case ignored); failed
    // with the service's error.
    Task<Outcome<QList<DatabaseDumpObject>>> loadDumpObjects(QString database);
    // Hands a copy of the report to `onProgress` on the GUI thread, later; callable from any
    // thread.
    void dumpProgressRelay(const DatabaseDumpProgress &progress,
                           std::function<void(const DatabaseDumpProgress &)> onProgress);
    // Dumps one table or view with every option on; status "Dumped <name> to <file>". A failure
    // leaves the status alone and is answered with the service's error.
    Task<Outcome<>> exportDump(SidebarItem item, QString destination,
                      std::function<void(const DatabaseDumpProgress &)> onProgress = {});
    // Dumps the objects of the selected schema ("main" when none is selected); no status.
    Task<Outcome<>> dumpDatabase(QList<DatabaseDumpObject> objects, DatabaseDumpOptions options, QString destination,
                                 std::function<void(const DatabaseDumpProgress &)> onProgress = {});
    // The same for the objects of the schema `database`.
    Task<Outcome<>> dumpDatabase(QString database, QList<DatabaseDumpObject> objects, DatabaseDumpOptions options,
                                 QString destination,
                                 std::function<void(const DatabaseDumpProgress &)> onProgress = {});
    // Runs an SQL script file after a backup and reloads what the schema shows; refuses a
    // read-only saved connection. `database` only decides the reload and the status text.
    Task<Outcome<>> importSQLFile(QString database, QString path,
                                  std::function<void(const DatabaseImportProgress &)> onProgress = {});
    // Sets isImportingDatabase to false and importProgress to none.
    void finishDatabaseImport();

    // ---- Exports (TransferModelExports.cpp) ----
    // Rows of the selected table or view under the current filter. Failed with TindleError 3's
    // text without a selection, else with the query's error; sessionClosed when the file closed
    // while it counted.
    Task<Outcome<qint64>> countTableRowsForExport();
    // Writes every row of the selected table or view, under the filter and sort of the moment it
    // starts, to the file: one statement stepped on the worker straight into an atomic file, so
    // nothing is held in memory and a failure leaves any earlier file as it was. INSERT
    // statements carry the stored values (BLOBs as X'…'). Publishes tableExportProgress while it
    // runs and clears it at every end. Fails with the text of TindleError 3 or 4, the query's
    // error or the file's error ("Could not write <file>: <reason>"). A close of the file stops
    // it and leaves no file: that answers sessionClosed, with nothing said in the status line.
    Task<Outcome<>> exportTableContent(QString destinationPath, QueryExportFormat format,
                                       std::optional<qint64> totalRows = std::nullopt);
    // Rows between two progress reports of a table export: the table page size as the settings
    // bound it, at least 1000.
    static int tableExportBatchSize();
    // Writes rows held in memory (of a query result, or a table page or selection), as the caller
    // took them at the click, to the file: rendered
    // (sql/ExportWriter.h) and written atomically on a thread of its own, so neither the window nor
    // the database's queue waits for it. Refuses the open database file and its -wal, -shm and
    // -journal files (TindleError 8's text) before anything is written. Status "Exported results
    // to <file name>"; a failure leaves the status and any earlier file alone. `kinds` and
    // `inexact` tell INSERT statements what the rows' cells hold (renderExport); the target's
    // columns are read first (insertTargetColumns), and a failed read refuses the export.
    Task<Outcome<>> exportQueryRows(QStringList columns, QList<QStringList> rows, QueryExportFormat format,
                                    std::optional<SidebarItem> insertTarget, QString destinationPath,
                                    QList<QByteArray> kinds = {}, QList<QHash<int, InexactCell>> inexact = {});
    static constexpr int exportTargetIsDatabaseCode = 8;
    // The columns of an INSERT export's target table as the file has them now, so the
    // statements leave its generated and hidden columns out (renderExport). No target, or one
    // that is no table, reads nothing: the writer refuses it. A failed read answers its reason.
    Task<Outcome<QList<ColumnInfo>>> insertTargetColumns(std::optional<SidebarItem> target);

signals:
    void progressChanged(); // SQL-file and CSV import flags and progress, CSV result, table export progress

protected:
    // Applies a progress report of export run `run` unless a later run started or this one ended;
    // an empty status leaves the status line alone.
    void applyTableExportProgress(quint64 run, const TableExportProgress &progress, const QString &status);

    // Progress posted by an earlier run must not reach a later one.
    quint64 m_csvImportRun = 0;
    quint64 m_databaseImportRun = 0;
    quint64 m_tableExportRun = 0;

private:

    AppViewModel &m_workspace;
    WorkspaceContext m_context;

    bool m_isImportingDatabase = false;
    std::optional<DatabaseImportProgress> m_importProgress;
    bool m_isImportingCSV = false;
    std::optional<CSVImportProgress> m_csvImportProgress;
    std::optional<CSVImportResult> m_csvImportResult;
    std::optional<TableExportProgress> m_tableExportProgress;
};
