#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// A parsed CSV file: its records, the delimiter they were split at and each record's own field
// count. Every record reads as padded with empty fields to `columnCount()`.
//
// Files of a million rows must fit comfortably, so the document keeps no QString per field:
// the field texts lie back to back as UTF-8 in one buffer (the file's own buffer, compacted in
// place while parsing), with the end offset of every field and the first field of every record.
// Texts are made on demand. Copies share that storage.
class CSVImportDocument {
public:
    static constexpr int undecodableTextCode = 101;
    static constexpr int unterminatedQuoteCode = 102;

    // In order of preference when two candidates do equally well.
    static constexpr std::array<char16_t, 4> candidateDelimiters{u',', u';', u'\t', u'|'};

    CSVImportDocument();
    // Records as given, split at `delimiter`.
    CSVImportDocument(const QList<QStringList> &rows, QChar delimiter);

    // Reads, decodes and parses a file, choosing the delimiter. Throws TindleError: the file
    // system's error when the file cannot be read, code 101 when the bytes are not text, code
    // 102 when a quoted field is never closed.
    static CSVImportDocument parse(const QString &path);
    // The same for the bytes of a file.
    static CSVImportDocument parseContents(QByteArray bytes);

    qsizetype columnCount() const { return m_columnCount; }
    QChar delimiter() const { return m_delimiter; }

    qsizetype rowCount() const { return m_rowFirstField.size() - 1; }
    QStringList row(qsizetype index) const;
    // Empty for a padded position.
    QString field(qsizetype row, qsizetype column) const;
    QList<QStringList> rawRows() const;

    qsizetype sourceColumnCount(qsizetype row) const { return m_rowFirstField[row + 1] - m_rowFirstField[row]; }
    QList<qsizetype> sourceColumnCounts() const;

    // The records to import: without the header record when there is one and the flag is set,
    // and without records whose fields are all blank.
    QList<QStringList> dataRows(bool firstRowIsHeader) const;
    // The same records as indexes for row(), for callers that walk a large file.
    QList<qsizetype> dataRowIndexes(bool firstRowIsHeader) const;

    QStringList headerNames(bool firstRowIsHeader) const;
    QList<qsizetype> blankHeaderIndexes(qsizetype columnCount) const;
    // 1-based record numbers, the header record being number 1.
    QList<qsizetype> mismatchedRowNumbers(bool firstRowIsHeader, qsizetype expectedCount) const;

    static QString delimiterName(QChar delimiter);
    // Records × 1000 + records with a non-blank field × 100 + the widest record's field count.
    static qsizetype delimiterScore(const QList<QStringList> &rows);
    // The records of `text` split at `delimiter`, unpadded. Throws TindleError (code 102) when
    // a quoted field is never closed.
    static QList<QStringList> parseRows(const QString &text, QChar delimiter);

    friend bool operator==(const CSVImportDocument &a, const CSVImportDocument &b);

private:
    qsizetype fieldBegin(qsizetype field) const { return field == 0 ? 0 : m_fieldEnd[field - 1]; }
    QString fieldText(qsizetype field) const;
    bool isBlankRow(qsizetype row) const;

    friend struct CSVDocumentBuilder;

    QByteArray m_text;                 // field texts back to back, UTF-8
    QList<qsizetype> m_fieldEnd;       // end offset in m_text of every field, in file order
    QList<qsizetype> m_rowFirstField;  // first field of every record, plus one past the last
    qsizetype m_columnCount = 0;
    QChar m_delimiter = QLatin1Char(',');
};
