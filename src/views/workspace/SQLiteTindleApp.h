#pragma once

#include "app/AppUpdater.h"
#include "app/ApplicationInfo.h"
#include "app/WorkspaceManager.h"
#include "views/workspace/SettingsWindow.h"
#include "views/workspace/SystemClipboard.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class MainWindow;
class WindowStyling;

// The application: its one workspace manager (one "New File" tab at start), the update
// wrapper, the workspace window and, once asked for, the Settings window. Nothing is
// restored at start-up and nothing is saved at quit.
class SQLiteTindleApp : public QObject {
    Q_OBJECT

public:
    // Names the application and gives it its icon; call right after making the QApplication.
    static void configureApplication();
    // Makes the desktop update backend for a build that configures updating.
    static AppUpdater::BackendFactory desktopUpdateBackendFactory();

    explicit SQLiteTindleApp(const QVariantMap &applicationInfo = ::applicationInfo(),
                             AppUpdater::BackendFactory makeBackend = desktopUpdateBackendFactory(),
                             QObject *parent = nullptr);
    ~SQLiteTindleApp() override;

    WorkspaceManager *workspaces() const { return m_workspaces.get(); }
    // Made on first use: by the menus, when the window builds them.
    AppUpdater *appUpdater();
    MainWindow *mainWindow() const { return m_window.get(); }
    // Null until Settings is first asked for.
    SettingsWindow *settingsWindow() const { return m_settingsWindow; }

    // Shows the workspace window, activates it and watches window activations from then on.
    void start();
    // Makes the Settings window the first time; every time centres it at its size and
    // brings it to the front.
    void showSettingsWindow();

private:
    void giveClipboardToTabs();

    QVariantMap m_applicationInfo;
    AppUpdater::BackendFactory m_makeBackend;
    // The view models keep a pointer to it, so it outlives them.
    SystemClipboard m_clipboard;
    std::unique_ptr<WorkspaceManager> m_workspaces;
    AppUpdater *m_updater = nullptr;
    WindowStyling *m_styling = nullptr;
    // Declared last, so it goes first: its scenes use the manager's view models.
    std::unique_ptr<MainWindow> m_window;
    QPointer<SettingsWindow> m_settingsWindow;
};
