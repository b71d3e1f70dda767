/*
 * Builds the workspace scene and keeps its visible pages in step with the view model. One stack
 * switches between the connection pane and the connected page, and further stacks inside the
 * latter pick a placeholder or the pane of the active mode. updateConnection and updateSelection
 * set those stacks from the view model, so signals and clicks end there instead of switching pages
 * themselves. Menu commands enter at handleCommand, which acts on export, import and refresh and
 * then passes commands on to the child views; export and import raise flags that
 * presentRequestedSheets turns into dialogs.
 */
#include "views/workspace/WorkspaceSceneView.h"

#include "views/common/Fonts.h"
#include "views/common/WrappedLabel.h"
#include "views/common/PlainTexts.h"
#include "models/SettingsService.h"
#include "views/common/Colors.h"
#include "views/connection/ConnectionView.h"
#include "views/content/TableContentView.h"
#include "views/query/QueryEditorView.h"
#include "views/query/SQLEditor.h"
#include "views/sidebar/SidebarView.h"
#include "views/structure/TableStructureView.h"
#include "views/transfer/TableCSVImportSheet.h"
#include "views/common/Icons.h"
#include "views/common/ErrorAlert.h"
#include "views/common/Prompter.h"
#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/DatabaseImportSheet.h"
#include "views/workspace/WisdomHeader.h"
#include "views/workspace/WorkspaceStatusBar.h"
#include "viewmodel/AppViewModel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QColor secondaryText(const QPalette &palette) { return withAlpha(palette.color(QPalette::WindowText), 0.62); }
// Names the Active group, so the accent does not switch to the inactive or disabled highlight
// along with the widget's current group.
QColor accent(const QPalette &palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    QLabel *label = PlainTexts::label(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// ---- Pieces of the scene ----

// A mode of the detail pane: symbol and title in a capsule, tinted with the accent colour
// while its mode is the active one.
class WorkspaceSceneView::ModeButton : public QAbstractButton {
public:
    ModeButton(ContentTab mode, QWidget *parent) : QAbstractButton(parent), m_mode(mode)
    {
        setText(title(mode));
        // Checkable only to carry the active look. Exclusivity stays off because updateSelection
        // sets the mark of each button from the view model.
        setCheckable(true);
        setAutoExclusive(false);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("modeButton") + title(mode));
    }

    ContentTab mode() const { return m_mode; }

    static constexpr int iconSize = 14;
    static constexpr int iconGap = 5;

    QSize sizeHint() const override
    {
        // Measured in the heavier weight, so the button keeps its width when it turns active.
        const QFontMetrics metrics(labelFont(true));
        // A text 50 wide needs 12 + 14 + 5 + 50 + 12 = 93, unless the minimum width is larger.
        // With a font no taller than the icon the height is 7 + 14 + 7 = 28.
        const int width = 12 + iconSize + iconGap + metrics.horizontalAdvance(text()) + 12;
        const int height = 7 + std::max(iconSize, metrics.height()) + 7;
        return {std::max(width, int(modeTabMinimumWidth)), height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QFont labelFont(bool active) const { return sizedFont(font(), 12, active ? QFont::DemiBold : QFont::Medium); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        const bool active = isChecked();
        const QPalette &colors = palette();
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius turns the ends into half circles.
        const qreal radius = capsule.height() / 2;
        if (active) {
            painter.setPen(QPen(withAlpha(accent(colors), 0.22), 1));
            painter.setBrush(withAlpha(accent(colors), 0.12));
            painter.drawRoundedRect(capsule, radius, radius);
        }
        if (hasFocus()) {
            // Drawn over the active fill and moved in by half of its 1.5 pen, so an active button
            // shows both its tint and its focus ring.
            painter.setPen(QPen(withAlpha(accent(colors), 0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(capsule.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
        }

        const QColor ink = active ? accent(colors) : secondaryText(colors);
        const QFont font = labelFont(active);
        const QFontMetrics metrics(font);
        // Measured in the font that is drawn, so icon and text are centred as one group, and the
        // width saved by the lighter weight is split between both sides.
        const int contentWidth = iconSize + iconGap + metrics.horizontalAdvance(text());
        const int left = (width() - contentWidth) / 2;
        const QPixmap glyph = symbolPixmap(symbolName(), QSize(iconSize, iconSize), ink, devicePixelRatioF());
        painter.drawPixmap(QRect(left, (height() - iconSize) / 2, iconSize, iconSize), glyph);
        painter.setFont(font);
        painter.setPen(ink);
        // The rectangle is as wide as the whole button, so it does not limit the text; the
        // button's own edge does.
        painter.drawText(QRect(left + iconSize + iconGap, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    QString symbolName() const
    {
        switch (m_mode) {
        case ContentTab::content: return QStringLiteral("tablecells");
        case ContentTab::query: return QStringLiteral("terminal");
        case ContentTab::structure: return QStringLiteral("square.grid.3x2");
        }
        return {};
    }

    ContentTab m_mode;
};

// The rounded well the mode buttons sit in.
class WorkspaceSceneView::ModeGroup : public QWidget {
public:
    explicit ModeGroup(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(palette().color(QPalette::WindowText), 0.08), 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The strip over the detail body: a shade apart from the window, like a toolbar.
class WorkspaceSceneView::ModeBar : public QWidget {
public:
    explicit ModeBar(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("modeBar")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor window = palette().color(QPalette::Window);
        const QColor base = palette().color(QPalette::Base);
        QColor bar;
        // Seven tenths of the window colour and three tenths of the base, per channel: 240 and 255
        // mix to 168 + 76.5 = 244.5. Being computed at each paint, the shade follows a palette
        // change.
        bar.setRgbF(window.redF() * 0.7 + base.redF() * 0.3, window.greenF() * 0.7 + base.greenF() * 0.3,
                    window.blueF() * 0.7 + base.blueF() * 0.3);
        painter.fillRect(rect(), bar);
    }
};

// A hairline between the mode bar and the body.
class WorkspaceSceneView::Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(palette().color(QPalette::WindowText), 0.14));
    }
};

// A named picture, aspect-fit into its fixed size and drawn sharp at any pixel ratio.
class WorkspaceSceneView::Picture : public QWidget {
public:
    Picture(const QString &name, QSize bounds, QWidget *parent) : QWidget(parent), m_name(name)
    {
        // Loaded once at ratio 1 to learn the fitted size. Without a picture the widget takes the
        // full bounds, so the layout around it still holds.
        const QPixmap probe = namedImage(name, bounds, 1);
        setFixedSize(probe.isNull() ? bounds : probe.size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Loaded at the first paint and again when the pixel ratio changes. size() is the fitted
        // size from the constructor, so the picture fills the widget.
        if (m_pixmap.isNull() || m_pixmap.devicePixelRatio() != devicePixelRatioF())
            m_pixmap = namedImage(m_name, size(), devicePixelRatioF());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QPoint(0, 0), m_pixmap);
    }

private:
    QString m_name;
    QPixmap m_pixmap;
};

// The two "nothing to show yet" screens: a picture or symbol over a title and a hint.
class WorkspaceSceneView::Placeholder : public QWidget {
public:
    enum class Kind { chooseTable, openFile };

    Placeholder(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
    {
        const bool openFile = kind == Kind::openFile;
        setObjectName(openFile ? QStringLiteral("openFilePlaceholder") : QStringLiteral("chooseTablePlaceholder"));

        auto *column = new QVBoxLayout(this);
        column->setSpacing(openFile ? 18 : 16);
        column->addStretch(1);
        if (openFile) {
            column->addWidget(new Picture(QStringLiteral("Orrick"), QSize(220, 280), this), 0, Qt::AlignHCenter);
        } else {
            m_tile = new QWidget(this);
            m_tile->setFixedSize(72, 72);
            // The tile has no paint code of its own; the filter below draws it when its Paint
            // event arrives.
            m_tile->installEventFilter(this);
            column->addWidget(m_tile, 0, Qt::AlignHCenter);
        }

        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        m_title = plainLabel(openFile ? QStringLiteral("Open a SQLite File") : QStringLiteral("Choose a Table"), this);
        m_title->setFont(sizedFont(font(), 15, QFont::DemiBold));
        m_message = plainLabel(openFile ? QStringLiteral("Orrick is ready when you are. Open a SQLite file before "
                                                         "using Content, Query, or Structure.")
                                        : QStringLiteral("Browse a table or view from the sidebar to inspect data, "
                                                         "structure, or queries."),
                               this);
        m_message->setFont(sizedFont(font(), 12, QFont::Normal));
        m_message->setWordWrap(true);
        fitWrappedLabel(m_message, openFile ? 420 : 360);
        texts->addWidget(m_title, 0, Qt::AlignHCenter);
        texts->addWidget(m_message, 0, Qt::AlignHCenter);
        column->addLayout(texts);
        column->addStretch(1);
        applyColors();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the choose-a-table screen lays a tint over its background; the open-file screen
        // shows the window as it is.
        if (m_kind == Kind::chooseTable) {
            QPainter painter(this);
            painter.fillRect(rect(), withAlpha(palette().color(QPalette::Base), 0.18));
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_tile is null on the open-file screen, where no filter is installed either.
        if (watched == m_tile && event->type() == QEvent::Paint) {
            QPainter painter(m_tile);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.07));
            painter.drawRoundedRect(QRectF(m_tile->rect()), 18, 18);
            const QSize glyphSize(30, 30);
            const QPixmap glyph =
                symbolPixmap(QStringLiteral("tablecells"), glyphSize, secondaryText(palette()), devicePixelRatioF());
            // The glyph keeps (72 - 30) / 2 = 21 on each side of the tile.
            painter.drawPixmap(QRect(QPoint((72 - glyphSize.width()) / 2, (72 - glyphSize.height()) / 2), glyphSize),
                               glyph);
            // Returning true ends the event here, so the tile's own paint handler does not run
            // after the drawing.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void changeEvent(QEvent *event) override
    {
        // The background and the tile read the palette while painting; the message label holds a
        // colour of its own, which has to be set again.
        if (event->type() == QEvent::PaletteChange)
            applyColors();
        QWidget::changeEvent(event);
    }

private:
    void applyColors()
    {
        QPalette colors = m_message->palette();
        colors.setColor(QPalette::WindowText, secondaryText(palette()));
        m_message->setPalette(colors);
    }

    Kind m_kind;
    QWidget *m_tile = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

// ---- The scene ----

WorkspaceSceneView::WorkspaceSceneView(AppViewModel *vm, WisdomRotation *wisdom, QWidget *parent)
    : QWidget(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("workspaceScene"));
    m_sceneStack = new QStackedLayout(this);
    m_sceneStack->setContentsMargins(0, 0, 0, 0);

    m_connectionPane = new QWidget(this);
    m_connectionPane->setObjectName(QStringLiteral("connectionPane"));
    (new QVBoxLayout(m_connectionPane))->setContentsMargins(0, 0, 0, 0);
    // This is page 0 of the scene stack and the connected page becomes page 1, the two indexes
    // updateConnection uses.
    m_sceneStack->addWidget(m_connectionPane);

    // Created before the connected page, because buildDetailPane moves it into the mode bar.
    m_wisdomHeader = new WisdomHeader(wisdom, this);
    m_sceneStack->addWidget(buildConnectedPage());

    // Without a view model the frame is still built, with no views in it, and the updates at the
    // end treat the scene as not connected.
    if (m_vm) {
        // The views are created without a parent and get one when installInto adds them to a
        // pane's layout.
        auto *sidebar = new SidebarView(m_vm);
        setSidebarContent(sidebar);
        // commandReceived is emitted at the end of handleCommand, so the child views hear a
        // command only after the scene has accepted it and done its own part.
        connect(this, &WorkspaceSceneView::commandReceived, sidebar, &SidebarView::handleCommand);
        auto *content = new TableContentView(m_vm);
        setPaneContent(ContentTab::content, content);
        connect(this, &WorkspaceSceneView::commandReceived, content, &TableContentView::handleCommand);
        content->setCSVImportSheetFactory([](AppViewModel *vm, const SidebarItem &table, QWidget *parent) {
            return new TableCSVImportSheet(*vm, table, parent);
        });
        setPaneContent(ContentTab::structure, new TableStructureView(m_vm));
        // Kept in a member besides the slot, because liveQueryText and refreshRule call methods
        // that a plain widget does not have.
        m_queryView = new QueryEditorView(m_vm);
        setPaneContent(ContentTab::query, m_queryView);
        connect(this, &WorkspaceSceneView::commandReceived, m_queryView, &QueryEditorView::handleCommand);
        connect(m_queryView->editor(), &SQLEditor::blankChanged, this, &WorkspaceSceneView::liveQueryTextBlankChanged);
        connect(m_vm, &AppViewModel::connectionChanged, this, &WorkspaceSceneView::updateConnection);
        connect(m_vm, &AppViewModel::selectionChanged, this, &WorkspaceSceneView::updateSelection);
        // The scene listens to its own signal: handleCommand raises a flag and emits, and the
        // dialog is opened from there.
        connect(this, &WorkspaceSceneView::sheetRequestsChanged, this, &WorkspaceSceneView::presentRequestedSheets);
        // While connected every failure reaches the user here, unless the place it happened in
        // shows it already; the connection screen has its own alert.
        new ErrorAlert(m_vm, m_connectedPage);
        connect(&m_vm->transfer(), &TransferModel::progressChanged, this, &WorkspaceSceneView::updateInput);
    }
    // Called directly once, because the signals only report later changes. updateConnection also
    // creates the first connection screen.
    updateConnection();
    updateSelection();
    updateInput();
}

// Input is refused while the transfer model holds a progress for a table export. A scene without a
// view model accepts it.
bool WorkspaceSceneView::acceptsInput() const
{
    return !m_vm || !m_vm->transfer().tableExportProgress();
}

void WorkspaceSceneView::updateInput()
{
    const bool accepts = acceptsInput();
    // The splitter's enabled state serves as the memory of the last answer, so the many progress
    // steps of one export do not emit the signal again and again.
    if (m_splitter->isEnabled() == accepts)
        return;
    // This disables the sidebar and the detail pane together. The status bar sits outside the
    // splitter and stays enabled.
    m_splitter->setEnabled(accepts);
    emit acceptsInputChanged();
}

AppViewModel *WorkspaceSceneView::viewModel() const { return m_vm; }

QWidget *WorkspaceSceneView::buildConnectedPage()
{
    // Set before the split view is built, since buildSplitView uses it as the parent.
    m_connectedPage = new QWidget(this);
    m_connectedPage->setObjectName(QStringLiteral("connectedPage"));
    auto *column = new QVBoxLayout(m_connectedPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSplitView(), 1);
    column->addWidget(new Divider(m_connectedPage));
    m_statusBar = new WorkspaceStatusBar(m_vm, m_connectedPage);
    column->addWidget(m_statusBar);
    return m_connectedPage;
}

QWidget *WorkspaceSceneView::buildSplitView()
{
    m_splitter = new QSplitter(Qt::Horizontal, m_connectedPage);
    m_splitter->setObjectName(QStringLiteral("splitView"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);

    m_sidebarPane = new QWidget(m_splitter);
    m_sidebarPane->setObjectName(QStringLiteral("sidebarPane"));
    // With collapsing switched off, these two limits bound how far the handle can be dragged.
    m_sidebarPane->setMinimumWidth(sidebarMinimumWidth);
    m_sidebarPane->setMaximumWidth(sidebarMaximumWidth);
    (new QVBoxLayout(m_sidebarPane))->setContentsMargins(0, 0, 0, 0);

    m_splitter->addWidget(m_sidebarPane);
    m_splitter->addWidget(buildDetailPane());
    // Growing the window widens the detail pane; the sidebar keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    return m_splitter;
}

QWidget *WorkspaceSceneView::buildDetailPane()
{
    auto *detail = new QWidget(m_splitter);
    detail->setObjectName(QStringLiteral("detailPane"));
    detail->setMinimumWidth(detailMinimumWidth);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new ModeBar(detail);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(6, 6, 10, 6);
    barRow->setSpacing(12);
    auto *group = new ModeGroup(bar);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(4, 4, 4, 4);
    groupRow->setSpacing(6);
    for (ContentTab mode : allCases<ContentTab>()) {
        auto *button = new ModeButton(mode, group);
        groupRow->addWidget(button);
        m_modeButtons.append(button);
        // A click has already toggled the button's check mark when this runs. If the view model
        // keeps its tab, no change signal can be counted on, so the mark is put right here.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (m_vm)
                m_vm->switchContentTab(button->mode());
            // The view model decides; the check mark follows activeTab only.
            updateSelection();
        });
    }
    barRow->addWidget(group, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    // Created with the scene as its parent; from here on the mode bar owns it.
    m_wisdomHeader->setParent(bar);
    barRow->addWidget(m_wisdomHeader, 0, Qt::AlignVCenter);
    column->addWidget(bar);
    column->addWidget(new Divider(detail));

    // Two stacks, one inside the other: the outer shows the open-file placeholder or the panes,
    // depending on whether a database is selected, and the inner shows the pane of the active
    // mode.
    auto *body = new QWidget(detail);
    m_bodyStack = new QStackedLayout(body);
    m_openFilePlaceholder = new Placeholder(Placeholder::Kind::openFile, body);
    m_bodyStack->addWidget(m_openFilePlaceholder);

    m_paneStackWidget = new QWidget(body);
    m_paneStack = new QStackedLayout(m_paneStackWidget);
    m_contentPane = buildItemPane(QStringLiteral("contentPane"), &m_contentSlot, &m_contentStack);
    m_structurePane = buildItemPane(QStringLiteral("structurePane"), &m_structureSlot, &m_structureStack);
    // The query pane has no placeholder, so it can be used with no table selected. Its plain box
    // layout also sends installInto down its second branch.
    m_queryPane = new QWidget(m_paneStackWidget);
    m_queryPane->setObjectName(QStringLiteral("queryPane"));
    (new QVBoxLayout(m_queryPane))->setContentsMargins(0, 0, 0, 0);
    m_paneStack->addWidget(m_contentPane);
    m_paneStack->addWidget(m_structurePane);
    m_paneStack->addWidget(m_queryPane);
    m_bodyStack->addWidget(m_paneStackWidget);
    column->addWidget(body, 1);
    return detail;
}

// Builds a pane of two pages and returns its stack and slot through the pointers. Page 0 is the
// placeholder; page 1 starts as an empty widget, so that index is valid before a view is
// installed. m_paneStackWidget must exist by now, as it becomes the parent.
QWidget *WorkspaceSceneView::buildItemPane(const QString &objectName, QWidget **slot, QStackedLayout **stack)
{
    auto *pane = new QWidget(m_paneStackWidget);
    pane->setObjectName(objectName);
    *stack = new QStackedLayout(pane);
    (*stack)->addWidget(new Placeholder(Placeholder::Kind::chooseTable, pane));
    *slot = new QWidget(pane);
    (*stack)->addWidget(*slot);
    return pane;
}

QWidget *WorkspaceSceneView::pane(ContentTab tab) const
{
    switch (tab) {
    case ContentTab::content: return m_contentPane;
    case ContentTab::query: return m_queryPane;
    case ContentTab::structure: return m_structurePane;
    }
    return nullptr;
}

QAbstractButton *WorkspaceSceneView::modeButton(ContentTab tab) const
{
    for (ModeButton *button : m_modeButtons) {
        if (button->mode() == tab)
            return button;
    }
    return nullptr;
}

void WorkspaceSceneView::setConnectionContent(QWidget *view) { installInto(m_connectionPane, &m_connectionSlot, view); }

void WorkspaceSceneView::setIsPathOpen(std::function<bool(const QString &path)> isPathOpen)
{
    // Stored as well as passed on, because updateConnection creates further connection screens
    // later and hands it to them. A slot that is empty or holds another kind of view makes the
    // cast below give null and is skipped.
    m_isPathOpen = std::move(isPathOpen);
    if (auto *screen = qobject_cast<ConnectionView *>(m_connectionSlot))
        screen->setIsPathOpen(m_isPathOpen);
    if (auto *content = qobject_cast<TableContentView *>(m_contentSlot))
        content->setIsPathOpen(m_isPathOpen);
}

void WorkspaceSceneView::setSidebarContent(QWidget *view) { installInto(m_sidebarPane, &m_sidebarSlot, view); }

std::optional<QString> WorkspaceSceneView::liveQueryText() const
{
    // No value means there is no query view at all; a blank editor still gives a string.
    if (!m_queryView)
        return std::nullopt;
    return m_queryView->liveText();
}

void WorkspaceSceneView::setPaneContent(ContentTab tab, QWidget *view)
{
    switch (tab) {
    case ContentTab::content: installInto(m_contentPane, &m_contentSlot, view); break;
    case ContentTab::query: installInto(m_queryPane, &m_querySlot, view); break;
    case ContentTab::structure: installInto(m_structurePane, &m_structureSlot, view); break;
    }
    // Inserting a page at or before the current one shifts the stack's current index, so the right
    // page has to be chosen again after the exchange.
    updateSelection();
}

// Replaces what the slot holds with the view and updates the slot. The pane becomes the owner of
// the new view through its layout. The old one is deleted only from the event loop, so it may be
// the sender of the signal being handled.
void WorkspaceSceneView::installInto(QWidget *pane, QWidget **slot, QWidget *view)
{
    QWidget *old = *slot;
    // Installing the same view twice must stop here, since the code below would delete the view it
    // has just installed.
    if (old == view)
        return;
    if (auto *stack = qobject_cast<QStackedLayout *>(pane->layout())) {
        // Item panes keep the placeholder first and the installed view second.
        QWidget *replacement = view ? view : new QWidget(pane);
        // Inserting first pushes the old view from 1 to 2 and leaves the placeholder at 0. For a
        // null view an empty widget takes the place, so updateSelection can still choose index 1.
        stack->insertWidget(1, replacement);
        *slot = replacement;
    } else {
        if (view)
            pane->layout()->addWidget(view);
        *slot = view;
    }
    if (old) {
        pane->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void WorkspaceSceneView::clearDatabaseDumpRequest()
{
    // Returns without a signal when no request is pending, so listeners hear only real changes.
    if (!m_dumpRequested)
        return;
    m_dumpRequested = false;
    emit sheetRequestsChanged();
}

void WorkspaceSceneView::clearDatabaseImportRequest()
{
    if (!m_importRequested)
        return;
    m_importRequested = false;
    emit sheetRequestsChanged();
}

// Runs when a request flag goes up and also when it goes down. A sheet is created only if its flag
// is set and its slot is empty, so a request for the other sheet does not open this one twice.
void WorkspaceSceneView::presentRequestedSheets()
{
    if (!m_vm)
        return;
    const auto present = [this](QDialog *sheet, QPointer<QDialog> &slot, void (WorkspaceSceneView::*clear)()) {
        // The sheet deletes itself on closing, and the guarded pointer in the slot then turns
        // null, which leaves room for the next request.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Connected before the sheet is presented, so even one that finishes at once clears its
        // request flag.
        connect(sheet, &QDialog::finished, this, clear);
        slot = sheet;
        Prompter::current().presentSheet(sheet);
    };
    if (m_dumpRequested && !m_dumpSheet)
        present(new DatabaseDumpSheet(*m_vm, this), m_dumpSheet, &WorkspaceSceneView::clearDatabaseDumpRequest);
    if (m_importRequested && !m_importSheet)
        present(new DatabaseImportSheet(*m_vm, this), m_importSheet, &WorkspaceSceneView::clearDatabaseImportRequest);
}

void WorkspaceSceneView::handleCommand(MenuCommand command)
{
    // During a table export commands are dropped, not queued, and the child views do not get them
    // either.
    if (!acceptsInput())
        return;
    if (m_vm) {
        switch (command) {
        case MenuCommand::exportSQL:
            // The flag stays up until the sheet finishes, so choosing the command again meanwhile
            // opens no second sheet.
            if (m_vm->isConnected() && !m_dumpRequested) {
                m_dumpRequested = true;
                emit sheetRequestsChanged();
            }
            break;
        case MenuCommand::importSQL:
            if (m_vm->isConnected() && !m_importRequested) {
                m_importRequested = true;
                emit sheetRequestsChanged();
            }
            break;
        case MenuCommand::refreshCurrentView:
            refreshRule();
            break;
        default:
            break;
        }
    }
    // Reached by the commands handled above as well as the others, and also when there is no view
    // model.
    emit commandReceived(command);
}

// Needs a view model and does not test for one; handleCommand calls it only after that check.
void WorkspaceSceneView::refreshRule()
{
    if (m_vm->activeTab() == ContentTab::query) {
        // The tab's whole text as the editor shows it, never only the selection; nothing while
        // a run is in progress; a blank editor has nothing to run.
        if (m_queryView && !m_queryView->liveText().trimmed().isEmpty())
            m_queryView->rerunWholeTextAction();
        // Returns even when nothing was run, so a refresh in the query tab does not go on to
        // reload the selected table.
        return;
    }
    if (!m_vm->selectedItem())
        return;
    m_vm->refreshCurrentView();
}

void WorkspaceSceneView::updateConnection()
{
    // A missing view model counts as not connected, yet creates no connection screen, because the
    // condition below asks for a view model too.
    const bool connected = m_vm && m_vm->isConnected();
    // Every return to the connection screen starts it afresh; the one that opened the file stays
    // (hidden) until then, since its own open may still be finishing.
    if (m_vm && !connected && (m_wasConnected || !m_connectionSlot)) {
        // Reached on the first call, while the slot is empty, and on each step from connected to
        // not connected. Further signals while disconnected keep the present screen and its state.
        auto *screen = new ConnectionView(m_vm);
        if (m_isPathOpen)
            screen->setIsPathOpen(m_isPathOpen);
        setConnectionContent(screen);
    }
    m_sceneStack->setCurrentIndex(connected ? 1 : 0);
    // Only the step to connected sets the width; doing it on each signal would undo a width the
    // user has dragged since. m_wasConnected is updated after both comparisons, as they need the
    // earlier state.
    if (connected && !m_wasConnected)
        applySidebarWidth();
    m_wasConnected = connected;

    // Asked separately from the connection: with no database selected, the mode buttons are
    // disabled and the body shows the open-file placeholder.
    const bool hasDatabase = m_vm && m_vm->selectedDatabase().has_value();
    for (ModeButton *button : m_modeButtons)
        button->setEnabled(hasDatabase);
    m_bodyStack->setCurrentWidget(hasDatabase ? m_paneStackWidget : m_openFilePlaceholder);
}

void WorkspaceSceneView::updateSelection()
{
    // Without a view model the content mode counts as the active one.
    const ContentTab active = m_vm ? m_vm->activeTab() : ContentTab::content;
    for (ModeButton *button : m_modeButtons) {
        button->setChecked(button->mode() == active);
        button->update();
    }
    m_paneStack->setCurrentWidget(pane(active));
    // Index 0 is the placeholder and 1 the installed view, the order buildItemPane sets up. Both
    // item panes are switched although at most one is visible, so a later change of mode finds the
    // right page.
    const int itemIndex = (m_vm && m_vm->selectedItem()) ? 1 : 0;
    m_contentStack->setCurrentIndex(itemIndex);
    m_structureStack->setCurrentIndex(itemIndex);
}

void WorkspaceSceneView::applySidebarWidth()
{
    // Each connected scene opens at the width the sidebar last stored.
    const int width = int(std::lround(SettingsService::shared().sidebarWidth()));
    // The splitter may still be narrower than both panes need, for instance before its first
    // layout, so the total is at least the sidebar plus the detail minimum. This keeps the second
    // size from falling below that minimum, and QSplitter then fits both to the panes' own limits.
    const int total = std::max(m_splitter->width(), width + detailMinimumWidth);
    m_splitter->setSizes({width, total - width});
}
