/*
 * Guesses the byte order of UTF-16 text by counting NULs separately at even and odd offsets of a
 * leading sample.
 */
#include "models/Utf16Order.h"

#include <algorithm>

namespace {

constexpr qsizetype nulPatternSampleBytes = 4096;

} // namespace

Utf16Order utf16OrderFromNulPattern(const QByteArray &bytes)
{
    // Clearing the lowest bit drops an unpaired last byte, so bytes[i + 1] stays in range.
    const qsizetype sample = std::min(bytes.size(), nulPatternSampleBytes) & ~qsizetype(1);
    const qsizetype pairs = sample / 2;
    if (pairs == 0)
        return Utf16Order::none;
    qsizetype zeroEven = 0;
    qsizetype zeroOdd = 0;
    for (qsizetype i = 0; i < sample; i += 2) {
        zeroEven += bytes[i] == 0;
        zeroOdd += bytes[i + 1] == 0;
    }
    // Data that is all NULs ties and gives none.
    if (zeroOdd * 2 > pairs && zeroOdd > zeroEven)
        return Utf16Order::littleEndian;
    if (zeroEven * 2 > pairs && zeroEven > zeroOdd)
        return Utf16Order::bigEndian;
    return Utf16Order::none;
}
