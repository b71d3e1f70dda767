/*
 * Checks the display texts and type tests that column and table descriptions derive from their
 * plain fields. A case sets just the fields its derived value depends on and leaves the others at
 * their defaults.
 */
#include "models/ColumnInfo.h"
#include "models/TableDetails.h"

#include <gtest/gtest.h>

TEST(ColumnInfo, DisplayExtraJoinsExtraAndHiddenNote)
{
    // The note from the hidden code follows the extra text after a comma, and the comma appears
    // only when both exist: "x" with 3 gives "x, Generated STORED". Codes 4 and -1 add nothing.
    const struct {
        const char *extra;
        int hiddenCode;
        const char *expected;
    } cases[] = {
        {"", 0, ""},
        {"", 1, "Hidden"},
        {"", 2, "Generated VIRTUAL"},
        {"x", 3, "x, Generated STORED"},
        {"AUTOINCREMENT", 0, "AUTOINCREMENT"},
        {"", 4, ""},
        {"x", -1, "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.extra << "/" << c.hiddenCode);
        ColumnInfo column;
        column.extra = QString::fromUtf8(c.extra);
        column.hiddenCode = c.hiddenCode;
        EXPECT_EQ(column.displayExtra(), QString::fromUtf8(c.expected));
    }
}

TEST(ColumnInfo, BinaryTypes)
{
    const struct {
        const char *type;
        bool binary;
    } cases[] = {
        {"BLOB", true}, {"LongBlob", true}, {"varbinary(16)", true}, {"BYTEA", true},
        {"TEXT", false}, {"", false}, {"INTEGER", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        ColumnInfo column;
        column.type = QString::fromUtf8(c.type);
        EXPECT_EQ(column.isBinaryType(), c.binary);
    }
}

TEST(TableDetails, OptionBadgesInFixedOrder)
{
    TableDetails details;
    EXPECT_TRUE(details.optionBadges().isEmpty());
    details.isWithoutRowID = true;
    EXPECT_EQ(details.optionBadges(), QStringList{"WITHOUT ROWID"});
    details.isStrict = true;
    // STRICT was set last yet comes first, so the order does not follow the assignments.
    EXPECT_EQ(details.optionBadges(), (QStringList{"STRICT", "WITHOUT ROWID"}));
}
