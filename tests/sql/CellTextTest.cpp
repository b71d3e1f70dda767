/*
 * Fixes the text shown for SQLite values, both for doubles on their own and for columns of a real
 * statement. Doubles are checked against a table of Python-style texts and then with random bit
 * patterns that must read back to the same number. The column test steps one row that mixes nulls,
 * numbers, texts and blobs.
 */
#include "sql/CellText.h"
#include "support/StdText.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {


} // namespace

// Expected texts are what python3 prints for repr() of the same float, so local cells read
// exactly like cells from the remote helper.
TEST(CellTextReal, LaidOutLikePythonRepr)
{
    // Plain notation runs from 0.0001 up to just below 1e16; outside that range an exponent of at
    // least two digits is used, as in 1e-05 and 1e+16.
    const struct {
        double value;
        const char *repr;
    } cases[] = {
        {3.0, "3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1234.5, "1234.5"},
        {1.0 / 3, "0.3333333333333333"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {1e-05, "1e-05"},
        {2.5e-05, "2.5e-05"},
        {1.5e-07, "1.5e-07"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e+16"},
        {1e22, "1e+22"},
        {5e-324, "5e-324"},
        {1.7976931348623157e+308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.repr);
        EXPECT_EQ(s(CellText::fromReal(c.value)), c.repr);
    }
}

TEST(CellTextReal, RandomDoublesReadBackExactlyAndNeverLookLikeIntegers)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const quint64 bits = random.generate64();
        double value;
        // Copying raw bits spreads the values over the whole exponent range, including very small
        // and very large numbers.
        std::memcpy(&value, &bits, sizeof value);
        // NaN never equals itself, and "inf" and "nan" hold neither a point nor an "e", so both
        // checks below would fail.
        if (!std::isfinite(value))
            continue;
        const QByteArray text = CellText::fromReal(value).toLatin1();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(std::strtod(text.constData(), nullptr), value);
        EXPECT_TRUE(text.contains('.') || text.contains('e'));
    }
}

// Column texts straight from a real statement of the engine.
TEST(CellTextColumn, EveryStorageClass)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT NULL, -9223372036854775808, 3, 3.0, 'h\xc3\xa9', 'a' || char(0) || 'b',"
                                 " CAST(x'66ff67' AS TEXT), '', x'010203', zeroblob(0), zeroblob(70000)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const QStringList expected = {
        "NULL", "-9223372036854775808", "3", "3.0", QStringLiteral("h\u00e9"),
        "a", // cut at the NUL
        QStringLiteral("f\ufffdg"), // invalid UTF-8 replaced
        "", "<BLOB 3 bytes>", "<BLOB 0 bytes>", "<BLOB 70000 bytes>",
    };
    // Stops here if the counts differ, since the loop uses the same index for both.
    ASSERT_EQ(sqlite3_column_count(statement), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s(CellText::fromColumn(statement, i)), s(expected.at(i)));
    }
    // The statement must be finalized first, because sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
