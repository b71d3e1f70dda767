/*
 * Tests the database service on real SQLite files: opening and closing, results and errors of
 * statements, interruption and read-only use. Work is handed to the service as futures, and the
 * tests normally wait for each one before the next step. The fixtures build on each other: the
 * first has a closed service, the second opens a file with three rows, and the third reopens that
 * file read-only. SqliteFile and a second connection look at the files from outside the service,
 * which shows what was really written or locked.
 */
#include "database/DatabaseService.h"

#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/StdText.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace {


// Switches the process's working folder (or HOME) for one test and puts it back afterwards.
class WorkingFolder {
public:
    // The old folder is read in the initializer list, before the body switches, so the destructor
    // has the right place to go back to. The working folder belongs to the whole process, so the
    // object must live as long as the test relies on it.
    explicit WorkingFolder(const QString &folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

class HomeFolder {
public:
    // The old value is likewise saved before it is overwritten.
    explicit HomeFolder(const QString &folder) : m_previous(qgetenv("HOME")) { qputenv("HOME", folder.toUtf8()); }
    ~HomeFolder() { qputenv("HOME", m_previous); }

private:
    QByteArray m_previous;
};

// A second connection from "another program", held open for the test's duration.
class OtherConnection {
public:
    explicit OtherConnection(const QString &file) { sqlite3_open(file.toUtf8().constData(), &m_db); }
    ~OtherConnection() { sqlite3_close(m_db); }
    // Returns SQLite's result code instead of failing, as one test expects SQLITE_BUSY. This
    // connection sets no busy timeout, so a locked file is reported at once.
    int exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

// A copy of the service's getters, so a test can compare them after the job that read them has
// ended.
struct State {
    bool connected;
    QString databasePath;
    QString currentDatabase;
    bool readOnly;
};

} // namespace

class DatabaseServiceCoreTest : public TempFolderTest {
protected:
    // Reads the getters inside one submitted job, so all four values belong to the same moment and
    // nothing is read while another job changes it.
    State state()
    {
        return await(service.submit([this] {
            return State{service.isConnected(), service.databasePath(), service.currentDatabase(),
                         service.isReadOnly()};
        }));
    }

    // Closed means more than not connected: the path is gone, the schema is "main" again and the
    // read-only flag is cleared, so nothing carries over to the next open.
    void expectClosed()
    {
        const State st = state();
        EXPECT_FALSE(st.connected);
        EXPECT_EQ(s(st.databasePath), "");
        EXPECT_EQ(s(st.currentDatabase), "main");
        EXPECT_FALSE(st.readOnly);
    }

    // A statement's error is thrown through the future here, while executeQuery reports it in its
    // result. Tests that expect an exception for a bad statement therefore use this or execute.
    RowCollector collect(const QString &sql)
    {
        return await(service.submit([this, sql] {
            RowCollector collector;
            service.collectRows(sql, collector);
            return collector;
        }));
    }

    DatabaseService service;
};

// ---- Opening and closing ----

TEST_F(DatabaseServiceCoreTest, OpenCreatesAMissingFileReadWrite)
{
    const QString file = path("new.db");
    await(service.open(file, false));
    EXPECT_TRUE(QFile::exists(file));
    const State st = state();
    EXPECT_TRUE(st.connected);
    EXPECT_EQ(s(st.databasePath), s(file));
    EXPECT_EQ(s(st.currentDatabase), "main");
    EXPECT_FALSE(st.readOnly);
    // SQLite leaves foreign keys unenforced by default and keeps the setting per connection, so a
    // 1 shows that the service switches it on when it opens a file.
    EXPECT_EQ(collect("PRAGMA foreign_keys").rows, QList<QStringList>{{"1"}});
}

TEST_F(DatabaseServiceCoreTest, OpenFailuresLeaveTheServiceClosed)
{
    // A blank path and a missing folder get messages of their own, while the missing read-only
    // file carries SQLite's text.
    const struct {
        const char *what;
        QString path;
        bool readOnly;
        QString description;
    } cases[] = {
        {"empty path", "", false, "Connection failed: Choose a SQLite database file."},
        {"blank path", " \n\t ", false, "Connection failed: Choose a SQLite database file."},
        {"read-only open of a missing file", path("missing.db"), true,
         "Connection failed: unable to open database file"},
        {"missing folder", path("nope/sub/x.db"), false,
         "Connection failed: The folder does not exist: " + path("nope/sub")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_DESCRIPTION(await(service.open(c.path, c.readOnly)), DBError, c.description);
        expectClosed();
    }
    // A refused open must leave nothing behind, neither an empty file nor a newly made folder.
    EXPECT_FALSE(QFile::exists(path("missing.db")));
    EXPECT_FALSE(QDir(path("nope")).exists());
}

TEST_F(DatabaseServiceCoreTest, TildeIsExpandedBeforeTrimming)
{
    // HOME points at the test's folder, so the tilde does not reach the real home. The working
    // folder moves too, because the second path is taken as relative to it.
    const HomeFolder home(folder());
    const WorkingFolder cwd(folder());

    // The tilde becomes the folder first and the end is trimmed after that, so the file is called
    // "home.db" without the space and line break.
    await(service.open("~/home.db \n", false));
    EXPECT_TRUE(QFile::exists(path("home.db")));
    EXPECT_EQ(s(state().databasePath), s(path("home.db")));

    // White space before the tilde: trimmed afterwards, so "~" is a folder name here.
    EXPECT_THROW_DESCRIPTION(await(service.open("  ~/other.db", false)), DBError,
                             "Connection failed: The folder does not exist: " + path("~"));
    expectClosed();
}

TEST_F(DatabaseServiceCoreTest, RelativePathsOpenPlainFilesInTheWorkingFolder)
{
    // As a URI, "file:q.db?mode=ro" would mean the file q.db opened read-only. Taken as a plain
    // name, the whole text, question mark included, is the file's name.
    const WorkingFolder cwd(folder());
    for (const QString &name : {QStringLiteral("rel.db"), QStringLiteral("file:uri.db"),
                                QStringLiteral("file:q.db?mode=ro")}) {
        SCOPED_TRACE(s(name));
        await(service.open(name, false));
        await(service.executeQuery("CREATE TABLE t(a)"));
        EXPECT_TRUE(QFile::exists(path(name)));
    }
    // Never read as a URI: no file named after the URI's path part.
    EXPECT_FALSE(QFile::exists(path("uri.db")));
    EXPECT_FALSE(QFile::exists(path("q.db")));
}

TEST_F(DatabaseServiceCoreTest, ReopenClosesTheOldConnectionFirst)
{
    const QString first = path("a.db");
    SqliteFile::run(first, "CREATE TABLE t(a)");
    await(service.open(first, false));
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write.
    await(service.submit([this] { service.execute("BEGIN EXCLUSIVE", false); }));

    OtherConnection other(first);
    // An ASSERT, because the success expected after the reopen would prove nothing if the lock had
    // not been there before.
    ASSERT_EQ(other.exec("INSERT INTO t VALUES (1)"), SQLITE_BUSY);

    await(service.open(path("b.db"), false));
    EXPECT_EQ(s(state().databasePath), s(path("b.db")));
    // The lock went with the old handle; its uncommitted transaction is gone.
    EXPECT_EQ(other.exec("INSERT INTO t VALUES (1)"), SQLITE_OK);

    // A failed reopen still closed what was open.
    EXPECT_THROW(await(service.open(path("none/x.db"), false)), DBError);
    expectClosed();
}

TEST_F(DatabaseServiceCoreTest, UseDatabase)
{
    EXPECT_THROW_DESCRIPTION(await(service.useDatabase("temp")), DBError, "Not connected to a SQLite database.");

    await(service.open(path("x.db"), false));
    // The name is stored as given and not checked against the schemas that exist, as the last step
    // with its spaces shows.
    await(service.useDatabase("temp"));
    EXPECT_EQ(s(state().currentDatabase), "temp");
    await(service.useDatabase(""));
    EXPECT_EQ(s(state().currentDatabase), "main");
    await(service.useDatabase(" aux "));
    EXPECT_EQ(s(state().currentDatabase), " aux "); // not trimmed
}

TEST_F(DatabaseServiceCoreTest, CloseResetsEverything)
{
    SqliteFile::run(path("x.db"), "CREATE TABLE t(a)");
    // Opened read-only and moved off "main", so that each value expectClosed looks at differs from
    // its closed state and really has to be reset.
    await(service.open(path("x.db"), true));
    await(service.useDatabase("temp"));
    EXPECT_TRUE(state().readOnly);

    await(service.close());
    expectClosed();
    await(service.close()); // harmless when already closed
    expectClosed();

    // Without a connection executeQuery throws as well, although it puts the error of a failing
    // statement into its result. The checks below cover the three other ways to run SQL.
    EXPECT_THROW_DESCRIPTION(await(service.executeQuery("SELECT 1")), DBError, "Not connected to a SQLite database.");
    EXPECT_THROW_DESCRIPTION(collect("SELECT 1"), DBError, "Not connected to a SQLite database.");
    EXPECT_THROW_DESCRIPTION(await(service.submit([this] { service.execute("SELECT 1", true); })), DBError,
                             "Not connected to a SQLite database.");
    EXPECT_THROW_DESCRIPTION(await(service.submit([this] { return service.firstColumnValues("SELECT 1"); })),
                             DBError, "Not connected to a SQLite database.");
}

TEST_F(DatabaseServiceCoreTest, LockedDatabaseFailsOnceTheWaitRunsOut)
{
    // The lock is never let go: a short wait keeps the test quick.
    struct ShortBusyTimeout {
        // The timeout is set by a static call and so outlives this test's service. The destructor
        // runs even if an ASSERT leaves the test early, so the short wait does not last into later
        // tests.
        ShortBusyTimeout() { DatabaseService::setBusyTimeoutForTesting(100); }
        ~ShortBusyTimeout() { DatabaseService::setBusyTimeoutForTesting(0); }
    } shortWait;
    const QString file = path("x.db");
    SqliteFile::run(file, "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    await(service.open(file, false));

    OtherConnection other(file);
    // An exclusive lock on a file with a rollback journal keeps out readers too, so both the
    // SELECT and the INSERT below run into it.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);"), SQLITE_OK);

    // The same failure arrives in two forms: executeQuery returns the message in the result, and
    // execute throws it.
    const QueryResult read = await(service.executeQuery("SELECT * FROM t"));
    EXPECT_EQ(read.error, QStringLiteral("database is locked"));
    EXPECT_THROW_DESCRIPTION(await(service.submit([this] { service.execute("INSERT INTO t VALUES (3)", false); })),
                             DBError, "database is locked");
}

// ---- Statements ----

class DatabaseServiceStatementTest : public DatabaseServiceCoreTest {
protected:
    void SetUp() override
    {
        file = path("t.db");
        // Written through a separate connection before the service opens the file, so these
        // inserts do not touch the change count of the service's own connection.
        SqliteFile::run(file, "CREATE TABLE t(a INTEGER, b TEXT);"
                              "INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z');");
        await(service.open(file, false));
    }

    QString file;
};

TEST_F(DatabaseServiceStatementTest, OnlyOneStatementAtATime)
{
    const char *message = "You can only execute one statement at a time.";
    // The text after the first statement need not be valid SQL to be refused: "garbage" gets the
    // same message and not a syntax error.
    for (const char *sql : {"SELECT 1; DELETE FROM t", "SELECT 1;; DELETE FROM t", "SELECT 1; -- c\n SELECT 2",
                            "SELECT 1; garbage"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW_DESCRIPTION(collect(QString::fromUtf8(sql)), DBError, message);
        const QueryResult result = await(service.executeQuery(QString::fromUtf8(sql)));
        EXPECT_EQ(result.error, QString::fromUtf8(message));
        // Not even the rows of the valid first statement are handed out.
        EXPECT_TRUE(result.rows.isEmpty());
    }
    // Counted from outside the service: the DELETE behind the first statement has not run.
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM t"), QList<QStringList>{{"3"}});

    // A trailing semicolon, comment or empty statement is not a second statement.
    for (const char *sql : {"SELECT 1;", "SELECT 1; -- done\n", "SELECT 1; /* c */ ; ;"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(collect(QString::fromUtf8(sql)).rows, QList<QStringList>{{"1"}});
    }
}

TEST_F(DatabaseServiceStatementTest, ResultShapes)
{
    // WHERE 0 yields no row, so the column names and isSelect have to come from the statement
    // itself. The alias "bee" is used in place of the column's name.
    const QueryResult none = await(service.executeQuery("SELECT a, b AS bee FROM t WHERE 0"));
    EXPECT_EQ(none.error, std::nullopt);
    EXPECT_EQ(none.columns, (QStringList{"a", "bee"}));
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_TRUE(none.isSelect);
    EXPECT_EQ(none.affectedRows, 0);

    // Text that holds no statement is neither an error nor a select.
    for (const char *sql : {"", "   \n", "-- only a comment", "/* block */"}) {
        SCOPED_TRACE(sql);
        const QueryResult empty = await(service.executeQuery(QString::fromUtf8(sql)));
        EXPECT_EQ(empty.error, std::nullopt);
        EXPECT_TRUE(empty.columns.isEmpty());
        EXPECT_TRUE(empty.rows.isEmpty());
        EXPECT_FALSE(empty.isSelect);
    }

    const QueryResult failed = await(service.executeQuery("SELECT * FROM missing"));
    EXPECT_EQ(failed.error, QStringLiteral("no such table: missing"));
    EXPECT_TRUE(failed.columns.isEmpty());
    EXPECT_FALSE(failed.isSelect);
    // A failed run gets an id of its own too, so it can be told from the earlier result.
    EXPECT_NE(failed.refreshID, none.refreshID);
}

TEST_F(DatabaseServiceStatementTest, CellTexts)
{
    // The text follows the value's type: the real 3.0 keeps its decimal place, the integer 3 has
    // none, and a blob shows only its size. NULL and the text 'NULL' look the same afterwards.
    // 1e300 * 1e10 is beyond the range of a double and becomes "inf".
    const RowCollector collector = collect("SELECT 0.5, 3.0, 3, -7, NULL, 'NULL', x'010203', x'', '', 1e300 * 1e10");
    ASSERT_EQ(collector.rows.size(), 1);
    EXPECT_EQ(collector.rows.first(),
              (QStringList{"0.5", "3.0", "3", "-7", "NULL", "NULL", "<BLOB 3 bytes>", "<BLOB 0 bytes>", "", "inf"}));
    EXPECT_EQ(collector.columnNames.size(), 10);
}

TEST_F(DatabaseServiceStatementTest, FirstColumnValuesSkipsEmptyTexts)
{
    const QStringList values = await(service.submit([this] {
        // SQLite calls the first column of a VALUES list column1. The second column has to be
        // ignored, and a NULL is not skipped but arrives as the text "NULL".
        return service.firstColumnValues("SELECT column1, 'other' FROM (VALUES ('a'), (''), ('b'), (NULL))");
    }));
    EXPECT_EQ(values, (QStringList{"a", "b", "NULL"}));
}

// sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so other statements need a
// 0 of their own. The steps build on each other: the UPDATE meets rows 1 and 2, u then receives
// all three rows, and the last DELETE finds t already empty.
TEST_F(DatabaseServiceStatementTest, AffectedRowsCountOnlyTheStatement)
{
    const struct {
        const char *sql;
        qint64 affected;
    } steps[] = {
        {"UPDATE t SET b = 'w' WHERE a < 3", 2},
        {"CREATE TABLE u(a)", 0}, // sqlite3_changes would still say 2 here
        {"INSERT INTO u SELECT a FROM t", 3},
        {"SELECT * FROM u", 0},
        {"DROP TABLE u", 0},
        {"DELETE FROM t", 3},
        {"DELETE FROM t", 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.sql);
        const QueryResult result = await(service.executeQuery(QString::fromUtf8(step.sql)));
        EXPECT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.affectedRows, step.affected);
    }
}

TEST_F(DatabaseServiceStatementTest, ExecuteRunsScriptsUpToTheFirstFailure)
{
    EXPECT_THROW_DESCRIPTION(
        await(service.submit([this] {
            service.execute("INSERT INTO t VALUES (4, 'a'); INSERT INTO missing VALUES (1); INSERT INTO t VALUES (5, 'b');",
                            false);
        })),
        DBError, "no such table: missing");
    // The highest value is 4: the first INSERT was committed by itself and stays, and the one with
    // 5 was not reached. The script as a whole is therefore not undone by a failure.
    EXPECT_EQ(SqliteFile::rows(file, "SELECT max(a) FROM t"), QList<QStringList>{{"4"}});
}

TEST_F(DatabaseServiceStatementTest, QuerySchemaBecomesCurrent)
{
    // A schema name given to the query becomes current, also when the statement fails;
    // an empty one is stored as given.
    await(service.executeQuery("SELECT * FROM missing", QStringLiteral("temp")));
    EXPECT_EQ(s(state().currentDatabase), "temp");
    // A query without a schema argument leaves the current schema as it was.
    await(service.executeQuery("SELECT 1"));
    EXPECT_EQ(s(state().currentDatabase), "temp");
    await(service.executeQuery("SELECT 1", QString()));
    EXPECT_EQ(s(state().currentDatabase), "");
}

TEST_F(DatabaseServiceStatementTest, AbortInterruptsARunningQuery)
{
    std::atomic<bool> running{false};
    await(service.submit([this, &running] {
        // Registers an SQL function that sets the flag when the query calls it. The test then
        // knows the query is running, as an abort sent earlier could find nothing to stop.
        sqlite3_create_function(
            service.connection(), "mark_running", 0, SQLITE_UTF8, &running,
            [](sqlite3_context *context, int, sqlite3_value **) {
                // SQLite takes a plain function pointer, so the lambda cannot capture anything and
                // the flag comes in as user data.
                static_cast<std::atomic<bool> *>(sqlite3_user_data(context))->store(true);
                // A 1 keeps the WHERE condition true, so the count goes on.
                sqlite3_result_int(context, 1);
            },
            nullptr, nullptr);
    }));
    QFuture<QueryResult> future = service.executeQuery(
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000000000)"
        " SELECT count(*) FROM c WHERE mark_running()");

    // The limit of 30 seconds ends the wait if the query does not start, and the ASSERT then
    // reports it.
    QDeadlineTimer deadline(30000);
    while (!running.load() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(running.load());
    // Called directly and not through submit: jobs run in order, so a submitted one would wait
    // behind the very query it should stop.
    service.abort();

    const QueryResult result = await(future);
    EXPECT_EQ(result.error, QStringLiteral("interrupted"));
    // The connection stays usable.
    EXPECT_EQ(await(service.executeQuery("SELECT count(*) FROM t")).rows, QList<QStringList>{{"3"}});
}

// ---- Read-only connections ----

class DatabaseServiceReadOnlyTest : public DatabaseServiceStatementTest {
protected:
    void SetUp() override
    {
        // The base class must come first, as it creates the file and its rows. The second open
        // then replaces its writable connection with a read-only one.
        DatabaseServiceStatementTest::SetUp();
        await(service.open(file, true));
    }
};

TEST_F(DatabaseServiceReadOnlyTest, WritesAreRefusedBeforeTheEngine)
{
    // The foreign key setting belongs to the connection and not to the file, so it can be switched
    // on for a read-only connection too.
    EXPECT_EQ(collect("PRAGMA foreign_keys").rows, QList<QStringList>{{"1"}});

    // The table does not even exist: the refusal comes before the engine could say so.
    for (const char *sql : {"UPDATE t SET a = 1", "delete from missing", "-- c\nDROP TABLE t"}) {
        SCOPED_TRACE(sql);
        const QueryResult result = await(service.executeQuery(QString::fromUtf8(sql)));
        // The same refusal reaches the caller as a result here and as an exception from execute
        // below.
        EXPECT_EQ(result.error, DatabaseService::readOnlyWriteMessage);
        EXPECT_THROW_DESCRIPTION(
            await(service.submit([this, sql] { service.execute(QString::fromUtf8(sql), false); })), DBError,
            DatabaseService::readOnlyWriteMessage);
    }
    // A refusal leaves the connection usable for reading.
    EXPECT_EQ(await(service.executeQuery("SELECT 1")).rows, QList<QStringList>{{"1"}});

    // Past the guard, the engine refuses with its own message.
    EXPECT_THROW_DESCRIPTION(await(service.submit([this] { service.execute("DELETE FROM t", true); })), DBError,
                             "attempt to write a readonly database");
    const QueryResult sneaky = await(service.executeQuery("/* c */ DELETE FROM t"));
    EXPECT_EQ(sneaky.error, QStringLiteral("attempt to write a readonly database"));
    // Read through a separate connection: the three rows are still there after all attempts.
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM t"), QList<QStringList>{{"3"}});
}
