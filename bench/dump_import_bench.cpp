// dump_import_bench generate <db> [rows]   a table `bench` of integers, texts, reals and 32-byte BLOBs
// dump_import_bench dump <db> <sql>         DatabaseService::dumpDatabase of every table of <db>
// dump_import_bench import <sql> <db>       DatabaseService::importSQL of <sql> into a new, empty <db>
//
// The dump and import go through the service exactly as the application runs them (worker
// thread, futures, progress callbacks); bench/run.sh times them beside the sqlite3 shell.
#include "BenchSupport.h"

#include "database/DatabaseService.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The names, BLOBs and reals all draw from this one stream, so a row's values depend on every draw
// made before it.
BenchSupport::Random rng;

// The last word carries an apostrophe, so some names need their quote doubled when a dump writes
// them as SQL literals.
const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                             "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa's"};

// The text and BLOB buffers stand outside the lambda because SQLite is given pointers into them:
// they must outlast the bindRow call and stay unchanged until fillTable has stepped the row.
int generate(const char *path, long rows)
{
    std::string name;
    unsigned char digest[32];
    return BenchSupport::fillTable(
        path, "CREATE TABLE bench(id INTEGER PRIMARY KEY, name TEXT, amount REAL, digest BLOB);",
        "INSERT INTO bench VALUES (?1, ?2, ?3, ?4)", [&](sqlite3 *, sqlite3_stmt *insert, long i) {
            // Row numbers start at 1, so the call for rows + 1 ends the fill; a count of 0 leaves
            // an empty table.
            if (i > rows)
                return false;
            name.clear();
            // Two to four words: a remainder of 0 to 2 is added to 2. The count is drawn once,
            // before the words.
            for (int w = 0, n = 2 + int(rng.next() % 3); w < n; ++w) {
                if (w > 0)
                    name += ' ';
                name += words[rng.next() % 16];
            }
            // Four draws of 8 bytes fill the 32, copied in the machine's own byte order.
            for (int b = 0; b < 32; b += 8) {
                const std::uint64_t bits = rng.next();
                std::memcpy(digest + b, &bits, 8);
            }
            // Full-precision reals, as computed values are: 17 significant digits each.
            const double amount = double(rng.next() >> 11) * 0x1p-53 * 10000.0;
            sqlite3_bind_int64(insert, 1, i);
            // SQLITE_STATIC makes SQLite use the buffer without copying it; the next change to it
            // comes only with the next row.
            sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, amount);
            sqlite3_bind_blob(insert, 4, digest, sizeof digest, SQLITE_STATIC);
            return true;
        });
}

// A job's failure is rethrown where its future is waited for, inside `work`, and so becomes a
// message and exit code 1. The service is declared outside, so it outlives the work that refers to
// it.
int run(const std::function<void(DatabaseService &)> &work)
{
    DatabaseService service;
    return BenchSupport::reportingFailures([&] {
        work(service);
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
    if (command == "dump" && argc == 4) {
        const QString db = QString::fromLocal8Bit(argv[2]);
        const QString sql = QString::fromLocal8Bit(argv[3]);
        return run([&](DatabaseService &service) {
            service.open(db, true).waitForFinished();
            QList<DatabaseDumpObject> objects;
            // The query runs as a job of the service, and result() blocks until the names are
            // there.
            const QStringList tables = service
                                           .submit([&service] {
                                               // Names beginning with sqlite_ belong to SQLite
                                               // itself, and a CREATE TABLE for one would be
                                               // refused on import.
                                               return service.firstColumnValues(QStringLiteral(
                                                   "SELECT name FROM `main`.sqlite_master WHERE type = 'table' AND "
                                                   "name NOT LIKE 'sqlite_%' ORDER BY name COLLATE NOCASE"));
                                           })
                                           .result();
            for (const QString &table : tables)
                objects.append({table, DatabaseDumpObject::Kind::table});
            // The callback holds a reference to this counter, so the wait must end before it
            // leaves scope.
            int reports = 0;
            service.dumpDatabase(QStringLiteral("main"), objects, DatabaseDumpOptions{}, sql,
                                 [&reports](const DatabaseDumpProgress &) { ++reports; })
                .waitForFinished();
            std::printf("dumped %lld tables (%d progress reports)\n", qlonglong(objects.size()), reports);
        });
    }
    if (command == "import" && argc == 4) {
        const QString sql = QString::fromLocal8Bit(argv[2]);
        const QString db = QString::fromLocal8Bit(argv[3]);
        // An earlier run's tables would collide with the CREATE TABLE statements of the script, so
        // the old file goes first.
        QFile::remove(db);
        return run([&](DatabaseService &service) {
            service.open(db, false).waitForFinished();
            int reports = 0;
            service.importSQL(sql, [&reports](const DatabaseImportProgress &) { ++reports; }).waitForFinished();
            std::printf("imported (%d progress reports)\n", reports);
        });
    }
    std::fprintf(stderr, "usage: %s generate <db> [rows] | dump <db> <sql> | import <sql> <db>\n", argv[0]);
    // 2 marks wrong arguments, apart from the 1 of a failed run.
    return 2;
}
