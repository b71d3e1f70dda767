#include "CountingQueries.h"
#include "database/RemoteHelperProgram.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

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

    QProcess m_helper;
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

} // namespace
