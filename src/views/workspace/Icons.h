#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Icons and pictures by the names the design uses ("plus", "tablecells", "terminal",
// "square.grid.3x2", "xmark", "gearshape"; the images "Orrick" and "OrrickHead").

// The desktop theme's icon for the name (its symbolic variant first), else our own drawing.
QIcon themeIcon(const QString &designName);

// A one-colour glyph for places that colour their symbol like text: the theme's symbolic
// icon or our own drawing (never a full-colour theme icon), painted in `color`, sized in
// device-independent pixels and rendered at `devicePixelRatio`.
QPixmap symbolPixmap(const QString &designName, QSize size, const QColor &color, qreal devicePixelRatio);

// The named picture drawn from its SVG, aspect-fit inside `bounds` (device-independent
// pixels) at the device pixel ratio given, or the application's when 0. A null pixmap for
// an unknown name.
QPixmap namedImage(const QString &name, QSize bounds, qreal devicePixelRatio = 0);
