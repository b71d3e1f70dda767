// warmup_delay_bench [tables] [attempts]
//     How much the completion warm-up of every table delays a user's query. Builds a database of
//     <tables> small tables (2,000 by default) in a temporary folder, connects an AppViewModel to
//     it, and times DatabaseService::executeQuery("SELECT 1") idle, then again while the warm-up
//     that the Query mode starts reads the tables' columns one by one. The warm-up may delay a
//     query by at most the one metadata read already on the worker, so every query during the
//     warm-up should stay within the idle query plus one columns() read (plus a tolerance for
//     the event loop's own granularity). A busy machine pushes a few queries over now and then,
//     which is not the warm-up's doing; so each query during the warm-up takes turns with the
//     same query on a second, idle service of the same file, the control, and the bound holds
//     when the share of warm-up queries over it exceeds the control's share by at most 5 points
//     (a warm-up that queues more than one read at a time delays most of its queries), in the
//     median of <attempts> attempts (5 by default), each on a fresh view model. An attempt with
//     no query during the warm-up counts as all over. Exits 1 when the bound does not hold.
//
// bench/run.sh prints its summary; its exit status decides with the other budgets.
#include "BenchSupport.h"

#include "database/DatabaseService.h"

#include "models/UserDataStore.h"
#include "support/SqliteFile.h"
#include "viewmodel/AppViewModel.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using BenchSupport::await;
using BenchSupport::timedMs;

constexpr double toleranceMs = 2.0;
// How much larger a share of queries over the bound the warm-up may have than the control.
constexpr double excessShare = 0.05;

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(50);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString tableName(int i)
{
    return QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
}

// One attempt on a fresh view model: 1 when it could not measure (printed), else 0 and by how
// much the share of queries over the bound during the warm-up exceeds the control's, in `excess`.
int attempt(const QString &file, int tables, int number, double &excess)
{
    UserDataStore store;
    AppViewModel vm(&store);
    DatabaseService control;
    const auto query = [&] { await(serviceOf(vm).executeQuery(QStringLiteral("SELECT 1"))); };
    const auto controlQuery = [&] { await(control.executeQuery(QStringLiteral("SELECT 1"))); };
    return BenchSupport::reportingFailures([&] {
        await(control.open(file, true));
        BenchSupport::connectFile(vm, file);
        if (!vm.isConnected() || vm.tablesForDatabase().value(QStringLiteral("main")).size() != tables) {
            std::fprintf(stderr, "not connected: %s\n", qPrintable(vm.errorMessage().value_or(QString())));
            return 1;
        }

        // Idle: the worker has nothing else to do.
        for (int i = 0; i < 5; ++i)
            query();
        std::vector<double> idle;
        for (int i = 0; i < 30; ++i)
            idle.push_back(timedMs(query));

        // One metadata read of one table, the unit of work the warm-up queues at a time.
        std::vector<double> reads;
        for (int i = 0; i < 30; ++i)
            reads.push_back(timedMs([&] {
                await(serviceOf(vm).columns(tableName((i * 37) % tables), QStringLiteral("main")));
            }));

        // Query mode: the selected table's names first, then after the pause the warm-up of all.
        QElapsedTimer warmupClock;
        warmupClock.start();
        WorkspaceTestAccess::setSelectedItem(vm, SidebarItem{QStringLiteral("main"), tableName(0), SidebarItem::Kind::table});
        await(vm.switchContentTab(ContentTab::query).future());
        const auto known = [&] { return int(vm.structure().queryAutocompleteColumnsByItemID().size()); };
        while (known() < 2 && warmupClock.elapsed() < 30000)
            spin(1);
        if (known() < 2) {
            std::fprintf(stderr, "the warm-up never started\n");
            return 1;
        }
        const double startedMs = double(warmupClock.nsecsElapsed()) / 1e6;

        // Queries while the warm-up runs, in turns with the control's; a pair counts only if the
        // warm-up was still reading when both finished.
        std::vector<double> during;
        std::vector<double> controls;
        int after = 0;
        for (int i = 0; i < 200 && known() < tables; ++i) {
            const double ms = timedMs(query);
            spin(1);
            const double controlMs = timedMs(controlQuery);
            if (known() < tables) {
                during.push_back(ms);
                controls.push_back(controlMs);
            } else {
                ++after;
            }
            spin(1);
        }
        while (known() < tables && warmupClock.elapsed() < 120000)
            spin(5);
        const double warmupMs = double(warmupClock.nsecsElapsed()) / 1e6 - startedMs;

        const double idleMedian = median(idle);
        const double readMedian = median(reads);
        const double allowed = idleMedian + readMedian + toleranceMs;
        const auto overBound = [&](const std::vector<double> &times) {
            return std::count_if(times.begin(), times.end(), [&](double ms) { return ms > allowed; });
        };
        const auto over = overBound(during);
        const auto controlOver = overBound(controls);
        excess = during.empty() ? 1.0 : double(over - controlOver) / double(during.size());
        std::printf("attempt %d: warm-up started after %.0f ms, read all in %.0f ms (%d/%d known); SELECT 1 idle "
                    "median %.3f ms, one metadata read median %.3f ms; during the warm-up median %.3f ms, max "
                    "%.3f ms (%zu runs, %d more after it ended), control max %.3f ms; over %.3f ms: %td, "
                    "control %td\n",
                    number, startedMs, warmupMs, known(), tables, idleMedian, readMedian, median(during),
                    maximum(during), during.size(), after, maximum(controls), allowed, over, controlOver);
        return 0;
    });
}

int run(int tables, int attempts)
{
    const BenchSupport::IsolatedSettings settings;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("warmup.db"));

    QString script = QStringLiteral("BEGIN;");
    for (int i = 0; i < tables; ++i)
        script += QStringLiteral("CREATE TABLE %1(id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT);")
                      .arg(tableName(i));
    script += QStringLiteral("COMMIT;");
    SqliteFile::run(file, script);

    // The median attempt decides.
    std::vector<double> excesses;
    for (int number = 1; number <= attempts; ++number) {
        double excess = 1.0;
        if (attempt(file, tables, number, excess) != 0)
            return 1;
        excesses.push_back(excess);
    }
    const double excess = median(excesses);
    const bool within = excess <= excessShare;
    std::printf("queries during warm-up over idle + one read + %.1f ms, beyond the control's, median of %d "
                "attempts: %.1f%% of them (at most %.0f%%): %s\n",
                toleranceMs, attempts, excess * 100, excessShare * 100, within ? "yes" : "NO");
    return within ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int attempts = argc > 2 ? std::atoi(argv[2]) : 5;
    if (argc > 3 || tables < 2 || attempts < 1) {
        std::fprintf(stderr, "usage: %s [tables, at least 2] [attempts, at least 1]\n", argv[0]);
        return 2;
    }
    return run(tables, attempts);
}
