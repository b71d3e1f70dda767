/*
 * Picks the separate editor from a column's declared type or from a value that is not shown whole.
 */
#include "views/common/CellEditorChoice.h"

#include "sql/RowLocator.h"

bool CellEditorChoice::isEditorColumn(const ColumnInfo &column)
{
    // Matching part of the lowercased type lets TINYTEXT and jsonb count too.
    const QString type = column.type.toLower();
    if (!type.contains(QLatin1String("text")) && !type.contains(QLatin1String("json")))
        return false;
    return !column.isBinaryType() && !RowLocator::isAutoincrement(column);
}

bool CellEditorChoice::opensEditor(bool shownWhole, const std::optional<ColumnInfo> &column)
{
    return !shownWhole || (column && isEditorColumn(*column));
}
