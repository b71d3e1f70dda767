/*
 * Checks how coroutine tasks bound to a QObject resume, fail and get cancelled, and how a time
 * limit races an operation. Counter supplies member coroutines; the tests start one, take its
 * future and wait on that for the result. Its settle helpers turn a value, a failure or a
 * cancellation into text, so that one table can compare them. The timeout tests work on plain
 * futures and need no context object.
 */
#include "support/Await.h"
#include "viewmodel/OperationTimeout.h"
#include "viewmodel/Task.h"

#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// QtConcurrent wraps foreign exceptions; the service's jobs keep them, as this does.
template <typename T>
QFuture<T> failedLater(const char *message)
{
    // The throw sits in a continuation because that stores the exception as thrown, so
    // std::runtime_error reaches the awaiter with its own type. The message is captured as a bare
    // pointer and has to outlive the job; the callers pass string literals.
    return QtConcurrent::run([] {}).then([message]() -> T { throw std::runtime_error(message); });
}

class Counter : public QObject {
public:
    // Filled by addAfterWork at its start and after each of its two waits. No lock guards it, as
    // the coroutine is expected to stay on one thread.
    QList<Qt::HANDLE> threads;

    Task<int> addAfterWork(int a, int b)
    {
        threads.append(QThread::currentThreadId());
        // The operands are copied into the lambda, since it runs on a pool thread.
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

    // What a settled wait saw, as text: the value or the failure's message. The job is a
    // future or a task.
    template <typename Job>
    Task<QString> settleValue(Job job)
    {
        // A null failure means the value may be read; otherwise the failure is turned into text.
        const Settled<int> result = co_await settled(std::move(job));
        co_return result.failure ? describeFailure(result.failure) : QString::number(result.value);
    }
    template <typename Job>
    Task<QString> settleVoid(Job job)
    {
        const Settled<void> result = co_await settled(std::move(job));
        co_return result.failure ? describeFailure(result.failure) : QStringLiteral("done");
    }

    Task<int> waitFor(QFuture<int> job) { co_return co_await job; }

    static QString describeFailure(const std::exception_ptr &failure)
    {
        // Rethrowing is how the type behind the pointer is found, so the pointer must not be null;
        // both callers test it first. Cancellation is caught ahead of the general case to keep its
        // own text.
        try {
            std::rethrow_exception(failure);
        } catch (const TaskCanceled &) {
            return QStringLiteral("cancelled");
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    }

    Task<int> awaitNested()
    {
        // With 1 and 2 the inner task gives 3, so the caller sees 30.
        const int inner = co_await addAfterWork(1, 2);
        co_return inner * 10;
    }
};

} // namespace

TEST(Task, ResumesOnTheContextThreadAndCarriesValues)
{
    Counter counter;
    EXPECT_EQ(await(counter.addAfterWork(2, 3).future()), 5);
    // The size is asserted first because the loop below would pass on an empty list.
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

// A settled wait hands the coroutine the job's value or its failure, and never throws.
TEST(Task, SettledWaitAnswersValueOrFailure)
{
    Counter counter;
    // Yields a future that is cancelled and finished before anyone waits on it. It shares the
    // promise's state, so it stays usable after the local promise is gone.
    const auto cancelledInt = [] {
        QPromise<int> promise;
        promise.start();
        promise.future().cancel();
        promise.finish();
        return promise.future();
    };
    const struct {
        const char *label;
        // A function rather than a future, so that each job starts when its own row runs.
        std::function<QFuture<QString>()> run;
        QString expected;
    } cases[] = {
        {"value", [&] { return counter.settleValue(QtConcurrent::run([] { return 42; })).future(); }, "42"},
        {"ready value", [&] { return counter.settleValue(readyFuture(7)).future(); }, "7"},
        {"failure", [&] { return counter.settleValue(failedLater<int>("no such table: t")).future(); },
         "no such table: t"},
        {"cancelled", [&] { return counter.settleValue(cancelledInt()).future(); }, "cancelled"},
        {"void done", [&] { return counter.settleVoid(QtConcurrent::run([] {})).future(); }, "done"},
        {"void failure", [&] { return counter.settleVoid(failedLater<void>("disk I/O error")).future(); },
         "disk I/O error"},
        {"task value", [&] { return counter.settleValue(counter.addAfterWork(2, 3)).future(); }, "5"},
        {"task failure", [&] { return counter.settleVoid(counter.failAfterWork()).future(); }, "worker failed"},
        {"task dropped with its context",
         [&] {
             // The awaited promise is never given a result, so deleting the context is what ends
             // the task. The wait itself runs on the other Counter, which is still alive to report
             // it.
             auto *gone = new Counter;
             QPromise<int> never;
             never.start();
             Task<int> waiting = gone->waitFor(never.future());
             delete gone;
             return counter.settleValue(std::move(waiting)).future();
         },
         "cancelled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(await(c.run()), c.expected);
    }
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
    // The promise is still open here, so the cancellation can come only from the deletion; it is
    // finished after the checks for that reason.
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
    // The job spins until the abort callback sets the flag, so it would never end without that
    // call. It uses the locals by reference and must finish before the test returns, which the
    // check on ended confirms.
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
    // The fraction is cut off, not rounded: 7.9 reads as 7 seconds, and the 0.05 of the test above
    // as 0.
    EXPECT_EQ(OperationTimeoutError("Open file", 12).description(), "Open file timed out after 12 seconds.");
    EXPECT_EQ(OperationTimeoutError("SQLite file metadata", 7.9).description(),
              "SQLite file metadata timed out after 7 seconds.");
}
