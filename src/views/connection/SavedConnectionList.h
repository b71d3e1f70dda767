#pragma once

#include "models/SavedConnection.h"
#include "views/connection/ConnectionDrag.h"

#include <QList>
#include <QScrollArea>
#include <QStringList>

#include <optional>

class QMimeData;
class QVBoxLayout;
class SavedConnectionRow;

// The scrolling list of the connection screen: one section per group in stored order, then
// the ungrouped connections (under an "Ungrouped" header once any group exists). Rows and
// group headers can be dragged onto one another within this list only; what a drop means is
// left to the owner.
class SavedConnectionList : public QScrollArea {
    Q_OBJECT

public:
    explicit SavedConnectionList(QWidget *parent = nullptr);

    // Rebuilds the rows when the lists differ from those shown.
    void setContent(const QList<SavedConnection> &connections, const QStringList &groups);
    void setSelectedConnection(const std::optional<QUuid> &id);

    QList<SavedConnectionRow *> rows() const { return m_rows; }
    SavedConnectionRow *connectionRow(const QUuid &id) const;
    SavedConnectionRow *groupHeader(const QString &group) const;
    SavedConnectionRow *ungroupedHeader() const;
    SavedConnectionRow *placeholder(const QString &group) const;

    // The drop id of the element a drag is over, for its highlight.
    std::optional<QString> hoveredDropTarget() const { return m_hoveredDropTarget; }
    void setHoveredDropTarget(const std::optional<QString> &dropID);

    // Only the list's own payloads, dragged from one of its own rows, are taken.
    bool acceptsDrag(const QMimeData *data, const QObject *source) const;
    // Reports the payload against the target's group; false when refused.
    bool drop(const QMimeData *data, const QObject *source, const SavedConnectionRow *target);

signals:
    void connectionClicked(const SavedConnection &connection);
    void connectionActivated(const SavedConnection &connection);
    void connectionMenuRequested(const SavedConnection &connection, const QPoint &globalPosition);
    void connectionDeleteRequested(const SavedConnection &connection);
    void groupDeleteRequested(const QString &group);
    void payloadDropped(const ConnectionDrag::Payload &payload, const std::optional<QString> &targetGroup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void addRow(SavedConnectionRow *row);
    SavedConnectionRow *rowAt(const QPoint &contentPosition) const;
    QString rowKey(const SavedConnectionRow *row) const;

    QWidget *m_content;
    QVBoxLayout *m_layout;
    QList<SavedConnectionRow *> m_rows;
    QList<SavedConnection> m_connections;
    QStringList m_groups;
    bool m_hasContent = false;
    std::optional<QUuid> m_selectedID;
    std::optional<QString> m_hoveredDropTarget;
};
