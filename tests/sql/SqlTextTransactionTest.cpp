#include "sql/SqlText.h"

#include <gtest/gtest.h>

TEST(SqlTextTransactionTest, TellsStatementsThatCanBeginOrEndATransaction)
{
    const struct {
        const char *statement;
        bool moves;
    } cases[] = {
        {"BEGIN", true},
        {"begin immediate transaction", true},
        {"COMMIT", true},
        {"end transaction", true},
        {"ROLLBACK", true},
        {"rollback to sp", true},
        {"SAVEPOINT sp", true},
        {"release sp", true},
        {"-- first the comment\n/* then another */ Commit;", true},
        {"  \n\tsavepoint sp", true},
        {"INSERT INTO t VALUES (1)", false},
        {"SELECT 'BEGIN'", false},
        {"CREATE TABLE savepoint_log(x)", false},
        {"\"BEGIN\"", false},
        {"BEGINNING", false},
        {"", false},
        {"-- only a comment", false},
        {";", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(SqlText::canBeginOrEndTransaction(QString::fromUtf8(c.statement)), c.moves);
    }
}
