#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "models/DescribedError.h"
#include "sql/RowLocator.h"

#include <exception>

namespace {

} // namespace

Task<Outcome<>> AppViewModel::deleteTableRow(std::optional<int> rowIndex)
{
    // The row, its columns and its table are taken now: the deletion works on what the user
    // confirmed, whatever the page shows by the time the statement runs.
    const std::optional<RowEditOrigin> origin = rowEditOrigin(rowIndex);
    if (!origin)
        co_return Outcome<>::notRun();
    co_return co_await deleteTableRow(*origin);
}

Task<Outcome<>> AppViewModel::deleteTableRow(RowEditOrigin origin)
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
        const QString error = lackedExactValue
            ? QStringLiteral("Cannot delete: this row cannot be located exactly; reload the table and try again.")
            : QStringLiteral("Cannot delete: table has no primary key, unique index, or usable visible columns");
        setErrorMessage(error);
        co_return Outcome<>::failed(error);
    }
    // The row was read from a file that has been closed since.
    if (m_connectionEpoch != epoch) {
        const QString error = QStringLiteral("Cannot delete: table data changed. Reload the table and try again.");
        setErrorMessage(error);
        co_return Outcome<>::failed(error);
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
        const QString error = QStringLiteral("Could not create backup before deleting row: ") + describe(failure);
        setErrorMessage(error);
        setStatusMessage(QStringLiteral("Delete skipped"));
        setIsLoading(false);
        co_return Outcome<>::failed(error);
    }

    RowLocator::SingleRowWrite write;
    write.item = item;
    write.statement = QStringLiteral("DELETE FROM ") + RowLocator::tableReference(item);
    write.location = *location;
    write.tableColumns = fieldNames(structure);

    // Every refusal from here on comes after the backup: the status names the copy it left.
    const auto refused = [this, &backup](const QString &error) {
        setErrorMessage(error);
        setStatusMessage(QStringLiteral("Delete failed") + backupSuffix(backup));
        return Outcome<>::failed(error);
    };
    RowLocator::SingleRowOutcome outcome;
    try {
        outcome = co_await runSingleRowWrite(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setIsLoading(false);
        co_return refused(describe(failure));
    }
    if (outcome.result.error) {
        setIsLoading(false);
        co_return refused(*outcome.result.error);
    }

    // The page is read again only while it still belongs to this table.
    const int page = m_tableData ? m_tableData->page : 0;
    Outcome<> deleted = Outcome<>::done();
    switch (outcome.status) {
    case RowLocator::SingleRowOutcome::Status::notFound: {
        const bool reloaded = co_await reloadIfStillSelected(item, page);
        deleted = refused(QStringLiteral("Cannot delete: row not found") + (reloaded ? QStringLiteral("; reloaded") : QString()));
        break;
    }
    case RowLocator::SingleRowOutcome::Status::ambiguous:
        deleted = refused(QStringLiteral("Cannot delete: ") + QString::number(outcome.matchingRows)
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
    co_return deleted;
}
