/*
 * Arms a single-shot timer whose callback shares ownership of the promise, so the future finishes
 * from the event loop.
 */
#include "viewmodel/Task.h"

#include <QTimer>

QFuture<void> delay(int milliseconds, QObject *context)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(milliseconds, context ? context : QCoreApplication::instance(),
                       [promise] { promise->finish(); });
    return promise->future();
}
