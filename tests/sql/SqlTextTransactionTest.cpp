/*
 * Checks how SqlText classifies a statement by its first keyword: whether it can begin or end a
 * transaction, and whether it rolls one back. Leading blanks and comments are skipped, case is
 * ignored, and the keyword must be a whole, unquoted word.
 */
#include "sql/SqlText.h"

#include <gtest/gtest.h>

TEST(SqlTextTransactionTest, TellsStatementsThatBeginEndOrRollBackATransaction)
{
    const struct {
        const char *statement;
        // Savepoints count too: SAVEPOINT and RELEASE are true here just like BEGIN and COMMIT.
        bool moves;
        // True only together with moves. ROLLBACK TO counts as well, although it returns to a
        // savepoint and leaves the transaction open.
        bool rollsBack;
    } cases[] = {
        {"BEGIN", true, false},
        {"begin immediate transaction", true, false},
        {"COMMIT", true, false},
        {"end transaction", true, false},
        {"ROLLBACK", true, true},
        {"rollback to sp", true, true},
        {"SAVEPOINT sp", true, false},
        {"release sp", true, false},
        {"-- first the comment\n/* then another */ Commit;", true, false},
        {"/* undo */ RollBack;", true, true},
        {"SELECT 'ROLLBACK'", false, false},
        {"ROLLBACKS", false, false},
        {"  \n\tsavepoint sp", true, false},
        {"INSERT INTO t VALUES (1)", false, false},
        {"SELECT 'BEGIN'", false, false},
        {"CREATE TABLE savepoint_log(x)", false, false},
        {"\"BEGIN\"", false, false},
        {"BEGINNING", false, false},
        {"", false, false},
        {"-- only a comment", false, false},
        {";", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(SqlText::canBeginOrEndTransaction(QString::fromUtf8(c.statement)), c.moves);
        EXPECT_EQ(SqlText::rollsBack(QString::fromUtf8(c.statement)), c.rollsBack);
    }
}
