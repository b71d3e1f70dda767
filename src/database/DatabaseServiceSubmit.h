#pragma once

// The template bodies of DatabaseService: how a job is queued on the worker, skipped, stopped
// and settled. DatabaseService.h includes this file at its end; nothing else needs to.
#include "database/DatabaseService.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <type_traits>

template <typename F>
auto DatabaseService::submit(F &&job) -> QFuture<std::invoke_result_t<std::decay_t<F> &>>
{
    return post(std::forward<F>(job), nullptr);
}

template <typename F>
auto DatabaseService::submit(F &&job, std::shared_ptr<InterruptToken> token)
    -> QFuture<std::invoke_result_t<std::decay_t<F> &>>
{
    return post(std::forward<F>(job), token ? std::move(token) : std::make_shared<InterruptToken>());
}

template <typename F>
auto DatabaseService::post(F &&job, std::shared_ptr<InterruptToken> token)
    -> QFuture<std::invoke_result_t<std::decay_t<F> &>>
{
    using R = std::invoke_result_t<std::decay_t<F> &>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    std::function<void()> cancel = [promise] {
        promise->setException(std::make_exception_ptr(DBError::interrupted(cancelledMessage())));
        promise->finish();
    };
    // An interruptible job leaves its cancel with its token, where interrupt() can end the future
    // of the job while it waits; a token already used or interrupted runs nothing.
    if (token && !admit(*token, cancel)) {
        cancel();
        return future;
    }
    const quint64 ticket = ++m_jobsSubmitted;
    m_executor.post([this, promise, token, ticket, cancel = std::move(cancel), job = std::forward<F>(job)]() mutable {
        if (!beginJob(token.get(), ticket, cancel)) {
            // Skipped by a close, or stopped by interrupt(), which then already ended the future.
            if (cancel)
                cancel();
            return;
        }
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            // Whatever the stopped statement reported ("interrupted", locally or remotely), the
            // caller gets the one typed error.
            promise->setException(token && token->isInterrupted()
                                      ? std::make_exception_ptr(DBError::interrupted(interruptedMessage()))
                                      : std::current_exception());
        }
        endJob(token.get());
        promise->finish();
    });
    return future;
}

template <typename F>
auto DatabaseService::asJob(F &&job)
{
    return [this, job = std::forward<F>(job)]() mutable {
        DatabaseJob narrow(*this);
        return job(narrow);
    };
}

template <typename F>
auto DatabaseService::submitJob(F &&job) -> QFuture<std::invoke_result_t<std::decay_t<F> &, DatabaseJob &>>
{
    return submit(asJob(std::forward<F>(job)));
}

template <typename F>
auto DatabaseService::submitJob(F &&job, std::shared_ptr<InterruptToken> token)
    -> QFuture<std::invoke_result_t<std::decay_t<F> &, DatabaseJob &>>
{
    return submit(asJob(std::forward<F>(job)), std::move(token));
}
