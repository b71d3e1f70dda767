#include "CountingQueries.h"
#include "database/RemoteHelperProgram.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// The helper program run here as ssh would run it on the host, spoken to line by line, so the
// order in which requests and interrupt lines reach it is exactly the order written.
class RemoteHelperInterruptTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        const QString file = path(QStringLiteral("helper.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE t(x);"));
        m_helper.start(QStringLiteral("python3"),
                       {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromUtf8(remoteHelperProgramText()),
                        QString::fromLatin1(file.toUtf8().toBase64()), QStringLiteral("0")});
        ASSERT_TRUE(m_helper.waitForStarted());
        EXPECT_EQ(reply().value(QStringLiteral("id")).toString(), QStringLiteral("ready"));
    }

    void TearDown() override
    {
        m_helper.kill();
        m_helper.waitForFinished();
    }

    void query(const QString &id, const QString &sql)
    {
        send({{QStringLiteral("id"), id}, {QStringLiteral("action"), QStringLiteral("query")}, {QStringLiteral("sql"), sql}});
    }
    void backup(const QString &id)
    {
        send({{QStringLiteral("id"), id},
              {QStringLiteral("action"), QStringLiteral("backup")},
              {QStringLiteral("name"), QStringLiteral("copy.sqlite")}});
    }
    void interrupt(const QString &id)
    {
        send({{QStringLiteral("id"), id}, {QStringLiteral("action"), QStringLiteral("interrupt")}});
    }
    void send(const QJsonObject &object)
    {
        m_helper.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        m_helper.waitForBytesWritten();
    }

    QJsonObject reply()
    {
        QDeadlineTimer deadline(60000);
        while (!m_helper.canReadLine()) {
            if (deadline.hasExpired() || m_helper.state() != QProcess::Running) {
                ADD_FAILURE() << "no reply from the helper: " << m_helper.readAllStandardError().toStdString();
                return {};
            }
            m_helper.waitForReadyRead(100);
        }
        return QJsonDocument::fromJson(m_helper.readLine()).object();
    }

    // The reply to `id`, as "<id> ok <first cell>" or "<id> <error>".
    QString outcome()
    {
        const QJsonObject object = reply();
        const QString id = object.value(QStringLiteral("id")).toString();
        if (!object.value(QStringLiteral("ok")).toBool())
            return id + QLatin1Char(' ') + object.value(QStringLiteral("error")).toString();
        return id + QStringLiteral(" ok ")
            + object.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toString();
    }

    QString file() const { return path(QStringLiteral("helper.sqlite")); }

    QProcess m_helper;
};

// Another program's connection to the helper's file, holding what lock its statements take.
class FileLockHolder {
public:
    explicit FileLockHolder(const QString &file) { sqlite3_open(file.toUtf8().constData(), &m_db); }
    ~FileLockHolder()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    FileLockHolder(const FileLockHolder &) = delete;
    FileLockHolder &operator=(const FileLockHolder &) = delete;

    int run(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

TEST_F(RemoteHelperInterruptTest, StopsTheRunningRequestAndStaysUsable)
{
    query(QStringLiteral("A"), endlessCount);
    interrupt(QStringLiteral("A"));
    EXPECT_EQ(outcome(), QStringLiteral("A interrupted"));

    query(QStringLiteral("B"), QStringLiteral("SELECT 42"));
    EXPECT_EQ(outcome(), QStringLiteral("B ok 42"));
}

TEST_F(RemoteHelperInterruptTest, AnInterruptForAnAnsweredRequestLeavesTheRunningOneAlone)
{
    query(QStringLiteral("A"), QStringLiteral("SELECT 1"));
    EXPECT_EQ(outcome(), QStringLiteral("A ok 1"));

    query(QStringLiteral("B"), longCount);
    interrupt(QStringLiteral("A"));
    EXPECT_EQ(outcome(), QStringLiteral("B ok 3000000"));
}

// The interrupt reaches the helper while an earlier request still runs: the named request is
// stopped as soon as it starts, and the earlier one is not touched.
TEST_F(RemoteHelperInterruptTest, AnInterruptForAWaitingRequestStopsItWhenItStarts)
{
    query(QStringLiteral("A"), longCount);
    query(QStringLiteral("B"), endlessCount);
    interrupt(QStringLiteral("B"));
    EXPECT_EQ(outcome(), QStringLiteral("A ok 3000000"));
    EXPECT_EQ(outcome(), QStringLiteral("B interrupted"));

    query(QStringLiteral("C"), QStringLiteral("SELECT 42"));
    EXPECT_EQ(outcome(), QStringLiteral("C ok 42"));
}

// A copy from inside a transaction would wait for that transaction to end, which only the
// waiting helper could end: the helper refuses at once, and the transaction goes on.
TEST_F(RemoteHelperInterruptTest, ABackupInsideATransactionIsRefusedAtOnce)
{
    query(QStringLiteral("A"), QStringLiteral("BEGIN"));
    EXPECT_EQ(outcome(), QStringLiteral("A ok "));
    query(QStringLiteral("B"), QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(outcome(), QStringLiteral("B ok "));
    send({{QStringLiteral("id"), QStringLiteral("C")}, {QStringLiteral("action"), QStringLiteral("transaction")}});
    EXPECT_EQ(reply().value(QStringLiteral("inTransaction")), QJsonValue(true));

    backup(QStringLiteral("D"));
    EXPECT_EQ(outcome(), QStringLiteral("D cannot back up the database from within a transaction"));

    query(QStringLiteral("E"), QStringLiteral("COMMIT"));
    EXPECT_EQ(outcome(), QStringLiteral("E ok "));
    EXPECT_EQ(SqliteFile::rows(file(), QStringLiteral("SELECT x FROM t")), QList<QStringList>{{"1"}});
    EXPECT_FALSE(QDir(path(QStringLiteral(".sqlite-tindle-backups"))).exists(QStringLiteral("copy.sqlite")));
}

// Another program holds the file: the copy waits no longer than a statement would, and an
// interrupt stops it while it waits. No half-made copy is left behind either way.
TEST_F(RemoteHelperInterruptTest, ABackupWaitingForALockEndsAtTheBusyTimeOutOrAnInterrupt)
{
    FileLockHolder holder(file());
    ASSERT_EQ(holder.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    backup(QStringLiteral("A"));
    EXPECT_EQ(outcome(), QStringLiteral("A database is locked"));

    backup(QStringLiteral("B"));
    interrupt(QStringLiteral("B"));
    EXPECT_EQ(outcome(), QStringLiteral("B interrupted"));

    EXPECT_TRUE(QDir(path(QStringLiteral(".sqlite-tindle-backups"))).isEmpty());
    ASSERT_EQ(holder.run("ROLLBACK"), SQLITE_OK);
    backup(QStringLiteral("C"));
    EXPECT_EQ(outcome(), QStringLiteral("C ok "));
}

// The application has gone: what it left open is rolled back and the helper ends, without
// running the requests still queued (an endless one among them).
TEST_F(RemoteHelperInterruptTest, TheEndOfInputRollsBackAndEndsTheHelper)
{
    query(QStringLiteral("A"), QStringLiteral("BEGIN"));
    EXPECT_EQ(outcome(), QStringLiteral("A ok "));
    query(QStringLiteral("B"), QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(outcome(), QStringLiteral("B ok "));
    query(QStringLiteral("C"), longCount);
    query(QStringLiteral("D"), endlessCount);
    m_helper.closeWriteChannel();

    EXPECT_TRUE(m_helper.waitForFinished(60000)) << "the helper still runs";
    EXPECT_EQ(m_helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(SqliteFile::rows(file(), QStringLiteral("SELECT count(*) FROM t")), QList<QStringList>{{"0"}});
    EXPECT_NO_THROW(SqliteFile::run(file(), QStringLiteral("INSERT INTO t VALUES (2)")));
}

} // namespace
