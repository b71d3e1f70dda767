#pragma once

#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSession.h"
#include "models/SavedConnection.h"
#include "support/SshServerSuite.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The pids of the helper programs opened on `file` under the test server's sshd: each runs with
// the file's path in base64 among its arguments.
inline QStringList helperProcessesOn(const QString &file)
{
    const QByteArray argument = file.toUtf8().toBase64();
    QStringList found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(argument))
            found.append(pid);
    }
    return found;
}

// View-model tests against a real sshd on 127.0.0.1: the server is started once per suite
// (making its keys is the slow part) and every test's ssh client is pointed at it, so files of
// the test's temporary folder are opened "remotely" through the helper program. `Base` is the
// fixture that owns that folder, so a local fixture can gain a remote twin of its own.
template <typename Base = TempFolderTest>
class RemoteServerTest : public SshServerSuite<Base> {
protected:
    using Suite = SshServerSuite<Base>;
    using Suite::s_server;

    void SetUp() override
    {
        QSettings().clear();
        Suite::SetUp();
    }

    // The saved connection of `filePath` on this host, over the suite's server.
    static SavedConnection remoteConnection(const QString &filePath, bool readOnly = false)
    {
        SavedConnection connection;
        connection.name = QStringLiteral("remote");
        connection.filePath = filePath;
        connection.location = SavedConnection::Location::remoteSSH;
        connection.sshHost = QStringLiteral("127.0.0.1");
        connection.sshPort = s_server->port();
        connection.sshUser = s_server->user();
        connection.sshIdentityFile = s_server->identityFile();
        connection.isReadOnly = readOnly;
        return connection;
    }

    // Opens `filePath` on the service itself over the suite's server, without the workspace's
    // connect (no lists read, no connection noted).
    static QFuture<void> openRemote(DatabaseService &service, const QString &filePath, bool readOnly)
    {
        return service.openRemote(QStringLiteral("127.0.0.1"), s_server->port(), s_server->user(),
                                  s_server->identityFile(), filePath, QString(), readOnly);
    }

};

// The remote fixture of the table browser's tests.
class RemoteViewModelFixture : public RemoteServerTest<> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        // A page size equal to the preview size, so selecting a table loads exactly one page.
        QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 25);
        QSettings().setValue(QStringLiteral("preferences.tablePageSizeMigrated"), true);
    }
};
