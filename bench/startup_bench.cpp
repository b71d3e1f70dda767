// Start-up time: from the start of the process to the first painted main window, for
// sqlite-tindle and, beside it, for a QApplication showing an empty QMainWindow of the same
// size (what any Qt program pays before it does anything of its own).
//
//   startup_bench [--runs N] [--app | --empty]
//
// Runs both by default, N times each (default 10), alternating, and prints the best and the
// median of each. Each run is a new process: this program starts itself with --child, so the
// time includes loading the program and its libraries. The child reports the moment its first
// paint of the window has completed. Use the offscreen platform (QT_QPA_PLATFORM=offscreen,
// the default here when no display is set) or a display such as Xvfb.

#include "views/workspace/MainWindow.h"
#include "views/workspace/SQLiteTindleApp.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

long long nowNanoseconds()
{
    // steady_clock is CLOCK_MONOTONIC on Linux: one clock for parent and child.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes the first paint of the window, then reports once that paint pass (the window and its
// children, then the flush) has finished.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(int fd) : m_fd(fd) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [fd = m_fd] {
                const std::string line = std::to_string(nowNanoseconds()) + "\n";
                if (write(fd, line.data(), line.size()) < 0)
                    std::perror("write");
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_fd;
    bool m_seen = false;
};

int runChild(int argc, char **argv, bool empty, int fd)
{
    QApplication application(argc, argv);
    FirstPaint firstPaint(fd);
    if (empty) {
        QMainWindow window;
        window.resize(MainWindow::defaultSize);
        window.installEventFilter(&firstPaint);
        window.show();
        return QApplication::exec();
    }
    SQLiteTindleApp::configureApplication();
    SQLiteTindleApp tindle;
    tindle.mainWindow()->installEventFilter(&firstPaint);
    tindle.start();
    return QApplication::exec();
}

// One child process; the milliseconds from just before it was spawned to its first paint.
double measureOnce(const char *self, bool empty)
{
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char *> args{self, "--child", empty ? "--empty" : "--app", "--fd", fd.c_str(), nullptr};
    pid_t pid = 0;
    const long long started = nowNanoseconds();
    if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char **>(args.data()), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    close(fds[1]);
    std::string reply;
    char buffer[64];
    ssize_t count = 0;
    while ((count = read(fds[0], buffer, sizeof buffer)) > 0)
        reply.append(buffer, size_t(count));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (reply.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the %s child failed (status %d)\n", empty ? "empty" : "app", status);
        std::exit(1);
    }
    return double(std::stoll(reply) - started) / 1e6;
}

void report(const char *name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("%-30s best %8.1f ms   median %8.1f ms   (%zu runs)\n", name, times.front(), median, times.size());
}

} // namespace

int main(int argc, char **argv)
{
    bool child = false;
    bool app = true;
    bool empty = true;
    int runs = 10;
    int fd = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--child"))
            child = true;
        else if (!std::strcmp(argv[i], "--app"))
            empty = false;
        else if (!std::strcmp(argv[i], "--empty"))
            app = false;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--fd") && i + 1 < argc)
            fd = std::atoi(argv[++i]);
    }
    if (child)
        return runChild(argc, argv, !app, fd);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings of the child are read from a throw-away place, never the user's.
    char home[] = "/tmp/startup_bench.XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);

    const char *self = "/proc/self/exe";
    char path[4096];
    const ssize_t length = readlink(self, path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        self = path;
    }
    std::vector<double> appTimes;
    std::vector<double> emptyTimes;
    for (int i = 0; i < runs; ++i) {
        if (app)
            appTimes.push_back(measureOnce(self, false));
        if (empty)
            emptyTimes.push_back(measureOnce(self, true));
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    std::printf("process start to first painted window (%s):\n", platform.isEmpty() ? "default platform" : platform.constData());
    if (app)
        report("sqlite-tindle", appTimes);
    if (empty)
        report("empty QMainWindow", emptyTimes);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
