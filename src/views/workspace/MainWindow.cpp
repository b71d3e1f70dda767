/*
 * Puts the workspace view in a window, builds the menus around it and keeps their actions enabled
 * or disabled to match the selected tab. A chosen command goes through trigger, which carries out
 * the window's own commands and posts the others to the command center. followSelectedViewModel
 * moves the signal connections when the selection changes, and updateActionStates works out every
 * command's state afresh, so repeated calls do no harm. Closing the window asks one question for
 * all tabs, then disconnects them and queues the quit.
 */
#include "views/workspace/MainWindow.h"

#include "app/AppUpdater.h"
#include "app/ApplicationInfo.h"
#include "app/CommandCenter.h"
#include "app/WorkspaceManager.h"
#include "viewmodel/AppViewModel.h"
#include "views/workspace/CloseConfirmation.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/WorkspaceSceneView.h"
#include "views/workspace/WindowStyling.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

MainWindow::MainWindow(WorkspaceManager *workspaces, const UpdaterProvider &appUpdater, QWidget *parent)
    : QMainWindow(parent), m_workspaces(workspaces), m_updaterProvider(appUpdater)
{
    setWindowTitle(QStringLiteral("SQLite Tindle"));
    WindowStyling::markAsHostingWindow(this);
    resize(defaultSize);

    // The view has to be created before the connections below. Qt calls slots in the order they
    // were connected, so the view's own slots run first and a new tab's scene exists by the time
    // followSelectedViewModel looks for it.
    m_content = new ContentView(workspaces, this);
    setCentralWidget(m_content);

    // This also fetches the updater, which the connection further down needs; without an updater
    // that connection is left out.
    buildMenus();

    connect(m_workspaces, &WorkspaceManager::tabsChanged, this, &MainWindow::followSelectedViewModel);
    connect(m_workspaces, &WorkspaceManager::selectedTabIDChanged, this, &MainWindow::followSelectedViewModel);
    connect(m_workspaces, &WorkspaceManager::tabStateChanged, this, &MainWindow::updateActionStates);
    if (m_updater)
        connect(m_updater, &AppUpdater::canCheckForUpdatesChanged, this, &MainWindow::updateActionStates);
    // No signal announces the tab that is selected already, so its connections and the first
    // action states are set up by hand.
    followSelectedViewModel();
}

MainWindow::~MainWindow() = default;

QMenu *MainWindow::addMenu(const QString &title)
{
    QMenu *menu = menuBar()->addMenu(title);
    // The states are kept current by signals; reading them again before the menu opens costs
    // nothing and covers any change that no signal reports.
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateActionStates);
    m_menus.append(menu);
    return menu;
}

// Each command may be added only once. m_actions holds one action per command, so a second would
// replace the first there, and the first would stay in its menu without having its state updated
// again.
QAction *MainWindow::addCommand(QMenu *menu, MenuCommand command, const QList<QKeySequence> &shortcuts)
{
    auto *action = new QAction(menuTitle(command), this);
    action->setShortcuts(shortcuts);
    // Window-wide, so the shortcuts work while focus is anywhere in the window, and also
    // when the menu bar is hidden: the actions belong to the window as well as to the menu.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] { trigger(command); });
    menu->addAction(action);
    QMainWindow::addAction(action);
    m_actions.insert(command, action);
    return action;
}

void MainWindow::buildMenus()
{
    // Reading whether updates can be checked is what brings the updater into being.
    m_updater = m_updaterProvider ? m_updaterProvider() : nullptr;

    QMenu *file = addMenu(QStringLiteral("&File"));
    // Menu roles matter on macOS, where Qt moves such items into the application menu; on other
    // platforms the items stay where they are added.
    addCommand(file, MenuCommand::settings, {QKeySequence(Qt::CTRL | Qt::Key_Comma)})
        ->setMenuRole(QAction::PreferencesRole);
    addCommand(file, MenuCommand::checkForUpdates)->setMenuRole(QAction::ApplicationSpecificRole);
    file->addSeparator();
    m_quit = new QAction(QStringLiteral("Quit"), this);
    // Ctrl+Q is always in the list, even where Qt has no standard key for Quit. The platform's own
    // bindings follow, and one that repeats Ctrl+Q is left out, so the same key is not registered
    // twice.
    QList<QKeySequence> quitKeys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Quit)) {
        if (!quitKeys.contains(key))
            quitKeys.append(key);
    }
    m_quit->setShortcuts(quitKeys);
    m_quit->setShortcutContext(Qt::WindowShortcut);
    m_quit->setMenuRole(QAction::QuitRole);
    // Quit closes the window instead of ending the application directly, so closeEvent can ask
    // about unfinished work first.
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    file->addAction(m_quit);
    QMainWindow::addAction(m_quit);

    QMenu *edit = addMenu(QStringLiteral("&Edit"));
    addCommand(edit, MenuCommand::find, {QKeySequence(Qt::CTRL | Qt::Key_F)});
    addCommand(edit, MenuCommand::replace, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)});

    QMenu *workspace = addMenu(QStringLiteral("&Workspace"));
    addCommand(workspace, MenuCommand::newFileTab, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    addCommand(workspace, MenuCommand::closeCurrentFile, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});

    QMenu *query = addMenu(QStringLiteral("&Query"));
    // Return on the main keyboard and Enter on the keypad both run.
    addCommand(query, MenuCommand::runQuery,
               {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addCommand(query, MenuCommand::newQueryTab, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    query->addSeparator();
    addCommand(query, MenuCommand::saveQuery, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    addCommand(query, MenuCommand::savedQueries, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
    addCommand(query, MenuCommand::queryHistory, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)});

    QMenu *table = addMenu(QStringLiteral("&Table"));
    addCommand(table, MenuCommand::newTable);
    table->addSeparator();
    addCommand(table, MenuCommand::addRow);
    addCommand(table, MenuCommand::editSelectedRow);
    addCommand(table, MenuCommand::deleteSelectedRow);
    addCommand(table, MenuCommand::filterRows);
    table->addSeparator();
    addCommand(table, MenuCommand::dumpTable);
    // Qt menus have no destructive style; the sheet behind the item asks before clearing.
    addCommand(table, MenuCommand::clearTableRows);

    QMenu *sqlite = addMenu(QStringLiteral("&SQLite"));
    addCommand(sqlite, MenuCommand::exportSQL);
    addCommand(sqlite, MenuCommand::importSQL, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)});
    addCommand(sqlite, MenuCommand::refreshCurrentView, {QKeySequence(Qt::CTRL | Qt::Key_R)});

    QMenu *help = addMenu(QStringLiteral("&Help"));
    for (MenuCommand page : {MenuCommand::helpOverview, MenuCommand::helpGettingStarted,
                             MenuCommand::helpKeyboardShortcuts, MenuCommand::helpReportProblem}) {
        QAction *action = addCommand(help, page);
        // Each page's address is made once, here.
        action->setData(helpURL(helpBaseURL(), helpPath(page)));
    }
    help->addSeparator();
    // This action has no MenuCommand and is not in m_actions, so updateActionStates never touches
    // it and it stays enabled.
    QAction *about = help->addAction(QStringLiteral("About SQLite Tindle"), this, &MainWindow::showAbout);
    about->setMenuRole(QAction::AboutRole);
}

void MainWindow::trigger(MenuCommand command)
{
    // The switch has no default branch, so a compiler that warns about unhandled enum values can
    // point to a new command that is missing here.
    switch (command) {
    case MenuCommand::checkForUpdates:
        if (m_updater)
            m_updater->checkForUpdates();
        return;
    case MenuCommand::settings:
        emit settingsRequested();
        return;
    case MenuCommand::newFileTab:
        m_workspaces->addTab();
        return;
    case MenuCommand::closeCurrentFile:
        // The menu closes a tab by the same route as the tab strip, so both ask the same question
        // about unfinished work.
        if (const std::optional<QUuid> id = m_workspaces->selectedTabID())
            m_content->closeTabAsking(*id);
        return;
    case MenuCommand::helpOverview:
    case MenuCommand::helpGettingStarted:
    case MenuCommand::helpKeyboardShortcuts:
    case MenuCommand::helpReportProblem:
        // buildMenus stored the address on the action, so a help command handled here must also be
        // in its list of pages; without an action the lookup would give a null pointer.
        QDesktopServices::openUrl(m_actions.value(command)->data().toUrl());
        return;
    // The rest belong to the views of the selected tab.
    case MenuCommand::find:
    case MenuCommand::replace:
    case MenuCommand::runQuery:
    case MenuCommand::newQueryTab:
    case MenuCommand::saveQuery:
    case MenuCommand::savedQueries:
    case MenuCommand::queryHistory:
    case MenuCommand::newTable:
    case MenuCommand::addRow:
    case MenuCommand::editSelectedRow:
    case MenuCommand::deleteSelectedRow:
    case MenuCommand::filterRows:
    case MenuCommand::dumpTable:
    case MenuCommand::clearTableRows:
    case MenuCommand::exportSQL:
    case MenuCommand::importSQL:
    case MenuCommand::refreshCurrentView:
        CommandCenter::shared().post(command);
        return;
    }
}

void MainWindow::followSelectedViewModel()
{
    WorkspaceTab *tab = m_workspaces->selectedTab();
    AppViewModel *vm = tab ? tab->vm() : nullptr;
    // This also runs when the list of tabs changes, which may leave the selection as it was. The
    // connections then still fit and are kept, instead of being added a second time.
    if (vm != m_watchedViewModel) {
        // Each connection is dropped by its own handle. That stops updates from the tab that was
        // left, while the connections to the manager and the updater, made in the constructor,
        // remain.
        for (const QMetaObject::Connection &connection : std::as_const(m_viewModelConnections))
            QObject::disconnect(connection);
        m_viewModelConnections.clear();
        m_watchedViewModel = vm;
        if (vm) {
            // Everything the rules read of the view model.
            for (auto signal : {&AppViewModel::connectionChanged, &AppViewModel::selectionChanged,
                                &AppViewModel::activityChanged})
                m_viewModelConnections.append(connect(vm, signal, this, &MainWindow::updateActionStates));
            m_viewModelConnections.append(
                connect(&vm->query(), &QueryModel::queryTabsChanged, this, &MainWindow::updateActionStates));
            // The scene belongs to the same tab as the view model, so its connections go into the
            // same list and are dropped with it.
            if (WorkspaceSceneView *scene = m_content->selectedScene()) {
                m_viewModelConnections.append(connect(scene, &WorkspaceSceneView::liveQueryTextBlankChanged, this,
                                                      &MainWindow::updateActionStates));
                m_viewModelConnections.append(
                    connect(scene, &WorkspaceSceneView::acceptsInputChanged, this, &MainWindow::updateActionStates));
            }
        }
    }
    // Needed even when the view model is the same: opening or closing another tab can change
    // whether the current one may be closed.
    updateActionStates();
}

void MainWindow::updateActionStates()
{
    WorkspaceTab *tab = m_workspaces->selectedTab();
    // The context is gathered anew on each call and nothing is carried over from the last one, so
    // the order in which the signals arrive does not matter.
    MenuContext context;
    context.vm = tab ? tab->vm() : nullptr;
    context.canCloseCurrentTab = m_workspaces->canCloseCurrentTab();
    if (WorkspaceSceneView *scene = m_content->selectedScene())
        context.liveQueryText = scene->liveQueryText();
    context.canCheckForUpdates = m_updater && m_updater->canCheckForUpdates();
    const WorkspaceSceneView *scene = m_content->selectedScene();
    // Without a scene this counts as accepting input, which leaves the decision to
    // isMenuCommandEnabled alone.
    const bool sceneAcceptsInput = !scene || scene->acceptsInput();
    // Both tests have to pass. While a scene refuses input, runQuery is off whatever the context
    // says, but newFileTab still follows its own rule. Disabling an action also silences its
    // shortcut, so the keyboard cannot get round a greyed-out item.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(isMenuCommandEnabled(it.key(), context)
                               && (sceneAcceptsInput || isWindowCommand(it.key())));
}

// Tells which commands stay available while the selected scene refuses input. They are the ones
// that trigger carries out itself instead of posting to the scene, so the two switches have to
// agree.
bool MainWindow::isWindowCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::settings:
    case MenuCommand::checkForUpdates:
    case MenuCommand::newFileTab:
    case MenuCommand::closeCurrentFile:
    case MenuCommand::helpOverview:
    case MenuCommand::helpGettingStarted:
    case MenuCommand::helpKeyboardShortcuts:
    case MenuCommand::helpReportProblem:
        return true;
    // A command not listed above counts as the scene's. A new window command left out here would
    // be greyed out whenever the scene refuses input.
    default:
        return false;
    }
}

void MainWindow::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("About SQLite Tindle"));
    box.setTextFormat(Qt::PlainText);
    QString text = QStringLiteral("SQLite Tindle");
    // The version is added only when the application has one, so the name is not left with a
    // trailing space.
    if (!QCoreApplication::applicationVersion().isEmpty())
        text += QStringLiteral(" ") + QCoreApplication::applicationVersion();
    box.setText(text);
    box.setInformativeText(
        QStringLiteral("A desktop browser for SQLite databases, on this computer or on a server over SSH."));
    const QIcon icon = windowIcon();
    // A window without an icon leaves the box with no picture, rather than with an empty pixmap.
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(64, 64));
    box.setStandardButtons(QMessageBox::Ok);
    // exec returns only when the box is closed, so the box can live on the stack.
    box.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The workspaces of all tabs go into one question, since closing the window ends them all and
    // not just the selected one.
    QList<AppViewModel *> workspaces;
    for (WorkspaceTab *tab : m_workspaces->tabs())
        workspaces.append(tab->vm());
    if (!CloseConfirmation::mayClose(this, workspaces)) {
        // Refusing here comes before anything is disconnected, so after Cancel all the tabs are
        // just as they were.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The base class has the last word on the close. Disconnecting before it has accepted could
    // roll back work in a window that then stays open.
    if (!event->isAccepted())
        return;
    // The files close as the window goes: their work is stopped and rolled back now, so the
    // process holds no file and writes nothing while it ends.
    for (WorkspaceTab *tab : m_workspaces->tabs()) {
        // Tabs without an open file have nothing to stop and are passed over.
        if (tab->vm()->isConnected())
            tab->vm()->disconnect();
    }
    // Once the window has gone, with the sheets over its workspaces: quitting closes every
    // window still shown, and an export's progress sheet refuses to close while its export runs.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
