/*
 * Opens files over a remote connection and checks what the view model reports for a good database
 * opened read-only, a path with no file and a file of plain text. The files are prepared directly
 * on disk, because the test's server sees the same file system. After a failed open the model must
 * look as if it had never connected, with the reason kept in its error message.
 */
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/WorkspaceTestAccess.h"
#include "viewmodel/AppViewModel.h"

#include "RemoteViewModelFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString emDash = QStringLiteral(" \u2014 ");

class RemoteConnectTest : public RemoteServerTest<> {
protected:
    // Used after a successful open and after a failed one, so disconnecting must also work, and
    // end in the same state, when nothing is connected.
    static void expectDisconnectShowsNotConnected(AppViewModel &viewModel)
    {
        await(viewModel.disconnect().future());
        EXPECT_FALSE(viewModel.isConnected());
        EXPECT_EQ(viewModel.statusMessage(), "Not connected");
        EXPECT_EQ(viewModel.currentConnectionConfig(), std::nullopt);
    }

    // Belongs to the fixture, so it outlives the models that the tests create as locals and that
    // hold its address.
    UserDataStore store;
};

TEST_F(RemoteConnectTest, ReadOnlyOpenNamesTheHostAndTheWALCompanions)
{
    const QString file = path(QStringLiteral("shop.sqlite"));
    SqliteFile::run(file, "CREATE TABLE orders(id INTEGER); CREATE TABLE customers(id INTEGER);"
                          "CREATE VIEW open_orders AS SELECT * FROM orders;");
    // A rollback-journal file ignores a stray -wal; only the status line should notice it.
    QFile companion(file + QStringLiteral("-wal"));
    // Opening for writing is enough to create the file. It stays empty, since only its presence
    // beside the database matters.
    ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    companion.close();

    AppViewModel viewModel(&store);
    const SavedConnection connection = remoteConnection(file, true);
    await(viewModel.connectTo(connection).future());

    EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
    EXPECT_TRUE(viewModel.isConnected());
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_EQ(viewModel.connectedFileName(), "shop.sqlite");
    EXPECT_EQ(viewModel.currentConnectionConfig(), connection);
    // The parts appear in a fixed order: file name, SSH user and host, the read-only mark, then
    // the note about the WAL files.
    EXPECT_EQ(viewModel.statusMessage(), "Opened shop.sqlite" + emDash + "SSH " + s_server->user() + "@127.0.0.1" +
                                             emDash + "read-only" + emDash + "WAL files detected");
    // Sorted first, so the test does not depend on the order in which the tables are listed. The
    // view must appear in its own list and not among these.
    QStringList tables = viewModel.tablesForDatabase().value("main");
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"customers", "orders"}));
    EXPECT_EQ(viewModel.viewsForDatabase().value("main"), QStringList{"open_orders"});

    expectDisconnectShowsNotConnected(viewModel);
}

TEST_F(RemoteConnectTest, MissingRemoteFileFailsTheOpen)
{
    // Only the path is made here, never the file.
    const QString missing = path(QStringLiteral("missing.sqlite"));
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(remoteConnection(missing, false)).future());

    EXPECT_EQ(viewModel.statusMessage(), "Open failed");
    EXPECT_EQ(viewModel.errorMessage(), "Remote SQLite file does not exist: " + missing);
    EXPECT_FALSE(viewModel.isConnected());
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_EQ(viewModel.connectedFileName(), "");
    EXPECT_TRUE(WorkspaceTestAccess::databases(viewModel).isEmpty());
    // The failed open must not leave an empty database behind on the host.
    EXPECT_FALSE(QFile::exists(missing));

    expectDisconnectShowsNotConnected(viewModel);
}

} // namespace

// Stands after the unnamed namespace has closed, but can still use the fixture, because such names
// stay visible for the rest of the same source file.
TEST_F(RemoteConnectTest, AFileThatIsNoDatabaseFailsTheOpen)
{
    const QString text = path(QStringLiteral("text.sqlite"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Forty times 15 bytes gives 600, more than SQLite's 100-byte header, so the file is refused
    // for its content and not for being empty, which SQLite would accept as a new database.
    file.write(QByteArray("name,qty\nAnn,1\n").repeated(40));
    // Closing flushes the text to disk, so the remote side reads the full file.
    file.close();

    AppViewModel viewModel(&store);
    await(viewModel.connectTo(remoteConnection(text, false)).future());
    EXPECT_EQ(viewModel.statusMessage(), "Open failed");
    EXPECT_EQ(viewModel.errorMessage(), "file is not a database");
    EXPECT_FALSE(viewModel.isConnected());
    EXPECT_FALSE(viewModel.isLoading());
    EXPECT_EQ(viewModel.connectedFileName(), "");
}
