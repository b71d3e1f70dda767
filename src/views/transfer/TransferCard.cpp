/*
 * Lays out a titled card and paints its rounded ground. The constructor puts the heading above an
 * empty body column, which callers fill through body(). Painting copies a ready picture from a
 * cache shared by all cards, and draws one first when none fits.
 */
#include "views/transfer/TransferCard.h"

#include "views/common/Colors.h"
#include "views/transfer/TransferSheetParts.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

TransferCard::TransferCard(const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(3);
    QLabel *titleLabel = TransferSheetParts::label(title, this, 12, true);
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    heading->addWidget(titleLabel);
    QLabel *subtitleLabel = TransferSheetParts::label(subtitle, this, 11);
    subtitleLabel->setWordWrap(true);
    heading->addWidget(subtitleLabel);
    column->addLayout(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    column->addLayout(m_body);
    setAccessibleName(title);
}

// The rounded ground is drawn once per size and colours and then copied: filling a large
// antialiased shape is the costliest part of showing a sheet, and a sheet's cards keep their
// sizes from one showing to the next.
void TransferCard::paintEvent(QPaintEvent *)
{
    const QColor fill = palette().color(QPalette::Base);
    const QColor stroke = withAlpha(palette().color(QPalette::Mid), 0.45);
    const qreal ratio = devicePixelRatioF();
    // Holds what the picture depends on. Anything new that affects the drawing has to join the
    // key, or cards would get a stale picture.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5")
                            .arg(width())
                            .arg(height())
                            .arg(fill.rgba())
                            .arg(stroke.rgba())
                            .arg(ratio);
    static QHash<QString, QPixmap> grounds;
    auto found = grounds.constFind(key);
    if (found == grounds.cend()) {
        // Resizing adds a picture per size, so the cache is emptied once it passes 64, before the
        // new one goes in.
        if (grounds.size() > 64)
            grounds.clear();
        // Sized in device pixels: a 200 by 100 card at ratio 2 gets 400 by 200, while drawing
        // stays in the card's own coordinates.
        QPixmap ground(size() * ratio);
        ground.setDevicePixelRatio(ratio);
        ground.fill(Qt::transparent);
        QPainter painter(&ground);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the card.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(path, fill);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(path);
        painter.end();
        found = grounds.insert(key, ground);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, *found);
}
