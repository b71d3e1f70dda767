/*
 * Paints the connection form's surfaces directly with QPainter, reading the palette anew on each
 * paint. FormArea draws the shadow from the geometry of the card it points to, and the card then
 * paints its own panel over the middle of it.
 */
#include "views/connection/ConnectionSurfaces.h"

#include "views/connection/ConnectionStyle.h"

#include <QPainter>

#include <utility>

using namespace ConnectionStyle;

namespace ConnectionSurfaces {

void FormArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The pointer starts out null, and a hidden card must leave no shadow behind.
    if (!card || !card->isVisible())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = QRectF(card->geometry()).translated(0, 8);
    // A blurred shadow of black at 5 %, built from widening translucent outlines.
    constexpr int steps = 9;
    // Goes from the widest shape to the narrowest. The first pass grows the card by 9 on each side
    // with radius 25, the last by 1 with radius 17. Each has an alpha of 2 out of 255, so the tint
    // builds up towards the card, where all nine overlap.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = 18.0 * i / steps;
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.05 / steps * 1.6)));
        painter.drawRoundedRect(base.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), 16 + spread / 2,
                                16 + spread / 2);
    }
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(separator(palette()), 1));
    painter.setBrush(palette().color(QPalette::Window));
    // The half-pixel inset puts the centre of the 1-pixel pen on pixel centres; on the bare edge,
    // half the outline would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(separator(palette()), 1));
    painter.setBrush(controlBackground(palette()));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

Divider::Divider(QWidget *parent, Qt::Orientation orientation) : QWidget(parent)
{
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), separator(palette()));
}

ColorDotButton::ColorDotButton(std::function<QColor()> color, QWidget *parent)
    : QToolButton(parent), m_color(std::move(color))
{
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
}

void ColorDotButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(2, 2, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.08)));
    painter.drawEllipse(dot.translated(0, 1));
    // The colour is fetched on each paint, so a repaint is enough to show a new one. The function
    // must not be empty, as calling an empty std::function throws.
    painter.setBrush(m_color());
    painter.drawEllipse(dot);
    // Without clearing the brush, the ellipses below would be filled too and cover the white ring.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.7)), 2));
    painter.drawEllipse(dot.adjusted(2, 2, -2, -2));
    painter.setPen(QPen(secondaryText(palette(), 0.35), 1));
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        painter.setPen(QPen(accent(palette()), 1.5));
        // The inset is half the pen's width, so the focus ring stays inside the 22-pixel button,
        // in the margin of 2 around the dot.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

} // namespace ConnectionSurfaces
