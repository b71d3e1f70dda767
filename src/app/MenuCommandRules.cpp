/*
 * Answers, for a menu command, whether it is enabled, what its title is and which help page
 * belongs to it, with free functions that keep no state. isMenuCommandEnabled groups the commands
 * by shared condition and leaves the less simple conditions to small predicates over the view
 * model or the whole MenuContext. A null view model makes these predicates false, so without a tab
 * just the commands that don't depend on it can be enabled. Running, saving and refreshing a query
 * also look at its text, which comes from the editor when the context carries it and from the
 * selected query tab otherwise.
 */
#include "app/MenuCommandRules.h"

#include "viewmodel/AppViewModel.h"

namespace {

bool isQueryMode(const AppViewModel *vm)
{
    return vm && vm->activeTab() == ContentTab::query;
}

bool hasSelectedTable(const AppViewModel *vm)
{
    if (!vm)
        return false;
    // A selection that isn't a table gives false here, while canRefresh accepts any selected item.
    const std::optional<SidebarItem> item = vm->selectedItem();
    return item && item->isTable();
}

bool isContentModeWithTable(const AppViewModel *vm)
{
    return vm && vm->activeTab() == ContentTab::content && hasSelectedTable(vm);
}

// What a run or a save would take: the editor's live text when the view gives it.
QString queryText(const MenuContext &context)
{
    // Live text wins even when it is an empty string, so an emptied editor counts as blank
    // although the tab still holds its old text. Without live text context.vm is dereferenced, so
    // callers must rule out a null view model first.
    return context.liveQueryText ? *context.liveQueryText : currentQueryText(*context.vm);
}

bool canRefresh(const MenuContext &context)
{
    const AppViewModel *vm = context.vm;
    if (!vm || !vm->isConnected())
        return false;
    // In query mode a refresh needs text to work with, and the sidebar selection plays no part; in
    // the other modes the selection alone decides.
    if (vm->activeTab() == ContentTab::query)
        return !isBlankText(queryText(context));
    return vm->selectedItem().has_value();
}

} // namespace

QList<MenuCommand> allMenuCommands()
{
    using M = MenuCommand;
    // The list is written by hand, so a new enumerator has to be added here as well as to the
    // switches below.
    return {M::checkForUpdates,  M::settings,        M::find,
            M::replace,          M::newFileTab,      M::closeCurrentFile,
            M::runQuery,         M::newQueryTab,     M::saveQuery,
            M::savedQueries,     M::queryHistory,    M::newTable,
            M::addRow,           M::editSelectedRow, M::deleteSelectedRow,
            M::filterRows,       M::dumpTable,       M::clearTableRows,
            M::exportSQL,        M::importSQL,       M::refreshCurrentView,
            M::helpOverview,     M::helpGettingStarted, M::helpKeyboardShortcuts,
            M::helpReportProblem};
}

bool isBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString currentQueryText(const AppViewModel &vm)
{
    // Two cases give an empty text: no query tab is selected, or the selected id matches none of
    // the tabs.
    const std::optional<QUuid> selected = vm.query().selectedQueryTabID();
    if (!selected)
        return QString();
    for (const QueryTab &tab : vm.query().queryTabs()) {
        if (tab.id == *selected)
            return tab.text;
    }
    return QString();
}

bool isMenuCommandEnabled(MenuCommand command, const MenuContext &context)
{
    const AppViewModel *vm = context.vm;
    // There is no default case, so a compiler that checks enum switches can point out a command
    // that has no rule yet.
    switch (command) {
    case MenuCommand::checkForUpdates:
        return context.canCheckForUpdates;
    case MenuCommand::settings:
    case MenuCommand::newFileTab:
    case MenuCommand::helpOverview:
    case MenuCommand::helpGettingStarted:
    case MenuCommand::helpKeyboardShortcuts:
    case MenuCommand::helpReportProblem:
        return true;
    case MenuCommand::closeCurrentFile:
        return context.canCloseCurrentTab;
    case MenuCommand::find:
    case MenuCommand::replace:
    case MenuCommand::newQueryTab:
    case MenuCommand::savedQueries:
    case MenuCommand::queryHistory:
        return isQueryMode(vm);
    case MenuCommand::runQuery:
        // Mode first, then the text, and only then whether a run is in progress.
        if (!isQueryMode(vm) || isBlankText(queryText(context)))
            return false;
        // The pointer can't be null here, because isQueryMode has already returned false for a
        // null view model.
        return !vm->isRunningQuery();
    case MenuCommand::saveQuery:
        // The order matters: queryText may dereference the view model, and the short circuit keeps
        // it from running when that is null.
        return isQueryMode(vm) && !isBlankText(queryText(context));
    case MenuCommand::newTable:
        // An empty schema name still counts as a selected schema.
        return vm && vm->isConnected() && vm->selectedDatabase().has_value();
    case MenuCommand::addRow:
    case MenuCommand::filterRows:
        return isContentModeWithTable(vm);
    case MenuCommand::editSelectedRow:
    case MenuCommand::deleteSelectedRow:
        // The table check also covers the null case, so it has to stay in front of the row lookup.
        return isContentModeWithTable(vm) && vm->selectedRowIndex().has_value();
    case MenuCommand::dumpTable:
    case MenuCommand::clearTableRows:
        return hasSelectedTable(vm);
    case MenuCommand::exportSQL:
    case MenuCommand::importSQL:
        return vm && vm->isConnected();
    case MenuCommand::refreshCurrentView:
        return canRefresh(context);
    }
    // Reached just for a value that is none of the enumerators; such a command stays disabled.
    return false;
}

QString menuTitle(MenuCommand command)
{
    switch (command) {
    case MenuCommand::checkForUpdates: return QStringLiteral("Check for Updates\u2026");
    case MenuCommand::settings: return QStringLiteral("Settings\u2026");
    case MenuCommand::find: return QStringLiteral("Find\u2026");
    case MenuCommand::replace: return QStringLiteral("Replace\u2026");
    case MenuCommand::newFileTab: return QStringLiteral("New File Tab");
    case MenuCommand::closeCurrentFile: return QStringLiteral("Close Current File");
    case MenuCommand::runQuery: return QStringLiteral("Run Query");
    case MenuCommand::newQueryTab: return QStringLiteral("New Query Tab");
    case MenuCommand::saveQuery: return QStringLiteral("Save Query\u2026");
    case MenuCommand::savedQueries: return QStringLiteral("Saved Queries\u2026");
    case MenuCommand::queryHistory: return QStringLiteral("Query History\u2026");
    case MenuCommand::newTable: return QStringLiteral("New Table\u2026");
    case MenuCommand::addRow: return QStringLiteral("Add Row");
    case MenuCommand::editSelectedRow: return QStringLiteral("Edit Selected Row\u2026");
    case MenuCommand::deleteSelectedRow: return QStringLiteral("Delete Selected Row\u2026");
    case MenuCommand::filterRows: return QStringLiteral("Filter Rows\u2026");
    case MenuCommand::dumpTable: return QStringLiteral("Dump Table\u2026");
    case MenuCommand::clearTableRows: return QStringLiteral("Clear Table Rows\u2026");
    case MenuCommand::exportSQL: return QStringLiteral("Export SQL\u2026");
    case MenuCommand::importSQL: return QStringLiteral("Import SQL\u2026");
    case MenuCommand::refreshCurrentView: return QStringLiteral("Refresh Current View");
    case MenuCommand::helpOverview: return QStringLiteral("SQLite Tindle Overview");
    case MenuCommand::helpGettingStarted: return QStringLiteral("Getting Started");
    case MenuCommand::helpKeyboardShortcuts: return QStringLiteral("Keyboard Shortcuts");
    case MenuCommand::helpReportProblem: return QStringLiteral("Report a Problem");
    }
    return QString();
}

QString helpPath(MenuCommand command)
{
    switch (command) {
    case MenuCommand::helpOverview: return QStringLiteral("/support/sqlite-tindle-overview.html");
    case MenuCommand::helpGettingStarted: return QStringLiteral("/support/getting-started.html");
    case MenuCommand::helpKeyboardShortcuts: return QStringLiteral("/support/keyboard-shortcuts.html");
    case MenuCommand::helpReportProblem: return QStringLiteral("/support/report-a-problem.html");
    default: return QString();
    }
}

QUrl helpURL(const QString &baseURL, const QString &path)
{
    QString base = baseURL.trimmed();
    // One slash is dropped only when both sides bring one: "site/" and "/support/a.html" give
    // "site/support/a.html". No slash is ever added, so when the base has none at its end, the
    // path must start with its own.
    if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path);
}
