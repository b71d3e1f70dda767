#pragma once

#include "database/RemoteSQLiteSessionError.h"
#include "models/StoredValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

// A remote database file driven through the system's `ssh` client: ssh runs a small Python 3
// helper program on the remote host, and both sides exchange one JSON object per line.
// Used only from its service's worker thread, except abort() and interrupt().
class RemoteSQLiteSession {
public:
    struct Response {
        QString id;
        bool ok = false;
        std::optional<QStringList> columns;
        std::optional<QList<QStringList>> rows;
        // Instead of `rows` when the query asked for typed cells: every value exactly as stored.
        std::optional<QList<QList<StoredValue>>> values;
        // Beside `rows`: each row's CellKind bytes (models/CellKind.h), when the helper sent them.
        std::optional<QList<QByteArray>> kinds;
        std::optional<qint64> affectedRows;
        std::optional<QString> error;
        std::optional<QString> sqliteVersion;
        std::optional<bool> hasActiveWAL;
        std::optional<QString> backupPath;
        std::optional<bool> inTransaction;
    };

    // Test seam, never shown to users: another ssh executable and extra options placed
    // before the login target. Empty values mean the normal behaviour.
    struct LaunchOverrides {
        QString sshExecutable;
        QStringList extraOptions;
    };
    static void setLaunchOverridesForTesting(const LaunchOverrides &overrides);

    // Kills the ssh child from any thread. It outlives the session and does nothing once the
    // child has been reaped, so a caller may keep it while a launch is still waiting.
    class AbortHandle {
    public:
        void abort();

    private:
        friend class RemoteSQLiteSession;
        std::mutex mutex;
        pid_t pid = -1;
    };

    // `started`, when given, receives the abort handle as soon as the child runs, before the
    // handshake, so a launch that hangs can be ended from another thread.
    static std::unique_ptr<RemoteSQLiteSession> launch(
        const QString &host, int port, const QString &user, const QString &identityFile, const QString &remotePath,
        bool readOnly, const std::function<void(std::shared_ptr<AbortHandle>)> &started = {});
    static QString findSSHExecutable();
    // The full argument list given to ssh (exposed so tests can check it exactly).
    static QStringList sshArguments(const QString &host, int port, const QString &user,
                                    const QString &expandedIdentityFile, const QString &remotePath, bool readOnly);

    ~RemoteSQLiteSession(); // kills a child that still runs

    // `typedCells` asks a query for its values exactly as stored (Response::values).
    Response request(const QString &action, const std::optional<QString> &sql = std::nullopt,
                     const std::optional<QString> &name = std::nullopt, bool allowClosed = false,
                     bool typedCells = false);
    QString backup(const QString &name);
    // Whether the helper's connection is inside a transaction (one the user opened).
    bool inTransaction();
    // The same as the helper's last reply told it, without asking.
    bool lastKnownInTransaction() const { return m_lastKnownInTransaction.value_or(false); }
    void close();
    // Worker only: closed by its owner, or its helper's output ended; no request can succeed.
    bool hasEnded() const { return m_isClosed || m_inputBroken || m_outputEndedMessage.has_value(); }
    // Any thread: kills the ssh child so a blocked read on the worker ends at once.
    void abort();
    // Any thread: asks the helper to stop the request waiting for its reply (an interrupt line
    // naming it), which then fails with "interrupted"; the session stays usable. Until
    // clearInterrupt(), a request not yet sent fails at once the same way, so an interrupt
    // that lands between two requests of one job is not lost.
    void interrupt();
    void clearInterrupt();

    QString remotePath() const { return m_remotePath; }
    QString sqliteVersion() const { return m_sqliteVersion; }
    bool isClosed() const { return m_isClosed; }

private:
    RemoteSQLiteSession() = default;

    enum class LineLimit { none, beforeReady };
    QByteArray readLine(LineLimit limit = LineLimit::none);
    Response readResponse(LineLimit limit = LineLimit::none);
    Response readReadyResponse();
    // Waits until the child's output has more bytes (or, for writing, its input has room),
    // draining its standard error all the while so the child never blocks on it.
    void pump(bool forWriting);
    void drainErrorOutput();
    [[noreturn]] void failOutputEnded();
    void closeInput();
    // With m_inputMutex held: the interrupt line for the request in flight, at most once.
    void sendInterruptLocked();
    // Ends the child (SIGTERM, then SIGKILL when it lingers) and reaps it.
    void terminateChild(bool kill = false);

    QString m_remotePath;
    QString m_sqliteVersion = QStringLiteral("unknown");
    std::shared_ptr<AbortHandle> m_child = std::make_shared<AbortHandle>(); // guards the pid against abort()
    // Guards writes to the child's input and its closing, since interrupt() writes from
    // another thread; also guards the two fields after it.
    std::mutex m_inputMutex;
    int m_input = -1;
    QString m_requestInFlight; // the id of the request whose reply is awaited
    bool m_interruptSent = false;
    std::atomic<bool> m_interruptRequested = false;
    int m_output = -1;
    int m_errorOutput = -1;
    QByteArray m_outputBuffer;
    qsizetype m_scannedBytes = 0; // of m_outputBuffer, known to hold no line feed
    QByteArray m_errorBuffer;     // the last bytes of the child's standard error
    std::optional<QString> m_outputEndedMessage;
    bool m_inputBroken = false;
    bool m_isClosed = false;
    // Every reply carries the helper's transaction state; none until the first reply.
    std::optional<bool> m_lastKnownInTransaction;
};
