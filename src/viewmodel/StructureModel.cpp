#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"

StructureModel::StructureModel(AppViewModel &workspace) : m_workspace(workspace) {}

template <typename T>
void StructureModel::assign(T &field, const T &value, void (StructureModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

template <typename T>
void StructureModel::assignAlways(T &field, const T &value, void (StructureModel::*changed)())
{
    field = value;
    emit(this->*changed)();
}

void StructureModel::cancelBackgroundTasks()
{
    for (const auto &task : std::as_const(m_contentStructurePreloadTasks))
        task.cancel();
    m_contentStructurePreloadTasks.clear();
    cancelAutocompleteWarmups();
}

void StructureModel::cancelAutocompleteWarmups()
{
    for (const BackgroundTask &warmup : std::as_const(m_queryAutocompleteWarmupTasks))
        warmup.cancel();
    m_queryAutocompleteWarmupTasks.clear();
}

// clang-format off
void StructureModel::setTableStructure(const QList<ColumnInfo> &v) { assignAlways(m_tableStructure, v, &StructureModel::structureChanged); }
void StructureModel::setTableIndexes(const QList<IndexInfo> &v) { assign(m_tableIndexes, v, &StructureModel::structureChanged); }
void StructureModel::setTableForeignKeys(const QList<ForeignKeyInfo> &v) { assign(m_tableForeignKeys, v, &StructureModel::structureChanged); }
void StructureModel::setTableDetails(const std::optional<TableDetails> &v) { assignAlways(m_tableDetails, v, &StructureModel::structureChanged); }
void StructureModel::setQueryAutocompleteColumnsByItemID(const QHash<QString, QStringList> &v) { assign(m_queryAutocompleteColumnsByItemID, v, &StructureModel::editableMetadataChanged); }
void StructureModel::setQueryEditableStructuresByItemID(const QHash<QString, QList<ColumnInfo>> &v) { assignAlways(m_queryEditableStructuresByItemID, v, &StructureModel::editableMetadataChanged); }
void StructureModel::setQueryEditableIndexesByItemID(const QHash<QString, QList<IndexInfo>> &v) { assign(m_queryEditableIndexesByItemID, v, &StructureModel::editableMetadataChanged); }
// clang-format on
