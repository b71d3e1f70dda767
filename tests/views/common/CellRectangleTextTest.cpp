/*
 * Checks the text a set of copied cells becomes, with tabs between columns and line feeds between
 * rows. The cells come in a hash keyed by row and column, which has no order of its own, so the
 * layout has to come from the keys.
 */
#include "views/common/CellRectangleText.h"

#include <gtest/gtest.h>

namespace {

using CopiedCells = QHash<std::pair<int, int>, QString>;

// Values are copied as stored, never quoted or escaped, and the rectangle keeps every row and
// column between the outermost cells, so a paste lands each value where it stood.
TEST(CellRectangleTextTest, LaysOutTheSmallestRectangleWithValuesAsStored)
{
    // The ragged selection spans rows 0 to 2 and columns 0 to 2, so each line has two tabs and the
    // six places without a cell stay empty. In the last case rows 5 to 7 and columns 3 to 4 give
    // three lines of one tab each.
    const struct Case {
        const char *name;
        CopiedCells cells;
        QString text;
    } cases[] = {
        {"nothing", {}, QString()},
        {"one cell", {{{3, 4}, QStringLiteral("Ann")}}, QStringLiteral("Ann")},
        {"a row", {{{0, 0}, QStringLiteral("1")}, {{0, 1}, QStringLiteral("Ann")}}, QStringLiteral("1\tAnn")},
        {"a column", {{{0, 1}, QStringLiteral("a")}, {{1, 1}, QStringLiteral("b")}}, QStringLiteral("a\nb")},
        {"quotes", {{{0, 0}, QStringLiteral("say \"hi\"")}, {{0, 1}, QStringLiteral("it's")}},
         QStringLiteral("say \"hi\"\tit's")},
        {"tabs and line breaks inside values",
         {{{0, 0}, QStringLiteral("a\tb")}, {{0, 1}, QStringLiteral("c\nd")}, {{1, 0}, QStringLiteral("e\r\nf")},
          {{1, 1}, QStringLiteral("g")}},
         QStringLiteral("a\tb\tc\nd\ne\r\nf\tg")},
        {"NULL and empty cells",
         {{{0, 0}, QStringLiteral("NULL")}, {{0, 1}, QString()}, {{0, 2}, QStringLiteral("x")}},
         QStringLiteral("NULL\t\tx")},
        {"a ragged selection",
         {{{0, 0}, QStringLiteral("1")}, {{1, 2}, QStringLiteral("Bo")}, {{2, 1}, QStringLiteral("Cy")}},
         QStringLiteral("1\t\t\n\t\tBo\n\tCy\t")},
        {"away from the first row and column",
         {{{5, 3}, QStringLiteral("a")}, {{7, 4}, QStringLiteral("b")}},
         QStringLiteral("a\t\n\t\n\tb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellRectangleText::tabSeparated(c.cells), c.text);
    }
}

} // namespace
