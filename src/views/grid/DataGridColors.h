#pragma once

#include <QColor>
#include <QPalette>

// Text and line colours of the grid, taken from the palette so light and dark themes both work.
namespace DataGridColors {

// Row numbers: the palette's placeholder colour, a step back from the cell texts.
inline QColor secondaryText(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

// "NULL" cells: the text colour at 30 % opacity, fainter than the row numbers.
inline QColor tertiaryText(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(color.alphaF() * 0.3f);
    return color;
}

// The vertical lines between columns.
inline QColor gridLine(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    constexpr float share = 0.15f;
    return QColor::fromRgbF(base.redF() + (text.redF() - base.redF()) * share,
                            base.greenF() + (text.greenF() - base.greenF()) * share,
                            base.blueF() + (text.blueF() - base.blueF()) * share);
}

} // namespace DataGridColors
