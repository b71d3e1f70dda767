/*
 * Keeps a set of identity texts and an anchor, which change with each kind of click. set()
 * replaces both, toggle() flips one identity and moves the anchor to it, and extend() replaces the
 * set with a range of the listed items but leaves the anchor, so successive ranges start from the
 * same row.
 */
#include "views/sidebar/SidebarSelection.h"

#include <algorithm>

void SidebarSelection::set(const QSet<QString> &ids, const std::optional<QString> &anchor)
{
    m_ids = ids;
    m_anchor = anchor;
}

void SidebarSelection::extend(const QString &clicked, const QList<SidebarItem> &listed,
                              const std::optional<QString> &openID)
{
    if (listed.isEmpty()) {
        set({clicked}, clicked);
        return;
    }
    const QString anchor = m_anchor ? *m_anchor : openID.value_or(clicked);

    qsizetype anchorAt = -1;
    qsizetype clickedAt = -1;
    for (qsizetype i = 0; i < listed.size() && (anchorAt < 0 || clickedAt < 0); ++i) {
        const QString id = listed.at(i).id();
        if (anchorAt < 0 && id == anchor)
            anchorAt = i;
        if (clickedAt < 0 && id == clicked)
            clickedAt = i;
    }
    if (anchorAt < 0 || clickedAt < 0) {
        set({clicked}, clicked);
        return;
    }
    // The click may lie on either side of the anchor: anchor 4 and click 1 select positions 1 to
    // 4.
    QSet<QString> range;
    for (qsizetype i = std::min(anchorAt, clickedAt); i <= std::max(anchorAt, clickedAt); ++i)
        range.insert(listed.at(i).id());
    m_ids = range;
}

bool SidebarSelection::toggle(const QString &id)
{
    // remove() returns false when the identity was not in the set, which means it has to be added.
    const bool added = !m_ids.remove(id);
    if (added)
        m_ids.insert(id);
    m_anchor = id;
    return added;
}

QList<SidebarItem> SidebarSelection::selectedAmong(const QList<SidebarItem> &listed) const
{
    QList<SidebarItem> items;
    if (m_ids.isEmpty())
        return items;
    for (const SidebarItem &item : listed) {
        if (m_ids.contains(item.id()))
            items.append(item);
    }
    return items;
}
