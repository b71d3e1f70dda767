/*
 * Packs lists of offsets and checks that they read back by index unchanged and compare by content.
 * The packed helper builds each object from start to end, so the tests deal only with finished
 * ones.
 */
#include "models/CSVPackedOffsets.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Appends in list order and calls finish once after the last value, before anything is read or
// compared. An empty list still goes through finish.
CSVPackedOffsets packed(const QList<qsizetype> &values)
{
    CSVPackedOffsets offsets;
    for (qsizetype value : values)
        offsets.append(value);
    offsets.finish();
    return offsets;
}

} // namespace

// Every block stores its values in the bytes its spread needs, up to the full eight for a
// spread beyond 4 GiB: each width reads back, also in a short last block and next to blocks
// of other widths.
TEST(CSVPackedOffsets, ValuesOfEverySpreadReadBack)
{
    constexpr qsizetype largest = std::numeric_limits<qsizetype>::max();
    const auto steps = [](qsizetype first, qsizetype step, qsizetype count) {
        QList<qsizetype> values;
        for (qsizetype i = 0; i < count; ++i)
            values.append(first + i * step);
        return values;
    };
    struct Case {
        const char *name;
        QList<qsizetype> values;
    };
    // The one and two byte cases differ by a single unit: steps(10, 4, 63) runs from 10 to 258,
    // and the appended 265 makes a spread of 255, the largest one byte can hold, while 266 makes
    // it 256.
    const QList<Case> cases = {
        {"nothing", {}},
        {"all equal: no bytes per value", QList<qsizetype>(200, 7)},
        {"a spread of 255: one byte", steps(10, 4, 63) + QList<qsizetype>{10 + 255}},
        {"a spread of 256: two bytes", steps(10, 4, 63) + QList<qsizetype>{10 + 256}},
        {"a spread of 65,536: three bytes", steps(0, 1040, 64)},
        {"a spread just under 4 GiB: four bytes", {0, 1, qsizetype(1) << 31, (qsizetype(1) << 32) - 1}},
        {"a spread of 4 GiB: five bytes", {0, 1, (qsizetype(1) << 32) + 5}},
        {"a spread of 2^56: eight bytes", steps(3, qsizetype(1) << 50, 65)},
        {"the largest offset", {0, largest - 1, largest}},
        {"blocks of different widths", steps(0, 0, 64) + steps(1, 1, 64) + steps(1000, 70000, 64) + steps(1 << 30, 0, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CSVPackedOffsets offsets = packed(c.values);
        ASSERT_EQ(offsets.size(), c.values.size());
        QList<qsizetype> read;
        for (qsizetype i = 0; i < offsets.size(); ++i)
            read.append(offsets.at(i));
        EXPECT_EQ(read, c.values);
        // Packing the same values a second time must give an equal object.
        EXPECT_EQ(offsets, packed(c.values));
    }
    EXPECT_NE(packed({1, 2, 3}), packed({1, 2, 4}));
    EXPECT_NE(packed({1, 2, 3}), packed({1, 2}));
}
