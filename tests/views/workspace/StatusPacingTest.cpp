#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/ProgressPacer.h"
#include "views/workspace/WorkspaceStatusBar.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A long export rewrites its count in the status thousands of times. Every change of the name
// the status reads by is an event a screen reader fetches: it changes a few times a second,
// and to the outcome at once.
TEST(StatusPacingTest, ACountTickingOnIsAnnouncedAFewTimesASecondAndTheOutcomeAtOnce)
{
    UserDataStore store;
    AppViewModel vm{&store};
    WorkspaceStatusBar bar(&vm);
    bar.show();
    std::chrono::milliseconds now{0};
    bar.pacer()->setClock([&now] { return now; });
    QString announced = bar.textLabel()->accessibleName();
    int announcements = 0;
    const auto report = [&](const QString &text) {
        vm.setStatusMessage(text);
        if (bar.textLabel()->accessibleName() != announced) {
            announced = bar.textLabel()->accessibleName();
            ++announcements;
        }
    };

    report(QStringLiteral("Preparing export from t\u2026"));
    EXPECT_EQ(announced, QStringLiteral("Preparing export from t\u2026"));
    // 5 s of counting, a report each millisecond.
    for (int step = 1; step <= 5000; ++step) {
        now += 1ms;
        report(QStringLiteral("Preparing export: %1 rows loaded\u2026").arg(step * 1000));
    }
    // The first text, then four counts a second.
    EXPECT_EQ(announcements, 1 + 5 * 4);
    EXPECT_TRUE(announced.startsWith(QStringLiteral("Preparing export: ")));
    EXPECT_EQ(bar.text(), announced);

    // The outcome is shown at once, with no time passing, and no count comes after it.
    report(QStringLiteral("Exported results to t.csv"));
    EXPECT_EQ(announced, QStringLiteral("Exported results to t.csv"));
    EXPECT_EQ(bar.text(), QStringLiteral("Exported results to t.csv"));
    EXPECT_FALSE(bar.pacer()->isHolding());
}

// Texts that differ in more than their digits are never held back.
TEST(StatusPacingTest, EveryOtherChangeOfTheStatusShowsAtOnce)
{
    UserDataStore store;
    AppViewModel vm{&store};
    WorkspaceStatusBar bar(&vm);
    bar.pacer()->setClock([] { return 0ms; });
    const QString texts[] = {
        QStringLiteral("Loaded main"),
        QStringLiteral("Copied cell"),
        QStringLiteral("Copied 2 rows"),
        QStringLiteral("Exported results to a.csv"),
        QStringLiteral("Dumped main to b.sql"),
    };
    for (const QString &text : texts) {
        vm.setStatusMessage(text);
        EXPECT_EQ(bar.text(), text);
        EXPECT_EQ(bar.textLabel()->accessibleName(), text);
    }
}

} // namespace
