#pragma once

#include <QByteArray>

// The bytes of a CSV file turned into UTF-8 text. `begin` skips a leading byte-order mark
// without moving the (possibly very large) buffer.
struct CSVDecodedText {
    QByteArray utf8;
    qsizetype begin = 0;
};

// UTF-8 when the bytes are valid UTF-8; otherwise UTF-16, but only with evidence (a byte-order
// mark, or the NUL bytes that UTF-16 text of mostly Latin letters shows on one byte of every
// pair), so that an 8-bit file is refused rather than read as garbage. Throws TindleError
// (code 101) when the bytes are none of these.
CSVDecodedText decodeCSVText(QByteArray bytes);

bool isValidUtf8(const char *data, qsizetype size);
