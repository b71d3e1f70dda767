#pragma once

#include "viewmodel/OperationTimeoutError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <functional>
#include <memory>

// Races `operation` against a timer on the GUI thread. The operation's own value or error
// wins when it finishes first. When the timer wins, `abort` is called — it must make the
// operation end soon (kill an ssh child, interrupt the engine) — and the returned future fails
// with OperationTimeoutError once the operation has ended, so nothing it opened is left
// behind unseen by the caller.
template <typename T>
QFuture<T> withOperationTimeout(const QString &label, double seconds, QFuture<T> operation,
                                std::function<void()> abort = {})
{
    struct Race {
        QPromise<T> promise;
        bool timedOut = false;
    };
    auto race = std::make_shared<Race>();
    race->promise.start();
    QFuture<T> result = race->promise.future();

    auto *watcher = new QFutureWatcher<T>();
    auto *timer = new QTimer(watcher);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, watcher, [race, abort] {
        race->timedOut = true;
        if (abort)
            abort();
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [race, watcher, label, seconds] {
        QFuture<T> done = watcher->future();
        if (race->timedOut) {
            race->promise.setException(std::make_exception_ptr(OperationTimeoutError(label, seconds)));
        } else {
            try {
                if constexpr (std::is_void_v<T>)
                    done.waitForFinished();
                else if (done.resultCount() > 0)
                    race->promise.addResult(done.result());
                else
                    done.waitForFinished();
            } catch (...) {
                race->promise.setException(std::current_exception());
            }
        }
        race->promise.finish();
        watcher->deleteLater();
    });
    watcher->setFuture(operation);
    timer->start(static_cast<int>(seconds * 1000));
    return result;
}
