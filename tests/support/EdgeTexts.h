#pragma once

#include "support/SqliteFile.h"

#include <QString>

// A table of texts at the edges of Unicode, short and long: a leading U+FEFF (row 1), one
// inside (2), U+FDD0 (3), a NUL (4), bytes that are not UTF-8 (5), then the same beyond the
// 2,000 characters a page reads of a text (6 to 9), and plain text (10). Every output that
// writes values is loaded back into the same schema and compared by hex().
namespace EdgeTexts {

// 3,000 letters.
inline QString longLetters() { return QStringLiteral("substr(replace(hex(zeroblob(1500)), '0', 'a'), 1, 3000)"); }

inline QString schema() { return QStringLiteral("CREATE TABLE e(id INTEGER PRIMARY KEY, v TEXT);"); }

inline QString rows()
{
    return QStringLiteral("INSERT INTO e VALUES (1, CAST(X'EFBBBF6162' AS TEXT)), (2, CAST(X'61EFBBBF62' AS TEXT)),"
                          " (3, CAST(X'78EFB79079' AS TEXT)), (4, CAST(X'610062' AS TEXT)),"
                          " (5, CAST(X'FF41' AS TEXT)), (6, CAST(X'EFBBBF' || %1 AS TEXT)),"
                          " (7, %1 || CAST(X'EFB790' AS TEXT) || 'z'), (8, CAST(%1 || X'0062' AS TEXT)),"
                          " (9, CAST(%1 || X'FF41' AS TEXT)), (10, 'plain');")
        .arg(longLetters());
}

// The rows whose text holds a NUL or bytes that are not UTF-8, counted from 1.
inline QList<int> notUtf8Rows() { return {4, 5, 8, 9}; }

inline QString storedRows() { return QStringLiteral("SELECT id, typeof(v), hex(v) FROM e ORDER BY id"); }

// What `statements` store in the new file `path` of the same schema.
inline QList<QStringList> loaded(const QString &path, const QString &statements)
{
    SqliteFile::run(path, schema() + statements);
    return SqliteFile::rows(path, storedRows());
}

} // namespace EdgeTexts
