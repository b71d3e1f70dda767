/*
 * Checks the queries that read an object's stored definition and count a table's rows, as text and
 * then against two schemas that hold a table of the same name. The schema is quoted as an
 * identifier in both. The object's name is a string to compare with in sqlite_master but an
 * identifier after FROM, so the two queries escape it differently.
 */
#include "StatementEngine.h"
#include "sql/MetadataStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(MetadataStatementsText, QuotesTheSchemaAsANameAndTheObjectAsText)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    const QList<Case> cases = {
        {"definition, empty schema means main", MetadataStatements::storedDefinition("", "table", "t"),
         "SELECT sql\nFROM `main`.sqlite_master\nWHERE type = 'table' AND name = 't'\nLIMIT 1"},
        {"definition, odd names", MetadataStatements::storedDefinition("side `b", "trigger", "it's `tä"),
         "SELECT sql\nFROM `side ``b`.sqlite_master\nWHERE type = 'trigger' AND name = 'it''s `tä'\nLIMIT 1"},
        {"row count", MetadataStatements::rowCount("", "t"), "SELECT COUNT(*) FROM `main`.`t`"},
        {"row count, odd names", MetadataStatements::rowCount("side `b", "my `tä'ble"),
         "SELECT COUNT(*) FROM `side ``b`.`my ``tä'ble`"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

TEST(MetadataStatementsEngine, ReadsTheObjectOfTheNamedSchema)
{
    StatementEngine engine;
    const QString schema = StatementEngine::sideSchema;
    const QString table = QStringLiteral("my `tä'ble");
    // SQLite stores a definition without the schema prefix, so the expected text lacks the `side
    // ``b`. that the statement below carries. The rest, with its quoting and spacing, is kept as
    // typed.
    const QString sideTable = QStringLiteral("CREATE TABLE `my ``tä'ble`(a, b)");
    const QString sideView = QStringLiteral("CREATE VIEW `it's v` AS SELECT 1");
    const QString sideTrigger
        = QStringLiteral("CREATE TRIGGER `it's t` AFTER INSERT ON `my ``tä'ble` BEGIN SELECT 1; END");
    // The tables of one name differ in columns and row count, z and one row in main against a, b
    // and three rows, so a read of the wrong schema gives another answer. The trigger names its
    // table bare because SQLite looks for it in the trigger's own schema.
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.`my ``tä'ble`(a, b);"
                                        "CREATE VIEW `side ``b`.`it's v` AS SELECT 1;"
                                        "CREATE TRIGGER `side ``b`.`it's t` AFTER INSERT ON `my ``tä'ble` BEGIN "
                                        "SELECT 1; END;"
                                        "INSERT INTO `side ``b`.`my ``tä'ble` VALUES (1, 2), (3, 4), (5, 6);"
                                        "CREATE TABLE main.`my ``tä'ble`(z);"
                                        "INSERT INTO main.`my ``tä'ble` VALUES (7)")),
              QString());

    struct Case {
        const char *label;
        QString sql;
        QStringList expected;
    };
    // An empty list means no row at all: the side schema does have my `tä'ble, but as a table, so
    // asking for a view finds nothing.
    const QList<Case> cases = {
        {"a table's definition", MetadataStatements::storedDefinition(schema, "table", table), {sideTable}},
        {"main's table of the same name", MetadataStatements::storedDefinition("", "table", table),
         {"CREATE TABLE `my ``tä'ble`(z)"}},
        {"a view's definition", MetadataStatements::storedDefinition(schema, "view", "it's v"), {sideView}},
        {"a trigger's definition", MetadataStatements::storedDefinition(schema, "trigger", "it's t"), {sideTrigger}},
        {"the type must match", MetadataStatements::storedDefinition(schema, "view", table), {}},
        {"row count", MetadataStatements::rowCount(schema, table), {"3"}},
        {"main's row count", MetadataStatements::rowCount("", table), {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine.column(c.sql), c.expected);
    }
}

} // namespace
