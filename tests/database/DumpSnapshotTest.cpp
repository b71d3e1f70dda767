/*
 * Runs the shared dump scenarios against local connections. Each test builds its database in the
 * temporary folder, opens a DatabaseService on it and hands both to a helper from DumpImport,
 * which dumps, restores and compares.
 */
#include "DumpImportSupport.h"

#include <gtest/gtest.h>

using namespace DumpImport;

namespace {

class DumpSnapshotTest : public TempFolderTest {};

} // namespace

TEST_F(DumpSnapshotTest, DumpWhileAnotherProgramWritesRestoresOneSnapshot)
{
    // Each pass needs a database of its own: the helper commits parent 2001 into it, so a second
    // run on the same file would hit the primary key. Only dump.sql is shared between the passes.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        const QString file = path(readOnly ? "ro.db" : "rw.db");
        makeFamily(file);
        OtherWriter keepsWalOpen(file); // a read-only connection needs the WAL index to exist
        DatabaseService service;
        await(service.open(file, readOnly));
        expectDumpIsOneSnapshot(service, file, path("dump.sql"), path(readOnly ? "ro-restored.db" : "rw-restored.db"));
    }
}

TEST_F(DumpSnapshotTest, DumpLeavesTransactionsAsItFoundThem)
{
    makeFamily(path("a.db"));
    DatabaseService service;
    await(service.open(path("a.db"), false));
    expectDumpLeavesTransactionsAsFound(service, path("dump.sql"));
}

TEST_F(DumpSnapshotTest, LineBreaksInTextSurviveTheDumpByteForByte)
{
    makeLineBreakTexts(path("source.db"));
    SqliteFile::run(path("imported.db"), "PRAGMA user_version = 1;");
    DatabaseService service;
    await(service.open(path("source.db"), true));
    DatabaseService importer;
    await(importer.open(path("imported.db"), false));
    expectLineBreaksSurviveTheDump(service, path("source.db"), path("dump.sql"), path("engine.db"), importer,
                                   path("imported.db"));
}
