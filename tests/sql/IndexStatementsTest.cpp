/*
 * Checks the CREATE INDEX and DROP INDEX texts, then runs them in a schema other than main. SQLite
 * takes the schema on the index name and looks for the table in that same schema, so the table is
 * written bare. The builders return text; nothing changes until run executes it.
 */
#include "StatementEngine.h"
#include "sql/IndexStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(IndexStatementsText, NamesTheIndexInItsSchemaAndTheTableBare)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    // A backtick inside a name is doubled and the whole name is wrapped in backticks, so in dex`
    // ends in three of them: two for its own and one to close.
    const QList<Case> cases = {
        {"plain, empty schema means main", IndexStatements::create("", "t", "t_a", false, {"a"}),
         "CREATE INDEX `main`.`t_a` ON `t` (`a`)"},
        {"unique over two columns", IndexStatements::create("aux", "t", "t_ab", true, {"a", "b"}),
         "CREATE UNIQUE INDEX `aux`.`t_ab` ON `t` (`a`, `b`)"},
        {"odd names", IndexStatements::create("s`x", "my table", "in dex`", false, {"c`d", "e f"}),
         "CREATE INDEX `s``x`.`in dex``` ON `my table` (`c``d`, `e f`)"},
        {"drop", IndexStatements::drop("", "t_a"), "DROP INDEX `main`.`t_a`"},
        {"drop, odd names", IndexStatements::drop("s`x", "in dex`"), "DROP INDEX `s``x`.`in dex```"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

TEST(IndexStatementsEngine, CreatesTheIndexBesideItsTableAndDropsIt)
{
    StatementEngine engine;
    const QString schema = StatementEngine::sideSchema;
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.`my ``t`(`c``d`, `e f`);"
                                        "INSERT INTO `side ``b`.`my ``t` VALUES (1, 1), (1, 2)")),
              QString());

    const QString unique = IndexStatements::create(schema, QStringLiteral("my `t"), QStringLiteral("by c`d"), true,
                                                   {QStringLiteral("c`d")});
    // Both rows hold 1 in c`d, so a unique index on that column alone fails and leaves nothing
    // behind, which lets the next statement use the same name. With e f added, the pairs (1, 1)
    // and (1, 2) differ.
    EXPECT_NE(engine.run(unique), QString()) << "the unique index must refuse the repeated value";
    ASSERT_EQ(engine.run(IndexStatements::create(schema, QStringLiteral("my `t"), QStringLiteral("by c`d"), true,
                                                 {QStringLiteral("c`d"), QStringLiteral("e f")})),
              QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT tbl_name FROM `side ``b`.sqlite_master WHERE name = 'by c`d'")),
              QStringList{"my `t"});

    ASSERT_EQ(engine.run(IndexStatements::drop(schema, QStringLiteral("by c`d"))), QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT count(*) FROM `side ``b`.sqlite_master WHERE type = 'index'")),
              QStringList{"0"});
}

} // namespace
