#pragma once

#include "models/StoredValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The storage class of a value a grid shows, one byte per cell: a cell's text alone cannot
// tell the integer 3 from the text '3', nor SQL NULL from the text 'NULL'. A row's kinds are a
// QByteArray of these bytes, one per column, and rows of the same kinds share one array, so a
// page or a result of many rows grows by little more than a pointer a row.
enum class CellKind : char { null = 'n', integer = 'i', real = 'r', text = 't', blob = 'b' };

namespace CellKinds {

// The byte of a text cell whose text is not the stored value: it holds a NUL (the text ends
// there) or bytes that are not UTF-8 (shown as U+FFFD). It reads as text; whoever would write the
// value from the cell's text must not, for that would store a changed value.
inline constexpr char shownInexactly = 'x';

inline CellKind of(StoredValue::Type type)
{
    switch (type) {
    case StoredValue::Type::null: return CellKind::null;
    case StoredValue::Type::integer: return CellKind::integer;
    case StoredValue::Type::real: return CellKind::real;
    case StoredValue::Type::text: return CellKind::text;
    case StoredValue::Type::blob: return CellKind::blob;
    }
    return CellKind::text;
}

// The kind at `column` of a row's kinds; none for a row read without kinds or a byte that
// names no kind.
inline std::optional<CellKind> at(QByteArrayView kinds, qsizetype column)
{
    if (column < 0 || column >= kinds.size())
        return std::nullopt;
    switch (const char byte = kinds.at(column)) {
    case 'n': case 'i': case 'r': case 't': case 'b': return CellKind(byte);
    case shownInexactly: return CellKind::text;
    default: return std::nullopt;
    }
}

// Whether the cell at `column` is text its text does not name (see shownInexactly).
inline bool isShownInexactly(QByteArrayView kinds, qsizetype column)
{
    return column >= 0 && column < kinds.size() && kinds.at(column) == shownInexactly;
}

// The kind of a cell of rows whose kinds run parallel to them; none where they are not known.
inline std::optional<CellKind> at(const QList<QByteArray> &kinds, qsizetype row, qsizetype column)
{
    return row >= 0 && row < kinds.size() ? at(kinds.at(row), column) : std::nullopt;
}

inline bool isNumber(std::optional<CellKind> kind)
{
    return kind == CellKind::integer || kind == CellKind::real;
}

// Appends a row's kinds, sharing the previous row's array when they are the same.
inline void appendShared(QList<QByteArray> &kinds, QByteArray row)
{
    if (!kinds.isEmpty() && kinds.constLast() == row)
        kinds.append(kinds.constLast());
    else
        kinds.append(std::move(row));
}

// Sets one cell's kind after a write; a kind that does not follow from the write is left
// unknown, so the cell is read by its text alone until its rows are read again.
inline void set(QList<QByteArray> &kinds, qsizetype row, qsizetype column, std::optional<CellKind> kind)
{
    if (row < 0 || row >= kinds.size() || column < 0 || column >= kinds.at(row).size())
        return;
    kinds[row][column] = kind ? char(*kind) : '?';
}

} // namespace CellKinds
