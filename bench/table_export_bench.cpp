// table_export_bench generate <db> [rows]
//     a table `t` of integers, texts (some with commas and quotes), reals and NULLs
// table_export_bench export <db> <out> [csv|json|insert] [sort column]
//     AppViewModel::exportTableContent of the whole table, as the content browser's export runs
//     it (worker thread, queued progress reports, atomic file), after the table's columns are
//     known as they are once its content was shown.
//
// bench/run.sh times it beside `sqlite3 -csv -header <db> "SELECT * FROM t" > <file>`.
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QSettings>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15ULL;

std::uint64_t next()
{
    // xorshift64*: fast and the same on every machine.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                             "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa"};
const char *const notes[] = {"ok", "pending review", "shipped, partly", "said \"later\"", "returned to sender"};

int generate(const char *path, long rows)
{
    std::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount REAL, qty INTEGER, note TEXT);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
    std::string name;
    for (long i = 1; i <= rows; ++i) {
        name.clear();
        for (int w = 0, n = 1 + int(next() % 3); w < n; ++w) {
            if (w > 0)
                name += ' ';
            name += words[next() % 16];
        }
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_STATIC);
        // Cents, as prices are: short reals that print the same in every writer.
        sqlite3_bind_double(insert, 3, double(next() % 1000000) / 100.0);
        sqlite3_bind_int64(insert, 4, std::int64_t(next() % 1000));
        if (next() % 4 == 0)
            sqlite3_bind_null(insert, 5);
        else
            sqlite3_bind_text(insert, 5, notes[next() % 5], -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

template <typename T>
void wait(const QFuture<T> &future)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

int exportTable(const QString &db, const QString &out, const QString &format, const QString &sortColumn)
{
    // Settings of its own, so the user's page size never changes what is measured.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    UserDataStore store;
    AppViewModel vm(&store);
    int reports = 0;
    QObject::connect(&vm, &AppViewModel::progressChanged, &vm, [&reports] { ++reports; });
    try {
        QFuture<void> opened = vm.db().open(db, true);
        wait(opened);
        opened.waitForFinished();
        const SidebarItem item{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
        const QFuture<QList<ColumnInfo>> columns = vm.db().columns(item.name, item.database);
        wait(columns);
        vm.setSelectedItem(item);
        vm.setQueryEditableStructuresByItemID({{item.id(), columns.result()}});
        if (!sortColumn.isEmpty())
            vm.setTableSortColumn(sortColumn);
        const QueryExportFormat chosen = format == QLatin1String("json")   ? QueryExportFormat::json
                                         : format == QLatin1String("insert") ? QueryExportFormat::insertStatements
                                                                             : QueryExportFormat::csv;
        QFuture<void> exported = vm.exportTableContent(out, chosen).future();
        wait(exported);
        exported.waitForFinished(); // rethrows the export's failure
    } catch (const DescribedError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    std::printf("%s (%d progress changes)\n", qPrintable(vm.statusMessage()), reports);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("SQLiteTindleBench"));
    QCoreApplication::setApplicationName(QStringLiteral("SQLiteTindleBench"));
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
