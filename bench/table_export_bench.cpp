// table_export_bench generate <db> [rows]
//     a table `t` of integers, texts (some with commas and quotes), reals and NULLs
// table_export_bench export <db> <out> [csv|json|insert] [sort column]
//     TransferModel::exportTableContent of the whole table, as the content browser's export runs
//     it (worker thread, queued progress reports, atomic file), after the table's columns are
//     known as they are once its content was shown.
//
// bench/run.sh times it beside `sqlite3 -csv -header <db> "SELECT * FROM t" > <file>`.
#include "BenchSupport.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

BenchSupport::Random rng;

const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                             "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa"};
const char *const notes[] = {"ok", "pending review", "shipped, partly", "said \"later\"", "returned to sender"};

int generate(const char *path, long rows)
{
    std::string name;
    return BenchSupport::fillTable(
        path, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount REAL, qty INTEGER, note TEXT);",
        "INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)", [&](sqlite3 *, sqlite3_stmt *insert, long i) {
            if (i > rows)
                return false;
            name.clear();
            for (int w = 0, n = 1 + int(rng.next() % 3); w < n; ++w) {
                if (w > 0)
                    name += ' ';
                name += words[rng.next() % 16];
            }
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_STATIC);
            // Cents, as prices are: short reals that print the same in every writer.
            sqlite3_bind_double(insert, 3, double(rng.next() % 1000000) / 100.0);
            sqlite3_bind_int64(insert, 4, std::int64_t(rng.next() % 1000));
            if (rng.next() % 4 == 0)
                sqlite3_bind_null(insert, 5);
            else
                sqlite3_bind_text(insert, 5, notes[rng.next() % 5], -1, SQLITE_STATIC);
            return true;
        });
}

int exportTable(const QString &db, const QString &out, const QString &format, const QString &sortColumn)
{
    // Settings of its own, so the user's page size never changes what is measured.
    const BenchSupport::IsolatedSettings settings;
    UserDataStore store;
    AppViewModel vm(&store);
    int reports = 0;
    QObject::connect(&vm.transfer(), &TransferModel::progressChanged, &vm, [&reports] { ++reports; });
    return BenchSupport::reportingFailures([&] {
        BenchSupport::showTable(vm, db, QStringLiteral("t"));
        if (!sortColumn.isEmpty())
            vm.content().setTableSortColumn(sortColumn);
        const QueryExportFormat chosen = format == QLatin1String("json")   ? QueryExportFormat::json
                                         : format == QLatin1String("insert") ? QueryExportFormat::insertStatements
                                                                             : QueryExportFormat::csv;
        const Outcome<> exported = BenchSupport::await(vm.transfer().exportTableContent(out, chosen).future());
        if (!exported.ok()) {
            std::fprintf(stderr, "the export failed: %s\n", qPrintable(exported.error));
            return 1;
        }
        std::printf("%s (%d progress changes)\n", qPrintable(vm.statusMessage()), reports);
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc >= 3)
        return generate(argv[2], argc > 3 ? std::atol(argv[3]) : 1000000);
    if (command == "export" && argc >= 4 && argc <= 6)
        return exportTable(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("csv"),
                           argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
    std::fprintf(stderr, "usage: %s generate <db> [rows] | export <db> <out> [csv|json|insert] [sort column]\n",
                 argv[0]);
    return 2;
}
