// csv_parse_bench <file> [--visit]
// Parses a CSV file with CSVImportDocument, as the CSV import sheet does, and prints what it
// found. With --visit it also makes the text of every field of every data row, as an import
// into a table does.
#include "models/CSVImportDocument.h"
#include "models/TindleError.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [--visit]\n", argv[0]);
        return 2;
    }
    const bool visit = argc > 2 && std::strcmp(argv[2], "--visit") == 0;
    try {
        QElapsedTimer timer;
        timer.start();
        const CSVImportDocument document = CSVImportDocument::parse(QString::fromLocal8Bit(argv[1]));
        const qint64 parseMs = timer.elapsed();
        qsizetype characters = 0;
        if (visit) {
            for (qsizetype index : document.dataRowIndexes(true)) {
                for (const QString &field : document.row(index))
                    characters += field.size();
            }
        }
        std::printf("records %lld, columns %lld, delimiter %s, parse %lld ms",
                    static_cast<long long>(document.rowCount()), static_cast<long long>(document.columnCount()),
                    qPrintable(CSVImportDocument::delimiterName(document.delimiter())),
                    static_cast<long long>(parseMs));
        if (visit)
            std::printf(", visit %lld ms, %lld characters", static_cast<long long>(timer.elapsed() - parseMs),
                        static_cast<long long>(characters));
        std::printf("\n");
    } catch (const TindleError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    return 0;
}
