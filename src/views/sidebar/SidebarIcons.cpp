/*
 * Draws the sidebar's glyphs as vector shapes with QPainter, in one colour per call. paint() and
 * icon() both wrap the same draw() switch in a lambda: paint() passes it to paintGlyph with the
 * caller's painter, icon() passes it to glyphGridPixmap and turns the result into a QIcon. Each
 * shape function sets the pen it needs, and a brush before any closed shape, so no shape relies on
 * what was drawn before it.
 */
#include "views/sidebar/SidebarIcons.h"

#include "views/common/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace SidebarIcons {

namespace {

// Every glyph is drawn on the 16 × 16 grid of paintGlyph.
void drawTable(QPainter *p, const QColor &color)
{
    QPen pen(color, 1.4);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    p->drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
    p->drawLine(QPointF(1.5, 9.8), QPointF(14.5, 9.8));
    p->drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
}

void drawView(QPainter *p, const QColor &color)
{
    QPen pen(color, 1.4);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // A quadratic curve goes only halfway to its control point: with the ends at y 8 and the
    // control at 0.5, the upper lid peaks at (8 + 2 * 0.5 + 8) / 4 = 4.25, and the lower one at
    // 11.75.
    QPainterPath eye;
    eye.moveTo(1, 8);
    eye.quadTo(8, 0.5, 15, 8);
    eye.quadTo(8, 15.5, 1, 8);
    p->drawPath(eye);
    // The pupil is filled without a pen, as a stroke would widen it by half the pen's width.
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawEllipse(QPointF(8, 8), 2.4, 2.4);
}

void drawMagnifier(QPainter *p, const QColor &color)
{
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(QPointF(6.8, 6.8), 4.6, 4.6);
    // The handle starts on the lens's rim: at 45 degrees the circle passes through 6.8 + 4.6 *
    // 0.707, about 10.05.
    p->drawLine(QPointF(10.2, 10.2), QPointF(14.5, 14.5));
}

void drawPlus(QPainter *p, const QColor &color)
{
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    p->setPen(pen);
    p->drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    p->drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
}

void drawDrive(QPainter *p, const QColor &color)
{
    QPen pen(color, 1.1);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(1.5, 5, 13, 6.5), 1.8, 1.8);
    p->drawLine(QPointF(2.2, 5.6), QPointF(4, 2.5));
    p->drawLine(QPointF(13.8, 5.6), QPointF(12, 2.5));
    p->drawLine(QPointF(4, 2.5), QPointF(12, 2.5));
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawEllipse(QPointF(12, 8.25), 0.9, 0.9);
}

void drawBox(QPainter *p, const QColor &color)
{
    QPen pen(color, 1.1);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    QPainterPath box;
    box.moveTo(8, 1.5);
    box.lineTo(14.5, 4.5);
    box.lineTo(14.5, 11.5);
    box.lineTo(8, 14.5);
    box.lineTo(1.5, 11.5);
    box.lineTo(1.5, 4.5);
    box.closeSubpath();
    p->drawPath(box);
    p->drawLine(QPointF(1.5, 4.5), QPointF(8, 7.5));
    p->drawLine(QPointF(14.5, 4.5), QPointF(8, 7.5));
    p->drawLine(QPointF(8, 7.5), QPointF(8, 14.5));
    p->drawLine(QPointF(4.75, 3), QPointF(11.25, 6));
}

void draw(QPainter &p, Glyph glyph, const QColor &color)
{
    switch (glyph) {
    case Glyph::table: drawTable(&p, color); break;
    case Glyph::view: drawView(&p, color); break;
    case Glyph::magnifier: drawMagnifier(&p, color); break;
    case Glyph::plus: drawPlus(&p, color); break;
    case Glyph::drive: drawDrive(&p, color); break;
    case Glyph::box: drawBox(&p, color); break;
    }
}

} // namespace

void paint(QPainter *painter, Glyph glyph, const QRectF &bounds, const QColor &color)
{
    // The lambda holds the colour by reference, so it must not be kept beyond this call.
    paintGlyph(painter, bounds, [glyph, &color](QPainter &p) { draw(p, glyph, color); });
}

QIcon icon(Glyph glyph, const QColor &color, int size)
{
    return QIcon(glyphGridPixmap(size, 2, [glyph, &color](QPainter &p) { draw(p, glyph, color); }));
}

} // namespace SidebarIcons
