/*
 * Works out once which records of a CSV file hold data and which have an unexpected field count,
 * then answers row questions from those lists. parse turns exceptions into the error text, and the
 * query methods apply the header setting without reading the document again.
 */
#include "views/transfer/CSVImportAnalysis.h"

#include "models/DescribedError.h"

#include <exception>

CSVImportAnalysis CSVImportAnalysis::parse(const QString &path)
{
    try {
        return analyse(CSVImportDocument::parse(path));
    } catch (const DescribedError &failure) {
        CSVImportAnalysis failed;
        failed.error = failure.description();
        return failed;
    } catch (const std::exception &failure) {
        CSVImportAnalysis failed;
        failed.error = QString::fromUtf8(failure.what());
        return failed;
    }
}

CSVImportAnalysis CSVImportAnalysis::analyse(CSVImportDocument document)
{
    CSVImportAnalysis analysis;
    analysis.document = std::move(document);
    const CSVImportDocument &doc = analysis.document;
    analysis.nonBlankRecords = doc.dataRowIndexes(false);
    const qsizetype expected = doc.columnCount();
    // Stops as soon as enough numbers are kept. A short record at index 4 is stored as 5.
    for (qsizetype i = 0; i < doc.rowCount() && analysis.firstMismatchedNumbers.size() < keptMismatches; ++i) {
        if (doc.sourceColumnCount(i) != expected)
            analysis.firstMismatchedNumbers.append(i + 1);
    }
    analysis.blankHeaderIndexes = doc.blankHeaderIndexes(expected);
    return analysis;
}

qsizetype CSVImportAnalysis::headerSkip(bool firstRowIsHeader) const
{
    // A blank first record is not in the list, so there is nothing to skip: {1, 2} gives 0 and {0,
    // 2} gives 1.
    return firstRowIsHeader && !nonBlankRecords.isEmpty() && nonBlankRecords.first() == 0 ? 1 : 0;
}

qsizetype CSVImportAnalysis::dataRowCount(bool firstRowIsHeader) const
{
    return nonBlankRecords.size() - headerSkip(firstRowIsHeader);
}

qsizetype CSVImportAnalysis::dataRecord(bool firstRowIsHeader, qsizetype n) const
{
    // With {0, 2, 3} and a header, n = 0 gives record 2. n must lie below dataRowCount.
    return nonBlankRecords.at(n + headerSkip(firstRowIsHeader));
}

QList<qsizetype> CSVImportAnalysis::mismatchedRowNumbers(bool firstRowIsHeader) const
{
    QList<qsizetype> numbers = firstMismatchedNumbers;
    if (firstRowIsHeader && !numbers.isEmpty() && numbers.first() == 1)
        numbers.removeFirst();
    return numbers;
}
