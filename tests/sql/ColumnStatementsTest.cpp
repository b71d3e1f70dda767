/*
 * Checks the ALTER TABLE texts that add and drop a column, and which type texts are refused, then
 * runs such statements in a real engine. The text cases cover optional clauses and quoting; the
 * engine case shows that oddly named schemas, tables and columns are really reached.
 */
#include "StatementEngine.h"
#include "sql/ColumnStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(ColumnStatementsText, AddsEachVariantAndDropsByExactName)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    // An empty schema becomes `main` and an empty default leaves the clause out. Names are quoted,
    // but the type and default go in as given, so a text default must bring its own quotes.
    const QList<Case> cases = {
        {"nullable, no default", ColumnStatements::add("", "t", "c", "TEXT", true, ""),
         "ALTER TABLE `main`.`t` ADD COLUMN `c` TEXT"},
        {"not null with a default", ColumnStatements::add("main", "t", "c", "INTEGER", false, "0"),
         "ALTER TABLE `main`.`t` ADD COLUMN `c` INTEGER NOT NULL DEFAULT 0"},
        {"nullable with a text default", ColumnStatements::add("aux", "t", "c", "TEXT", true, "'it''s'"),
         "ALTER TABLE `aux`.`t` ADD COLUMN `c` TEXT DEFAULT 'it''s'"},
        {"odd names, type as typed", ColumnStatements::add("s`x", "my table", "new`col", "VARCHAR(10)", true, ""),
         "ALTER TABLE `s``x`.`my table` ADD COLUMN `new``col` VARCHAR(10)"},
        {"drop, blanks kept", ColumnStatements::drop("", "my table", " c`d "),
         "ALTER TABLE `main`.`my table` DROP COLUMN ` c``d `"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

TEST(ColumnStatementsText, RefusesTypesThatCouldEndTheStatement)
{
    // A semicolon, a line break or a comment opener is refused; a single dash is fine.
    struct Case {
        const char *type;
        bool breaks;
    } cases[] = {
        {"TEXT", false},
        {"VARCHAR(10)", false},
        {"DECIMAL(10, 2)", false},
        {"a-b", false},
        {"TEXT; DROP TABLE t", true},
        {"TEXT\nNOT NULL", true},
        {"TEXT -- comment", true},
        {"TEXT /* comment", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ColumnStatements::typeCanBreakStatement(QString::fromUtf8(c.type)), c.breaks);
    }
}

TEST(ColumnStatementsEngine, AddsAndDropsAColumnInAnOddlyNamedSchema)
{
    StatementEngine engine;
    const QString schema = StatementEngine::sideSchema;
    ASSERT_EQ(
        engine.run(QStringLiteral("CREATE TABLE `side ``b`.`my ``t`(a); INSERT INTO `side ``b`.`my ``t` VALUES (1)")),
        QString());

    // The table already has a row, so SQLite accepts a NOT NULL column only with a non-null
    // default; that row then reads 7.
    ASSERT_EQ(engine.run(ColumnStatements::add(schema, QStringLiteral("my `t"), QStringLiteral("n`ew"),
                                               QStringLiteral("INTEGER"), false, QStringLiteral("7"))),
              QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT `n``ew` FROM `side ``b`.`my ``t`")), QStringList{"7"});

    ASSERT_EQ(engine.run(ColumnStatements::drop(schema, QStringLiteral("my `t"), QStringLiteral("n`ew"))), QString());
    // The names are string arguments here, so their backticks are not doubled.
    EXPECT_EQ(engine.column(QStringLiteral("SELECT name FROM pragma_table_info('my `t', 'side `b')")),
              QStringList{"a"});
}

} // namespace
