#pragma once

#include "models/SavedConnection.h"

#include <QWidget>

#include <memory>
#include <optional>

class QMimeData;
class QToolButton;

// One element of the saved-connections list: a group header, the Ungrouped header, the
// placeholder of an empty group, or a saved connection. Its texts are painted as plain text;
// screen readers get them as the row's accessible name and description.
class SavedConnectionRow : public QWidget {
    Q_OBJECT

public:
    enum class Kind { groupHeader, ungroupedHeader, placeholder, connection };

    static SavedConnectionRow *makeGroupHeader(const QString &group, int count, QWidget *parent = nullptr);
    static SavedConnectionRow *makeUngroupedHeader(int count, QWidget *parent = nullptr);
    static SavedConnectionRow *makePlaceholder(const QString &group, QWidget *parent = nullptr);
    static SavedConnectionRow *makeConnection(const SavedConnection &connection, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The group a header or placeholder stands for.
    QString group() const { return m_group; }
    const std::optional<SavedConnection> &connection() const { return m_connection; }
    int count() const { return m_count; }

    // Where a drop on this row goes: a group, or nothing for the ungrouped section.
    std::optional<QString> targetGroup() const;
    QString dropID() const;
    // What dragging the row carries; nothing for the Ungrouped header and for placeholders,
    // which cannot be dragged.
    std::unique_ptr<QMimeData> dragPayload() const;

    QString title() const;
    QString subtitle() const;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setDropHighlighted(bool highlighted);

    // The trash button of a group header and of the selected connection; null otherwise.
    QToolButton *deleteButton() const { return m_deleteButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void activated();
    void menuRequested(const QPoint &globalPosition);
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SavedConnectionRow(Kind kind, QWidget *parent);
    QMargins outerMargins() const;
    QMargins innerPadding() const;
    QRectF backgroundRect() const;
    void updateDeleteButton();
    void updateAccessibleTexts();
    void refreshDeleteIcon();

    Kind m_kind;
    QString m_group;
    std::optional<SavedConnection> m_connection;
    int m_count = 0;
    bool m_selected = false;
    bool m_dropHighlighted = false;
    QToolButton *m_deleteButton = nullptr;
    std::optional<QPoint> m_pressPosition;
};
