#pragma once

// What the benchmarks share: a deterministic random stream, a fast table filler, settings of a
// throw-away folder, waiting for futures on a spinning event loop, opening a view model on a
// file, and timing. Header only; a benchmark that includes it links tindle_viewmodel and
// tindle_database.
#include "models/DescribedError.h"
#include "models/SavedConnection.h"
#include "models/SidebarItem.h"
#include "viewmodel/AppViewModel.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

namespace BenchSupport {

// xorshift64*: fast and the same on every machine, so every run generates the same input.
class Random {
public:
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    unsigned below(unsigned bound) { return unsigned(next() % bound); }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

// Makes the file anew and runs `sql` in it, with neither journal nor syncs: an input file is
// thrown away, never recovered. 0 when done, 1 after a message.
inline int generateBySQL(const char *path, const std::string &sql)
{
    std::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        sqlite3_close(db);
        return 1;
    }
    char *message = nullptr;
    const int status = sqlite3_exec(db, ("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;" + sql).c_str(),
                                    nullptr, nullptr, &message);
    if (status != SQLITE_OK)
        std::fprintf(stderr, "generate failed: %s\n", message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    return status == SQLITE_OK ? 0 : 1;
}

// Makes the file anew with `createSQL` and fills it in one transaction through the prepared
// `insertSQL`, with neither journal nor syncs: an input file is thrown away, never recovered.
// `bindRow` binds the values of row <i> (from 1) and returns false once there are no more rows;
// what it binds as static must live until its next call. 0 when done, 1 after a message.
inline int fillTable(const char *path, const std::string &createSQL, const char *insertSQL,
                     const std::function<bool(sqlite3 *, sqlite3_stmt *, long)> &bindRow)
{
    std::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const std::string setup = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;" + createSQL + "BEGIN;";
    sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, insertSQL, -1, &insert, nullptr);
    for (long i = 1; bindRow(db, insert, i); ++i) {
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

// Settings and application data in a throw-away folder while it lives: the default page size
// and the other defaults for every run, and nothing of the user's read or written.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("SQLiteTindleBench"));
        QCoreApplication::setApplicationName(QStringLiteral("SQLiteTindleBench"));
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    }
    IsolatedSettings(const IsolatedSettings &) = delete;
    IsolatedSettings &operator=(const IsolatedSettings &) = delete;

private:
    QTemporaryDir m_folder;
};

// Spins the event loop, as the GUI's would, so continuations queued to this thread run; then
// gives the result or rethrows the job's failure.
template <typename T>
T await(QFuture<T> future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(50);
    }
    QCoreApplication::processEvents();
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Opens the file through the workspace's own connect, as the connection sheet does; whether it
// opened is vm.isConnected(), and why not vm.errorMessage().
inline void connectFile(AppViewModel &vm, const QString &path)
{
    SavedConnection connection;
    connection.filePath = path;
    await(vm.connectTo(connection).future());
}

// Opens the file read-only on the view model's service and selects `table` of main as a shown
// table has it: selected, its columns known, no page loaded yet.
inline SidebarItem showTable(AppViewModel &vm, const QString &path, const QString &table)
{
    await(serviceOf(vm).open(path, true));
    const SidebarItem item{QStringLiteral("main"), table, SidebarItem::Kind::table};
    const QList<ColumnInfo> columns = await(serviceOf(vm).columns(item.name, item.database));
    WorkspaceTestAccess::setSelectedItem(vm, item);
    vm.structure().setQueryEditableStructuresByItemID({{item.id(), columns}});
    return item;
}

// Runs a benchmark's work; a failure the application would show is printed, and ends it with 1.
template <typename Work>
int reportingFailures(Work &&work)
{
    try {
        return work();
    } catch (const DescribedError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
}

template <typename Work>
double timedMs(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// CPU time of the calling thread, in milliseconds: what the widget benchmarks measure, since
// other processes on a busy machine inflate it far less than wall time.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace BenchSupport
