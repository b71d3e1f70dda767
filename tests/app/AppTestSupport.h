#pragma once

#include "models/SavedConnection.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QVariant>

#include <functional>
#include <tuple>
#include <stdexcept>

namespace AppTestSupport {

// Spins the event loop until `done` holds; a condition still false after a generous deadline
// fails the test instead of hanging it.
inline void waitUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error("condition not reached before the test deadline");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A small shop database with one table and one view, in `folder`.
inline QString shopDatabase(const QTemporaryDir &folder)
{
    const QString file = QDir(folder.path()).filePath(QStringLiteral("shop.sqlite"));
    if (!QFile::exists(file))
        SqliteFile::run(file, QStringLiteral("CREATE TABLE orders(id INTEGER PRIMARY KEY, item TEXT);"
                                             "INSERT INTO orders(item) VALUES ('tea');"
                                             "CREATE VIEW open_orders AS SELECT * FROM orders;"));
    return file;
}

// Counts the emissions of one signal (the app tests run without QtTest's QSignalSpy) and keeps
// the first argument of each, when the signal has one.
class SignalCounter {
public:
    template <typename Sender, typename... Args>
    SignalCounter(Sender *sender, void (Sender::*signal)(Args...))
    {
        m_connection = QObject::connect(sender, signal, sender, [this](Args... args) {
            if constexpr (sizeof...(Args) > 0)
                m_arguments.append(QVariant::fromValue(std::get<0>(std::forward_as_tuple(args...))));
            ++m_count;
        });
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    SignalCounter(const SignalCounter &) = delete;
    SignalCounter &operator=(const SignalCounter &) = delete;

    int count() const { return m_count; }
    QVariantList arguments() const { return m_arguments; }
    void clear()
    {
        m_count = 0;
        m_arguments.clear();
    }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
    QVariantList m_arguments;
};

inline SavedConnection localConnection(const QString &file, const QString &name = QStringLiteral("Shop"))
{
    SavedConnection connection;
    connection.name = name;
    connection.filePath = file;
    return connection;
}

inline void connectTo(AppViewModel &vm, const SavedConnection &connection)
{
    await(vm.connectTo(connection).future());
    if (!vm.isConnected())
        throw std::runtime_error("fixture connection failed");
}

} // namespace AppTestSupport
