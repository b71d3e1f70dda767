// The sheets of the query workspace as the view presents them: history, saved queries, save,
// production warning, row inspector and INSERT target.

#include "views/query/QueryEditorView.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/Prompter.h"
#include "views/query/ProductionQueryWarningSheet.h"
#include "views/query/QueryHistoryView.h"
#include "views/query/QueryInsertExportTargetSheet.h"
#include "views/query/QueryRowInspectorSheet.h"
#include "views/query/SaveQuerySheet.h"
#include "views/query/SavedQueriesSheet.h"

namespace {

// Takes over a sheet made with new: the dialog deletes itself once closed, so a caller must not
// use its pointer after that. The view passed as parent would also delete it.
void present(QDialog *sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    Prompter::current().presentSheet(sheet);
}

} // namespace

// Wires each request signal to a fresh sheet, built from the tab's state at that moment. Nothing
// is shown here.
void QueryEditorView::connectSheets()
{
    connect(this, &QueryEditorView::historyRequested, this, [this] {
        auto *sheet = new QueryHistoryView(*m_vm, this);
        connect(sheet, &QueryHistoryView::openRequested, this, [this, sheet](const QueryHistoryEntry &entry, bool inNewTab) {
            // Closing only schedules the sheet's deletion, so the sheet and the entry it passes by
            // reference last through this handler.
            sheet->accept();
            openHistoryEntry(entry, inNewTab);
        });
        present(sheet);
    });
    connect(this, &QueryEditorView::savedQueriesRequested, this, [this] {
        auto *sheet = new SavedQueriesSheet(*m_vm, selectedTabSQL(), this);
        connect(sheet, &SavedQueriesSheet::openRequested, this, [this, sheet](const SavedQuery &query, bool inNewTab) {
            sheet->accept();
            openSavedQuery(query, inNewTab);
        });
        present(sheet);
    });
    connect(this, &QueryEditorView::saveQueryRequested, this,
            [this] { present(new SaveQuerySheet(*m_vm, selectedTabSQL(), std::nullopt, this)); });
    connect(this, &QueryEditorView::rowInspectionRequested, this, [this] {
        // Without a result the column list is empty, and the inspector, which makes one field per
        // column, then shows no fields.
        const std::optional<QueryResult> result = selectedResult();
        if (m_inspectedRow)
            present(new QueryRowInspectorSheet(result ? result->columns : QStringList(), *m_inspectedRow, m_inspectedKinds, this));
    });
    connect(this, &QueryEditorView::insertTargetRequested, this, [this](ExportScope scope) {
        const std::optional<QString> database = exportDatabase();
        const QStringList tables = insertExportTableNames();
        // With no tables the picker would hold just its placeholder and could never export, so no
        // sheet opens.
        if (!database || tables.isEmpty())
            return;
        auto *sheet = new QueryInsertExportTargetSheet(*m_vm, *database, tables, this);
        // The sheet reports just a table name, so the lambda carries the scope until the user
        // confirms.
        connect(sheet, &QueryInsertExportTargetSheet::exportRequested, this,
                [this, scope](const QString &table) { exportResultsAsInsert(scope, table); });
        present(sheet);
    });
    // Unlike the sheets above, this one follows model state: the same slot opens and closes it.
    connect(&m_vm->query(), &QueryModel::productionWarningChanged, this, &QueryEditorView::followProductionWarning);
}

// Brings the sheet in line with the model: no pending warning closes an open sheet, a pending one
// opens a sheet unless one is already up.
void QueryEditorView::followProductionWarning()
{
    const std::optional<ProductionQueryWarning> warning = m_vm->query().pendingProductionQueryWarning();
    if (!warning) {
        if (m_warningSheet)
            m_warningSheet->close();
        return;
    }
    if (m_warningSheet)
        return;
    auto *sheet = new ProductionQueryWarningSheet(*m_vm, *warning, this);
    // Whatever runs next reads the tab, so it holds what the editor shows.
    connect(sheet, &ProductionQueryWarningSheet::previewChosen, this, &QueryEditorView::commitEditorBuffer);
    connect(sheet, &ProductionQueryWarningSheet::runAnywayChosen, this, &QueryEditorView::commitEditorBuffer);
    // Recorded before presenting, so a change signal that arrives during presentation finds this
    // sheet and does not open a second.
    m_warningSheet = sheet;
    present(sheet);
}
