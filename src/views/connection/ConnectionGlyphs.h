#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The small symbols of the connection screen, drawn in one colour so they follow the
// palette (accent, secondary text) in light and dark themes alike.
enum class ConnectionGlyph {
    folder,
    folderPlus,
    tray,
    plus,
    plusCircle,
    trash,
    questionCircle,
    xmarkCircle,
    checkmarkCircle,
    circle,
    checkmark,
    drive,
    network,
    chevronUpDown,
};

QPixmap glyphPixmap(ConnectionGlyph glyph, const QColor &color, int size, qreal devicePixelRatio = 1);
// With 1x and 2x pixmaps, for buttons.
QIcon glyphIcon(ConnectionGlyph glyph, const QColor &color, int size = 16);
