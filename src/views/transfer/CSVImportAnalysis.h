#pragma once

#include "models/CSVImportDocument.h"

#include <QList>
#include <QString>

#include <optional>

// A parsed CSV file with what the import sheet shows of it worked out once, in the parse job:
// which records are data (for either header setting), the first records whose field count
// differs from the widest one, and the blank header cells. Counts, preview, samples and
// warnings are read from here, so a file of a million records costs nothing per redraw.
struct CSVImportAnalysis {
    // Enough numbers for the warning's first five and its "…", with the header record skipped.
    static constexpr qsizetype keptMismatches = 7;

    std::optional<QString> error; // the parse failure, when there is no document
    CSVImportDocument document;
    // Record indexes of the non-blank records, the first record included; with the header
    // setting on, the first record is left out by starting one later.
    QList<qsizetype> nonBlankRecords;
    QList<qsizetype> firstMismatchedNumbers; // 1-based, ascending, at most keptMismatches
    QList<qsizetype> blankHeaderIndexes;

    // Reads and analyses the file; never throws (a failure lands in `error`).
    static CSVImportAnalysis parse(const QString &path);
    static CSVImportAnalysis analyse(CSVImportDocument document);

    qsizetype dataRowCount(bool firstRowIsHeader) const;
    // The record index of the n-th data row.
    qsizetype dataRecord(bool firstRowIsHeader, qsizetype n) const;
    // The mismatched record numbers the warning names, the header record never among them.
    QList<qsizetype> mismatchedRowNumbers(bool firstRowIsHeader) const;

private:
    qsizetype headerSkip(bool firstRowIsHeader) const;
};
