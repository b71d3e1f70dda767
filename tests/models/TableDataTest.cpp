/*
 * Covers how one page of table rows words its row range and decides whether another page follows.
 * A helper builds each page, and the tests compare the result with an expected label or flag.
 * Pages count from zero. An inexact total is kept out of the label, and the next-page answer then
 * comes from the hint instead.
 */
#include "models/TableData.h"

#include <gtest/gtest.h>

namespace {

// rowCount is independent of totalRows, so a case can make the two disagree.
TableData page(int pageNumber, int pageSize, int rowCount, qint64 totalRows, bool exact,
               bool moreHint = false)
{
    TableData data;
    data.columns = {"id"};
    for (int i = 0; i < rowCount; ++i)
        data.rows.append(QStringList{QString::number(i)});
    data.page = pageNumber;
    data.pageSize = pageSize;
    data.totalRows = totalRows;
    data.totalRowsExact = exact;
    data.hasMoreRowsHint = moreHint;
    return data;
}

} // namespace

TEST(TableData, RangeLabel)
{
    // Page 2 with 40 rows would end at 2 * 100 + 40 = 240, but an exact total of 230 caps the
    // label there.
    const struct {
        const char *name;
        TableData data;
        const char *expected;
    } cases[] = {
        {"empty page, whatever the numbers", page(7, 100, 0, 5000, true), "Rows 0 - 0 of 0"},
        {"empty estimated page", page(3, 100, 0, 0, false), "Rows 0 - 0 of 0"},
        {"middle page", page(1, 100, 100, 1250, true), "Rows 101 - 200 of 1250"},
        {"last page", page(2, 100, 40, 240, true), "Rows 201 - 240 of 240"},
        {"total smaller than the rows", page(2, 100, 40, 230, true), "Rows 201 - 230 of 230"},
        {"total below the page start", page(2, 100, 40, 150, true), "Rows 0 - 0 of 0"},
        {"estimated total is not shown", page(1, 100, 100, 150, false), "Rows 101 - 200"},
        {"first page", page(0, 25, 25, 26, true), "Rows 1 - 25 of 26"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.rangeLabel(), QString::fromUtf8(c.expected));
    }
}

TEST(TableData, RangeLabelDoesNotOverflowOnHugePages)
{
    // 2000000 * 5000 = 10000000000 exceeds 32 bits, so the row offset needs 64-bit arithmetic.
    EXPECT_EQ(page(2000000, 5000, 1, 0, false).rangeLabel(), "Rows 10000000001 - 10000000001");
}

TEST(TableData, HasNextPage)
{
    // Page 1 ends at row 200: an exact total of 201 leaves one more page, 200 leaves none.
    const struct {
        const char *name;
        TableData data;
        bool expected;
    } cases[] = {
        {"first of two pages", page(0, 100, 100, 200, true), true},
        {"second of two pages", page(1, 100, 100, 200, true), false},
        {"partial last page", page(1, 100, 100, 201, true), true},
        {"no rows at all", page(0, 100, 0, 0, true), false},
        {"exactly one page", page(0, 100, 100, 100, true), false},
        {"estimate without more rows", page(0, 100, 100, 5000, false, false), false},
        {"estimate with more rows", page(9, 100, 100, 0, false, true), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.hasNextPage(), c.expected);
    }
}
