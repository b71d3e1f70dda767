#include "viewmodel/ContentModel.h"

#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"

ContentModel::ContentModel(AppViewModel &workspace)
    : m_workspace(workspace), m_savedTableFilters(workspace.store().loadSavedTableFilters())
{
    // Every workspace tab shares the one store: a filter saved by another tab reaches this one's
    // list at once, so no tab later saves over it with a stale copy.
    connect(&workspace.store(), &UserDataStore::savedTableFiltersChanged, this,
            [this] { setSavedTableFilters(m_workspace.store().loadSavedTableFilters()); });
}

template <typename T>
void ContentModel::assign(T &field, const T &value, void (ContentModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

template <typename T>
void ContentModel::assignAlways(T &field, const T &value, void (ContentModel::*changed)())
{
    field = value;
    emit(this->*changed)();
}

// clang-format off
void ContentModel::setTableData(const std::optional<TableData> &v) { assignAlways(m_tableData, v, &ContentModel::tableDataChanged); }
void ContentModel::setTableFilterText(const QString &v) { assign(m_tableFilterText, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableFilters(const QList<TableFilterRule> &v) { assign(m_tableFilters, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableFilterJoinMode(TableFilterJoinMode v) { assign(m_tableFilterJoinMode, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableSortColumn(const std::optional<QString> &v) { assign(m_tableSortColumn, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableSortAscending(bool v) { assign(m_tableSortAscending, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableContentScrollPosition(const QPointF &v) { assign(m_tableContentScrollPosition, v, &ContentModel::tableQueryChanged); }
void ContentModel::setContentNeedsRefresh(bool v) { assign(m_contentNeedsRefresh, v, &ContentModel::tableQueryChanged); }
void ContentModel::setSavedTableFilters(const QList<SavedTableFilter> &v) { assign(m_savedTableFilters, v, &ContentModel::savedTableFiltersChanged); }
// clang-format on
