#pragma once

#include "database/RemoteSQLiteSessionError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

// A remote database file driven through the system's `ssh` client: ssh runs a small Python 3
// helper program on the remote host, and both sides exchange one JSON object per line.
// Used only from its service's worker thread, except abort().
class RemoteSQLiteSession {
public:
    struct Response {
        QString id;
        bool ok = false;
        std::optional<QStringList> columns;
        std::optional<QList<QStringList>> rows;
        std::optional<qint64> affectedRows;
        std::optional<QString> error;
        std::optional<QString> sqliteVersion;
        std::optional<bool> hasActiveWAL;
        std::optional<QString> backupPath;
    };

    // Test seam, never shown to users: another ssh executable and extra options placed
    // before the login target. Empty values mean the normal behaviour.
    struct LaunchOverrides {
        QString sshExecutable;
        QStringList extraOptions;
    };
    static void setLaunchOverridesForTesting(const LaunchOverrides &overrides);

    static std::unique_ptr<RemoteSQLiteSession> launch(const QString &host, int port, const QString &user,
                                                       const QString &identityFile, const QString &remotePath,
                                                       bool readOnly);
    static QString findSSHExecutable();
    // The full argument list given to ssh (exposed so tests can check it exactly).
    static QStringList sshArguments(const QString &host, int port, const QString &user,
                                    const QString &expandedIdentityFile, const QString &remotePath, bool readOnly);

    ~RemoteSQLiteSession(); // kills a child that still runs

    Response request(const QString &action, const std::optional<QString> &sql = std::nullopt,
                     const std::optional<QString> &name = std::nullopt, bool allowClosed = false);
    QString backup(const QString &name);
    void close();
    // Any thread: kills the ssh child so a blocked read on the worker ends at once.
    void abort();

    QString remotePath() const { return m_remotePath; }
    QString sqliteVersion() const { return m_sqliteVersion; }
    bool isClosed() const { return m_isClosed; }

private:
    RemoteSQLiteSession() = default;

    QString m_remotePath;
    QString m_sqliteVersion = QStringLiteral("unknown");
    std::mutex m_processMutex;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_errorOutput = -1;
    QByteArray m_outputBuffer;
    bool m_isClosed = false;
    friend class RemoteSQLiteSessionInternals;
};
