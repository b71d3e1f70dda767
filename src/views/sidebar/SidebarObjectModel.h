#pragma once

#include "models/SidebarItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

// The rows of the sidebar's object list: a "Tables" heading and the tables, then a "Views"
// heading and the views, each list narrowed by the filter text and kept in the view model's
// order. A heading shows only when its section has rows. The rows are computed from the two
// name lists on every change of the lists or the filter; no widget exists per row.
class SidebarObjectModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class RowKind { tablesHeading, viewsHeading, table, view };
    enum Role {
        RowKindRole = Qt::UserRole + 1, // RowKind as int
        ItemIDRole,                     // the item's identity text; empty for headings
        IsCurrentRole,                  // the open item of the workspace
        IsSelectedRole,                 // part of the sidebar's multi-selection
    };

    explicit SidebarObjectModel(QObject *parent = nullptr);

    // The schema the names belong to (none: nothing is listed) and its names.
    void setObjects(const std::optional<QString> &database, const QStringList &tables, const QStringList &views);
    // Keeps the names that contain the text, ignoring case; the empty text keeps all, a text
    // of spaces is a filter like any other.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }
    void setCurrentID(const std::optional<QString> &id);
    void setSelectedIDs(const QSet<QString> &ids);

    std::optional<QString> database() const { return m_database; }
    int filteredTableCount() const { return int(m_shownTables.size()); }
    int filteredViewCount() const { return int(m_shownViews.size()); }
    // The listed items in display order: the filtered tables, then the filtered views.
    QList<SidebarItem> listedItems() const;
    // The item of a row; none for a heading or a row out of range.
    std::optional<SidebarItem> itemAt(int row) const;
    RowKind rowKind(int row) const;
    // The row showing the item with this identity, or -1.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The filter's test: the name contains the text once both are case folded.
    static bool matchesFilter(const QString &name, const QString &filter);

private:
    struct RowRef {
        RowKind kind = RowKind::table;
        int position = -1; // index into the full name list for tables and views
    };
    RowRef rowRef(int row) const;
    QString nameOf(const RowRef &ref) const;
    void refilter();
    // The case-folded names, made when a filter first needs them.
    const QStringList &folded(const QStringList &names, QStringList &cache) const;
    void notifyHighlights();

    std::optional<QString> m_database;
    QStringList m_tables;
    QStringList m_views;
    mutable QStringList m_foldedTables;
    mutable QStringList m_foldedViews;
    QString m_filter;
    QList<int> m_shownTables;
    QList<int> m_shownViews;
    std::optional<QString> m_currentID;
    QSet<QString> m_selectedIDs;
};
