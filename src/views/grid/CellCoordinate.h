#pragma once

#include <QHashFunctions>

// One data cell of the grid: a row index into the rows shown and a data column index into the
// column names (the row-number column never has a coordinate).
struct CellCoordinate {
    int row = 0;
    int col = 0;

    friend bool operator==(const CellCoordinate &, const CellCoordinate &) = default;
};

inline size_t qHash(const CellCoordinate &cell, size_t seed = 0)
{
    return qHashMulti(seed, cell.row, cell.col);
}
