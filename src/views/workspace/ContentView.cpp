/*
 * Shows one scene per workspace tab in a stack, with the tab strip below, and keeps both in step
 * with the workspace manager. Clicks on the strip go to the manager first, and the view follows
 * when the manager's signals come back. syncScenes ends by calling syncSelection, which ends by
 * calling syncConnectionState, so a change of tabs refreshes everything while a change of
 * connection runs only the last step. Menu commands take a separate path, from the command center
 * to the selected scene.
 */
#include "views/workspace/ContentView.h"

#include "app/CommandCenter.h"
#include "app/WisdomRotation.h"
#include "app/WorkspaceManager.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/Icons.h"
#include "views/workspace/CloseConfirmation.h"
#include "views/workspace/TitlebarWindowTabs.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QFileInfo>
#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Darkness is judged by the window background, whose lightness runs from 0 to 255: #202020 has 32
// and counts as dark, #F0F0F0 has 240 and counts as light.
bool isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// The desktop's separator: the text colour, faint.
QColor separatorColor(const QPalette &palette, qreal opacity = 1.0)
{
    // The opacity scales the faint alpha rather than replacing it, so the rule at the top, made
    // with 0.7, is drawn at 0.7 * 0.12 = 0.084.
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12 * opacity);
    return color;
}

QColor secondaryLabelColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(isDarkPalette(palette) ? 0.55 : 0.5);
    return color;
}

// Also the size of the blank widget that balances the button in the row; if the two differed, the
// tabs would sit off centre.
const int addButtonSize = 24;

} // namespace

// A one-pixel line in the separator colour at the given opacity.
class ContentView::HairlineRule : public QWidget {
public:
    HairlineRule(qreal opacity, QWidget *parent) : QWidget(parent), m_opacity(opacity)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), separatorColor(palette(), m_opacity));
    }

private:
    qreal m_opacity;
};

// Paints the tinted band behind the tab strip. The tint is chosen at each paint, so no colour is
// stored that a change of theme would leave stale.
class ContentView::StripRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), stripRowBackground(isDarkPalette(palette())));
    }
};

// A round, borderless button with a "plus" that lights up under the pointer.
class ContentView::AddWorkspaceButton : public QAbstractButton {
public:
    explicit AddWorkspaceButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(addButtonSize, addButtonSize);
        // The button can be reached with Tab, but clicking it does not take the keyboard focus
        // from where the user was typing.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("New File Tab"));
        setAccessibleName(QStringLiteral("New File Tab"));
    }

    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AddButtonColors colors = addWorkspaceButtonColors(m_hovering, isDarkPalette(palette()), palette());
        const QRectF circle = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.fill);
        painter.drawEllipse(circle);
        // The border lies inside the circle's edge.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.border, 1));
        // A pen one pixel wide lies half on each side of its path. Moving the path in by 0.5 turns
        // the 24-pixel circle into one of 23, whose outline ends exactly at the widget's edge
        // instead of being clipped.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        QColor symbol = colors.symbol;
        // While pressed, the symbol keeps 60 percent of its own alpha, so the hovered, opaque plus
        // is drawn at 0.6.
        if (isDown())
            symbol.setAlphaF(symbol.alphaF() * 0.6);
        // The 12-point semibold plus of the design: the symbol drawn 15 pixels square.
        const QPixmap plus = symbolPixmap(QStringLiteral("plus"), QSize(15, 15), symbol, devicePixelRatioF());
        // Centring needs the size in widget units, not in the pixmap's own pixels. At a device
        // pixel ratio of 2 the plus is 30 pixels wide but measures 15 here, so it starts at (24 -
        // 15) / 2 = 4.5.
        const QSizeF size = plus.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), plus);
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The paint code reads this flag, so each change of it has to ask for a repaint.
        m_hovering = true;
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        m_hovering = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

    // The whole square is the hit area, not just the circle.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    bool m_hovering = false;
};

ContentView::ContentView(WorkspaceManager *workspaces, QWidget *parent)
    : QWidget(parent), m_workspaces(workspaces), m_wisdom(new WisdomRotation(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addSpacing(4);
    column->addWidget(new HairlineRule(0.7, this));

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_stripGroup = new QWidget(this);
    m_stripGroup->setObjectName(QStringLiteral("tabStripGroup"));
    auto *group = new QVBoxLayout(m_stripGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    group->addWidget(new HairlineRule(1.0, m_stripGroup));

    auto *row = new StripRow(m_stripGroup);
    auto *rowLayout = new QHBoxLayout(row);
    // Two of the design's eight points above and below live inside the strip, where the
    // selected tab's shadow needs them.
    rowLayout->setContentsMargins(10, 6, 10, 6);
    rowLayout->setSpacing(6);
    rowLayout->addStretch(1);
    // Balances the new-tab button, so the tabs sit in the middle of the row.
    auto *balance = new QWidget(row);
    balance->setFixedSize(addButtonSize, addButtonSize);
    rowLayout->addWidget(balance);
    m_tabStrip = new TitlebarWindowTabs(row);
    rowLayout->addWidget(m_tabStrip, 0, Qt::AlignVCenter);
    m_addButton = new AddWorkspaceButton(row);
    rowLayout->addWidget(m_addButton, 0, Qt::AlignVCenter);
    rowLayout->addStretch(1);
    group->addWidget(row);
    column->addWidget(m_stripGroup);

    m_tabStrip->setOnSelect([this](const QUuid &id) { m_workspaces->setSelectedTabID(id); });
    m_tabStrip->setOnClose([this](const QUuid &id) { closeTabAsking(id); });
    connect(m_addButton, &QAbstractButton::clicked, m_workspaces, &WorkspaceManager::addTab);

    connect(m_workspaces, &WorkspaceManager::tabsChanged, this, &ContentView::syncScenes);
    connect(m_workspaces, &WorkspaceManager::selectedTabIDChanged, this, &ContentView::syncSelection);
    connect(m_workspaces, &WorkspaceManager::tabStateChanged, this, &ContentView::syncConnectionState);
    connect(&CommandCenter::shared(), &CommandCenter::commandPosted, this, &ContentView::forwardCommand);

    // Tabs that the manager already holds are announced by no signal, so the first pass is made by
    // hand. It fills the stack and the strip, which therefore have to be built by now.
    syncScenes();
}

// Left to Qt, the children would be deleted in the order they were added, and the rotation,
// created before the stack, would go while the scenes still used it.
ContentView::~ContentView()
{
    // The scenes use the rotation and the view models; they go first.
    for (WorkspaceSceneView *scene : std::as_const(m_scenes))
        delete scene;
    m_scenes.clear();
}

WorkspaceSceneView *ContentView::selectedScene() const
{
    // The result is null without a selected tab, and also for a tab whose scene syncScenes has not
    // made yet, so callers check it.
    WorkspaceTab *tab = m_workspaces->selectedTab();
    return tab ? m_scenes.value(tab->id()) : nullptr;
}

QAbstractButton *ContentView::addWorkspaceButton() const
{
    return m_addButton;
}

bool ContentView::isHoveringAddWorkspace() const
{
    return m_addButton->isHovering();
}

void ContentView::closeTabAsking(const QUuid &id)
{
    // The tab is looked up afresh by its id, so an id whose tab has already gone asks nothing and
    // closes nothing.
    for (WorkspaceTab *tab : m_workspaces->tabs()) {
        if (tab->id() != id)
            continue;
        if (CloseConfirmation::mayClose(window(), {tab->vm()}))
            m_workspaces->closeTab(id);
        // The loop must end here, because closeTab can change the very list being walked.
        return;
    }
}

bool ContentView::isDark() const
{
    return isDarkPalette(palette());
}

// The values stand in the order of the struct: symbol, fill, border. At rest the circle is
// transparent and only the plus is seen; the palette matters only in that case.
ContentView::AddButtonColors ContentView::addWorkspaceButtonColors(bool isHovered, bool isDark,
                                                                   const QPalette &palette)
{
    if (!isHovered)
        return {secondaryLabelColor(palette), Qt::transparent, Qt::transparent};
    if (isDark)
        return {Qt::white, QColor::fromRgbF(1, 1, 1, 0.12), QColor::fromRgbF(1, 1, 1, 0.16)};
    return {QColor(0x15, 0x2A, 0x53), QColor::fromRgbF(1, 1, 1, 0.72), QColor::fromRgbF(1, 1, 1, 0.28)};
}

QColor ContentView::stripRowBackground(bool isDark)
{
    if (isDark)
        return QColor::fromRgbF(1, 1, 1, 0.05);
    QColor color(0x15, 0x2A, 0x53);
    color.setAlphaF(0.10);
    return color;
}

void ContentView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

bool ContentView::isPathOpenInAnyTab(const QString &path) const
{
    // Compared by the file itself, so another spelling of the same path counts too.
    const QFileInfo wanted(path);
    // The canonical path resolves symbolic links, so a link to /data/a.db matches a tab that has
    // /data/a.db open. For a missing file it would be empty, and two different missing files would
    // then compare equal, hence the absolute path for those.
    const QString wantedPath = wanted.exists() ? wanted.canonicalFilePath() : wanted.absoluteFilePath();
    for (WorkspaceTab *tab : m_workspaces->tabs()) {
        const AppViewModel *vm = tab->vm();
        const auto config = vm ? vm->currentConnectionConfig() : std::nullopt;
        // Only connected local files count. A path on another machine may read the same as one
        // here and still name a different file.
        if (!vm || !vm->isConnected() || !config || config->location != SavedConnection::Location::local)
            continue;
        const QFileInfo open(config->filePath);
        const QString openPath = open.exists() ? open.canonicalFilePath() : open.absoluteFilePath();
        if (openPath == wantedPath)
            return true;
    }
    return false;
}

void ContentView::syncScenes()
{
    const QList<WorkspaceTab *> &tabs = m_workspaces->tabs();
    // The first loop adds scenes for new tabs and notes which ids are present; the second drops
    // the scenes whose id was not noted. A scene whose tab remains is not rebuilt, so its open
    // sheet or editor buffer survives.
    QSet<QUuid> present;
    for (WorkspaceTab *tab : tabs) {
        present.insert(tab->id());
        if (!m_scenes.contains(tab->id())) {
            auto *scene = new WorkspaceSceneView(tab->vm(), m_wisdom, m_stack);
            // The check runs when the scene asks, not now, so it also sees files opened later in
            // other tabs.
            scene->setIsPathOpen([this](const QString &path) { return isPathOpenInAnyTab(path); });
            m_stack->addWidget(scene);
            m_scenes.insert(tab->id(), scene);
        }
    }
    for (auto it = m_scenes.begin(); it != m_scenes.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Out of the window at once; deleted once control is back in the event loop, since
        // the close may have come from inside this very scene.
        WorkspaceSceneView *scene = it.value();
        m_stack->removeWidget(scene);
        // removeWidget takes the scene off the stack but neither hides nor deletes it, and it
        // remains a child of the stack.
        scene->hide();
        scene->deleteLater();
        // erase returns the entry after the removed one, which is why the loop's header has no
        // increment. The scene leaves the hash at once, so selectedScene cannot return one that is
        // waiting to be deleted.
        it = m_scenes.erase(it);
    }
    // The strip gets its tabs before syncSelection passes it the selected id, so that the id names
    // a tab it already has.
    m_tabStrip->setTabs(tabs);
    syncSelection();
}

void ContentView::syncSelection()
{
    // Without a scene for the selection the stack stays on the page it was showing.
    if (WorkspaceSceneView *scene = selectedScene())
        m_stack->setCurrentWidget(scene);
    m_tabStrip->setSelectedTabID(m_workspaces->selectedTabID());
    syncConnectionState();
}

void ContentView::syncConnectionState()
{
    WorkspaceTab *tab = m_workspaces->selectedTab();
    // The rotation follows the selected tab, the strip follows all of them. With a disconnected
    // tab selected and another one connected, the rotation is told false while the strip stays
    // visible.
    m_wisdom->setConnected(tab && tab->vm() && tab->vm()->isConnected());
    m_stripGroup->setVisible(m_workspaces->anyTabConnected());
}

void ContentView::forwardCommand(MenuCommand command)
{
    // A command posted while no scene is selected is dropped, not kept for later.
    if (WorkspaceSceneView *scene = selectedScene())
        scene->handleCommand(command);
}
