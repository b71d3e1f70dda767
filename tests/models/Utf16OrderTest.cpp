#include "models/Utf16Order.h"

#include <gtest/gtest.h>

TEST(Utf16Order, NulPatternNamesTheByteOrder)
{
    const struct {
        QByteArray bytes;
        Utf16Order expected;
    } cases[] = {
        {QByteArray(), Utf16Order::none},
        {QByteArray("a", 1), Utf16Order::none},
        {QByteArray("a\0b\0c\0", 6), Utf16Order::littleEndian},
        {QByteArray("\0a\0b\0c", 6), Utf16Order::bigEndian},
        {QByteArray("abcdef"), Utf16Order::none},
        // Half the pairs with a NUL is not a majority.
        {QByteArray("a\0bc", 4), Utf16Order::none},
        // NULs on both sides equally say nothing about the order.
        {QByteArray("\0\0\0\0", 4), Utf16Order::none},
        // A dangling odd byte is left out of the pairs.
        {QByteArray("a\0b\0c", 5), Utf16Order::littleEndian},
        // Only the first 4096 bytes count: 8-bit text there outweighs UTF-16 after it.
        {QByteArray(4096, 'x') + QByteArray(8192, '\0'), Utf16Order::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf16OrderFromNulPattern(c.bytes), c.expected) << c.bytes.toHex().constData();
}
