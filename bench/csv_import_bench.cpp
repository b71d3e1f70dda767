// csv_import_bench generate <csv> [data rows]   a CSV file of 5 columns (default one million rows)
// csv_import_bench import <csv> <db>            parses <csv> and imports it into the table `t` of <db>
//
// The import goes through the workspace exactly as the CSV import sheet runs it: the file is
// opened as a saved connection, the table selected and its columns loaded, the file parsed with
// CSVImportDocument and every column mapped onto the column of the same position, with the
// sheet's default options (header record, batches of 200) except that empty fields stay empty
// text, as the shell writes them. bench/run.sh times it beside `.import --csv` of the sqlite3
// shell into the same table.
#include "BenchSupport.h"

#include "models/CSVImportDocument.h"
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using BenchSupport::await;

BenchSupport::Random rng;

const char *const firstNames[] = {"Ann", "Bob", "Carla", "Dmitri", "Eve", "Farid", "Grace", "Hiro",
                                  "Ines", "Jamal", "Kim", "Luis", "Mona", "Nils", "Olga", "Pablo"};
const char *const lastNames[] = {"Smith", "Okafor", "Nguyen", "Garcia", "Müller", "Rossi", "Kowalski", "Tanaka"};
const char *const notes[] = {"ok", "pending review", "shipped", "back-ordered", "paid", "gift wrap", ""};
const char *const quotedNotes[] = {"\"Smith, John\"", "\"said \"\"hello\"\", then left\"", "\"red, green, blue\"",
                                   "\"O'Brien's order, boxed\""};

int generate(const char *path, long rows)
{
    std::FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    std::string line;
    std::fputs("id,customer,email,amount,note\n", out);
    for (long id = 1; id <= rows; ++id) {
        const char *first = firstNames[rng.below(16)];
        const char *last = lastNames[rng.below(8)];
        line.clear();
        line += std::to_string(id);
        line += ',';
        line += first;
        line += ' ';
        line += last;
        line += ',';
        line += first;
        line += '.';
        line += std::to_string(rng.below(10000));
        line += "@example.com,";
        line += std::to_string(rng.below(100000));
        line += '.';
        const unsigned cents = rng.below(100);
        line += char('0' + cents / 10);
        line += char('0' + cents % 10);
        line += ',';
        line += rng.below(6) == 0 ? quotedNotes[rng.below(4)] : notes[rng.below(7)];
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

int import(const char *csvPath, const char *dbPath)
{
    // Settings of a throw-away folder: the benchmark must not touch the user's.
    const BenchSupport::IsolatedSettings settings;
    UserDataStore store;
    AppViewModel model(&store);
    BenchSupport::connectFile(model, QString::fromLocal8Bit(dbPath));
    if (!model.isConnected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", dbPath, qPrintable(model.errorMessage().value_or(QString())));
        return 1;
    }
    const SidebarItem target{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
    await(model.selectItem(target).future());
    await(model.structure().loadTableStructure(target).future());

    return BenchSupport::reportingFailures([&] {
        QElapsedTimer timer;
        timer.start();
        const CSVImportDocument document = CSVImportDocument::parse(QString::fromLocal8Bit(csvPath));
        const qint64 parseMs = timer.restart();

        QMap<int, QString> mapping;
        const QList<ColumnInfo> columns = model.structure().tableStructure();
        for (int i = 0; i < columns.size() && i < document.columnCount(); ++i)
            mapping.insert(i, columns.at(i).field);
        // Empty fields stay empty text, as the shell imports them, so both tables compare equal.
        CSVImportOptions options;
        options.treatEmptyFieldsAsNull = false;
        const Outcome<CSVImportResult> outcome = await(model.transfer().importCSV(document, mapping, options).future());
        if (!outcome.ok()) {
            std::fprintf(stderr, "the import failed: %s\n", qPrintable(outcome.error));
            return 1;
        }
        std::printf("parse %lld ms, import %lld ms: %s\n", static_cast<long long>(parseMs),
                    static_cast<long long>(timer.elapsed()), qPrintable(model.statusMessage()));
        return outcome.value.insertedRows == outcome.value.totalRows ? 0 : 1;
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return generate(argv[2], argc > 3 ? std::atol(argv[3]) : 1000000);
    if (argc == 4 && std::strcmp(argv[1], "import") == 0) {
        QCoreApplication app(argc, argv);
        return import(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: %s generate <csv> [rows] | import <csv> <db>\n", argv[0]);
    return 2;
}
