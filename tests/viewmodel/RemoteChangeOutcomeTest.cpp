#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "viewmodel/AppViewModel.h"

#include "RemoteViewModelFixture.h"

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

    viewModel.db().abort(); // kills the remote helper as a dropped link would
    const ChangeOutcome outcome = await(viewModel.createTable("orders", "id", "INTEGER", true, false).future());

    EXPECT_EQ(outcome.kind, ChangeOutcome::Kind::sessionClosed) << outcome.error.toStdString();
    EXPECT_FALSE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(SqliteFile::rows(file, "SELECT name FROM sqlite_master WHERE name = 'orders'"), QList<QStringList>{});
}

} // namespace
