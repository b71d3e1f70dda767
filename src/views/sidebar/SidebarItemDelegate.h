#pragma once

#include <QStyledItemDelegate>

// Paints the sidebar's rows: section headings in small capitals, and table and view rows with
// their marker bar, kind icon and name, highlighted when the row is the open item or part of
// the multi-selection. Every row has the same height, so the list lays out 20,000 rows at once.
class SidebarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
