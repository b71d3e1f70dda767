/*
 * Checks the SQL that TableStatements builds for creating, copying, clearing, renaming and
 * dropping tables. One test compares the built strings with exact text and needs no database. The
 * others run the builders' output through a StatementEngine and then query that engine, so the
 * quoting is also tried by the SQL parser. A run must return an empty string before a test goes
 * on.
 */
#include "StatementEngine.h"
#include "sql/TableStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(TableStatementsText, QuotesEveryNameAndQualifiesEveryTable)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    // AUTOINCREMENT needs INTEGER PRIMARY KEY in SQLite, so that flag counts only together with
    // the key flag: TEXT turns into INTEGER, while REAL without a key stays REAL. A stored body
    // goes in verbatim after the quoted name. The target of RENAME TO carries no schema because
    // the grammar accepts none there.
    const QList<Case> cases = {
        {"create, plain column", TableStatements::create("", "t", "c", "TEXT", false, false),
         "CREATE TABLE `main`.`t` (`c` TEXT NOT NULL)"},
        {"create, primary key", TableStatements::create("main", "t", "id", "TEXT", true, false),
         "CREATE TABLE `main`.`t` (`id` TEXT NOT NULL, PRIMARY KEY (`id`))"},
        {"create, autoincrement replaces the type",
         TableStatements::create("main", "t", "id", "TEXT", true, true),
         "CREATE TABLE `main`.`t` (`id` INTEGER PRIMARY KEY AUTOINCREMENT)"},
        {"create, autoincrement without a key is ignored",
         TableStatements::create("main", "t", "id", "REAL", false, true),
         "CREATE TABLE `main`.`t` (`id` REAL NOT NULL)"},
        {"create, odd names", TableStatements::create("te`mp", "my table", "a`b c", "TEXT", true, false),
         "CREATE TABLE `te``mp`.`my table` (`a``b c` TEXT NOT NULL, PRIMARY KEY (`a``b c`))"},
        {"create with a stored body", TableStatements::createWithBody("", "co`py", "(a, b) WITHOUT ROWID"),
         "CREATE TABLE `main`.`co``py` (a, b) WITHOUT ROWID"},
        {"drop", TableStatements::drop("", "a`b"), "DROP TABLE `main`.`a``b`"},
        {"clear", TableStatements::clear("aux", "my table"), "DELETE FROM `aux`.`my table`"},
        {"rename keeps the new name unqualified", TableStatements::rename("aux", "old", "new`one"),
         "ALTER TABLE `aux`.`old` RENAME TO `new``one`"},
        {"copy all rows", TableStatements::copyAllRows("", "from`here", "to there"),
         "INSERT INTO `main`.`to there` SELECT * FROM `main`.`from``here`"},
        {"copy columns", TableStatements::copyColumns("aux", "s", "t", {"a", "b`c", "d e"}),
         "INSERT INTO `aux`.`t` (`a`, `b``c`, `d e`)\nSELECT `a`, `b``c`, `d e`\nFROM `aux`.`s`"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

// The steps share one engine and each needs the tables left by the one before, hence ASSERT on
// every run.
TEST(TableStatementsEngine, RunsEveryStatementInAnOddlyNamedSchema)
{
    StatementEngine engine;
    // The literals below spell this schema as `side ``b`, so they must change together with the
    // constant.
    const QString schema = StatementEngine::sideSchema;
    const QString table = QStringLiteral("my `table");

    ASSERT_EQ(engine.run(TableStatements::create(schema, table, QStringLiteral("k`ey"), QStringLiteral("TEXT"), true,
                                                 false)),
              QString());
    // Written by hand rather than built, so the builder's quoting is checked against an
    // independent spelling of the same name.
    ASSERT_EQ(engine.run(QStringLiteral("INSERT INTO `side ``b`.`my ``table` VALUES ('x'), ('y')")), QString());
    // The table went into the schema asked for, not into main.
    EXPECT_EQ(engine.column(QStringLiteral("SELECT name FROM `side ``b`.sqlite_master WHERE type = 'table'")),
              QStringList{table});
    EXPECT_EQ(engine.column(QStringLiteral("SELECT count(*) FROM main.sqlite_master")), QStringList{"0"});

    // The caller quotes names inside the body. This one declares no key, so the copy can take the
    // same rows twice.
    ASSERT_EQ(engine.run(TableStatements::createWithBody(schema, QStringLiteral("copy"), QStringLiteral("(`k``ey`)"))),
              QString());
    ASSERT_EQ(engine.run(TableStatements::copyAllRows(schema, table, QStringLiteral("copy"))), QString());
    // This copy adds to the rows already there: two from copyAllRows and two from here give x, x,
    // y, y.
    ASSERT_EQ(engine.run(TableStatements::copyColumns(schema, table, QStringLiteral("copy"), {QStringLiteral("k`ey")})),
              QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT `k``ey` FROM `side ``b`.copy ORDER BY 1")),
              (QStringList{"x", "x", "y", "y"}));

    ASSERT_EQ(engine.run(TableStatements::clear(schema, QStringLiteral("copy"))), QString());
    // A count of 0 also shows that the table itself survived, since the query would fail on a
    // dropped one.
    EXPECT_EQ(engine.column(QStringLiteral("SELECT count(*) FROM `side ``b`.copy")), QStringList{"0"});

    ASSERT_EQ(engine.run(TableStatements::rename(schema, QStringLiteral("copy"), QStringLiteral("re`named"))),
              QString());
    // The original goes after the copy was renamed, which leaves exactly one table name to find.
    ASSERT_EQ(engine.run(TableStatements::drop(schema, table)), QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT name FROM `side ``b`.sqlite_master WHERE type = 'table'")),
              QStringList{"re`named"});
}

TEST(TableStatementsEngine, AutoincrementKeyTakesTheEnginesNextNumber)
{
    StatementEngine engine;
    ASSERT_EQ(engine.run(TableStatements::create(QString(), QStringLiteral("t"), QStringLiteral("id"),
                                                 QStringLiteral("TEXT"), true, true)),
              QString());
    // Neither insert supplies an id. A TEXT NOT NULL key would refuse them, so success shows that
    // the declared type was replaced.
    ASSERT_EQ(engine.run(QStringLiteral("INSERT INTO t DEFAULT VALUES; INSERT INTO t DEFAULT VALUES")), QString());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT id FROM t")), (QStringList{"1", "2"}));
}

} // namespace
