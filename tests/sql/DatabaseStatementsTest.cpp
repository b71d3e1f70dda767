/*
 * Checks the statements that act on a whole database or connection, first as exact text and then
 * by running them on a StatementEngine. The engine tests prepare tables with run, which gives back
 * an empty text on success, and read results through column, which gives the values as strings.
 * The copy made by one engine is opened by a second one, so that what is read comes from the file.
 */
#include "StatementEngine.h"
#include "sql/DatabaseStatements.h"

#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DatabaseStatementsText, QuotesTheSchemaAsANameAndThePathAsText)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    // A name has its backticks doubled and a path its single quotes: side `b becomes `side ``b`,
    // while the quote in it's becomes two.
    const QList<Case> cases = {
        {"vacuum", DatabaseStatements::vacuum(), "VACUUM"},
        {"copy, empty schema means main", DatabaseStatements::vacuumInto("", "/tmp/copy.db"),
         "VACUUM `main` INTO '/tmp/copy.db'"},
        {"copy, odd names", DatabaseStatements::vacuumInto("side `b", "/tmp/it's tä.db"),
         "VACUUM `side ``b` INTO '/tmp/it''s tä.db'"},
        {"foreign keys on", DatabaseStatements::enableForeignKeys(), "PRAGMA foreign_keys = ON"},
        {"schema read", DatabaseStatements::readSchema(), "SELECT count(*) FROM sqlite_master"},
        {"last changes", DatabaseStatements::lastChanges(), "SELECT changes()"},
        {"rollback", DatabaseStatements::rollback(), "ROLLBACK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

TEST(DatabaseStatementsEngine, CopiesTheNamedSchemaToTheNamedFile)
{
    // The directory is removed with its contents when this object goes out of scope. VACUUM INTO
    // needs a target that does not exist yet or is empty, which a fresh directory provides.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("it's tä.db"));
    StatementEngine engine;
    // The table in main must be missing from the copy; it would show up if the schema name were
    // ignored.
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.kept(a); INSERT INTO `side ``b`.kept VALUES (1);"
                                        "CREATE TABLE main.other(a)")),
              QString());

    ASSERT_EQ(engine.run(DatabaseStatements::vacuumInto(StatementEngine::sideSchema, path)), QString());

    StatementEngine copy;
    // ATTACH takes the path as a text literal, so the quote in the file name is doubled here by
    // hand.
    ASSERT_EQ(copy.run(QStringLiteral("ATTACH '") + QString(path).replace(QLatin1Char('\''), QStringLiteral("''"))
                       + QStringLiteral("' AS copied")),
              QString());
    EXPECT_EQ(copy.column(QStringLiteral("SELECT name FROM copied.sqlite_master")), QStringList{"kept"});
    EXPECT_EQ(copy.column(QStringLiteral("SELECT a FROM copied.kept")), QStringList{"1"});
}

TEST(DatabaseStatementsEngine, ConnectionStatementsDoWhatTheySay)
{
    StatementEngine engine;
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE t(a); CREATE TABLE log(a);"
                                        "CREATE TRIGGER logged AFTER INSERT ON t BEGIN "
                                        "INSERT INTO log VALUES (1); END")),
              QString());

    // Two tables and one trigger make three entries in the schema table.
    EXPECT_EQ(engine.column(DatabaseStatements::readSchema()), QStringList{"3"});

    ASSERT_EQ(engine.run(DatabaseStatements::enableForeignKeys()), QString());
    EXPECT_EQ(engine.column(QStringLiteral("PRAGMA foreign_keys")), QStringList{"1"});

    // The trigger's row is not counted.
    ASSERT_EQ(engine.run(QStringLiteral("INSERT INTO t VALUES (1), (2)")), QString());
    EXPECT_EQ(engine.column(DatabaseStatements::lastChanges()), QStringList{"2"});

    // BEGIN turns autocommit off. After the rollback it must be on again and the two deleted rows
    // must be back.
    ASSERT_EQ(engine.run(QStringLiteral("BEGIN; DELETE FROM t")), QString());
    ASSERT_FALSE(engine.isAutocommit());
    ASSERT_EQ(engine.run(DatabaseStatements::rollback()), QString());
    EXPECT_TRUE(engine.isAutocommit());
    EXPECT_EQ(engine.column(QStringLiteral("SELECT count(*) FROM t")), QStringList{"2"});
}

} // namespace
