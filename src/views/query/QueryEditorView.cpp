/*
 * Runs the SQL editor and shows the result of the selected query tab, with the editor acting as a
 * buffer between the user and the tab stored in the view model. Typed text goes into the tab
 * through commitEditorBuffer and comes back through loadEditorBuffer, so a step that changes the
 * selected tab has to commit first and load afterwards. Model signals drive the rest: a tab change
 * leads to syncTabs and then refreshResults, which computes m_caches, and updateResultsPane draws
 * the pane from those caches. Sort, column window and row selection belong to this view, while the
 * page number and the row limit belong to the tab. Two flags keep the strip's own changes from
 * being taken for user clicks or for tabs opened elsewhere.
 */
#include "views/query/QueryEditorView.h"

#include "views/common/AccessibleValue.h"
#include "views/common/MenuTitle.h"
#include "views/common/WrappedLabel.h"
#include "views/common/PlainTexts.h"
#include "models/SettingsKeys.h"
#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/Icons.h"
#include "views/grid/NativeDataGrid.h"
#include "views/query/QueryCompletionWords.h"
#include "views/query/SQLEditor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used in three places that have to agree: the editor's own minimum, the least room
// applyEditorHeight leaves for the results, and the floor for a height that gets stored.
constexpr int minimumEditorHeight = 120;
constexpr int footBarHeight = 42;

// The values are indexes into m_paneStack. They hold because buildResultsPane inserts the pages in
// this order; a page inserted out of turn would shift the others and a state would show the wrong
// page.
enum PanePage { runningPage, errorPage, rowsPage, summaryPage, emptyPage };

// Takes ownership of the items by making them children of the page. The page itself has no parent
// yet, so the caller must hand it to something that adopts it, as the pane stack does. The equal
// stretches above and below keep the items in the vertical middle.
QWidget *centredPage(const QList<QWidget *> &items)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    for (QWidget *item : items) {
        item->setParent(page);
        layout->addWidget(item, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return page;
}

} // namespace

// The widgets are all built before any signal is connected, because the handlers use the editor,
// the buttons and the grid without checking that they exist. The calls at the end then bring the
// view up to what the model already holds, since no signal will announce that.
QueryEditorView::QueryEditorView(AppViewModel *vm, QWidget *parent) : QWidget(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("queryEditorView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildTabStrip());

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("queryDivider"));
    m_splitter->setChildrenCollapsible(false);
    m_editor = new SQLEditor(m_splitter);
    m_editor->setMinimumHeight(minimumEditorHeight);
    m_splitter->addWidget(m_editor);
    m_splitter->addWidget(buildResultsPane());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The height is stored once the drag ends, not on every step of it.
    m_splitter->handle(1)->installEventFilter(this);
    // A new window height puts the editor back at its stored height.
    m_splitter->installEventFilter(this);
    // Calling setSizes does not emit splitterMoved, so the cap can correct the sizes from inside
    // this handler without calling itself again.
    connect(m_splitter, &QSplitter::splitterMoved, this, &QueryEditorView::capEditorHeight);
    layout->addWidget(m_splitter, 1);
    applyEditorHeight();

    connect(m_editor, &SQLEditor::runRequested, this, [this] { runQueryAction(); });
    connect(m_editor, &SQLEditor::blankChanged, this, [this] { updateRunState(); });

    // The tabs go first: syncTabs puts the right text into the editor and settles which tab is
    // loaded before the results of that tab are computed and drawn.
    connect(&m_vm->query(), &QueryModel::queryTabsChanged, this, [this] {
        syncTabs();
        refreshResults();
    });
    // A run that starts or ends changes which page is shown but not the rows, so the cached page
    // is drawn again without going through refreshResults.
    connect(m_vm, &AppViewModel::activityChanged, this, [this] {
        updateRunState();
        updateResultsPane();
    });
    for (auto signal : {&AppViewModel::connectionChanged, &AppViewModel::objectListsChanged,
                        &AppViewModel::selectionChanged})
        connect(m_vm, signal, this, &QueryEditorView::updateCompletions);
    connect(&m_vm->structure(), &StructureModel::editableMetadataChanged, this, &QueryEditorView::updateCompletions);
    // While the divider is being dragged, a change of the stored height is ignored here; applying
    // it would pull the divider away from under the mouse.
    connect(&SettingsService::shared(), &SettingsService::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::tablePageSize)
            refreshResults();
        else if (key == SettingsKeys::querySafetyLimit)
            updateRowLimit();
        else if (key == SettingsKeys::queryEditorHeight && !m_draggingDivider)
            applyEditorHeight();
    });

    connectSheets();
    syncTabs();
    updateCompletions();
    refreshResults();
}

// ---- Toolbar and tab strip ----

QWidget *QueryEditorView::buildToolbar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    m_runButton = new QPushButton(themeIcon(QStringLiteral("play.fill")), QStringLiteral("Run"), bar);
    m_runButton->setAccessibleName(QStringLiteral("Run"));
    m_runButton->setAutoDefault(false);
    connect(m_runButton, &QPushButton::clicked, this, [this] { runQueryAction(); });
    m_cancelButton = new QPushButton(themeIcon(QStringLiteral("stop.fill")), QStringLiteral("Cancel"), bar);
    m_cancelButton->setAccessibleName(QStringLiteral("Cancel"));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QueryEditorView::cancelQueryAction);
    row->addWidget(m_runButton);
    row->addWidget(m_cancelButton);

    m_rowLimitButton = new QToolButton(bar);
    m_rowLimitButton->setPopupMode(QToolButton::InstantPopup);
    m_rowLimitButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rowLimitButton->setIcon(themeIcon(QStringLiteral("slider.horizontal.3")));
    auto *menu = new QMenu(m_rowLimitButton);
    MenuTitle::set(menu, QStringLiteral("Query row limit"));
    // updateRowLimit finds the two items by position, 0 for automatic and 1 for unlimited, so
    // their order in the menu matters. The empty title is filled there too, as it depends on the
    // current setting.
    QAction *automatic = menu->addAction(QString());
    automatic->setCheckable(true);
    QAction *unlimited = menu->addAction(QStringLiteral("Run Full Result (No LIMIT)"));
    unlimited->setCheckable(true);
    // The choice is written to the selected tab, not kept in the view, so each tab carries its own
    // limit and the button shows another one after a switch.
    connect(automatic, &QAction::triggered, this, [this] { m_vm->query().setSelectedTabSafetyMode(QuerySafetyMode::automatic()); });
    connect(unlimited, &QAction::triggered, this, [this] { m_vm->query().setSelectedTabSafetyMode(QuerySafetyMode::unlimited()); });
    m_rowLimitButton->setMenu(menu);
    row->addWidget(m_rowLimitButton);
    row->addStretch();

    // Each row of the table pairs a button with the signal it forwards to. Comparing that pointer
    // in the loop is also how the save button is picked out, which updateRunState later disables
    // for blank text.
    struct Secondary {
        const char *title, *icon, *tip;
        void (QueryEditorView::*signal)();
    };
    for (const Secondary &item : {Secondary{"Save", "bookmark", "Save current SQL", &QueryEditorView::saveQueryRequested},
                                  Secondary{"Saved", "books.vertical", "Saved queries", &QueryEditorView::savedQueriesRequested},
                                  Secondary{"History", "clock.arrow.circlepath", "Query history", &QueryEditorView::historyRequested}}) {
        auto *button = new QPushButton(themeIcon(QLatin1String(item.icon)), QLatin1String(item.title), bar);
        button->setAccessibleName(QLatin1String(item.title));
        button->setToolTip(QLatin1String(item.tip));
        button->setAutoDefault(false);
        // The sheets read the live text; an open from them commits it first.
        connect(button, &QPushButton::clicked, this, item.signal);
        row->addWidget(button);
        if (item.signal == &QueryEditorView::saveQueryRequested)
            m_saveButton = button;
    }
    return bar;
}

QWidget *QueryEditorView::buildTabStrip()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    m_tabBar = new QTabBar(strip);
    m_tabBar->setAccessibleName(QStringLiteral("Query tabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDocumentMode(true);
    m_tabBar->setUsesScrollButtons(true);
    // The tabs' tooltips are shown from here: a tab's own tooltip is also what a screen reader
    // reads as its description, and there the markup that keeps a title literal would be heard.
    m_tabBar->installEventFilter(this);
    // Fires for changes made by code as well as by clicks. While syncTabs rebuilds the strip its
    // changes must not be read as a choice, or the rebuild would commit the text and select a tab
    // midway. An index of -1 means the strip has no current tab.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (m_syncingTabs || index < 0)
            return;
        // The id stored with the tab is used rather than its index, so the right tab is named even
        // if the strip and the model's list differ for a moment.
        selectQueryTab(m_tabBar->tabData(index).toUuid());
        // A chosen tab is for typing into; a keyboard user walking the strip with the arrow
        // keys keeps the strip.
        if (!m_tabBar->hasFocus())
            m_editor->focusAtEnd();
    });
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, [this](int index) {
        closeQueryTab(m_tabBar->tabData(index).toUuid());
    });
    row->addWidget(m_tabBar, 1);
    auto *add = new QToolButton(strip);
    add->setIcon(themeIcon(QStringLiteral("plus")));
    add->setToolTip(QStringLiteral("Open another query tab"));
    add->setAccessibleName(QStringLiteral("Open another query tab"));
    add->setAutoRaise(true);
    connect(add, &QToolButton::clicked, this, &QueryEditorView::addQueryTabAction);
    row->addWidget(add);
    return strip;
}

// Makes the strip match the model by reusing its tabs: surplus ones are removed from the end,
// missing ones are appended, and then each position gets a new title and id. Closing the first of
// three tabs therefore removes the third strip tab and rewrites the other two. Afterwards the
// editor is reloaded if it no longer shows what the selected tab holds.
void QueryEditorView::syncTabs()
{
    const QList<QueryTab> tabs = m_vm->query().queryTabs();
    const std::optional<QueryTab> selected = selectedTab();
    int current = -1;
    // Stays set until the current index is settled, since removing, adding and selecting tabs can
    // each emit currentChanged.
    m_syncingTabs = true;
    while (m_tabBar->count() > tabs.size())
        m_tabBar->removeTab(m_tabBar->count() - 1);
    while (m_tabBar->count() < tabs.size())
        m_tabBar->addTab(QString());
    // With a single tab there is no close button, so the last tab cannot be closed from the strip.
    m_tabBar->setTabsClosable(tabs.size() >= 2);
    for (int i = 0; i < tabs.size(); ++i) {
        // Titles are data; a tab bar reads '&' as a mnemonic.
        m_tabBar->setTabText(i, PlainTexts::buttonText(tabs[i].title));
        m_tabBar->setTabData(i, tabs[i].id);
        if (selected && tabs[i].id == selected->id)
            current = i;
    }
    m_tabBar->setCurrentIndex(current);
    m_syncingTabs = false;

    // Another tab selected, or the selected tab's text replaced (an open from the history or the
    // saved queries): the editor shows what the tab now holds.
    const std::optional<QUuid> id = selected ? std::optional(selected->id) : std::nullopt;
    // The stored text is compared with what was last loaded or committed, not with the editor. If
    // the tab was loaded as "SELECT 1" and the user has typed on to "SELECT 12", both sides are
    // still "SELECT 1", so an unrelated tab change does not wipe out the typing.
    const QString text = selected ? selected->text : QString();
    const bool otherTab = id != m_loadedTabID;
    if (otherTab || text != m_loadedText)
        loadEditorBuffer();
    // A tab the view model added or chose on its own (an open in a new tab) is for typing into,
    // as one the strip added or chose; the strip's own steps settle the focus themselves.
    if (otherTab && id && !m_changingTabs && isVisible())
        focusEditorSoon();
    updateRowLimit();
    updateRunState();
}

std::optional<QueryTab> QueryEditorView::selectedTab() const
{
    const std::optional<QUuid> id = m_vm->query().selectedQueryTabID();
    return id ? m_vm->query().queryTab(*id) : std::nullopt;
}

// Run and Cancel take each other's place depending on whether a query runs. Blank text disables
// Run, Save and the refresh button; a running query disables the two foot bar buttons that would
// start another run.
void QueryEditorView::updateRunState()
{
    const bool running = m_vm->isRunningQuery();
    m_runButton->setVisible(!running);
    m_cancelButton->setVisible(running);
    const bool blank = m_editor->isBlank();
    m_runButton->setEnabled(!blank);
    m_saveButton->setEnabled(!blank);
    if (m_refreshButton)
        m_refreshButton->setEnabled(!blank && !running);
    if (m_runFullButton)
        m_runFullButton->setEnabled(!running);
}

// Without a selected tab there is no mode, and the automatic item is ticked as the default. A mode
// that is neither automatic nor unlimited leaves both items unticked and is seen in the button's
// text alone.
void QueryEditorView::updateRowLimit()
{
    std::optional<QuerySafetyMode> mode;
    if (const std::optional<QueryTab> tab = selectedTab())
        mode = tab->safetyMode;
    const QString description = QueryResultPipeline::rowLimitDescription(mode);
    m_rowLimitButton->setText(description);
    m_rowLimitButton->setToolTip(QStringLiteral("Query row limit: ") + description);
    m_rowLimitButton->setAccessibleName(QStringLiteral("Query row limit: ") + description);
    const QList<QAction *> items = m_rowLimitButton->menu()->actions();
    items[0]->setText(QueryResultPipeline::appDefaultLimitItemTitle());
    items[0]->setChecked(!mode || *mode == QuerySafetyMode::automatic());
    items[1]->setChecked(mode && *mode == QuerySafetyMode::unlimited());
}

void QueryEditorView::updateCompletions() { m_editor->setCompletions(queryCompletionWords(*m_vm)); }

// ---- The live text ----

QString QueryEditorView::selectedTabSQL() const { return m_editor->text(); }

QString QueryEditorView::liveText() const { return m_editor->text(); }

// Writes the editor's text into whichever tab the model has selected, not into the tab named by
// m_loadedTabID. It must therefore run before the selection changes; afterwards it would put one
// tab's text into another.
void QueryEditorView::commitEditorBuffer()
{
    const std::optional<QueryTab> tab = selectedTab();
    if (!tab)
        return;
    const QString text = m_editor->text();
    // Set before the model is told. If the model answers with a tab change, syncTabs then finds
    // the stored text equal to the loaded one and does not reload the editor in the middle of the
    // commit.
    m_loadedText = text;
    if (tab->text != text)
        m_vm->query().setSelectedQueryText(text);
}

// Replaces the buffer with the selected tab's text, dropping anything uncommitted. The id and text
// are recorded first, and setText is skipped when the editor already shows that text, so repeated
// calls leave the document and its cursor alone. No selected tab gives an empty editor.
void QueryEditorView::loadEditorBuffer()
{
    const std::optional<QueryTab> tab = selectedTab();
    m_loadedTabID = tab ? std::optional(tab->id) : std::nullopt;
    m_loadedText = tab ? tab->text : QString();
    if (m_editor->text() != m_loadedText)
        m_editor->setText(m_loadedText);
    updateRunState();
}

// ---- Actions ----

void QueryEditorView::runQueryAction(bool withoutLimit)
{
    // One run at a time: the first run to end would otherwise clear the running state of the
    // second.
    if (m_vm->query().isQueryRunInProgress())
        return;
    // Even when just a selection is run, the whole text is committed, so the tab keeps the full
    // script and not the part that ran.
    commitEditorBuffer();
    const QString text = m_editor->text();
    const QTextCursor cursor = m_editor->textView()->textCursor();
    std::optional<std::pair<qsizetype, qsizetype>> selection;
    if (cursor.hasSelection())
        selection = std::pair<qsizetype, qsizetype>(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    // The selection is passed as start and length: from position 10 to 18 it is (10, 8), whichever
    // way the user dragged, because selectionStart is the lower end. If nothing usable comes back,
    // the whole text is run.
    const QString sql = QueryModel::selectedOrWholeSQL(text, selection).value_or(text);
    if (withoutLimit)
        m_vm->query().runQueryWithoutLimit(sql);
    else
        m_vm->query().runQuery(sql, false);
}

void QueryEditorView::rerunWholeTextAction()
{
    if (m_vm->query().isQueryRunInProgress())
        return;
    // The commit comes before the check for a tab and for blank text, so an emptied editor is
    // still recorded in the tab even though nothing is run.
    commitEditorBuffer();
    if (!selectedTab() || m_editor->text().trimmed().isEmpty())
        return;
    // No SQL given: the view model reads the tab's text, which now is what the editor shows.
    m_vm->query().runQuery(std::nullopt, false);
}

void QueryEditorView::cancelQueryAction() { m_vm->query().cancelQuery(); }

void QueryEditorView::addQueryTabAction()
{
    // Tells syncTabs that this change comes from the strip, so it does not queue a focus move of
    // its own. The rollback restores the earlier value on every way out of the function.
    const QScopedValueRollback changing(m_changingTabs, true);
    commitEditorBuffer();
    m_vm->query().addQueryTab(QString());
    // If the model's signal has already loaded the new tab, this finds equal text and changes
    // nothing; if not, the editor is brought up to date here before it takes the focus.
    loadEditorBuffer();
    m_editor->focusAtEnd();
}

void QueryEditorView::selectQueryTab(const QUuid &id)
{
    const QScopedValueRollback changing(m_changingTabs, true);
    commitEditorBuffer();
    m_vm->query().setSelectedQueryTabID(id);
    loadEditorBuffer();
}

// Closing the tab in the editor hands over its last text first and then loads whichever tab the
// model selects next. Closing any other tab leaves the buffer alone, so what is being typed stays
// as it is.
void QueryEditorView::closeQueryTab(const QUuid &id)
{
    const QScopedValueRollback changing(m_changingTabs, true);
    if (m_loadedTabID == id) {
        commitEditorBuffer();
        m_vm->query().closeQueryTab(id);
        loadEditorBuffer();
        return;
    }
    m_vm->query().closeQueryTab(id);
}

// The target for opening in place is the tab the editor holds; no target asks for a new tab. The
// editor is not loaded here: syncTabs does that when it sees that the tab's id or stored text has
// changed.
void QueryEditorView::openHistoryEntry(const QueryHistoryEntry &entry, bool inNewTab)
{
    commitEditorBuffer();
    m_vm->query().loadHistoryEntryIntoTab(entry, inNewTab ? std::nullopt : m_loadedTabID);
}

void QueryEditorView::openSavedQuery(const SavedQuery &query, bool inNewTab)
{
    commitEditorBuffer();
    m_vm->query().loadSavedQueryIntoTab(query, inNewTab ? std::nullopt : m_loadedTabID);
}

void QueryEditorView::handleCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::newQueryTab:
        addQueryTabAction();
        break;
    case MenuCommand::runQuery:
        runQueryAction();
        break;
    case MenuCommand::saveQuery:
        emit saveQueryRequested();
        break;
    case MenuCommand::savedQueries:
        emit savedQueriesRequested();
        break;
    case MenuCommand::queryHistory:
        emit historyRequested();
        break;
    // Commands this view does not know belong to the text, so the editor gets them.
    default:
        m_editor->handleCommand(command);
        break;
    }
}

// ---- Editor height ----

int QueryEditorView::storedEditorHeight()
{
    // Clamped when read, not when stored: a stored 150 gives 210 and a stored 500 gives 320, while
    // the setting itself keeps its value.
    return int(std::clamp(SettingsService::shared().queryEditorHeight(), 210.0, 320.0));
}

// With a splitter 1000 high and a stored height of 250 the cap is 350. At 600 high the share is
// 210, so the stored 250 wins and the cap never falls below the height the editor returns to.
int QueryEditorView::editorHeightCap() const
{
    // A drag may take the editor past its stored height, up to a third and a bit of the work
    // area, so the results keep most of a tall window.
    return std::max(storedEditorHeight(), int(0.35 * m_splitter->height()));
}

// Before the first layout the splitter can be lower than the two parts need. Then a total is
// assumed that leaves the results their minimum: a stored 250 gives 250 and 120, and the second
// size is never negative.
void QueryEditorView::applyEditorHeight()
{
    const int stored = storedEditorHeight();
    const int total = std::max(m_splitter->height(), stored + minimumEditorHeight);
    m_splitter->setSizes({stored, total - stored});
}

// The excess goes to the results, so the sum stays the same: with a cap of 350, sizes of 500 and
// 400 become 350 and 550.
void QueryEditorView::capEditorHeight()
{
    const QList<int> sizes = m_splitter->sizes();
    const int cap = editorHeightCap();
    if (sizes.size() == 2 && sizes[0] > cap)
        m_splitter->setSizes({cap, sizes[0] + sizes[1] - cap});
}

// Saves the height as dragged, with just the lower floor of 120. A drag that ends at 340 is stored
// as 340, but the next applyEditorHeight sets the editor to 320.
void QueryEditorView::storeEditorHeight()
{
    const int height = m_splitter->sizes().value(0);
    SettingsService::shared().setQueryEditorHeight(std::max(height, minimumEditorHeight));
}

// Serves three watched objects: tooltips of the tab bar, height changes of the splitter, and the
// press and release that frame a drag of its handle. Apart from the tooltips, events are observed
// and passed on, so the widgets still do their own work.
bool QueryEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabBar && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int index = m_tabBar->tabAt(help->pos());
        const QList<QueryTab> tabs = m_vm->query().queryTabs();
        if (index >= 0 && index < tabs.size())
            QToolTip::showText(help->globalPos(), PlainTexts::toolTip(tabs[index].title), m_tabBar,
                               m_tabBar->tabRect(index));
        else
            QToolTip::hideText();
        // Consumes the event, so the tab bar does not go on to handle the tooltip itself.
        return true;
    }
    if (watched == m_splitter && event->type() == QEvent::Resize && !m_draggingDivider) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // A change of width alone leaves the heights as they are. The new height is applied from
        // the queue because this filter runs before the splitter has handled its own resize, which
        // would otherwise share out the space again afterwards.
        if (resize->oldSize().height() != resize->size().height())
            QMetaObject::invokeMethod(this, &QueryEditorView::applyEditorHeight, Qt::QueuedConnection);
    }
    if (watched == m_splitter->handle(1)) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_draggingDivider = true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_draggingDivider) {
            // The handle moves the splitter on the release too; store what it settled on.
            const bool handled = QWidget::eventFilter(watched, event);
            // Cleared before the queued store runs, so the settings handler no longer ignores the
            // new height and can bring the editor into its allowed range.
            m_draggingDivider = false;
            QMetaObject::invokeMethod(this, &QueryEditorView::storeEditorHeight, Qt::QueuedConnection);
            return handled;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QueryEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Brings the strip, the editor and the buttons up to date with the model before the view can
    // be used again.
    syncTabs();
    applyEditorHeight();
    // Keys typed right after switching to the Query mode belong to the editor. Queued, so the
    // press that switched has ended first; a window merely restored keeps its own focus.
    if (!event->spontaneous())
        focusEditorSoon();
}

void QueryEditorView::focusEditorSoon()
{
    // Queued: a sheet that opened the tab is gone by then, and a window-modal sheet hands the
    // keyboard back to whatever had it when it closes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because the view may have been hidden between the request and this
            // call, and a hidden editor must not be given the keyboard.
            if (isVisible())
                m_editor->focusAtEnd();
        },
        Qt::QueuedConnection);
}

void QueryEditorView::hideEvent(QHideEvent *event)
{
    // Text typed but not yet run reaches the tab when the Query mode is left.
    commitEditorBuffer();
    QWidget::hideEvent(event);
}

// ---- Results ----

QWidget *QueryEditorView::buildResultsPane()
{
    // The pages and labels made here without a parent are adopted when they are put into a page or
    // the stack. The stack itself moves to the splitter when the constructor adds it there.
    m_paneStack = new QStackedWidget(this);
    m_paneStack->setObjectName(QStringLiteral("queryResults"));

    auto *running = PlainTexts::label(QStringLiteral("Running query…"), nullptr);
    m_paneStack->insertWidget(runningPage, centredPage({running}));

    auto *errorScroll = new QScrollArea;
    // The error text itself takes the focus, by its name; the area around it is no Tab stop.
    errorScroll->setFocusPolicy(Qt::NoFocus);
    m_errorLabel = PlainTexts::label(QString(), nullptr);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_errorLabel->setContentsMargins(16, 16, 16, 16);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #d70015; font-family: monospace;"));
    AccessibleValue::titleLabel(m_errorLabel, QStringLiteral("Query error"));
    errorScroll->setWidget(m_errorLabel);
    errorScroll->setWidgetResizable(true);
    m_paneStack->insertWidget(errorPage, errorScroll);

    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new NativeDataGrid(rows);
    rowsLayout->addWidget(m_grid, 1);
    m_columnWindowButton = new QPushButton(rows);
    m_columnWindowButton->setFlat(true);
    m_columnWindowButton->setAutoDefault(false);
    connect(m_columnWindowButton, &QPushButton::clicked, this, [this] {
        m_showAllColumns = !m_showAllColumns;
        refreshResults();
    });
    rowsLayout->addWidget(m_columnWindowButton, 0, Qt::AlignRight);
    // Built here but not put into the layout: the grid receives it through its inputs and places
    // it below the rows.
    m_footBar = buildFootBar();
    m_paneStack->insertWidget(rowsPage, rows);

    m_summaryLabel = PlainTexts::label(QString(), nullptr);
    AccessibleValue::titleLabel(m_summaryLabel, QStringLiteral("Statement summary"));
    m_paneStack->insertWidget(summaryPage, centredPage({m_summaryLabel}));

    auto *title = PlainTexts::label(QStringLiteral("Run a Query"), nullptr);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    auto *hint = PlainTexts::label(
        QStringLiteral("Type some SQL above and run it. Results, errors, and row counts will show up here."), nullptr);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    fitWrappedLabel(hint, 420);
    m_paneStack->insertWidget(emptyPage, centredPage({title, hint}));
    return m_paneStack;
}

QWidget *QueryEditorView::buildFootBar()
{
    // Owned here until the grid shows it under its rows (and for good when no result ever does).
    auto *bar = new QWidget(this);
    bar->hide();
    bar->setFixedHeight(footBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    m_elapsedLabel = PlainTexts::label(QString(), bar);
    m_limitLabel = PlainTexts::label(QString(), bar);
    m_runFullButton = new QPushButton(bar);
    m_runFullButton->setObjectName(QStringLiteral("runFullButton"));
    m_runFullButton->setFlat(true);
    m_runFullButton->setAutoDefault(false);
    // Goes through the same path as Run, so it takes the editor's present text or selection, which
    // may have changed since the shown result was made.
    connect(m_runFullButton, &QPushButton::clicked, this, [this] { runQueryAction(true); });
    row->addWidget(m_elapsedLabel);
    row->addWidget(m_limitLabel);
    row->addWidget(m_runFullButton);
    row->addStretch();

    m_previousPage = new QToolButton(bar);
    m_previousPage->setIcon(themeIcon(QStringLiteral("chevron.left")));
    m_previousPage->setAccessibleName(QStringLiteral("Previous page"));
    m_rangeLabel = PlainTexts::label(QString(), bar);
    m_nextPage = new QToolButton(bar);
    m_nextPage->setIcon(themeIcon(QStringLiteral("chevron.right")));
    m_nextPage->setAccessibleName(QStringLiteral("Next page"));
    // The page is read from the caches at the click, not when the button is built, and only the
    // step is captured. The new page is stored in the tab; the buttons are disabled at both ends
    // by updateResultsPane.
    for (auto [button, step] : {std::pair{m_previousPage, -1}, std::pair{m_nextPage, 1}}) {
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (selectedTab())
                m_vm->query().setSelectedTabResultPage(m_caches.page + step);
        });
    }
    row->addWidget(m_previousPage);
    row->addWidget(m_rangeLabel);
    row->addWidget(m_nextPage);
    row->addStretch();

    m_refreshButton = new QToolButton(bar);
    m_refreshButton->setIcon(themeIcon(QStringLiteral("arrow.clockwise")));
    m_refreshButton->setToolTip(QStringLiteral("Refresh query results"));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh query results"));
    m_refreshButton->setAutoRaise(true);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { runQueryAction(); });
    row->addWidget(m_refreshButton);

    m_exportButton = new QToolButton(bar);
    m_exportButton->setIcon(themeIcon(QStringLiteral("square.and.arrow.up")));
    m_exportButton->setToolTip(QStringLiteral("Export"));
    m_exportButton->setAccessibleName(QStringLiteral("Export"));
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportButton->setAutoRaise(true);
    auto *exportMenu = new QMenu(m_exportButton);
    MenuTitle::set(exportMenu, m_exportButton->accessibleName());
    // Filled each time it opens, so its entries can follow the result and the selection of that
    // moment.
    connect(exportMenu, &QMenu::aboutToShow, this, [this, exportMenu] { fillExportMenu(exportMenu); });
    m_exportButton->setMenu(exportMenu);
    row->addWidget(m_exportButton);
    return bar;
}

// Gathers from three owners what the pipeline needs: the sort and the column window from this
// view, the page from the selected tab and the page size from the settings. Without a tab the page
// is 0.
QueryResultPipeline::ViewState QueryEditorView::viewState() const
{
    QueryResultPipeline::ViewState view;
    view.sortColumn = m_sortColumn;
    view.sortAscending = m_sortAscending;
    const std::optional<QueryTab> tab = selectedTab();
    view.page = tab ? tab->resultPage : 0;
    view.pageSizeSetting = SettingsService::shared().tablePageSize();
    view.showAllColumns = m_showAllColumns;
    return view;
}

// Clicking the same header three times gives ascending, descending and then the result's own
// order; a click on another column starts at ascending again.
void QueryEditorView::sortResultsBy(const QString &column)
{
    if (m_sortColumn != column) {
        m_sortColumn = column;
        m_sortAscending = true;
    } else if (m_sortAscending) {
        m_sortAscending = false;
    } else {
        m_sortColumn.reset();
        m_sortAscending = true;
    }
    // On a later page, moving the tab to page 0 is left to bring the refresh through the model's
    // change signal. On page 0 there is no move to make, so the refresh is called directly.
    if (selectedTab() && viewState().page != 0)
        m_vm->query().setSelectedTabResultPage(0);
    else
        refreshResults();
}

// Recomputes everything the pane shows from the selected result. The order matters: choices that
// no longer fit the columns are reset before viewState reads them, and the selection is checked
// once the caches tell which page and ordering apply.
void QueryEditorView::refreshResults()
{
    const std::optional<QueryResult> result = selectedResult();

    // Another column list starts the pane's own choices afresh; another run keeps the sort.
    const QString columnsKey = result ? result->columns.join(QLatin1Char('|')) : QStringLiteral("none");
    if (columnsKey != m_columnsKey) {
        m_columnsKey = columnsKey;
        m_sortColumn.reset();
        m_sortAscending = true;
        m_showAllColumns = false;
    }
    // Each result's source is proven once, when it arrives, and kept for the grid's actions.
    const std::optional<QUuid> refreshID = result ? std::optional(result->refreshID) : std::nullopt;
    if (refreshID != m_provingRefreshID) {
        m_provingRefreshID = refreshID;
        // The old source and inspected row are dropped before the new proof starts, so no action
        // can pair the new rows with the previous result's table. Results that are not a SELECT,
        // or that failed, get an empty future and no proof.
        m_source.reset();
        m_inspectedRow.reset();
        m_sourceProof = (result && result->isSelect && !result->error) ? proveSource(*result).future() : QFuture<void>();
    }
    const QueryResultPipeline::ViewState view = viewState();
    m_caches = QueryResultPipeline::refresh(result, view);
    // The pipeline may ask for another page than the tab holds. The page is corrected in the model
    // and drawing is left to the refresh that follows from it; going on here would draw with a
    // view state that is already out of date.
    if (m_caches.movePageTo) {
        m_vm->query().setSelectedTabResultPage(*m_caches.movePageTo);
        return;
    }
    // A selection names rows of one page of one ordering: another page, sort or run drops it.
    const QString scope = QueryResultPipeline::selectionScope(result, view, m_caches);
    if (scope != m_selectionScope) {
        m_selectionScope = scope;
        m_selectedRows.clear();
    }
    updateResultsPane();
}

QueryEditorView::PaneState QueryEditorView::paneState() const
{
    return QueryResultPipeline::paneState(m_vm->isRunningQuery(), selectedResult());
}

void QueryEditorView::updateResultsPane()
{
    const PaneState state = paneState();
    const std::optional<QueryResult> result = selectedResult();
    switch (state) {
    case PaneState::running: m_paneStack->setCurrentIndex(runningPage); break;
    case PaneState::empty: m_paneStack->setCurrentIndex(emptyPage); break;
    case PaneState::error:
        // The result and its error are read without a check, which relies on paneState reporting
        // an error, a summary or rows only when the selected result has them.
        m_errorLabel->setText(*result->error);
        m_paneStack->setCurrentIndex(errorPage);
        break;
    case PaneState::summary:
        m_summaryLabel->setText(result->statusText());
        m_paneStack->setCurrentIndex(summaryPage);
        break;
    case PaneState::rows: {
        m_paneStack->setCurrentIndex(rowsPage);
        // Counts the rows of the whole result, not of the page, since the page count and the range
        // label are worked out from it.
        const int rowCount = int(m_caches.displayedRows.size());
        m_elapsedLabel->setText(QueryResultPipeline::elapsedLabel(result->executionTime));
        const std::optional<QueryResultPipeline::LimitNotice> notice = QueryResultPipeline::limitNotice(*result);
        // A notice appears in one of two forms, as plain text or as the button that offers a full
        // run, never both. Without a notice both are hidden.
        m_limitLabel->setVisible(notice && !notice->offersRunFull);
        m_runFullButton->setVisible(notice && notice->offersRunFull);
        if (notice) {
            m_limitLabel->setText(notice->text);
            m_runFullButton->setText(PlainTexts::buttonText(notice->text + QStringLiteral(" · Run Full")));
            m_runFullButton->setAccessibleName(notice->text + QStringLiteral(" · Run Full"));
        }
        const int pages = QueryResultPipeline::pageCount(rowCount, m_caches.pageSize);
        m_previousPage->setEnabled(m_caches.page >= 1);
        // Pages count from 0: with 3 pages the button works on pages 0 and 1 and is disabled on
        // page 2. With no pages the limit is -1, so it is disabled as well.
        m_nextPage->setEnabled(m_caches.page < pages - 1);
        m_rangeLabel->setText(QueryResultPipeline::rangeLabel(rowCount, m_caches.pageSize, m_caches.page,
                                                              m_caches.pagedRows.size()));
        const std::optional<QString> windowLabel =
            QueryResultPipeline::columnWindowLabel(result->columns.size(), m_showAllColumns);
        m_columnWindowButton->setVisible(windowLabel.has_value());
        if (windowLabel) {
            m_columnWindowButton->setText(*windowLabel);
            m_columnWindowButton->setAccessibleName(*windowLabel);
        }

        NativeDataGrid::Inputs inputs;
        inputs.columns = QueryResultPipeline::visibleColumnNames(result->columns, m_caches.visibleColumns);
        inputs.rows = m_caches.pagedDisplayRows;
        inputs.cellKinds = m_caches.pagedKinds;
        // Lets the row numbers run on across pages: on page 2 with 100 rows to a page, the first
        // row shown has 200 rows before it.
        inputs.rowNumberOffset = m_caches.page * m_caches.pageSize;
        inputs.selectedRowIndexes = m_selectedRows;
        inputs.sortColumn = m_sortColumn;
        inputs.sortAscending = m_sortAscending;
        // Remembers the selection so that the next redraw can hand it back to the grid. It does
        // not redraw anything itself, and refreshResults clears it once the row positions mean
        // something else.
        inputs.onSelectionChange = [this](const QList<int> &rows) { m_selectedRows = rows; };
        inputs.onColumnHeaderClick = [this](const QString &column) { sortResultsBy(column); };
        inputs.onCellEdit = [this](int row, int column, const QString &text) { saveInlineCellEdit(row, column, text); };
        inputs.usesExternalCellEditor = [this](int row, int column) { return usesExternalCellEditor(row, column); };
        inputs.onInspectRow = [this](int row) { inspectResultRow(row); };
        inputs.onCellEditRequest = [this](int row, int column) { openResultCellEditor(row, column); };
        inputs.onEditRow = [this](int row, std::optional<int> column) { openResultRowEditor(row, column); };
        inputs.onCopyCell = [this](int row, int column) { copyResultCell(row, column); };
        inputs.onCopyCells = [this](const QList<int> &rows, int column) { copyResultCells(rows, column); };
        inputs.onCopySelectedCells = [this](const QList<CellCoordinate> &cells) { copySelectedResultCells(cells); };
        inputs.onCopyRow = [this](const QList<int> &rows) { copyResultRows(rows, &AppViewModel::copyRows); };
        inputs.onCopyRowCSV = [this](const QList<int> &rows) { copyResultRowsAsText(rows, QueryExportFormat::csv); };
        inputs.onCopyRowJSON = [this](const QList<int> &rows) { copyResultRowsAsText(rows, QueryExportFormat::json); };
        inputs.onCopyInsert = [this](const QList<int> &rows) { copyResultRowsAsInsert(rows); };
        inputs.footer = m_footBar;
        inputs.footerHeight = footBarHeight;
        // Built from the result and the page, so the key can stay the same when the pane is
        // redrawn for another reason, such as a change of activity.
        inputs.scrollResetID = QueryResultPipeline::scrollResetKey(*result, m_caches.page);
        inputs.accessibleName = QStringLiteral("Query results");
        m_grid->update(inputs);
        break;
    }
    }
    // Runs for every state, because the foot bar's buttons also depend on the editor's text and on
    // whether a query is running.
    updateRunState();
}
