/*
 * Checks the rotating one-line sayings: their list, the random choice of the next one, and when
 * the rotation starts, stops and keeps its line. It runs only while connected with the setting on,
 * and the first line is picked as soon as both hold. The setting goes through the shared settings
 * service, so the fixture resets it before each test. Most tests use a long interval to keep the
 * timer out of the way and attach the recorder after the first pick, so an empty record means the
 * line was left alone.
 */
#include "models/SettingsService.h"
#include "app/WisdomRotation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Spins the event loop until the condition holds; false when the generous deadline passed.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tried before the deadline, so one that already holds succeeds without
    // processing any events.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Event processing returns early when nothing is pending; the short sleep keeps the loop
        // from using a full core.
        QThread::usleep(200);
    }
    return true;
}

class WisdomRotationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        // Must follow the clearing, which would wipe it. Setting it explicitly also undoes what an
        // earlier test left in the shared service.
        SettingsService::shared().setShowTindleWisdom(true);
    }
    void TearDown() override { QSettings().clear(); }

    // Records every line the rotation shows from now on.
    void recordLines(WisdomRotation &rotation)
    {
        // The rotation is the context object too, so the connection ends with it and the captured
        // reference is not used afterwards.
        QObject::connect(&rotation, &WisdomRotation::currentChanged, &rotation,
                         [this, &rotation] { m_lines.append(rotation.current()); });
    }

    QStringList m_lines;
};

TEST_F(WisdomRotationTest, LinesAreSixteenDistinctTextsWithTheBackquotesKept)
{
    const QStringList &lines = WisdomRotation::aphorisms();
    EXPECT_EQ(lines.size(), 16);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 16);
    EXPECT_EQ(lines.first(), QStringLiteral("Normalize first. Denormalize with receipts."));
    EXPECT_EQ(lines.at(6), QStringLiteral("Friends do not let friends `DELETE` without `WHERE`."));
    EXPECT_EQ(lines.last(), QStringLiteral("A schema should age like oak, not yogurt."));
}

TEST_F(WisdomRotationTest, NextLineIsNeverTheCurrentOne)
{
    WisdomRotation rotation;
    rotation.setIntervalForTesting(60000);
    rotation.setConnected(true);
    // Taken once and compared with every draw, because picking a next line must not change the one
    // shown.
    const QString current = rotation.current();
    ASSERT_TRUE(WisdomRotation::aphorisms().contains(current));
    QSet<QString> seen;
    // With fifteen candidates, a given line is missed by all 400 draws with a chance of
    // (14/15)^400, about 1 in 10^12.
    for (int i = 0; i < 400; ++i) {
        const QString next = rotation.pickNextWisdom();
        EXPECT_NE(next, current);
        EXPECT_TRUE(WisdomRotation::aphorisms().contains(next));
        seen.insert(next);
    }
    // Uniform over the fifteen others: 400 draws miss one with negligible probability.
    EXPECT_EQ(seen.size(), 15);
}

TEST_F(WisdomRotationTest, NothingRunsUntilConnectedWithTheSettingOn)
{
    struct Case {
        const char *name;
        bool connected;
        bool setting;
        bool rotates;
    };
    const Case cases[] = {
        {"disconnected, setting on", false, true, false},
        {"connected, setting off", true, false, false},
        {"disconnected, setting off", false, false, false},
        {"connected, setting on", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the rotation exists, so the rotation has to take up the current value itself
        // and cannot rely on a change signal.
        SettingsService::shared().setShowTindleWisdom(c.setting);
        WisdomRotation rotation;
        rotation.setIntervalForTesting(60000);
        rotation.setConnected(c.connected);
        EXPECT_EQ(rotation.isRotating(), c.rotates);
        // No line is chosen before the first run, so the text stays empty in the three cases that
        // do not rotate.
        EXPECT_EQ(rotation.current().isEmpty(), !c.rotates);
    }
}

TEST_F(WisdomRotationTest, EachChangeShowsADifferentLine)
{
    WisdomRotation rotation;
    rotation.setIntervalForTesting(1);
    // Attached before connecting, because the first line is picked inside setConnected() and would
    // otherwise be missed.
    recordLines(rotation);
    rotation.setConnected(true);
    ASSERT_EQ(m_lines.size(), 1) << "the first line is picked at once";
    // The first line plus at least seven timer changes.
    ASSERT_TRUE(waitUntil([&] { return m_lines.size() >= 8; }));
    // Compares neighbours only: a line may return later, just not directly after itself.
    for (int i = 1; i < m_lines.size(); ++i)
        EXPECT_NE(m_lines.at(i), m_lines.at(i - 1));
}

TEST_F(WisdomRotationTest, SettingOffStopsTheRunAndKeepsTheLine)
{
    WisdomRotation rotation;
    rotation.setIntervalForTesting(60000);
    rotation.setConnected(true);
    const QString line = rotation.current();
    recordLines(rotation);

    SettingsService::shared().setShowTindleWisdom(false);
    // No events are processed in between, so the setting must take effect within the setter call.
    EXPECT_FALSE(rotation.isRotating());
    EXPECT_EQ(rotation.current(), line);

    // Back on: the old line stays for a whole new interval instead of being replaced at once.
    SettingsService::shared().setShowTindleWisdom(true);
    EXPECT_TRUE(rotation.isRotating());
    EXPECT_EQ(rotation.current(), line);
    EXPECT_TRUE(m_lines.isEmpty());
}

TEST_F(WisdomRotationTest, DisconnectingStopsTheRunAndReconnectingKeepsTheLine)
{
    WisdomRotation rotation;
    rotation.setIntervalForTesting(60000);
    rotation.setConnected(true);
    const QString line = rotation.current();
    recordLines(rotation);

    // Stopping must not clear the line, or reconnecting would have to pick a new one and the
    // record would no longer be empty.
    rotation.setConnected(false);
    EXPECT_FALSE(rotation.isRotating());
    rotation.setConnected(true);
    EXPECT_TRUE(rotation.isRotating());
    EXPECT_EQ(rotation.current(), line);
    EXPECT_TRUE(m_lines.isEmpty());
}

TEST_F(WisdomRotationTest, OtherSettingsAndRepeatedValuesDoNotDisturbTheRun)
{
    WisdomRotation rotation;
    rotation.setIntervalForTesting(60000);
    rotation.setConnected(true);
    const QString line = rotation.current();
    recordLines(rotation);

    // Repeats the state already in force, for the connection and then for the setting; neither may
    // count as a new start that picks another line.
    rotation.setConnected(true);
    SettingsService::shared().setShowTindleWisdom(true);
    // An unrelated setting passes through the same service and must not be mistaken for a change
    // of the one that controls the rotation.
    SettingsService::shared().setTablePageSize(250);
    EXPECT_TRUE(rotation.isRotating());
    EXPECT_EQ(rotation.current(), line);
    EXPECT_TRUE(m_lines.isEmpty());
}

} // namespace
