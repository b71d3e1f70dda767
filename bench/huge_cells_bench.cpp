// huge_cells_bench generate <db> [rows] [cell bytes]
//     a table `t` (id, name, amount, body TEXT) of <rows> rows (10 by default) whose body is one
//     letter repeated <cell bytes> times (20 MiB by default), next to small columns.
// huge_cells_bench load <db>
//     opens <db> as a saved connection and selects `t` as a click in the sidebar does: the
//     preview, then the full first page. Prints the rows and the longest cell shown.
//
// bench/run.sh reports its peak memory against a fixed budget and its time beside the sqlite3
// shell's `SELECT * FROM t LIMIT 101`, the same page, for information.
#include "BenchSupport.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int generate(const char *path, long rows, long cellBytes)
{
    // The engine repeats the letter itself: no 20 MiB string is built here and bound.
    const std::string sql = "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount REAL, body TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(rows)
        + ") INSERT INTO t SELECT i, 'row ' || i, i * 1.5, printf('%.*c', " + std::to_string(cellBytes)
        + ", char(97 + (i - 1) % 26)) FROM n;";
    return BenchSupport::generateBySQL(path, sql);
}

int load(const QString &db)
{
    const BenchSupport::IsolatedSettings settings;
    UserDataStore store;
    AppViewModel vm(&store);
    return BenchSupport::reportingFailures([&] {
        const SidebarItem item{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
        QElapsedTimer clock;
        clock.start();
        BenchSupport::connectFile(vm, db);
        if (!vm.isConnected()) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(db), qPrintable(vm.errorMessage().value_or(QString())));
            return 1;
        }
        BenchSupport::await(vm.selectItem(item).future());
        // The full first page follows the preview unawaited, as it does in the window.
        const int pageSize = ContentModel::tablePageSizes().first;
        const auto fullPage = [&] { return vm.content().tableData() && vm.content().tableData()->pageSize == pageSize; };
        while (!fullPage() && !vm.errorMessage() && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::usleep(50);
        }
        const std::optional<TableData> data = vm.content().tableData();
        if (!fullPage() || data->rows.isEmpty()) {
            std::fprintf(stderr, "no full first page of t: %s\n", qPrintable(vm.errorMessage().value_or(vm.statusMessage())));
            return 1;
        }
        qsizetype longest = 0;
        for (const QStringList &row : data->rows) {
            for (const QString &cell : row)
                longest = std::max(longest, cell.size());
        }
        std::printf("%s: %lld rows shown, longest cell %lld characters, %.0f ms from connect\n",
                    qPrintable(vm.statusMessage()), static_cast<long long>(data->rows.size()),
                    static_cast<long long>(longest), double(clock.nsecsElapsed()) / 1e6);
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc >= 3 && argc <= 5)
        return generate(argv[2], argc > 3 ? std::atol(argv[3]) : 10, argc > 4 ? std::atol(argv[4]) : 20L << 20);
    if (command == "load" && argc == 3) {
        QCoreApplication app(argc, argv);
        return load(QString::fromLocal8Bit(argv[2]));
    }
    std::fprintf(stderr, "usage: %s generate <db> [rows] [cell bytes] | load <db>\n", argv[0]);
    return 2;
}
