#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

// Spins the event loop until `future` is done, so continuations queued to this thread run.
// A future still running after the deadline fails the test instead of hanging it.
template <typename T>
void awaitFinished(const QFuture<T> &future, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished()) {
        if (deadline.hasExpired())
            throw std::runtime_error("future did not finish before the test deadline");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    QCoreApplication::processEvents();
}

// Waits, then returns the result or rethrows the job's exception.
template <typename T>
T await(QFuture<T> future, int timeoutMs = 30000)
{
    awaitFinished(future, timeoutMs);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Expects `expr` to throw an error of type E whose description() equals `text`.
#define EXPECT_THROW_DESCRIPTION(expr, E, text)                                      \
    do {                                                                             \
        try {                                                                        \
            expr;                                                                    \
            ADD_FAILURE() << "expected " #E " with: " << QString(text).toStdString(); \
        } catch (const E &error__) {                                                 \
            EXPECT_EQ(error__.description().toStdString(), QString(text).toStdString()); \
        }                                                                            \
    } while (0)
