/*
 * Finds the bounds of the given cells in one pass, then walks that rectangle row by row.
 */
#include "views/common/CellRectangleText.h"

#include <QStringList>

#include <algorithm>

QString CellRectangleText::tabSeparated(const QHash<std::pair<int, int>, QString> &cells)
{
    if (cells.isEmpty())
        return QString();
    // The hash has no order, so whichever key comes first seeds the bounds.
    const std::pair<int, int> first = cells.cbegin().key();
    int top = first.first, bottom = top, left = first.second, right = left;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        top = std::min(top, it.key().first);
        bottom = std::max(bottom, it.key().first);
        left = std::min(left, it.key().second);
        right = std::max(right, it.key().second);
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList line;
        // With "a" at (0, 0) and "b" at (1, 1), the lines are "a" and a tab, then a tab and "b".
        for (int column = left; column <= right; ++column)
            line.append(cells.value({row, column}));
        lines.append(line.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}
