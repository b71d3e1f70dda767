#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private sshd on a free port of 127.0.0.1 that accepts one freshly made key for the
// current user. Everything it needs (host key, client keys, authorized keys, known hosts,
// config, pid file, log) lives in its own temporary folder, so the user's ~/.ssh is never
// read or written, as long as clients use clientOptions().
class SshServer {
public:
    SshServer();
    ~SshServer(); // stops the server

    SshServer(const SshServer &) = delete;
    SshServer &operator=(const SshServer &) = delete;

    // Empty on success, else what went wrong (with sshd's log).
    QString start();
    void stop();

    int port() const { return m_port; }
    QString user() const;
    QString identityFile() const;     // the key the server accepts
    QString makeUnacceptedKey();      // a new key pair that the server does not know
    QStringList clientOptions() const; // for RemoteSQLiteSession::LaunchOverrides::extraOptions
    QString log() const;

    // A port of 127.0.0.1 that nothing listens on right now.
    static int freePort();

private:
    QString path(const QString &name) const;
    QString generateKey(const QString &name);

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    int m_keyCount = 0;
};
