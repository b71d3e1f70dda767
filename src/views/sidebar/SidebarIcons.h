#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The sidebar's small pictures, drawn as vector shapes in a colour the caller picks from the
// palette, so they follow light and dark themes and need no icon theme on the desktop.
namespace SidebarIcons {

enum class Glyph { table, view, magnifier, plus, drive, box };

// Draws the glyph centred in `bounds`, scaled to fit.
void paint(QPainter *painter, Glyph glyph, const QRectF &bounds, const QColor &color);

// The glyph as an icon of `size` logical pixels (drawn at twice the resolution).
QIcon icon(Glyph glyph, const QColor &color, int size);

} // namespace SidebarIcons
