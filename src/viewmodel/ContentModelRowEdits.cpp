#include "viewmodel/ContentModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/GuardedRowWrite.h"

#include "database/DatabaseService.h"
#include "models/CellEditorText.h"
#include "models/DescribedError.h"
#include "sql/RowLocator.h"
#include "sql/RowStatements.h"
#include "sql/ValueValidator.h"

#include <exception>

namespace {

const QString onlyTableRowsMessage = QStringLiteral("Cannot edit: only table rows can be edited");
const QString tableDataChangedMessage = QStringLiteral("Cannot edit: table data changed. Reload the table and try again.");
const QString noKeyMessage = QStringLiteral("Cannot edit: table has no primary key or usable unique index");
const QString cellEditThrewMessage = QStringLiteral("Inline cell edit failed before SQLite returned a result.");
const QString inexactRowMessage
    = QStringLiteral("Cannot edit: this row cannot be located exactly; reload the table and try again.");

// The edit found no row to write: it was changed or deleted since the page was read.
QString rowNotFoundMessage(bool reloaded)
{
    return QStringLiteral("Cannot edit: row not found") + (reloaded ? QStringLiteral("; reloaded") : QString());
}

// The page read only the start of the cell's text, and the edit does not start from the whole
// of it: a value built from that start would cut the stored text short.
QString notReadWholeMessage(const QString &column)
{
    return QStringLiteral("Cannot edit: only the start of the value of ") + column
        + QStringLiteral(" was read; nothing was changed");
}

QString ambiguousRowMessage(qint64 rows)
{
    return QStringLiteral("Cannot edit: ") + QString::number(rows)
        + QStringLiteral(" rows match the shown values; nothing was changed");
}

// The edit is refused: the workspace shows why, and so can the editor that asked for it.
Outcome<> refused(AppViewModel &model, const QString &error)
{
    model.setErrorMessage(error);
    return Outcome<>::failed(error);
}

} // namespace

// ---- Shared steps ----

QString ContentModel::generatedColumnMessage(const QString &column)
{
    return QStringLiteral("Cannot edit: ") + column + QStringLiteral(" is a generated column; the engine computes its value");
}

ContentModel::OriginLocation ContentModel::locateOrigin(const RowEditOrigin &origin,
                                                      const std::optional<QList<ColumnInfo>> &fallback,
                                                      bool allowRowid) const
{
    OriginLocation found;
    const QList<IndexInfo> indexes = m_workspace.structure().cachedIndexes(origin.item).value_or(QList<IndexInfo>());
    found.location = origin.exact
        ? RowLocator::locateRow(origin.columns, origin.row, indexes, fallback, *origin.exact, allowRowid,
                                &found.lackedExactValue)
        : RowLocator::locateRow(origin.columns, origin.row, indexes, fallback);
    return found;
}

std::optional<ContentModel::RowEditOrigin> ContentModel::rowEditOrigin(std::optional<int> rowIndex) const
{
    if (!m_workspace.selectedItem() || !m_tableData)
        return std::nullopt;
    const std::optional<int> index = rowIndex ? rowIndex : m_workspace.selectedRowIndex();
    if (!index || *index < 0 || *index >= m_tableData->rows.size())
        return std::nullopt;
    RowLocator::ExactCells exact;
    if (*index < m_tableData->inexactCells.size())
        exact.inexact = m_tableData->inexactCells.at(*index);
    if (*index < m_tableData->rowids.size() && !m_tableData->rowidName.isEmpty()) {
        exact.rowid = m_tableData->rowids.at(*index);
        exact.rowidName = m_tableData->rowidName;
    }
    return RowEditOrigin{*m_workspace.selectedItem(), m_tableData->page, *index, m_tableData->columns,
                         m_tableData->rows.at(*index), exact, {}, m_tableData->cellKinds.value(*index), {}};
}

QFuture<RowLocator::SingleRowOutcome> ContentModel::runSingleRowWrite(RowLocator::SingleRowWrite write)
{
    // A plain future rather than a coroutine: GCC 12 destroys a by-value coroutine parameter
    // of this type twice.
    const quint64 epoch = m_context.connectionEpoch();
    if (m_context.updateDeleteLimitSupport() && m_context.updateDeleteLimitSupport()->first == epoch)
        write.limitSupported = m_context.updateDeleteLimitSupport()->second;
    return m_context.db()
        .submitJob([write](DatabaseJob &job) { return GuardedRowWrite::runSingleRowWrite(job, write); })
        .then(this, [this, epoch](RowLocator::SingleRowOutcome outcome) {
            if (outcome.limitSupported && m_context.connectionEpoch() == epoch)
                m_context.updateDeleteLimitSupport() = std::make_pair(epoch, *outcome.limitSupported);
            return outcome;
        });
}

Task<bool> ContentModel::reloadIfStillSelected(SidebarItem item, int page)
{
    // The reload is for the item the edit wrote to; a page of it must not replace the page of
    // another table the user has moved on to.
    if (!m_workspace.isSelectedItem(item))
        co_return false;
    co_await loadTableContent(item, page, false);
    co_return true;
}

// ---- Cell edit ----

Task<Outcome<>> ContentModel::updateTableCell(int row, int column, QString value)
{
    if (!m_workspace.selectedItem() || m_workspace.selectedItem()->kind != SidebarItem::Kind::table) {
        co_return refused(m_workspace, onlyTableRowsMessage);
    }
    const std::optional<RowEditOrigin> origin = rowEditOrigin(row);
    if (!origin) {
        co_return refused(m_workspace, tableDataChangedMessage);
    }
    co_return co_await updateTableCell(*origin, column, std::move(value));
}

Task<Outcome<>> ContentModel::updateTableCell(RowEditOrigin origin, int column, QString value)
{
    const SidebarItem item = origin.item;
    if (item.kind != SidebarItem::Kind::table) {
        co_return refused(m_workspace, onlyTableRowsMessage);
    }
    const quint64 epoch = m_context.connectionEpoch();

    co_await m_workspace.structure().ensureEditableMetadata(item);

    // The file closed meanwhile: the edit is the closed file's, and so is anything it says.
    if (m_context.connectionEpoch() != epoch)
        co_return Outcome<>::sessionClosed();
    if (!m_workspace.isSelectedItem(item) || !m_tableData || column < 0
        || column >= origin.columns.size() || column >= origin.row.size()) {
        co_return refused(m_workspace, tableDataChangedMessage);
    }
    // The cell as it is, or as its editor started from it (SQL NULL an empty field): unchanged.
    if (value == origin.editorCell(column)
        || value == CellEditorText::of(origin.editorCell(column), CellKinds::at(origin.kinds, column)))
        co_return Outcome<>::done();
    if (origin.isCut(column) && !origin.wholeCells.contains(column)) {
        co_return refused(m_workspace, notReadWholeMessage(origin.columns.at(column)));
    }
    if (origin.isNotText(column)) {
        co_return refused(m_workspace, notTextMessage(origin.columns.at(column)));
    }

    const QString name = origin.columns.at(column);
    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);
    const std::optional<ColumnInfo> info = columnNamed(structure, name);
    if (!info) {
        co_return refused(m_workspace, QStringLiteral("Cannot edit: column metadata is unavailable for ") + name);
    }
    if (info->isGenerated()) {
        co_return refused(m_workspace, generatedColumnMessage(name));
    }

    // A refusal from here on reloads the page, so the grid drops the text it was given; the
    // message is set after the reload, which clears errorMessage.
    std::optional<QString> refusal;
    bool rowNotFound = false;
    RowLocator::SingleRowOutcome outcome;
    DeleteReach reach;
    const QString literal = RowLocator::updateLiteral(value, *info, CellKinds::at(origin.kinds, column));
    if (const std::optional<QString> message = ValueValidator::validationError(*info, value)) {
        refusal = message;
    } else {
        const OriginLocation found = locateOrigin(origin, structure, true);
        if (!found.location) {
            co_return refused(m_workspace, found.lackedExactValue ? inexactRowMessage : noKeyMessage);
        }
        const std::optional<RowLocator::Location> &location = found.location;

        // What the new value reaches through the keys that refer to the column, for the status.
        Task<Outcome<DeleteReach>> reaching = m_workspace.structure().updateReach(item, {info->field});
        const Outcome<DeleteReach> reached = co_await reaching;
        // A schema that could not be read leaves the status without the note; the write tells
        // its own failure.
        if (reached.kind == OutcomeKind::sessionClosed)
            co_return Outcome<>::sessionClosed();
        reach = reached.value;

        RowLocator::SingleRowWrite write;
        write.item = item;
        write.statement = RowStatements::update(item, {RowStatements::assignment(name, literal)});
        write.location = *location;
        write.tableColumns = fieldNames(structure);
        write.reachChains = reach.chains();

        Settled<RowLocator::SingleRowOutcome> written = co_await settled(runSingleRowWrite(write));
        // A failure that came with the close (the close stops the write) is the closed file's,
        // not an alert over whatever the tab shows now.
        if (m_context.connectionEpoch() != epoch && (written.failure || written.value.result.error))
            co_return Outcome<>::sessionClosed();
        outcome = std::move(written.value);
        if (written.failure)
            refusal = cellEditThrewMessage;
        else if (outcome.result.error)
            refusal = outcome.result.error;
        else if (outcome.status == RowLocator::SingleRowOutcome::Status::notFound)
            rowNotFound = true;
        else if (outcome.status == RowLocator::SingleRowOutcome::Status::ambiguous)
            refusal = ambiguousRowMessage(outcome.matchingRows);
    }
    if (refusal || rowNotFound) {
        const bool reloaded = co_await reloadIfStillSelected(item, origin.page);
        co_return refused(m_workspace, rowNotFound ? rowNotFoundMessage(reloaded) : *refusal);
    }

    // Patch the page only while it still shows the row the edit started on; any other page of
    // this table is read again instead, so it cannot show the old value.
    const bool patchable = m_workspace.isSelectedItem(item) && m_tableData && m_tableData->page == origin.page
        && m_tableData->columns == origin.columns && origin.rowIndex >= 0
        && origin.rowIndex < m_tableData->rows.size() && m_tableData->rows.at(origin.rowIndex) == origin.row;
    if (patchable) {
        TableData data = *m_tableData;
        data.rows[origin.rowIndex][column] = RowLocator::updateWritesNull(value, *info) ? QStringLiteral("NULL") : value;
        // The cell now shows exactly what was written.
        if (origin.rowIndex < data.inexactCells.size())
            data.inexactCells[origin.rowIndex].remove(column);
        CellKinds::set(data.cellKinds, origin.rowIndex, column, RowLocator::writtenKind(literal, *info));
        setTableData(data);
    } else if (m_workspace.isSelectedItem(item)) {
        co_await loadTableContent(item, m_tableData ? m_tableData->page : origin.page, false);
    }
    // The guarded write changed the one row the user edited; rows the keys' actions changed
    // are named, not counted.
    m_workspace.setStatusMessage(QStringLiteral("1 row updated") + reach.reachedOnly(outcome.reached).statusNote());
    co_return Outcome<>::done();
}

// ---- Insert ----

Task<Outcome<>> ContentModel::insertTableRow(QMap<QString, QString> values)
{
    if (!m_workspace.selectedItem())
        co_return Outcome<>::notRun();
    const SidebarItem item = *m_workspace.selectedItem();
    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);

    if (const std::optional<QString> message
        = ValueValidator::firstMessage(ValueValidator::validateInsertValues(values, structure))) {
        co_return refused(m_workspace, *message);
    }

    QStringList names;
    QStringList literals;
    for (const ColumnInfo &column : structure) {
        if (RowLocator::isAutoincrement(column) || column.isGenerated() || !values.contains(column.field))
            continue;
        // Left out, the rowid alias takes the engine's next number; a typed one is kept.
        if (column.isRowidAlias && values.value(column.field).trimmed().isEmpty())
            continue;
        names.append(column.field);
        literals.append(RowLocator::insertLiteral(values.value(column.field), column));
    }
    // Values for autoincrement columns only: nothing to insert. No values at all (an editor
    // that left every field to the engine): a row of the columns' defaults.
    if (names.isEmpty() && !values.isEmpty())
        co_return Outcome<>::notRun();
    const QString sql = RowStatements::insert(item, names, literals);

    const quint64 epoch = m_context.connectionEpoch();
    const Settled<QueryResult> inserted = co_await settled(m_context.db().executeQuery(sql, item.database));
    if (m_context.connectionEpoch() != epoch && (inserted.failure || inserted.value.error))
        co_return Outcome<>::sessionClosed();
    if (inserted.failure) {
        co_return refused(m_workspace, describe(inserted.failure));
    }
    if (inserted.value.error) {
        co_return refused(m_workspace, *inserted.value.error);
    }

    co_await reloadIfStillSelected(item, m_tableData ? m_tableData->page : 0);
    m_workspace.setStatusMessage(QStringLiteral("Row inserted"));
    co_return Outcome<>::done();
}

// ---- Row save ----

Task<Outcome<>> ContentModel::updateTableRow(RowEditOrigin original, QMap<QString, QString> values)
{
    const SidebarItem item = original.item;
    const quint64 epoch = m_context.connectionEpoch();
    // The editor was opened on a loaded table, so this normally reads nothing.
    if (m_workspace.structure().cachedStructure(item).isEmpty() || !m_workspace.structure().cachedIndexes(item))
        co_await m_workspace.structure().ensureEditableMetadata(item);
    if (m_context.connectionEpoch() != epoch)
        co_return Outcome<>::sessionClosed();
    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);

    // Only the columns the save changes are checked and written: a value handed back as it was
    // shown stays as stored, whatever its form.
    QStringList assignments;
    QStringList changedColumns;
    QMap<QString, QString> messages;
    for (const ColumnInfo &column : structure) {
        if (RowLocator::isAutoincrement(column) || column.isGenerated())
            continue;
        const qsizetype position = original.columns.indexOf(column.field);
        if (position < 0 || position >= original.row.size())
            continue;
        // The text the editor started from: SQL NULL an empty field, the text 'NULL' itself.
        const QString oldText
            = CellEditorText::of(original.editorCell(int(position)), CellKinds::at(original.kinds, position));
        const QString newText = values.value(column.field, oldText);
        if (newText == oldText)
            continue;
        if (original.isCut(int(position)) && !original.wholeCells.contains(int(position))) {
            co_return refused(m_workspace, notReadWholeMessage(column.field));
        }
        if (original.isNotText(int(position))) {
            co_return refused(m_workspace, notTextMessage(column.field));
        }
        assignments.append(RowStatements::assignment(
            column.field, RowLocator::updateLiteral(newText, column, CellKinds::at(original.kinds, position))));
        changedColumns.append(column.field);
        if (const std::optional<QString> message = ValueValidator::validationError(column, newText))
            messages.insert(column.field, *message);
    }
    if (const std::optional<QString> message = ValueValidator::firstMessage(messages)) {
        co_return refused(m_workspace, *message);
    }

    const OriginLocation found = locateOrigin(original, std::nullopt, false);
    if (!found.location) {
        co_return refused(m_workspace, found.lackedExactValue ? inexactRowMessage : noKeyMessage);
    }
    const std::optional<RowLocator::Location> &location = found.location;

    if (assignments.isEmpty()) {
        m_workspace.setStatusMessage(QStringLiteral("No row changes"));
        co_return Outcome<>::done();
    }

    Task<Outcome<DeleteReach>> reaching = m_workspace.structure().updateReach(item, changedColumns);
    const Outcome<DeleteReach> reach = co_await reaching;
    if (reach.kind == OutcomeKind::sessionClosed)
        co_return Outcome<>::sessionClosed();

    RowLocator::SingleRowWrite write;
    write.item = item;
    write.statement = RowStatements::update(item, assignments);
    write.location = *location;
    write.tableColumns = fieldNames(structure);
    write.reachChains = reach.value.chains();

    const Settled<RowLocator::SingleRowOutcome> written = co_await settled(runSingleRowWrite(write));
    if (m_context.connectionEpoch() != epoch && (written.failure || written.value.result.error))
        co_return Outcome<>::sessionClosed();
    if (written.failure) {
        co_return refused(m_workspace, describe(written.failure));
    }
    const RowLocator::SingleRowOutcome &outcome = written.value;
    if (outcome.result.error) {
        co_return refused(m_workspace, *outcome.result.error);
    }
    switch (outcome.status) {
    case RowLocator::SingleRowOutcome::Status::notFound: {
        const bool reloaded = co_await reloadIfStillSelected(item, original.page);
        co_return refused(m_workspace, rowNotFoundMessage(reloaded));
    }
    case RowLocator::SingleRowOutcome::Status::ambiguous:
        co_return refused(m_workspace, ambiguousRowMessage(outcome.matchingRows));
    case RowLocator::SingleRowOutcome::Status::ran:
        break;
    }

    co_await reloadIfStillSelected(item, original.page);
    m_workspace.setStatusMessage(QStringLiteral("Row updated") + reach.value.reachedOnly(outcome.reached).statusNote());
    co_return Outcome<>::done();
}
