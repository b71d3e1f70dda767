/*
 * Pins the SQL text used to insert CSV rows and count a table's rows, then runs savepoint
 * statements on an in-memory SQLite database. The insert comes in two forms, one with the values
 * written as literals and one with parameter markers, and both share the same head and duplicate
 * clause. The savepoint tests run with and without an outer transaction, watching the row count
 * and the autocommit state.
 */
#include "sql/CSVInsertStatement.h"
#include "sql/Savepoint.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

TEST(CSVInsertStatement, WritesLiteralsBackticksAndTheDuplicateClause)
{
    // An absent value becomes NULL, but a null QString becomes ''. The quote is doubled, while the
    // backslash stays single because SQLite gives it no special meaning in a literal.
    const CSVInsertStatement::Rows values{{QStringLiteral("O'Brien"), std::nullopt},
                                          {QStringLiteral("C:\\x"), QString()}};
    // Backticks inside the schema, table and column names are doubled, so they cannot end the
    // quoted name early.
    const QString head = QStringLiteral(" `ma``in`.`t``1` (`a`, `b``c`) VALUES ");
    const QString literals = QStringLiteral("('O''Brien', NULL), ('C:\\x', '')");
    const struct {
        CSVImportDuplicateHandling handling;
        QString verb;
        QString tail;
    } cases[] = {
        {CSVImportDuplicateHandling::abort, QStringLiteral("INSERT INTO"), QString()},
        {CSVImportDuplicateHandling::skip, QStringLiteral("INSERT INTO"), QStringLiteral(" ON CONFLICT DO NOTHING")},
        // The imported columns of the row in the way are updated; the others keep their values.
        {CSVImportDuplicateHandling::replace, QStringLiteral("INSERT INTO"),
         QStringLiteral(" ON CONFLICT DO UPDATE SET `a` = excluded.`a`, `b``c` = excluded.`b``c`")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.handling).toStdString());
        const CSVInsertStatement statement(QStringLiteral("ma`in"), QStringLiteral("t`1"),
                                           {QStringLiteral("a"), QStringLiteral("b`c")}, c.handling);
        EXPECT_EQ(statement.literals(values), c.verb + head + literals + c.tail);
        // The local statement has the same head and clause, with one marker per column.
        EXPECT_EQ(statement.parameterized(), c.verb + head + QStringLiteral("(?, ?)") + c.tail);
    }
}

TEST(CSVInsertStatement, CountsTheRowsOfTheQualifiedTable)
{
    EXPECT_EQ(CSVInsertStatement::rowCount(QStringLiteral("ma`in"), QStringLiteral("t`1")),
              QStringLiteral("SELECT count(*) FROM `ma``in`.`t``1`"));
    // An empty schema name falls back to `main`.
    EXPECT_EQ(CSVInsertStatement::rowCount(QString(), QStringLiteral("t")), QStringLiteral("SELECT count(*) FROM `main`.`t`"));
}

// ---- Savepoint ----

class SavepointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        exec(QStringLiteral("CREATE TABLE t (id INTEGER)"));
    }
    void TearDown() override { sqlite3_close(m_db); }

    void exec(const QString &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql.toStdString() << ": " << (error ? error : "");
        // sqlite3_exec allocates the message, so it is freed here; on success the pointer is null
        // and the call does nothing.
        sqlite3_free(error);
    }

    int rowsInT()
    {
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT count(*) FROM t", -1, &count, nullptr);
        sqlite3_step(count);
        const int rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        return rows;
    }

    sqlite3 *m_db = nullptr;
};

TEST_F(SavepointTest, RollingBackAndReleasingUndoesOnlyItsOwnWritesAndKeepsTheOuterTransaction)
{
    const Savepoint savepoint(QStringLiteral("tindle_test"));
    struct Case {
        const char *name;
        bool outerTransaction;
    };
    for (const Case &c : {Case{"alone", false}, Case{"inside the user's transaction", true}}) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM t"));
        if (c.outerTransaction)
            exec(QStringLiteral("BEGIN; INSERT INTO t VALUES (1)"));
        exec(savepoint.open());
        exec(QStringLiteral("INSERT INTO t VALUES (2), (3)"));
        exec(savepoint.rollBackTo());
        // Rolling back to a savepoint undoes its writes but leaves it open. Without this release
        // the "alone" case would stay inside a transaction.
        exec(savepoint.release());
        EXPECT_EQ(rowsInT(), c.outerTransaction ? 1 : 0);
        // Released, the savepoint leaves the connection as it found it.
        EXPECT_EQ(sqlite3_get_autocommit(m_db) != 0, !c.outerTransaction);
        if (c.outerTransaction)
            exec(QStringLiteral("COMMIT"));
    }

    // Released without a rollback, its writes stay.
    exec(savepoint.open());
    exec(QStringLiteral("INSERT INTO t VALUES (4)"));
    // With no outer transaction, releasing the outermost savepoint commits its writes.
    exec(savepoint.release());
    EXPECT_NE(sqlite3_get_autocommit(m_db), 0);
    // Row 1, committed by the last loop case, plus row 4.
    EXPECT_EQ(rowsInT(), 2);
}

} // namespace
