/*
 * Holds the state of one tab's Content mode and tells listeners when it changes. The setters only
 * store a value and emit a signal; none of them loads a page. The saved filters are read once at
 * construction and again whenever the shared store reports a change.
 */
#include "viewmodel/ContentModel.h"

#include "viewmodel/PropertyWrite.h"

#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"

// The first load of the filters goes straight into the member and emits nothing, so a listener
// reads the initial list itself.
ContentModel::ContentModel(WorkspaceContext context)
    : m_workspace(context.workspace()), m_context(context), m_savedTableFilters(context.store().loadSavedTableFilters())
{
    // Every workspace tab shares the one store: a filter saved by another tab reaches this one's
    // list at once, so no tab later saves over it with a stale copy.
    connect(&context.store(), &UserDataStore::savedTableFiltersChanged, this,
            [this] { setSavedTableFilters(m_context.store().loadSavedTableFilters()); });
}

// clang-format off
void ContentModel::setTableData(const std::optional<TableData> &v) { PropertyWrite::assignAlways(this, m_tableData, v, &ContentModel::tableDataChanged); }
// The filter, sort, scroll and refresh setters share one signal, so a listener cannot tell which
// value changed. Setting two of them in a row can notify twice, the first time with only one
// updated.
void ContentModel::setTableFilterText(const QString &v) { PropertyWrite::assign(this, m_tableFilterText, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableFilters(const QList<TableFilterRule> &v) { PropertyWrite::assign(this, m_tableFilters, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableFilterJoinMode(TableFilterJoinMode v) { PropertyWrite::assign(this, m_tableFilterJoinMode, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableSortColumn(const std::optional<QString> &v) { PropertyWrite::assign(this, m_tableSortColumn, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableSortAscending(bool v) { PropertyWrite::assign(this, m_tableSortAscending, v, &ContentModel::tableQueryChanged); }
void ContentModel::setTableContentScrollPosition(const QPointF &v) { PropertyWrite::assign(this, m_tableContentScrollPosition, v, &ContentModel::tableQueryChanged); }
void ContentModel::setContentNeedsRefresh(bool v) { PropertyWrite::assign(this, m_contentNeedsRefresh, v, &ContentModel::tableQueryChanged); }
void ContentModel::setSavedTableFilters(const QList<SavedTableFilter> &v) { PropertyWrite::assign(this, m_savedTableFilters, v, &ContentModel::savedTableFiltersChanged); }
// clang-format on
