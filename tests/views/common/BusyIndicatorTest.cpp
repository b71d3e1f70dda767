/*
 * Checks that a BusyIndicator moves its phase and draws a different picture while it is shown, and
 * that hiding it ends the turning.
 */
#include "views/common/BusyIndicator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

bool turnsOn(const BusyIndicator &indicator, int from)
{
    QDeadlineTimer deadline(10000);
    // No event loop runs in the test, so events are handled here in short slices until the phase
    // changes.
    while (indicator.phase() == from && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return indicator.phase() != from;
}

// A busy indicator turns on any desktop while it is shown, and rests while hidden.
TEST(BusyIndicatorTest, TurnsWhileShownAndRestsWhileHidden)
{
    BusyIndicator indicator(16);
    EXPECT_FALSE(indicator.isTurning());
    indicator.show();
    EXPECT_TRUE(indicator.isTurning());
    const int first = indicator.phase();
    const QImage before = indicator.grab().toImage();
    ASSERT_TRUE(turnsOn(indicator, first));
    EXPECT_NE(indicator.grab().toImage(), before) << "the drawing moves with the phase";

    indicator.hide();
    EXPECT_FALSE(indicator.isTurning());
}

} // namespace
