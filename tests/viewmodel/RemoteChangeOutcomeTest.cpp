#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "viewmodel/AppViewModel.h"

#include "RemoteViewModelFixture.h"

#include "database/RemoteSQLiteSessionError.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class RemoteChangeOutcomeTest : public RemoteServerTest<> {
protected:
    UserDataStore store;
};

// A helper that died under an open workspace ends the session: a change sent to it must say
// the session closed, not that the database refused the statement.
TEST_F(RemoteChangeOutcomeTest, AChangeSentToAnEndedSessionSaysTheSessionClosed)
{
    const QString file = path(QStringLiteral("shop.sqlite"));
    SqliteFile::run(file, "CREATE TABLE items(id INTEGER)");
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(remoteConnection(file)).future());
    ASSERT_TRUE(viewModel.isConnected());

    serviceOf(viewModel).abort(); // kills the remote helper as a dropped link would
    const ChangeOutcome outcome = await(viewModel.structure().createTable("orders", "id", "INTEGER", true, false).future());

    EXPECT_EQ(outcome.kind, ChangeOutcome::Kind::sessionClosed) << outcome.error.toStdString();
    EXPECT_FALSE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(SqliteFile::rows(file, "SELECT name FROM sqlite_master WHERE name = 'orders'"), QList<QStringList>{});
}

// The helper runs a script as the local import does: a failing statement leaves what ran before
// it, and the error says so and names the backup taken on the host first.
TEST_F(RemoteChangeOutcomeTest, AFailedImportSaysWhatStaysAndNamesTheBackup)
{
    const QString file = path(QStringLiteral("shop.sqlite"));
    SqliteFile::run(file, "CREATE TABLE items(id INTEGER)");
    const QString script = path(QStringLiteral("broken.sql"));
    QFile out(script);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("INSERT INTO items VALUES (1);\nINSERT INTO nowhere VALUES (1);\n");
    out.close();
    AppViewModel viewModel(&store);
    await(viewModel.connectTo(remoteConnection(file)).future());
    ASSERT_TRUE(viewModel.isConnected());

    const Outcome<> outcome = await(viewModel.transfer().importSQLFile(QStringLiteral("main"), script).future());
    EXPECT_EQ(outcome.kind, OutcomeKind::failed);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^no such table: nowhere\\. Statements committed before the "
                                                  "failure stay applied; the backup made before the import is "
                                                  "shop\\.before-import-\\d{8}-\\d{6}\\.sqlite\\.$"))
                    .match(outcome.error)
                    .hasMatch())
        << outcome.error.toStdString();
    EXPECT_FALSE(viewModel.transfer().isImportingDatabase());
    EXPECT_EQ(SqliteFile::rows(file, "SELECT id FROM items"), QList<QStringList>{{"1"}});
}

} // namespace
