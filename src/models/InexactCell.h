#pragma once

#include <QString>

// What a page knows of a cell whose text does not name the stored value: a BLOB shown as its
// placeholder, text holding a NUL or bytes that are not UTF-8 (shown cut or replaced), the text
// "NULL" (which a condition built from the cell text alone would take for SQL NULL), or text of
// which only the start was read. Cells shown exactly
// have no entry, so a page keeps these only for the few cells that need them.
struct InexactCell {
    bool isBlob = false;
    bool isCut = false; // only the start of the value was read; the text shows that start
    // The SQL literal of the stored value, CAST(X'…' AS TEXT), X'…' or 'NULL'; empty when the
    // value was too big to keep with the page.
    QString literal;

    friend bool operator==(const InexactCell &, const InexactCell &) = default;
};
