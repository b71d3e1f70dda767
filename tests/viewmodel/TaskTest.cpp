#include "support/Await.h"
#include "viewmodel/OperationTimeout.h"
#include "viewmodel/Task.h"

#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// QtConcurrent wraps foreign exceptions; the service's jobs keep them, as this does.
template <typename T>
QFuture<T> failedLater(const char *message)
{
    return QtConcurrent::run([] {}).then([message]() -> T { throw std::runtime_error(message); });
}

class Counter : public QObject {
public:
    QList<Qt::HANDLE> threads;

    Task<int> addAfterWork(int a, int b)
    {
        threads.append(QThread::currentThreadId());
        const int sum = co_await QtConcurrent::run([a, b] { return a + b; });
        threads.append(QThread::currentThreadId());
        co_await delay(5);
        threads.append(QThread::currentThreadId());
        co_return sum;
    }

    Task<> failAfterWork()
    {
        co_await failedLater<void>("worker failed");
    }

    Task<int> awaitNested()
    {
        const int inner = co_await addAfterWork(1, 2);
        co_return inner * 10;
    }
};

} // namespace

TEST(Task, ResumesOnTheContextThreadAndCarriesValues)
{
    Counter counter;
    EXPECT_EQ(await(counter.addAfterWork(2, 3).future()), 5);
    ASSERT_EQ(counter.threads.size(), 3);
    for (auto id : counter.threads)
        EXPECT_EQ(id, QThread::currentThreadId());
    EXPECT_EQ(await(counter.awaitNested().future()), 30);
}

TEST(Task, PassesExceptionsToTheAwaiter)
{
    Counter counter;
    EXPECT_THROW(await(counter.failAfterWork().future()), std::runtime_error);
}

TEST(Task, DestroyedContextDropsTheCoroutineAndCancelsItsTask)
{
    auto *counter = new Counter;
    QPromise<int> never;
    never.start();
    struct Holder {
        static Task<int> wait([[maybe_unused]] Counter &self, QFuture<int> f) { co_return co_await f; }
    };
    // A free coroutine whose first parameter is the context object.
    QFuture<int> task = Holder::wait(*counter, never.future());
    delete counter;
    awaitFinished(task);
    EXPECT_TRUE(task.isCanceled());
    never.finish();
}

TEST(OperationTimeout, OperationFinishingFirstWins)
{
    EXPECT_EQ(await(withOperationTimeout(QStringLiteral("Open file"), 5,
                                         QtConcurrent::run([] { return 7; }))),
              7);
    EXPECT_THROW(await(withOperationTimeout(QStringLiteral("Open file"), 5,
                                            failedLater<int>("own"))),
                 std::runtime_error);
}

TEST(OperationTimeout, TimerWinningAbortsAndReportsAfterTheOperationEnds)
{
    std::atomic<bool> aborted = false;
    std::atomic<bool> ended = false;
    auto slow = QtConcurrent::run([&] {
        while (!aborted)
            QThread::msleep(1);
        ended = true;
    });
    auto raced = withOperationTimeout(QStringLiteral("Open file"), 0.05, slow, [&] { aborted = true; });
    EXPECT_THROW_DESCRIPTION(await(raced), OperationTimeoutError, "Open file timed out after 0 seconds.");
    EXPECT_TRUE(ended);
}

TEST(OperationTimeout, DescriptionTruncatesSeconds)
{
    EXPECT_EQ(OperationTimeoutError("Open file", 12).description(), "Open file timed out after 12 seconds.");
    EXPECT_EQ(OperationTimeoutError("SQLite file metadata", 7.9).description(),
              "SQLite file metadata timed out after 7 seconds.");
}
