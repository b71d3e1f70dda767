/*
 * Sets up the query state of a workspace tab and holds the setters that change it and notify.
 * Construction makes one tab, loads both lists from the shared store, then follows the store's
 * signals to reload them. Tab list and selection share one signal, so a listener must reread both.
 */
#include "viewmodel/QueryModel.h"

#include "viewmodel/PropertyWrite.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/QueryResultEdits.h"

QueryModel::QueryModel(WorkspaceContext context)
    : m_workspace(context.workspace()), m_context(context), m_resultEdits(std::make_unique<QueryResultEdits>(context))
{
    resetQueryTabs();
    UserDataStore &store = m_context.store();
    // Written straight to the fields, without a signal: nothing can be connected to this object
    // yet.
    m_savedQueries = store.loadSavedQueries();
    m_queryHistory = store.loadQueryHistory();

    // Every workspace tab shares the one store: a save made by another tab reaches this one's
    // lists at once, so no tab later saves over it with a stale copy.
    connect(&store, &UserDataStore::savedQueriesChanged, this,
            [this, &store] { setSavedQueries(store.loadSavedQueries()); });
    connect(&store, &UserDataStore::queryHistoryChanged, this,
            [this, &store] { setQueryHistory(store.loadQueryHistory()); });
}

// Defined here because destroying the unique_ptr needs the complete QueryResultEdits, which the
// header only declares.
QueryModel::~QueryModel() = default;

void QueryModel::resetQueryTabs()
{
    QList<QueryTab> tabs(1);
    tabs.first().title = QStringLiteral("Query 1");
    setQueryTabs(tabs);
    // Selected after the list is stored, so the id names a tab that exists; listeners to the first
    // signal still see the previous id.
    setSelectedQueryTabID(m_queryTabs.isEmpty() ? std::nullopt : std::optional<QUuid>(m_queryTabs.first().id));
}

// clang-format off
void QueryModel::setQueryTabs(const QList<QueryTab> &v) { PropertyWrite::assignAlways(this, m_queryTabs, v, &QueryModel::queryTabsChanged); }
void QueryModel::setSelectedQueryTabID(const std::optional<QUuid> &v) { PropertyWrite::assign(this, m_selectedQueryTabID, v, &QueryModel::queryTabsChanged); }
void QueryModel::setQueryHistory(const QList<QueryHistoryEntry> &v) { PropertyWrite::assign(this, m_queryHistory, v, &QueryModel::queryHistoryChanged); }
void QueryModel::setSavedQueries(const QList<SavedQuery> &v) { PropertyWrite::assign(this, m_savedQueries, v, &QueryModel::savedQueriesChanged); }
void QueryModel::setPendingProductionQueryWarning(const std::optional<ProductionQueryWarning> &v) { PropertyWrite::assignAlways(this, m_pendingProductionQueryWarning, v, &QueryModel::productionWarningChanged); }
// clang-format on

std::optional<QString> QueryModel::selectedOrWholeSQL(const QString &text,
                                                      std::optional<std::pair<qsizetype, qsizetype>> selection)
{
    // Subtracting avoids overflow in start plus length. With 10 characters, start 8 and length 3
    // fail because 8 exceeds 7, so the whole text is used.
    const bool selected = selection && selection->first >= 0 && selection->second >= 1
        && selection->first <= text.size() - selection->second;
    const QString taken = (selected ? text.mid(selection->first, selection->second) : text).trimmed();
    // A selection of blanks ends here with nothing; it does not fall back to the whole text.
    if (taken.isEmpty())
        return std::nullopt;
    return taken;
}
