#include "database/RemoteSQLiteSession.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/SshServer.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString dash = QStringLiteral(" \u2014 ");

// One sshd for the whole suite: starting it makes keys, which is the slow part.
class RemoteConnectTest : public TempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        s_server = new SshServer;
        s_startError = new QString(s_server->start());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_startError;
        s_server = nullptr;
        s_startError = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_startError->isEmpty()) << s_startError->toStdString();
        QSettings().clear();
        RemoteSQLiteSession::setLaunchOverridesForTesting({{}, s_server->clientOptions()});
    }
    void TearDown() override { RemoteSQLiteSession::setLaunchOverridesForTesting({}); }

    static SavedConnection remote(const QString &filePath, bool readOnly)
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

    static void expectDisconnectShowsNotConnected(AppViewModel &viewModel)
    {
        await(viewModel.disconnect().future());
        EXPECT_FALSE(viewModel.isConnected());
        EXPECT_EQ(viewModel.statusMessage(), "Not connected");
        EXPECT_EQ(viewModel.currentConnectionConfig(), std::nullopt);
    }

    static inline SshServer *s_server = nullptr;
    static inline QString *s_startError = nullptr;

    UserDataStore store;
};

TEST_F(RemoteConnectTest, ReadOnlyOpenNamesTheHostAndTheWALCompanions)
{
    const QString file = path(QStringLiteral("shop.sqlite"));
    SqliteFile::run(file, "CREATE TABLE orders(id INTEGER); CREATE TABLE customers(id INTEGER);"
                          "CREATE VIEW open_orders AS SELECT * FROM orders;");
    // A rollback-journal file ignores a stray -wal; only the status line should notice it.
    QFile companion(file + QStringLiteral("-wal"));
    ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    companion.close();

    AppViewModel viewModel(&store);
    const SavedConnection connection = remote(file, true);
    await(viewModel.connectTo(connection).future());

    EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
    EXPECT_TRUE(viewModel.isConnected());
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_EQ(viewModel.connectedFileName(), "shop.sqlite");
    EXPECT_EQ(viewModel.currentConnectionConfig(), connection);
    EXPECT_EQ(viewModel.statusMessage(), "Opened shop.sqlite" + dash + "SSH " + s_server->user() + "@127.0.0.1" +
                                             dash + "read-only" + dash + "WAL files detected");
    QStringList tables = viewModel.tablesForDatabase().value("main");
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"customers", "orders"}));
    EXPECT_EQ(viewModel.viewsForDatabase().value("main"), QStringList{"open_orders"});

    expectDisconnectShowsNotConnected(viewModel);
}

TEST_F(RemoteConnectTest, MissingRemoteFileFailsTheOpen)
{
    const QString missing = path(QStringLiteral("missing.sqlite"));
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(remote(missing, false)).future());

    EXPECT_EQ(viewModel.statusMessage(), "Open failed");
    EXPECT_EQ(viewModel.errorMessage(), "Remote SQLite file does not exist: " + missing);
    EXPECT_FALSE(viewModel.isConnected());
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_EQ(viewModel.connectedFileName(), "");
    EXPECT_TRUE(viewModel.databases().isEmpty());
    // The failed open must not leave an empty database behind on the host.
    EXPECT_FALSE(QFile::exists(missing));

    expectDisconnectShowsNotConnected(viewModel);
}

} // namespace
