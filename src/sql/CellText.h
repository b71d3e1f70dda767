#pragma once

#include "models/CellKind.h"
#include "models/StoredValue.h"

#include <QString>

struct sqlite3_stmt;

// The one text form of a value everywhere in the application (grid, editors, exports).
namespace CellText {

// Shortest round-trip digits laid out as Python 3's repr of a float does, so local cells read
// exactly like cells from the remote helper: 3.0, 0.1, 1234.5, 1e+16, 1.5e-07, inf, nan.
QString fromReal(double value);

// "<BLOB n bytes>"
QString blobPlaceholder(qint64 byteCount);

// Column `index` of the current row of `statement`.
QString fromColumn(sqlite3_stmt *statement, int index);

// The storage class of column `index` of the current row of `statement`.
CellKind kindOf(sqlite3_stmt *statement, int index);

// The kind's byte, CellKinds::shownInexactly for text that fromColumn cannot show as stored.
char kindByteOf(sqlite3_stmt *statement, int index);

// The same text of a value read elsewhere (a remote file, a whole cell).
QString fromStored(const StoredValue &value);

// The value of column `index` of the current row of `statement`, exactly as stored.
StoredValue storedValue(sqlite3_stmt *statement, int index);

} // namespace CellText
