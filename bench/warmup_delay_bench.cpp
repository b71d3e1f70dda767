// warmup_delay_bench [tables]
//     How much the completion warm-up of every table delays a user's query. Builds a database of
//     <tables> small tables (2,000 by default) in a temporary folder, connects an AppViewModel to
//     it, and times DatabaseService::executeQuery("SELECT 1") idle, then again while the warm-up
//     that the Query mode starts reads the tables' columns one by one. The warm-up may delay a
//     query by at most the one metadata read already on the worker, so the slowest query during
//     the warm-up should stay within the idle query plus one columns() read (plus a tolerance for
//     the event loop's own granularity).
//
// bench/run.sh prints its summary line for information.
#include "BenchSupport.h"

#include "models/UserDataStore.h"
#include "support/SqliteFile.h"
#include "viewmodel/AppViewModel.h"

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

int run(int tables)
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

    UserDataStore store;
    AppViewModel vm(&store);
    const auto query = [&] { await(vm.db().executeQuery(QStringLiteral("SELECT 1"))); };
    return BenchSupport::reportingFailures([&] {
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
                await(vm.db().columns(tableName((i * 37) % tables), QStringLiteral("main")));
            }));

        // Query mode: the selected table's names first, then after the pause the warm-up of all.
        QElapsedTimer warmupClock;
        warmupClock.start();
        vm.setSelectedItem(SidebarItem{QStringLiteral("main"), tableName(0), SidebarItem::Kind::table});
        await(vm.switchContentTab(ContentTab::query).future());
        const auto known = [&] { return int(vm.queryAutocompleteColumnsByItemID().size()); };
        while (known() < 2 && warmupClock.elapsed() < 30000)
            spin(1);
        if (known() < 2) {
            std::fprintf(stderr, "the warm-up never started\n");
            return 1;
        }
        const double startedMs = double(warmupClock.nsecsElapsed()) / 1e6;

        // Queries while the warm-up runs; a query counts only if the warm-up was still reading
        // when it finished.
        std::vector<double> during;
        int after = 0;
        for (int i = 0; i < 200 && known() < tables; ++i) {
            const double ms = timedMs(query);
            if (known() < tables)
                during.push_back(ms);
            else
                ++after;
            spin(1);
        }
        while (known() < tables && warmupClock.elapsed() < 120000)
            spin(5);
        const double warmupMs = double(warmupClock.nsecsElapsed()) / 1e6 - startedMs;

        const double idleMedian = median(idle);
        const double readMedian = median(reads);
        const double duringMax = maximum(during);
        const double allowed = idleMedian + readMedian + toleranceMs;
        std::printf("tables %d; warm-up started after %.0f ms, read all in %.0f ms (%d/%d known)\n", tables,
                    startedMs, warmupMs, known(), tables);
        std::printf("query SELECT 1 idle: median %.3f ms, max %.3f ms (%zu runs)\n", idleMedian, maximum(idle),
                    idle.size());
        std::printf("one metadata read (columns): median %.3f ms, max %.3f ms\n", readMedian, maximum(reads));
        std::printf("query during warm-up: median %.3f ms, max %.3f ms (%zu runs, %d more after it ended)\n",
                    median(during), duringMax, during.size(), after);
        const auto over = std::count_if(during.begin(), during.end(), [&](double ms) { return ms > allowed; });
        std::printf("queries during warm-up over the bound: %td of %zu\n", over, during.size());
        std::printf("max during warm-up %.3f ms <= idle %.3f + one read %.3f + %.1f ms tolerance = %.3f ms: %s\n",
                    duringMax, idleMedian, readMedian, toleranceMs, allowed,
                    during.empty() ? "no sample" : (duringMax <= allowed ? "yes" : "NO"));
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (argc > 2 || tables < 2) {
        std::fprintf(stderr, "usage: %s [tables, at least 2]\n", argv[0]);
        return 2;
    }
    return run(tables);
}
