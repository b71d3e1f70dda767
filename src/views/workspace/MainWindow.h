#pragma once

#include "app/MenuCommandRules.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class AppUpdater;
class AppViewModel;
class ContentView;
class WorkspaceManager;

// The one workspace window: the desktop's own frame, the menus File, Edit, Workspace, Query,
// Table, SQLite and Help, and the content view. The menu items post their commands to
// CommandCenter or act on the workspace manager and the updater directly; their enabled
// states follow the menu rules, evaluated again whenever something they read changes.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Called once while the menus are built; the updater comes into being then.
    using UpdaterProvider = std::function<AppUpdater *()>;

    static constexpr QSize defaultSize{1200, 760};

    MainWindow(WorkspaceManager *workspaces, const UpdaterProvider &appUpdater, QWidget *parent = nullptr);
    ~MainWindow() override;

    ContentView *contentView() const { return m_content; }
    WorkspaceManager *workspaces() const { return m_workspaces; }
    AppUpdater *appUpdater() const { return m_updater; }

    // The action of a menu item, and the Quit item, which the rules do not know.
    QAction *action(MenuCommand command) const { return m_actions.value(command); }
    QAction *quitAction() const { return m_quit; }
    // The menus in menu-bar order.
    QList<QMenu *> menus() const { return m_menus; }

    // Evaluates every rule against the current state. While the selected workspace takes no
    // input (an export's progress sheet stands over it) only the window's own commands stay.
    void updateActionStates();
    // The commands that belong to the window rather than to the selected workspace's screens.
    static bool isWindowCommand(MenuCommand command);

signals:
    void settingsRequested();

protected:
    // Closing the window ends the application, whatever other windows (Settings) are open.
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *addMenu(const QString &title);
    QAction *addCommand(QMenu *menu, MenuCommand command, const QList<QKeySequence> &shortcuts = {});
    void buildMenus();
    void trigger(MenuCommand command);
    void followSelectedViewModel();
    void showAbout();

    WorkspaceManager *m_workspaces;
    AppUpdater *m_updater = nullptr;
    UpdaterProvider m_updaterProvider;
    ContentView *m_content;
    QList<QMenu *> m_menus;
    QHash<MenuCommand, QAction *> m_actions;
    QAction *m_quit = nullptr;
    QPointer<AppViewModel> m_watchedViewModel;
    QList<QMetaObject::Connection> m_viewModelConnections;
};
