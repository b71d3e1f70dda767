#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

// Coroutines for the view model's multi-step operations. A function returning Task<T> may
// `co_await` any QFuture (a job on a DatabaseService worker, a timer, another Task); it always
// resumes on the thread of its context object — the QObject whose member it is, else the
// application object — so view-model state is only ever touched on the GUI thread. If the
// context object is destroyed while the coroutine waits, the coroutine is dropped at that
// point and never touches the dead object; whoever awaits its Task sees it cancelled.
//
// GCC 12 destroys a lambda that is built inside a co_await expression twice. Build the future
// in a named variable first and await the variable:
//     QFuture<int> counting = m_context.db().submitJob([](DatabaseJob &job) { return ...; });
//     const Settled<int> counted = co_await settled(std::move(counting));

// Thrown by co_await when the awaited future was cancelled instead of finishing.
class TaskCanceled : public std::exception {
public:
    const char *what() const noexcept override { return "task cancelled"; }
};

template <typename T>
class Task;

// How an awaited job ended: its value, or the failure it threw. `co_await settled(job)` never
// throws, so an operation turns a failed job into its own outcome without a try block around
// each wait. A cancelled job's failure is TaskCanceled.
template <typename T>
struct Settled {
    T value{};
    std::exception_ptr failure;
};
template <>
struct Settled<void> {
    std::exception_ptr failure;
};
template <typename T>
struct SettledFuture {
    QFuture<T> future;
};
template <typename T>
SettledFuture<T> settled(QFuture<T> future)
{
    return {std::move(future)};
}
// A coroutine settles like a job: with its value, the failure it threw, or TaskCanceled when
// it was dropped with its context object.
template <typename T>
SettledFuture<T> settled(Task<T> task)
{
    return {task.future()};
}

// What a task of T answers instead of failing: when its coroutine is dropped because its
// context object died while it waited, or an exception stops it. A type specialises this with
// a static answer() for an awaiter that must always get a value, and may add a static
// answer(std::exception_ptr) to tell an escaped failure from a dropped coroutine; without
// them, the awaiter sees the task cancelled (TaskCanceled) or the exception.
template <typename T>
struct TaskStoppedAnswer {};

namespace TaskDetail {

template <typename T>
struct FutureAwaiter {
    QFuture<T> future;
    QObject *context;

    bool await_ready() const { return future.isFinished(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto *watcher = new QFutureWatcher<T>(context);
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle, resumed] {
            *resumed = true;
            watcher->deleteLater();
            handle.resume();
        });
        QObject::connect(watcher, &QObject::destroyed, [handle, resumed] {
            if (!*resumed)
                handle.destroy();
        });
        watcher->setFuture(future);
    }

    T await_resume()
    {
        if (future.isCanceled() && future.resultCount() == 0) {
            future.waitForFinished(); // rethrows a stored exception, if any
            throw TaskCanceled();
        }
        if constexpr (std::is_void_v<T>)
            future.waitForFinished();
        else
            return future.result();
    }
};

template <typename T>
struct SettledAwaiter : FutureAwaiter<T> {
    Settled<T> await_resume()
    {
        Settled<T> settled;
        try {
            if constexpr (std::is_void_v<T>)
                FutureAwaiter<T>::await_resume();
            else
                settled.value = FutureAwaiter<T>::await_resume();
        } catch (...) {
            settled.failure = std::current_exception();
        }
        return settled;
    }
};

template <typename T>
struct PromiseBase {
    QPromise<T> promise;
    QObject *context = nullptr;

    PromiseBase() { promise.start(); }
    // Member coroutines of a QObject resume on that object's thread and die with it.
    template <typename Self, typename... Args>
        requires std::derived_from<std::remove_cvref_t<Self>, QObject>
    explicit PromiseBase(Self &self, Args &&...) : context(&self)
    {
        promise.start();
    }

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception()
    {
        promise.setException(std::current_exception());
        promise.finish();
    }

    template <typename U>
    FutureAwaiter<U> await_transform(QFuture<U> future)
    {
        return {std::move(future), context ? context : QCoreApplication::instance()};
    }
    template <typename U>
    FutureAwaiter<U> await_transform(Task<U> task)
    {
        return {task.future(), context ? context : QCoreApplication::instance()};
    }
    template <typename U>
    SettledAwaiter<U> await_transform(SettledFuture<U> settled)
    {
        return {{std::move(settled.future), context ? context : QCoreApplication::instance()}};
    }
};

template <typename T>
concept AnswersWhenStopped = requires { { TaskStoppedAnswer<T>::answer() } -> std::same_as<T>; };
template <typename T>
concept AnswersFailures = requires(std::exception_ptr failure) {
    { TaskStoppedAnswer<T>::answer(failure) } -> std::same_as<T>;
};

template <typename T>
struct Promise : PromiseBase<T> {
    using PromiseBase<T>::PromiseBase;
    Task<T> get_return_object();
    void return_value(T value)
    {
        this->promise.addResult(std::move(value));
        this->promise.finish();
    }
    void unhandled_exception()
    {
        if constexpr (AnswersFailures<T>) {
            this->promise.addResult(TaskStoppedAnswer<T>::answer(std::current_exception()));
            this->promise.finish();
        } else if constexpr (AnswersWhenStopped<T>) {
            this->promise.addResult(TaskStoppedAnswer<T>::answer());
            this->promise.finish();
        } else {
            PromiseBase<T>::unhandled_exception();
        }
    }
    // A coroutine dropped while it waited (its context object died) answers too.
    ~Promise()
    {
        if constexpr (AnswersWhenStopped<T>) {
            if (!this->promise.future().isFinished()) {
                this->promise.addResult(TaskStoppedAnswer<T>::answer());
                this->promise.finish();
            }
        }
    }
};

template <>
struct Promise<void> : PromiseBase<void> {
    using PromiseBase<void>::PromiseBase;
    Task<void> get_return_object();
    void return_void() { promise.finish(); }
};

} // namespace TaskDetail

template <typename T = void>
class Task {
public:
    using promise_type = TaskDetail::Promise<T>;

    Task() = default;
    explicit Task(QFuture<T> future) : m_future(std::move(future)) {}

    QFuture<T> future() const { return m_future; }
    operator QFuture<T>() const { return m_future; }
    bool isFinished() const { return m_future.isFinished(); }

private:
    QFuture<T> m_future;
};

template <typename T>
Task<T> TaskDetail::Promise<T>::get_return_object()
{
    return Task<T>(this->promise.future());
}

inline Task<void> TaskDetail::Promise<void>::get_return_object()
{
    return Task<void>(promise.future());
}

// A future that finishes after `milliseconds` on the thread of `context`.
QFuture<void> delay(int milliseconds, QObject *context = nullptr);

// A finished future holding `value`, for code paths that need no wait.
template <typename T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}
