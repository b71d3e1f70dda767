#include "models/TableFilterOperator.h"

#include <gtest/gtest.h>

namespace {

using Op = TableFilterOperator;
const QList<Op> comparable{Op::equals,   Op::notEquals,       Op::greaterThan, Op::greaterThanOrEqual,
                           Op::lessThan, Op::lessThanOrEqual, Op::isNull,      Op::isNotNull};
const QList<Op> boolean{Op::equals, Op::notEquals, Op::isNull, Op::isNotNull};
const QList<Op> textual{Op::contains, Op::equals, Op::notEquals, Op::startsWith,
                        Op::endsWith, Op::isNull, Op::isNotNull};

} // namespace

TEST(TableFilterOperator, OperatorsOfferedForDeclaredTypes)
{
    const struct {
        const char *type;
        QList<Op> expected;
    } cases[] = {
        {"INTEGER", comparable},
        {"TINYINT(1)", comparable},
        {"decimal(10,2)", comparable},
        {"DOUBLE PRECISION", comparable},
        // Substring tests: "POINT" and "INTERVAL" contain "int", "LIFETIME" contains "time".
        {"POINT", comparable},
        {"INTERVAL", comparable},
        {"LIFETIME", comparable},
        {"DATE", comparable},
        {"timestamp with time zone", comparable},
        // The numeric test comes first, so a numeric word beats a boolean name.
        {"BOOLEAN INT", comparable},
        {"BOOLEAN", boolean},
        {"Bool", boolean},
        // The boolean test is an exact match of the whole type text.
        {"BOOLEAN NOT NULL", textual},
        {"VARCHAR(255)", textual},
        {"TEXT", textual},
        {"BLOB", textual},
        {"", textual},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(operatorsForColumnType(QString::fromUtf8(c.type)), c.expected);
    }
}

TEST(TableFilterOperator, TypeTestsAreCaseInsensitive)
{
    EXPECT_TRUE(isNumericColumnType("BigInt"));
    EXPECT_TRUE(isNumericColumnType("YEAR"));
    EXPECT_FALSE(isNumericColumnType("TEXT"));
    EXPECT_TRUE(isDateColumnType("DateTime"));
    EXPECT_FALSE(isDateColumnType("VARCHAR"));
}
