#pragma once

#include <QHash>
#include <QString>

#include <utility>

// The text the data grids copy for a selection of cells: the smallest rectangle that holds
// them, a line for each row and a tab between cells, a cell inside the rectangle but outside
// the selection copied as nothing. Values go as stored, unquoted: a tab or a line break inside
// one is copied as it stands, so a paste gets the value itself.
namespace CellRectangleText {

// `cells` maps (row, column) to the stored text of that cell; none gives an empty text.
QString tabSeparated(const QHash<std::pair<int, int>, QString> &cells);

} // namespace CellRectangleText
