#include "sql/TablePageFetch.h"
#include "models/Utf8Text.h"

#include "sql/CellText.h"
#include "sql/SqlLiteral.h"
#include "sql/SqlText.h"
#include "models/CellKind.h"
#include "models/CSVTextDecoding.h"

namespace {

// The start of a text read up to cellByteLimit bytes, as the grid shows it.
struct PageText {
    QString text;
    std::optional<InexactCell> inexact;
};

// The length of the UTF-8 sequence a lead byte announces; 0 for a byte that leads nothing.
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

PageText pageText(const QByteArray &read)
{
    PageText cell;
    QByteArray bytes = read;
    bool cut = bytes.size() >= TablePageFetch::cellByteLimit;
    if (cut) {
        // The read may have stopped inside a sequence: drop its start rather than show it as
        // bytes that are not UTF-8.
        for (int back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto byte = static_cast<unsigned char>(bytes.at(bytes.size() - back));
            if ((byte & 0xC0) == 0x80)
                continue;
            if (sequenceLength(byte) > back)
                bytes.truncate(bytes.size() - back);
            break;
        }
    }
    const qsizetype nul = bytes.indexOf('\0');
    cell.text = textFromUtf8(QByteArrayView(bytes.constData(), nul < 0 ? bytes.size() : nul));
    // At most cellCharacterLimit characters, a surrogate pair counting once.
    qsizetype position = 0;
    for (int characters = 0; position < cell.text.size(); ++characters) {
        if (characters == TablePageFetch::cellCharacterLimit) {
            cell.text.truncate(position);
            cut = true;
            break;
        }
        position += cell.text.at(position).isHighSurrogate() && position + 1 < cell.text.size() ? 2 : 1;
    }
    const bool clean = nul < 0 && isValidUtf8(bytes.constData(), bytes.size());
    if (cut) {
        cell.inexact = InexactCell{false, true, QString()};
    } else if (!clean || cell.text == QLatin1String("NULL")) {
        QByteArray literal;
        SqlLiteral::appendText(literal, bytes.constData(), bytes.size());
        cell.inexact = InexactCell{false, false, QString::fromUtf8(literal)};
    }
    return cell;
}

} // namespace

QString TablePageFetch::sql() const
{
    QStringList columns;
    for (const ColumnInfo &column : cachedStructure)
        columns.append(column.field);
    return sql(columns, QString());
}

QString TablePageFetch::sql(const QStringList &columns, const QString &rowidName) const
{
    const bool sorted = sortColumn && !sortColumn->isEmpty();
    QString order;
    if (sorted)
        order = QStringLiteral(" ORDER BY ") + SqlText::quoteIdentifier(*sortColumn)
            + (sortAscending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));

    // The values are left without names of their own, so the sort and the filter still name
    // the table's columns, never these bounded values. A BLOB comes as a BLOB either way: its
    // bytes after a 00 byte when small, else the digits of its length (typeof() and length() of
    // a column read no content). substr() of an empty BLOB is NULL, so an empty text would read
    // as NULL without the coalesce.
    const QString kept = QString::number(keptBlobBytes);
    QStringList values;
    for (const QString &column : columns) {
        const QString q = SqlText::quoteIdentifier(column);
        values.append(QStringLiteral("CASE typeof(") + q + QStringLiteral(") WHEN 'text' THEN coalesce(CAST(substr(CAST(") + q
                      + QStringLiteral(" AS BLOB), 1, ") + QString::number(cellByteLimit)
                      + QStringLiteral(") AS TEXT), '') WHEN 'blob' THEN CASE WHEN length(") + q + QStringLiteral(") > ")
                      + kept + QStringLiteral(" THEN CAST(length(") + q + QStringLiteral(") AS BLOB) ELSE CAST(X'00' || ")
                      + q + QStringLiteral(" AS BLOB) END ELSE ") + q + QStringLiteral(" END"));
    }
    QString selectList = columns.isEmpty() ? QStringLiteral("*") : values.join(QStringLiteral(", "));
    if (!rowidName.isEmpty() && !columns.isEmpty())
        selectList = rowidName + QStringLiteral(", ") + selectList;

    const QString table = SqlText::qualifiedTableName(item.database, item.name);
    const QString where = SqlText::tableFilterWhereClause(filterText, quickFilterColumns, rules, joinMode);
    const QString limit = QStringLiteral(" LIMIT ") + QString::number(qint64(rowCount) + 1) + QStringLiteral(" OFFSET ")
        + QString::number(offset);
    if (sorted && !rowidName.isEmpty() && !columns.isEmpty()) {
        // The sort orders rowids only; the bounded values are made for the page's rows alone.
        return QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
            + rowidName + QStringLiteral(" IN (SELECT ") + rowidName + QStringLiteral(" FROM ") + table + where + order
            + limit + QStringLiteral(")") + order + QStringLiteral(", ") + rowidName;
    }
    return QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + table + where + order + limit;
}

QString TablePageFetch::columnNamesSQL() const
{
    return QStringLiteral("SELECT * FROM ") + SqlText::qualifiedTableName(item.database, item.name)
        + QStringLiteral(" LIMIT 0");
}

void TablePageFetch::fillRows(Result &result, const QList<QList<StoredValue>> &read) const
{
    const int first = result.rowidName.isEmpty() ? 0 : 1;
    result.returnedRows = read.size();
    const qsizetype kept = std::min<qsizetype>(read.size(), rowCount);
    result.rows.reserve(kept);
    result.inexactCells.reserve(kept);
    result.cellKinds.reserve(kept);
    if (!result.rowidName.isEmpty())
        result.rowids.reserve(kept);
    for (qsizetype r = 0; r < kept; ++r) {
        const QList<StoredValue> &values = read.at(r);
        if (!result.rowidName.isEmpty()) {
            if (values.value(0).type != StoredValue::Type::integer) {
                // A rowid that is no integer cannot name a row.
                result.rowids.clear();
                result.rowidName.clear();
            } else {
                result.rowids.append(values.at(0).integer);
            }
        }

        QStringList row;
        QHash<int, InexactCell> inexact;
        QByteArray kinds(values.size() - first, char(CellKind::null));
        row.reserve(values.size() - first);
        for (qsizetype i = first; i < values.size(); ++i) {
            const int column = int(i - first);
            const StoredValue &value = values.at(i);
            kinds[column] = char(CellKinds::of(value.type));
            if (value.type == StoredValue::Type::blob && !value.bytes.startsWith('\0')) {
                row.append(CellText::blobPlaceholder(value.bytes.toLongLong()));
                inexact.insert(column, InexactCell{true, false, QString()});
            } else if (value.type == StoredValue::Type::blob) {
                row.append(CellText::blobPlaceholder(value.bytes.size() - 1));
                QByteArray literal;
                SqlLiteral::appendBlob(literal, value.bytes.constData() + 1, value.bytes.size() - 1);
                inexact.insert(column, InexactCell{true, false, QString::fromLatin1(literal)});
            } else if (value.type == StoredValue::Type::text) {
                PageText text = pageText(value.bytes);
                row.append(std::move(text.text));
                if (text.inexact)
                    inexact.insert(column, *text.inexact);
            } else {
                row.append(CellText::fromStored(value));
            }
        }
        result.rows.append(std::move(row));
        result.inexactCells.append(std::move(inexact));
        CellKinds::appendShared(result.cellKinds, std::move(kinds));
    }
}
