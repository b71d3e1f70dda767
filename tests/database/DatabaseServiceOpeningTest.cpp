/*
 * Opens files through DatabaseService, first directly and then over ssh, and checks which opens
 * fail, which wait and which succeed. The fixture writes its files into a temporary folder and
 * holds one service that is reused from open to open, so a failed open must leave it disconnected
 * yet usable. HeldLock stands in for a second program and BusyTimeout decides how long the service
 * waits for it. The remote fixture adds only another way to open; the bad files and their expected
 * messages are shared.
 */
#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSession.h"
#include "support/Await.h"
#include "support/FileBytes.h"
#include "support/SqliteFile.h"
#include "support/SshServerSuite.h"
#include "support/TempFolder.h"

#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A 1x1 PNG image.
const QByteArray pngImage = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

struct NotADatabase {
    const char *what;
    QString name;
    QString error; // the engine's message
};

// Files that are no database, beside a real one whose first third they may be: the header
// of the cut-off copy still promises pages the file does not have.
QList<NotADatabase> writeFilesThatAreNoDatabase(const std::function<QString(const QString &)> &path)
{
    // 20 bytes repeated 20 times give 400, more than SQLite's 100-byte header, so the content is
    // what gets refused and not the length.
    writeAll(path("text.sqlite"), QByteArray("id,name\n1,Ann\n2,Bob\n").repeated(20));
    writeAll(path("image.sqlite"), pngImage);
    // 2000 rows of 100 digits take at least 200,000 bytes, so the third that is kept below still
    // holds a whole header and many intact pages.
    SqliteFile::run(path("whole.sqlite"), "CREATE TABLE t(a, b);"
                                          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 2000)"
                                          "INSERT INTO t SELECT x, printf('%0100d', x) FROM n;");
    const QByteArray whole = readAll(path("whole.sqlite"));
    writeAll(path("third.sqlite"), whole.left(whole.size() / 3));
    return {
        {"text file", "text.sqlite", "file is not a database"},
        {"PNG image", "image.sqlite", "file is not a database"},
        {"first third of a database", "third.sqlite", "database disk image is malformed"},
    };
}

bool isConnected(DatabaseService &service)
{
    return await(service.submit([&service] { return service.isConnected(); }));
}

// Shortens how long statements wait for another program's lock, for one test.
class BusyTimeout {
public:
    // The setter is static, so the value reaches beyond one service object. The guard needs a
    // name: an unnamed temporary would set the value back at the end of its own statement.
    explicit BusyTimeout(int milliseconds) { DatabaseService::setBusyTimeoutForTesting(milliseconds); }
    ~BusyTimeout() { DatabaseService::setBusyTimeoutForTesting(0); }
};

// Another program that takes the file's exclusive lock (no reader or writer gets in) in the
// middle of a write, and commits and lets go after `holdMs` on a thread of its own.
class HeldLock {
public:
    HeldLock(const QString &file, int holdMs)
    {
        // The file name is captured by copy because the thread outlives the constructor's
        // argument. The file must already have a one-column table t.
        m_thread = std::thread([this, file, holdMs] {
            sqlite3 *db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            // The promise is fulfilled only once the lock is taken and the row written, or has
            // failed, and the constructor blocks on it. A test therefore cannot reach its own open
            // before the lock exists.
            m_locked.set_value(sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);", nullptr, nullptr, nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        m_lockResult = m_locked.get_future().get();
    }
    // Joining makes the end of the scope wait for the commit, so code after the block can count on
    // the inserted row. Destroying a thread that is still joinable would end the program.
    ~HeldLock() { m_thread.join(); }

    bool isHeld() const { return m_lockResult == SQLITE_OK; }

private:
    std::promise<int> m_locked;
    int m_lockResult = SQLITE_ERROR;
    std::thread m_thread;
};

class OpeningTest : public TempFolderTest {
protected:
    QList<NotADatabase> filesThatAreNoDatabase()
    {
        return writeFilesThatAreNoDatabase([this](const QString &name) { return path(name); });
    }

    DatabaseService service;
};

} // namespace

TEST_F(OpeningTest, AFileThatIsNoDatabaseFailsTheOpenWithTheEnginesError)
{
    for (const NotADatabase &file : filesThatAreNoDatabase()) {
        for (const bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(file.what) + (readOnly ? " read-only" : ""));
            const QByteArray before = readAll(path(file.name));
            EXPECT_THROW_DESCRIPTION(await(service.open(path(file.name), readOnly)), DBError,
                                     QStringLiteral("Connection failed: ") + file.error);
            // The same service goes through all six failing opens, so each must leave it ready for
            // the next.
            EXPECT_FALSE(isConnected(service));
            // Even a writable open may not repair, initialise or cut the file it refuses.
            EXPECT_EQ(readAll(path(file.name)), before);
        }
    }

    // An empty file is an empty database; a missing one is still created.
    writeAll(path("empty.sqlite"), QByteArray());
    for (const QString &name : {QStringLiteral("empty.sqlite"), QStringLiteral("new.sqlite")}) {
        SCOPED_TRACE(name.toStdString());
        await(service.open(path(name), false));
        EXPECT_TRUE(isConnected(service));
        EXPECT_EQ(await(service.executeQuery("SELECT count(*) FROM sqlite_master")).rows,
                  QList<QStringList>{{"0"}});
    }
    EXPECT_TRUE(QFile::exists(path("new.sqlite")));
}

TEST_F(OpeningTest, ALockHeldForAMomentIsWaitedOut)
{
    // No BusyTimeout here: the usual wait has to outlast 300 ms. The first lock adds a 2 to the 1,
    // the second adds another 2, and the service then adds 3, which gives 1, 2, 2, 3.
    const QString file = path("busy.sqlite");
    SqliteFile::run(file, "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    {
        // Opening reads the schema, which the lock keeps out until it is let go.
        HeldLock lock(file, 300);
        ASSERT_TRUE(lock.isHeld());
        await(service.open(file, false));
    }
    EXPECT_EQ(await(service.executeQuery("SELECT count(*) FROM t")).rows, QList<QStringList>{{"2"}});
    {
        HeldLock lock(file, 300);
        ASSERT_TRUE(lock.isHeld());
        const QueryResult write = await(service.executeQuery("INSERT INTO t VALUES (3)"));
        EXPECT_EQ(write.error, std::nullopt);
    }
    EXPECT_EQ(SqliteFile::rows(file, "SELECT a FROM t ORDER BY a"), (QList<QStringList>{{"1"}, {"2"}, {"2"}, {"3"}}));
}

TEST_F(OpeningTest, ALockOutlastingTheWaitFailsTheOpenAsLocked)
{
    // Giving up after 100 ms leaves a wide margin before the lock ends at 600 ms. The lock is
    // declared later and so destroyed first, which joins its thread before the wait is set back.
    const BusyTimeout shortWait(100);
    const QString file = path("busy.sqlite");
    SqliteFile::run(file, "CREATE TABLE t(a);");
    HeldLock lock(file, 600);
    ASSERT_TRUE(lock.isHeld());
    EXPECT_THROW_DESCRIPTION(await(service.open(file, false)), DBError, "Connection failed: database is locked");
    EXPECT_FALSE(isConnected(service));
}

// ---- Over ssh: the helper reads the schema before it reports ready ----

class RemoteOpeningTest : public SshServerSuite<OpeningTest> {
protected:
    QFuture<void> openRemote(const QString &file, bool readOnly)
    {
        // The server reads the same disk as the test, so a path in the temporary folder names one
        // file on both sides.
        return service.openRemote("127.0.0.1", s_server->port(), s_server->user(), s_server->identityFile(), file,
                                  QString(), readOnly);
    }
};

TEST_F(RemoteOpeningTest, AFileThatIsNoDatabaseFailsTheOpenWithTheEnginesError)
{
    for (const NotADatabase &file : filesThatAreNoDatabase()) {
        for (const bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(file.what) + (readOnly ? " read-only" : ""));
            const QByteArray before = readAll(path(file.name));
            try {
                await(openRemote(path(file.name), readOnly));
                ADD_FAILURE() << "the open succeeded";
            } catch (const DescribedError &error) {
                // The remote error carries the engine's message alone, without the "Connection
                // failed: " that a local open puts before it.
                EXPECT_EQ(error.description(), file.error);
            }
            EXPECT_FALSE(isConnected(service));
            EXPECT_EQ(readAll(path(file.name)), before);
        }
    }

    writeAll(path("empty.sqlite"), QByteArray());
    await(openRemote(path("empty.sqlite"), false));
    EXPECT_TRUE(isConnected(service));
    EXPECT_EQ(await(service.executeQuery("SELECT count(*) FROM sqlite_master")).rows, QList<QStringList>{{"0"}});
    await(service.close());
}
