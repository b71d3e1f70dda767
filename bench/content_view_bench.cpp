// content_view_bench
//     The Content mode on the GUI thread, on the offscreen platform, with a real view model over
//     real files made for the run:
//     - pages of 5,000 rows x 50 short columns and of 100 rows x 50 columns with a 10 KB text in
//       every fifth column: from the page being published to the first complete paint of the
//       view (budget 100 ms, the median of five of each);
//     - a status-line change while a page shows (budget 1 ms, the median of 200);
//     - a 10,000,000-row table from its selection, as a click in the sidebar makes it, to its
//       first page painted, beside the sqlite3 shell printing the first page of a LIMIT query
//       (budget 1.3 x the shell's time plus 50 ms), and the longest step the GUI thread took
//       meanwhile (budget 50 ms).
//     Prints one line per measure and exits 1 when one is over its budget.
#include "BenchSupport.h"

#include "views/content/TableContentView.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace BenchSupport;

constexpr double publishBudgetMs = 100;
constexpr double statusBudgetMs = 1;
constexpr double stepBudgetMs = 50;
constexpr int runs = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string columnsOf(const char *prefix, int count, const char *type)
{
    std::string text;
    for (int c = 0; c < count; ++c)
        text += std::string(c ? ", " : "") + prefix + std::to_string(c) + " " + type;
    return text;
}

// Each short column is a few characters; every fifth column of `fat` holds 10 KB.
std::string pagesSQL()
{
    std::string wideValues, fatValues;
    for (int c = 0; c < 50; ++c) {
        wideValues += std::string(c ? ", " : "") + "'v' || (i * 50 + " + std::to_string(c) + ")";
        fatValues += std::string(c ? ", " : "")
                     + (c % 5 == 0 ? "printf('%.*c', 10240, 'x')" : "'s' || (i + " + std::to_string(c) + ")");
    }
    return "CREATE TABLE wide(" + columnsOf("c", 50, "TEXT") + ");"
           + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
             " INSERT INTO wide SELECT " + wideValues + " FROM n;"
           + "CREATE TABLE fat(" + columnsOf("c", 50, "TEXT") + ");"
           + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
             " INSERT INTO fat SELECT " + fatValues + " FROM n;";
}

// Watches the GUI thread: the longest gap between two turns of its event loop.
class StepWatch {
public:
    StepWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6 - m_last);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

// Until `done` holds, turning the event loop as the GUI's would.
template <typename Predicate>
void spinUntil(Predicate done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    IsolatedSettings settings;
    QTemporaryDir folder;
    const QString pagesFile = QDir(folder.path()).filePath(QStringLiteral("pages.sqlite"));
    const QString bigFile = QDir(folder.path()).filePath(QStringLiteral("big.sqlite"));
    if (generateBySQL(qPrintable(pagesFile), pagesSQL()) != 0
        || generateBySQL(qPrintable(bigFile),
                         "CREATE TABLE big(id INTEGER PRIMARY KEY, name TEXT, amount REAL);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000000)"
                         " INSERT INTO big SELECT i, 'name ' || i, i * 0.5 FROM n;")
               != 0)
        return 1;

    return reportingFailures([&]() -> int {
        bool over = false;
        // ---- Pages: published to the first complete paint ----
        QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 5000);
        QSettings().setValue(QStringLiteral("preferences.tablePageSizeMigrated"), true);
        AppViewModel vm;
        connectFile(vm, pagesFile);
        if (!vm.isConnected())
            return 1;
        // Connected before the view, so the clock starts before the view hears of the page.
        QElapsedTimer published;
        QObject::connect(&vm.content(), &ContentModel::tableDataChanged, [&published] { published.start(); });
        TableContentView view(&vm);
        view.resize(1280, 800);
        view.show();
        QCoreApplication::processEvents();

        const SidebarItem wide{QStringLiteral("main"), QStringLiteral("wide"), SidebarItem::Kind::table};
        const SidebarItem fat{QStringLiteral("main"), QStringLiteral("fat"), SidebarItem::Kind::table};
        // One page of each first, so fonts and the style are loaded before anything is timed.
        for (const SidebarItem &item : {fat, wide}) {
            WorkspaceTestAccess::setSelectedItem(vm, item);
            await(vm.content().loadTableContent(item, 0, false).future());
            view.repaint();
        }
        for (const SidebarItem &item : {wide, fat}) {
            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                // Another table in between, so every measured page is new to the grid.
                const SidebarItem other = item.name == wide.name ? fat : wide;
                WorkspaceTestAccess::setSelectedItem(vm, other);
                await(vm.content().loadTableContent(other, 0, false).future());
                WorkspaceTestAccess::setSelectedItem(vm, item);
                QFuture<void> loading = vm.content().loadTableContent(item, 0, false).future();
                spinUntil([&] { return loading.isFinished(); });
                QCoreApplication::processEvents();
                view.repaint();
                times.push_back(double(published.nsecsElapsed()) / 1e6);
            }
            const double ms = median(times);
            const bool miss = ms > publishBudgetMs;
            over = over || miss;
            std::printf("content_view %s page (%lld rows): published to painted %.1f ms (budget %.0f ms) %s\n",
                        qPrintable(item.name), qlonglong(vm.content().tableData() ? vm.content().tableData()->rows.size() : 0), ms,
                        publishBudgetMs, miss ? "OVER" : "ok");
        }

        // ---- A status-line change while a page shows ----
        std::vector<double> statusTimes;
        for (int i = 0; i < 200; ++i) {
            statusTimes.push_back(timedMs([&] {
                vm.setStatusMessage(QStringLiteral("Status ") + QString::number(i));
                QCoreApplication::processEvents();
            }));
        }
        const double statusMs = median(statusTimes);
        over = over || statusMs > statusBudgetMs;
        std::printf("content_view status-line change %.3f ms (budget %.0f ms) %s\n", statusMs, statusBudgetMs,
                    statusMs > statusBudgetMs ? "OVER" : "ok");

        // ---- 10,000,000 rows: selection to the first page painted ----
        QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 100);
        std::vector<double> shellTimes;
        for (int run = 0; run < runs; ++run) {
            shellTimes.push_back(timedMs([&] {
                QProcess shell;
                shell.start(QStringLiteral("sqlite3"), {bigFile, QStringLiteral("SELECT * FROM big LIMIT 100;")});
                shell.waitForFinished(-1);
            }));
        }
        const double shellMs = median(shellTimes);
        std::vector<double> firstPages, steps;
        for (int run = 0; run < runs; ++run) {
            AppViewModel bigVM;
            connectFile(bigVM, bigFile);
            if (!bigVM.isConnected())
                return 1;
            TableContentView bigView(&bigVM);
            bigView.resize(1280, 800);
            bigView.show();
            QCoreApplication::processEvents();
            const SidebarItem big{QStringLiteral("main"), QStringLiteral("big"), SidebarItem::Kind::table};
            StepWatch watch;
            QElapsedTimer clock;
            watch.start();
            clock.start();
            bigVM.selectItem(big);
            spinUntil([&] { return bigView.state() == TableContentView::State::grid; });
            bigView.repaint();
            firstPages.push_back(double(clock.nsecsElapsed()) / 1e6);
            steps.push_back(watch.stop());
            spinUntil([&] { return !bigVM.isLoading(); });
            await(serviceOf(bigVM).submit([] {}));
        }
        const double firstPageMs = median(firstPages);
        const double stepMs = *std::max_element(steps.begin(), steps.end());
        const double budgetMs = 1.3 * shellMs + 50;
        over = over || firstPageMs > budgetMs || stepMs > stepBudgetMs;
        std::printf("content_view 10M rows: selection to first page painted %.1f ms (shell %.1f ms, budget %.1f ms) %s;"
                    " longest GUI step %.1f ms (budget %.0f ms) %s\n",
                    firstPageMs, shellMs, budgetMs, firstPageMs > budgetMs ? "OVER" : "ok", stepMs, stepBudgetMs,
                    stepMs > stepBudgetMs ? "OVER" : "ok");
        return over ? 1 : 0;
    });
}
