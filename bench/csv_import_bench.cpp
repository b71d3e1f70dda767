// csv_import_bench generate <csv> [data rows]   a CSV file of 5 columns (default one million rows)
// csv_import_bench import <csv> <db>            parses <csv> and imports it into the table `t` of <db>
//
// The import goes through the workspace exactly as the CSV import sheet runs it: the file is
// opened as a saved connection, the table selected and its columns loaded, the file parsed with
// CSVImportDocument and every column mapped onto the column of the same position, with the
// sheet's default options (header record, batches of 200) except that empty fields stay empty
// text, as the shell writes them. bench/run.sh times it beside `.import --csv` of the sqlite3
// shell into the same table.
#include "models/CSVImportDocument.h"
#include "models/DescribedError.h"
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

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

unsigned below(unsigned bound)
{
    return unsigned(next() % bound);
}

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
        const char *first = firstNames[below(16)];
        const char *last = lastNames[below(8)];
        line.clear();
        line += std::to_string(id);
        line += ',';
        line += first;
        line += ' ';
        line += last;
        line += ',';
        line += first;
        line += '.';
        line += std::to_string(below(10000));
        line += "@example.com,";
        line += std::to_string(below(100000));
        line += '.';
        const unsigned cents = below(100);
        line += char('0' + cents / 10);
        line += char('0' + cents % 10);
        line += ',';
        line += below(6) == 0 ? quotedNotes[below(4)] : notes[below(7)];
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

// Runs the event loop until the future is done, as the application's own loop would.
template <typename T>
void wait(const QFuture<T> &future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}

int import(int argc, char **argv, const char *csvPath, const char *dbPath)
{
    QCoreApplication app(argc, argv);
    // Settings of a throw-away folder: the benchmark must not touch the user's.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    UserDataStore store;
    AppViewModel model(&store);
    SavedConnection connection;
    connection.filePath = QString::fromLocal8Bit(dbPath);
    wait(model.connectTo(connection).future());
    if (!model.isConnected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", dbPath, qPrintable(model.errorMessage().value_or(QString())));
        return 1;
    }
    const SidebarItem target{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
    wait(model.selectItem(target).future());
    wait(model.loadTableStructure(target).future());

    try {
        QElapsedTimer timer;
        timer.start();
        const CSVImportDocument document = CSVImportDocument::parse(QString::fromLocal8Bit(csvPath));
        const qint64 parseMs = timer.restart();

        QMap<int, QString> mapping;
        const QList<ColumnInfo> columns = model.tableStructure();
        for (int i = 0; i < columns.size() && i < document.columnCount(); ++i)
            mapping.insert(i, columns.at(i).field);
        // Empty fields stay empty text, as the shell imports them, so both tables compare equal.
        CSVImportOptions options;
        options.treatEmptyFieldsAsNull = false;
        const QFuture<CSVImportResult> run = model.importCSV(document, mapping, options).future();
        wait(run);
        const CSVImportResult result = run.result(); // rethrows the import's error
        std::printf("parse %lld ms, import %lld ms: %s\n", static_cast<long long>(parseMs),
                    static_cast<long long>(timer.elapsed()), qPrintable(model.statusMessage()));
        return result.insertedRows == result.totalRows ? 0 : 1;
    } catch (const DescribedError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return generate(argv[2], argc > 3 ? std::atol(argv[3]) : 1000000);
    if (argc == 4 && std::strcmp(argv[1], "import") == 0)
        return import(argc, argv, argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s generate <csv> [rows] | import <csv> <db>\n", argv[0]);
    return 2;
}
