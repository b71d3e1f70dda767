/*
 * Checks the statements that write rows and read single cells, first as exact text and then by
 * running them on an in-memory SQLite connection. RowStatements builds text from a table item,
 * column names and finished SQL expressions; StatementEngine runs that text or returns the first
 * column of what it reads. The heads from update and deleteFrom carry no condition, so the caller
 * appends its own WHERE. The engine test is one sequence on one table, where later steps rely on
 * the rows that earlier steps left.
 */
#include "StatementEngine.h"
#include "sql/RowStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

const SidebarItem rowTable{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
// Both names hold a blank and a backtick, so a statement works only when each name is quoted and
// its inner backtick doubled. The first equals StatementEngine::sideSchema, the attached schema in
// which the engine test creates its table.
const SidebarItem oddRowTable{QStringLiteral("side `b"), QStringLiteral("my `t"), SidebarItem::Kind::table};

TEST(RowStatementsText, BuildsEachRowWriteAndTheCellRead)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    const QList<Case> cases = {
        {"one assignment", RowStatements::assignment("c`d", "'x'"), "`c``d` = 'x'"},
        {"update of one column", RowStatements::update(rowTable, {"`a` = 1"}), "UPDATE `main`.`t` SET `a` = 1"},
        {"update of several columns, odd table",
         RowStatements::update(oddRowTable,
                               {RowStatements::assignment("a", "NULL"), RowStatements::assignment("b c", "'y'")}),
         "UPDATE `side ``b`.`my ``t` SET `a` = NULL, `b c` = 'y'"},
        {"delete head", RowStatements::deleteFrom(oddRowTable), "DELETE FROM `side ``b`.`my ``t`"},
        {"insert of named columns", RowStatements::insert(rowTable, {"a", "b`c"}, {"1", "'two'"}),
         "INSERT INTO `main`.`t` (`a`, `b``c`) VALUES (1, 'two')"},
        {"insert of no column", RowStatements::insert(oddRowTable, {}, {}),
         "INSERT INTO `side ``b`.`my ``t` DEFAULT VALUES"},
        {"whole cell, one condition", RowStatements::wholeCell(rowTable, "body", {"`id` = '1'"}),
         "SELECT `body` FROM `main`.`t` WHERE `id` = '1' LIMIT 2"},
        {"whole cell, several conditions, odd names",
         RowStatements::wholeCell(oddRowTable, "bo`dy", {"`a` = 'x'", "`b` IS NULL"}),
         "SELECT `bo``dy` FROM `side ``b`.`my ``t` WHERE `a` = 'x' AND `b` IS NULL LIMIT 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

TEST(RowStatementsEngine, WritesAndReadsRowsOfAnOddlyNamedTable)
{
    StatementEngine engine;
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.`my ``t`(a DEFAULT 'd', `b c`)")), QString());

    ASSERT_EQ(engine.run(RowStatements::insert(oddRowTable, {}, {})), QString());
    // Just `b c` is named, so a falls back to its default: this row reads d/x, while the row
    // inserted without columns reads d/-.
    ASSERT_EQ(engine.run(RowStatements::insert(oddRowTable, {QStringLiteral("b c")}, {QStringLiteral("'x'")})),
              QString());
    EXPECT_EQ(engine.column(
                  QStringLiteral("SELECT a || '/' || ifnull(`b c`, '-') FROM `side ``b`.`my ``t` ORDER BY rowid")),
              (QStringList{"d/-", "d/x"}));

    ASSERT_EQ(engine.run(RowStatements::update(oddRowTable, {RowStatements::assignment(QStringLiteral("a"),
                                                                                        QStringLiteral("'e'"))})
                         + QStringLiteral(" WHERE `b c` = 'x'")),
              QString());
    EXPECT_EQ(
        engine.column(RowStatements::wholeCell(oddRowTable, QStringLiteral("a"), {QStringLiteral("`b c` = 'x'")})),
        QStringList{"e"});
    // A third row that every condition-free read would also see: the read stops at two.
    ASSERT_EQ(engine.run(RowStatements::insert(oddRowTable, {}, {})), QString());
    // The condition 1 holds for all three rows, so only the LIMIT 2 in the statement brings the
    // size down to 2.
    EXPECT_EQ(engine.column(RowStatements::wholeCell(oddRowTable, QStringLiteral("a"), {QStringLiteral("1")})).size(),
              2);

    // Two of the three rows have NULL in `b c`; the one holding 'x' stays.
    ASSERT_EQ(engine.run(RowStatements::deleteFrom(oddRowTable) + QStringLiteral(" WHERE `b c` IS NULL")), QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT count(*) FROM `side ``b`.`my ``t`")), QStringList{"1"});
}

} // namespace
