// row_edit_bench generate <db> <bytes>
//     a table `t` (id, name, payload BLOB, note TEXT) of about <bytes>: rows of 1 KB of random
//     bytes and letters, four to a database page, written in one transaction.
// row_edit_bench edit <db> [--no-backup]
//     opens <db> as a saved connection, selects `t` (its first page loads, as a click in the
//     sidebar loads it) and writes a new name into row 0 with ContentModel::updateTableCell,
//     the grid's inline cell edit. A cell edit makes no backup of its own; without --no-backup
//     the program first takes the copy the workspace makes before a deletion or a structure
//     change (createBackup), so the run costs what a backed-up change of one row costs. Prints
//     the time of each step. The backup stays beside <db>; bench/run.sh removes it.
//
// bench/run.sh times both beside `sqlite3 <db> "UPDATE t SET name = … WHERE id = 1"`.
#include "BenchSupport.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int payloadBytes = 700;
constexpr int noteCharacters = 256;

int generate(const char *path, long long bytes)
{
    BenchSupport::Random rng;
    std::string name;
    std::string note(noteCharacters, ' ');
    unsigned char payload[payloadBytes];
    sqlite3_stmt *pageCount = nullptr;
    const int status = BenchSupport::fillTable(
        path, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, payload BLOB, note TEXT);",
        "INSERT INTO t VALUES (?1, ?2, ?3, ?4)", [&](sqlite3 *db, sqlite3_stmt *insert, long i) {
            // The file's size so far, every few thousand rows: the pages the transaction holds.
            if (i % 4096 == 1) {
                if (!pageCount)
                    sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size",
                                       -1, &pageCount, nullptr);
                sqlite3_step(pageCount);
                const long long size = sqlite3_column_int64(pageCount, 0);
                sqlite3_reset(pageCount);
                if (size >= bytes)
                    return false;
            }
            name = "row " + std::to_string(i);
            for (int b = 0; b < payloadBytes; b += 8) {
                const std::uint64_t bits = rng.next();
                std::memcpy(payload + b, &bits, std::min(8, payloadBytes - b));
            }
            for (int c = 0; c < noteCharacters; c += 8) {
                std::uint64_t bits = rng.next();
                for (int k = 0; k < 8 && c + k < noteCharacters; ++k, bits >>= 8)
                    note[c + k] = char('a' + (bits & 0xff) % 26);
            }
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_blob(insert, 3, payload, payloadBytes, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, note.data(), int(note.size()), SQLITE_STATIC);
            return true;
        });
    sqlite3_finalize(pageCount);
    return status;
}

int edit(const QString &db, bool backup)
{
    const BenchSupport::IsolatedSettings settings;
    UserDataStore store;
    AppViewModel vm(&store);
    return BenchSupport::reportingFailures([&] {
        const SidebarItem item{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
        const double openMs = BenchSupport::timedMs([&] {
            BenchSupport::connectFile(vm, db);
            if (vm.isConnected())
                BenchSupport::await(vm.selectItem(item).future());
        });
        const std::optional<TableData> page = vm.content().tableData();
        const qsizetype column = page ? page->columns.indexOf(QStringLiteral("name")) : -1;
        if (!vm.isConnected() || !page || page->rows.isEmpty() || column < 0) {
            std::fprintf(stderr, "no first page of t in %s: %s\n", qPrintable(db),
                         qPrintable(vm.errorMessage().value_or(QString())));
            return 1;
        }

        BackupOutcome copy;
        const double backupMs = backup ? BenchSupport::timedMs([&] {
            copy = BenchSupport::await(WorkspaceTestAccess::createBackup(vm, QStringLiteral("row edit")).future());
        })
                                       : 0.0;
        if (backup && copy.kind != BackupOutcome::Kind::written) {
            std::fprintf(stderr, "no backup was made\n");
            return 1;
        }

        // A text of its own each run: typing back the shown text would write nothing.
        const QString value = QStringLiteral("edited %1").arg(QDateTime::currentMSecsSinceEpoch());
        bool written = false;
        const double editMs = BenchSupport::timedMs(
            [&] { written = BenchSupport::await(vm.content().updateTableCell(0, int(column), value).future()).ok(); });
        if (!written || vm.statusMessage() != QLatin1String("1 row updated")) {
            std::fprintf(stderr, "the edit failed: %s\n", qPrintable(vm.errorMessage().value_or(vm.statusMessage())));
            return 1;
        }
        std::printf("open and first page %.1f ms, backup %s, cell edit %.1f ms\n", openMs,
                    backup ? qPrintable(QStringLiteral("%1 ms (%2)").arg(backupMs, 0, 'f', 1).arg(QFileInfo(copy.location).fileName()))
                           : "none",
                    editMs);
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 4)
        return generate(argv[2], std::atoll(argv[3]));
    if (command == "edit" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "--no-backup") == 0))) {
        QCoreApplication app(argc, argv);
        return edit(QString::fromLocal8Bit(argv[2]), argc == 3);
    }
    std::fprintf(stderr, "usage: %s generate <db> <bytes> | edit <db> [--no-backup]\n", argv[0]);
    return 2;
}
