#pragma once

#include <QByteArray>

// The byte order of UTF-16 text, or none when the bytes show no sign of being UTF-16.
enum class Utf16Order { none, littleEndian, bigEndian };

// UTF-16 text of mostly ASCII characters has a NUL in one byte of most pairs: the odd byte for
// little-endian, the even byte for big-endian; 8-bit text has almost no NULs at all. Looks at
// the first 4096 bytes only, enough to see the pattern at no cost on large files.
Utf16Order utf16OrderFromNulPattern(const QByteArray &bytes);
