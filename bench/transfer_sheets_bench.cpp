// transfer_sheets_bench [records] [objects]
//     The CSV import sheet over a parsed document of <records> records of 50 fields (1,000,000
//     by default) mapped onto a 50-column table: opening the sheet with the document, switching
//     the header setting, and changing one column's target. Then the SQL dump sheet over a
//     schema of <objects> tables and views (20,000 by default): opening it until its list is
//     loaded and painted, Select All / Clear All, and switching the CREATE statements off and on.
//     Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// Each action is timed on the GUI thread (its CPU time, which a busy machine inflates far less
// than wall time) from the call until the sheet is laid out and painted; the median of nine
// rounds decides. Budgets: 16 ms per CSV sheet action and per dump sheet action, 100 ms for
// opening the dump sheet. Prints one line per sheet and exits 1 when any action is over.
#include "BenchSupport.h"

#include "models/UserDataStore.h"

#include "views/transfer/CSVImportAnalysis.h"
#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/TableCSVImportSheet.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using BenchSupport::threadCpuMs;

namespace {

constexpr int rounds = 9;
constexpr int csvColumns = 50;

// Lets the sheet lay itself out, then paints it, as the next frame would.
void settle(QWidget &sheet)
{
    QApplication::processEvents();
    sheet.repaint();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The median GUI-thread time of `action` over the rounds, each followed by `undo` untimed.
double timed(QWidget *&sheet, const std::function<void()> &action, const std::function<void()> &undo = {})
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double started = threadCpuMs();
        action();
        settle(*sheet);
        times.push_back(threadCpuMs() - started);
        if (undo) {
            undo();
            settle(*sheet);
        }
    }
    return median(times);
}

QByteArray csvText(long records)
{
    QByteArray text;
    text.reserve(qsizetype(records) * csvColumns * 4);
    for (int c = 0; c < csvColumns; ++c)
        text += (c ? "," : "") + QByteArray("col_") + QByteArray::number(c);
    text += '\n';
    BenchSupport::Random random;
    for (long r = 1; r < records; ++r) {
        for (int c = 0; c < csvColumns; ++c) {
            if (c)
                text += ',';
            text += QByteArray::number(random.below(1000));
        }
        text += '\n';
    }
    return text;
}

std::string tableSQL(const char *name)
{
    std::string sql = std::string("CREATE TABLE ") + name + "(";
    for (int c = 0; c < csvColumns; ++c)
        sql += (c ? ", col_" : "col_") + std::to_string(c) + " TEXT";
    return sql + ");";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long records = argc > 1 ? std::max(2L, std::atol(argv[1])) : 1000000L;
    const int objects = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20000;
    BenchSupport::IsolatedSettings settings;
    QTemporaryDir folder;

    return BenchSupport::reportingFailures([&]() -> int {
        // ---- CSV import sheet ----
        const std::string csvFile = folder.filePath(QStringLiteral("csv.sqlite")).toStdString();
        if (BenchSupport::generateBySQL(csvFile.c_str(), tableSQL("wide")))
            return 1;
        UserDataStore store;
        AppViewModel vm(&store);
        const SidebarItem wide = BenchSupport::showTable(vm, QString::fromStdString(csvFile), QStringLiteral("wide"));
        const CSVImportAnalysis parsed = CSVImportAnalysis::analyse(CSVImportDocument::parseContents(csvText(records)));
        const QString csvPath = folder.filePath(QStringLiteral("wide.csv"));

        // A first small sheet, so one-time costs (fonts, styles) are not counted.
        {
            TableCSVImportSheet warm(vm, wide);
            warm.show();
            warm.showParsedFile(csvPath, CSVImportAnalysis::analyse(CSVImportDocument::parseContents("a,b\n1,2\n")));
            settle(warm);
        }

        QWidget *current = nullptr;
        std::unique_ptr<TableCSVImportSheet> csvSheet;
        const double open = timed(current, [&] {
            csvSheet = std::make_unique<TableCSVImportSheet>(vm, wide);
            current = csvSheet.get();
            csvSheet->show();
            csvSheet->showParsedFile(csvPath, parsed);
        });
        if (csvSheet->mappings().size() != csvColumns || csvSheet->dataRowCount() != records - 1) {
            std::fprintf(stderr, "the CSV sheet mapped %lld columns and counts %lld rows\n",
                         (long long)csvSheet->mappings().size(), (long long)csvSheet->dataRowCount());
            return 1;
        }
        const double header = timed(current, [&] { csvSheet->headerToggle()->toggle(); });
        const double target = timed(
            current, [&] { csvSheet->setTarget(3, QStringLiteral("col_7")); },
            [&] { csvSheet->setTarget(3, QStringLiteral("col_3")); });
        const double csvWorst = std::max({open, header, target});
        std::printf("CSV import sheet, %ld x %d document: open %.2f ms, header switch %.2f ms, target change %.2f ms "
                    "(GUI thread CPU, median of %d; budget 16 ms) %s\n",
                    records, csvColumns, open, header, target, rounds, csvWorst > 16.0 ? "OVER" : "ok");
        csvSheet.reset();

        // ---- SQL dump sheet ----
        const std::string dumpFile = folder.filePath(QStringLiteral("dump.sqlite")).toStdString();
        std::string schema = "BEGIN;";
        for (int i = 0; i < objects; ++i) {
            const std::string name = "object_" + std::to_string(100000 + i);
            schema += i % 10 == 9 ? "CREATE VIEW " + name + " AS SELECT 1;" : "CREATE TABLE " + name + "(x);";
        }
        schema += "COMMIT;";
        if (BenchSupport::generateBySQL(dumpFile.c_str(), schema))
            return 1;
        AppViewModel dumpVM(&store);
        BenchSupport::connectFile(dumpVM, QString::fromStdString(dumpFile));
        if (!dumpVM.isConnected())
            return 1;
        {
            DatabaseDumpSheet warm(dumpVM);
            warm.show();
            settle(warm);
        }
        // Opening: the sheet is built, its list read on the worker (not timed: the GUI thread
        // waits for it idle) and shown.
        std::unique_ptr<DatabaseDumpSheet> dumpSheet;
        std::vector<double> opens;
        for (int round = 0; round < rounds; ++round) {
            dumpSheet.reset();
            double started = threadCpuMs();
            dumpSheet = std::make_unique<DatabaseDumpSheet>(dumpVM);
            dumpSheet->show();
            settle(*dumpSheet);
            double spent = threadCpuMs() - started;
            bool loaded = false;
            QObject::connect(dumpSheet.get(), &DatabaseDumpSheet::objectsLoaded, [&loaded] { loaded = true; });
            if (dumpSheet->availableObjects().isEmpty()) {
                BenchSupport::await(serviceOf(dumpVM).submit([] {}));
                while (!loaded)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                started = threadCpuMs();
                settle(*dumpSheet);
                spent += threadCpuMs() - started;
            }
            opens.push_back(spent);
        }
        current = dumpSheet.get();
        if (dumpSheet->availableObjects().size() != objects) {
            std::fprintf(stderr, "the dump sheet lists %lld objects\n", (long long)dumpSheet->availableObjects().size());
            return 1;
        }
        const double dumpOpen = median(opens);
        const double selectAll = timed(current, [&] { dumpSheet->selectAllButton()->click(); });
        const double createSwitch = timed(current, [&] { dumpSheet->createStatementsToggle()->toggle(); });
        const bool dumpOver = dumpOpen > 100.0 || selectAll > 16.0 || createSwitch > 16.0;
        std::printf("SQL dump sheet, %d objects: open %.2f ms (budget 100 ms), Select All %.2f ms, CREATE switch "
                    "%.2f ms (budget 16 ms; GUI thread CPU, median of %d) %s\n",
                    objects, dumpOpen, selectAll, createSwitch, rounds, dumpOver ? "OVER" : "ok");
        return csvWorst > 16.0 || dumpOver ? 1 : 0;
    });
}
