#include "database/RemoteSQLiteSession.h"

// Placeholder bodies; the ssh session lands with the remote work.
void RemoteSQLiteSession::setLaunchOverridesForTesting(const LaunchOverrides &) {}
std::unique_ptr<RemoteSQLiteSession> RemoteSQLiteSession::launch(const QString &, int, const QString &, const QString &,
                                                                 const QString &, bool)
{
    throw RemoteSQLiteSessionError::launchFailed(QStringLiteral("Remote sessions are not built yet."));
}
QString RemoteSQLiteSession::findSSHExecutable() { return {}; }
QStringList RemoteSQLiteSession::sshArguments(const QString &, int, const QString &, const QString &, const QString &, bool) { return {}; }
RemoteSQLiteSession::~RemoteSQLiteSession() = default;
RemoteSQLiteSession::Response RemoteSQLiteSession::request(const QString &, const std::optional<QString> &,
                                                           const std::optional<QString> &, bool)
{
    throw RemoteSQLiteSessionError::protocolFailure(QStringLiteral("The remote SQLite session is closed."));
}
QString RemoteSQLiteSession::backup(const QString &) { return {}; }
void RemoteSQLiteSession::close() { m_isClosed = true; }
void RemoteSQLiteSession::abort() {}
