/*
 * Renders query results as CSV, JSON or INSERT statements, appending bytes to a buffer the caller
 * owns. The constructor prepares what depends on the columns; then begin, one append per row and
 * finish must follow in that order. The row count decides the separators and the row numbers in
 * errors, so each row has to be counted exactly once. Cells may come with their kinds and with
 * literals kept for values the display alters. INSERT output refuses what it cannot write
 * faithfully, while JSON writes the shown text and counts it.
 */
#include "sql/ExportWriter.h"
#include "models/Utf8Text.h"

#include "sql/SqlLiteral.h"
#include "sql/SqlText.h"
#include "models/CSVTextDecoding.h"
#include "sql/Orderings.h"

#include <algorithm>
#include <charconv>

namespace {

// Each field is quoted whatever it holds, so commas and line breaks in a cell need no test here.
void appendCSVField(QByteArray &out, QByteArrayView text)
{
    SqlLiteral::appendQuoted(out, text, '"');
}

// The escapes the platform's JSON writer uses: the slash included, control characters by name
// where JSON has one, else as \u00xx; everything else, non-ASCII too, stays as it is.
void appendJSONStringBody(QByteArray &out, QByteArrayView text)
{
    // Plain bytes are copied in runs rather than one by one. For a/b, the slash at index 1 flushes
    // "a", writes "\/" and moves the run's start to 2; the final append adds "b". The caller
    // writes the surrounding quotes.
    static constexpr char hex[] = "0123456789abcdef";
    // Read as unsigned, the bytes of non-ASCII characters are 0x80 and up and pass as plain; as
    // signed chars they could fall below 0x20 and be escaped.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    qsizetype plain = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/')
            continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '/': out.append("\\/", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0F]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out.append(text.data() + plain, size - plain);
}

void appendIndent(QByteArray &out, int level)
{
    out.append(qsizetype(2 * level), ' ');
}

// 'text' with apostrophes doubled; the exact text NULL is the keyword.
void appendValueLiteral(QByteArray &out, QByteArrayView text)
{
    if (text == QByteArrayView("NULL")) {
        out.append("NULL", 4);
        return;
    }
    SqlLiteral::appendText(out, text.data(), text.size());
}

QByteArrayView cellAt(std::span<const QByteArrayView> cells, qsizetype index)
{
    // A row shorter than the column list yields empty text for the missing cells, not NULL.
    return index < qsizetype(cells.size()) ? cells[size_t(index)] : QByteArrayView();
}

} // namespace

// ---- Errors ----

TindleError ExportWriter::noTableDataError()
{
    return TindleError(noTableDataCode, QStringLiteral("There is no table data to export."));
}

TindleError ExportWriter::insertTargetError()
{
    return TindleError(insertTargetCode, QStringLiteral("Select a table target before exporting INSERT statements."));
}

TindleError ExportWriter::noColumnsError()
{
    return TindleError(noColumnsCode, QStringLiteral("There are no columns available to export."));
}

TindleError ExportWriter::jsonEncodingError()
{
    return TindleError(jsonEncodingCode, QStringLiteral("Could not encode JSON export."));
}

TindleError ExportWriter::blobPlaceholderError(const QString &column, qint64 row, const QString &cell)
{
    // The row number is filled in first, then column and cell in one call, so a "%3" inside a
    // column name is not taken for a place marker. Rows are numbered from 1.
    return TindleError(blobPlaceholderCode,
                       QStringLiteral("Row %1 shows only the size of a BLOB in column %2 (%3). INSERT statements "
                                      "would store that text instead of the data; export the whole table to "
                                      "write BLOB values.")
                           .arg(row)
                           .arg(column, cell));
}

TindleError ExportWriter::shownInexactlyError(const QStringList &columns, const QList<qint64> &rows)
{
    // A handful of rows is enough to find them; the count says how many there are.
    constexpr qsizetype named = 10;
    // Twelve rows give the first ten numbers followed by "and 2 more". The list must hold at least
    // one row.
    QStringList numbers;
    for (qsizetype i = 0; i < rows.size() && i < named; ++i)
        numbers.append(QString::number(rows.at(i)));
    QString rowText = (rows.size() == 1 ? QStringLiteral("Row ") : QStringLiteral("Rows "))
        + numbers.join(QStringLiteral(", "));
    if (rows.size() > named)
        rowText += QStringLiteral(" and %1 more").arg(rows.size() - named);
    return TindleError(shownInexactlyCode,
                       rowText
                           + (rows.size() == 1 ? QStringLiteral(" holds") : QStringLiteral(" hold"))
                           + QStringLiteral(" text in %1 that holds a NUL byte or bytes that are not UTF-8, "
                                            "which the result shows changed, so the export would not write it as "
                                            "stored. Export the table from its Content mode to write these values "
                                            "as stored.")
                               .arg(columns.join(QStringLiteral(", "))));
}

bool ExportWriter::isBlobPlaceholder(QByteArrayView cell)
{
    static constexpr QByteArrayView head("<BLOB ");
    static constexpr QByteArrayView tail(" bytes>");
    // The size must exceed head and tail together, 13 characters, so at least one digit lies
    // between them; all_of would accept an empty middle. "<BLOB 12 bytes>" has 15 characters and
    // leaves "12".
    if (cell.size() <= head.size() + tail.size() || !cell.startsWith(head) || !cell.endsWith(tail))
        return false;
    const QByteArrayView digits = cell.sliced(head.size(), cell.size() - head.size() - tail.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- Writer ----

void ExportWriter::checkInsertTarget(QueryExportFormat format, const std::optional<SidebarItem> &insertTarget)
{
    // A view is refused like a missing target. The other formats ignore the target.
    if (format == QueryExportFormat::insertStatements
        && (!insertTarget || insertTarget->kind != SidebarItem::Kind::table))
        throw insertTargetError();
}

// These are defined here, where RealWriter is a complete type, as destroying the one held by
// m_reals requires.
ExportWriter::~ExportWriter() = default;
ExportWriter::ExportWriter(ExportWriter &&) noexcept = default;
ExportWriter &ExportWriter::operator=(ExportWriter &&) noexcept = default;

ExportWriter::ExportWriter(QueryExportFormat format, QStringList columns, std::optional<SidebarItem> insertTarget,
                           const QList<ColumnInfo> &targetColumns)
    : m_format(format), m_columns(std::move(columns)), m_insertTarget(std::move(insertTarget))
{
    switch (m_format) {
    case QueryExportFormat::csv:
        break;
    case QueryExportFormat::json:
        // Keys sit at level 2 because the row objects are at level 1 inside the array.
        m_jsonKeys = jsonKeys(m_columns, 2);
        break;
    case QueryExportFormat::insertStatements: {
        // This check has to come before the prefix is built, which dereferences the target.
        checkInsertTarget(m_format, m_insertTarget);
        // The engine computes a generated column's value and refuses one given to it; a hidden
        // column of a virtual table is its module's to fill.
        QStringList written;
        // m_written keeps positions in the original row, since the cells still arrive for all
        // columns: with the second of three columns generated, it holds 0 and 2. A column that
        // targetColumns does not know is kept.
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const std::optional<ColumnInfo> target = columnNamed(targetColumns, m_columns.at(i));
            if (target && !target->isInsertable())
                continue;
            m_written.push_back(i);
            written.append(m_columns.at(i));
        }
        if (written.isEmpty())
            throw noColumnsError();
        // The prefix is the same for each row, so it is quoted and encoded once.
        m_insertPrefix = (QStringLiteral("INSERT INTO ") + SqlText::quoteIdentifier(m_insertTarget->database)
                          + QLatin1Char('.') + SqlText::quoteIdentifier(m_insertTarget->name) + QStringLiteral(" (")
                          + SqlText::identifierList(written) + QStringLiteral(") VALUES ("))
                             .toUtf8();
        break;
    }
    }
}

std::vector<ExportWriter::JSONKey> ExportWriter::jsonKeys(const QStringList &columns, int indentLevel)
{
    // The row-object rule maps keys to cells; fed the column positions as cells, it tells which
    // column each key takes, later columns replacing earlier ones under the same key.
    QStringList positions;
    positions.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i)
        positions.append(QString::number(i));
    const QMap<QString, QString> keys = Orderings::uniqueColumnNames(columns, positions);

    std::vector<JSONKey> result;
    result.reserve(size_t(keys.size()));
    // QMap iterates in key order, so an object's keys come out sorted rather than in column order.
    // Each prefix already holds the indent, the escaped key and the quote that opens the value:
    // key a at level 2 becomes four spaces and "a" : ".
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        JSONKey key;
        appendIndent(key.prefix, indentLevel);
        key.prefix.append('"');
        appendJSONStringBody(key.prefix, it.key().toUtf8());
        key.prefix.append("\" : \"", 5);
        key.column = it.value().toInt();
        result.push_back(std::move(key));
    }
    return result;
}

void ExportWriter::appendJSONObject(QByteArray &out, const std::vector<JSONKey> &keys, int indentLevel,
                                    std::span<const QByteArrayView> cells, qint64 &notAsStored)
{
    // Values are written as JSON strings whatever their kind, since the key's prefix has opened
    // the quote. The opening brace's indent is written here, but the line break before it is the
    // caller's.
    appendIndent(out, indentLevel);
    out.append('{');
    if (keys.empty()) {
        // The platform writer leaves an empty line inside an empty container.
        out.append('\n');
    }
    bool first = true;
    for (const JSONKey &key : keys) {
        out.append(first ? "\n" : ",\n");
        first = false;
        out.append(key.prefix);
        const QByteArrayView cell = cellAt(cells, key.column);
        // Checking cell by cell keeps the whole document valid UTF-8 and confines the replacement
        // to the cells that need it.
        if (isValidUtf8(cell.data(), cell.size())) {
            appendJSONStringBody(out, cell);
        } else {
            // JSON holds Unicode text only: the bytes that are not UTF-8 become U+FFFD, as the
            // grid shows them, and the writer counts the value.
            appendJSONStringBody(out, textFromUtf8(cell).toUtf8());
            ++notAsStored;
        }
        out.append('"');
    }
    out.append('\n');
    appendIndent(out, indentLevel);
    out.append('}');
}

void ExportWriter::begin(QByteArray &out)
{
    switch (m_format) {
    case QueryExportFormat::csv:
        // The header has no line break after it. Each CSV row starts with one instead, so the
        // output does not end in an empty line.
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendCSVField(out, m_columns.at(i).toUtf8());
        }
        break;
    case QueryExportFormat::json:
        out.append('[');
        break;
    case QueryExportFormat::insertStatements:
        break;
    }
}

void ExportWriter::appendRow(QByteArray &out, std::span<const QByteArrayView> cells)
{
    switch (m_format) {
    case QueryExportFormat::csv:
        out.append('\n');
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendCSVField(out, cells[i]);
        }
        break;
    case QueryExportFormat::json:
        out.append(m_rowCount == 0 ? "\n" : ",\n");
        appendJSONObject(out, m_jsonKeys, 1, cells, m_notAsStored);
        break;
    case QueryExportFormat::insertStatements:
        // All written cells are examined before a byte is appended, so a refused row leaves the
        // buffer as it was. With no kinds here, a BLOB can be recognized only by its placeholder
        // text.
        for (const qsizetype i : m_written) {
            if (isBlobPlaceholder(cellAt(cells, i)))
                throw blobPlaceholderError(blobColumnName(i), m_rowCount + 1, QString::fromUtf8(cellAt(cells, i)));
        }
        beginLiteralRow(out);
        for (const qsizetype i : m_written) {
            // The first written column need not be column 0, so the comparison is with the front
            // of m_written. The constructor has made sure that list is not empty.
            if (i != m_written.front())
                out.append(literalSeparator());
            appendValueLiteral(out, cellAt(cells, i));
        }
        endLiteralRow(out);
        return; // endLiteralRow counted the row
    }
    ++m_rowCount;
}

void ExportWriter::appendRow(QByteArray &out, const QStringList &cells)
{
    const size_t count = size_t(cells.size());
    // m_scratch owns the encoded bytes and m_views points into them. The scratch list only grows,
    // so its slots are reused from row to row, while the views are set to the exact count so that
    // leftovers of a wider row are not written.
    if (m_scratch.size() < count)
        m_scratch.resize(count);
    m_views.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_scratch[i] = cells.at(qsizetype(i)).toUtf8();
        m_views[i] = m_scratch[i];
    }
    appendRow(out, std::span<const QByteArrayView>(m_views));
}

void ExportWriter::appendRow(QByteArray &out, const QStringList &cells, QByteArrayView kinds,
                             const QHash<int, InexactCell> *inexact)
{
    // CSV and JSON need the text or its original bytes, not SQL literals. For INSERT, a row
    // without kinds falls back to judging cells by their text.
    if (m_format != QueryExportFormat::insertStatements) {
        appendTextRow(out, cells, kinds, inexact);
        return;
    }
    if (kinds.isEmpty()) {
        appendRow(out, cells);
        return;
    }
    // A literal the page kept names the value better than its text; one of a value the page
    // only read the start of does not exist, and the caller hands the whole text instead.
    const auto keptLiteral = [inexact](qsizetype column) -> const QString * {
        // The result points into the caller's hash, so nothing is copied and the hash must outlive
        // the row. A cut value or an empty literal counts as not kept.
        if (!inexact)
            return nullptr;
        const auto found = inexact->constFind(int(column));
        return found != inexact->cend() && !found->isCut && !found->literal.isEmpty() ? &found->literal : nullptr;
    };
    // Every cell is checked before the statement starts, so a refused row leaves nothing behind.
    for (const qsizetype i : m_written) {
        const std::optional<CellKind> kind = CellKinds::at(kinds, i);
        const QString cell = cells.value(i);
        // A known kind overrules the look of the cell: text that happens to read "<BLOB 3 bytes>"
        // is written as text. A BLOB passes only if its literal was kept.
        const bool blob = kind ? *kind == CellKind::blob : isBlobPlaceholder(cell.toUtf8());
        if (blob && !keptLiteral(i))
            throw blobPlaceholderError(blobColumnName(i), m_rowCount + 1, cell);
    }
    beginLiteralRow(out);
    for (const qsizetype i : m_written) {
        if (i != m_written.front())
            out.append(literalSeparator());
        if (const QString *literal = keptLiteral(i))
            out.append(literal->toUtf8());
        else
            appendTypedLiteral(out, cells.value(i), CellKinds::at(kinds, i));
    }
    endLiteralRow(out);
}

void ExportWriter::refuseInexactTexts(const QList<QByteArray> &kinds, const QList<QHash<int, InexactCell>> &inexact) const
{
    // JSON is exempt because it writes such cells as shown and counts them. For the other formats
    // this has to run before the first row is written, as appending does not repeat the check.
    if (m_format == QueryExportFormat::json)
        return;
    std::vector<qsizetype> all;
    if (m_format == QueryExportFormat::csv) {
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            all.push_back(i);
    }
    // INSERT looks only at the columns it writes, so an altered text in a generated column does
    // not stop the export.
    const std::vector<qsizetype> &checked = m_format == QueryExportFormat::csv ? all : m_written;
    QList<qint64> rows;
    QStringList columns;
    for (qsizetype r = 0; r < kinds.size(); ++r) {
        bool refused = false;
        for (const qsizetype i : checked) {
            if (!CellKinds::isShownInexactly(kinds.at(r), i))
                continue;
            // A row beyond the end of the list gets a default entry, whose empty literal leads to
            // refusal. A complete literal lets the cell pass, since the row functions can write
            // the value from it.
            const InexactCell kept = r < inexact.size() ? inexact.at(r).value(int(i)) : InexactCell();
            if (!kept.isCut && !kept.literal.isEmpty())
                continue;
            refused = true;
            if (!columns.contains(blobColumnName(i)))
                columns.append(blobColumnName(i));
        }
        // A row is listed once however many of its cells are refused, and numbered from 1: indexes
        // 0 and 4 are reported as 1 and 5.
        if (refused)
            rows.append(r + 1);
    }
    if (!rows.isEmpty())
        throw shownInexactlyError(columns, rows);
}

void ExportWriter::appendTextRow(QByteArray &out, const QStringList &cells, QByteArrayView kinds,
                                 const QHash<int, InexactCell> *inexact)
{
    const size_t count = size_t(cells.size());
    if (m_scratch.size() < count)
        m_scratch.resize(count);
    m_views.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const int column = int(i);
        const auto kept = inexact ? inexact->constFind(column) : QHash<int, InexactCell>::const_iterator();
        std::optional<QByteArray> bytes;
        // The null test must come first, because without a hash the iterator belongs to no
        // container. BLOBs are left out, so CSV and JSON show their placeholder, and a cut literal
        // would give only part of the value.
        if (inexact && kept != inexact->cend() && !kept->isBlob && !kept->isCut)
            bytes = SqlLiteral::textBytes(kept->literal);
        if (bytes) {
            // These are the value's original bytes, which may hold NULs or invalid UTF-8. CSV
            // writes them as they are; for JSON, appendJSONObject replaces what is invalid and
            // counts the value there.
            m_scratch[i] = std::move(*bytes);
        } else {
            // The shown text encodes to valid UTF-8, so appendJSONObject does not count the same
            // cell a second time.
            m_scratch[i] = cells.at(column).toUtf8();
            // Only the shown text is known: JSON writes it and counts it (CSV refused the rows
            // before the first was written).
            if (m_format == QueryExportFormat::json && CellKinds::isShownInexactly(kinds, column))
                ++m_notAsStored;
        }
        m_views[i] = m_scratch[i];
    }
    appendRow(out, std::span<const QByteArrayView>(m_views));
}

QString ExportWriter::blobColumnName(qsizetype column) const
{
    // An unnamed column is called by its position from 1, so index 2 becomes column_3.
    return m_columns.at(column).isEmpty() ? QStringLiteral("column_%1").arg(column + 1) : m_columns.at(column);
}

void ExportWriter::appendTypedLiteral(QByteArray &out, const QString &cell, std::optional<CellKind> kind)
{
    const QByteArray utf8 = cell.toUtf8();
    // Without a kind, the text NULL has to stand for the SQL value; with the text kind, the same
    // four letters are written as a quoted string.
    if (!kind) {
        appendValueLiteral(out, utf8);
        return;
    }
    switch (*kind) {
    case CellKind::null:
        out.append("NULL", 4);
        return;
    case CellKind::integer: {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(utf8.constData(), utf8.constData() + utf8.size(), value);
        // The whole cell must parse. "12abc" stops early and a number beyond 64 bits reports an
        // error, and both are then written as quoted text instead of a changed number.
        if (error == std::errc() && end == utf8.constData() + utf8.size()) {
            SqlLiteral::appendInteger(out, value);
            return;
        }
        break;
    }
    case CellKind::real: {
        // The cell text is the shortest form that reads back as the same double; the writer
        // makes sure the engine reads the literal back as that double too.
        double value = 0;
        // from_chars also reads "inf", "-inf" and "nan", so these reach the RealWriter as well.
        const auto [end, error] = std::from_chars(utf8.constData(), utf8.constData() + utf8.size(), value);
        if (error == std::errc() && end == utf8.constData() + utf8.size()) {
            // Created at the first real and kept for later rows, so exports without reals do not
            // build one.
            if (!m_reals)
                m_reals = std::make_unique<SqlLiteral::RealWriter>();
            m_reals->append(out, value);
            return;
        }
        break;
    }
    case CellKind::text:
    case CellKind::blob:
        break;
    }
    SqlLiteral::appendText(out, utf8.constData(), utf8.size());
}

void ExportWriter::beginLiteralRow(QByteArray &out)
{
    // The break goes in front of a row, so the output does not end with one. This relies on
    // endLiteralRow having counted the row before; each begin needs its matching end.
    if (m_rowCount > 0)
        out.append('\n');
    out.append(m_insertPrefix);
}

void ExportWriter::endLiteralRow(QByteArray &out)
{
    out.append(");", 2);
    ++m_rowCount;
}

void ExportWriter::finish(QByteArray &out)
{
    // An empty result closes as "[", an empty line and "]", matching the empty container in
    // appendJSONObject. The other formats have no closing text.
    if (m_format == QueryExportFormat::json)
        out.append(m_rowCount == 0 ? "\n\n]" : "\n]");
}

QByteArray ExportWriter::jsonObject(const QStringList &columns, const QStringList &row)
{
    // The encoded cells must stay alive while the views point at them. Braces go at level 0 and
    // keys at level 1, as this object stands outside an array. The count is dropped: cells that
    // come from QString encode to valid UTF-8.
    std::vector<QByteArray> utf8;
    utf8.reserve(size_t(row.size()));
    for (const QString &cell : row)
        utf8.push_back(cell.toUtf8());
    const std::vector<QByteArrayView> views(utf8.begin(), utf8.end());
    QByteArray out;
    qint64 notAsStored = 0;
    appendJSONObject(out, jsonKeys(columns, 1), 0, views, notAsStored);
    return out;
}

QByteArray renderExportBytes(const QStringList &columns, const QList<QStringList> &rows, QueryExportFormat format,
                             const std::optional<SidebarItem> &insertTarget, const QList<QByteArray> &kinds,
                             const QList<QHash<int, InexactCell>> &inexact, const QList<ColumnInfo> &targetColumns,
                             qint64 *notAsStored)
{
    ExportWriter writer(format, columns, insertTarget, targetColumns);
    // Runs before any output is built, so a refusal reports all affected rows at once instead of
    // stopping at the first.
    writer.refuseInexactTexts(kinds, inexact);
    QByteArray out;
    writer.begin(out);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // kinds and inexact may be shorter than rows or empty; a row past their end is written as
        // one with nothing known about it.
        const QHash<int, InexactCell> *known = r < inexact.size() ? &inexact.at(r) : nullptr;
        writer.appendRow(out, rows.at(r), r < kinds.size() ? QByteArrayView(kinds.at(r)) : QByteArrayView(), known);
    }
    writer.finish(out);
    if (format == QueryExportFormat::json && !isValidUtf8(out.constData(), out.size()))
        throw ExportWriter::jsonEncodingError();
    // The caller may pass null when it does not want the count. It is set only on success, since
    // the errors above leave by exception.
    if (notAsStored)
        *notAsStored = writer.notAsStoredCount();
    return out;
}

QString renderExport(const QStringList &columns, const QList<QStringList> &rows, QueryExportFormat format,
                     const std::optional<SidebarItem> &insertTarget, const QList<QByteArray> &kinds,
                     const QList<QHash<int, InexactCell>> &inexact, const QList<ColumnInfo> &targetColumns)
{
    // The count of values not as stored is not requested here; a caller that needs it uses
    // renderExportBytes.
    return textFromUtf8(renderExportBytes(columns, rows, format, insertTarget, kinds, inexact, targetColumns));
}

QString ExportWriter::notAsStoredNote(qint64 count)
{
    // The note starts with a semicolon so it can be appended to a message: 1 gives "; 1 value is",
    // 3 gives "; 3 values are", and zero or less adds nothing.
    if (count <= 0)
        return QString();
    return (count == 1 ? QStringLiteral("; 1 value is") : QStringLiteral("; %1 values are").arg(count))
        + QStringLiteral(" not as stored (text with bytes that are not UTF-8, which JSON cannot hold, or known only "
                         "up to a NUL byte)");
}
