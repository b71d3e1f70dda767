/*
 * Decodes with QString::fromUtf8 unless the bytes begin with EF BB BF, where a stateless decoder
 * keeps that mark as a character.
 */
#include "models/Utf8Text.h"

#include <QStringDecoder>

QString textFromUtf8(QByteArrayView bytes)
{
    const bool leadingMark = bytes.size() >= 3 && bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3));
    if (!leadingMark)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
