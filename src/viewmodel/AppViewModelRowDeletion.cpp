#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "models/DescribedError.h"
#include "sql/RowLocator.h"
#include "sql/RowStatements.h"

#include <exception>

namespace {

} // namespace

Task<> AppViewModel::deleteTableRow(std::optional<int> rowIndex)
{
    // The row, its columns and its table are taken now: the deletion works on what the user
    // confirmed, whatever the page shows by the time the statement runs.
    const std::optional<RowEditOrigin> origin = rowEditOrigin(rowIndex);
    if (!origin)
        co_return;
    co_await deleteTableRow(*origin);
}

Task<> AppViewModel::deleteTableRow(RowEditOrigin origin)
{
    const SidebarItem item = origin.item;
    const quint64 epoch = m_connectionEpoch;

    co_await ensureEditableMetadata(item);

    const QList<ColumnInfo> structure = cachedStructure(item);
    bool lackedExactValue = false;
    const QList<IndexInfo> indexes = cachedIndexes(item).value_or(QList<IndexInfo>());
    const std::optional<RowLocator::Location> location = origin.exact
        ? RowLocator::locateRow(origin.columns, origin.row, indexes, structure, *origin.exact, true,
                                &lackedExactValue)
        : RowLocator::locateRow(origin.columns, origin.row, indexes, structure);
    if (!location) {
        setErrorMessage(lackedExactValue
                            ? QStringLiteral("Cannot delete: this row cannot be located exactly; reload the table and "
                                             "try again.")
                            : QStringLiteral("Cannot delete: table has no primary key, unique index, or usable visible "
                                             "columns"));
        co_return;
    }
    // The row was read from a file that has been closed since.
    if (m_connectionEpoch != epoch) {
        setErrorMessage(QStringLiteral("Cannot delete: table data changed. Reload the table and try again."));
        co_return;
    }

    setIsLoading(true);
    BackupOutcome backup;
    std::exception_ptr failure;
    try {
        backup = co_await createBackup(QStringLiteral("delete-row"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setErrorMessage(QStringLiteral("Could not create backup before deleting row: ") + describe(failure));
        setStatusMessage(QStringLiteral("Delete skipped"));
        setIsLoading(false);
        co_return;
    }

    RowLocator::SingleRowWrite write;
    write.item = item;
    write.statement = RowStatements::deleteFrom(item);
    write.location = *location;
    write.tableColumns = fieldNames(structure);

    // Every refusal from here on comes after the backup: the status names the copy it left.
    const auto refused = [this, &backup](const QString &error) {
        setErrorMessage(error);
        setStatusMessage(QStringLiteral("Delete failed") + backupSuffix(backup));
    };
    RowLocator::SingleRowOutcome outcome;
    try {
        outcome = co_await runSingleRowWrite(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        refused(describe(failure));
        setIsLoading(false);
        co_return;
    }
    if (outcome.result.error) {
        refused(*outcome.result.error);
        setIsLoading(false);
        co_return;
    }

    // The page is read again only while it still belongs to this table.
    const int page = m_tableData ? m_tableData->page : 0;
    switch (outcome.status) {
    case RowLocator::SingleRowOutcome::Status::notFound: {
        const bool reloaded = co_await reloadIfStillSelected(item, page);
        refused(QStringLiteral("Cannot delete: row not found") + (reloaded ? QStringLiteral("; reloaded") : QString()));
        break;
    }
    case RowLocator::SingleRowOutcome::Status::ambiguous:
        refused(QStringLiteral("Cannot delete: ") + QString::number(outcome.matchingRows)
                + QStringLiteral(" rows match the shown values; nothing was deleted"));
        break;
    case RowLocator::SingleRowOutcome::Status::ran:
        if (isSelectedItem(item))
            setSelectedRowIndex(std::nullopt);
        co_await reloadIfStillSelected(item, page);
        // The last row of a later page is gone: the page before is what is left to show.
        if (page > 0 && isSelectedItem(item) && m_tableData && m_tableData->page == page
            && m_tableData->rows.isEmpty())
            co_await reloadIfStillSelected(item, page - 1);
        setStatusMessage(QStringLiteral("Row deleted") + backupSuffix(backup));
        break;
    }
    setIsLoading(false);
}
