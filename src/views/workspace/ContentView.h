#pragma once

#include "app/MenuCommand.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QStackedWidget;
class AppViewModel;
class TitlebarWindowTabs;
class WisdomRotation;
class WorkspaceManager;
class WorkspaceSceneView;

// The content of the workspace window, top to bottom: a hairline rule, the selected tab's
// scene and, only while some tab is connected, a divider and the row with the tab strip and
// the new-tab button.
//
// Every workspace tab has its own scene, kept in a stack and created and dropped with the
// tab, so what a scene holds outside its view model (an open sheet, an editor's buffer) can
// never act on another tab's database. The aphorism rotation is one for all scenes.
//
// This view is the only listener of CommandCenter: a posted command goes to the selected
// tab's scene alone.
class ContentView : public QWidget {
    Q_OBJECT

public:
    struct AddButtonColors {
        QColor symbol;
        QColor fill;
        QColor border;
    };

    explicit ContentView(WorkspaceManager *workspaces, QWidget *parent = nullptr);
    ~ContentView() override;

    WisdomRotation *wisdom() const { return m_wisdom; }

    WorkspaceSceneView *sceneFor(const QUuid &tabID) const { return m_scenes.value(tabID); }
    // The scene on show: the selected tab's.
    WorkspaceSceneView *selectedScene() const;
    int sceneCount() const { return int(m_scenes.size()); }

    TitlebarWindowTabs *tabStrip() const { return m_tabStrip; }
    // The divider and tab strip row, shown only while some tab is connected.
    QWidget *stripGroup() const { return m_stripGroup; }
    QAbstractButton *addWorkspaceButton() const;
    bool isHoveringAddWorkspace() const;

    // Closes the tab (for the only tab: disconnects it), once the user has agreed when closing
    // would lose an open transaction or a running change; a running read is simply stopped.
    void closeTabAsking(const QUuid &id);

    bool isDark() const;
    static AddButtonColors addWorkspaceButtonColors(bool isHovered, bool isDark, const QPalette &palette);
    static QColor stripRowBackground(bool isDark);

protected:
    void changeEvent(QEvent *event) override;

private:
    class HairlineRule;
    class StripRow;
    class AddWorkspaceButton;

    void syncScenes();
    bool isPathOpenInAnyTab(const QString &path) const;
    void syncSelection();
    void syncConnectionState();
    void forwardCommand(MenuCommand command);

    WorkspaceManager *m_workspaces;
    WisdomRotation *m_wisdom;
    QStackedWidget *m_stack;
    QHash<QUuid, WorkspaceSceneView *> m_scenes;
    QWidget *m_stripGroup;
    TitlebarWindowTabs *m_tabStrip;
    AddWorkspaceButton *m_addButton;
};
