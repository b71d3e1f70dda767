#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/GuardedRowWrite.h"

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

// ---- For the views: the validator's row rules and the text a run takes ----

QMap<QString, QString> AppViewModel::validateRowValues(const QMap<QString, QString> &values,
                                                       const QList<ColumnInfo> &structure)
{
    return ValueValidator::validateRowValues(values, structure);
}

QMap<QString, QString> AppViewModel::initialRowValues(const QStringList &columns, const QStringList &row,
                                                      const QList<ColumnInfo> &structure)
{
    return ValueValidator::initialRowValues(columns, row, structure);
}

// ---- Shared steps ----

std::optional<AppViewModel::RowEditOrigin> AppViewModel::rowEditOrigin(std::optional<int> rowIndex) const
{
    if (!m_selectedItem || !m_tableData)
        return std::nullopt;
    const std::optional<int> index = rowIndex ? rowIndex : m_selectedRowIndex;
    if (!index || *index < 0 || *index >= m_tableData->rows.size())
        return std::nullopt;
    RowLocator::ExactCells exact;
    if (*index < m_tableData->inexactCells.size())
        exact.inexact = m_tableData->inexactCells.at(*index);
    if (*index < m_tableData->rowids.size() && !m_tableData->rowidName.isEmpty()) {
        exact.rowid = m_tableData->rowids.at(*index);
        exact.rowidName = m_tableData->rowidName;
    }
    return RowEditOrigin{*m_selectedItem, m_tableData->page, *index, m_tableData->columns,
                         m_tableData->rows.at(*index), exact};
}

QFuture<RowLocator::SingleRowOutcome> AppViewModel::runSingleRowWrite(RowLocator::SingleRowWrite write)
{
    // A plain future rather than a coroutine: GCC 12 destroys a by-value coroutine parameter
    // of this type twice.
    const quint64 epoch = m_connectionEpoch;
    if (m_updateDeleteLimitSupport && m_updateDeleteLimitSupport->first == epoch)
        write.limitSupported = m_updateDeleteLimitSupport->second;
    return db()
        .submit([service = &db(), write] { return GuardedRowWrite::runSingleRowWrite(*service, write); })
        .then(this, [this, epoch](RowLocator::SingleRowOutcome outcome) {
            if (outcome.limitSupported && m_connectionEpoch == epoch)
                m_updateDeleteLimitSupport = std::make_pair(epoch, *outcome.limitSupported);
            return outcome;
        });
}

Task<bool> AppViewModel::reloadIfStillSelected(SidebarItem item, int page)
{
    // The reload is for the item the edit wrote to; a page of it must not replace the page of
    // another table the user has moved on to.
    if (!isSelectedItem(item))
        co_return false;
    co_await loadTableContent(item, page, false);
    co_return true;
}

// ---- Cell edit ----

Task<Outcome<>> AppViewModel::updateTableCell(int row, int column, QString value)
{
    if (!m_selectedItem || m_selectedItem->kind != SidebarItem::Kind::table) {
        co_return refused(*this, onlyTableRowsMessage);
    }
    const std::optional<RowEditOrigin> origin = rowEditOrigin(row);
    if (!origin) {
        co_return refused(*this, tableDataChangedMessage);
    }
    co_return co_await updateTableCell(*origin, column, std::move(value));
}

Task<Outcome<>> AppViewModel::updateTableCell(RowEditOrigin origin, int column, QString value)
{
    const SidebarItem item = origin.item;
    if (item.kind != SidebarItem::Kind::table) {
        co_return refused(*this, onlyTableRowsMessage);
    }
    const quint64 epoch = m_connectionEpoch;

    co_await ensureEditableMetadata(item);

    if (m_connectionEpoch != epoch || !isSelectedItem(item) || !m_tableData || column < 0
        || column >= origin.columns.size() || column >= origin.row.size()) {
        co_return refused(*this, tableDataChangedMessage);
    }
    if (value == origin.row.at(column))
        co_return Outcome<>::done();

    const QString name = origin.columns.at(column);
    const QList<ColumnInfo> structure = cachedStructure(item);
    const std::optional<ColumnInfo> info = columnNamed(structure, name);
    if (!info) {
        co_return refused(*this, QStringLiteral("Cannot edit: column metadata is unavailable for ") + name);
    }

    // A refusal from here on reloads the page, so the grid drops the text it was given; the
    // message is set after the reload, which clears errorMessage.
    std::optional<QString> refusal;
    bool rowNotFound = false;
    RowLocator::SingleRowOutcome outcome;
    if (const std::optional<QString> message = ValueValidator::validationError(*info, value)) {
        refusal = message;
    } else {
        bool lackedExactValue = false;
        const QList<IndexInfo> indexes = cachedIndexes(item).value_or(QList<IndexInfo>());
        const std::optional<RowLocator::Location> location = origin.exact
            ? RowLocator::locateRow(origin.columns, origin.row, indexes, structure, *origin.exact, true,
                                    &lackedExactValue)
            : RowLocator::locateRow(origin.columns, origin.row, indexes, structure);
        if (!location) {
            co_return refused(*this, lackedExactValue ? inexactRowMessage : noKeyMessage);
        }

        RowLocator::SingleRowWrite write;
        write.item = item;
        write.statement
            = RowStatements::update(item, {RowStatements::assignment(name, RowLocator::updateLiteral(value, *info))});
        write.location = *location;
        write.tableColumns = fieldNames(structure);

        bool threw = false;
        try {
            outcome = co_await runSingleRowWrite(write);
        } catch (...) {
            threw = true;
        }
        if (threw)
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
        co_return refused(*this, rowNotFound ? rowNotFoundMessage(reloaded) : *refusal);
    }

    // Patch the page only while it still shows the row the edit started on; any other page of
    // this table is read again instead, so it cannot show the old value.
    const bool patchable = isSelectedItem(item) && m_tableData && m_tableData->page == origin.page
        && m_tableData->columns == origin.columns && origin.rowIndex >= 0
        && origin.rowIndex < m_tableData->rows.size() && m_tableData->rows.at(origin.rowIndex) == origin.row;
    if (patchable) {
        TableData data = *m_tableData;
        data.rows[origin.rowIndex][column] = RowLocator::updateWritesNull(value, *info) ? QStringLiteral("NULL") : value;
        // The cell now shows exactly what was written.
        if (origin.rowIndex < data.inexactCells.size())
            data.inexactCells[origin.rowIndex].remove(column);
        setTableData(data);
    } else if (isSelectedItem(item)) {
        co_await loadTableContent(item, m_tableData ? m_tableData->page : origin.page, false);
    }
    const qint64 affected = outcome.result.affectedRows;
    setStatusMessage(affected == 1 ? QStringLiteral("1 row updated")
                                   : QString::number(affected) + QStringLiteral(" rows updated"));
    co_return Outcome<>::done();
}

// ---- Insert ----

Task<Outcome<>> AppViewModel::insertTableRow(QMap<QString, QString> values)
{
    if (!m_selectedItem)
        co_return Outcome<>::notRun();
    const SidebarItem item = *m_selectedItem;
    const QList<ColumnInfo> structure = cachedStructure(item);

    if (const std::optional<QString> message
        = ValueValidator::firstMessage(ValueValidator::validateInsertValues(values, structure))) {
        co_return refused(*this, *message);
    }

    QStringList names;
    QStringList literals;
    for (const ColumnInfo &column : structure) {
        if (RowLocator::isAutoincrement(column) || !values.contains(column.field))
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

    QueryResult result;
    std::exception_ptr failure;
    try {
        result = co_await db().executeQuery(sql, item.database);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return refused(*this, describe(failure));
    }
    if (result.error) {
        co_return refused(*this, *result.error);
    }

    co_await reloadIfStillSelected(item, m_tableData ? m_tableData->page : 0);
    setStatusMessage(QStringLiteral("Row inserted"));
    co_return Outcome<>::done();
}

// ---- Row save ----

Task<Outcome<>> AppViewModel::updateTableRow(RowEditOrigin original, QMap<QString, QString> values)
{
    const SidebarItem item = original.item;
    const quint64 epoch = m_connectionEpoch;
    // The editor was opened on a loaded table, so this normally reads nothing.
    if (cachedStructure(item).isEmpty() || !cachedIndexes(item))
        co_await ensureEditableMetadata(item);
    if (m_connectionEpoch != epoch) {
        co_return refused(*this, tableDataChangedMessage);
    }
    const QList<ColumnInfo> structure = cachedStructure(item);

    // Only the columns the save changes are checked and written: a value handed back as it was
    // shown stays as stored, whatever its form.
    QStringList assignments;
    QMap<QString, QString> messages;
    for (const ColumnInfo &column : structure) {
        if (RowLocator::isAutoincrement(column))
            continue;
        const qsizetype position = original.columns.indexOf(column.field);
        if (position < 0 || position >= original.row.size())
            continue;
        // The editor shows a NULL cell as an empty field.
        const QString shown = original.row.at(position);
        const QString oldText = shown == QLatin1String("NULL") ? QString() : shown;
        const QString newText = values.value(column.field, oldText);
        if (newText == oldText)
            continue;
        assignments.append(RowStatements::assignment(column.field, RowLocator::updateLiteral(newText, column)));
        if (const std::optional<QString> message = ValueValidator::validationError(column, newText))
            messages.insert(column.field, *message);
    }
    if (const std::optional<QString> message = ValueValidator::firstMessage(messages)) {
        co_return refused(*this, *message);
    }

    bool lackedExactValue = false;
    const QList<IndexInfo> indexes = cachedIndexes(item).value_or(QList<IndexInfo>());
    const std::optional<RowLocator::Location> location = original.exact
        ? RowLocator::locateRow(original.columns, original.row, indexes, std::nullopt, *original.exact, false,
                                &lackedExactValue)
        : RowLocator::locateRow(original.columns, original.row, indexes, std::nullopt);
    if (!location) {
        co_return refused(*this, lackedExactValue ? inexactRowMessage : noKeyMessage);
    }

    if (assignments.isEmpty()) {
        setStatusMessage(QStringLiteral("No row changes"));
        co_return Outcome<>::done();
    }

    RowLocator::SingleRowWrite write;
    write.item = item;
    write.statement = RowStatements::update(item, assignments);
    write.location = *location;
    write.tableColumns = fieldNames(structure);

    RowLocator::SingleRowOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await runSingleRowWrite(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return refused(*this, describe(failure));
    }
    if (outcome.result.error) {
        co_return refused(*this, *outcome.result.error);
    }
    switch (outcome.status) {
    case RowLocator::SingleRowOutcome::Status::notFound: {
        const bool reloaded = co_await reloadIfStillSelected(item, original.page);
        co_return refused(*this, rowNotFoundMessage(reloaded));
    }
    case RowLocator::SingleRowOutcome::Status::ambiguous:
        co_return refused(*this, ambiguousRowMessage(outcome.matchingRows));
    case RowLocator::SingleRowOutcome::Status::ran:
        break;
    }

    co_await reloadIfStillSelected(item, original.page);
    setStatusMessage(QStringLiteral("Row updated"));
    co_return Outcome<>::done();
}
