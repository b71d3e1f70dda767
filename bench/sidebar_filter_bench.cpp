// sidebar_filter_bench [names]
//     Builds the sidebar over a schema of <names> table names (20,000 by default) and types a
//     filter into its filter field one keystroke at a time, then deletes it again, as a user
//     would. Each step is timed on the GUI thread from the text change until the list is laid
//     out and painted. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// Prints one summary line: the build time and the mean and worst time per keystroke, against
// the budget of one frame (16 ms); exits 1 when the build or the worst keystroke is over it.
// The filter is typed and deleted five times; the worst keystroke that decides is the median
// of the five rounds' worst, so one stray slow keystroke does not, while a keystroke that is
// slow every time does. Times are the GUI thread's CPU time, which other processes on a busy
// machine inflate far less than wall time; the wall-clock median per keystroke is printed
// beside them.
#include "BenchSupport.h"
#include "../tests/support/WorkspaceTestAccess.h"
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "views/sidebar/SidebarView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

using BenchSupport::threadCpuMs;

namespace {

constexpr double budgetMs = 16.0;
constexpr int runs = 5;

// Names like a large real schema: a few dozen word pairs, numbered.
QStringList tableNames(int count)
{
    const QStringList first{"customer", "order",   "invoice", "product", "audit",  "event",  "session",
                            "payment",  "shipment", "account", "ledger",  "metric", "report", "user"};
    const QStringList second{"lines", "items", "history", "archive", "daily", "staging", "log", "map"};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        names.append(first.at(i % first.size()) + QLatin1Char('_') + second.at((i / first.size()) % second.size())
                     + QLatin1Char('_') + QString::number(i).rightJustified(5, QLatin1Char('0')));
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Lets the list lay itself out, then paints what is visible, as the next frame would.
void settle(SidebarView &sidebar)
{
    QApplication::processEvents();
    sidebar.objectList()->doItemsLayout();
    sidebar.repaint();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    // Settings of its own: no real settings read or written.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    UserDataStore store;
    AppViewModel vm(&store);
    WorkspaceTestAccess::setSelectedDatabase(vm, QStringLiteral("main"));
    WorkspaceTestAccess::setIsConnected(vm, true);
    SidebarView sidebar(&vm);
    sidebar.resize(260, 900);
    sidebar.show();
    // A first small list, so the one-time costs of the first paint (fonts, glyph caches) are
    // not counted as building the large one.
    WorkspaceTestAccess::setTablesForDatabase(vm, {{QStringLiteral("main"), tableNames(50)}});
    settle(sidebar);

    const QStringList names = tableNames(count);
    const QStringList views{QStringLiteral("order_totals"), QStringLiteral("recent_sessions")};
    double started = threadCpuMs();
    WorkspaceTestAccess::setTablesForDatabase(vm, {{QStringLiteral("main"), names}});
    WorkspaceTestAccess::setViewsForDatabase(vm, {{QStringLiteral("main"), views}});
    settle(sidebar);
    const double buildMs = threadCpuMs() - started;

    // Type "order_lines_1", then delete it again.
    const QString typed = QStringLiteral("order_lines_1");
    QStringList steps;
    for (int i = 1; i <= typed.size(); ++i)
        steps.append(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i)
        steps.append(typed.left(i));

    std::vector<double> perKeystroke;
    std::vector<double> wallPerKeystroke;
    QElapsedTimer wall;
    qsizetype shownAtEnd = 0;
    std::vector<double> roundWorst;
    for (int run = 0; run < runs; ++run) {
        const std::size_t roundStart = perKeystroke.size();
        for (const QString &text : std::as_const(steps)) {
            wall.start();
            started = threadCpuMs();
            sidebar.filterField()->setText(text);
            settle(sidebar);
            perKeystroke.push_back(threadCpuMs() - started);
            wallPerKeystroke.push_back(double(wall.nsecsElapsed()) / 1e6);
        }
        shownAtEnd = sidebar.listedItems().size();
        roundWorst.push_back(*std::max_element(perKeystroke.begin() + std::ptrdiff_t(roundStart), perKeystroke.end()));
    }
    if (shownAtEnd != count + views.size()) {
        std::fprintf(stderr, "the cleared filter lists %lld items, expected %lld\n", (long long)shownAtEnd,
                     (long long)(count + views.size()));
        return 1;
    }

    const double mean = std::accumulate(perKeystroke.begin(), perKeystroke.end(), 0.0) / double(perKeystroke.size());
    const double worst = *std::max_element(perKeystroke.begin(), perKeystroke.end());
    std::nth_element(wallPerKeystroke.begin(), wallPerKeystroke.begin() + wallPerKeystroke.size() / 2,
                     wallPerKeystroke.end());
    const double wallMedian = wallPerKeystroke.at(wallPerKeystroke.size() / 2);
    std::sort(roundWorst.begin(), roundWorst.end());
    const double medianWorst = roundWorst.at(roundWorst.size() / 2);
    const bool over = buildMs > budgetMs || medianWorst > budgetMs;
    std::printf("sidebar filter, %d names: build %.2f ms, keystroke mean %.2f ms, worst %.2f ms in the median "
                "round, %.2f ms in all (GUI thread CPU; wall median %.2f ms; %zu keystrokes in %d rounds, budget "
                "%.0f ms) %s\n",
                count, buildMs, mean, medianWorst, worst, wallMedian, perKeystroke.size(), runs, budgetMs,
                over ? "OVER" : "ok");
    return over ? 1 : 0;
}
