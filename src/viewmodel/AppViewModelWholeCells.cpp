/*
 * Reads complete values from the database and puts them in place of texts that the page holds cut.
 * wholePageRows flattens rows into cell positions, wholePageCellTexts picks the cells that need a
 * read, and readWholeCell runs one query for each of these, one after another. The first read that
 * fails ends the whole request with nullopt, and readWholeCell has set the error message by then.
 */
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "sql/CellText.h"
#include "sql/RowLocator.h"
#include "sql/RowStatements.h"

#include <exception>

// Whole values of cells that a page holds only in part: read again, by the row's locator, when
// an editor or a copy needs all of it.

Task<std::optional<StoredValue>> AppViewModel::readWholeCell(RowEditOrigin origin, int column)
{
    const SidebarItem item = origin.item;
    // The column indexes both lists, the names for the query and the row for the locator, so it
    // has to lie within each.
    if (column < 0 || column >= origin.columns.size() || column >= origin.row.size()) {
        setErrorMessage(QStringLiteral("Cannot read the cell: table data changed. Reload the table and try again."));
        co_return std::nullopt;
    }
    // Loading the metadata may suspend. If the connection changes meanwhile, the row's values
    // would be looked up in a different database, hence the comparison after it.
    const quint64 epoch = m_connectionEpoch;
    if (item.kind == SidebarItem::Kind::table)
        co_await ensureEditableMetadata(item);
    if (m_connectionEpoch != epoch) {
        setErrorMessage(QStringLiteral("Cannot read the cell: table data changed. Reload the table and try again."));
        co_return std::nullopt;
    }

    const QList<ColumnInfo> structure = cachedStructure(item);
    // Indexes that are not cached count as none, which leaves the locator to work from the
    // structure and the row's values.
    const QList<IndexInfo> indexes = cachedIndexes(item).value_or(QList<IndexInfo>());
    const std::optional<RowLocator::Location> location = origin.exact
        ? RowLocator::locateRow(origin.columns, origin.row, indexes, structure, *origin.exact, true)
        : RowLocator::locateRow(origin.columns, origin.row, indexes, structure);
    if (!location) {
        setErrorMessage(
            QStringLiteral("Cannot read the cell: this row cannot be located exactly; reload the table and try again."));
        co_return std::nullopt;
    }

    // Two rows are asked for, so a locator that names several rows is told apart from one.
    const QString sql = RowStatements::wholeCell(item, origin.columns.at(column), location->conditions);
    // The job captures its own copy of the SQL text and returns its collector as the result, so it
    // shares no local variable with this coroutine.
    QFuture<ValueCollector> job = db().submit([service = &db(), sql] {
        ValueCollector collector;
        service->collectValues(sql, collector);
        return collector;
    });
    ValueCollector read;
    std::exception_ptr failure;
    try {
        read = co_await job;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setErrorMessage(describe(failure));
        co_return std::nullopt;
    }
    if (read.rows.isEmpty()) {
        setErrorMessage(QStringLiteral("Cannot read the cell: row not found. Reload the table and try again."));
        co_return std::nullopt;
    }
    // Exactly one row is accepted: none was reported above as not found, and two mean the
    // conditions do not single out the row, so either value might be the wrong one.
    if (read.rows.size() > 1 || read.rows.first().isEmpty()) {
        setErrorMessage(QStringLiteral("Cannot read the cell: several rows match the shown values."));
        co_return std::nullopt;
    }
    co_return read.rows.first().first();
}

Task<std::optional<QStringList>> AppViewModel::wholePageCellTexts(QList<std::pair<int, int>> cells)
{
    // The page as it is now: the reads below may outlast it.
    const std::optional<TableData> page = m_tableData;
    // The three lists run in parallel: entry i of each describes the same cell. Positions outside
    // the page are skipped, so asking for (0, 1) and (99, 0) on a page of 50 rows gives one text,
    // not two.
    QList<std::optional<RowEditOrigin>> origins;
    QStringList texts;
    QList<int> wholeColumns;
    for (const auto &[row, column] : cells) {
        if (!page || row < 0 || row >= page->rows.size() || column < 0 || column >= page->rows.at(row).size())
            continue;
        texts.append(page->rows.at(row).at(column));
        // Origins are gathered before the first read suspends, while the row numbers still refer
        // to this page. An entry without an origin keeps the page's text.
        origins.append(page->isCut(row, column) ? rowEditOrigin(row) : std::nullopt);
        wholeColumns.append(column);
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!origins.at(i))
            continue;
        const std::optional<StoredValue> value = co_await readWholeCell(*origins.at(i), wholeColumns.at(i));
        if (!value)
            co_return std::nullopt;
        texts[i] = CellText::fromStored(*value);
    }
    co_return texts;
}

Task<std::optional<QList<QStringList>>> AppViewModel::wholePageRows(QList<int> rowIndexes)
{
    const std::optional<TableData> page = m_tableData;
    QList<std::pair<int, int>> cells;
    QList<int> kept;
    for (const int row : rowIndexes) {
        if (!page || row < 0 || row >= page->rows.size())
            continue;
        // Remembers which rows passed the check, in the order asked for, because the flat list of
        // texts carries no row numbers. A row asked for twice is returned twice.
        kept.append(row);
        for (int column = 0; column < page->rows.at(row).size(); ++column)
            cells.append({row, column});
    }
    const std::optional<QStringList> texts = co_await wholePageCellTexts(cells);
    if (!texts)
        co_return std::nullopt;
    QList<QStringList> rows;
    qsizetype next = 0;
    for (const int row : kept) {
        // Each row takes as many texts as it gave cells. With two kept rows of 4 cells, the first
        // takes texts 0 to 3 and the second 4 to 7; a row without cells gives an empty list.
        const qsizetype width = page->rows.at(row).size();
        rows.append(texts->mid(next, width));
        next += width;
    }
    co_return rows;
}
