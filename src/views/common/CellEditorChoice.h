#pragma once

#include "models/ColumnInfo.h"

#include <optional>

// Which cells of a data grid open the separate value editor instead of an inline edit. A value
// the cell does not show whole would be cut or reshaped by editing it in place, and the values
// of a text or JSON column are prose and documents that want the room; a binary type never
// counts as text, and an autoincrement key is never written from that editor.
namespace CellEditorChoice {

// Whether every value of `column` is edited in the separate editor.
bool isEditorColumn(const ColumnInfo &column);

// Whether a cell opens the separate editor: `shownWhole` tells whether the grid shows the
// cell's whole stored value, and `column` is its column where the grid may write it.
bool opensEditor(bool shownWhole, const std::optional<ColumnInfo> &column);

} // namespace CellEditorChoice
