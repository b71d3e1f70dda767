/*
 * Checks that posting a command emits it at once, in posting order, and to listeners of that
 * center alone.
 */
#include "AppTestSupport.h"

#include "app/CommandCenter.h"

#include <gtest/gtest.h>

using namespace AppTestSupport;

namespace {

TEST(CommandCenter, PostDeliversTheCommandAtOnceOnTheSharedCenter)
{
    CommandCenter &center = CommandCenter::shared();
    EXPECT_EQ(&center, &CommandCenter::shared());
    SignalCounter posted(&center, &CommandCenter::commandPosted);

    center.post(MenuCommand::runQuery);
    center.post(MenuCommand::dumpTable);

    // No events were processed since the posts, so a queued delivery would leave the count at 0.
    // The assertion also guards the two at() calls below.
    ASSERT_EQ(posted.count(), 2);
    EXPECT_EQ(posted.arguments().at(0).value<MenuCommand>(), MenuCommand::runQuery);
    EXPECT_EQ(posted.arguments().at(1).value<MenuCommand>(), MenuCommand::dumpTable);
}

TEST(CommandCenter, SeparateCentersDoNotHearEachOther)
{
    CommandCenter mine;
    SignalCounter shared(&CommandCenter::shared(), &CommandCenter::commandPosted);
    mine.post(MenuCommand::addRow);
    EXPECT_EQ(shared.count(), 0);
}

} // namespace
