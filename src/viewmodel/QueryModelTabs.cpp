/*
 * Manages the list of query tabs and which one is selected. Changes follow one pattern: copy the
 * list, alter the copy and hand it to setQueryTabs, so the member is never edited in place. Most
 * setters for the selected tab turn the selection into an id and forward to the setter that takes
 * an id. Those ignore an id that is no longer in the list, which lets work that finishes late name
 * a tab that has since been closed.
 */
#include "viewmodel/QueryModel.h"

#include "viewmodel/AppViewModel.h"

#include <algorithm>

namespace {

std::optional<int> indexOfTab(const QList<QueryTab> &tabs, const QUuid &id)
{
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

// The number of a "Query <n>" title: an optional sign, ASCII digits and nothing else, within
// 64 bits. Titles the user could never have been given by numbering are not counted.
std::optional<qint64> titleNumber(const QString &title)
{
    // "Query 7" and "Query +7" both give 7 and "Query -3" gives -3, while "Query 7b", "Query -"
    // and a bare "Query " give nothing.
    static const QLatin1String prefix("Query ");
    if (!title.startsWith(prefix))
        return std::nullopt;
    QString rest = title.mid(prefix.size());
    const qsizetype signLength = rest.startsWith(u'+') || rest.startsWith(u'-') ? 1 : 0;
    if (rest.size() == signLength)
        return std::nullopt;
    if (!std::all_of(rest.begin() + signLength, rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    if (rest.startsWith(u'+'))
        rest.remove(0, 1);
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// A selected id that is unset or matches no tab falls back to the first tab, so there is no index
// only when there are no tabs.
std::optional<int> QueryModel::selectedQueryTabIndex() const
{
    if (m_selectedQueryTabID) {
        if (const auto index = indexOfTab(m_queryTabs, *m_selectedQueryTabID))
            return index;
    }
    return m_queryTabs.isEmpty() ? std::nullopt : std::optional<int>(0);
}

QString QueryModel::nextQueryTabTitle() const
{
    qint64 highest = 0;
    bool any = false;
    for (const QueryTab &tab : m_queryTabs) {
        if (const auto number = titleNumber(tab.title)) {
            // The first number found replaces the starting 0 instead of being compared with it, so
            // a lone "Query -3" is followed by "Query -2". With no numbered titles the 0 stands
            // and the result is "Query 1". Gaps are not filled: 2 and 5 lead to 6.
            highest = any ? std::max(highest, *number) : *number;
            any = true;
        }
    }
    // Computed unsigned so a title at the very top of the range still gets a larger number.
    const QString next = highest < 0 ? QString::number(highest + 1)
                                     : QString::number(static_cast<quint64>(highest) + 1);
    return QStringLiteral("Query ") + next;
}

void QueryModel::addQueryTab(const QString &sql)
{
    QueryTab tab;
    tab.title = nextQueryTabTitle();
    tab.text = sql;
    QList<QueryTab> tabs = m_queryTabs;
    tabs.append(tab);
    // The list is set before the selection, so the selected id already belongs to a tab when it is
    // set.
    setQueryTabs(tabs);
    setSelectedQueryTabID(tab.id);
}

void QueryModel::closeQueryTab(const QUuid &id)
{
    QList<QueryTab> tabs = m_queryTabs;
    if (tabs.isEmpty())
        return;
    if (tabs.size() == 1) {
        QueryTab &only = tabs.first();
        if (only.id != id)
            return;
        // The strip never goes empty: the last tab starts over in place, keeping where its
        // grid was scrolled and its row-limit choice.
        only.text.clear();
        only.result.reset();
        only.resultPage = 0;
        only.title = QStringLiteral("Query 1");
        setQueryTabs(tabs);
        // The tab keeps its id, so anything that refers to it by id still finds it after the
        // reset.
        setSelectedQueryTabID(only.id);
        return;
    }

    const auto index = indexOfTab(tabs, id);
    if (!index)
        return;
    tabs.removeAt(*index);
    const bool wasSelected = m_selectedQueryTabID == id;
    setQueryTabs(tabs);
    // After the removal the same index holds the right-hand neighbour. In A, B, C, closing B
    // (index 1) selects C; closing C (index 2) is held to index 1 and selects B. At least one tab
    // remains, because a single tab was handled above.
    if (wasSelected)
        setSelectedQueryTabID(tabs.at(std::min<int>(*index, tabs.size() - 1)).id);
}

void QueryModel::setSelectedQueryText(const QString &text)
{
    const auto index = selectedQueryTabIndex();
    if (!index)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    // Writing through the index detaches the copy from the shared list data, so the member stays
    // unchanged until the list is set.
    tabs[*index].text = text;
    setQueryTabs(tabs);
}

void QueryModel::setSelectedTabResult(const std::optional<QueryResult> &result)
{
    if (const auto index = selectedQueryTabIndex())
        setQueryTabResult(m_queryTabs.at(*index).id, result);
}

void QueryModel::setSelectedTabResultPage(int page)
{
    if (const auto index = selectedQueryTabIndex())
        setQueryTabResultPage(m_queryTabs.at(*index).id, page);
}

void QueryModel::setSelectedTabScrollPosition(const QPointF &position)
{
    if (const auto index = selectedQueryTabIndex())
        setQueryTabScrollPosition(m_queryTabs.at(*index).id, position);
}

void QueryModel::setSelectedTabSafetyMode(const QuerySafetyMode &mode)
{
    if (const auto index = selectedQueryTabIndex())
        setQueryTabSafetyMode(m_queryTabs.at(*index).id, mode);
}

// Returns a copy, so changing it does not change the tab in the list.
std::optional<QueryTab> QueryModel::queryTab(const QUuid &id) const
{
    if (const auto index = indexOfTab(m_queryTabs, id))
        return m_queryTabs.at(*index);
    return std::nullopt;
}

// Only the result is replaced; the page and scroll position are left to their own setters.
void QueryModel::setQueryTabResult(const QUuid &id, const std::optional<QueryResult> &result)
{
    const auto index = indexOfTab(m_queryTabs, id);
    if (!index)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    tabs[*index].result = result;
    setQueryTabs(tabs);
}

void QueryModel::setQueryTabResultPage(const QUuid &id, int page)
{
    const auto index = indexOfTab(m_queryTabs, id);
    if (!index)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    QueryTab &tab = tabs[*index];
    // Negative pages become 0, but there is no upper bound here, so the caller must keep the page
    // within the result. Going from page 2 to 3 resets the scroll position, while asking for -1 on
    // page 0 stays on the page and keeps it.
    const int newPage = std::max(page, 0);
    // Another page's rows start at the top; staying on the page keeps the user's place.
    if (newPage != tab.resultPage)
        tab.resultScrollPosition = QPointF(0, 0);
    tab.resultPage = newPage;
    setQueryTabs(tabs);
}

void QueryModel::setQueryTabScrollPosition(const QUuid &id, const QPointF &position)
{
    const auto index = indexOfTab(m_queryTabs, id);
    if (!index)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    tabs[*index].resultScrollPosition = position;
    setQueryTabs(tabs);
}

void QueryModel::setQueryTabSafetyMode(const QUuid &id, const QuerySafetyMode &mode)
{
    const auto index = indexOfTab(m_queryTabs, id);
    if (!index)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    tabs[*index].safetyMode = mode;
    setQueryTabs(tabs);
}

void QueryModel::setQueryTabText(const QUuid &id, const QString &text)
{
    // Used only to check that the tab exists, so an unknown id does not set the list again for
    // nothing.
    const std::optional<QueryTab> tab = queryTab(id);
    if (!tab)
        return;
    QList<QueryTab> tabs = m_queryTabs;
    for (QueryTab &each : tabs) {
        if (each.id == id)
            each.text = text;
    }
    setQueryTabs(tabs);
}
