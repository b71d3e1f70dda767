#include "ConnectedViewModelFixture.h"
#include "RemoteViewModelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ViewModelTesting;

// Runs of the Query mode inside a transaction the user opened, on a local file and on one
// opened through the helper program behind a real sshd.
class UserTransactionTest : public RemoteServerTest<>, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("txn.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE f(id INTEGER PRIMARY KEY, s TEXT);"
                                             "INSERT INTO f(s) VALUES ('a'), ('b');"));
        model = std::make_unique<AppViewModel>(&store);
        QObject::connect(model.get(), &AppViewModel::messagesChanged, [this] {
            const std::optional<QString> error = model->errorMessage();
            if (error && (errors.isEmpty() || errors.last() != *error))
                errors.append(*error);
        });
    }

    void TearDown() override
    {
        QObject::disconnect(model.get(), nullptr, nullptr, nullptr);
        model->db().abort();
        try {
            await(model->db().close());
        } catch (const std::exception &) {
        }
        QCoreApplication::processEvents();
        model.reset();
        AppViewModel::setQueryCancelGraceMilliseconds(5000);
    }

    bool remote() const { return GetParam(); }

    // Opens the file as the connection sheet does, lists and all.
    void connectFully()
    {
        SavedConnection connection = remoteConnection(file);
        if (!remote()) {
            connection = SavedConnection();
            connection.filePath = file;
        }
        await(model->connectTo(connection).future());
        ASSERT_TRUE(model->isConnected()) << model->errorMessage().value_or(QString()).toStdString();
    }

    void run(const QString &sql) { await(model->runQuery(sql).future()); }

    std::optional<QueryResult> shownResult() const
    {
        return model->queryTabs().at(*model->selectedQueryTabIndex()).result;
    }

    // Backups beside a local file, or in the helper's folder beside a remote one.
    int backupCount() const
    {
        return int(QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files).size()
                   + QDir(path(QStringLiteral(".sqlite-tindle-backups"))).entryList(QDir::Files).size());
    }

    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> model;
    QStringList errors; // every error the workspace showed, in order
};

// The backup of the committed file could not hold the open transaction's changes: the write
// runs in the transaction without one, says so, and COMMIT keeps both changes.
TEST_P(UserTransactionTest, AWriteInsideTheUsersTransactionRunsInItWithoutABackup)
{
    connectFully();
    run(QStringLiteral("BEGIN; INSERT INTO f(s) VALUES ('t1');"));
    ASSERT_TRUE(shownResult());
    EXPECT_FALSE(shownResult()->error) << shownResult()->error->toStdString();
    const int backupsBefore = backupCount();
    EXPECT_EQ(backupsBefore, 1); // made before BEGIN, while nothing was open

    run(QStringLiteral("UPDATE f SET s='updated' WHERE id=2;"));
    ASSERT_TRUE(shownResult());
    EXPECT_FALSE(shownResult()->error) << shownResult()->error->toStdString();
    EXPECT_EQ(shownResult()->affectedRows, 1);
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("1 row affected in ")))
        << model->statusMessage().toStdString();
    EXPECT_TRUE(model->statusMessage().endsWith(QStringLiteral(" \u2014 no backup: a transaction is open")))
        << model->statusMessage().toStdString();
    EXPECT_EQ(backupCount(), backupsBefore);

    run(QStringLiteral("COMMIT;"));
    ASSERT_TRUE(shownResult());
    EXPECT_FALSE(shownResult()->error) << shownResult()->error->toStdString();
    EXPECT_EQ(backupCount(), backupsBefore);
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id, s FROM f ORDER BY id")),
              Rows({{"1", "a"}, {"2", "updated"}, {"3", "t1"}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(model->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Connections, UserTransactionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
