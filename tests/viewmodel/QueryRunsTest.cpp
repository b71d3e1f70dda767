#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "RemoteViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ViewModelTesting;

// Lets the test see whether the run's statement has reached the worker.
class QueryRunProbe : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    bool statementStarted() const { return query().isRunStatementStarted(); }
};

// Counts without end: only an interrupt stops it.
const QString endlessCount = QStringLiteral(
    "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)");

// A run of the workspace, local or through the helper program behind a real sshd.
class QueryRunsTest : public RemoteServerTest<>, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("runs.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE log(x);"));
        model = std::make_unique<QueryRunProbe>(&store);
        SavedConnection connection;
        if (GetParam()) {
            await(openRemote(serviceOf(*model), file, false));
            connection = remoteConnection(file);
        } else {
            await(serviceOf(*model).open(file, false));
            connection.filePath = file;
        }
        WorkspaceTestAccess::setCurrentConnectionConfig(*model, connection);
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    }

    void TearDown() override
    {
        dropWorkspace(model);
        QueryModel::setQueryCancelGraceMilliseconds(5000);
    }

    // Starts the run and waits until its statement runs on the worker.
    QFuture<void> startEndlessRun(const QString &sql)
    {
        QFuture<void> running = model->query().runQuery(sql).future();
        EXPECT_TRUE(eventually([this] { return model->statementStarted(); }));
        return running;
    }

    std::optional<QueryResult> shownResult() const
    {
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    }

    QString file;
    UserDataStore store;
    std::unique_ptr<QueryRunProbe> model;
};

// Cancel stops the run's own statement, and the script's next statement never runs: nothing
// is written, nothing recorded, and the workspace runs the next query as usual.
TEST_P(QueryRunsTest, CancelStopsTheStatementAndTheRestOfTheScript)
{
    QFuture<void> running = startEndlessRun(endlessCount + QStringLiteral("; INSERT INTO log VALUES (1)"));
    ASSERT_TRUE(model->isRunningQuery());

    model->query().cancelQuery();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Canceling query\u2026"));
    await(running);

    // The script writes, so a backup came first; the status names it.
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Query cancelled \u2014 backup: ")))
        << model->statusMessage().toStdString();
    EXPECT_TRUE(model->statusMessage().contains(QStringLiteral(".before-query-"))) << model->statusMessage().toStdString();
    EXPECT_FALSE(model->isRunningQuery());
    EXPECT_FALSE(model->isLoading());
    // The tab shows the run as cancelled.
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->error, QStringLiteral("Query cancelled"));
    EXPECT_TRUE(model->query().queryHistory().isEmpty());
    EXPECT_TRUE(store.loadQueryHistory().isEmpty());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM log")), Rows({{QStringLiteral("0")}}));

    await(model->query().runQuery(QStringLiteral("SELECT 7")).future());
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->rows, Rows({{QStringLiteral("7")}}));
    ASSERT_EQ(model->query().queryHistory().size(), 1);
    EXPECT_EQ(model->query().queryHistory().first().sql, QStringLiteral("SELECT 7"));

    model->query().cancelQuery();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("No query was running"));
}

// While a run goes on, another run request (the command, Run Full, a refresh) does nothing:
// it neither queues a run nor changes the tab, so the first run's end is the only one.
TEST_P(QueryRunsTest, ARunRequestDuringARunDoesNothing)
{
    QFuture<void> running = startEndlessRun(endlessCount);

    QFuture<void> second = model->query().runQuery(QStringLiteral("SELECT 2")).future();
    QFuture<void> full = model->query().runQueryWithoutLimit(QStringLiteral("SELECT 3")).future();
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(full.isFinished());
    EXPECT_EQ(model->query().queryTabs().first().safetyMode, QuerySafetyMode::automatic());
    EXPECT_TRUE(model->isRunningQuery());

    model->query().cancelQuery();
    await(running);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->isRunningQuery());
    // The cancelled run's own outcome, not one of the refused runs.
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->error, QStringLiteral("Query cancelled"));
    EXPECT_TRUE(model->query().queryHistory().isEmpty());
}

// A run that stops part-way says which of its statements stay applied, in the result pane and
// in the status line: only writes that ran before the failure count, and writes inside a
// transaction that stays open are not committed yet.
TEST_P(QueryRunsTest, AFailedRunSaysWhichStatementsStayApplied)
{
    struct Case {
        const char *sql;
        const char *note; // what the result's error and the status end with; none when empty
        const char *cleanup;
    };
    const Case cases[] = {
        {"INSERT INTO log VALUES (1); UPDATE nosuch SET x = 1", "Statement 1 of 2 stayed applied.", ""},
        {"SELECT 1; INSERT INTO log VALUES (1); INSERT INTO log VALUES (2); SELEC 3",
         "Statements 2 and 3 of 4 stayed applied.", ""},
        {"INSERT INTO log VALUES (1); INSERT INTO log VALUES (2); INSERT INTO log VALUES (3); "
         "INSERT INTO log VALUES (4); SELEC 5",
         "Statements 1\u20134 of 5 stayed applied.", ""},
        {"UPDATE nosuch SET x = 1; INSERT INTO log VALUES (1)", "", ""},
        {"BEGIN; INSERT INTO log VALUES (1); UPDATE nosuch SET x = 1",
         "Nothing was committed yet: statement 2 of 3 is applied in the open transaction.", "ROLLBACK"},
        {"INSERT INTO log VALUES (1); BEGIN; INSERT INTO log VALUES (2); UPDATE nosuch SET x = 1",
         "Statement 1 of 4 stayed applied; statement 3 of 4 is applied in the open transaction, not committed yet.",
         "ROLLBACK"},
        {"BEGIN; INSERT INTO log VALUES (1); COMMIT; UPDATE nosuch SET x = 1", "Statement 2 of 4 stayed applied.", ""},
        {"BEGIN; INSERT INTO log VALUES (1); ROLLBACK; UPDATE nosuch SET x = 1", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        await(model->query().runQuery(QString::fromUtf8(c.sql)).future());
        const QString note = QString::fromUtf8(c.note);
        ASSERT_TRUE(shownResult());
        ASSERT_TRUE(shownResult()->error);
        const QString status = model->statusMessage();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Query failed \u2014 backup: "))) << status.toStdString();
        if (note.isEmpty()) {
            EXPECT_FALSE(shownResult()->error->contains(QStringLiteral("applied"))) << shownResult()->error->toStdString();
            EXPECT_FALSE(status.contains(QStringLiteral("applied"))) << status.toStdString();
        } else {
            EXPECT_TRUE(shownResult()->error->endsWith(QStringLiteral(". ") + note))
                << shownResult()->error->toStdString();
            EXPECT_TRUE(status.endsWith(QStringLiteral(".sqlite. ") + note)) << status.toStdString();
        }
        if (*c.cleanup)
            await(model->query().runQuery(QString::fromUtf8(c.cleanup)).future());
        EXPECT_FALSE(model->isRunningQuery());
    }
}

// Cancel during a later statement: what the statements before it wrote stays, and the run says so.
TEST_P(QueryRunsTest, CancelAfterAWriteSaysTheWriteStayedApplied)
{
    QFuture<void> running = model->query().runQuery(QStringLiteral("INSERT INTO log VALUES (1); ") + endlessCount).future();
    ASSERT_TRUE(eventually([this] {
        return model->statusMessage() == QStringLiteral("Running statement 2 of 2\u2026") && model->statementStarted();
    }));
    model->query().cancelQuery();
    await(running);

    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->error, QStringLiteral("Query cancelled. Statement 1 of 2 stayed applied."));
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Query cancelled \u2014 backup: ")))
        << model->statusMessage().toStdString();
    EXPECT_TRUE(model->statusMessage().endsWith(QStringLiteral(". Statement 1 of 2 stayed applied.")))
        << model->statusMessage().toStdString();
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM log")), Rows({{QStringLiteral("1")}}));
}

INSTANTIATE_TEST_SUITE_P(Connections, QueryRunsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

// A remote statement waiting for a lock does not hear the interrupt; once the grace period
// has passed the session is ended and the user told so, and the run still ends as cancelled.
class RemoteQueryCancelTest : public QueryRunsTest {};

TEST_P(RemoteQueryCancelTest, AStatementThatIgnoresTheInterruptEndsTheSession)
{
    QueryModel::setQueryCancelGraceMilliseconds(200);
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO log VALUES (0)", nullptr, nullptr, nullptr), SQLITE_OK);

    QFuture<void> running = startEndlessRun(QStringLiteral("INSERT INTO log VALUES (1)"));
    // Past the statement's start, into its wait for the lock.
    eventually([] { return false; }, 500);
    model->query().cancelQuery();
    await(running);

    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Query cancelled \u2014 backup: ")))
        << model->statusMessage().toStdString();
    EXPECT_FALSE(model->isRunningQuery());
    EXPECT_TRUE(model->errorMessage().value_or(QString()).contains(QStringLiteral("SSH session was ended")))
        << model->errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(model->query().queryHistory().isEmpty());

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

INSTANTIATE_TEST_SUITE_P(Remote, RemoteQueryCancelTest, ::testing::Values(true));

} // namespace
