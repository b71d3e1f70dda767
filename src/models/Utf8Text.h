#pragma once

#include <QByteArrayView>
#include <QString>

// Text from the engine or the remote helper, decoded as stored. QString::fromUtf8 and Qt's JSON
// reader take a leading U+FEFF for a byte-order mark and drop it; in a cell it is a character of
// the value, so it is kept. Bytes that are not UTF-8 become U+FFFD, as with fromUtf8.
QString textFromUtf8(QByteArrayView bytes);
