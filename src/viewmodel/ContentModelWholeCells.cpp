/*
 * Fetches the full values of cells that the page holds cut short, and builds editor rows and
 * copies from them. readWholeCell reads one cell from the database; wholeRowEditOrigin and
 * wholePageCells call it for cut cells only, one after another, and stop at the first failure. The
 * copy functions reach it through wholePageCells. What a function needs of the page is taken
 * before its first wait, since the shown table may be replaced while a read runs. A failed read is
 * put on the workspace where it happens and then passed up as a failed Outcome.
 */
#include "viewmodel/ContentModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DatabaseService.h"
#include "models/CSVTextDecoding.h"
#include "models/CellEditorText.h"
#include "sql/CellText.h"
#include "sql/RowLocator.h"
#include "sql/SqlLiteral.h"
#include "sql/RowStatements.h"
#include "sql/SqlLiteral.h"

#include <exception>

namespace {

// The cell cannot be read whole: the workspace shows why, and so can whoever asked for it.
Outcome<StoredValue> unread(AppViewModel &model, const QString &error)
{
    model.setErrorMessage(error);
    return Outcome<StoredValue>::failed(error);
}

} // namespace

// Whole values of cells that a page holds only in part: read again, by the row's locator, when
// an editor or a copy needs all of it.

Task<Outcome<StoredValue>> ContentModel::readWholeCell(RowEditOrigin origin, int column)
{
    const SidebarItem item = origin.item;
    // The column must lie inside both lists, since the column names and the row's shown values are
    // separate lists.
    if (column < 0 || column >= origin.columns.size() || column >= origin.row.size()) {
        co_return unread(m_workspace, QStringLiteral("Cannot read the cell: table data changed. Reload the table and try again."));
    }
    // Noted before the wait and compared after it: if the epoch has moved on, the origin stems
    // from an earlier one and must not be looked up in the present one.
    const quint64 epoch = m_context.connectionEpoch();
    if (item.isTable())
        co_await m_workspace.structure().ensureEditableMetadata(item);
    if (m_context.connectionEpoch() != epoch) {
        co_return unread(m_workspace, QStringLiteral("Cannot read the cell: table data changed. Reload the table and try again."));
    }

    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);
    const std::optional<RowLocator::Location> location = locateOrigin(origin, structure, true).location;
    if (!location) {
        co_return unread(m_workspace, QStringLiteral(
                                    "Cannot read the cell: this row cannot be located exactly; reload the table and try again."));
    }

    // Two rows are asked for, so a locator that names several rows is told apart from one.
    const QString sql = RowStatements::wholeCell(item, origin.columns.at(column), location->conditions);
    // The job holds its own copy of the SQL and returns the collector by value, so it shares
    // nothing with this coroutine while that is suspended.
    QFuture<ValueCollector> job = m_context.db().submitJob([sql](DatabaseJob &job) {
        ValueCollector collector;
        job.collectValues(sql, collector);
        return collector;
    });
    const Settled<ValueCollector> settledRead = co_await settled(job);
    if (settledRead.failure) {
        co_return unread(m_workspace, describe(settledRead.failure));
    }
    const ValueCollector &read = settledRead.value;
    if (read.rows.isEmpty()) {
        co_return unread(m_workspace, QStringLiteral("Cannot read the cell: row not found. Reload the table and try again."));
    }
    // Two rows back means that the conditions fit more than one row, and taking the first could
    // show another row's value. The check for an empty row keeps the first().first() below valid.
    if (read.rows.size() > 1 || read.rows.first().isEmpty()) {
        co_return unread(m_workspace, QStringLiteral("Cannot read the cell: several rows match the shown values."));
    }
    co_return Outcome<StoredValue>::done(read.rows.first().first());
}

// Without exact, or without an entry for the column, the cell counts as held in full.
bool ContentModel::RowEditOrigin::isCut(int column) const
{
    return exact && exact->inexact.contains(column) && exact->inexact.value(column).isCut;
}

// Answers from two sources: notTextCells, which wholeRowEditOrigin fills after reading a cut cell,
// and the literal that the page keeps for a short one.
bool ContentModel::RowEditOrigin::isNotText(int column) const
{
    if (notTextCells.contains(column))
        return true;
    // The page keeps such a short text as its bytes in hex.
    if (!exact || !exact->inexact.contains(column))
        return false;
    const InexactCell cell = exact->inexact.value(column);
    // A cut cell is left out, as its bytes are not all known yet; wholeRowEditOrigin judges it
    // from the full value.
    return !cell.isBlob && !cell.isCut && SqlLiteral::namesTextOfRawBytes(cell.literal);
}

bool ContentModel::RowEditOrigin::isNull(int column) const
{
    return CellEditorText::isNull(row.value(column), CellKinds::at(kinds, column));
}

QString ContentModel::notTextMessage(const QString &column)
{
    return QStringLiteral("Cannot edit: the value of ") + column
        + QStringLiteral(" is not valid UTF-8 text (it holds a NUL byte or bytes a text field cannot show), so no "
                         "editor can change it without changing those bytes. Change it from a query tab with its "
                         "bytes in hex, as CAST(X'…' AS TEXT), or as a BLOB with X'…'.");
}

// Falls back to the page's text, which for a cut cell is only a part of it, so wholeRowEditOrigin
// has to have read the column before an editor relies on this.
QString ContentModel::RowEditOrigin::editorCell(int column) const
{
    return wholeCells.value(column, row.value(column));
}

QStringList ContentModel::RowEditOrigin::editorRow() const
{
    QStringList texts = row;
    for (auto it = wholeCells.cbegin(); it != wholeCells.cend(); ++it) {
        // The row keeps its length: a whole cell whose column lies outside it is ignored.
        if (it.key() >= 0 && it.key() < texts.size())
            texts[it.key()] = it.value();
    }
    return texts;
}

Task<Outcome<ContentModel::RowEditOrigin>> ContentModel::wholeRowEditOrigin(RowEditOrigin origin, QList<int> columns,
                                                                            bool refuseNotText)
{
    // No columns given stands for every column of the row.
    if (columns.isEmpty()) {
        for (int column = 0; column < origin.row.size(); ++column)
            columns.append(column);
    }
    for (const int column : std::as_const(columns)) {
        // Cells held in full cost no read, and those read before are not read again, so an origin
        // can be passed through here repeatedly with different columns.
        if (!origin.isCut(column) || origin.wholeCells.contains(column))
            continue;
        const Outcome<StoredValue> read = co_await readWholeCell(origin, column);
        if (!read.ok())
            co_return read.relayedAs<RowEditOrigin>();
        const StoredValue &value = read.value;
        // The page read text here: a BLOB now means the row changed since, and a text field
        // cannot hold a NUL or bytes that are not UTF-8, so an edit of it would lose them.
        if (value.type == StoredValue::Type::blob) {
            co_return unread(m_workspace, QStringLiteral("Cannot read the cell: table data changed. Reload the table and try again."))
                .relayedAs<RowEditOrigin>();
        }
        if (value.type == StoredValue::Type::text
            && (value.bytes.contains('\0') || !isValidUtf8(value.bytes.constData(), value.bytes.size()))) {
            // Either the whole call fails with the message, or the column is only marked, so that
            // isNotText reports it. A marked column gets no entry in wholeCells, and editorCell
            // goes on giving the page's text.
            if (refuseNotText)
                co_return unread(m_workspace, notTextMessage(origin.columns.value(column))).relayedAs<RowEditOrigin>();
            origin.notTextCells.insert(column);
            continue;
        }
        origin.wholeCells.insert(column, CellText::fromStored(value));
    }
    // The result is the filled-in copy; the caller's own origin is unchanged.
    co_return Outcome<RowEditOrigin>::done(std::move(origin));
}

// Gives one entry for each requested cell that lies on the page, in the order asked. Others are
// skipped, so the result can be shorter than the request: on a page of 3 rows and 2 columns,
// (1,0), (7,0), (2,1) give two entries.
Task<Outcome<QList<ContentModel::WholeCell>>> ContentModel::wholePageCells(QList<std::pair<int, int>> cells)
{
    // The page as it is now: the reads below may outlast it.
    const std::optional<TableData> page = m_tableData;
    // These three lists run in parallel by index and have to be appended to together.
    QList<std::optional<RowEditOrigin>> origins;
    QList<WholeCell> whole;
    QList<int> wholeColumns;
    for (const auto &[row, column] : cells) {
        if (!page || row < 0 || row >= page->rows.size() || column < 0 || column >= page->rows.at(row).size())
            continue;
        whole.append(WholeCell{page->rows.at(row).at(column), std::nullopt});
        // Origins are gathered for all cut cells before the first wait, because a bare row index
        // could name a different row once the table is replaced. A cell without an origin keeps
        // the page's text.
        origins.append(page->isCut(row, column) ? rowEditOrigin(row) : std::nullopt);
        wholeColumns.append(column);
    }
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (!origins.at(i))
            continue;
        const Outcome<StoredValue> value = co_await readWholeCell(*origins.at(i), wholeColumns.at(i));
        if (!value.ok())
            co_return value.relayedAs<QList<WholeCell>>();
        const StoredValue &stored = value.value;
        whole[i].text = CellText::fromStored(stored);
        // The text ends at a NUL and shows U+FFFD for bytes that are not UTF-8: whoever writes
        // the value takes its bytes from the literal instead.
        if (stored.type == StoredValue::Type::text
            && (stored.bytes.contains('\0') || !isValidUtf8(stored.bytes.constData(), stored.bytes.size()))) {
            QByteArray literal;
            SqlLiteral::appendText(literal, stored.bytes.constData(), stored.bytes.size());
            // Neither flag is set, as the value is now known in full and is text; only the literal
            // carries its exact bytes.
            whole[i].inexact = InexactCell{false, false, QString::fromLatin1(literal)};
        }
    }
    co_return Outcome<QList<WholeCell>>::done(whole);
}

// Keeps the texts alone and drops the literals, so it suits uses that do not write the values
// back.
Task<Outcome<QStringList>> ContentModel::wholePageCellTexts(QList<std::pair<int, int>> cells)
{
    const Outcome<QList<WholeCell>> whole = co_await wholePageCells(std::move(cells));
    if (!whole.ok())
        co_return whole.relayedAs<QStringList>();
    QStringList texts;
    texts.reserve(whole.value.size());
    for (const WholeCell &cell : whole.value)
        texts.append(cell.text);
    co_return Outcome<QStringList>::done(texts);
}

Task<Outcome<ContentModel::WholeRows>> ContentModel::wholePageRows(QList<int> rowIndexes)
{
    const std::optional<TableData> page = m_tableData;
    QList<std::pair<int, int>> cells;
    // Rows outside the page are dropped by the same test as in wholePageCells. The two must agree,
    // or the flat list of cells could not be split back into rows.
    QList<int> kept;
    for (const int row : rowIndexes) {
        if (!page || row < 0 || row >= page->rows.size())
            continue;
        kept.append(row);
        for (int column = 0; column < page->rows.at(row).size(); ++column)
            cells.append({row, column});
    }
    const Outcome<QList<WholeCell>> whole = co_await wholePageCells(cells);
    if (!whole.ok())
        co_return whole.relayedAs<WholeRows>();
    WholeRows rows;
    // Index of the current row's first cell in the flat list: with rows 3 wide, the first takes 0
    // to 2 and the second starts at 3.
    qsizetype next = 0;
    for (const int row : kept) {
        const qsizetype width = page->rows.at(row).size();
        QStringList texts;
        texts.reserve(width);
        QHash<int, InexactCell> inexact = page->inexactCells.value(row);
        for (int column = 0; column < width; ++column) {
            const WholeCell &cell = whole.value.at(next + column);
            texts.append(cell.text);
            // The page's entries are the starting point. A literal from the new read replaces the
            // entry, a cut cell that was read as proper text loses it because its text is now
            // complete, and entries of cells that were not cut stay.
            if (cell.inexact)
                inexact.insert(column, *cell.inexact);
            else if (page->isCut(row, column))
                inexact.remove(column);
        }
        rows.rows.append(std::move(texts));
        rows.inexact.append(std::move(inexact));
        next += width;
    }
    co_return Outcome<WholeRows>::done(rows);
}

Task<> ContentModel::copyPageCells(QList<std::pair<int, int>> cells)
{
    const Outcome<QStringList> texts = co_await wholePageCellTexts(std::move(cells));
    // A failure has already been shown by unread, so nothing more is reported here and nothing is
    // copied.
    if (texts.ok() && !texts.value.isEmpty())
        m_workspace.copyCells(texts.value);
}

Task<> ContentModel::copyPageRows(QList<int> rowIndexes,
                                  void (AppViewModel::*copy)(const QStringList &, const QList<QStringList> &))
{
    // Taken before the wait, so that the headers belong to the same page as the rows.
    const QStringList columns = m_tableData ? m_tableData->columns : QStringList();
    const Outcome<WholeRows> rows = co_await wholePageRows(std::move(rowIndexes));
    if (rows.ok() && !rows.value.rows.isEmpty())
        (m_workspace.*copy)(columns, rows.value.rows);
}

Task<> ContentModel::copyPageRowsAsText(QList<int> rowIndexes, QueryExportFormat format)
{
    const QStringList columns = m_tableData ? m_tableData->columns : QStringList();
    // Has to come before rowIndexes is moved into wholePageRows below, and before the wait, so
    // that the kinds describe the page the rows are taken from.
    const QList<QByteArray> kinds = m_tableData ? m_tableData->cellKindsOf(rowIndexes) : QList<QByteArray>();
    const Outcome<WholeRows> rows = co_await wholePageRows(std::move(rowIndexes));
    // The inexact entries go along with the texts, so the copy also has the literals of values
    // that their text does not show exactly.
    if (rows.ok() && !rows.value.rows.isEmpty())
        m_workspace.copyRowsAsText(format, columns, rows.value.rows, kinds, rows.value.inexact);
}
