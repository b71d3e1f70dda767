#include "views/workspace/SQLiteTindleApp.h"

#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "views/workspace/DesktopUpdateBackend.h"
#include "views/workspace/MainWindow.h"
#include "views/workspace/SettingsWindow.h"
#include "views/workspace/WindowStyling.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

void SQLiteTindleApp::configureApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("SQLiteTindle"));
    QCoreApplication::setApplicationName(QStringLiteral("SQLiteTindle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("SQLite Tindle"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sqlite-tindle"));
    // The installed icon from the theme, else the copy compiled into the program.
    const QString compiledIcon = QStringLiteral(":/icons/app/sqlite-tindle.svg");
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("sqlite-tindle"), QFile::exists(compiledIcon) ? QIcon(compiledIcon) : QIcon()));
    // The workspace window ends the program when it closes (see MainWindow::closeEvent);
    // the Settings window never keeps it running.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

AppUpdater::BackendFactory SQLiteTindleApp::desktopUpdateBackendFactory()
{
    return [](const UpdateConfiguration &configuration) -> std::unique_ptr<UpdateBackend> {
        return std::make_unique<DesktopUpdateBackend>(configuration);
    };
}

SQLiteTindleApp::SQLiteTindleApp(const QVariantMap &applicationInfo, AppUpdater::BackendFactory makeBackend,
                                 QObject *parent)
    : QObject(parent),
      m_applicationInfo(applicationInfo),
      m_makeBackend(std::move(makeBackend)),
      m_workspaces(std::make_unique<WorkspaceManager>())
{
    // Old stored values are brought up to date once, before any tab reads them.
    SettingsService::migrateTablePageSizeIfNeeded();
    giveClipboardToTabs();
    connect(m_workspaces.get(), &WorkspaceManager::tabsChanged, this, &SQLiteTindleApp::giveClipboardToTabs);

    m_window = std::make_unique<MainWindow>(m_workspaces.get(), [this] { return appUpdater(); });
    connect(m_window.get(), &MainWindow::settingsRequested, this, &SQLiteTindleApp::showSettingsWindow);
}

SQLiteTindleApp::~SQLiteTindleApp()
{
    if (m_styling)
        qApp->removeEventFilter(m_styling);
}

AppUpdater *SQLiteTindleApp::appUpdater()
{
    if (!m_updater)
        m_updater = new AppUpdater(m_applicationInfo, m_makeBackend, this);
    return m_updater;
}

void SQLiteTindleApp::start()
{
    if (!m_styling) {
        // Every window that becomes active is checked, as windows come and go.
        m_styling = new WindowStyling(this);
        qApp->installEventFilter(m_styling);
    }
    m_window->resize(MainWindow::defaultSize);
    // Also styled now, not only on the first activation, which some platforms never report.
    WindowStyling::configureWorkspaceWindow(m_window.get());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SQLiteTindleApp::showSettingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = new SettingsWindow(m_window.get());
    m_settingsWindow->present();
}

void SQLiteTindleApp::giveClipboardToTabs()
{
    for (WorkspaceTab *tab : m_workspaces->tabs()) {
        if (tab->vm() && !tab->vm()->clipboard())
            tab->vm()->setClipboard(&m_clipboard);
    }
}
