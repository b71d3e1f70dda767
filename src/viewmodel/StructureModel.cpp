/*
 * Stores what is known of table structures and stops the background reads that feed it. Setters
 * write the shown structure or the per-item caches and signal structureChanged or
 * editableMetadataChanged respectively. The forgetting methods build on them, cancelling reads
 * before emptying what those reads fill.
 */
#include "viewmodel/StructureModel.h"

#include "viewmodel/PropertyWrite.h"

#include "viewmodel/AppViewModel.h"

StructureModel::StructureModel(WorkspaceContext context) : m_workspace(context.workspace()), m_context(context) {}

void StructureModel::cancelBackgroundTasks()
{
    for (const auto &task : std::as_const(m_contentStructurePreloadTasks))
        task.cancel();
    // Dropping the entry does not lose the cancellation: copies of a task share one flag, so a
    // running read still sees it.
    m_contentStructurePreloadTasks.clear();
    cancelAutocompleteWarmups();
}

void StructureModel::cancelAutocompleteWarmups()
{
    for (const BackgroundTask &warmup : std::as_const(m_queryAutocompleteWarmupTasks))
        warmup.cancel();
    m_queryAutocompleteWarmupTasks.clear();
}

void StructureModel::forgetReadStructures()
{
    // Comes first so that reads under way are told to stop before the caches are emptied;
    // otherwise they could put old columns back.
    cancelBackgroundTasks();
    setQueryAutocompleteColumnsByItemID({});
    setQueryEditableStructuresByItemID({});
    setQueryEditableIndexesByItemID({});
    clearShownStructure();
}

void StructureModel::clearShownStructure()
{
    // Columns and details notify even when already empty, so one call can raise structureChanged
    // several times.
    setTableStructure({});
    setTableIndexes({});
    setTableForeignKeys({});
    setTableDetails(std::nullopt);
}

// clang-format off
void StructureModel::setTableStructure(const QList<ColumnInfo> &v) { PropertyWrite::assignAlways(this, m_tableStructure, v, &StructureModel::structureChanged); }
void StructureModel::setTableIndexes(const QList<IndexInfo> &v) { PropertyWrite::assign(this, m_tableIndexes, v, &StructureModel::structureChanged); }
void StructureModel::setTableForeignKeys(const QList<ForeignKeyInfo> &v) { PropertyWrite::assign(this, m_tableForeignKeys, v, &StructureModel::structureChanged); }
void StructureModel::setTableDetails(const std::optional<TableDetails> &v) { PropertyWrite::assignAlways(this, m_tableDetails, v, &StructureModel::structureChanged); }
void StructureModel::setQueryAutocompleteColumnsByItemID(const QHash<QString, QStringList> &v) { PropertyWrite::assign(this, m_queryAutocompleteColumnsByItemID, v, &StructureModel::editableMetadataChanged); }
void StructureModel::setQueryEditableStructuresByItemID(const QHash<QString, QList<ColumnInfo>> &v) { PropertyWrite::assignAlways(this, m_queryEditableStructuresByItemID, v, &StructureModel::editableMetadataChanged); }
void StructureModel::setQueryEditableIndexesByItemID(const QHash<QString, QList<IndexInfo>> &v) { PropertyWrite::assign(this, m_queryEditableIndexesByItemID, v, &StructureModel::editableMetadataChanged); }
// clang-format on
