/*
 * Computes the connection screen's colours by taking a palette role and scaling its opacity, with
 * fixed colour pairs for success and failure. Text, accent and separator colours read the Active
 * group, so they do not change when the window loses focus.
 */
#include "views/connection/ConnectionStyle.h"

#include "views/common/Fonts.h"
#include "views/common/Colors.h"

namespace ConnectionStyle {

QColor withOpacity(QColor color, qreal opacity)
{
    return withAlpha(color, opacity);
}

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so the window background counts as dark in the lower half.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor accent(const QPalette &palette, qreal opacity)
{
    return withOpacity(palette.color(QPalette::Active, QPalette::Highlight), opacity);
}

QColor primaryText(const QPalette &palette, qreal opacity)
{
    return withOpacity(palette.color(QPalette::Active, QPalette::WindowText), opacity);
}

QColor secondaryText(const QPalette &palette, qreal opacity)
{
    // The caller's opacity scales the base of 0.6: passing 0.35 gives 0.21.
    return withOpacity(palette.color(QPalette::Active, QPalette::WindowText), 0.6 * opacity);
}

QColor separator(const QPalette &palette, qreal opacity)
{
    return withOpacity(palette.color(QPalette::Active, QPalette::WindowText), (isDark(palette) ? 0.2 : 0.16) * opacity);
}

QColor controlBackground(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Base);
}

QColor success(const QPalette &palette)
{
    return isDark(palette) ? QColor(0x32, 0xD7, 0x4B) : QColor(0x1E, 0x8E, 0x3E);
}

QColor failure(const QPalette &palette)
{
    return isDark(palette) ? QColor(0xFF, 0x45, 0x3A) : QColor(0xD7, 0x00, 0x15);
}

QFont font(const QFont &base, int pixelSize, QFont::Weight weight)
{
    return sizedFont(base, pixelSize, weight);
}

QString rgba(const QColor &color)
{
    // QString::number() writes a decimal point whatever the locale, which a style sheet needs.
    // Black at 0.2 becomes "rgba(0, 0, 0, 0.200)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

} // namespace ConnectionStyle
