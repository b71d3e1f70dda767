/*
 * Drops and clears tables in coroutines that share one order: read the foreign keys to learn which
 * other tables a delete can reach, run the statement in a job that also checks which of those
 * effects find rows, then bring caches, selection, object list and shown page up to date. The
 * connection epoch is taken before the first wait and compared again between the later steps, so a
 * flow whose session has gone starts no further reload. The reach readings can also be asked for
 * without a change, and the cache eviction serves any flow that retires a table identity.
 */
#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/GuardedRowWrite.h"

#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSessionError.h"
#include "sql/TableStatements.h"

#include <memory>

namespace {

// The drop's or the clear's statement, run in one job with the check, just before it, of which
// of the reach's effects find rows to act on; `found` holds the answers once the job is done.
ChangeWork reachCheckedStatement(QString sql, SidebarItem item, DeleteReach reach, std::shared_ptr<QList<bool>> found)
{
    const ChangeWork statement = changeStatement(std::move(sql), item.database);
    // Everything is captured by value because the job runs after this function has returned.
    // `found` is shared, so the answers written inside the job are seen by the caller that holds
    // the other reference.
    return [statement, item, chains = reach.chains(), found](DatabaseJob &job) {
        *found = GuardedRowWrite::rowsReached(job, item.database, item.name, {}, chains);
        // The statement has to come second: once it has run, the rows the check looks for may be
        // deleted or changed, and the effects would seem to have found nothing.
        return statement(job);
    };
}

} // namespace

// Each map is copied, changed and handed to its setter instead of being edited in place, so a
// change goes through the setter. The contains tests skip that when nothing is stored, which makes
// a call for an unknown identity harmless.
void StructureModel::forgetItemCaches(const QString &itemID)
{
    if (m_queryAutocompleteColumnsByItemID.contains(itemID)) {
        auto names = m_queryAutocompleteColumnsByItemID;
        names.remove(itemID);
        setQueryAutocompleteColumnsByItemID(names);
    }
    if (m_queryEditableStructuresByItemID.contains(itemID)) {
        auto structures = m_queryEditableStructuresByItemID;
        structures.remove(itemID);
        setQueryEditableStructuresByItemID(structures);
    }
    if (m_queryEditableIndexesByItemID.contains(itemID)) {
        auto indexes = m_queryEditableIndexesByItemID;
        indexes.remove(itemID);
        setQueryEditableIndexesByItemID(indexes);
    }
    // A preload still reading would store the old table's columns under the identity again.
    const auto preload = m_contentStructurePreloadTasks.constFind(itemID);
    if (preload != m_contentStructurePreloadTasks.cend()) {
        // Cancelled while the iterator is still valid; after the erase there would be no handle
        // left to cancel through.
        preload->cancel();
        m_contentStructurePreloadTasks.erase(preload);
    }
}

// Serves a caller that wants only the answer. The empty failed status makes the helper leave the
// status line as it is when the read fails.
Task<Outcome<DeleteReach>> StructureModel::deleteReach(SidebarItem table, DeleteReach::Rows rows)
{
    Task<Outcome<DeleteReach>> reading = deleteReachBeforeChange(std::move(table), rows, QString());
    const Outcome<DeleteReach> reach = co_await reading;
    // On success the helper leaves the loading mark on for a change to follow; none follows here,
    // so it is taken off. The helper's other endings have cleared it already.
    if (reach.ok())
        m_workspace.setIsLoading(false);
    co_return reach;
}

// Success leaves the loading mark on, so it carries over into the change without a gap; a caller
// that stops there must clear it. A failed read clears the mark and shows its error, plus
// `failedStatus` unless that is empty. A changed epoch clears the mark and reports a closed
// session without showing an error.
Task<Outcome<DeleteReach>> StructureModel::deleteReachBeforeChange(SidebarItem table, DeleteReach::Rows rows,
                                                                   QString failedStatus)
{
    const quint64 epoch = m_context.connectionEpoch();
    m_workspace.setIsLoading(true);
    QFuture<QList<ForeignKeyReference>> reading = m_context.db().foreignKeyReferences(table.database);
    const Settled<QList<ForeignKeyReference>> read = co_await settled(std::move(reading));
    // Compared before the failure is looked at: an error from a read whose connection has since
    // been closed or replaced does not belong in the workspace as it is now.
    if (m_context.connectionEpoch() != epoch) {
        m_workspace.setIsLoading(false);
        co_return Outcome<DeleteReach>::sessionClosed();
    }
    if (!read.failure)
        co_return Outcome<DeleteReach>::done(DeleteReach(read.value, table.name, rows));

    const QString error = describe(read.failure);
    m_workspace.setErrorMessage(error);
    if (!failedStatus.isEmpty())
        m_workspace.setStatusMessage(failedStatus);
    m_workspace.setIsLoading(false);
    if (!RemoteSQLiteSessionError::isSessionEnded(read.failure))
        co_return Outcome<DeleteReach>::failed(error);
    // The status message is read back after the failed status was set, so when one was given, that
    // is the text the session is closed with.
    co_await m_workspace.closeEndedSession(m_workspace.statusMessage());
    co_return Outcome<DeleteReach>::sessionClosed(error);
}

// Unlike the reading before a delete, this one leaves the loading mark alone and hands an ordinary
// failure back without showing it. Only an ended session sets the workspace's error message and
// closes the session.
Task<Outcome<DeleteReach>> StructureModel::updateReach(SidebarItem table, QStringList columns)
{
    const quint64 epoch = m_context.connectionEpoch();
    QFuture<QList<ForeignKeyReference>> reading = m_context.db().foreignKeyReferences(table.database);
    const Settled<QList<ForeignKeyReference>> read = co_await settled(std::move(reading));
    if (m_context.connectionEpoch() != epoch)
        co_return Outcome<DeleteReach>::sessionClosed();
    if (read.failure) {
        const QString error = describe(read.failure);
        if (!RemoteSQLiteSessionError::isSessionEnded(read.failure))
            co_return Outcome<DeleteReach>::failed(error);
        m_workspace.setErrorMessage(error);
        co_await m_workspace.closeEndedSession(m_workspace.statusMessage());
        co_return Outcome<DeleteReach>::sessionClosed(error);
    }
    // The primary key tells which keys that name no columns the edit reaches; an editor is
    // open on the table, so its structure is known (without it, such a key counts as reached).
    QStringList primaryKey;
    // Key columns are gathered in structure order: id and line marked PRI, followed by an unmarked
    // note, give [id, line]. An empty structure gives an empty list.
    for (const ColumnInfo &column : cachedStructure(table)) {
        if (column.key == QLatin1String("PRI"))
            primaryKey.append(column.field);
    }
    co_return Outcome<DeleteReach>::done(DeleteReach::ofUpdate(read.value, table.name, columns, primaryKey));
}

// Rereads the page on show when a change to another table may have altered its rows. The changed
// table itself is passed over, because the drop deselects it and the clear reloads it. If page 3
// of a reached table is open, page 3 is read again, not the first one.
Task<> StructureModel::reloadReachedPage(SidebarItem changed, DeleteReach reach)
{
    // A copy, so the item stays the same through the wait even if the selection moves on.
    const std::optional<SidebarItem> shown = m_workspace.selectedItem();
    if (!shown || shown->id() == changed.id() || shown->database != changed.database || !reach.reaches(shown->name))
        co_return;
    if (m_workspace.activeTab() == ContentTab::content && m_workspace.content().tableData())
        co_await m_workspace.content().loadTableContent(*shown, m_workspace.content().tableData()->page, false);
}

ChangeOutcome StructureModel::closedDuringChange()
{
    // The change's own loading mark ends with it, as the change runner's does.
    m_workspace.setIsLoading(false);
    return ChangeOutcome::sessionClosed();
}

Task<ChangeOutcome> StructureModel::dropTable(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();

    const quint64 epoch = m_context.connectionEpoch();
    m_workspace.setErrorMessage(std::nullopt);
    // What the drop's implicit delete reaches is read first, for the status line.
    Task<Outcome<DeleteReach>> reading = deleteReachBeforeChange(item, DeleteReach::Rows::all, QStringLiteral("Drop failed"));
    const Outcome<DeleteReach> reach = co_await reading;
    // The helper has already shown any failure and cleared the loading mark, so the outcome is
    // only passed on in this method's type.
    if (!reach.ok())
        co_return reach.relayedAs<QString>();
    const auto found = std::make_shared<QList<bool>>();
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("drop-table"), QStringLiteral("dropping table"), QStringLiteral("Drop skipped"),
         QStringLiteral("Drop failed")},
        reachCheckedStatement(TableStatements::drop(item.database, item.name), item, reach.value, found));
    ChangeRun run = co_await changing;
    // A skipped or failed run returns here, before selection, page or caches are touched.
    if (!run.outcome.ok())
        co_return run.outcome;
    // Only what the keys' actions found rows to act on is named.
    const DeleteReach reached = reach.value.reachedOnly(*found);

    // Done before the reloads below, so none of them is asked for the dropped table's page. With
    // nothing selected, reloadReachedPage returns at once.
    if (m_workspace.selectedItem() && m_workspace.selectedItem()->id() == item.id()) {
        m_workspace.setSelectedItem(std::nullopt);
        m_workspace.content().setTableData(std::nullopt);
        clearShownStructure();
        m_workspace.setSelectedRowIndex(std::nullopt);
    }
    // Runs whether or not the table was on show, since the caches are kept by identity and not by
    // selection.
    forgetItemCaches(item.id());
    // A file closed during a reload (or as the view let go of the table) takes its status
    // with it, and starts no reload of its own.
    if (m_context.connectionEpoch() != epoch)
        co_return closedDuringChange();
    co_await m_workspace.loadObjects(item.database);
    if (m_context.connectionEpoch() != epoch)
        co_return closedDuringChange();
    co_await reloadReachedPage(item, reached);
    if (m_context.connectionEpoch() != epoch)
        co_return closedDuringChange();

    co_return m_context.finishChange(run, QStringLiteral("Dropped ") + item.database + QLatin1Char('.') + item.name
                                              + reached.statusNote());
}

// Follows the drop's order, but the table lives on: its selection and cached structure are kept,
// since removing rows changes no column, and an open page is emptied and then read again from page
// 0.
Task<ChangeOutcome> StructureModel::clearTable(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();

    const quint64 epoch = m_context.connectionEpoch();
    m_workspace.setErrorMessage(std::nullopt);
    Task<Outcome<DeleteReach>> reading
        = deleteReachBeforeChange(item, DeleteReach::Rows::all, QStringLiteral("Clear table failed"));
    const Outcome<DeleteReach> reach = co_await reading;
    if (!reach.ok())
        co_return reach.relayedAs<QString>();
    const auto found = std::make_shared<QList<bool>>();
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("clear-table"), QStringLiteral("clearing table rows"), QStringLiteral("Clear table skipped"),
         QStringLiteral("Clear table failed")},
        reachCheckedStatement(TableStatements::clear(item.database, item.name), item, reach.value, found));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;
    const DeleteReach reached = reach.value.reachedOnly(*found);

    if (m_context.connectionEpoch() != epoch)
        co_return closedDuringChange();
    co_await m_workspace.loadObjects(item.database);
    if (m_context.connectionEpoch() != epoch)
        co_return closedDuringChange();

    if (m_workspace.selectedItem() && m_workspace.selectedItem()->id() == item.id()) {
        m_workspace.setSelectedRowIndex(std::nullopt);
        // The rows shown are gone; until a reload comes, the page shows the table empty.
        if (m_workspace.content().tableData()) {
            // Columns, page size, filter and sort are carried over so the page still describes the
            // same query. Page 4 of a 950-row table at 100 rows a page becomes page 0 at 100 a
            // page, with an exact total of 0 and no hint of more rows.
            TableData empty;
            empty.columns = m_workspace.content().tableData()->columns;
            empty.totalRows = 0;
            empty.totalRowsExact = true;
            empty.page = 0;
            empty.pageSize = m_workspace.content().tableData()->pageSize;
            empty.filterText = m_workspace.content().tableFilterText();
            empty.sortColumn = m_workspace.content().tableSortColumn();
            empty.sortAscending = m_workspace.content().tableSortAscending();
            empty.hasMoreRowsHint = false;
            m_workspace.content().setTableData(empty);
        }
        // Nothing is awaited since the last check, but the setters above count as a point where
        // the connection may change, so the epoch is compared again before a reload starts.
        if (m_context.connectionEpoch() != epoch)
            co_return closedDuringChange();
        // Only the tab on show is reloaded; with any other tab active, neither read is started
        // here.
        if (m_workspace.activeTab() == ContentTab::content)
            co_await m_workspace.content().loadTableContent(item, 0, false);
        else if (m_workspace.activeTab() == ContentTab::structure)
            co_await loadTableStructure(item);
        if (m_context.connectionEpoch() != epoch)
            co_return closedDuringChange();
    }
    // Matters when a different table is on show; if the cleared table is selected, the call
    // returns without a second reload.
    co_await reloadReachedPage(item, reached);
    if (m_context.connectionEpoch() != epoch)
        co_return closedDuringChange();

    co_return m_context.finishChange(run, QStringLiteral("Cleared ") + item.database + QLatin1Char('.') + item.name
                                              + reached.statusNote());
}
