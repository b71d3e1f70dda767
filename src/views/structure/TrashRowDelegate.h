#pragma once

#include <QStyledItemDelegate>

class QStandardItem;

// Draws one row of the index and trigger lists: a monospaced semibold title with an optional
// badge, a secondary line under it and a trash button at the right end. The rows are painted,
// not built from widgets, so long lists cost only what is visible. Every text is drawn as
// plain text.
class TrashRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 40,
        BadgeRole,
        // The badge of a primary key: yellow and orange instead of the accent colour.
        BadgeStrongRole,
    };

    explicit TrashRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the trash button of a row drawn in `rowRect` lies.
    static QRect trashRect(const QRect &rowRect);
    // Gives `row` the line drawn under its title. A list reads its rows to a screen reader from
    // the model, not from this drawing, so the same line is also the row's accessible description.
    static void setSubtitle(QStandardItem *row, const QString &subtitle);

signals:
    void trashClicked(const QModelIndex &index);
};
