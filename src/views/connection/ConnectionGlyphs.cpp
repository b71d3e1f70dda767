/*
 * Draws each connection symbol as vector strokes and fills on a 16 by 16 grid and renders it to a
 * pixmap or icon. glyphIcon calls glyphPixmap, which passes draw to glyphGridPixmap as the
 * painting step. draw sets a common outline pen first, and the cases change pen, brush or
 * composition mode where they need to. Solid symbols are made by filling a shape and then erasing
 * lines from it.
 */
#include "views/connection/ConnectionGlyphs.h"

#include "views/common/Icons.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Everything is drawn on the 16 × 16 grid of paintGlyph and scaled to the requested size.
void drawFolder(QPainter &p)
{
    // The outline returns to its starting point, (1.5, 12.5), so it needs no closing call. The
    // line at y 6.2 is drawn apart from it, as it crosses the inside.
    QPainterPath path;
    path.moveTo(1.5, 12.5);
    path.lineTo(1.5, 3.5);
    path.quadTo(1.5, 2.5, 2.5, 2.5);
    path.lineTo(5.8, 2.5);
    path.lineTo(7.3, 4.2);
    path.lineTo(13.5, 4.2);
    path.quadTo(14.5, 4.2, 14.5, 5.2);
    path.lineTo(14.5, 12.5);
    path.quadTo(14.5, 13.5, 13.5, 13.5);
    path.lineTo(2.5, 13.5);
    path.quadTo(1.5, 13.5, 1.5, 12.5);
    p.drawPath(path);
    p.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
}

// The half length is measured from the centre along each arm, and the pen's round caps reach a
// little further: a half of 2 at (12, 12) runs from 10 to 14 before the caps.
void drawCross(QPainter &p, QPointF centre, qreal half)
{
    p.drawLine(QPointF(centre.x() - half, centre.y()), QPointF(centre.x() + half, centre.y()));
    p.drawLine(QPointF(centre.x(), centre.y() - half), QPointF(centre.x(), centre.y() + half));
}

// A filled disc with a symbol cut out of it.
void drawCutDisc(QPainter &p, const QColor &color, const std::function<void(QPainter &)> &cut)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    // Clear mode erases what the pen covers, leaving transparent pixels, so the background shows
    // through the symbol in any theme. The pen's black never appears; only its width and shape
    // count. The mode must go back to SourceOver, or later drawing would erase too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPen pen(Qt::black, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    cut(p);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void draw(QPainter &p, ConnectionGlyph glyph, const QColor &color)
{
    // The shared outline pen, with no fill. Cases that need another width or a filled part replace
    // it after this, so a new case starts from these settings.
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ConnectionGlyph::folder:
        drawFolder(p);
        break;
    case ConnectionGlyph::folderPlus:
        // Only the folder is shrunk: its right edge moves from 14.5 to about 12.3. The restore
        // brings back the full grid before the badge is drawn, so the badge's centre and radius
        // are in unscaled units.
        p.save();
        p.scale(0.85, 0.85);
        drawFolder(p);
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The badge spans 8 to 16 on both axes, reaching the grid's corner and covering part of
        // the folder. Its plus is then erased out of it, which also removes any folder line
        // beneath.
        p.drawEllipse(QPointF(12, 12), 4, 4);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap));
        drawCross(p, QPointF(12, 12), 2);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case ConnectionGlyph::tray: {
        p.drawRoundedRect(QRectF(1.5, 3, 13, 10.5), 2, 2);
        QPainterPath notch;
        notch.moveTo(1.5, 8.5);
        notch.lineTo(5, 8.5);
        notch.lineTo(6, 10.5);
        notch.lineTo(10, 10.5);
        notch.lineTo(11, 8.5);
        notch.lineTo(14.5, 8.5);
        p.drawPath(notch);
        break;
    }
    case ConnectionGlyph::plus:
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        drawCross(p, QPointF(8, 8), 5.5);
        break;
    case ConnectionGlyph::plusCircle:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        drawCross(p, QPointF(8, 8), 3.5);
        break;
    case ConnectionGlyph::trash: {
        p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        QPainterPath handle;
        handle.moveTo(6, 4);
        handle.lineTo(6, 2.2);
        handle.lineTo(10, 2.2);
        handle.lineTo(10, 4);
        p.drawPath(handle);
        QPainterPath body;
        body.moveTo(3.8, 4);
        body.lineTo(4.6, 14);
        body.lineTo(11.4, 14);
        body.lineTo(12.2, 4);
        p.drawPath(body);
        p.drawLine(QPointF(6.6, 6.5), QPointF(6.8, 11.5));
        p.drawLine(QPointF(9.4, 6.5), QPointF(9.2, 11.5));
        break;
    }
    case ConnectionGlyph::questionCircle: {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QPainterPath hook;
        hook.moveTo(6, 6.3);
        hook.cubicTo(6, 4.2, 10, 4.2, 10, 6.3);
        hook.cubicTo(10, 7.8, 8, 7.9, 8, 9.6);
        p.drawPath(hook);
        // The dot is filled without an outline, since a 1.4 wide pen would add 0.7 to its radius
        // of 0.95.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(8, 11.6), 0.95, 0.95);
        break;
    }
    case ConnectionGlyph::xmarkCircle:
        drawCutDisc(p, color, [](QPainter &q) {
            q.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            q.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        });
        break;
    case ConnectionGlyph::checkmarkCircle:
        drawCutDisc(p, color, [](QPainter &q) {
            q.drawPolyline(QList<QPointF>{{4.8, 8.3}, {7, 10.5}, {11.2, 5.6}});
        });
        break;
    case ConnectionGlyph::circle:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        break;
    case ConnectionGlyph::checkmark:
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}});
        break;
    case ConnectionGlyph::drive:
        p.drawRoundedRect(QRectF(1.5, 2, 13, 7.5), 2, 2);
        p.setBrush(color);
        p.drawEllipse(QPointF(11.5, 5.75), 0.8, 0.8);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(8, 9.5), QPointF(8, 13.5));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 13.5));
        break;
    case ConnectionGlyph::network:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The narrow ellipse shares the circle's top and bottom, so it reads as two meridians. At
        // y 4.8 the circle spans about 2.3 to 13.7, so the lines from 2.8 to 13.2 end just inside
        // it and their round caps meet the ring.
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(2.8, 4.8), QPointF(13.2, 4.8));
        p.drawLine(QPointF(2.8, 11.2), QPointF(13.2, 11.2));
        break;
    case ConnectionGlyph::chevronUpDown:
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{4.5, 6}, {8, 2.5}, {11.5, 6}});
        p.drawPolyline(QList<QPointF>{{4.5, 10}, {8, 13.5}, {11.5, 10}});
        break;
    }
}

} // namespace

QPixmap glyphPixmap(ConnectionGlyph glyph, const QColor &color, int size, qreal devicePixelRatio)
{
    // The colour is captured by reference, so the painting function must not be kept beyond this
    // call.
    return glyphGridPixmap(size, devicePixelRatio, [glyph, &color](QPainter &p) { draw(p, glyph, color); });
}

QIcon glyphIcon(ConnectionGlyph glyph, const QColor &color, int size)
{
    // QIcon picks between the two pixmaps by the screen's pixel ratio, so a high-density screen
    // need not enlarge the small one.
    QIcon icon;
    icon.addPixmap(glyphPixmap(glyph, color, size, 1));
    icon.addPixmap(glyphPixmap(glyph, color, size, 2));
    return icon;
}
