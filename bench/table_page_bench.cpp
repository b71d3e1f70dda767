// table_page_bench load <db> <page> <repeat> [sort column]
//     ContentModel::loadTableContent of one page of table `t` (100 rows a page), <repeat> times
//     in one process, after the table's columns are known as they are once it was selected.
//     A repeat of 0 loads nothing: the start-up that run.sh takes off.
//
// bench/run.sh times it beside the sqlite3 shell running the page's SELECT (LIMIT 101 OFFSET …)
// as many times in one process. Tables come from `table_export_bench generate`.
#include "BenchSupport.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int load(const QString &db, int page, int repeat, const QString &sortColumn)
{
    // Settings of its own: the default page size, and no real settings touched.
    const BenchSupport::IsolatedSettings settings;
    UserDataStore store;
    AppViewModel vm(&store);
    return BenchSupport::reportingFailures([&] {
        const SidebarItem item = BenchSupport::showTable(vm, db, QStringLiteral("t"));
        if (!sortColumn.isEmpty())
            vm.content().setTableSortColumn(sortColumn);
        for (int i = 0; i < repeat; ++i)
            BenchSupport::await(vm.content().loadTableContent(item, page, false).future());
        if (repeat == 0) {
            // run.sh's baseline: start-up, open and columns without any page.
            std::printf("opened\n");
            return 0;
        }
        const std::optional<TableData> data = vm.content().tableData();
        if (vm.errorMessage() || !data || data->rows.size() != 100 || data->page != page) {
            std::fprintf(stderr, "no full page %d: %s\n", page, qPrintable(vm.errorMessage().value_or(QString())));
            return 1;
        }
        std::printf("%s: first row %s\n", qPrintable(vm.statusMessage()), qPrintable(data->rows.first().join(',')));
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "load" && (argc == 5 || argc == 6))
        return load(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                    argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
    std::fprintf(stderr, "usage: %s load <db> <page> <repeat> [sort column]\n", argv[0]);
    return 2;
}
