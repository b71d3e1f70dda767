#pragma once

#include "models/SidebarItem.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The sidebar's multi-selection, as identity texts, and the anchor that a Shift-click extends
// from. It serves the dump of several tables and is kept apart from the open item, which is the
// view model's.
class SidebarSelection {
public:
    const QSet<QString> &ids() const { return m_ids; }
    const std::optional<QString> &anchor() const { return m_anchor; }
    bool contains(const QString &id) const { return m_ids.contains(id); }

    void set(const QSet<QString> &ids, const std::optional<QString> &anchor);
    // A Shift-click: the listed rows from the anchor to the clicked row. Without an anchor the
    // range starts at the open item, else at the clicked row; the stored anchor stays as it
    // was, also when it was unset. When either end is not listed, the clicked row alone.
    void extend(const QString &clicked, const QList<SidebarItem> &listed, const std::optional<QString> &openID);
    // A Ctrl-click: adds the row or takes it out, and makes it the anchor. True when added.
    bool toggle(const QString &id);
    // The listed items in the selection, in listed order.
    QList<SidebarItem> selectedAmong(const QList<SidebarItem> &listed) const;

private:
    QSet<QString> m_ids;
    std::optional<QString> m_anchor;
};
