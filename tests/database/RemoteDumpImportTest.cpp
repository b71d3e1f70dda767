#include "DumpImportSupport.h"

#include <gtest/gtest.h>

using namespace DumpImport;

namespace {

class RemoteDumpImportTest : public RemoteSuite {};

} // namespace

TEST_F(RemoteDumpImportTest, DumpOfStatementsEndingInCommentsLoads)
{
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
    EXPECT_EQ(SqliteFile::rows(path("engine.db"), "SELECT name FROM sqlite_master ORDER BY name"),
              QList<QStringList>({{"t"}, {"t_a"}, {"v_line"}}));
}

TEST_F(RemoteDumpImportTest, DumpWhileAnotherProgramWritesRestoresOneSnapshot)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        const QString file = path(readOnly ? "ro.db" : "rw.db");
        makeFamily(file);
        OtherWriter keepsWalOpen(file); // a read-only connection needs the WAL index to exist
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
