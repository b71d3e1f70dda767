/*
 * Runs a throwaway sshd for tests. start() has ssh-keygen make a host key and a client key,
 * authorizes the client key, writes a config for a free port and launches the daemon, then polls
 * its log until it reports that it listens. The log file is the only channel back from sshd: it
 * decides between success, another port and giving up, and log() shows it to tests. port() and
 * identityFile() are of use only after start() has returned an empty string. stop() ends the
 * process, between attempts as well as at the end.
 */
#include "support/SshServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A short write counts as a failure too. The file is closed on return, so a program started next
// reads the full content.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Gives empty bytes for a file that cannot be read, so polling the log before it exists simply
// finds no text yet.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SshServer::SshServer() = default;

// The body runs before the members are destroyed, so sshd has been stopped while its folder still
// exists.
SshServer::~SshServer()
{
    stop();
}

QString SshServer::path(const QString &name) const
{
    return QDir(m_folder.path()).filePath(name);
}

QString SshServer::user() const
{
    // The effective user is the one sshd runs as when started from here. USER is the fallback for
    // an account without a passwd entry.
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::fromLocal8Bit(qgetenv("USER"));
}

QString SshServer::identityFile() const
{
    return path(QStringLiteral("client_key"));
}

// Read anew on each call. start() removes the file before every attempt, so the text covers the
// latest attempt only.
QString SshServer::log() const
{
    return QString::fromUtf8(readFile(path(QStringLiteral("sshd.log"))));
}

QStringList SshServer::clientOptions() const
{
    // IdentitiesOnly keeps keys held by an agent from being offered, so a login with an unaccepted
    // key cannot succeed through another one. The -F option with /dev/null leaves out the user's
    // and the system's ssh config.
    return {QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + path(QStringLiteral("known_hosts")),
            QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"),
            QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"),
            QStringLiteral("-F"), QStringLiteral("/dev/null")};
}

// Returns 0 when a socket call fails. The port is released before returning so that sshd can bind
// it; another process may take it in between, which is why start() tries more than once.
int SshServer::freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname() then reads back the number it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Writes the private key to `name` and the public one to `name`.pub, and returns an empty string
// on success. The name must be new in the folder, because ssh-keygen asks before it overwrites a
// key. The empty -N argument means no passphrase, so ssh can use the key without a prompt.
QString SshServer::generateKey(const QString &name)
{
    QProcess keygen;
    // Merged so that readAll() below also returns what ssh-keygen wrote to stderr.
    keygen.setProcessChannelMode(QProcess::MergedChannels);
    keygen.start(QStringLiteral("/usr/bin/ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-C"), QStringLiteral("tindle-test"), QStringLiteral("-f"), path(name)});
    if (!keygen.waitForFinished(30000) || keygen.exitStatus() != QProcess::NormalExit || keygen.exitCode() != 0)
        return QStringLiteral("ssh-keygen failed: ") + keygen.errorString() + QLatin1Char(' ')
               + QString::fromUtf8(keygen.readAll());
    return {};
}

QString SshServer::makeUnacceptedKey()
{
    // The counter gives each call its own name: other_key_1, then other_key_2. The public half is
    // not added to authorized_keys, so the server refuses the key.
    const QString name = QStringLiteral("other_key_%1").arg(++m_keyCount);
    const QString error = generateKey(name);
    return error.isEmpty() ? path(name) : QString();
}

QString SshServer::start()
{
    if (!m_folder.isValid())
        return QStringLiteral("no temporary folder");
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/sshd")))
        return QStringLiteral("/usr/sbin/sshd is not installed");
    // The privilege separation folder, which sshd refuses to run without.
    QDir().mkpath(QStringLiteral("/run/sshd"));

    for (const QString &name : {QStringLiteral("host_key"), QStringLiteral("client_key")}) {
        const QString error = generateKey(name);
        if (!error.isEmpty())
            return error;
    }
    // Needs the client key from the loop above: its public half becomes the one authorized key.
    if (!writeFile(path(QStringLiteral("authorized_keys")), readFile(path(QStringLiteral("client_key.pub")))))
        return QStringLiteral("cannot write authorized_keys");

    QString lastLog;
    // Up to five attempts, each with a new port and config. Only a port that was taken leads to
    // another attempt; any other failure would just repeat.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        // StrictModes no stops sshd from rejecting authorized_keys over the permissions of the
        // folders above it. PermitRootLogin prohibit-password still lets tests that run as root
        // log in with the key.
        const QString config = QStringLiteral(
                                   "Port %1\n"
                                   "ListenAddress 127.0.0.1\n"
                                   "HostKey %2\n"
                                   "PidFile %3\n"
                                   "AuthorizedKeysFile %4\n"
                                   "StrictModes no\n"
                                   "PubkeyAuthentication yes\n"
                                   "PasswordAuthentication no\n"
                                   "KbdInteractiveAuthentication no\n"
                                   "UsePAM no\n"
                                   "PermitRootLogin prohibit-password\n"
                                   "PrintMotd no\n"
                                   "PrintLastLog no\n"
                                   // The remote command says python3: this PATH finds the system one,
                                   // which has sqlite3. SHLVL=1 keeps bash from sourcing the user's
                                   // ~/.bashrc (a remote shell would), whose setup may be slow or
                                   // replace python3.
                                   "SetEnv PATH=/usr/bin:/bin SHLVL=1\n"
                                   "LogLevel INFO\n")
                                   .arg(m_port)
                                   .arg(path(QStringLiteral("host_key")), path(QStringLiteral("sshd.pid")),
                                        path(QStringLiteral("authorized_keys")));
        if (!writeFile(path(QStringLiteral("sshd_config")), config.toUtf8()))
            return QStringLiteral("cannot write sshd_config");
        // Both output streams append, so a message left from the previous attempt would be taken
        // for this one's.
        QFile::remove(path(QStringLiteral("sshd.log")));

        m_process = std::make_unique<QProcess>();
        m_process->setStandardOutputFile(path(QStringLiteral("sshd.log")), QIODevice::Append);
        m_process->setStandardErrorFile(path(QStringLiteral("sshd.log")), QIODevice::Append);
        // With -D sshd stays in the foreground, so m_process is the daemon itself and stop() can
        // end it. With -e it logs to stderr, which goes to the file log() reads.
        m_process->start(QStringLiteral("/usr/sbin/sshd"),
                         {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                          path(QStringLiteral("sshd_config"))});
        if (!m_process->waitForStarted(10000))
            return QStringLiteral("sshd did not start: ") + m_process->errorString();

        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (log().contains(QLatin1String("Server listening on")))
                return {};
            // Doubles as the pause between looks at the log, and ends the wait early when sshd
            // exits, as it does when it cannot bind the port.
            if (m_process->waitForFinished(50))
                break;
        }
        // Kept for the final error text, as the next attempt deletes the file.
        lastLog = log();
        stop();
        if (!lastLog.contains(QLatin1String("Address already in use")))
            break;
    }
    return QStringLiteral("sshd did not start listening:\n") + lastLog;
}

// May be called before start() or twice: without a process it does nothing. sshd gets ten seconds
// to end after SIGTERM and is then killed. The port number and the files stay.
void SshServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    m_process.reset();
}
