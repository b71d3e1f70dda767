/*
 * Checks what work handed to the database worker can reach and how it runs. The concepts turn the
 * question whether a type offers a call into a compile-time bool, which one test compares for
 * DatabaseService and DatabaseJob. The other test submits jobs that share one open transaction,
 * then one whose token is already interrupted, and rolls back at the end.
 */
#include "database/DBError.h"
#include "database/DatabaseJob.h"
#include "database/DatabaseService.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class DatabaseJobTest : public TempFolderTest {};

// What opens, switches, closes or stops a connection, or reaches past it, as a type offers it.
template <typename T>
concept opensFiles = requires(T &t) { t.openNow(QString(), false); };
// The expression in a requires clause is only checked and never run. A member that is missing or
// not accessible makes the concept false instead of stopping the build.
template <typename T>
concept switchesSchemas = requires(T &t) { t.useDatabaseNow(QString()); };
template <typename T>
concept closesFiles = requires(T &t) { t.closeNow(); };
template <typename T>
concept stopsWorkForClose = requires(T &t) { t.stopForClose(); };
template <typename T>
concept abortsWork = requires(T &t) { t.abort(); };
template <typename T>
concept reachesRemoteSession = requires(T &t) { t.remoteSession(); };
template <typename T>
concept reachesEngineHandle = requires(T &t) { t.connection(); };
template <typename T>
concept submitsWork = requires(T &t) { t.submit([] {}); };

} // namespace

// The work a screen model sends to the worker gets the statements of the connection and none of
// its lifecycle: the service offers each of these, the job none.
TEST(DatabaseJobReach, AJobCannotOpenCloseOrStopTheConnection)
{
    struct Reach {
        const char *what;
        // This column guards the other one: if a member were renamed, its concept would be false
        // for both types, and the service's check would fail instead of the job's passing
        // unnoticed.
        bool service;
        bool job;
    };
    const Reach reaches[] = {
        {"open a file", opensFiles<DatabaseService>, opensFiles<DatabaseJob>},
        {"switch the schema", switchesSchemas<DatabaseService>, switchesSchemas<DatabaseJob>},
        {"close the file", closesFiles<DatabaseService>, closesFiles<DatabaseJob>},
        {"stop the work for a close", stopsWorkForClose<DatabaseService>, stopsWorkForClose<DatabaseJob>},
        {"abort what runs", abortsWork<DatabaseService>, abortsWork<DatabaseJob>},
        {"reach the remote session", reachesRemoteSession<DatabaseService>, reachesRemoteSession<DatabaseJob>},
        {"reach the engine's handle", reachesEngineHandle<DatabaseService>, reachesEngineHandle<DatabaseJob>},
        {"submit more work", submitsWork<DatabaseService>, submitsWork<DatabaseJob>},
    };
    for (const Reach &reach : reaches) {
        SCOPED_TRACE(reach.what);
        EXPECT_TRUE(reach.service);
        EXPECT_FALSE(reach.job);
    }
}

TEST_F(DatabaseJobTest, SubmittedJobsWorkOnTheServicesConnectionAndHonourTheirToken)
{
    const QString file = path(QStringLiteral("jobs.sqlite"));
    SqliteFile::run(file, QStringLiteral("CREATE TABLE t(v TEXT);"));
    DatabaseService service;
    await(service.open(file, false));

    // The transaction is left open when the job ends. The next job can read the uncommitted row
    // only because it works on the same connection.
    const bool openInJob = await(service.submitJob([](DatabaseJob &job) {
        job.execute(QStringLiteral("BEGIN"), false);
        job.execute(QStringLiteral("INSERT INTO t VALUES ('job')"), false);
        return job.hasOpenTransactionNow();
    }));
    EXPECT_TRUE(openInJob);
    EXPECT_TRUE(service.hasOpenTransaction());
    const QStringList values = await(service.submitJob(
        [](DatabaseJob &job) { return job.firstColumnValues(QStringLiteral("SELECT v FROM t")); },
        std::make_shared<InterruptToken>()));
    EXPECT_EQ(values, QStringList{QStringLiteral("job")});

    // A token stopped before its job was submitted runs nothing of it.
    auto stopped = std::make_shared<InterruptToken>();
    service.interrupt(stopped);
    // Atomic, because the job would set it on the worker while the test reads it here.
    std::atomic<bool> ran = false;
    QFuture<void> skipped = service.submitJob([&ran](DatabaseJob &) { ran = true; }, stopped);
    try {
        // The future of a skipped job must end with an error; finishing normally counts as a
        // failure.
        await(skipped);
        ADD_FAILURE() << "the stopped job ran";
    } catch (const DBError &error) {
        EXPECT_EQ(error.kind(), DBError::Kind::interrupted);
    }
    EXPECT_FALSE(ran.load());

    // Works only if the first job's transaction is still open, so the skipped job must have left
    // it alone.
    await(service.submitJob([](DatabaseJob &job) { job.execute(QStringLiteral("ROLLBACK"), false); }));
    EXPECT_FALSE(service.hasOpenTransaction());
    await(service.close());
}
