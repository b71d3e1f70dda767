/*
 * Checks the DROP TRIGGER text for an empty schema and for odd names, then runs the statement on a
 * StatementEngine where two schemas hold a trigger of the same name.
 */
#include "StatementEngine.h"
#include "sql/TriggerStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(TriggerStatementsText, NamesTheTriggerInItsSchema)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    const QList<Case> cases = {
        {"empty schema means main", TriggerStatements::drop("", "t"), "DROP TRIGGER `main`.`t`"},
        {"odd names", TriggerStatements::drop("side `b", "it's `tä"), "DROP TRIGGER `side ``b`.`it's ``tä`"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

// Unqualified, the name would resolve to main's trigger before the side schema's, so a lost schema
// would drop the wrong one.
TEST(TriggerStatementsEngine, DropsOnlyTheTriggerOfTheNamedSchema)
{
    StatementEngine engine;
    // Each table comes before its trigger, and the bare t after ON is looked up in the trigger's
    // own schema.
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.t(a);"
                                        "CREATE TRIGGER `side ``b`.`it's ``tä` AFTER INSERT ON t BEGIN SELECT 1; END;"
                                        "CREATE TABLE main.t(a);"
                                        "CREATE TRIGGER main.`it's ``tä` AFTER INSERT ON t BEGIN SELECT 1; END")),
              QString());

    ASSERT_EQ(engine.run(TriggerStatements::drop(StatementEngine::sideSchema, QStringLiteral("it's `tä"))), QString());

    EXPECT_EQ(engine.column(QStringLiteral("SELECT name FROM `side ``b`.sqlite_master WHERE type = 'trigger'")),
              QStringList());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger'")),
              QStringList{"it's `tä"});
}

} // namespace
