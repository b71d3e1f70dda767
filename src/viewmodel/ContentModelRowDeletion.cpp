#include "viewmodel/ContentModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DBError.h"
#include "sql/RowLocator.h"
#include "sql/RowStatements.h"

#include <memory>

Task<Outcome<>> ContentModel::deleteTableRow(std::optional<int> rowIndex)
{
    // The row, its columns and its table are taken now: the deletion works on what the user
    // confirmed, whatever the page shows by the time the statement runs.
    const std::optional<RowEditOrigin> origin = rowEditOrigin(rowIndex);
    if (!origin)
        co_return Outcome<>::notRun();
    co_return co_await deleteTableRow(*origin);
}

Task<Outcome<>> ContentModel::deleteTableRow(RowEditOrigin origin)
{
    const SidebarItem item = origin.item;
    const quint64 epoch = m_context.connectionEpoch();

    co_await m_workspace.structure().ensureEditableMetadata(item);

    const QList<ColumnInfo> structure = m_workspace.structure().cachedStructure(item);
    const OriginLocation found = locateOrigin(origin, structure, true);
    const std::optional<RowLocator::Location> &location = found.location;
    if (!location) {
        const QString error = found.lackedExactValue
            ? QStringLiteral("Cannot delete: this row cannot be located exactly; reload the table and try again.")
            : QStringLiteral("Cannot delete: table has no primary key, unique index, or usable visible columns");
        m_workspace.setErrorMessage(error);
        co_return Outcome<>::failed(error);
    }
    // The row was read from a file that has been closed since.
    if (m_context.connectionEpoch() != epoch) {
        const QString error = QStringLiteral("Cannot delete: table data changed. Reload the table and try again.");
        m_workspace.setErrorMessage(error);
        co_return Outcome<>::failed(error);
    }

    // What the row's deletion reaches in other rows is read first, for the status line.
    Task<Outcome<DeleteReach>> reading
        = m_workspace.structure().deleteReachBeforeChange(item, DeleteReach::Rows::some, QStringLiteral("Delete failed"));
    const Outcome<DeleteReach> reach = co_await reading;
    if (!reach.ok())
        co_return reach.relayedAs<std::monostate>();

    RowLocator::SingleRowWrite write;
    write.item = item;
    write.statement = RowStatements::deleteFrom(item);
    write.location = *location;
    write.tableColumns = fieldNames(structure);
    write.reachChains = reach.value.chains();

    // How the write went, when the file ran it: a statement the file refused fails the run as
    // any change's does, with "Delete failed" and the backup it left.
    const auto written = std::make_shared<RowLocator::SingleRowOutcome>();
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("delete-row"), QStringLiteral("deleting row"), QStringLiteral("Delete skipped"),
         QStringLiteral("Delete failed")},
        ChangeStart([this, write, written] {
            return runSingleRowWrite(write).then([written](RowLocator::SingleRowOutcome outcome) {
                if (outcome.result.error)
                    throw DBError::queryFailed(*outcome.result.error);
                *written = outcome;
                return QString();
            });
        }));
    const ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome.relayedAs<std::monostate>();

    // The statement ran but may have matched no row, or several: refused after the backup, so
    // the status names the copy it left.
    const auto refused = [this, &run](const QString &error) {
        m_workspace.setErrorMessage(error);
        m_context.finishChange(run, QStringLiteral("Delete failed"));
        return Outcome<>::failed(error);
    };
    // The page is read again only while it still belongs to this table.
    const int page = m_tableData ? m_tableData->page : 0;
    switch (written->status) {
    case RowLocator::SingleRowOutcome::Status::notFound: {
        const bool reloaded = co_await reloadIfStillSelected(item, page);
        co_return refused(QStringLiteral("Cannot delete: row not found")
                          + (reloaded ? QStringLiteral("; reloaded") : QString()));
    }
    case RowLocator::SingleRowOutcome::Status::ambiguous:
        co_return refused(QStringLiteral("Cannot delete: ") + QString::number(written->matchingRows)
                          + QStringLiteral(" rows match the shown values; nothing was deleted"));
    case RowLocator::SingleRowOutcome::Status::ran:
        break;
    }
    if (m_workspace.isSelectedItem(item))
        m_workspace.setSelectedRowIndex(std::nullopt);
    co_await reloadIfStillSelected(item, page);
    // The last row of a later page is gone: the page before is what is left to show.
    if (page > 0 && m_workspace.isSelectedItem(item) && m_tableData && m_tableData->page == page
        && m_tableData->rows.isEmpty())
        co_await reloadIfStillSelected(item, page - 1);
    // Only what the keys' actions found rows to act on is named.
    co_return m_context.finishChange(run, QStringLiteral("Row deleted")
                                              + reach.value.reachedOnly(written->reached).statusNote())
        .relayedAs<std::monostate>();
}
