#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "support/SlowStatements.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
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
        if (remote()) {
            EXPECT_TRUE(eventually([this] { return helperProcessesOn(file).isEmpty(); }))
                << "the helper still runs on the host";
        }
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

// An export of all rows only reads the file, so a close stops it without a question. Whether
// the file closes or the workspace goes, the export leaves no file (none at the target, no
// temporary one beside it) and no failure to show, and the status line is the close's.
TEST_P(ClosingWorkTest, ClosingStopsARunningExportAndLeavesNoFile)
{
    SqliteFile::run(file, QStringLiteral("CREATE VIEW endless AS WITH RECURSIVE c(n) AS "
                                         "(SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c;"));
    struct Case {
        const char *name;
        bool workspaceGoes;
    };
    const Case cases[] = {{"the file closes", false}, {"the workspace goes", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connectFully();
        WorkspaceTestAccess::setSelectedItem(*model, SidebarItem{QStringLiteral("main"), QStringLiteral("endless"), SidebarItem::Kind::view});
        const QString target = path(QStringLiteral("endless.csv"));
        Task<Outcome<>> exporting = model->transfer().exportTableContent(target, QueryExportFormat::csv);
        ASSERT_TRUE(model->transfer().tableExportProgress().has_value());
        // A local export reports its rows as it goes; a remote one reads a view whole first.
        if (!remote()) {
            ASSERT_TRUE(eventually([this] {
                const std::optional<TableExportProgress> progress = model->transfer().tableExportProgress();
                return progress && progress->phase == TableExportProgress::Phase::loadingRows;
            }));
        }
        EXPECT_FALSE(model->isChangeRunning());
        EXPECT_FALSE(model->hasOpenUserTransaction());

        if (c.workspaceGoes)
            model.reset();
        else
            await(model->disconnect().future());
        const Outcome<> exported = await(exporting.future());
        EXPECT_EQ(exported.kind, OutcomeKind::sessionClosed) << exported.error.toStdString();
        if (model) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(model->transfer().tableExportProgress().has_value());
            EXPECT_EQ(model->statusMessage(), QStringLiteral("Not connected"));
            EXPECT_EQ(model->errorMessage(), std::nullopt);
        }
        expectFileAsBefore();
        EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*endless*")}, QDir::Files | QDir::Hidden), QStringList());
        if (!model)
            model = std::make_unique<AppViewModel>(&store);
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, ClosingWorkTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
