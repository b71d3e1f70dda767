/*
 * Imports SQL scripts through DatabaseService into fresh database files and checks where
 * statements are cut and who owns an open transaction. The table-driven tests prepare a file and
 * an open service for each case, then hand both to a shared helper that does the checking.
 */
#include "DumpImportSupport.h"

#include <gtest/gtest.h>

using namespace DumpImport;

namespace {

class ScriptImportTest : public TempFolderTest {};

} // namespace

TEST_F(ScriptImportTest, ScriptLeavingATransactionOpenIsRolledBackAndFails)
{
    for (const OpenTransactionCase &c : openTransactionCases()) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so two cases with the same name would share one
        // database.
        const QString file = path(QString::fromUtf8(c.name) + ".db");
        SqliteFile::run(file, "PRAGMA user_version = 1;");
        DatabaseService service;
        await(service.open(file, false));
        expectOpenTransactionRolledBack(service, file, path("script.sql"), c);
    }
}

// The rule is about what the script opens: a transaction the user began before is theirs.
TEST_F(ScriptImportTest, ImportInsideTheUsersOwnTransactionLeavesItToThem)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a);");
    DatabaseService service;
    await(service.open(path("a.db"), false));
    EXPECT_FALSE(await(service.executeQuery("BEGIN")).error);
    writeAll(path("s.sql"), "INSERT INTO t VALUES (1);");
    await(service.importSQL(path("s.sql")));
    // ROLLBACK fails when no transaction is open. Its success, with the count of 0 below, shows
    // that the imported row was still part of the user's transaction.
    EXPECT_FALSE(await(service.executeQuery("ROLLBACK")).error);
    EXPECT_EQ(rowsThrough(service, "SELECT count(*) FROM t"), QList<QStringList>({{"0"}}));
}

TEST_F(ScriptImportTest, StatementsAreCutWhereTheEngineEndsThem)
{
    for (const SplitCase &c : splitCases()) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name) + ".db");
        SqliteFile::run(file, "CREATE TABLE log(x);");
        DatabaseService service;
        await(service.open(file, false));
        expectSplitAsTheEngineReads(service, path("script.sql"), c);
    }
}
