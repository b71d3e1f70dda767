// overtaken_page_bench generate <db> [rows]
//     a table `t` (id INTEGER PRIMARY KEY, name TEXT, amount INTEGER) of <rows> rows (10 million
//     by default) in one INSERT … SELECT over a recursive CTE; neither name nor amount is indexed,
//     and both are scrambled, so a sort by either reads and sorts the whole table.
// overtaken_page_bench run <db> [deep page] [delay ms] [give up after s]
//     opens <db> as a saved connection and selects `t` (its first page loads, as a click in the
//     sidebar loads it). Then, as a user who sorted by `name` and jumped far ahead, loads page
//     <deep page> (50,000 by default) sorted by it, and <delay ms> (200) into that load asks for
//     the first page again, unsorted. Prints "first page after <ms> ms": from that request to
//     page 0 being published. A first page still missing after <give up after s> (60) prints
//     "first page not published after <ms> ms" and ends the program there, so it always ends.
//
// bench/run.sh holds the time against a budget of 100 ms, beside the sqlite3 shell's
// `SELECT * FROM t LIMIT 101` of the same table for information.
#include "BenchSupport.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

int generate(const char *path, long rows)
{
    // Multiplying by numbers prime to the modulus scrambles the order without repeating values.
    const std::string sql = "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount INTEGER);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(rows)
        + ") INSERT INTO t SELECT i, printf('name %08d', (i * 7919) % 10000019), (i * 2654435761) % 1000003 FROM n;";
    return BenchSupport::generateBySQL(path, sql);
}

void spinUntil(const std::function<bool()> &done, const QElapsedTimer &clock, qint64 limitMs)
{
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(50);
    }
}

int run(const QString &db, int deepPage, int delayMs, int giveUpSeconds)
{
    const BenchSupport::IsolatedSettings settings;
    UserDataStore store;
    AppViewModel vm(&store);
    return BenchSupport::reportingFailures([&] {
        const SidebarItem item{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
        BenchSupport::connectFile(vm, db);
        if (!vm.isConnected()) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(db), qPrintable(vm.errorMessage().value_or(QString())));
            return 1;
        }
        BenchSupport::await(vm.selectItem(item).future());
        // Whatever the selection queued (the full first page, the structure) is done once a
        // query submitted behind it returns: the deep page then finds the worker idle.
        BenchSupport::await(serviceOf(vm).executeQuery(QStringLiteral("SELECT 1")));
        QCoreApplication::processEvents();
        if (!vm.content().tableData() || vm.content().tableData()->rows.isEmpty()) {
            std::fprintf(stderr, "no first page of t: %s\n", qPrintable(vm.errorMessage().value_or(vm.statusMessage())));
            return 1;
        }

        QElapsedTimer deepClock;
        deepClock.start();
        vm.content().setTableSortColumn(QStringLiteral("name"));
        const Task<> deep = vm.content().loadTableContent(item, deepPage, false);
        spinUntil([] { return false; }, deepClock, delayMs);
        const bool deepStillLoading = !deep.future().isFinished();

        // The first page, unsorted: only what is published from here on counts.
        QElapsedTimer clock;
        double firstPageMs = -1;
        const QMetaObject::Connection published = QObject::connect(&vm.content(), &ContentModel::tableDataChanged, &vm, [&] {
            const std::optional<TableData> data = vm.content().tableData();
            if (firstPageMs < 0 && data && data->page == 0 && !data->sortColumn)
                firstPageMs = double(clock.nsecsElapsed()) / 1e6;
        });
        vm.content().setTableSortColumn(std::nullopt);
        clock.start();
        const Task<> first = vm.content().loadTableContent(item, 0, false);
        spinUntil([&] { return firstPageMs >= 0; }, clock, qint64(giveUpSeconds) * 1000);
        QObject::disconnect(published);

        if (firstPageMs < 0) {
            std::printf("first page not published after %.1f ms (deep page %d sorted by name, asked for %d ms "
                        "before it%s): gave up\n",
                        double(clock.nsecsElapsed()) / 1e6, deepPage, delayMs,
                        deepStillLoading ? "" : ", had already ended");
            std::fflush(stdout);
            // The deep page may hold the worker for a long while yet; closing the service would
            // wait for it. End the statement and the program here.
            serviceOf(vm).abort();
            std::_Exit(0);
        }
        const std::optional<TableData> data = vm.content().tableData();
        if (!data || data->rows.isEmpty()) {
            std::fprintf(stderr, "the first page is empty: %s\n", qPrintable(vm.errorMessage().value_or(vm.statusMessage())));
            return 1;
        }
        std::printf("first page after %.1f ms (%lld rows; deep page %d sorted by name asked for %d ms before it%s)\n",
                    firstPageMs, static_cast<long long>(data->rows.size()), deepPage, delayMs,
                    deepStillLoading ? ", still loading then" : ", had already ended: nothing to overtake");
        // The deep load's end before the view model goes; how it ended (given way, failed,
        // cancelled) is not what is measured here.
        for (const Task<> &load : {deep, first}) {
            try {
                BenchSupport::await(load.future());
            } catch (...) {
            }
        }
        return deepStillLoading ? 0 : 1;
    });
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && (argc == 3 || argc == 4))
        return generate(argv[2], argc > 3 ? std::atol(argv[3]) : 10000000L);
    if (command == "run" && argc >= 3 && argc <= 6) {
        QCoreApplication app(argc, argv);
        return run(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 50000,
                   argc > 4 ? std::atoi(argv[4]) : 200, argc > 5 ? std::atoi(argv[5]) : 60);
    }
    std::fprintf(stderr, "usage: %s generate <db> [rows] | run <db> [deep page] [delay ms] [give up after s]\n",
                 argv[0]);
    return 2;
}
