// grid_fill_bench [rows] [columns]
//     Fills NativeDataGrid with one page of texts (5,000 rows x 50 columns by default) on the GUI
//     thread and scrolls through it, painting every position, on the offscreen platform. Prints
//     one summary line: the time from building the grid to its first complete paint (column
//     widths, layout and paint included; making the texts is the owner's work and not counted),
//     the time to scroll page by page to the last row and then to the right edge, and the time to
//     replace the page with another of the same columns. The first widget a process paints loads
//     fonts and the style whatever it shows; a one-cell grid painted before the timing takes that
//     cost, reported apart as the warm-up. The fill has a budget of 100 ms: the program exits 1
//     when the median of five fills, each of a new grid, takes longer.
#include "views/grid/ContextMenuTableView.h"
#include "views/grid/NativeDataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double fillBudgetMs = 100;
constexpr int fillRuns = 5;

// Texts of varied length as a table page holds them: ids, short words, longer notes, NULLs.
QList<QStringList> makePage(int rowCount, int columnCount, int seed)
{
    QList<QStringList> rows;
    rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            switch ((r + c + seed) % 5) {
            case 0:
                row.append(QString::number(qint64(r) * 7919 + c + seed));
                break;
            case 1:
                row.append(QStringLiteral("NULL"));
                break;
            case 2:
                row.append(QStringLiteral("customer-%1@example.com").arg(r));
                break;
            case 3:
                row.append(QStringLiteral("A longer note of row %1 in column %2, some words more").arg(r).arg(c));
                break;
            default:
                row.append(QStringLiteral("%1.%2").arg(r).arg(c));
                break;
            }
        }
        rows.append(row);
    }
    return rows;
}

double millisecondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int columnCount = argc > 2 ? std::atoi(argv[2]) : 50;
    if (rowCount <= 0 || columnCount <= 0) {
        std::fprintf(stderr, "usage: grid_fill_bench [rows] [columns]\n");
        return 2;
    }

    NativeDataGrid::Inputs inputs;
    for (int c = 0; c < columnCount; ++c)
        inputs.columns.append(QStringLiteral("column_%1").arg(c));
    inputs.rows = makePage(rowCount, columnCount, 0);
    const QList<QStringList> nextPage = makePage(rowCount, columnCount, 1);
    double scrollX = 0;
    inputs.scrollPosition = NativeDataGrid::ScrollPositionBinding{[&] { return scrollX; },
                                                                  [&](double x) { scrollX = x; }};
    inputs.onSelectionChange = [](const QList<int> &) {};
    inputs.onRowSelect = [](std::optional<int>) {};
    inputs.onCellEdit = [](int, int, const QString &) {};

    QElapsedTimer timer;
    timer.start();
    {
        NativeDataGrid::Inputs tiny;
        tiny.columns = {QStringLiteral("warm_up")};
        tiny.rows = {{QStringLiteral("NULL")}};
        NativeDataGrid warmUp(tiny);
        warmUp.resize(200, 100);
        warmUp.show();
        QCoreApplication::processEvents();
        warmUp.repaint();
    }
    QCoreApplication::processEvents();
    const double warmUpMs = millisecondsSince(timer);

    // Fills of grids that are thrown away, then the one kept for scrolling: the median fill
    // decides, so one fill that a busy machine slowed down does not.
    const auto fill = [&](NativeDataGrid &grid) {
        grid.resize(1280, 800);
        grid.show();
        QCoreApplication::processEvents(); // layout and the first expose
        grid.repaint();                    // a complete, synchronous paint of everything shown
    };
    // Each thrown-away grid shows texts of its own, so no fill reuses the texts another measured.
    std::vector<double> fills;
    for (int i = 1; i < fillRuns; ++i) {
        NativeDataGrid::Inputs other = inputs;
        other.rows = makePage(rowCount, columnCount, 1 + i);
        timer.restart();
        {
            NativeDataGrid grid(other);
            fill(grid);
            fills.push_back(millisecondsSince(timer));
        }
        QCoreApplication::processEvents();
    }
    timer.restart();
    NativeDataGrid grid(inputs);
    fill(grid);
    fills.push_back(millisecondsSince(timer));
    std::sort(fills.begin(), fills.end());
    const double fillMs = fills[fills.size() / 2];

    ContextMenuTableView *table = grid.tableView();
    int steps = 0;
    timer.restart();
    for (QScrollBar *bar : {table->verticalScrollBar(), table->horizontalScrollBar()}) {
        for (int value = bar->value();; value += bar->pageStep()) {
            bar->setValue(std::min(value, bar->maximum()));
            table->viewport()->repaint();
            ++steps;
            if (value >= bar->maximum())
                break;
        }
    }
    const double scrollMs = millisecondsSince(timer);

    timer.restart();
    inputs.rows = nextPage;
    grid.update(inputs);
    grid.repaint();
    const double replaceMs = millisecondsSince(timer);

    const bool over = fillMs > fillBudgetMs;
    std::printf("grid %d x %d: fill (set-up, widths, first layout and paint) median %.1f ms of %d, worst %.1f ms "
                "(budget %.0f ms) %s; scroll through %d pages %.1f ms (%.2f ms a page); replace the page %.1f ms; "
                "process warm-up %.1f ms not counted\n",
                rowCount, columnCount, fillMs, fillRuns, fills.back(), fillBudgetMs, over ? "OVER" : "ok", steps,
                scrollMs, steps ? scrollMs / steps : 0.0, replaceMs, warmUpMs);
    return over ? 1 : 0;
}
