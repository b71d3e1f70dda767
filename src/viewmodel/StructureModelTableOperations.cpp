/*
 * Creates and renames tables: the names are trimmed and checked, one statement goes through the
 * change runner, and only after it succeeds do caches, object list, selection and open tab move to
 * the new identity. Input that cannot lead to a change returns as not run before the workspace is
 * touched. Caches are emptied before the reloads, so nothing stored under a name is taken for the
 * new table.
 */
#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"

#include "sql/TableStatements.h"

// ---- Create and rename ----

Task<ChangeOutcome> StructureModel::createTable(QString name, QString columnName, QString columnType, bool isPrimaryKey,
                                              bool isAutoIncrement)
{
    if (!m_workspace.selectedDatabase() || m_workspace.selectedDatabase()->isEmpty())
        co_return ChangeOutcome::notRun();
    // Copied out, because the selected database can change during the waits; the reload and the
    // status text must keep to the schema the table was created in.
    const QString schema = *m_workspace.selectedDatabase();
    const QString tableName = name.trimmed();
    const QString column = columnName.trimmed();
    const QString type = columnType.trimmed();
    if (tableName.isEmpty() || column.isEmpty() || type.isEmpty())
        co_return ChangeOutcome::notRun();

    m_workspace.setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("create-table"), QStringLiteral("creating table"), QStringLiteral("Create table skipped"),
         QStringLiteral("Create table failed")},
        changeStatement(TableStatements::create(schema, tableName, column, type, isPrimaryKey, isAutoIncrement),
                        schema));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;
    // The caller gets the trimmed name, so " orders " comes back as "orders".
    run.outcome.value = tableName;

    const SidebarItem created{schema, tableName, SidebarItem::Kind::table};
    // Anything cached under this name belonged to a table that is gone.
    forgetItemCaches(created.id());
    co_await m_workspace.loadObjects(schema);
    m_workspace.setSelectedItem(created);
    // The structure is loaded whichever tab is active, the rows only when the content tab is open.
    co_await loadTableStructure(created);
    if (m_workspace.activeTab() == ContentTab::content)
        co_await m_workspace.content().loadTableContent(created, 0, false);

    co_return m_context.finishChange(run, QStringLiteral("Created table ") + schema + QLatin1Char('.') + tableName);
}

Task<ChangeOutcome> StructureModel::renameTable(SidebarItem item, QString newName)
{
    if (item.kind != SidebarItem::Kind::table)
        co_return ChangeOutcome::notRun();
    const QString name = newName.trimmed();
    // The comparison is exact and follows the trim: for a table named orders, " orders " is no
    // change, while "Orders" goes on as a rename.
    if (name.isEmpty() || name == item.name)
        co_return ChangeOutcome::notRun();

    m_workspace.setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = m_context.runChange(
        {QStringLiteral("rename-table"), QStringLiteral("renaming table"), QStringLiteral("Rename skipped"),
         QStringLiteral("Rename failed")},
        changeStatement(TableStatements::rename(item.database, item.name, name), item.database));
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    const SidebarItem renamed{item.database, name, SidebarItem::Kind::table};
    // Neither name may keep what was known before: the old one names nothing now, and the new
    // one may hold leftovers of a table dropped outside this workspace.
    forgetItemCaches(item.id());
    forgetItemCaches(renamed.id());
    co_await m_workspace.loadObjects(item.database);

    // The selection still holds the old identity at this point, so that is what it is compared
    // with. If another table is selected, it stays selected and is not reloaded.
    if (m_workspace.selectedItem() && m_workspace.selectedItem()->id() == item.id()) {
        m_workspace.setSelectedItem(renamed);
        co_await loadTableStructure(renamed);
        if (m_workspace.activeTab() == ContentTab::content)
            co_await m_workspace.content().loadTableContent(renamed, 0, false);
    }

    co_return m_context.finishChange(run, QStringLiteral("Renamed table to ") + name);
}
