#include "CountingQueries.h"
#include "database/DatabaseService.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/RemoteViewModelFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

void waitUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            throw std::runtime_error("condition not reached before the test deadline");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

template <typename T>
void expectInterrupted(const QFuture<T> &future)
{
    try {
        await(future);
        ADD_FAILURE() << "the job was not interrupted";
    } catch (const DBError &error) {
        EXPECT_EQ(error.kind(), DBError::Kind::interrupted) << error.description().toStdString();
    }
}

// The same cases over a local file and over the helper program behind a real sshd.
class ServiceInterruptTest : public RemoteServerTest<>, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("interrupt.sqlite"));
        // WAL, so the test's reads of the marks never make the job's writes busy.
        SqliteFile::run(file, QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE started(n INTEGER);"));
        if (GetParam())
            await(openRemote(service, file, false));
        else
            await(service.open(file, false));
    }

    void TearDown() override
    {
        // A test that failed may leave an endless statement behind; nothing must wait for it.
        service.abort();
        await(service.close());
        RemoteServerTest::TearDown();
    }

    // Without a token, an ordinary job such as a preload.
    QFuture<QString> firstValue(const QString &sql, std::shared_ptr<InterruptToken> token = {})
    {
        const auto job = [this, sql] { return service.firstColumnValues(sql).value(0); };
        return token ? service.submit(job, std::move(token)) : service.submit(job);
    }

    // Waits out the moments the test's own reads hold the file.
    static QString markStatement(int number)
    {
        return QStringLiteral("PRAGMA busy_timeout = 10000; INSERT INTO started VALUES (%1);").arg(number);
    }

    // Marks the file as the job's statements begin, so the test knows the next one is running.
    QFuture<void> markThenRun(int number, const QString &sql, std::shared_ptr<InterruptToken> token)
    {
        return service.submit(
            [this, number, sql] {
                service.execute(markStatement(number) + sql, false);
            },
            std::move(token));
    }

    void waitForMark(int number)
    {
        waitUntil([&] {
            return !SqliteFile::rows(file, QStringLiteral("SELECT 1 FROM started WHERE n = %1").arg(number)).isEmpty();
        });
    }

    QString file;
    DatabaseService service;
};

INSTANTIATE_TEST_SUITE_P(Where, ServiceInterruptTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Remote" : "Local"; });

TEST_P(ServiceInterruptTest, StopsTheRunningStatementAndRunsTheQueuedJobs)
{
    const auto token = std::make_shared<InterruptToken>();
    const QFuture<void> endless = markThenRun(1, endlessCount, token);
    const QFuture<QString> queued = firstValue(QStringLiteral("SELECT 42"));
    waitForMark(1);

    service.interrupt(token);

    expectInterrupted(endless);
    EXPECT_EQ(await(queued), QStringLiteral("42"));
    EXPECT_EQ(await(firstValue(QStringLiteral("SELECT count(*) FROM started"))), QStringLiteral("1"));
}

// The interrupt lands while the job runs but before its statement starts, where the engine's
// own flag would be reset by the statement's start.
TEST_P(ServiceInterruptTest, StopsAStatementTheJobStartsAfterTheInterrupt)
{
    std::promise<void> gate;
    const auto token = std::make_shared<InterruptToken>();
    const QFuture<QString> job = service.submit(
        [this, opened = gate.get_future().share()] {
            opened.wait();
            return service.firstColumnValues(endlessCount).value(0);
        },
        token);
    waitUntil([&] { return token->hasStarted(); });

    service.interrupt(token);
    gate.set_value();

    expectInterrupted(job);
    EXPECT_EQ(await(firstValue(QStringLiteral("SELECT 42"))), QStringLiteral("42"));
}

TEST_P(ServiceInterruptTest, AnInterruptForAJobThatEndedLeavesTheRunningJobAlone)
{
    const auto ended = std::make_shared<InterruptToken>();
    EXPECT_EQ(await(firstValue(QStringLiteral("SELECT 1"), ended)), QStringLiteral("1"));

    const QFuture<QString> running = service.submit([this] {
        service.execute(markStatement(2), false);
        return service.firstColumnValues(longCount).value(0);
    });
    waitForMark(2);
    service.interrupt(ended);

    EXPECT_EQ(await(running, 120000), QStringLiteral("3000000"));
}

// The job has run its last statement and not yet ended when the interrupt arrives: it keeps its
// result, and the next job (not named by the token) runs untouched.
TEST_P(ServiceInterruptTest, AnInterruptAfterTheLastStatementDoesNotReachTheNextJob)
{
    std::promise<void> afterStatement;
    std::promise<void> gate;
    const auto token = std::make_shared<InterruptToken>();
    const QFuture<QString> job = service.submit(
        [this, &afterStatement, opened = gate.get_future().share()] {
            const QString value = service.firstColumnValues(QStringLiteral("SELECT 7")).value(0);
            afterStatement.set_value();
            opened.wait();
            return value;
        },
        token);
    const QFuture<QString> next = firstValue(QStringLiteral("SELECT count(*) FROM started"));
    afterStatement.get_future().wait();

    service.interrupt(token);
    gate.set_value();

    EXPECT_EQ(await(job), QStringLiteral("7"));
    EXPECT_EQ(await(next), QStringLiteral("0"));
}

TEST_P(ServiceInterruptTest, AQueuedJobThatIsInterruptedNeverRuns)
{
    std::promise<void> gate;
    const QFuture<void> holding = service.submit([opened = gate.get_future().share()] { opened.wait(); });
    const auto token = std::make_shared<InterruptToken>();
    std::atomic<bool> ran = false;
    const QFuture<void> queued = service.submit([&ran] { ran = true; }, token);

    service.interrupt(token);
    // Its future ends at once, while the worker is still held.
    awaitFinished(queued);
    EXPECT_FALSE(holding.isFinished());
    expectInterrupted(queued);

    gate.set_value();
    EXPECT_EQ(await(firstValue(QStringLiteral("SELECT 42"))), QStringLiteral("42"));
    EXPECT_FALSE(ran);
}

} // namespace
