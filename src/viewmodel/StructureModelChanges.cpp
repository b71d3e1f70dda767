/*
 * Runs structure edits on the selected table: creating and dropping indexes, adding and dropping
 * columns. Each edit checks that a table is selected, tests its own input, builds one statement
 * and hands it to runSchemaChange. That shared step runs the statement, forgets what was cached of
 * the table, reloads its structure and, when the content tab still shows it, its rows. An edit
 * with nothing to do ends as notRun, while a refused one ends as failed with a message that is
 * also shown in the workspace.
 */
#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "sql/ColumnStatements.h"
#include "sql/IndexStatements.h"
#include "models/DescribedError.h"

#include <algorithm>
#include <exception>

namespace {

// False for no selection as well as for a view, so callers may dereference the selected item once
// this has returned true.
bool isTableItem(const std::optional<SidebarItem> &item)
{
    return item && item->isTable();
}

} // namespace

// Only the exact text "UNIQUE" asks for a unique index; another kind, such as "unique" in lower
// case, gives an ordinary one.
QString StructureModel::createIndexStatement(const SidebarItem &item, const QString &name, const QString &kind,
                                           const QStringList &columns)
{
    return IndexStatements::create(item.database, item.name, name, kind == QStringLiteral("UNIQUE"), columns);
}

// The table is not passed on, because SQLite keeps index names unique within a schema and drops an
// index by name alone.
QString StructureModel::dropIndexStatement(const SidebarItem &item, const IndexInfo &index)
{
    return IndexStatements::drop(item.database, index.name);
}

QString StructureModel::addColumnStatement(const SidebarItem &item, const QString &name, const QString &type,
                                         bool isNullable, const QString &defaultValue)
{
    return ColumnStatements::add(item.database, item.name, name, type, isNullable, defaultValue);
}

QString StructureModel::dropColumnStatement(const SidebarItem &item, const QString &column)
{
    return ColumnStatements::drop(item.database, item.name, column);
}

// Reads the selected item again instead of taking it as a parameter. This matches the SQL because
// the callers have no co_await between reading the item and calling here; adding one could pair
// the statement with another table.
Task<ChangeOutcome> StructureModel::runSchemaChange(QString sql, QString successMessage)
{
    if (!m_workspace.selectedItem())
        co_return ChangeOutcome::notRun();
    // The statement and every reload stay with this table, whatever is selected meanwhile.
    const SidebarItem item = *m_workspace.selectedItem();
    // Taken before the first suspension, so a connection closed or replaced during the change or
    // the reload shows up as a different number.
    const quint64 epoch = m_context.connectionEpoch();

    Task<ChangeRun> changing = m_context.runChange({QStringLiteral("schema-change"), QStringLiteral("changing structure"),
                                              QStringLiteral("Structure change skipped"),
                                              QStringLiteral("Structure change failed")},
                                             changeStatement(sql, item.database));
    ChangeRun run = co_await changing;
    // A change that did not succeed returns here, with the caches, the shown structure and the
    // shown page untouched.
    if (!run.outcome.ok())
        co_return run.outcome;

    // What was cached of the table describes it as it was; a preload still reading could
    // store the old columns again after the reload below.
    forgetItemCaches(item.id());

    // The shown page belongs to this table only while it is still the selected one.
    const bool stillSelected = m_workspace.isSelectedItem(item);
    // The page is noted before the structure reload suspends, so the user returns to the same page
    // afterwards; with no rows shown it is page 0.
    const int page = m_workspace.content().tableData() ? m_workspace.content().tableData()->page : 0;
    // Marks the shown rows as outdated even when another tab is active and they are not reloaded
    // below. The mark also lets the reload go ahead if the rows are cleared while the structure
    // loads.
    if (stillSelected && m_workspace.content().tableData())
        m_workspace.content().setContentNeedsRefresh(true);

    co_await loadTableStructure(item);

    // Everything is tested again because the user can change selection, tab or connection during
    // the await. Having been selected before the reload counts too: if the user left and came back
    // meanwhile, the noted page may belong to another table.
    if (stillSelected && m_workspace.isSelectedItem(item) && m_context.connectionEpoch() == epoch && m_workspace.activeTab() == ContentTab::content
        && (m_workspace.content().tableData() || m_workspace.content().contentNeedsRefresh()))
        co_await m_workspace.content().loadTableContent(item, page, false);

    // Comes last because loadTableStructure sets its own status text, the column count, which
    // would otherwise replace the success message.
    co_return m_context.finishChange(run, successMessage);
}

Task<ChangeOutcome> StructureModel::createIndex(QString name, QString kind, QStringList columns)
{
    if (!isTableItem(m_workspace.selectedItem()) || columns.isEmpty())
        co_return ChangeOutcome::notRun();
    const SidebarItem item = *m_workspace.selectedItem();
    m_workspace.setErrorMessage(std::nullopt);

    QString indexName = name.trimmed();
    // A blank name is built from the table and its columns in the given order: table orders with
    // columns city and zip gives orders_city_zip_idx.
    if (indexName.isEmpty())
        indexName = item.name + QLatin1Char('_') + columns.join(QLatin1Char('_')) + QStringLiteral("_idx");
    ChangeOutcome outcome = co_await runSchemaChange(createIndexStatement(item, indexName, kind, columns),
                                                     QStringLiteral("Index created"));
    // Hands back the name really used, which the caller cannot know when it was trimmed or
    // generated.
    if (outcome.ok())
        outcome.value = indexName;
    co_return outcome;
}

Task<ChangeOutcome> StructureModel::dropIndex(IndexInfo index)
{
    if (!isTableItem(m_workspace.selectedItem()))
        co_return ChangeOutcome::notRun();
    const SidebarItem item = *m_workspace.selectedItem();
    m_workspace.setErrorMessage(std::nullopt);

    // Refused before any SQL is built: SQLite does not let DROP INDEX remove the index behind a
    // primary key.
    if (index.isPrimary) {
        const QString refusal = QStringLiteral("SQLite Tindle does not rebuild tables to drop primary keys.");
        m_workspace.setErrorMessage(refusal);
        m_workspace.setStatusMessage(QStringLiteral("Index skipped"));
        co_return ChangeOutcome::failed(refusal);
    }
    co_return co_await runSchemaChange(dropIndexStatement(item, index), QStringLiteral("Index dropped"));
}

Task<ChangeOutcome> StructureModel::addColumn(QString name, QString type, bool isNullable,
                                            std::optional<QString> defaultValue)
{
    if (!isTableItem(m_workspace.selectedItem()))
        co_return ChangeOutcome::notRun();
    const SidebarItem item = *m_workspace.selectedItem();
    m_workspace.setErrorMessage(std::nullopt);

    const QString columnName = name.trimmed();
    const QString columnType = type.trimmed();
    // A missing default, an empty one and one of blanks alone all end up as empty text, which the
    // checks below treat as no default.
    const QString columnDefault = defaultValue.value_or(QString()).trimmed();
    if (columnName.isEmpty() || columnType.isEmpty())
        co_return ChangeOutcome::notRun();

    // Shows the message and returns the same text as the outcome, so both report one reason;
    // nothing has been run at this point.
    const auto refuse = [this](const QString &message) {
        m_workspace.setErrorMessage(message);
        m_workspace.setStatusMessage(QStringLiteral("Add column failed"));
        return ChangeOutcome::failed(message);
    };
    // Checked against the structure as last loaded, so the database is not asked.
    const bool taken = std::any_of(m_tableStructure.cbegin(), m_tableStructure.cend(), [&](const ColumnInfo &column) {
        // SQLite compares column names without regard to case, so adding "Email" beside "email" is
        // refused here. With no structure loaded nothing matches, and the statement goes on to the
        // database.
        return column.field.compare(columnName, Qt::CaseInsensitive) == 0;
    });
    if (taken) {
        co_return refuse(QStringLiteral("A column named ") + columnName + QStringLiteral(" already exists."));
    }
    if (ColumnStatements::typeCanBreakStatement(columnType)) {
        co_return refuse(QStringLiteral("Column type cannot contain statement separators."));
    }
    // Existing rows need a value for the new column, so SQLite rejects NOT NULL without a default;
    // a nullable column passes with none.
    if (!isNullable && columnDefault.isEmpty()) {
        co_return refuse(QStringLiteral("SQLite requires a default value when adding a NOT NULL column."));
    }

    ChangeOutcome outcome = co_await runSchemaChange(
        addColumnStatement(item, columnName, columnType, isNullable, columnDefault),
        QStringLiteral("Added column ") + columnName);
    if (outcome.ok())
        outcome.value = columnName;
    co_return outcome;
}

Task<ChangeOutcome> StructureModel::dropColumn(ColumnInfo column)
{
    if (!isTableItem(m_workspace.selectedItem()))
        co_return ChangeOutcome::notRun();
    const SidebarItem item = *m_workspace.selectedItem();
    // The trimmed name serves only the blank check and the success message.
    const QString shownName = column.field.trimmed();
    if (shownName.isEmpty())
        co_return ChangeOutcome::notRun();
    m_workspace.setErrorMessage(std::nullopt);

    // The statement names the column exactly: SQLite keeps blanks around a name, so a trimmed
    // " x" could name another column "x" and drop the wrong one.
    co_return co_await runSchemaChange(dropColumnStatement(item, column.field),
                                       QStringLiteral("Dropped column ") + shownName);
}
