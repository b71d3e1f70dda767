/*
 * Gives tests a way to workspace steps and state that views do not see. The functions are static,
 * keep nothing themselves and only forward to AppViewModel or, for the service, to
 * WorkspaceContext. The setters put one piece of state in place, so a case that needs a consistent
 * workspace combines several calls. Results that come as a Task or QFuture are waited for with
 * await(), after taking future() of a Task.
 */
#pragma once

#include "database/DatabaseService.h"
#include "viewmodel/AppViewModel.h"

#include <utility>

// Tests and benchmarks set their files up, hold the worker busy and put a workspace into the
// state a case needs through the workspace's own steps, which only its screen models reach
// otherwise; a view sees none of them.
struct WorkspaceTestAccess {
    // The WorkspaceContext is a temporary that is gone when this returns, so the reference relies
    // on the service living outside it.
    static DatabaseService &db(AppViewModel &workspace) { return WorkspaceContext(workspace).db(); }

    static void setIsConnected(AppViewModel &w, bool v) { w.setIsConnected(v); }
    static void setConnectedFileName(AppViewModel &w, const QString &v) { w.setConnectedFileName(v); }
    // Sets the configuration without opening the file. With no file open in the service,
    // createBackup() then fails with a DBError.
    static void setCurrentConnectionConfig(AppViewModel &w, const std::optional<SavedConnection> &v)
    {
        w.setCurrentConnectionConfig(v);
    }
    static void setDatabases(AppViewModel &w, const QStringList &v) { w.setDatabases(v); }
    // Returned by reference, so a test that compares the list before and after a step takes its
    // own copy first.
    static const QStringList &databases(const AppViewModel &w) { return w.databases(); }
    static Task<> loadObjects(AppViewModel &w, QString database, bool announce = true)
    {
        return w.loadObjects(std::move(database), announce);
    }
    static void setSelectedDatabase(AppViewModel &w, const std::optional<QString> &v) { w.setSelectedDatabase(v); }
    static void setTablesForDatabase(AppViewModel &w, const QHash<QString, QStringList> &v)
    {
        w.setTablesForDatabase(v);
    }
    static void setViewsForDatabase(AppViewModel &w, const QHash<QString, QStringList> &v)
    {
        w.setViewsForDatabase(v);
    }
    static void setSelectedItem(AppViewModel &w, const std::optional<SidebarItem> &v) { w.setSelectedItem(v); }
    static void setIsLoading(AppViewModel &w, bool v) { w.setIsLoading(v); }
    static void setIsRunningQuery(AppViewModel &w, bool v) { w.setIsRunningQuery(v); }

    static Task<bool> remoteSessionHasEnded(AppViewModel &w) { return w.remoteSessionHasEnded(); }
    static Task<> closeEndedSession(AppViewModel &w, QString status) { return w.closeEndedSession(std::move(status)); }
    static QFuture<void> openConnection(AppViewModel &w, const SavedConnection &c) { return w.openConnection(c); }
    static Task<QString> openedStatusText(AppViewModel &w, QString fileName, SavedConnection c)
    {
        return w.openedStatusText(std::move(fileName), std::move(c));
    }
    static QFuture<QStringList> databaseNamesOperation(AppViewModel &w) { return w.databaseNamesOperation(); }
    // Takes no workspace because the limits belong to the class, not to one model: a test that
    // shortens them sets them back for the tests after it.
    static void setConnectionTimeLimits(double openSeconds, double metadataSeconds)
    {
        AppViewModel::setConnectionTimeLimits(openSeconds, metadataSeconds);
    }
    static Task<> selectDatabase(AppViewModel &w, QString name) { return w.selectDatabase(std::move(name)); }
    static Task<> refreshObjects(AppViewModel &w) { return w.refreshObjects(); }
    static QFuture<QStringList> loadTableNames(AppViewModel &w, const QString &d) { return w.loadTableNames(d); }
    static QFuture<QStringList> loadViewNames(AppViewModel &w, const QString &d) { return w.loadViewNames(d); }
    // The outcome is notWanted without a connection, with a read-only one or with an empty path,
    // and transactionOpen inside a transaction. A copy that cannot be written surfaces as a
    // DBError from await().
    static Task<BackupOutcome> createBackup(AppViewModel &w, QString action) { return w.createBackup(std::move(action)); }
    // Depends on the outcome alone: a written backup gives its file name without the folder,
    // notWanted gives an empty string.
    static QString backupSuffix(const BackupOutcome &backup) { return AppViewModel::backupSuffix(backup); }
    static bool isSelectedItem(const AppViewModel &w, const SidebarItem &item) { return w.isSelectedItem(item); }
    static Task<> reloadAfterQueryChanges(AppViewModel &w) { return w.reloadAfterQueryChanges(); }
};

// Shorthand for tests that work on the service directly. Opening a file this way does not set the
// workspace's connection configuration; a test that needs both sets it separately.
inline DatabaseService &serviceOf(AppViewModel &workspace)
{
    return WorkspaceTestAccess::db(workspace);
}
