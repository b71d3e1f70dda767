#pragma once

#include "app/MenuCommand.h"
#include "models/ContentTab.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppViewModel;
class QAbstractButton;
class QDialog;
class QSplitter;
class QueryEditorView;
class QStackedLayout;
class WisdomHeader;
class WisdomRotation;
class WorkspaceStatusBar;

// The scene of one workspace tab: its connection screen while the tab is disconnected,
// otherwise the sidebar beside the detail pane (mode bar, divider, then the body), over the
// status line that shows the outcome of the tab's last operation. The body
// shows the open-file placeholder until a schema is selected; then the three mode panes,
// which are all built once and kept alive, only the active one shown, so a pane keeps its
// own state while another mode is in front.
//
// Menu commands reach the scene of the selected tab through handleCommand(): the scene
// answers the dump, import and refresh commands itself and passes every command on to the
// views inside it through commandReceived().
//
// While connected, the scene's Error alert shows every failure of the tab that the place it
// happened in (a sheet's banner, the Structure banner, the Content load-failure screen) does
// not show already (ErrorAlert).
//
// The connection screen, the sidebar and the views of the three modes come from elsewhere
// and are installed into their panes; until then the panes are empty.
class WorkspaceSceneView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 220;
    static constexpr int sidebarMaximumWidth = 340;
    static constexpr int detailMinimumWidth = 520;
    static constexpr int modeTabMinimumWidth = 96;

    // `wisdom` is shared by the scenes of all tabs, so the aphorism carries over between them.
    WorkspaceSceneView(AppViewModel *vm, WisdomRotation *wisdom, QWidget *parent = nullptr);

    AppViewModel *viewModel() const;

    void handleCommand(MenuCommand command);

    // False while an export of all rows runs: its progress sheet stands over the workspace,
    // whose sidebar and panes take no input and which ignores the commands of the menus until
    // the export ends. The window stays usable: its tabs, Quit and closing, which stop the export.
    bool acceptsInput() const;

    // Set by the dump and import commands while connected; cleared only by the sheets
    // themselves when they close.
    bool isDatabaseDumpRequested() const { return m_dumpRequested; }
    bool isDatabaseImportRequested() const { return m_importRequested; }
    void clearDatabaseDumpRequest();
    void clearDatabaseImportRequest();

    QWidget *connectionPane() const { return m_connectionPane; }
    QWidget *sidebarPane() const { return m_sidebarPane; }
    QWidget *contentPane() const { return m_contentPane; }
    QWidget *structurePane() const { return m_structurePane; }
    QWidget *queryPane() const { return m_queryPane; }
    QWidget *pane(ContentTab tab) const;
    QSplitter *splitView() const { return m_splitter; }
    // The split view over the status line: what the scene shows while connected.
    QWidget *connectedPage() const { return m_connectedPage; }
    WorkspaceStatusBar *statusBar() const { return m_statusBar; }
    QAbstractButton *modeButton(ContentTab tab) const;
    WisdomHeader *wisdomHeader() const { return m_wisdomHeader; }

    // Installs the real views, replacing (and deleting) what was installed before; the scene
    // takes ownership. The Content and Structure views are shown only while an item is
    // selected, the choose-table placeholder otherwise.
    void setConnectionContent(QWidget *view);
    // Asked by the connection screen before it creates a file: whether any workspace tab has
    // that path open.
    void setIsPathOpen(std::function<bool(const QString &path)> isPathOpen);
    void setSidebarContent(QWidget *view);
    void setPaneContent(ContentTab tab, QWidget *view);
    // The query editor's text as typed, not yet committed to its tab; none without the editor.
    std::optional<QString> liveQueryText() const;

signals:
    // Every command handed to the scene, after the scene's own handling.
    void commandReceived(MenuCommand command);
    // A sheet request was set or cleared.
    void sheetRequestsChanged();
    // The query editor became blank or stopped being blank.
    void liveQueryTextBlankChanged();
    void acceptsInputChanged();

private:
    class ModeButton;
    class ModeGroup;
    class ModeBar;
    class Divider;
    class Picture;
    class Placeholder;

    QWidget *buildConnectedPage();
    QWidget *buildSplitView();
    QWidget *buildDetailPane();
    QWidget *buildItemPane(const QString &objectName, QWidget **slot, QStackedLayout **stack);
    void installInto(QWidget *pane, QWidget **slot, QWidget *view);
    void refreshRule();

    void updateConnection();
    void updateSelection();
    void updateInput();
    void applySidebarWidth();
    // Shows the dump or import sheet a request asks for; its request is cleared when it closes.
    void presentRequestedSheets();

    QPointer<AppViewModel> m_vm;
    bool m_dumpRequested = false;
    bool m_importRequested = false;
    QPointer<QDialog> m_dumpSheet;
    QPointer<QDialog> m_importSheet;
    bool m_wasConnected = false;
    std::function<bool(const QString &path)> m_isPathOpen;

    QStackedLayout *m_sceneStack = nullptr;
    QWidget *m_connectionPane = nullptr;
    QWidget *m_connectedPage = nullptr;
    QSplitter *m_splitter = nullptr;
    WorkspaceStatusBar *m_statusBar = nullptr;
    QWidget *m_sidebarPane = nullptr;
    QStackedLayout *m_bodyStack = nullptr;
    QWidget *m_openFilePlaceholder = nullptr;
    QWidget *m_paneStackWidget = nullptr;
    QStackedLayout *m_paneStack = nullptr;
    QWidget *m_contentPane = nullptr;
    QWidget *m_structurePane = nullptr;
    QWidget *m_queryPane = nullptr;
    QStackedLayout *m_contentStack = nullptr;
    QStackedLayout *m_structureStack = nullptr;
    QWidget *m_connectionSlot = nullptr;
    QWidget *m_sidebarSlot = nullptr;
    QWidget *m_contentSlot = nullptr;
    QWidget *m_structureSlot = nullptr;
    QWidget *m_querySlot = nullptr;
    QPointer<QueryEditorView> m_queryView;
    QList<ModeButton *> m_modeButtons;
    WisdomHeader *m_wisdomHeader = nullptr;
};
