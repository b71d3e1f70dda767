/*
 * Routes the model's property writes through PropertyWrite, with the setters sharing
 * progressChanged as their one signal, so a listener has to re-read the flags, progress and result
 * to learn which of them moved.
 */
#include "viewmodel/TransferModel.h"

#include "viewmodel/PropertyWrite.h"

#include "viewmodel/AppViewModel.h"

// Both members are filled from the parameter, so m_workspace, which is declared first, does not
// read m_context before it is constructed.
TransferModel::TransferModel(WorkspaceContext context) : m_workspace(context.workspace()), m_context(context) {}

// clang-format off
void TransferModel::setIsImportingDatabase(bool v) { PropertyWrite::assign(this, m_isImportingDatabase, v, &TransferModel::progressChanged); }
void TransferModel::setImportProgress(const std::optional<DatabaseImportProgress> &v) { PropertyWrite::assignAlways(this, m_importProgress, v, &TransferModel::progressChanged); }
void TransferModel::setIsImportingCSV(bool v) { PropertyWrite::assign(this, m_isImportingCSV, v, &TransferModel::progressChanged); }
void TransferModel::setCsvImportProgress(const std::optional<CSVImportProgress> &v) { PropertyWrite::assignAlways(this, m_csvImportProgress, v, &TransferModel::progressChanged); }
void TransferModel::setCsvImportResult(const std::optional<CSVImportResult> &v) { PropertyWrite::assignAlways(this, m_csvImportResult, v, &TransferModel::progressChanged); }
// Goes through assign, unlike the other optionals here, so clearing an export's progress that is
// already empty emits nothing.
void TransferModel::setTableExportProgress(const std::optional<TableExportProgress> &v) { PropertyWrite::assign(this, m_tableExportProgress, v, &TransferModel::progressChanged); }
// clang-format on
