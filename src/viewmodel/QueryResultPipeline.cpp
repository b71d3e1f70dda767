/*
 * Turns a query result and the pane's choices into the grid's contents, with refresh as the main
 * path. It picks the visible columns first, since their number bounds the page size, then orders
 * rows and kinds together, checks the stored page against the page count, cuts the page out and
 * builds display text for that page alone. The label functions work from plain counts and results,
 * but selectionScope reads the page, page size and columns out of the caches, so it needs those of
 * the latest refresh. Nothing is kept between calls.
 */
#include "viewmodel/QueryResultPipeline.h"

#include "viewmodel/AppViewModel.h"
#include "sql/Orderings.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace QueryResultPipeline {

namespace {

const QString nullCell = QStringLiteral("NULL");

// Reads the cell as the one-line form would be built, a piece at a time: a line break, a tab
// or a run of two or more white-space characters becomes one space, any other character stays.
class OneLineReader {
public:
    // Keeps a reference to the cell, not a copy, so the string must outlive the reader.
    explicit OneLineReader(const QString &cell) : m_cell(cell) {}

    bool atEnd() const { return m_position >= m_cell.size(); }

    // Appends the next piece to `out`.
    void readInto(QString &out)
    {
        // Reads a character without a bounds check, so callers test atEnd first.
        const QChar c = m_cell.at(m_position);
        if (!c.isSpace()) {
            out.append(c);
            ++m_position;
            return;
        }
        qsizetype end = m_position + 1;
        while (end < m_cell.size() && m_cell.at(end).isSpace())
            ++end;
        // A single plain space or no-break space is kept as it is, while "\r\n" or two spaces give
        // one space. Looking at the whole run first is what tells the two cases apart.
        if (end - m_position >= 2 || c == u'\n' || c == u'\r' || c == u'\t')
            out.append(u' ');
        else
            out.append(c);
        m_position = end;
    }

private:
    const QString &m_cell;
    qsizetype m_position = 0;
};

// Where each of the first `limit` user-perceived characters ends, as many as the text has.
QList<qsizetype> characterEnds(const QString &text, qsizetype limit)
{
    QList<qsizetype> ends;
    // Without combining marks, joiners or surrogates every unit is one character.
    const bool simple = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
    // The shortcut relies on text that OneLineReader has already flattened: a carriage return
    // followed by a line feed would count as one character, but neither is left by then.
    if (simple) {
        for (qsizetype i = 1; i <= std::min(limit, text.size()); ++i)
            ends.append(i);
        return ends;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (ends.size() < limit) {
        // The finder starts at 0 and returns the end of each cluster as an offset in UTF-16 units,
        // so "e", a combining acute and "x" give 2 and 3. It returns -1 once the text is used up.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        ends.append(next);
    }
    return ends;
}

// `values`, one for each row of the result, in the order the sorted column gives its rows; as
// they are when nothing sorts.
template <typename T>
QList<T> inSortedOrder(const QueryResult &result, const QList<T> &values, const std::optional<QString> &sortColumn,
                       bool ascending)
{
    // indexOf finds the first column of that name, and -1 for a name the result lacks, which then
    // counts as unsorted.
    const qsizetype column = sortColumn ? result.columns.indexOf(*sortColumn) : -1;
    if (column < 0 || values.isEmpty())
        return values;
    QList<T> sorted;
    sorted.reserve(result.rows.size());
    // The order is computed from the rows even when the values are kinds. A list shorter than the
    // rows yields default values for the missing positions, so the answer still has one entry per
    // row.
    for (const qsizetype position : Orderings::naturalRowOrder(result.rows, column, ascending))
        sorted.append(values.value(position));
    return sorted;
}

} // namespace

QList<QStringList> sortedRows(const QueryResult &result, const std::optional<QString> &sortColumn, bool ascending)
{
    return inSortedOrder(result, result.rows, sortColumn, ascending);
}

QList<QByteArray> sortedKinds(const QueryResult &result, const std::optional<QString> &sortColumn, bool ascending)
{
    return inSortedOrder(result, result.cellKinds, sortColumn, ascending);
}

int effectivePageSize(int pageSizeSetting, int visibleColumnCount)
{
    // The cell budget lowers the setting but the floor of 25 wins over both. With a setting of
    // 1000, 48 columns give 20000 / 48 = 416 rows; 1000 columns would give 20, which is raised to
    // 25.
    return std::min(std::max(pageSizeSetting, 25),
                    std::max(maximumVisibleResultCells / std::max(visibleColumnCount, 1), 25));
}

QList<int> visibleColumnIndexes(qsizetype columnCount, bool showAllColumns)
{
    // The window is a prefix of the result's columns, so its size alone identifies it;
    // selectionScope depends on that.
    const qsizetype shown =
        showAllColumns ? columnCount : std::min<qsizetype>(columnCount, compactWideResultColumnLimit);
    QList<int> indexes;
    indexes.reserve(shown);
    for (int i = 0; i < shown; ++i)
        indexes.append(i);
    return indexes;
}

QStringList visibleColumnNames(const QStringList &columns, const QList<int> &visibleColumns)
{
    QStringList names;
    for (const int position : visibleColumns)
        names.append(columns.value(position));
    return names;
}

QString displayText(const QString &cell)
{
    if (cell == nullCell)
        return cell;
    // One character more than is shown tells whether the text goes on; a second one makes the
    // end of the one before it certain (a mark may still join it).
    const qsizetype needed = maximumDisplayCharacters + 2;
    OneLineReader reader(cell);
    QString line;
    QList<qsizetype> ends;
    qsizetype wanted = needed;
    while (!reader.atEnd()) {
        // Counts UTF-16 units, not characters. A character takes at least one unit, so fewer than
        // 242 units can't hold the 242 characters wanted.
        while (!reader.atEnd() && line.size() < wanted)
            reader.readInto(line);
        // Counted again from the start of the line, because text added since the last round may
        // have extended what was its last cluster.
        ends = characterEnds(line, needed);
        if (ends.size() >= needed)
            break;
        // Long clusters: read on until enough characters are known.
        wanted = line.size() + needed;
    }
    // Getting here with 240 characters or fewer means the reader reached the end of the cell, so
    // the line is complete and needs no ellipsis.
    if (ends.size() <= maximumDisplayCharacters)
        return line;
    // Entry 239 is where the 240th character ends, so the cut falls between characters and does
    // not split a surrogate pair or a combining mark from its base.
    return line.left(ends.at(maximumDisplayCharacters - 1)) + QChar(0x2026);
}

QList<QStringList> displayRows(const QList<QStringList> &rows, const QList<int> &visibleColumns)
{
    QList<QStringList> shown;
    shown.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(visibleColumns.size());
        // A row shorter than the column list gets empty texts, which keeps the cells lined up with
        // visibleColumns.
        for (const int position : visibleColumns)
            cells.append(position < row.size() ? displayText(row.at(position)) : QString());
        shown.append(cells);
    }
    return shown;
}

int pageCount(qsizetype rowCount, int pageSize)
{
    const qsizetype size = std::max(pageSize, 1);
    // Rounds up: 250 rows at 100 a page give 349 / 100 = 3. No rows give 99 / 100 = 0, raised to
    // 1, so an empty result still has page 0.
    return int(std::max<qsizetype>(1, (rowCount + size - 1) / size));
}

int currentPage(int storedPage, int pageCount)
{
    // The lower bound is applied last, so a page count of 0 also gives page 0 and not -1.
    return std::max(0, std::min(storedPage, pageCount - 1));
}

Caches refresh(const std::optional<QueryResult> &result, const ViewState &view)
{
    Caches caches;
    if (!result || result->error || !result->isSelect)
        return caches;
    caches.visibleColumns = visibleColumnIndexes(result->columns.size(), view.showAllColumns);
    caches.pageSize = effectivePageSize(view.pageSizeSetting, int(caches.visibleColumns.size()));
    // One ordering for the rows and their kinds.
    const qsizetype sortAt = view.sortColumn ? result->columns.indexOf(*view.sortColumn) : -1;
    if (sortAt < 0) {
        // Kinds that cover only the first rows still line up here, because the order is unchanged.
        caches.displayedRows = result->rows;
        caches.displayedKinds = result->cellKinds;
    } else {
        caches.displayedRows.reserve(result->rows.size());
        for (const qsizetype position : Orderings::naturalRowOrder(result->rows, sortAt, view.sortAscending)) {
            caches.displayedRows.append(result->rows.at(position));
            if (position < result->cellKinds.size())
                caches.displayedKinds.append(result->cellKinds.at(position));
        }
        // Kinds for only some rows would slide onto the wrong ones: with 3 rows, 2 kinds and the
        // order 2, 0, 1, the kind of row 0 would land beside row 2. They are dropped altogether
        // instead.
        if (caches.displayedKinds.size() != caches.displayedRows.size())
            caches.displayedKinds.clear();
    }

    const qsizetype n = caches.displayedRows.size();
    const int pages = pageCount(n, caches.pageSize);
    // With 250 rows at 100 a page, a stored page of 5 asks for page 2. Columns and page size stay
    // set in the answer; the row and kind lists are empty.
    if (pages - 1 < view.page) {
        caches.movePageTo = pages - 1;
        caches.displayedRows.clear();
        caches.displayedKinds.clear();
        return caches;
    }
    // Pages past the end have returned above, so this only raises a negative stored page to 0.
    caches.page = currentPage(view.page, pages);
    // Widened before multiplying so that a large page times the page size can't overflow an int.
    // Page 2 of 250 rows at 100 runs from 200 up to, but not including, 250.
    const qsizetype lower = std::min<qsizetype>(n, qsizetype(caches.page) * caches.pageSize);
    const qsizetype upper = std::min<qsizetype>(n, lower + caches.pageSize);
    if (lower < upper) {
        caches.pagedRows = caches.displayedRows.mid(lower, upper - lower);
        caches.pagedKinds = caches.displayedKinds.mid(lower, upper - lower);
    }
    caches.pagedDisplayRows = displayRows(caches.pagedRows, caches.visibleColumns);
    return caches;
}

QString rangeLabel(qsizetype rowCount, int pageSize, int currentPage, qsizetype pagedRowCount)
{
    if (rowCount == 0)
        return QStringLiteral("Rows 0 - 0 of 0");
    const qsizetype start = qsizetype(pageSize) * currentPage;
    // Positions are shown counting from 1: page 2 at 100 rows a page with 50 rows on it reads
    // "Rows 201 - 250 of 250".
    return QStringLiteral("Rows %1 - %2 of %3")
        .arg(start + 1)
        .arg(std::min(rowCount, start + pagedRowCount))
        .arg(rowCount);
}

QString elapsedLabel(double executionSeconds)
{
    return QString::number(std::llround(executionSeconds * 1000)) + QStringLiteral(" ms");
}

std::optional<LimitNotice> limitNotice(const QueryResult &result)
{
    if (!result.autoAppliedLimit)
        return std::nullopt;
    const int limit = *result.autoAppliedLimit;
    // Fewer rows than the limit means the limit cut nothing off. Exactly as many rows count as
    // cut, since the result can't tell whether more exist.
    if (result.rows.size() < limit)
        return LimitNotice{QStringLiteral("Auto LIMIT %1 applied").arg(limit), false};
    return LimitNotice{QStringLiteral("Showing first %1 rows").arg(limit), true};
}

std::optional<QString> columnWindowLabel(qsizetype columnCount, bool showAllColumns)
{
    if (columnCount <= compactWideResultColumnLimit)
        return std::nullopt;
    if (showAllColumns)
        return QStringLiteral("All %1 cols \u00b7 Compact").arg(columnCount);
    return QStringLiteral("%1 / %2 cols \u00b7 Show All").arg(compactWideResultColumnLimit).arg(columnCount);
}

QString scrollResetKey(const QueryResult &result, int page)
{
    // 17 significant digits keep two different execution times apart as text, so a rerun with the
    // same columns and row count still changes the key if its time differs.
    return result.columns.join(u'|') + u':' + QString::number(result.rows.size()) + u':'
           + QString::number(result.executionTime, 'g', 17) + u':' + QString::number(page);
}

QString selectionScope(const std::optional<QueryResult> &result, const ViewState &view, const Caches &caches)
{
    if (!result)
        return QStringLiteral("none");
    // Uses the page the caches hold, not the stored one, so the key describes the rows on screen.
    // The "-" keeps an unsorted view apart from a sorted one whatever the column is called.
    return result->refreshID.toString() + u':' + view.sortColumn.value_or(QString()) + u':'
           + (view.sortColumn ? (view.sortAscending ? u'a' : u'd') : u'-') + u':' + QString::number(caches.page)
           + u':' + QString::number(caches.pageSize) + u':' + QString::number(caches.visibleColumns.size());
}

PaneState paneState(bool isRunningQuery, const std::optional<QueryResult> &result)
{
    if (isRunningQuery)
        return PaneState::running;
    if (!result)
        return PaneState::empty;
    if (result->error)
        return PaneState::error;
    // The rows state passes the same tests, a result without an error that is a select, by which
    // refresh decides to fill its caches.
    return result->isSelect ? PaneState::rows : PaneState::summary;
}

QString rowLimitDescription(const std::optional<QuerySafetyMode> &mode)
{
    if (mode && mode->kind == QuerySafetyMode::Kind::unlimited)
        return QStringLiteral("No LIMIT");
    if (mode && mode->kind == QuerySafetyMode::Kind::custom)
        return QStringLiteral("LIMIT %1").arg(mode->count);
    // Reached without a mode and for a mode that is neither unlimited nor custom.
    return QStringLiteral("LIMIT %1").arg(QueryModel::defaultQuerySafetyLimit());
}

QString appDefaultLimitItemTitle()
{
    return QStringLiteral("Use App Default (%1)").arg(QueryModel::defaultQuerySafetyLimit());
}

} // namespace QueryResultPipeline
