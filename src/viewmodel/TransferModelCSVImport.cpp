#include "viewmodel/TransferModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "database/DatabaseService.h"
#include "models/Ellipsis.h"

#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

namespace {

const QString failedStatus = QStringLiteral("CSV import failed \u2014 nothing was written");
const QString noTableText = QStringLiteral("Select a table before importing CSV data.");

} // namespace

QList<ColumnInfo> TransferModel::csvImportTargetColumns(const SidebarItem &table) const
{
    // The selected table's live columns, else those cached for it (the Content mode may not
    // have loaded the structure).
    QList<ColumnInfo> columns = m_workspace.structure().cachedStructure(table);
    columns.removeIf([](const ColumnInfo &column) { return !column.isInsertable(); });
    return columns;
}

void TransferModel::finishCSVImport()
{
    setIsImportingCSV(false);
    setCsvImportProgress(std::nullopt);
}

Task<Outcome<CSVImportResult>> TransferModel::importCSV(CSVImportDocument document, QMap<int, QString> mappings,
                                                        CSVImportOptions options)
{
    if (!m_workspace.selectedItem())
        co_return Outcome<CSVImportResult>::failed(noTableText);
    Task<Outcome<CSVImportResult>> import = importCSV(*m_workspace.selectedItem(), document, mappings, options);
    co_return co_await import;
}

Task<Outcome<CSVImportResult>> TransferModel::importCSV(SidebarItem table, CSVImportDocument document,
                                                        QMap<int, QString> mappings, CSVImportOptions options)
{
    using Answer = Outcome<CSVImportResult>;
    // ---- Checks: nothing is changed until all of them pass. ----
    if (table.kind == SidebarItem::Kind::view)
        co_return Answer::failed(noTableText);
    const SidebarItem target = table;

    QList<std::pair<int, QString>> mapped; // QMap keeps the CSV columns in ascending order
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            mapped.append({it.key(), it.value()});
    }
    if (mapped.isEmpty())
        co_return Answer::failed(QStringLiteral("Map at least one CSV column to a table column."));

    std::optional<QString> duplicate;
    QSet<QString> seen;
    for (const auto &[index, name] : std::as_const(mapped)) {
        if (seen.contains(name) && (!duplicate || name < *duplicate))
            duplicate = name;
        seen.insert(name);
    }
    if (duplicate)
        co_return Answer::failed(QStringLiteral("The target column `%1` is mapped more than once.").arg(*duplicate));

    // Shared with the worker job rather than moved into it: moving a coroutine's local into a
    // lambda capture is not dependable with every compiler.
    const auto planPointer = std::make_shared<CSVRowImport>();
    CSVRowImport &plan = *planPointer;
    plan.document = document;
    plan.rows = document.dataRowIndexes(options.firstRowIsHeader);
    if (plan.rows.isEmpty())
        co_return Answer::failed(QStringLiteral("There are no CSV rows to import."));

    const QList<ColumnInfo> structure = csvImportTargetColumns(target);
    for (const auto &[index, name] : std::as_const(mapped)) {
        const auto column = std::find_if(structure.cbegin(), structure.cend(),
                                         [&name](const ColumnInfo &info) { return info.field == name; });
        if (column != structure.cend())
            plan.columns.append({index, column->field, column->null.toUpper() == QLatin1String("YES")});
    }
    if (plan.columns.isEmpty())
        co_return Answer::failed(QStringLiteral("None of the mapped target columns exist on the selected table."));

    plan.target = target;
    plan.options = options;
    plan.batchSize = std::max(options.batchSize, 1);
    const int total = int(plan.rows.size());

    // ---- The run ----
    const quint64 run = ++m_csvImportRun;
    const quint64 epoch = m_context.connectionEpoch();
    setIsImportingCSV(true);
    setCsvImportProgress(CSVImportProgress{0, total, QStringLiteral("Preparing CSV import") + ellipsis});
    setCsvImportResult(std::nullopt);
    m_workspace.setErrorMessage(std::nullopt);
    m_workspace.setStatusMessage(QStringLiteral("Importing CSV into ") + target.name + ellipsis);
    setCsvImportProgress(CSVImportProgress{0, total, QStringLiteral("Creating backup") + ellipsis});

    const BackupStep step = co_await m_context.backUpBeforeChange(QStringLiteral("csv-import"));
    const BackupOutcome &backup = step.backup;
    if (step.failure) {
        m_workspace.setStatusMessage(failedStatus);
        finishCSVImport();
        co_return Answer::failed(describe(step.failure));
    }
    if (step.fileClosed) {
        finishCSVImport();
        co_return Answer::sessionClosed();
    }

    // Progress reaches the GUI thread as queued calls, in order, ahead of the job's end.
    const std::function<void(qsizetype, qsizetype)> report = [this, run](qsizetype written, qsizetype all) {
        const CSVImportProgress progress{int(written), int(all),
                                         QStringLiteral("Imported %1 of %2 rows").arg(written).arg(all)};
        QMetaObject::invokeMethod(
            this,
            [this, run, progress] {
                if (m_csvImportRun == run && m_isImportingCSV)
                    setCsvImportProgress(progress);
            },
            Qt::QueuedConnection);
    };

    // Set by the job when it fails: whether the savepoint was rolled back.
    const auto rolledBack = std::make_shared<bool>(true);
    // Made in a statement of its own: a lambda temporary inside a co_await expression is
    // destroyed twice by some compilers.
    const QFuture<CSVRowImport::Counts> job = m_context.db().importCSVRows(planPointer, report, rolledBack);
    const Settled<CSVRowImport::Counts> imported = co_await settled(job);
    if (imported.failure) {
        // The sheet shows why; the status line names the copy made before the import.
        m_workspace.setStatusMessage(
            (*rolledBack ? failedStatus
                         : QStringLiteral("CSV import failed \u2014 the rollback failed too; check the table"))
            + m_workspace.backupSuffix(backup));
        finishCSVImport();
        co_return Answer::failed(describe(imported.failure));
    }
    const CSVRowImport::Counts &counts = imported.value;

    const CSVImportResult result{total, counts.inserted, counts.skipped, counts.replaced,
                                 options.duplicateHandling};
    // A page of the target is shown again only while the target is still selected, on a
    // connection that is still the one imported into.
    if (m_context.connectionEpoch() == epoch && m_workspace.selectedItem()
        && m_workspace.selectedItem()->id() == target.id()) {
        const int page = m_workspace.content().tableData() ? m_workspace.content().tableData()->page : 0;
        co_await m_workspace.content().loadTableContent(target, page, false);
    }
    setCsvImportResult(result);
    if (m_context.connectionEpoch() == epoch)
        m_workspace.setStatusMessage(QStringLiteral("CSV import finished: ") + result.summary()
                                     + m_workspace.backupSuffix(backup));
    finishCSVImport();
    co_return Answer::done(result);
}
