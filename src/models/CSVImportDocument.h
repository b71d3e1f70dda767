#pragma once

#include "models/CSVPackedOffsets.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// A parsed CSV file: its records, the delimiter they were split at and each record's own field
// count. Every record reads as padded with empty fields to `columnCount()`.
//
// Files of a million rows must fit comfortably, whatever their shape, so the document keeps no
// QString and no offset per field: the records lie back to back as UTF-8 in one buffer (the
// file's own buffer, compacted in place while parsing), the fields of a record joined by a byte
// that UTF-8 never uses. A packed index gives the end of every record and, for records of many
// fields, where every 16th field starts, so that any field is found in a few steps. Texts are
// made on demand. Copies share that storage.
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

    qsizetype rowCount() const { return m_recordEnd.size(); }
    QStringList row(qsizetype index) const;
    // Empty for a padded position.
    QString field(qsizetype row, qsizetype column) const;
    QList<QStringList> rawRows() const;

    qsizetype sourceColumnCount(qsizetype row) const;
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
    // Joins the fields of a record in the text: a byte that UTF-8 never uses.
    static constexpr char fieldSeparator = '\xFF';
    // Records of more fields than this keep where every such run of fields starts.
    static constexpr qsizetype fieldsPerCheckpoint = 16;

    struct RecordSpan {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    RecordSpan recordSpan(qsizetype row) const;
    bool isFieldless(qsizetype row) const;
    // The record's own fields, unpadded, in a list with room for `capacity`.
    QStringList recordFields(qsizetype row, qsizetype capacity) const;
    static QString fieldText(const char *data, qsizetype size);
    bool isBlankRow(qsizetype row) const;

    friend struct CSVDocumentBuilder;

    QByteArray m_text;                   // the records back to back, UTF-8, fields joined by the separator
    CSVPackedOffsets m_recordEnd;        // end offset in m_text of every record
    QByteArray m_checkpoints;            // per record of many fields: offsets, from the record's start, of
                                         // fields 16, 32, ..., each in the bytes the record's length needs
    CSVPackedOffsets m_checkpointEnd;    // end offset in m_checkpoints of every record's checkpoints
    QList<qsizetype> m_fieldlessRecords; // records given with no field at all (never read from a file)
    qsizetype m_columnCount = 0;
    QChar m_delimiter = QLatin1Char(',');
};
