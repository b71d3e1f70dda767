/*
 * Checks the summary line shown for a finished query, the fields its factories fill in, and how
 * safety modes compare. rowsResult, changeResult and failure each take the execution time in
 * seconds as their last argument, and statusText turns the resulting fields into one line. The
 * tests work on plain values, so they need no database.
 */
#include "models/QueryResult.h"
#include "models/QuerySafetyMode.h"

#include <gtest/gtest.h>

TEST(QueryResult, StatusText)
{
    const QStringList oneColumn{"a"};
    // Rows and an error in one object come only from setting error by hand after rowsResult; the
    // first case uses that mix to show that the error decides the text.
    QueryResult failedWithRows = QueryResult::rowsResult(oneColumn, {{"1"}, {"2"}}, 0.5);
    failedWithRows.error = QStringLiteral("no such table: t");

    // The time has four decimals in fixed notation, so 0.004 prints as 0.0040s and 1e-9 rounds
    // down to 0.0000s. Only a count of exactly 1 is singular. An empty error text still counts as
    // a failure, so a caller must not judge success by whether the message is empty.
    const struct {
        const char *name;
        QueryResult result;
        QString expected;
    } cases[] = {
        {"error wins over rows", failedWithRows, "Error: no such table: t"},
        {"empty error text", QueryResult::failure(QString(), 0.1), "Error: "},
        {"no rows is plural", QueryResult::rowsResult(oneColumn, {}, 0.0123), "0 rows in 0.0123s"},
        {"one row", QueryResult::rowsResult(oneColumn, {{"1"}}, 0.0123), "1 row in 0.0123s"},
        {"two rows", QueryResult::rowsResult(oneColumn, {{"1"}, {"2"}}, 0.0123), "2 rows in 0.0123s"},
        {"three rows", QueryResult::rowsResult(oneColumn, {{"1"}, {"2"}, {"3"}}, 0.0123),
         "3 rows in 0.0123s"},
        {"change of one row", QueryResult::changeResult(1, 0.004), "1 row affected in 0.0040s"},
        {"change of no rows", QueryResult::changeResult(0, 0.25), "0 rows affected in 0.2500s"},
        {"tiny time stays fixed notation", QueryResult::changeResult(7, 1e-9),
         "7 rows affected in 0.0000s"},
        {"large time stays fixed notation", QueryResult::changeResult(2, 123456.0),
         "2 rows affected in 123456.0000s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.statusText(), c.expected);
    }
}

TEST(QueryResult, FactoriesFollowTheShapeOfTheOutcome)
{
    const QueryResult rows = QueryResult::rowsResult({"a", "b"}, {{"1", "2"}}, 0.1);
    EXPECT_TRUE(rows.isSelect);
    // Returned rows are not affected rows: one row comes back here and the count stays 0.
    EXPECT_EQ(rows.affectedRows, 0);

    // A statement that yields no columns is not a SELECT even when built as a row result.
    EXPECT_FALSE(QueryResult::rowsResult({}, {}, 0.1).isSelect);

    const QueryResult failed = QueryResult::failure("boom", 0.2);
    EXPECT_TRUE(failed.columns.isEmpty());
    EXPECT_TRUE(failed.rows.isEmpty());
    EXPECT_FALSE(failed.isSelect);
    EXPECT_EQ(failed.affectedRows, 0);
    EXPECT_DOUBLE_EQ(failed.executionTime, 0.2);
    EXPECT_FALSE(failed.autoAppliedLimit);
    EXPECT_FALSE(failed.sourceItem);
}

TEST(QueryResult, EveryBuiltResultGetsItsOwnRefreshIDButCopiesKeepIt)
{
    const QueryResult first = QueryResult::changeResult(1, 0.1);
    const QueryResult second = QueryResult::changeResult(1, 0.1);
    // No factory is involved here, yet the ID must still differ from that of a built result.
    const QueryResult plain;
    EXPECT_FALSE(first.refreshID.isNull());
    EXPECT_NE(first.refreshID, second.refreshID);
    EXPECT_NE(plain.refreshID, first.refreshID);

    // Copying must carry the ID over, or a copy would look like a new outcome to code that
    // compares IDs.
    const QueryResult copy = first;
    EXPECT_EQ(copy.refreshID, first.refreshID);
}

TEST(QuerySafetyMode, CustomCountsOnlyMatterForCustomLimits)
{
    EXPECT_EQ(QuerySafetyMode::custom(500), QuerySafetyMode::custom(500));
    EXPECT_NE(QuerySafetyMode::custom(500), QuerySafetyMode::custom(501));
    // A custom count of 0 remains a custom mode and does not fall back to automatic.
    EXPECT_NE(QuerySafetyMode::custom(0), QuerySafetyMode::automatic());
    EXPECT_NE(QuerySafetyMode::automatic(), QuerySafetyMode::unlimited());
    // A stray count on a non-custom mode does not make it a different mode.
    EXPECT_EQ((QuerySafetyMode{QuerySafetyMode::Kind::unlimited, 9}), QuerySafetyMode::unlimited());
}
