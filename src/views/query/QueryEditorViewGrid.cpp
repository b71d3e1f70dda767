// The query result grid's actions: editing a proven result in place, the inspector fallback and
// the copies. Every action reads the stored cells of the page, never the shown texts.

#include "views/query/QueryEditorView.h"

#include "models/CellEditorText.h"
#include "sql/ValueValidator.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/CellEditorChoice.h"
#include "views/common/CellRectangleText.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/KeyUpdateQuestion.h"
#include "views/common/Prompter.h"
#include "views/common/RowEditorSheet.h"

#include <QApplication>
#include <QHash>

#include <algorithm>
#include <exception>

namespace {

// The entry of `editable` for the result column named `name`, where the result may write it.
std::optional<ColumnInfo> editableNamed(const QList<ColumnInfo> &editable, const QString &name)
{
    // The name must match exactly, case included, and the first match is returned as a copy, so it
    // does not depend on the list staying alive.
    const auto found
        = std::find_if(editable.cbegin(), editable.cend(), [&](const ColumnInfo &c) { return c.field == name; });
    return found == editable.cend() ? std::nullopt : std::optional<ColumnInfo>(*found);
}

} // namespace

// No tab and a tab without a result both give an empty answer. Callers get a copy, so a result
// that arrives while they wait does not change the one they work on.
std::optional<QueryResult> QueryEditorView::selectedResult() const
{
    const std::optional<QueryTab> tab = selectedTab();
    return tab ? tab->result : std::nullopt;
}

// Turns a grid column into its position in the result, which differ once columns are hidden. With
// visible columns {0, 2}, grid column 1 is result column 2, and grid column 2 gives nothing. Cells
// and column names must be indexed by this answer, never by the grid column.
std::optional<int> QueryEditorView::resultColumn(int column) const
{
    if (column < 0 || column >= m_caches.visibleColumns.size())
        return std::nullopt;
    return m_caches.visibleColumns.at(column);
}

// The row is a position on the current page, not in the whole result. A row that is no longer on
// the page gives nothing, which callers treat as a reason to stop.
std::optional<QStringList> QueryEditorView::pagedRow(int row) const
{
    if (row < 0 || row >= m_caches.pagedRows.size())
        return std::nullopt;
    return m_caches.pagedRows.at(row);
}

// Rows outside the page are dropped rather than padded: on a page of three rows, {0, 7, 2} gives
// rows 0 and 2. The given order and any repeats are kept.
QList<QStringList> QueryEditorView::pagedRows(const QList<int> &rows) const
{
    QList<QStringList> taken;
    for (int row : rows) {
        if (const std::optional<QStringList> cells = pagedRow(row))
            taken.append(*cells);
    }
    return taken;
}

QList<QByteArray> QueryEditorView::pagedKinds(const QList<int> &rows) const
{
    QList<QByteArray> taken;
    for (int row : rows) {
        // The bound is that of pagedRows, not of pagedKinds, so both lists drop the same rows and
        // stay aligned. A row without stored kinds adds an empty entry instead of shifting the
        // later ones.
        if (row >= 0 && row < m_caches.pagedRows.size())
            taken.append(m_caches.pagedKinds.value(row));
    }
    return taken;
}

// Proven once per result, when it arrives: the external-editor rule must answer at once.
Task<> QueryEditorView::proveSource(QueryResult result)
{
    const QUuid refreshID = result.refreshID;
    // A proof that could not end (its workspace went) proves nothing.
    Task<std::optional<ResultSource>> proving = m_vm->query().resultEdits().queryResultSource(result);
    // A failure comes back as a value here instead of ending the coroutine, so the lines below
    // still run and clear m_source.
    const Settled<std::optional<ResultSource>> proven = co_await settled(std::move(proving));
    // A newer result may have started its own proof during the wait. Its identifier is then the
    // expected one, and this late answer is dropped rather than attached to the wrong result.
    if (m_provingRefreshID == refreshID)
        m_source = proven.failure ? std::nullopt : proven.value;
}

Task<> QueryEditorView::saveInlineCellEdit(int row, int column, QString text)
{
    Task<std::optional<EditContext>> preparing = editContext(row);
    const std::optional<EditContext> context = co_await preparing;
    if (!context)
        co_return;
    const auto &[result, cells] = *context;
    const std::optional<int> position = resultColumn(column);
    if (!position || *position >= result.columns.size())
        co_return;
    const QString name = result.columns.at(*position);
    const QList<ColumnInfo> editable = m_vm->query().resultEdits().editableResultColumns(result.columns, *m_source);
    // A column the result may not write ends the edit quietly; unlike the cell editor, the inline
    // path does not open the inspector for it.
    if (std::none_of(editable.cbegin(), editable.cend(), [&](const ColumnInfo &c) { return c.field == name; }))
        co_return;
    const QByteArray kinds = m_caches.pagedKinds.value(row);
    // Unchanged as shown, or as the editor started from it (SQL NULL an empty field).
    if (cells.value(*position) == text || CellEditorText::of(cells.value(*position), CellKinds::at(kinds, *position)) == text)
        co_return;
    // The save takes a value for each editable field, not just the edited one. The others keep the
    // text an editor would start from, so writeResultRow finds only the typed field changed.
    QMap<QString, QString> values = CellEditorText::rowValues(result.columns, cells, kinds, editable);
    values.insert(name, text);
    Task<Outcome<>> writing = writeResultRow(result, cells, values);
    co_await writing;
}

// The row an edit starts from, once the result's source is settled: none when the row is gone,
// the result changed meanwhile, or nothing proves a source (the inspector opens then).
Task<std::optional<QueryEditorView::EditContext>> QueryEditorView::editContext(int row)
{
    // Result and row are both taken before the wait, so they belong together even if the page
    // turns while the proof is running.
    const std::optional<QueryResult> result = selectedResult();
    const std::optional<QStringList> cells = pagedRow(row);
    if (!result || !cells)
        co_return std::nullopt;
    Task<bool> settling = sourceSettled(result->refreshID);
    if (!co_await settling)
        co_return std::nullopt;
    if (!m_source) {
        inspectResultRow(row);
        co_return std::nullopt;
    }
    // A returned context also tells the caller that m_source is set, and callers dereference it
    // without a check of their own. Keep that promise if another way out is added.
    co_return EditContext{*result, *cells};
}

Task<bool> QueryEditorView::sourceSettled(QUuid refreshID)
{
    if (!m_sourceProof.isFinished()) {
        // The wait is on a local copy of the future, because the member can be replaced by the
        // proof of a newer result meanwhile. The comparison below then answers false.
        QFuture<void> proving = m_sourceProof;
        co_await proving;
    }
    // The result changed while its source was being proven: the action named the old one.
    const std::optional<QueryResult> now = selectedResult();
    co_return now && now->refreshID == refreshID;
}

// All arguments are taken by value, since the question and the write both suspend and the caller's
// own copies may be gone by then.
Task<Outcome<>> QueryEditorView::writeResultRow(QueryResult result, QStringList row, QMap<QString, QString> values)
{
    // The columns the save changes, as the update decides it: the question names what their
    // new values reach, and cancelled, nothing is written.
    if (m_source) {
        // The row is looked up by its cells because a page position says nothing about its place
        // in the unsorted result, which is what cellKind needs.
        const qsizetype index = result.rows.indexOf(row);
        QStringList changed;
        for (const ColumnInfo &column : m_vm->query().resultEdits().editableResultColumns(result.columns, *m_source)) {
            // A field can be shown at more than one position, and its old text is read from the
            // first. A field that is not shown, or lies beyond the row's cells, is left out of the
            // question.
            const QList<qsizetype> shownAt = m_source->positions(result.columns, column.field);
            if (shownAt.isEmpty() || shownAt.first() >= row.size())
                continue;
            const QString oldText
                = CellEditorText::of(row.at(shownAt.first()), result.cellKind(int(index), int(shownAt.first())));
            // A field missing from the values falls back to its old text and so counts as
            // unchanged. With old text "Ann", a value of "Bob" lists the field, while "Ann" or no
            // entry does not.
            if (values.value(column.field, oldText) != oldText)
                changed.append(column.field);
        }
        // Over the editor sheet when one is open.
        QWidget *modal = QApplication::activeModalWidget();
        // The view model can be destroyed while the question is open. The guarded pointer turns
        // null then, and the check after the answer stops the save before it is used.
        const QPointer<AppViewModel> vm = m_vm;
        Task<bool> asking = KeyUpdateQuestion::confirm(modal ? modal : this, vm, m_source->item, changed);
        // A refusal returns notRun rather than a failure, so the caller can tell a cancelled save
        // from one that went wrong.
        if (!co_await asking) {
            refreshResults();
            co_return Outcome<>::notRun();
        }
        if (!vm)
            co_return Outcome<>::sessionClosed();
    }
    // The old cells travel with the new values, so the update knows which row it starts from as
    // well as what to write.
    Task<Outcome<>> writing = m_vm->query().resultEdits().updateQueryResultRow(result, result.columns, row, values);
    const Outcome<> written = co_await writing;
    if (!written.ok())
        refreshResults();
    co_return written;
}

Task<> QueryEditorView::openResultCellEditor(int row, int column)
{
    Task<std::optional<EditContext>> preparing = editContext(row);
    const std::optional<EditContext> context = co_await preparing;
    if (!context)
        co_return;
    const auto &[result, cells] = *context;
    const std::optional<int> position = resultColumn(column);
    // The position is checked against both the names and the cells, as each is read with at()
    // below, which must not go out of range.
    if (!position || *position >= result.columns.size() || *position >= cells.size())
        co_return;
    const QList<ColumnInfo> editable = m_vm->query().resultEdits().editableResultColumns(result.columns, *m_source);
    const std::optional<ColumnInfo> found = editableNamed(editable, result.columns.at(*position));
    // When the column or the row cannot be edited, the inspector opens instead, so the action
    // still shows the cell's content.
    if (!found || !m_vm->query().resultEdits().canEditQueryResult(cells, result.columns, *m_source)) {
        inspectResultRow(row);
        co_return;
    }
    const ColumnInfo info = *found;
    const QString cell = cells.at(*position);
    const QByteArray kinds = m_caches.pagedKinds.value(row);
    const std::optional<CellKind> kind = CellKinds::at(kinds, *position);
    // The save callback owns copies of the result, cells and kinds, because this coroutine's
    // locals are gone once it ends while the sheet may still be open. Its outcome goes back to the
    // sheet.
    auto *sheet = new FocusedCellEditorSheet(
        m_vm, QStringLiteral("Edit ") + info.field, info.type, info, CellEditorText::of(cell, kind),
        [this, result = result, cells = cells, kinds, editable, field = info.field](QString value) {
            QMap<QString, QString> values = CellEditorText::rowValues(result.columns, cells, kinds, editable);
            values.insert(field, value);
            return writeResultRow(result, cells, values);
        },
        this);
    // NULL and an empty string both start as an empty field, so the sheet has to be told
    // separately which of them it shows.
    sheet->setShowsNull(CellEditorText::isNull(cell, kind));
    Prompter::current().presentSheet(sheet);
}

Task<> QueryEditorView::openResultRowEditor(int row, std::optional<int> column)
{
    Task<std::optional<EditContext>> preparing = editContext(row);
    const std::optional<EditContext> context = co_await preparing;
    if (!context)
        co_return;
    const auto &[result, cells] = *context;
    const QList<ColumnInfo> editable = m_vm->query().resultEdits().editableResultColumns(result.columns, *m_source);
    // The whole row needs at least one editable column and must itself be editable, else the
    // inspector takes over.
    if (editable.isEmpty() || !m_vm->query().resultEdits().canEditQueryResult(cells, result.columns, *m_source)) {
        inspectResultRow(row);
        co_return;
    }
    std::optional<QString> scrollField;
    // The column only decides which field the sheet scrolls to. Without one, or with one that is
    // no longer visible, the sheet opens without a field to scroll to.
    if (const std::optional<int> position = column ? resultColumn(*column) : std::nullopt;
        position && *position < result.columns.size())
        scrollField = result.columns.at(*position);
    const QByteArray kinds = m_caches.pagedKinds.value(row);
    RowEditorSheet::Options options;
    // The row values are plain texts that cannot mark NULL, so the fields holding it are passed
    // beside them.
    options.nullFields = CellEditorText::nullFields(result.columns, cells, kinds, editable);
    auto *sheet = new RowEditorSheet(
        m_vm, QStringLiteral("Edit Row"), QStringLiteral("Update the selected query result row in the current table."),
        QStringLiteral("Save Changes"), editable, CellEditorText::rowValues(result.columns, cells, kinds, editable),
        scrollField, [editable](const QMap<QString, QString> &values) { return ValueValidator::validateRowValues(values, editable); },
        [this, result = result, cells = cells](QMap<QString, QString> values) {
            return writeResultRow(result, cells, values);
        },
        options, this);
    Prompter::current().presentSheet(sheet);
}

// Answers at once and never waits for a proof. While no source is proven there is no editable
// column to pass, and the choice rests on whether the grid shows the cell whole.
bool QueryEditorView::usesExternalCellEditor(int row, int column) const
{
    const std::optional<QStringList> cells = pagedRow(row);
    const std::optional<int> position = resultColumn(column);
    if (!cells || !position || *position >= cells->size())
        return false;
    const QString raw = cells->at(*position);
    // Display rows are indexed by grid column, raw cells by result position. With visible columns
    // {0, 2}, grid column 1 compares display text 1 with raw cell 2. A missing display text counts
    // as shown whole.
    const bool shownWhole = m_caches.pagedDisplayRows.value(row).value(column, raw) == raw;
    const std::optional<QueryResult> result = selectedResult();
    std::optional<ColumnInfo> editable;
    if (m_source && result && *position < result->columns.size())
        editable = editableNamed(m_vm->query().resultEdits().editableResultColumns(result->columns, *m_source), result->columns.at(*position));
    return CellEditorChoice::opensEditor(shownWhole, editable);
}

void QueryEditorView::inspectResultRow(int row)
{
    const std::optional<QStringList> cells = pagedRow(row);
    if (!cells)
        return;
    // The row is kept as a copy, so the inspected cells stay the same when the page changes. Both
    // fields are set before the signal, so a listener reads the new row.
    m_inspectedRow = *cells;
    m_inspectedKinds = pagedKinds({row}).value(0);
    emit rowInspectionRequested();
}

void QueryEditorView::copyResultCell(int row, int column)
{
    const std::optional<QStringList> cells = pagedRow(row);
    const std::optional<int> position = resultColumn(column);
    if (!cells || !position || *position >= cells->size())
        return;
    m_vm->copyCellText(cells->at(*position), 1);
}

void QueryEditorView::copyResultCells(const QList<int> &rows, int column)
{
    const std::optional<int> position = resultColumn(column);
    if (!position)
        return;
    QStringList texts;
    // Rows too short to have the column are skipped, and if no text remains no copy is made.
    for (const QStringList &cells : pagedRows(rows)) {
        if (*position < cells.size())
            texts.append(cells.at(*position));
    }
    if (!texts.isEmpty())
        m_vm->copyCells(texts);
}

void QueryEditorView::copySelectedResultCells(const QList<CellCoordinate> &cells)
{
    // Keys are grid coordinates, so the copied rectangle follows the layout on screen. A cell
    // named twice is kept once: (0, 1), (0, 1) and (2, 1) give a count of 2.
    QHash<std::pair<int, int>, QString> kept;
    for (const CellCoordinate &cell : cells) {
        const std::optional<QStringList> row = pagedRow(cell.row);
        const std::optional<int> position = resultColumn(cell.col);
        if (row && position && *position < row->size())
            kept.insert({cell.row, cell.col}, row->at(*position));
    }
    if (kept.isEmpty())
        return;
    m_vm->copyCellText(CellRectangleText::tabSeparated(kept), int(kept.size()));
}

// The copy method is passed in, so each copy of this form shares the same row checks. Rows go out
// with all the result's columns, including those hidden in the grid.
void QueryEditorView::copyResultRows(const QList<int> &rows,
                                     void (AppViewModel::*copy)(const QStringList &, const QList<QStringList> &))
{
    const std::optional<QueryResult> result = selectedResult();
    const QList<QStringList> taken = pagedRows(rows);
    if (result && !taken.isEmpty())
        (m_vm->*copy)(result->columns, taken);
}

void QueryEditorView::copyResultRowsAsText(const QList<int> &rows, QueryExportFormat format)
{
    const std::optional<QueryResult> result = selectedResult();
    const QList<QStringList> taken = pagedRows(rows);
    // Both lists are built from the same row numbers and drop the same ones, so each row keeps its
    // own kinds.
    if (result && !taken.isEmpty())
        m_vm->copyRowsAsText(format, result->columns, taken, pagedKinds(rows), {});
}

Task<> QueryEditorView::copyResultRowsAsInsert(QList<int> rows)
{
    const std::optional<QueryResult> result = selectedResult();
    // Rows and kinds are taken before the wait, as the page may turn during it. If the result
    // itself changes, nothing is copied.
    const QList<QStringList> taken = pagedRows(rows);
    const QList<QByteArray> kinds = pagedKinds(rows);
    if (!result || taken.isEmpty())
        co_return;
    Task<bool> settling = sourceSettled(result->refreshID);
    if (!co_await settling)
        co_return;
    // The target is the result's own single source table, never a guess from the sidebar.
    Task<Outcome<>> copying = m_vm->copyRowsAsInsert(result->columns, taken, insertTargetItem(), kinds);
    const Outcome<> copied = co_await copying;
    // Only a real failure is reported; other outcomes that are not a success end without a
    // message.
    if (copied.kind == OutcomeKind::failed)
        showExportError(copied.error);
}

void QueryEditorView::showExportError(const QString &message)
{
    // The message is stored before the signal, so a listener to exportFailed can already read it.
    m_exportError = message;
    emit exportFailed();
    Prompter::current().ask(this, {QStringLiteral("Export Failed"), message, {{QStringLiteral("OK")}}});
}
