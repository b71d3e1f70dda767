/*
 * Checks the text an import result builds from its counts: counts above zero are joined by bullets
 * in the order inserted, skipped, replaced. With no such count the text is "0 imported", even for
 * a total of 10.
 */
#include "models/CSVImportResult.h"

#include <gtest/gtest.h>

TEST(CSVImportResult, Summary)
{
    const struct {
        int total, inserted, skipped, replaced;
        const char *expected;
    } cases[] = {
        {0, 0, 0, 0, "0 imported"},
        {10, 0, 0, 0, "0 imported"},
        {7, 0, 0, 7, "7 replaced"},
        {123, 120, 3, 0, "120 inserted \u2022 3 skipped"},
        {3, 1, 1, 1, "1 inserted \u2022 1 skipped \u2022 1 replaced"},
        {5, 5, 0, 0, "5 inserted"},
        // Negative counts are never "at least one", so they are not shown.
        {0, -1, -1, -1, "0 imported"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const CSVImportResult result{c.total, c.inserted, c.skipped, c.replaced,
                                     CSVImportDuplicateHandling::skip};
        EXPECT_EQ(result.summary(), QString::fromUtf8(c.expected));
    }
}
