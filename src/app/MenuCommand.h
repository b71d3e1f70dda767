#pragma once

// Every item of the application's menus. The window acts on some itself; the others travel as
// this value through CommandCenter to the views of the selected tab.
enum class MenuCommand {
    checkForUpdates,
    settings,
    find,
    replace,
    newFileTab,
    closeCurrentFile,
    runQuery,
    newQueryTab,
    saveQuery,
    savedQueries,
    queryHistory,
    newTable,
    addRow,
    editSelectedRow,
    deleteSelectedRow,
    filterRows,
    dumpTable,
    clearTableRows,
    exportSQL,
    importSQL,
    refreshCurrentView,
    helpOverview,
    helpGettingStarted,
    helpKeyboardShortcuts,
    helpReportProblem,
};
