#include "viewmodel/TransferModel.h"

#include "viewmodel/AppViewModel.h"

TransferModel::TransferModel(AppViewModel &workspace) : m_workspace(workspace) {}

template <typename T>
void TransferModel::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit progressChanged();
}

template <typename T>
void TransferModel::assignAlways(T &field, const T &value)
{
    field = value;
    emit progressChanged();
}

// clang-format off
void TransferModel::setIsImportingDatabase(bool v) { assign(m_isImportingDatabase, v); }
void TransferModel::setImportProgress(const std::optional<DatabaseImportProgress> &v) { assignAlways(m_importProgress, v); }
void TransferModel::setIsImportingCSV(bool v) { assign(m_isImportingCSV, v); }
void TransferModel::setCsvImportProgress(const std::optional<CSVImportProgress> &v) { assignAlways(m_csvImportProgress, v); }
void TransferModel::setCsvImportResult(const std::optional<CSVImportResult> &v) { assignAlways(m_csvImportResult, v); }
void TransferModel::setTableExportProgress(const std::optional<TableExportProgress> &v) { assign(m_tableExportProgress, v); }
// clang-format on
