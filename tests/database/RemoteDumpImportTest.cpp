/*
 * Drives dumps and imports through a DatabaseService connected by openRemote and judges the
 * outcome from outside, by reading the database files with SqliteFile or by loading the dump with
 * the engine itself. Most tests prepare a file on disk first, open the service on it and pass both
 * to an expect function from the shared support header. The last test needs no expected values of
 * its own: it feeds the same random scripts to a local and a remote service and compares the rows
 * they leave.
 */
#include "DumpImportSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

using namespace DumpImport;

namespace {

class RemoteDumpImportTest : public RemoteSuite {};

} // namespace

TEST_F(RemoteDumpImportTest, DumpOfStatementsEndingInCommentsLoads)
{
    // SQLite keeps the text of a view or index with its trailing comment. A terminator written
    // straight after such text would fall inside the comment and the next statement would run into
    // this one, so the dump has to end the line before it writes ";".
    SqliteFile::run(path("source.db"), "CREATE TABLE t(a);\nINSERT INTO t VALUES (1);\n"
                                       "CREATE VIEW v_line AS SELECT a FROM t -- note;\n;\n"
                                       "CREATE INDEX t_a ON t(a) -- index note\n;");
    DatabaseService service;
    openRemote(service, path("source.db"), true);
    await(service.dumpDatabase("main",
                               {{"t", DatabaseDumpObject::Kind::table}, {"v_line", DatabaseDumpObject::Kind::view}},
                               DatabaseDumpOptions{true, true, true, true}, path("dump.sql")));
    const QByteArray text = readAll(path("dump.sql"));
    EXPECT_EQ(loadWithEngine(path("engine.db"), text), "") << text.toStdString();
    // The index t_a was not in the list of objects to dump. It is expected all the same, because
    // it belongs to the dumped table t.
    EXPECT_EQ(SqliteFile::rows(path("engine.db"), "SELECT name FROM sqlite_master ORDER BY name"),
              QList<QStringList>({{"t"}, {"t_a"}, {"v_line"}}));
}

// The remote rows come as typed values and take the same literal writer, the import the
// helper's statement cutting.
TEST_F(RemoteDumpImportTest, LineBreaksInTextSurviveTheDumpByteForByte)
{
    makeLineBreakTexts(path("source.db"));
    // Setting user_version writes the database header, so the import starts from an existing file
    // without any tables.
    SqliteFile::run(path("imported.db"), "PRAGMA user_version = 1;");
    DatabaseService service;
    openRemote(service, path("source.db"), true);
    DatabaseService importer;
    openRemote(importer, path("imported.db"));
    expectLineBreaksSurviveTheDump(service, path("source.db"), path("dump.sql"), path("engine.db"), importer,
                                   path("imported.db"));
}

TEST_F(RemoteDumpImportTest, DumpWhileAnotherProgramWritesRestoresOneSnapshot)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        const QString file = path(readOnly ? "ro.db" : "rw.db");
        makeFamily(file);
        OtherWriter keepsWalOpen(file); // a read-only connection needs the WAL index to exist
        // Declared after keepsWalOpen and so destroyed before it: the WAL files stay in place for
        // the whole life of the remote connection.
        DatabaseService service;
        openRemote(service, file, readOnly);
        expectDumpIsOneSnapshot(service, file, path("dump.sql"), path(readOnly ? "ro-restored.db" : "rw-restored.db"));
    }
}

TEST_F(RemoteDumpImportTest, DumpLeavesTransactionsAsItFoundThem)
{
    makeFamily(path("a.db"));
    DatabaseService service;
    openRemote(service, path("a.db"));
    expectDumpLeavesTransactionsAsFound(service, path("dump.sql"));
}

TEST_F(RemoteDumpImportTest, ScriptLeavingATransactionOpenIsRolledBackAndFails)
{
    for (const OpenTransactionCase &c : openTransactionCases()) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name) + ".db");
        // Each case gets a file of its own, so whatever one script leaves behind cannot decide the
        // next case.
        SqliteFile::run(file, "PRAGMA user_version = 1;");
        DatabaseService service;
        openRemote(service, file);
        expectOpenTransactionRolledBack(service, file, path("script.sql"), c);
    }
}

// Only imports must close what they open: a query run may begin a transaction that a later
// run commits.
TEST_F(RemoteDumpImportTest, QueryRunsStillSpanATransaction)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a);");
    DatabaseService service;
    openRemote(service, path("a.db"));
    for (const char *sql : {"BEGIN", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"})
        EXPECT_FALSE(await(service.executeQuery(QString::fromUtf8(sql))).error) << sql;
    // This read uses another connection, which sees committed data alone. The two pending inserts
    // therefore count as 0 here and as 2 after the COMMIT.
    EXPECT_EQ(SqliteFile::rows(path("a.db"), "SELECT count(*) FROM t"), QList<QStringList>({{"0"}}));
    EXPECT_FALSE(await(service.executeQuery("COMMIT")).error);
    EXPECT_EQ(SqliteFile::rows(path("a.db"), "SELECT count(*) FROM t"), QList<QStringList>({{"2"}}));
}

TEST_F(RemoteDumpImportTest, StatementsAreCutWhereTheEngineEndsThem)
{
    for (const SplitCase &c : splitCases()) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name) + ".db");
        SqliteFile::run(file, "CREATE TABLE log(x);");
        DatabaseService service;
        openRemote(service, file);
        expectSplitAsTheEngineReads(service, path("script.sql"), c);
    }
}

// Scripts assembled at random from statements and separators that hide ";" in every way the
// engine allows: the remote helper must run each one exactly as the local import does.
TEST_F(RemoteDumpImportTest, RandomScriptsRunAsTheyRunLocally)
{
    // "%1" becomes the statement's position in the script, which keeps trigger names apart when
    // one script draws the same entry twice. Inserts into src fire the triggers created before
    // them, so a trigger cut at the wrong semicolon shows up as different rows in log.
    const char *const statements[] = {
        "INSERT INTO log VALUES ('a;b')",
        "INSERT INTO log VALUES ('it''s; fine')",
        "INSERT INTO log SELECT 'q' AS [x;y]",
        "INSERT INTO log SELECT 'r' AS \"a'b;\"",
        "INSERT INTO log SELECT 's' AS `c;d`",
        "INSERT INTO log VALUES ('-- not a comment;')",
        "INSERT INTO log /* inline; it's */ VALUES ('/* not; a comment */')",
        "INSERT INTO log VALUES ('u') -- trailing; comment\n",
        "INSERT INTO log VALUES ('end;'), ('END')",
        "INSERT INTO src VALUES ('v;')",
        "CREATE TRIGGER tr_%1 AFTER INSERT ON src BEGIN INSERT INTO log VALUES ('trig;' || new.v); SELECT 'end'; END",
        "create temp trigger tt_%1 after insert on src begin insert into log values ('temp;%1'); end",
        "CREATE TRIGGER \"t;%1\" AFTER INSERT ON src BEGIN\n  -- it's; here\n  INSERT INTO log VALUES ('[%1;]');\nEND",
        "EXPLAIN SELECT ';'",
    };
    const char *const separators[] = {";", ";\n", " ;", ";;", ";/* c; */", ";-- c;\n", ";\r\n", "\n;\n"};

    DatabaseService local;
    DatabaseService remote;
    SqliteFile::run(path("local.db"), "PRAGMA user_version = 1;");
    SqliteFile::run(path("remote.db"), "PRAGMA user_version = 1;");
    await(local.open(path("local.db"), false));
    openRemote(remote, path("remote.db"));

    // The seed is fixed and the raw generator output is used, which the C++ standard defines
    // exactly, so a failing round comes back on the next run.
    std::mt19937 random(20261216);
    for (int round = 0; round < 80; ++round) {
        // Both databases serve all 80 rounds. Dropping src also drops the triggers on it, so their
        // names are free again.
        QByteArray script = "DROP TABLE IF EXISTS log; DROP TABLE IF EXISTS src; CREATE TABLE log(x); "
                            "CREATE TABLE src(v);\n";
        const int count = 1 + int(random() % 8);
        for (int i = 0; i < count; ++i) {
            QByteArray statement = statements[random() % std::size(statements)];
            script += statement.replace("%1", QByteArray::number(i));
            // Statements inside the script need a separator, the last one gets it about half the
            // time. With count 3, positions 0 and 1 have one and position 2 depends on the draw,
            // so scripts with and without a final terminator occur.
            if (i + 1 < count || random() % 2)
                script += separators[random() % std::size(separators)];
        }
        SCOPED_TRACE(script.toStdString());
        writeAll(path("script.sql"), script);
        await(local.importSQL(path("script.sql")));
        await(remote.importSQL(path("script.sql")));
        const QList<QStringList> expected = rowsThrough(local, "SELECT x FROM log ORDER BY rowid");
        ASSERT_EQ(rowsThrough(remote, "SELECT x FROM log ORDER BY rowid"), expected);
    }
}
