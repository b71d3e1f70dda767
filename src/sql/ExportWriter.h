#pragma once

#include "models/CellKind.h"
#include "models/ColumnInfo.h"
#include "models/InexactCell.h"
#include "models/QueryExportFormat.h"
#include "models/SidebarItem.h"
#include "models/TindleError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace SqlLiteral {
class RealWriter;
}

// The one writer of the export text formats: CSV, JSON and INSERT statements. It appends UTF-8
// to a byte buffer row by row, so a table export can stream millions of rows into a file while
// the in-memory exports (results, copies) render the same text through renderExport.
//
// Lines are separated by one line feed and the text ends without one. Cells are texts in the
// application's cell-text form ("NULL" for SQL NULL, "<BLOB n bytes>" for a BLOB). INSERT
// statements also take each cell's kind where it is known (CellKind.h), so a value is written
// as what it is rather than as what its text reads like; the literal rows of a table export
// carry real typed values.
class ExportWriter {
public:
    static constexpr int noTableDataCode = 3;
    static constexpr int insertTargetCode = 4;
    static constexpr int noColumnsCode = 5;
    static constexpr int jsonEncodingCode = 6;
    static constexpr int blobPlaceholderCode = 7;
    static constexpr int shownInexactlyCode = 8;

    static TindleError noTableDataError();         // "There is no table data to export."
    static TindleError insertTargetError();        // "Select a table target before exporting INSERT statements."
    static TindleError noColumnsError();           // "There are no columns available to export."
    static TindleError jsonEncodingError();        // "Could not encode JSON export."
    // A cell that only names a BLOB's size would be stored as that text: such an INSERT is refused.
    static TindleError blobPlaceholderError(const QString &column, qint64 row, const QString &cell);
    // Cells that hold only the shown text of a value (CellKinds::shownInexactly) with nothing
    // kept of the stored bytes: `rows` counted from 1, ascending, `columns` by name.
    static TindleError shownInexactlyError(const QStringList &columns, const QList<qint64> &rows);

    // Throws insertTargetError for INSERT statements without a table target (checked first, so
    // a view fails with it even without columns), then noColumnsError without columns. The
    // other formats accept anything.
    //
    // `targetColumns` are the INSERT target's columns as the engine lists them: INSERT statements
    // leave out, name and value, every column that is one of the target's generated or hidden
    // columns (matched as the engine matches names), since the engine refuses a value for
    // those; a result column the target does not have stays in. With nothing left to write,
    // noColumnsError.
    ExportWriter(QueryExportFormat format, QStringList columns, std::optional<SidebarItem> insertTarget,
                 const QList<ColumnInfo> &targetColumns = {});
    ~ExportWriter();
    ExportWriter(ExportWriter &&) noexcept;
    ExportWriter &operator=(ExportWriter &&) noexcept;
    static void checkInsertTarget(QueryExportFormat format, const std::optional<SidebarItem> &insertTarget);

    QueryExportFormat format() const { return m_format; }
    const QStringList &columns() const { return m_columns; }
    qint64 rowCount() const { return m_rowCount; }
    // JSON only: the values written so far that are not what is stored, text with bytes that are
    // not UTF-8 (written with U+FFFD, as JSON holds Unicode text only) or a cell known only by
    // the text a result shows of it.
    qint64 notAsStoredCount() const { return m_notAsStored; }
    // What an outcome adds for such values: "; 2 values are not as stored (…)"; empty for none.
    static QString notAsStoredNote(qint64 count);

    // The text before the first row: the CSV header line or the opening of the JSON array.
    void begin(QByteArray &out);
    // One row of cell texts in the order of the columns given. CSV writes the row's own cells,
    // however many, byte for byte (a text's stored bytes, a NUL or bytes that are not UTF-8
    // included); JSON and INSERT take one value per column (INSERT: per column it names), the
    // empty text for a missing cell. JSON writes a NUL as \u0000 and bytes that are not UTF-8 as
    // U+FFFD, counting the value (notAsStoredCount). INSERT takes valid UTF-8, writes the exact
    // text NULL as the keyword and throws blobPlaceholderError for a BLOB's size text.
    void appendRow(QByteArray &out, std::span<const QByteArrayView> cells);
    void appendRow(QByteArray &out, const QStringList &cells);
    // As above, with the cells' kinds (one CellKind byte per column; a row without them, or a
    // byte naming no kind, falls back to the text rule above) and what a page knew of cells whose
    // text does not name the value (by column). INSERT then writes NULL only for SQL NULL, a
    // number unquoted as stored, a text quoted whatever it reads, and a value the page kept a
    // literal of by that literal; a BLOB known only by its size is refused as above. CSV and
    // JSON write a text the page kept the bytes of as those bytes (JSON as appendRow says), other
    // cells by their texts; JSON counts a cell marked shown inexactly (notAsStoredCount).
    void appendRow(QByteArray &out, const QStringList &cells, QByteArrayView kinds,
                   const QHash<int, InexactCell> *inexact = nullptr);
    // INSERT and CSV, which write every value as stored: throws shownInexactlyError, naming every
    // such row, when a cell (for INSERT, of a column the statements name) is text its kind marks
    // as shown inexactly and its row's entry keeps no literal of it. Rows, kinds and entries run
    // parallel, as renderExport takes them. JSON counts such cells instead.
    void refuseInexactTexts(const QList<QByteArray> &kinds, const QList<QHash<int, InexactCell>> &inexact) const;
    // INSERT only: one statement whose values the caller appends between these two calls as
    // ready SQL literals, separated by literalSeparator(), one for each column it names.
    void beginLiteralRow(QByteArray &out);
    void endLiteralRow(QByteArray &out);
    static QByteArrayView literalSeparator() { return ", "; }
    // The text after the last row.
    void finish(QByteArray &out);

    // One row as a single JSON object at the top level, keys as in the JSON export.
    static QByteArray jsonObject(const QStringList &columns, const QStringList &row);

    // Whether a cell text is exactly the placeholder a BLOB is shown as.
    static bool isBlobPlaceholder(QByteArrayView cell);

private:
    struct JSONKey {
        QByteArray prefix; // indentation, the quoted key and " : \""
        int column = 0;    // the column whose cell the key takes
    };

    static std::vector<JSONKey> jsonKeys(const QStringList &columns, int indentLevel);
    void appendTypedLiteral(QByteArray &out, const QString &cell, std::optional<CellKind> kind);
    void appendTextRow(QByteArray &out, const QStringList &cells, QByteArrayView kinds,
                       const QHash<int, InexactCell> *inexact);
    // The column a refused BLOB cell is named by: its name, or column_<n> for an unnamed one.
    QString blobColumnName(qsizetype column) const;
    // Bytes that are not UTF-8 are written as U+FFFD, each such value counted in `notAsStored`.
    static void appendJSONObject(QByteArray &out, const std::vector<JSONKey> &keys, int indentLevel,
                                 std::span<const QByteArrayView> cells, qint64 &notAsStored);

    QueryExportFormat m_format;
    QStringList m_columns;
    std::optional<SidebarItem> m_insertTarget;
    qint64 m_rowCount = 0;
    qint64 m_notAsStored = 0;
    QByteArray m_insertPrefix;       // "INSERT INTO `db`.`t` (`a`, `b`) VALUES ("
    std::vector<qsizetype> m_written; // INSERT: the positions of the columns the statements name
    std::vector<JSONKey> m_jsonKeys; // sorted by key
    std::vector<QByteArray> m_scratch;
    std::vector<QByteArrayView> m_views;
    std::unique_ptr<SqlLiteral::RealWriter> m_reals; // made for the first REAL an INSERT writes
};

// The whole export of rows held in memory, as the bytes a file receives: CSV writes a text the
// page kept the bytes of as those bytes, which need not be UTF-8. `notAsStored`, when given,
// receives the writer's notAsStoredCount.
QByteArray renderExportBytes(const QStringList &columns, const QList<QStringList> &rows, QueryExportFormat format,
                             const std::optional<SidebarItem> &insertTarget, const QList<QByteArray> &kinds = {},
                             const QList<QHash<int, InexactCell>> &inexact = {},
                             const QList<ColumnInfo> &targetColumns = {}, qint64 *notAsStored = nullptr);

// The whole export text of rows held in memory. Throws the writer's errors; for JSON also
// jsonEncodingError when the text does not read back as UTF-8. `kinds` and `inexact` run
// parallel to the rows (or are shorter) and serve INSERT statements as appendRow describes;
// `targetColumns` leaves the target's generated and hidden columns out, as the writer does.
QString renderExport(const QStringList &columns, const QList<QStringList> &rows, QueryExportFormat format,
                     const std::optional<SidebarItem> &insertTarget, const QList<QByteArray> &kinds = {},
                     const QList<QHash<int, InexactCell>> &inexact = {},
                     const QList<ColumnInfo> &targetColumns = {});
