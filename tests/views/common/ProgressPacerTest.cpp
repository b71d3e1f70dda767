#include "views/common/ProgressPacer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A pacer on a clock the test moves.
class ProgressPacerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pacer.setClock([this] { return now; });
    }

    // A step that records its value when shown.
    std::function<void()> showing(int value)
    {
        return [this, value] { shown.append(value); };
    }

    ProgressPacer pacer;
    std::chrono::milliseconds now{0};
    QList<int> shown;
};

TEST_F(ProgressPacerTest, AStreamOfStepsIsShownAtMostFourTimesASecondTheNewestEachTime)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds gap;
        int steps;
        QList<int> shownSteps;
    };
    const auto every = [](int from, int to, int by) {
        QList<int> values;
        for (int v = from; v <= to; v += by)
            values.append(v);
        return values;
    };
    const Case cases[] = {
        // 10 s of steps each millisecond: the first, then one every 250 ms.
        {"a step each millisecond", 1ms, 10000, every(0, 9750, 250)},
        {"a step each 100 ms", 100ms, 100, every(0, 99, 3)},
        {"steps slower than the pace", 300ms, 20, every(0, 19, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgressPacer fresh;
        fresh.setClock([this] { return now; });
        shown.clear();
        now = 0ms;
        for (int i = 0; i < c.steps; ++i) {
            fresh.step(showing(i));
            now += c.gap;
        }
        EXPECT_EQ(shown, c.shownSteps);
        // The end of the run shows at once, and the step that waited never comes after it.
        fresh.now(showing(-1));
        EXPECT_EQ(shown.last(), -1);
        EXPECT_FALSE(fresh.isHolding());
        now += 1000ms;
        fresh.step(showing(-2));
        EXPECT_EQ(shown.last(), -2);
        EXPECT_EQ(shown.count(c.steps - 1), c.shownSteps.contains(c.steps - 1) ? 1 : 0);
    }
}

TEST_F(ProgressPacerTest, ANewStateShowsAtOnceAndDropsTheWaitingStep)
{
    pacer.step(showing(1));
    now = 10ms;
    pacer.step(showing(2));
    EXPECT_TRUE(pacer.isHolding());
    now = 20ms;
    pacer.now(showing(3));
    EXPECT_FALSE(pacer.isHolding());
    // The new state starts a new interval.
    now = 30ms;
    pacer.step(showing(4));
    now = 270ms;
    pacer.step(showing(5));
    EXPECT_EQ(shown, (QList<int>{1, 3, 5}));
    pacer.drop();
    EXPECT_FALSE(pacer.isHolding());
}

// On its own clock a step held back is shown when its interval ends, without a later step.
TEST(ProgressPacerTimerTest, AHeldStepIsShownWhenTheIntervalEnds)
{
    ProgressPacer pacer;
    QList<int> shown;
    pacer.step([&] { shown.append(1); });
    pacer.step([&] { shown.append(2); });
    pacer.step([&] { shown.append(3); });
    EXPECT_EQ(shown, QList<int>{1});
    EXPECT_TRUE(pacer.isHolding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 10000));
    EXPECT_EQ(shown, (QList<int>{1, 3}));
    EXPECT_FALSE(pacer.isHolding());
}

} // namespace
