/*
 * Copies tables within one database, either as a new table with or without its rows, or by adding
 * rows to an existing table. The work on the database is written as a job that runChange executes,
 * so the reads it depends on and the statements built from them run together. Failures inside a
 * job are thrown as DBError, and the coroutine returns the outcome before touching the workspace.
 * After success the new table is selected and loaded, or a shown target is reloaded, and
 * finishChange gives the final message.
 */
#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DBError.h"
#include "sql/CreateTableDefinition.h"
#include "database/DatabaseService.h"
#include "database/SavepointScope.h"
#include "sql/Savepoint.h"
#include "sql/TableStatements.h"
#include "models/DescribedError.h"

#include <QSet>


namespace {

// One fixed name is enough, since each duplicate opens and releases it within a single job.
const Savepoint duplicateSavepoint(QStringLiteral("tindle_duplicate_table"));

} // namespace

// Keeps only whether the table is virtual and the body of its definition; text that cannot be read
// as CREATE TABLE gives nothing.
std::optional<StructureModel::StoredTableDefinition> StructureModel::parseStoredTableDefinition(const QString &createSQL)
{
    const std::optional<CreateTableDefinition> definition = CreateTableDefinition::read(createSQL);
    if (!definition)
        return std::nullopt;
    return StoredTableDefinition{definition->isVirtual, definition->body};
}

// Builds the CREATE statement for the copy from the stored text of the original, and throws when
// that text cannot be used. It needs the job because it reads the database directly.
QString StructureModel::renamedCreateStatementNow(DatabaseJob &job, const SidebarItem &item,
                                               const QString &newName)
{
    // The stored text alone: the row count that the table details would add is not needed.
    const QString stored =
        job.createStatement(item.name, QStringLiteral("table"), item.database).value_or(QString()).trimmed();

    const std::optional<StoredTableDefinition> definition = parseStoredTableDefinition(stored);
    // Tested apart from the unreadable case below, so that the user learns the kind of table is
    // the reason.
    if (definition && definition->isVirtual)
        throw DBError::queryFailed(item.name + QStringLiteral(" is a virtual table; SQLite Tindle copies only "
                                                              "ordinary tables."));
    if (!definition)
        throw DBError::queryFailed(QStringLiteral("Could not read the CREATE TABLE statement for ") + item.name
                                   + QLatin1Char('.'));
    // The body is reused as written, so column types, defaults and constraints stay as declared.
    // Indexes and triggers are separate objects in SQLite and do not come along.
    return TableStatements::createWithBody(item.database, newName, definition->body);
}

Task<ChangeOutcome> StructureModel::duplicateTable(SidebarItem item, QString newName, bool includeData)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();
    const QString name = newName.trimmed();
    // Blank or unchanged names end quietly as notRun, before the shown error is cleared.
    if (name.isEmpty() || name == item.name)
        co_return ChangeOutcome::notRun();

    // Left empty when only the structure is wanted; the job uses that to decide whether a second
    // statement follows.
    std::optional<QString> insert;
    if (includeData)
        insert = TableStatements::copyAllRows(item.database, item.name, name);

    // One job from the savepoint to its end, so a failed copy of the rows takes the new table
    // with it and nothing else of this connection runs in between.
    const auto duplicate = [item, name, insert](DatabaseJob &job) {
        // Read before the savepoint opens, so a virtual or unreadable table is refused with
        // nothing to undo.
        const QString create = renamedCreateStatementNow(job, item, name);
        // When the engine has already rolled back the whole transaction, the savepoint is
        // gone with it and its rollback has nothing left to undo.
        SavepointScope savepoint(job, duplicateSavepoint);
        QueryResult result = job.executeQueryNow(create, item.database);
        // The rows are copied only if the table was created. Reusing result lets the one check
        // below cover both statements: a failed CREATE keeps its error, and a failed INSERT
        // replaces the successful result.
        if (!result.error && insert)
            result = job.executeQueryNow(*insert, item.database);
        // executeQueryNow reports this error in its result, so it must be turned into an
        // exception. Throwing leaves the scope before release and so undoes the new table as well.
        if (result.error)
            throw DBError::queryFailed(*result.error);
        // Commits unless an outer transaction is open; a deferred constraint can still refuse
        // here.
        savepoint.release();
        return name;
    };

    // An error from an earlier action is cleared once the input is accepted, so it cannot be taken
    // for the result of this one.
    m_workspace.setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = m_context.runChange(
        includeData ? ChangeTexts{QStringLiteral("duplicate-table"), QStringLiteral("duplicating table"),
                                  QStringLiteral("Duplicate skipped"), QStringLiteral("Duplicate failed")}
                    : ChangeTexts{QStringLiteral("copy-table-structure"), QStringLiteral("copying table structure"),
                                  QStringLiteral("Copy structure skipped"), QStringLiteral("Copy structure failed")},
        duplicate);
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    const SidebarItem created{item.database, name, SidebarItem::Kind::table};
    // Anything cached under this name belonged to a table that is gone.
    forgetItemCaches(created.id());
    // The object lists are refreshed before the selection moves, so the new table is already
    // listed when it is selected.
    co_await m_workspace.loadObjects(item.database);
    // Must come before the structure load, which shows its results only while its item is selected
    // or nothing is.
    m_workspace.setSelectedItem(created);
    co_await loadTableStructure(created);
    if (m_workspace.activeTab() == ContentTab::content)
        co_await m_workspace.content().loadTableContent(created, 0, false);

    // Called after the loads, since the structure load writes a status text of its own.
    co_return m_context.finishChange(run, (includeData ? QStringLiteral("Duplicated table to ")
                                             : QStringLiteral("Copied structure to "))
                                    + name);
}

// ---- Copy data ----

Task<ChangeOutcome> StructureModel::copyTableData(SidebarItem source, QString targetName)
{
    if (source.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();
    const QString target = targetName.trimmed();
    if (target.isEmpty() || target == source.name)
        co_return ChangeOutcome::notRun();

    // Both column lists are read in the job that inserts, so the statement matches the tables as
    // they are then, not as they were last shown. Source and target are looked up in the same
    // database.
    const auto copy = [source, target](DatabaseJob &job) {
        const QList<ColumnInfo> sourceColumns = job.columnsNow(source.name, source.database);
        const QList<ColumnInfo> targetColumns = job.columnsNow(target, source.database);
        QSet<QString> targetNames;
        for (const ColumnInfo &column : targetColumns)
            targetNames.insert(column.field);
        // Columns are paired by name, not by position or type, and kept in source order: source a,
        // b, c and target c, a, d give a, c. Here b is not copied and d is not part of the
        // statement.
        QStringList common;
        for (const ColumnInfo &column : sourceColumns) {
            if (targetNames.contains(column.field))
                common.append(column.field);
        }
        // Without a shared name there is nothing to insert, so the job stops before building a
        // statement.
        if (common.isEmpty())
            throw DBError::queryFailed(QStringLiteral("No compatible columns found between ") + source.name
                                       + QStringLiteral(" and ") + target + QLatin1Char('.'));
        // The trailing call runs the built statement at once within this job; it does not queue a
        // second one.
        return changeStatement(TableStatements::copyColumns(source.database, source.name, target, common),
                               source.database)(job);
    };

    m_workspace.setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = m_context.runChange({QStringLiteral("copy-table-data"), QStringLiteral("copying table data"),
                                              QStringLiteral("Copy data skipped"), QStringLiteral("Copy data failed")},
                                             copy);
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    // No table came or went, so the lists stay; only a shown target is out of date.
    if (m_workspace.selectedItem() && m_workspace.selectedItem()->database == source.database && m_workspace.selectedItem()->name == target) {
        const SidebarItem shown{source.database, target, SidebarItem::Kind::table};
        // Only the visible tab is reloaded, and rows start again at page 0; on other tabs nothing
        // is read.
        if (m_workspace.activeTab() == ContentTab::content)
            co_await m_workspace.content().loadTableContent(shown, 0, false);
        else if (m_workspace.activeTab() == ContentTab::structure)
            co_await loadTableStructure(shown);
    }

    co_return m_context.finishChange(run, QStringLiteral("Copied data to ") + target);
}
