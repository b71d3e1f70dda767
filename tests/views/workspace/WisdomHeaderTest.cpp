/*
 * Checks the header that shows a picture of a head beside a caption and a line of text. A
 * WisdomRotation supplies the line and the header copies it to a label, while a shared setting
 * hides the words but not the head. Settings outlive a test, so they are cleared before and after
 * each one, and the rotation starts with a long interval so that its line stays put unless a test
 * shortens it.
 */
#include "models/SettingsService.h"
#include "app/WisdomRotation.h"
#include "views/workspace/WisdomHeader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class WisdomHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        rotation.setIntervalForTesting(60000);
        header.resize(header.sizeHint().expandedTo(QSize(600, 60)));
        header.show();
    }
    void TearDown() override { QSettings().clear(); }

    // How many different colours the head's square shows: a picture, not an empty patch.
    int headColours()
    {
        // The grab is in device pixels and the head's rectangle in logical ones: at a ratio of 2,
        // the point (10, 10) is read at (20, 20).
        const QImage image = header.grab().toImage();
        const QRect head = header.headRect();
        const qreal ratio = image.devicePixelRatio();
        QSet<QRgb> colours;
        for (int y = head.top(); y <= head.bottom(); ++y) {
            for (int x = head.left(); x <= head.right(); ++x)
                colours.insert(image.pixel(int(x * ratio), int(y * ratio)));
        }
        return int(colours.size());
    }

    // Declared before the header, which takes its address, and so destroyed after it.
    WisdomRotation rotation;
    WisdomHeader header{&rotation};
};

TEST_F(WisdomHeaderTest, SettingOffHidesCaptionAndLineButKeepsTheHead)
{
    rotation.setConnected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(header.captionLabel()->text(), QStringLiteral("Tindle Wisdom"));
    EXPECT_TRUE(header.captionLabel()->isVisible());
    EXPECT_TRUE(header.lineLabel()->isVisible());
    EXPECT_EQ(header.lineLabel()->text(), rotation.current());
    EXPECT_EQ(header.headRect().size(), QSize(44, 44));
    // A flat 44 by 44 patch would count one colour.
    EXPECT_GT(headColours(), 8);

    SettingsService::shared().setShowTindleWisdom(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(header.captionLabel()->isVisible());
    EXPECT_FALSE(header.lineLabel()->isVisible());
    EXPECT_TRUE(header.rect().contains(header.headRect()));
    EXPECT_GT(headColours(), 8);

    // Back on: the same line as before.
    const QString line = rotation.current();
    SettingsService::shared().setShowTindleWisdom(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(header.lineLabel()->isVisible());
    EXPECT_EQ(header.lineLabel()->text(), line);
}

TEST_F(WisdomHeaderTest, LineFollowsTheRotation)
{
    rotation.setIntervalForTesting(1);
    rotation.setConnected(true);
    const QString first = rotation.current();
    QDeadlineTimer deadline(10000);
    // Stops at the first new line or after ten seconds, so a rotation that never moves cannot hang
    // the test.
    while (rotation.current() == first && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    rotation.setConnected(false);
    // Separates a rotation that timed out from a label that failed to follow it.
    ASSERT_NE(rotation.current(), first);
    EXPECT_EQ(header.lineLabel()->text(), rotation.current());
}

TEST_F(WisdomHeaderTest, LineStaysOnOneLineAndKeepsItsWholeTextWhenSqueezed)
{
    rotation.setConnected(true);
    QLabel *line = header.lineLabel();
    EXPECT_LE(line->sizeHint().width(), WisdomHeader::maximumLineWidth);
    EXPECT_LE(line->maximumWidth(), WisdomHeader::maximumLineWidth);

    header.resize(160, header.height());
    QCoreApplication::processEvents();
    // The label is now too narrow for its text, yet text() must still return all of it: only the
    // drawing may be cut.
    EXPECT_LT(line->width(), line->sizeHint().width());
    EXPECT_EQ(line->height(), line->fontMetrics().height());
    EXPECT_EQ(line->text(), rotation.current());
}

} // namespace
