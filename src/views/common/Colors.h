#pragma once

#include <QColor>

// The colour made `alpha` times as opaque as it is, as palette colours are faded for secondary
// text, fills and strokes; an opaque colour ends with exactly `alpha`.
inline QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}
