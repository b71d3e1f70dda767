#pragma once

#include <QFont>

// The widget's font at a size in device-independent pixels, so text keeps its size beside the
// drawn parts whatever point size the desktop sets.
inline QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
