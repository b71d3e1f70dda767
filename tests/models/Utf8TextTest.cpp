#include "models/Utf8Text.h"

#include <gtest/gtest.h>

// A cell's text comes back as its bytes: a U+FEFF is a character of the value wherever it stands,
// and only bytes that are not UTF-8 change (to U+FFFD, as every other reader shows them).
TEST(Utf8Text, KeepsEveryCharacterOfTheStoredBytes)
{
    const struct {
        QByteArray bytes;
        QByteArray expectedUtf8;
    } cases[] = {
        {QByteArray(), QByteArray()},
        {QByteArray("ab"), QByteArray("ab")},
        {QByteArray("\xEF\xBB\xBF" "ab"), QByteArray("\xEF\xBB\xBF" "ab")},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF")},
        {QByteArray("\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF")},
        {QByteArray("a\xEF\xBB\xBF" "b"), QByteArray("a\xEF\xBB\xBF" "b")},
        {QByteArray("\xEF\xBB\xBF\xFF" "A"), QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD" "A")},
        {QByteArray("\xEF\xBB"), QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textFromUtf8(c.bytes).toUtf8().toHex(), c.expectedUtf8.toHex()) << c.bytes.toHex().constData();
}
