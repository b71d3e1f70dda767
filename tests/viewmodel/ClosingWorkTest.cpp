#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "support/SlowStatements.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ViewModelTesting;

// Whether another connection can take the file's write lock at once: nothing of the closed
// workspace holds it any more.
bool writeLockIsFree(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    const bool free = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return free;
}

// Closing a file while its work runs, on a local file and on one opened through the helper
// program behind a real sshd.
class ClosingWorkTest : public LocalOrRemoteWorkspaceTest {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("closing.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE f(id INTEGER PRIMARY KEY, s TEXT);"
                                             "INSERT INTO f(s) VALUES ('a'), ('b');"));
        model = std::make_unique<AppViewModel>(&store);
    }

    // The file as a fresh connection reads it once the close is over (remotely, once the
    // helper that held it has ended).
    void expectFileAsBefore()
    {
        if (remote())
            EXPECT_TRUE(eventually([this] { return helperProcessesOn(file).isEmpty(); }))
                << "the helper still runs on the host";
        QCoreApplication::processEvents();
        EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id, s FROM f ORDER BY id")),
                  Rows({{"1", "a"}, {"2", "b"}}));
        EXPECT_TRUE(writeLockIsFree(file));
    }
};

// The close stops what runs instead of waiting behind it, and nothing of it reaches the file.
// A read loses nothing, so only a write counts as a change that closing would lose.
TEST_P(ClosingWorkTest, ClosingStopsTheRunningStatementAndWritesNothing)
{
    struct Case {
        const char *name;
        const QString &sql;
        bool changes;
    };
    const Case cases[] = {{"endless read", SlowStatements::endlessRead(), false},
                          {"long write", SlowStatements::longWrite(), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connectFully();
        QFuture<void> running = model->query().runQuery(c.sql).future();
        ASSERT_TRUE(eventually([this] { return model->query().isRunStatementStarted(); }));
        EXPECT_EQ(model->isChangeRunning(), c.changes);
        EXPECT_FALSE(model->hasOpenUserTransaction());

        await(model->disconnect().future());
        await(running);
        EXPECT_FALSE(model->isConnected());
        EXPECT_FALSE(model->isRunningQuery());
        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        expectFileAsBefore();
    }
}

// The workspace knows an open transaction of the user's without asking the worker, and the
// close rolls it back.
TEST_P(ClosingWorkTest, AnOpenTransactionIsKnownAndRolledBackByTheClose)
{
    connectFully();
    run(QStringLiteral("BEGIN; UPDATE f SET s = 'changed' WHERE id = 1;"));
    EXPECT_TRUE(model->hasOpenUserTransaction());
    EXPECT_FALSE(model->isChangeRunning());
    run(QStringLiteral("COMMIT"));
    EXPECT_FALSE(model->hasOpenUserTransaction());
    run(QStringLiteral("UPDATE f SET s = 'a' WHERE id = 1"));

    run(QStringLiteral("BEGIN; INSERT INTO f(s) VALUES ('uncommitted');"));
    ASSERT_TRUE(model->hasOpenUserTransaction());
    // A read inside the transaction leaves it open.
    QFuture<void> reading = model->query().runQuery(SlowStatements::endlessRead()).future();
    ASSERT_TRUE(eventually([this] { return model->query().isRunStatementStarted(); }));
    EXPECT_TRUE(model->hasOpenUserTransaction());

    await(model->disconnect().future());
    await(reading);
    EXPECT_FALSE(model->isConnected());
    EXPECT_FALSE(model->hasOpenUserTransaction());
    expectFileAsBefore();
}

// The tab or the application goes with its view model: the file is let go at once, and the
// write it ran never lands.
TEST_P(ClosingWorkTest, AWorkspaceThatGoesStopsItsWorkFirst)
{
    connectFully();
    model->query().runQuery(SlowStatements::longWrite());
    ASSERT_TRUE(eventually([this] { return model->query().isRunStatementStarted(); }));
    model.reset();
    expectFileAsBefore();
    model = std::make_unique<AppViewModel>(&store);
}

INSTANTIATE_TEST_SUITE_P(Connections, ClosingWorkTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
