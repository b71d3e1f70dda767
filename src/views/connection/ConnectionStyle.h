#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// Colours and fonts of the connection screen, from the palette so light and dark themes
// both work. Sizes are in device-independent pixels.
namespace ConnectionStyle {

bool isDark(const QPalette &palette);
QColor accent(const QPalette &palette, qreal opacity = 1);
QColor secondaryText(const QPalette &palette, qreal opacity = 1);
QColor primaryText(const QPalette &palette, qreal opacity = 1);
QColor separator(const QPalette &palette, qreal opacity = 1);
// The background of input fields.
QColor controlBackground(const QPalette &palette);
QColor success(const QPalette &palette);
QColor failure(const QPalette &palette);

QFont font(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal);
// The text styles the screen uses.
inline QFont caption(const QFont &base, QFont::Weight weight = QFont::Normal) { return font(base, 10, weight); }
inline QFont footnote(const QFont &base) { return font(base, 11); }
inline QFont subheadline(const QFont &base) { return font(base, 12); }
inline QFont callout(const QFont &base) { return font(base, 12); }
inline QFont headline(const QFont &base) { return font(base, 13, QFont::DemiBold); }

QColor withOpacity(QColor color, qreal opacity);
// The colour as a style sheet's rgba() value.
QString rgba(const QColor &color);

} // namespace ConnectionStyle
