#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QRectF;

// Icons and pictures by the names the design uses ("plus", "tablecells", "terminal", …; the
// images "Orrick" and "OrrickHead").

// The desktop theme's icon for the name (its symbolic variant first), else our own drawing, so
// a desktop without an icon theme shows every symbol too.
QIcon themeIcon(const QString &designName);

// The design names themeIcon and symbolPixmap know, each with a drawing of its own.
QStringList themeIconNames();

// A one-colour glyph for places that colour their symbol like text: the theme's symbolic
// icon or our own drawing (never a full-colour theme icon), painted in `color`, sized in
// device-independent pixels and rendered at `devicePixelRatio`.
QPixmap symbolPixmap(const QString &designName, QSize size, const QColor &color, qreal devicePixelRatio);

// The symbol on a badge of its own colour: a `size` square with corners of `cornerRadius`,
// filled with `color` at 10 % opacity, and the glyph `glyphSize` across in `color` at its
// centre (sizes in device-independent pixels).
QPixmap badgePixmap(const QString &designName, int size, qreal cornerRadius, int glyphSize, const QColor &color,
                    qreal devicePixelRatio);

// The named picture drawn from its SVG, aspect-fit inside `bounds` (device-independent
// pixels) at the device pixel ratio given, or the application's when 0. A null pixmap for
// an unknown name.
QPixmap namedImage(const QString &name, QSize bounds, qreal devicePixelRatio = 0);

// Our own one-colour glyphs are drawn on a 16 × 16 grid. Paints such a drawing centred in
// `bounds`, scaled to fit, antialiased; the painter's state is kept.
void paintGlyph(QPainter *painter, const QRectF &bounds, const std::function<void(QPainter &)> &draw);

// Such a drawing as a square pixmap of `size` device-independent pixels at `devicePixelRatio`.
QPixmap glyphGridPixmap(int size, qreal devicePixelRatio, const std::function<void(QPainter &)> &draw);
