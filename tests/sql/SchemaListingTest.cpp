/*
 * Checks the queries that list tables, views and triggers of one schema, as exact text and then by
 * their result on an in-memory SQLite connection. SchemaListing only builds SQL over
 * sqlite_master; StatementEngine runs the setup script and then reads the names back. The engine
 * tests put objects into both main and the attached side schema, so a listing that read the wrong
 * schema would show foreign names.
 */
#include "StatementEngine.h"
#include "sql/SchemaListing.h"

#include <gtest/gtest.h>

namespace {

// A null schema stands for main, and a backtick in a schema name is doubled. In LIKE an underscore
// matches any one character, so it is escaped: the plain pattern 'sqlite_%' would also hide a user
// table named sqlite1.
TEST(SchemaListingText, QuotesTheSchemaAndKeepsTheEnginesObjectsOut)
{
    EXPECT_EQ(SchemaListing::objectNames(QStringLiteral("table"), QString()),
              QStringLiteral("SELECT name\nFROM `main`.sqlite_master\nWHERE type = 'table' AND name NOT LIKE "
                             "'sqlite\\_%' ESCAPE '\\'\nORDER BY name COLLATE NOCASE"));
    EXPECT_EQ(SchemaListing::objectNames(QStringLiteral("view"), QStringLiteral("s`x")),
              QStringLiteral("SELECT name\nFROM `s``x`.sqlite_master\nWHERE type = 'view' AND name NOT LIKE "
                             "'sqlite\\_%' ESCAPE '\\'\nORDER BY name COLLATE NOCASE"));
    // This query has neither the name filter nor an order, unlike triggers(), so its rows come in
    // no promised sequence.
    EXPECT_EQ(SchemaListing::triggerNames(QStringLiteral("s`x")),
              QStringLiteral("SELECT name FROM `s``x`.sqlite_master WHERE type = 'trigger'"));
    EXPECT_EQ(SchemaListing::triggers(QString()),
              QStringLiteral("SELECT name, tbl_name\nFROM `main`.sqlite_master\nWHERE type = 'trigger' AND name NOT "
                             "LIKE 'sqlite\\_%' ESCAPE '\\'\nORDER BY name COLLATE NOCASE"));
    EXPECT_EQ(SchemaListing::triggers(QStringLiteral("s`x")),
              QStringLiteral("SELECT name, tbl_name\nFROM `s``x`.sqlite_master\nWHERE type = 'trigger' AND name NOT "
                             "LIKE 'sqlite\\_%' ESCAPE '\\'\nORDER BY name COLLATE NOCASE"));
}

TEST(SchemaListingEngine, ListsOneKindOfObjectPerSchema)
{
    StatementEngine engine;
    // The script makes beta before Alpha, so creation order cannot pass for sorted order. The
    // trigger and the view share the schema with the tables to show that the type condition
    // separates them.
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.beta(a INTEGER PRIMARY KEY AUTOINCREMENT);"
                                        "CREATE TABLE `side ``b`.Alpha(a);"
                                        "CREATE TABLE `side ``b`.sqlite1(a);"
                                        "CREATE TABLE `side ``b`.gamma(a);"
                                        "CREATE VIEW `side ``b`.v AS SELECT 1;"
                                        "CREATE TRIGGER `side ``b`.trg AFTER INSERT ON gamma BEGIN SELECT 1; END;"
                                        "CREATE TABLE main.other(a)")),
              QString());

    // sqlite_sequence (made by AUTOINCREMENT) is the engine's; sqlite1 is the user's.
    EXPECT_EQ(engine.column(SchemaListing::objectNames(QStringLiteral("table"), StatementEngine::sideSchema)),
              (QStringList{"Alpha", "beta", "gamma", "sqlite1"}));
    EXPECT_EQ(engine.column(SchemaListing::objectNames(QStringLiteral("view"), StatementEngine::sideSchema)),
              QStringList{"v"});
    EXPECT_EQ(engine.column(SchemaListing::objectNames(QStringLiteral("table"), QString())), QStringList{"other"});
    EXPECT_EQ(engine.column(SchemaListing::triggerNames(StatementEngine::sideSchema)), QStringList{"trg"});
    // An empty list means the query ran and found nothing; text that does not prepare would return
    // the single entry <error>.
    EXPECT_EQ(engine.column(SchemaListing::triggerNames(QStringLiteral("main"))), QStringList());
}

// The table name holds a backtick, an umlaut and an apostrophe. tbl_name must return it as the
// plain name, without the quoting that the script needed.
TEST(SchemaListingEngine, ListsTheTriggersOfASchemaWithTheirTables)
{
    StatementEngine engine;
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.`my ``tä'ble`(a);"
                                        "CREATE TRIGGER `side ``b`.beta AFTER INSERT ON `my ``tä'ble` BEGIN "
                                        "SELECT 1; END;"
                                        "CREATE TRIGGER `side ``b`.Alpha AFTER DELETE ON `my ``tä'ble` BEGIN "
                                        "SELECT 1; END;"
                                        "CREATE TABLE main.other(a);"
                                        "CREATE TRIGGER main.gamma AFTER INSERT ON other BEGIN SELECT 1; END")),
              QString());

    const QString sideTriggers = SchemaListing::triggers(StatementEngine::sideSchema);
    // Looking the column up by name keeps this check independent of where it stands in the SELECT.
    EXPECT_EQ(engine.columnNamed(sideTriggers, QStringLiteral("name")), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(engine.columnNamed(sideTriggers, QStringLiteral("tbl_name")),
              (QStringList{"my `tä'ble", "my `tä'ble"}));
    // column() reads the first column, so this also relies on name coming before tbl_name.
    EXPECT_EQ(engine.column(SchemaListing::triggers(QString())), QStringList{"gamma"});
}

} // namespace
