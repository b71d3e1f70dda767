#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ViewModelTesting;

// The test's own connection to the file, beside the workspace's: it never waits for a lock.
class OwnConnection {
public:
    explicit OwnConnection(const QString &file) { sqlite3_open(file.toUtf8().constData(), &m_db); }
    ~OwnConnection()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    // The engine's message, or empty on success.
    QString run(const char *sql)
    {
        char *message = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
        const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return text;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Runs of the Query mode inside a transaction the user opened, on a local file and on one
// opened through the helper program behind a real sshd.
class UserTransactionTest : public LocalOrRemoteWorkspaceTest {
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
        LocalOrRemoteWorkspaceTest::TearDown();
        QueryModel::setQueryCancelGraceMilliseconds(5000);
    }

    std::optional<QueryResult> shownResult() const
    {
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    }

    // Backups beside a local file, or in the helper's folder beside a remote one.
    int backupCount() const
    {
        return int(QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files).size()
                   + QDir(path(QStringLiteral(".sqlite-tindle-backups"))).entryList(QDir::Files).size());
    }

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

// A run whose backup fails shows its own failure: the earlier run's result must not pass for
// the outcome of the write that never ran.
TEST_P(UserTransactionTest, ARunWhoseBackupFailsShowsItsFailureNotTheEarlierResult)
{
    connectFully();
    run(QStringLiteral("SELECT s FROM f WHERE id = 1"));
    ASSERT_TRUE(shownResult());
    ASSERT_EQ(shownResult()->rows, Rows({{"a"}}));

    // No copy can be written: remotely a file stands where the backup folder would be, and
    // locally the folder beside the file is moved away (the open connection keeps working).
    const QString moved = folder() + QStringLiteral("-moved");
    if (remote()) {
        QFile blocker(path(QStringLiteral(".sqlite-tindle-backups")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QDir().rename(folder(), moved));
    }
    run(QStringLiteral("UPDATE f SET s = 'x' WHERE id = 1"));
    if (!remote()) {
        ASSERT_TRUE(QDir().rename(moved, folder()));
    }

    ASSERT_TRUE(shownResult());
    ASSERT_TRUE(shownResult()->error);
    EXPECT_TRUE(shownResult()->error->startsWith(QStringLiteral("Could not create backup before running query: ")))
        << shownResult()->error->toStdString();
    EXPECT_TRUE(shownResult()->rows.isEmpty());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query skipped"));
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT s FROM f WHERE id = 1")), Rows({{"a"}}));
    EXPECT_FALSE(model->isRunningQuery());
    EXPECT_TRUE(model->isConnected());
}

// A script imported inside the user's transaction runs in it without a backup; when one of its
// statements fails, the error says that no backup was made and why.
TEST_P(UserTransactionTest, AFailedImportInsideTheUsersTransactionSaysNoBackupWasMade)
{
    connectFully();
    run(QStringLiteral("BEGIN; INSERT INTO f(s) VALUES ('t1');"));
    const int backupsBefore = backupCount();
    const QString script = path(QStringLiteral("broken.sql"));
    QFile out(script);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("INSERT INTO f(s) VALUES ('s1');\nINSERT INTO nowhere VALUES (1);\n");
    out.close();
    const Outcome<> outcome = await(model->transfer().importSQLFile(QStringLiteral("main"), script).future());
    EXPECT_EQ(outcome.kind, OutcomeKind::failed);
    EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("no such table: nowhere"))) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.endsWith(QStringLiteral(
        ". Statements committed before the failure stay applied; no backup was made, as a transaction is open.")))
        << outcome.error.toStdString();
    EXPECT_EQ(backupCount(), backupsBefore);
    EXPECT_FALSE(model->transfer().isImportingDatabase());
}

// A run that ends the transaction the user opened says so, in the result pane and the status
// line: the engine rolls the whole transaction back when a write is interrupted, on ON CONFLICT
// ROLLBACK and on RAISE(ROLLBACK), and a later COMMIT then finds nothing to commit. A failure
// that leaves the transaction open says nothing of the kind.
TEST_P(UserTransactionTest, ARunThatRollsBackTheUsersTransactionSaysSo)
{
    struct Case {
        const char *name;
        const char *sql;
        bool cancel;
        const char *error; // how the result's error begins
        bool rollsBack;
    };
    // Writes rows of 1,000 characters without end, so the file grows while it runs (a table
    // with triggers would have the rows gathered in memory first).
    const char *endlessInsert = "INSERT INTO f(s) SELECT hex(zeroblob(500)) FROM (WITH RECURSIVE c(x) AS "
                                "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)";
    const Case cases[] = {
        {"cancelled write", endlessInsert, true, "Query cancelled", true},
        {"ON CONFLICT ROLLBACK", "INSERT OR ROLLBACK INTO f(id, s) VALUES (2, 'again')", false,
         "UNIQUE constraint failed: f.id", true},
        {"RAISE(ROLLBACK)", "INSERT INTO guarded VALUES (1)", false, "refused here", true},
        {"failure that keeps the transaction", "INSERT INTO nowhere VALUES (1)", false, "no such table: nowhere", false},
    };
    SqliteFile::run(file, QStringLiteral("CREATE TABLE guarded(x); CREATE TRIGGER refuse BEFORE INSERT ON guarded "
                                         "BEGIN SELECT RAISE(ROLLBACK, 'refused here'); END;"));
    connectFully();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        run(QStringLiteral("BEGIN; UPDATE f SET s='in-txn' WHERE id=1;"));
        ASSERT_FALSE(shownResult()->error) << shownResult()->error->toStdString();

        const QString sql = QString::fromUtf8(c.sql);
        if (c.cancel) {
            // Cancelled once the insert is seen to write, so the engine is inside the statement.
            const qint64 sizeBefore = QFileInfo(file).size();
            QFuture<void> running = model->query().runQuery(sql).future();
            ASSERT_TRUE(eventually([&] { return QFileInfo(file).size() > sizeBefore; })) << model->statusMessage().toStdString();
            model->query().cancelQuery();
            await(running);
        } else {
            run(sql);
        }

        const QString before = c.cancel ? QStringLiteral("Query cancelled") : QStringLiteral("Query failed");
        const QString noBackup = QStringLiteral(" \u2014 no backup: a transaction is open");
        const QString rolledBack = QStringLiteral("The open transaction was rolled back.");
        ASSERT_TRUE(shownResult());
        ASSERT_TRUE(shownResult()->error);
        const QString error = *shownResult()->error;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
        if (c.rollsBack) {
            EXPECT_TRUE(error.endsWith(QStringLiteral(". ") + rolledBack)) << error.toStdString();
            EXPECT_EQ(model->statusMessage(), before + noBackup + QStringLiteral(". ") + rolledBack);
        } else {
            EXPECT_FALSE(error.contains(rolledBack)) << error.toStdString();
            EXPECT_EQ(model->statusMessage(), before + noBackup);
        }
        EXPECT_FALSE(model->isRunningQuery());

        run(QStringLiteral("COMMIT"));
        ASSERT_TRUE(shownResult());
        if (c.rollsBack) {
            ASSERT_TRUE(shownResult()->error);
            EXPECT_TRUE(shownResult()->error->contains(QStringLiteral("cannot commit - no transaction is active")))
                << shownResult()->error->toStdString();
            EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT s FROM f WHERE id = 1")), Rows({{"a"}}));
        } else {
            EXPECT_FALSE(shownResult()->error) << shownResult()->error->toStdString();
            EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT s FROM f WHERE id = 1")), Rows({{"in-txn"}}));
            run(QStringLiteral("UPDATE f SET s='a' WHERE id=1"));
        }
        EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM f")), Rows({{"2"}}));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(model->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Connections, UserTransactionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

// A session that ends while the user's transaction is open: the helper rolls it back and ends,
// so other programs can write again, and the workspace shows the session as ended, with its
// reason shown once.
class RemoteTransactionEndTest : public UserTransactionTest {};

TEST_P(RemoteTransactionEndTest, ADroppedLinkRollsBackTheTransactionAndEndsTheWorkspace)
{
    connectFully();
    ASSERT_FALSE(helperProcessesOn(file).isEmpty());
    run(QStringLiteral("BEGIN; INSERT INTO f(s) VALUES ('t1');"));
    run(QStringLiteral("UPDATE f SET s='updated' WHERE id=2;"));
    ASSERT_TRUE(shownResult());
    ASSERT_FALSE(shownResult()->error) << shownResult()->error->toStdString();

    const QString typed = QStringLiteral("SELECT s FROM f -- typed, never saved");
    model->query().setQueryTabText(*model->query().selectedQueryTabID(), typed);
    serviceOf(*model).abort(); // ends the ssh client, as a dropped link would
    run(QStringLiteral("SELECT s FROM f"));

    EXPECT_FALSE(model->isConnected());
    // What the user typed outlives the session; the results of the ended session do not.
    ASSERT_EQ(model->query().queryTabs().size(), 1);
    EXPECT_EQ(model->query().queryTabs().first().text, typed);
    EXPECT_FALSE(model->query().queryTabs().first().result.has_value());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query failed"));
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(eventually([this] { return helperProcessesOn(file).isEmpty(); }))
        << "the helper still runs on the host";
    OwnConnection other(file);
    EXPECT_EQ(other.run("INSERT INTO f(s) VALUES ('other')"), QString());
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id, s FROM f ORDER BY id")),
              Rows({{"1", "a"}, {"2", "b"}, {"3", "other"}}));
}

// COMMIT waits for another program's read lock, where the interrupt does not reach it: Cancel's
// grace period ends the session, and the workspace shows it ended instead of a file that
// answers nothing.
TEST_P(RemoteTransactionEndTest, CancelThatEndsTheSessionRollsBackAndEndsTheWorkspace)
{
    QueryModel::setQueryCancelGraceMilliseconds(200);
    connectFully();
    run(QStringLiteral("BEGIN; INSERT INTO f(s) VALUES ('t1');"));

    // A process of its own: locks of one process never keep its other connections out.
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "db.execute('BEGIN')\n"
                                 "db.execute('SELECT count(*) FROM f').fetchall()\n"
                                 "print('reading', flush=True)\n"
                                 "sys.stdin.read()\n"),
                  file});
    ASSERT_TRUE(eventually([&reader] { return reader.canReadLine(); })) << reader.readAllStandardError().toStdString();

    QFuture<void> committing = model->query().runQuery(QStringLiteral("COMMIT")).future();
    // A commit waiting for the reader holds the lock that keeps new readers out.
    OwnConnection probe(file);
    ASSERT_TRUE(eventually([&probe] { return !probe.run("SELECT count(*) FROM f").isEmpty(); }))
        << "the commit never waited for the lock";
    model->query().cancelQuery();
    await(committing);

    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query cancelled \u2014 no backup: a transaction is open"));
    EXPECT_FALSE(model->isRunningQuery());
    EXPECT_FALSE(model->isConnected());
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("SSH session was ended"))) << errors.first().toStdString();

    EXPECT_TRUE(eventually([this] { return helperProcessesOn(file).isEmpty(); }))
        << "the helper still runs on the host";
    reader.closeWriteChannel();
    EXPECT_TRUE(reader.waitForFinished(30000));
    OwnConnection other(file);
    EXPECT_EQ(other.run("INSERT INTO f(s) VALUES ('other')"), QString());
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id, s FROM f ORDER BY id")),
              Rows({{"1", "a"}, {"2", "b"}, {"3", "other"}}));
}

INSTANTIATE_TEST_SUITE_P(Remote, RemoteTransactionEndTest, ::testing::Values(true));

} // namespace
