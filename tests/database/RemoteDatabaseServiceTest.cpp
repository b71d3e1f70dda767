/*
 * Exercises DatabaseService over SSH in two ways. RemoteServiceTest uses a real sshd and database
 * files on the same machine, so a test can read the file directly, or open it locally, and compare
 * that with what came over the connection. The RemoteServiceAbortTest cases replace ssh with a
 * script that stops answering at a chosen point, wait for a marker file that proves the point was
 * reached, and then call abort(). State of the service is read through submit(), while abort() is
 * called straight from the test thread.
 */
#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSession.h"
#include "support/Await.h"
#include "support/FakeSsh.h"
#include "support/SqliteFile.h"
#include "support/SshServerSuite.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class RemoteServiceTest : public SshServerSuite<TempFolderTest> {
protected:
    // Hands back the future without waiting, so that a test can await it inside an exception check
    // as well as for a plain open.
    QFuture<void> openRemote(DatabaseService &service, const QString &file, bool readOnly = false,
                             const QString &database = {})
    {
        return service.openRemote("127.0.0.1", s_server->port(), s_server->user(), s_server->identityFile(), file,
                                  database, readOnly);
    }
    // The collector lives inside the submitted job and comes back as its result, so the test
    // thread touches the rows only after the job has finished.
    static RowCollector collect(DatabaseService &service, const QString &sql)
    {
        return await(service.submit([&service, sql] {
            RowCollector collector;
            service.collectRows(sql, collector);
            return collector;
        }));
    }
};

} // namespace

TEST_F(RemoteServiceTest, RunsQueriesAndReportsAffectedRows)
{
    const QString file = path("remote.db");
    SqliteFile::run(file, "PRAGMA user_version = 1;");
    DatabaseService service;
    // The path is padded with blanks on purpose: databasePath() must give it back trimmed. No
    // database name is passed, and currentDatabase() then has to be "main".
    await(openRemote(service, "  " + file + " "));
    EXPECT_TRUE(await(service.submit([&] { return service.isRemote(); })));
    EXPECT_EQ(await(service.submit([&] { return service.databasePath(); })), file);
    EXPECT_EQ(await(service.submit([&] { return service.currentDatabase(); })), QStringLiteral("main"));

    // The steps build on each other and must stay in this order. The UPDATE matches a = 2 and a =
    // 3, hence 2 affected rows, and a SELECT reports 0 even right after it.
    const struct {
        const char *sql;
        qint64 affectedRows;
        bool isSelect;
    } steps[] = {
        {"CREATE TABLE t(a INTEGER, b TEXT)", 0, false},
        {"INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z')", 3, false},
        {"CREATE INDEX t_b ON t(b)", 0, false}, // not the insert's 3 again
        {"UPDATE t SET b = 'w' WHERE a >= 2", 2, false},
        {"SELECT a, b FROM t ORDER BY a", 0, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.sql);
        const QueryResult result = await(service.executeQuery(QString::fromUtf8(step.sql)));
        EXPECT_FALSE(result.error) << result.error->toStdString();
        EXPECT_EQ(result.affectedRows, step.affectedRows);
        EXPECT_EQ(result.isSelect, step.isSelect);
    }
    const QueryResult rows = await(service.executeQuery("SELECT a, b FROM t ORDER BY a"));
    EXPECT_EQ(rows.columns, (QStringList{"a", "b"}));
    EXPECT_EQ(rows.rows, (QList<QStringList>{{"1", "x"}, {"2", "w"}, {"3", "w"}}));

    // The text is refused as a whole, so the DELETE must not run either; the count of 3 read from
    // the file at the end of the test confirms it.
    const QueryResult failed = await(service.executeQuery("SELECT 1; DELETE FROM t"));
    EXPECT_EQ(failed.error, QStringLiteral("You can only execute one statement at a time."));

    await(service.close());
    EXPECT_FALSE(await(service.submit([&] { return service.isConnected(); })));
    EXPECT_THROW_DESCRIPTION(await(service.executeQuery("SELECT 1")), DBError, "Not connected to a SQLite database.");
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM t"), QList<QStringList>{{"3"}});
}

TEST_F(RemoteServiceTest, RemoteCellTextMatchesLocalCellText)
{
    const QString file = path("cells.db");
    SqliteFile::run(file,
                    "CREATE TABLE v(id INTEGER PRIMARY KEY, x);"
                    "INSERT INTO v(x) VALUES (NULL), (0), (-1), (9223372036854775807), (-9223372036854775808),"
                    " (3.0), (0.1), (0.5), (1234.5), (1e16), (1e-5), (0.0001), (-0.0), (123456789012345678.0),"
                    " (2.5e-7), (1.7976931348623157e308), (9e999), (-9e999),"
                    " ('NULL'), (''), ('line1' || char(10) || 'line2'), ('héllo ✓ 日本 🎉'),"
                    " (CAST(X'FF' AS TEXT)), (CAST(X'E28278' AS TEXT)), (CAST(X'F09F98' AS TEXT)),"
                    " (CAST(X'EDA080' AS TEXT)), (CAST(X'C0AF' AS TEXT)), (CAST(X'E228A1' AS TEXT)),"
                    " (CAST(X'610062' AS TEXT)), (X'010203'), (X'');");
    // SQL NULL and the text 'NULL' both show as "NULL", so typeof(x) is selected too and keeps a
    // mix-up of the two from passing the comparison.
    const QString sql = QStringLiteral("SELECT id, x, typeof(x) AS kind FROM v ORDER BY id");

    // The local connection sets the expectation: the same file and the same query, read without
    // SSH in between.
    DatabaseService local;
    await(local.open(file, true));
    const RowCollector expected = collect(local, sql);

    DatabaseService remote;
    await(openRemote(remote, file, true));
    const RowCollector actual = collect(remote, sql);

    EXPECT_EQ(actual.columnNames, expected.columnNames);
    ASSERT_EQ(actual.rows.size(), expected.rows.size());
    for (qsizetype i = 0; i < expected.rows.size(); ++i) {
        SCOPED_TRACE(expected.rows[i].join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(actual.rows[i], expected.rows[i]);
    }
    // Both sides agreeing is not enough: the agreed texts are the documented ones.
    QStringList cells;
    for (const QStringList &row : actual.rows)
        cells.append(row.value(1));
    // Bytes that are not valid UTF-8 become one replacement character each, not one per broken
    // sequence. E2 82 78 is an unfinished three-byte sequence followed by "x", which gives two
    // replacements and "x"; the surrogate ED A0 80 gives three. Text stops at a NUL, so 61 00 62
    // shows as "a". Reals carry up to 17 significant digits, as in 1.2345678901234568e+17.
    const QString replacement(QChar::ReplacementCharacter);
    EXPECT_EQ(cells, (QStringList{"NULL", "0", "-1", "9223372036854775807", "-9223372036854775808",
                                  "3.0", "0.1", "0.5", "1234.5", "1e+16", "1e-05", "0.0001", "-0.0",
                                  "1.2345678901234568e+17", "2.5e-07", "1.7976931348623157e+308", "inf", "-inf",
                                  "NULL", "", "line1\nline2", QStringLiteral("héllo ✓ 日本 🎉"),
                                  replacement, replacement + replacement + "x", replacement.repeated(3),
                                  replacement.repeated(3), replacement.repeated(2), replacement + "(" + replacement,
                                  "a", "<BLOB 3 bytes>", "<BLOB 0 bytes>"}));
}

// Values read as stored cross the protocol without a byte lost: every storage class, the
// extremes of the numbers, text with a NUL or bytes that are not UTF-8, BLOBs.
TEST_F(RemoteServiceTest, RemoteValuesAreTheStoredValues)
{
    const QString file = path("values.db");
    SqliteFile::run(file,
                    "CREATE TABLE v(id INTEGER PRIMARY KEY, x);"
                    "INSERT INTO v(x) VALUES (NULL), (0), (-9223372036854775807 - 1), (9223372036854775807),"
                    " (0.1), (-0.0), (1e-310), (1.7976931348623157e308), (9e999), (-9e999), (2.5e-7),"
                    " (''), ('NULL'), ('héllo ✓ 🎉'), ('tab' || char(9) || 'quote\"'), (CAST(X'00' AS TEXT)),"
                    " (CAST(X'610062' AS TEXT)), (CAST(X'FF' AS TEXT)), (CAST(X'EDA080' AS TEXT)), (CAST(X'F09F98' AS TEXT)),"
                    " (X''), (X'00FF10'), (zeroblob(70000));");
    const QString sql = QStringLiteral("SELECT x FROM v ORDER BY id");
    // Uses collectValues, which keeps type and bytes apart, where the cell texts of the previous
    // test replace broken bytes and reduce BLOBs to their size.
    const auto values = [&sql](DatabaseService &service) {
        return await(service.submit([&service, sql] {
            ValueCollector collector;
            service.collectValues(sql, collector);
            return collector;
        }));
    };

    DatabaseService local;
    await(local.open(file, true));
    const ValueCollector expected = values(local);
    ASSERT_EQ(expected.rows.size(), 23);
    // Index 16 is the 17th value, CAST(X'610062' AS TEXT). Unlike the cell text, the stored value
    // must keep the NUL and the "b" after it. Checking this on the local side first stops two
    // equally shortened values from passing as equal below.
    EXPECT_EQ(expected.rows.at(16).first().bytes, QByteArray("a\0b", 3));

    DatabaseService remote;
    await(openRemote(remote, file, true));
    const ValueCollector actual = values(remote);
    EXPECT_EQ(actual.columnNames, expected.columnNames);
    ASSERT_EQ(actual.rows.size(), expected.rows.size());
    for (qsizetype i = 0; i < expected.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const StoredValue &want = expected.rows.at(i).first();
        const StoredValue &got = actual.rows.at(i).first();
        EXPECT_EQ(int(got.type), int(want.type));
        EXPECT_EQ(got.integer, want.integer);
        // Compared bit by bit because == holds 0.0 and -0.0 to be equal, so a sign lost on the way
        // would go unnoticed.
        EXPECT_EQ(std::memcmp(&got.real, &want.real, sizeof(double)), 0) << got.real << " " << want.real;
        // Hexadecimal keeps a failure readable when the bytes hold a NUL or are not UTF-8.
        EXPECT_EQ(got.bytes.toHex().toStdString(), want.bytes.toHex().toStdString());
    }
}

TEST_F(RemoteServiceTest, ReadOnlyRemoteRefusesWritesOnBothSides)
{
    const QString file = path("ro.db");
    SqliteFile::run(file, "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    DatabaseService service;
    // The last argument names the database to start in, so currentDatabase() must be "temp" here
    // and not "main".
    await(openRemote(service, file, true, "temp"));
    EXPECT_EQ(await(service.submit([&] { return service.currentDatabase(); })), QStringLiteral("temp"));

    EXPECT_EQ(await(service.executeQuery("UPDATE t SET a = 2")).error, DatabaseService::readOnlyWriteMessage);
    // The client-side word test lets this pass; the remote engine still refuses it.
    EXPECT_EQ(await(service.executeQuery("/* note */ DELETE FROM t")).error,
              QStringLiteral("attempt to write a readonly database"));
    // Read past the service, from the file itself: neither the UPDATE nor the DELETE got through.
    EXPECT_EQ(SqliteFile::rows(file, "SELECT a FROM t"), QList<QStringList>{{"1"}});
}

TEST_F(RemoteServiceTest, FailedRemoteOpenLeavesTheServiceClosed)
{
    const QString local = path("local.db");
    SqliteFile::run(local, "CREATE TABLE t(a);");
    DatabaseService service;
    // A working local connection comes first, so the test shows that a failed remote open also
    // drops what was open before: the path must end up empty, not go back to local.db.
    await(service.open(local, false));
    const QString missing = path("missing.db");
    EXPECT_THROW_DESCRIPTION(await(openRemote(service, missing)), RemoteSQLiteSessionError,
                             "Remote SQLite file does not exist: " + missing);
    EXPECT_FALSE(await(service.submit([&] { return service.isConnected(); })));
    EXPECT_EQ(await(service.submit([&] { return service.databasePath(); })), QString());
}

// A scripted ssh that reads the request and then says nothing: only abort() ends the wait.
TEST(RemoteServiceAbortTest, AbortEndsARequestThatNeverGetsAnAnswer)
{
    QTemporaryDir folder;
    const QString marker = QDir(folder.path()).filePath("request-received");
    // The script announces itself ready, so openRemote succeeds; it then reads one request,
    // creates the marker and hangs. Once the marker exists, the query is known to be waiting for
    // its answer.
    RemoteSQLiteSession::setLaunchOverridesForTesting(
        {FakeSsh::write(folder.path(), {FakeSsh::readyLine(), FakeSsh::step("read"), FakeSsh::step("touch", marker),
                                        FakeSsh::step("hang")}),
         {}});
    DatabaseService service;
    await(service.openRemote("silent.example", 22, "me", "", "/data/x.db", "", false));
    // The launch is over by now, so the override can go; left in place, it would reach into later
    // tests.
    RemoteSQLiteSession::setLaunchOverridesForTesting({});

    QFuture<QueryResult> pending = service.executeQuery("SELECT 1");
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(marker)) << "the request never reached the scripted ssh";
    EXPECT_FALSE(pending.isFinished());

    // Called directly and not through submit(), because the worker is held by the very request
    // that has to be ended. The failure then arrives in the result's error and not as an
    // exception.
    service.abort();
    const QueryResult result = await(pending);
    EXPECT_EQ(result.error, QStringLiteral("The SSH session closed unexpectedly."));
    // The dead session still closes cleanly, and the service can be used again.
    await(service.close());
    EXPECT_FALSE(await(service.submit([&] { return service.isConnected(); })));
}

// The host never says "ready": abort() must reach the child while the launch still waits, so a
// time-out can free the worker.
TEST(RemoteServiceAbortTest, AbortEndsALaunchThatNeverBecomesReady)
{
    QTemporaryDir folder;
    const QString marker = QDir(folder.path()).filePath("started");
    // There is no ready line in this script, so openRemote cannot finish and its future is kept
    // instead of awaited.
    RemoteSQLiteSession::setLaunchOverridesForTesting(
        {FakeSsh::write(folder.path(), {FakeSsh::step("touch", marker), FakeSsh::step("hang")}), {}});
    DatabaseService service;
    QFuture<void> opening = service.openRemote("silent.example", 22, "me", "", "/data/x.db", "", false);
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired())
        QThread::msleep(10);
    // Cleared only after the wait for the marker: the launch runs while this thread goes on, and
    // clearing the override earlier could take it away before the script was started.
    RemoteSQLiteSession::setLaunchOverridesForTesting({});
    ASSERT_TRUE(QFileInfo::exists(marker)) << "the scripted ssh never started";

    service.abort();
    // An aborted launch has no result to carry the message, so it surfaces as an exception from
    // the future, and the service stays unconnected.
    EXPECT_THROW_DESCRIPTION(await(opening), RemoteSQLiteSessionError, "The SSH session closed unexpectedly.");
    EXPECT_FALSE(await(service.submit([&] { return service.isConnected(); })));
}

// A helper that answers nothing, not even "close": abort() still ends the close.
TEST(RemoteServiceAbortTest, AbortEndsACloseThatNeverGetsAnAnswer)
{
    QTemporaryDir folder;
    const QString marker = QDir(folder.path()).filePath("close-received");
    RemoteSQLiteSession::setLaunchOverridesForTesting(
        {FakeSsh::write(folder.path(), {FakeSsh::readyLine(), FakeSsh::step("read"), FakeSsh::step("touch", marker),
                                        FakeSsh::step("hang")}),
         {}});
    DatabaseService service;
    await(service.openRemote("silent.example", 22, "me", "", "/data/x.db", "", false));
    RemoteSQLiteSession::setLaunchOverridesForTesting({});

    // The first request the script reads is the close itself, since no query was sent before it.
    QFuture<void> closing = service.close();
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(marker)) << "the close request never reached the scripted ssh";
    service.abort();
    // The close must finish without an exception even though its request was never answered; await
    // would pass one on and fail the test.
    await(closing);
    EXPECT_FALSE(await(service.submit([&] { return service.isConnected(); })));
}

// When the application goes away in the middle of a statement (its ssh ended), the helper on the
// host must not run on: an endless statement would keep the file locked and a processor busy.
TEST_F(RemoteServiceTest, AnEndedSessionStopsTheStatementOnTheHost)
{
    const QString file = path("endless.db");
    SqliteFile::run(file, "CREATE TABLE t(a);");
    // The helper's command line holds the path in Base64, so this is the form to look for among
    // its arguments.
    const QByteArray pathArgument = file.toUtf8().toBase64();
    // The helper runs under the test server's sshd with the file's path as an argument.
    const auto helperProcesses = [&] {
        // Walks the process list under /proc. Names that are not numbers turn into 0 and are
        // skipped, as is a process that ended before its cmdline could be opened. Arguments in
        // cmdline are separated by NUL, and the path must match one of them in full.
        QStringList found;
        const QDir proc(QStringLiteral("/proc"));
        for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
            if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly)
                && cmdline.readAll().split('\0').contains(pathArgument))
                found.append(pid);
        }
        return found;
    };

    DatabaseService service;
    await(openRemote(service, file));
    // Proves that the search finds a running helper; without this, the empty list expected at the
    // end could just mean that it never matches.
    ASSERT_FALSE(helperProcesses().isEmpty());
    // The recursion has no upper bound, so the count never completes and only the end of the
    // session can stop it.
    QFuture<QueryResult> endless = service.executeQuery(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    QThread::msleep(300); // let the statement start on the host
    service.abort();
    try {
        EXPECT_TRUE(await(endless).error.has_value());
    } catch (const std::exception &) {
        // ended as a failure either way
    }

    // The helper ends on its own time after the session is gone, so the list is polled for up to
    // 20 seconds instead of being checked once.
    QDeadlineTimer deadline(20000);
    while (!helperProcesses().isEmpty() && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(helperProcesses().isEmpty()) << "the helper still runs on the host";
}
