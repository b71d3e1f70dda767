// Exports of the query result: the menu, the rows of each scope, the INSERT target and the
// confirmation of large exports. The file itself is rendered and written by the view model off
// the GUI thread.

#include "views/query/QueryEditorView.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/Prompter.h"
#include "views/common/SharedPrompts.h"

#include <QLocale>
#include <QMenu>

#include <algorithm>

// Offers the selected query result as export actions and carries each one through to a written
// file. A menu action enters exportResults: CSV and JSON go straight to writeExport, while INSERT
// statements first wait for the source proof, then go through exportResultsAsInsert, or ask for a
// table by signal when none is proven. Rows and cell kinds are gathered by two parallel methods
// that must pick the same rows in the same order, since they are handed on side by side. The page
// caches, the row selection, the sort state and m_source are shared with the grid's actions.
bool QueryEditorView::canExportResults() const
{
    const std::optional<QueryResult> result = selectedResult();
    return result && !result->error && result->isSelect;
}

// Only the whole-result scope goes back to the result and applies the view's sort to it. The other
// two read the page cache, so their row numbers are positions on the page.
QList<QStringList> QueryEditorView::rowsForExportScope(ExportScope scope) const
{
    switch (scope) {
    case ExportScope::allResults: {
        const std::optional<QueryResult> result = selectedResult();
        return result ? QueryResultPipeline::sortedRows(*result, m_sortColumn, m_sortAscending) : QList<QStringList>();
    }
    case ExportScope::currentPage: return m_caches.pagedRows;
    case ExportScope::selectedRows: {
        QList<int> rows = m_selectedRows;
        // Puts the rows in page order whatever order the selection holds: {4, 1} exports row 1,
        // then row 4. The sort works on a copy, so the selection itself stays as it was.
        std::sort(rows.begin(), rows.end());
        return pagedRows(rows);
    }
    }
    return {};
}

// Each branch must mirror rowsForExportScope, with the same sort column, direction and ordering of
// the selection. If one changes alone, kinds describe the cells of another row.
QList<QByteArray> QueryEditorView::kindsForExportScope(ExportScope scope) const
{
    switch (scope) {
    case ExportScope::allResults: {
        const std::optional<QueryResult> result = selectedResult();
        return result ? QueryResultPipeline::sortedKinds(*result, m_sortColumn, m_sortAscending) : QList<QByteArray>();
    }
    case ExportScope::currentPage: return m_caches.pagedKinds;
    case ExportScope::selectedRows: {
        QList<int> rows = m_selectedRows;
        std::sort(rows.begin(), rows.end());
        return pagedKinds(rows);
    }
    }
    return {};
}

// The sources are tried from the most certain to the least: the proven table, the item the result
// came from, the selected database, then the selected item's database. None of them gives no
// database, and INSERT exports then stay disabled.
std::optional<QString> QueryEditorView::exportDatabase() const
{
    if (const std::optional<SidebarItem> target = insertTargetItem())
        return target->database;
    const std::optional<QueryResult> result = selectedResult();
    if (result && result->sourceItem)
        return result->sourceItem->database;
    if (m_vm->selectedDatabase())
        return m_vm->selectedDatabase();
    if (m_vm->selectedItem())
        return m_vm->selectedItem()->database;
    return std::nullopt;
}

QStringList QueryEditorView::insertExportTableNames() const
{
    const std::optional<QString> database = exportDatabase();
    return database ? m_vm->tablesForDatabase().value(*database) : QStringList();
}

std::optional<SidebarItem> QueryEditorView::insertTargetItem() const
{
    // Naming a table is not enough (a join, a computed or a renamed column names one too): the
    // rows must be made of that table's columns alone, else the statements name columns it
    // does not have.
    const std::optional<QueryResult> result = selectedResult();
    // Without a proven source there is no target, so a caller that needs a firm answer awaits
    // sourceSettled first, as exportResults does. An item of a kind other than table is refused
    // even when its columns are proven.
    if (!result || !m_source || m_source->item.kind != SidebarItem::Kind::table
        || !m_source->provesEveryColumn(result->columns))
        return std::nullopt;
    return m_source->item;
}

std::optional<QString> QueryEditorView::insertExportTarget() const
{
    const std::optional<SidebarItem> target = insertTargetItem();
    return target ? std::optional<QString>(target->name) : std::nullopt;
}

// The menu is rebuilt from scratch on each call, because the selection decides its shape: two
// scopes with three formats give 6 export actions, and selected rows make it 9 plus the entry that
// clears them.
void QueryEditorView::fillExportMenu(QMenu *menu)
{
    menu->clear();
    const bool can = canExportResults();
    // INSERT also needs at least one known table in the export database, otherwise there would be
    // nothing to choose as a target.
    const bool canInsert = can && !insertExportTableNames().isEmpty();
    struct Group {
        const char *scopeTitle;
        ExportScope scope;
    };
    QList<Group> groups = {{"All Results", ExportScope::allResults}, {"Current Page", ExportScope::currentPage}};
    if (!m_selectedRows.isEmpty())
        groups.append({"Selected Rows", ExportScope::selectedRows});
    for (const Group &group : groups) {
        if (!menu->isEmpty())
            menu->addSeparator();
        const QString scopeTitle = QLatin1String(group.scopeTitle);
        for (auto [format, formatTitle] : {std::pair{QueryExportFormat::csv, "CSV"}, std::pair{QueryExportFormat::json, "JSON"},
                                           std::pair{QueryExportFormat::insertStatements, "INSERT Statements"}}) {
            QAction *action = menu->addAction(QStringLiteral("Export %1 as %2").arg(scopeTitle, QLatin1String(formatTitle)));
            action->setEnabled(format == QueryExportFormat::insertStatements ? canInsert : can);
            // Format and scope are captured by value, as the groups are gone by the time the
            // action fires.
            connect(action, &QAction::triggered, this,
                    [this, format, scope = group.scope] { exportResults(format, scope); });
        }
    }
    if (!m_selectedRows.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Clear Selection")), &QAction::triggered, this, [this] {
            m_selectedRows.clear();
            updateResultsPane();
        });
    }
}

Task<> QueryEditorView::exportResults(QueryExportFormat format, ExportScope scope)
{
    // Checked again because the result can have changed since the menu was filled.
    if (!canExportResults())
        co_return;
    if (format != QueryExportFormat::insertStatements) {
        const QString extension = format == QueryExportFormat::csv ? QStringLiteral("csv") : QStringLiteral("json");
        Task<> writing = writeExport(format, scope, std::nullopt, QStringLiteral("query-results.") + extension);
        co_await writing;
        co_return;
    }
    // Without a single source table the user names the target; the sidebar is never a guess.
    const std::optional<QueryResult> result = selectedResult();
    // The result can be dereferenced here because canExportResults has just found one and nothing
    // has suspended since. If another result replaces it during the wait, the export ends without
    // a message.
    Task<bool> settling = sourceSettled(result->refreshID);
    if (!co_await settling)
        co_return;
    if (const std::optional<QString> table = insertExportTarget()) {
        Task<> writing = exportResultsAsInsert(scope, *table);
        co_await writing;
    } else {
        emit insertTargetRequested(scope);
    }
}

// The table is only a name, so it is paired with whatever exportDatabase answers now. For a table
// named orders the suggested file is orders-results.sql.
Task<> QueryEditorView::exportResultsAsInsert(ExportScope scope, QString table)
{
    const std::optional<QString> database = exportDatabase();
    if (!canExportResults() || !database)
        co_return;
    Task<> writing = writeExport(QueryExportFormat::insertStatements, scope,
                                 SidebarItem{*database, table, SidebarItem::Kind::table}, table + QStringLiteral("-results.sql"));
    co_await writing;
}

Task<> QueryEditorView::writeExport(QueryExportFormat format, ExportScope scope, std::optional<SidebarItem> insertTarget,
                                    QString suggestedName)
{
    const std::optional<QueryResult> result = selectedResult();
    if (!result)
        co_return;
    // The rows are the ones at the click, whatever the grid shows by the time the file is chosen.
    const QStringList columns = result->columns;
    const QList<QStringList> rows = rowsForExportScope(scope);
    const QList<QByteArray> kinds = kindsForExportScope(scope);
    // Only the whole-result scope asks first, and a result of exactly the threshold size already
    // does. A page or a selection is exported without this question.
    if (scope == ExportScope::allResults && rows.size() >= largeExportWarningRowThreshold) {
        const QString title = QStringLiteral("Export ") + QLocale().toString(qlonglong(rows.size())) + QStringLiteral(" rows?");
        const std::optional<QString> answer = Prompter::current().ask(
            this, {title,
                   SharedPrompts::largeExportConfirmationMessage(),
                   {{QStringLiteral("Export")}, {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}});
        // An empty answer also differs from "Export", so a question closed without a choice counts
        // as a cancel.
        if (answer != QStringLiteral("Export"))
            co_return;
    }
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Export Results");
    panel.suggestedName = suggestedName;
    switch (format) {
    case QueryExportFormat::csv:
        panel.nameFilters = {QStringLiteral("CSV (*.csv)")};
        panel.defaultSuffix = QStringLiteral("csv");
        break;
    case QueryExportFormat::json:
        panel.nameFilters = {QStringLiteral("JSON (*.json)")};
        panel.defaultSuffix = QStringLiteral("json");
        break;
    case QueryExportFormat::insertStatements:
        panel.nameFilters = {QStringLiteral("SQL (*.sql)")};
        panel.defaultSuffix = QStringLiteral("sql");
        break;
    }
    const std::optional<QString> destination = Prompter::current().chooseFileToSave(this, panel);
    if (!destination)
        co_return;
    // The view model gets the columns, rows and kinds taken before the dialogs, not a reference to
    // the result, so a new result cannot alter a file being written.
    Task<Outcome<>> writing
        = m_vm->transfer().exportQueryRows(columns, rows, format, insertTarget, *destination, kinds);
    const Outcome<> written = co_await writing;
    if (!written.ok())
        showExportError(written.error);
}
