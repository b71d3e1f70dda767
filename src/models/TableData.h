#pragma once

#include "models/CellKind.h"
#include "models/InexactCell.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One page of a table's content as the page loader publishes it. No identity or equality.
struct TableData {
    QStringList columns;
    QList<QStringList> rows;
    qint64 totalRows = 0; // under the current filter, as far as it is known
    bool totalRowsExact = false;
    int page = 0; // zero-based
    int pageSize = 100; // always at least 1
    QString filterText;
    std::optional<QString> sortColumn; // absent for the table's natural order
    bool sortAscending = true;
    bool hasMoreRowsHint = false; // the page query saw a row beyond this page
    // By row, the cells (by column position) whose text does not name the stored value; a row
    // beyond this list, or a cell without an entry, is shown exactly.
    QList<QHash<int, InexactCell>> inexactCells;
    // By row, each cell's CellKind byte (CellKind.h); a row beyond this list has none known.
    QList<QByteArray> cellKinds;
    // The rowid of each row, read with the page under `rowidName`; empty when the source has
    // none (views, WITHOUT ROWID tables) or every rowid name is taken by a column.
    QList<qint64> rowids;
    QString rowidName;

    // Whether the paging footer offers a next page.
    bool hasNextPage() const;
    // "Rows 101 - 200 of 1250", or without the total when it is only an estimate.
    QString rangeLabel() const;
    // The cell's entry of inexactCells; none for a cell shown exactly.
    const InexactCell *inexactCell(int row, int column) const;
    // Whether the cell shows only the start of its text, and whether it holds a BLOB.
    bool isCut(int row, int column) const;
    bool isBlob(int row, int column) const;
    // The kinds and the inexact cells of the rows at these indexes, in order, leaving out
    // indexes beyond the page as the page's whole-row reads do.
    QList<QByteArray> cellKindsOf(const QList<int> &rowIndexes) const;
    QList<QHash<int, InexactCell>> inexactCellsOf(const QList<int> &rowIndexes) const;
    // The cell's storage class, when the page knows it.
    std::optional<CellKind> cellKind(int row, int column) const { return CellKinds::at(cellKinds, row, column); }
};
