// query_pipeline_bench [runs]
//     The result pipeline of the query pane (viewmodel/QueryResultPipeline.h), on the thread that
//     calls it, in CPU time of that thread:
//     - cache refresh of a result page of 400 rows x 50 columns (page size setting 400), one
//       column holding texts of 100 KB: order, page cut and display texts; budget 100 ms;
//     - a header sort of 100,000 rows, by a column of numbers (negatives and decimals among them)
//       and by a column of text with digit runs; budget 150 ms each.
//     Prints the median of <runs> runs (7 by default) of each and exits 1 when one is over.
//
// bench/run.sh prints its summary; its exit status decides with the other budgets.
#include "BenchSupport.h"

#include "viewmodel/QueryResultPipeline.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using BenchSupport::threadCpuMs;

namespace {

constexpr double refreshBudgetMs = 100;
constexpr double sortBudgetMs = 150;

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        work();
        times.push_back(threadCpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QueryResult widePage()
{
    BenchSupport::Random random;
    QStringList columns;
    for (int c = 0; c < 50; ++c)
        columns.append(QStringLiteral("column_%1").arg(c));
    QList<QStringList> rows;
    for (int r = 0; r < 400; ++r) {
        QStringList row;
        for (int c = 0; c < 50; ++c) {
            if (c == 7) {
                // 100 KB of words and line breaks, different in every row.
                QString text;
                text.reserve(100 * 1024);
                while (text.size() < 100 * 1024)
                    text += QStringLiteral("word%1 \t line\r\n").arg(random.below(100000));
                row.append(text);
            } else {
                row.append(QString::number(random.below(1000000)));
            }
        }
        rows.append(row);
    }
    return QueryResult::rowsResult(columns, rows, 0.05);
}

QueryResult longResult()
{
    BenchSupport::Random random;
    QList<QStringList> rows;
    rows.reserve(100000);
    for (int r = 0; r < 100000; ++r) {
        const int n = int(random.below(2000000)) - 1000000;
        const QString number = r % 3 == 0 ? QString::number(n / 100.0, 'f', 2) : QString::number(n);
        rows.append({QString::number(r), number,
                     QStringLiteral("Item %1 of batch %2").arg(random.below(100000)).arg(random.below(50))});
    }
    return QueryResult::rowsResult({QStringLiteral("id"), QStringLiteral("amount"), QStringLiteral("label")}, rows,
                                   0.2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    const QueryResult page = widePage();
    QueryResultPipeline::ViewState view;
    view.pageSizeSetting = 400;
    qsizetype shown = 0;
    const double refreshMs = medianMs(runs, [&] {
        const QueryResultPipeline::Caches caches = QueryResultPipeline::refresh(page, view);
        shown += caches.pagedDisplayRows.size();
    });

    const QueryResult rows = longResult();
    double sortMs = 0;
    for (const QString &column : {QStringLiteral("amount"), QStringLiteral("label")}) {
        const double ms = medianMs(runs, [&] { shown += QueryResultPipeline::sortedRows(rows, column, true).size(); });
        if (qEnvironmentVariableIsSet("QUERY_PIPELINE_BENCH_DETAIL"))
            std::printf("sort by %s: %.1f ms\n", qPrintable(column), ms);
        sortMs = std::max(sortMs, ms);
    }

    const bool refreshOver = refreshMs > refreshBudgetMs;
    const bool sortOver = sortMs > sortBudgetMs;
    std::printf("query pipeline: refresh of 400 x 50 with 100 KB cells %.1f ms (budget %.0f)%s; "
                "sort of 100,000 rows %.1f ms (budget %.0f)%s [%lld]\n",
                refreshMs, refreshBudgetMs, refreshOver ? " OVER" : "", sortMs, sortBudgetMs,
                sortOver ? " OVER" : "", static_cast<long long>(shown));
    return refreshOver || sortOver ? 1 : 0;
}
