/*
 * Derives paging state and per-cell facts from the fields of one loaded page, changing none of
 * them. The paging answers trust totalRows only while totalRowsExact is set.
 */
#include "models/TableData.h"

#include <algorithm>
#include <cmath>

bool TableData::hasNextPage() const
{
    if (!totalRowsExact)
        return hasMoreRowsHint;
    // 250 rows at 100 a page give ceil(2.5) = 3 pages, so zero-based page 1 has a successor and
    // page 2 does not.
    const double pages = std::ceil(static_cast<double>(totalRows) / std::max(pageSize, 1));
    if (pages <= 1)
        return false;
    return page < pages - 1;
}

QString TableData::rangeLabel() const
{
    static const QString emptyLabel = QStringLiteral("Rows 0 - 0 of 0");
    if (rows.isEmpty())
        return emptyLabel;
    const qint64 first = qint64(page) * pageSize + 1;
    qint64 last = qint64(page) * pageSize + rows.size();
    if (!totalRowsExact)
        return QStringLiteral("Rows %1 - %2").arg(first).arg(last);
    // The exact total can be smaller than the loaded rows imply; if it ends before this page
    // starts, the empty label is used.
    last = std::min(last, totalRows);
    if (last < first)
        return emptyLabel;
    return QStringLiteral("Rows %1 - %2 of %3").arg(first).arg(last).arg(totalRows);
}

// The pointer refers into inexactCells, so it must not outlive a change to that list.
const InexactCell *TableData::inexactCell(int row, int column) const
{
    if (row < 0 || row >= inexactCells.size())
        return nullptr;
    const QHash<int, InexactCell> &cells = inexactCells.at(row);
    const auto found = cells.constFind(column);
    return found == cells.cend() ? nullptr : &found.value();
}

bool TableData::isCut(int row, int column) const
{
    const InexactCell *cell = inexactCell(row, column);
    return cell && cell->isCut;
}

bool TableData::isBlob(int row, int column) const
{
    const InexactCell *cell = inexactCell(row, column);
    return cell && cell->isBlob;
}

QList<QByteArray> TableData::cellKindsOf(const QList<int> &rowIndexes) const
{
    QList<QByteArray> kinds;
    for (const int row : rowIndexes) {
        // Tested against rows, not cellKinds: a row without known kinds still adds an empty entry,
        // which keeps results aligned.
        if (row >= 0 && row < rows.size())
            kinds.append(cellKinds.value(row));
    }
    return kinds;
}

QList<QHash<int, InexactCell>> TableData::inexactCellsOf(const QList<int> &rowIndexes) const
{
    QList<QHash<int, InexactCell>> cells;
    for (const int row : rowIndexes) {
        if (row >= 0 && row < rows.size())
            cells.append(inexactCells.value(row));
    }
    return cells;
}
