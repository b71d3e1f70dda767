/*
 * Lists the tables and views of the selected schema, keeps a multi-selection beside the open item,
 * and runs SQL dumps with a progress row. View model signals drive the refresh: the object model
 * takes the lists and the filter, then contentState picks the page to show. Clicks and keys caught
 * by eventFilter meet in handleRowClick, which settles the selection before asking the view model
 * to open the row; the opened item comes back through updateSelectedItem. m_selection owns the
 * multi-selection, and the object model is handed a copy after a change. Dumps go from the file
 * choice to runDump, which brackets them with beginDump and endDump.
 */
#include "views/sidebar/SidebarView.h"

#include "views/common/PlainTexts.h"
#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/BusyIndicator.h"
#include "views/common/Colors.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/common/DumpFileChoice.h"
#include "views/sidebar/SidebarDumpFiles.h"
#include "views/sidebar/SidebarHeader.h"
#include "views/sidebar/SidebarIcons.h"
#include "views/sidebar/SidebarItemDelegate.h"
#include "views/sidebar/SidebarMessagePanel.h"
#include "views/sidebar/SidebarObjectModel.h"
#include "models/Ellipsis.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Icons are drawn in a given colour instead of following a palette role, so this has to be worked
// out again in applyPalette whenever the palette changes.
QColor secondaryText(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.6);
}

using SheetParts::divider;

// Secondary text takes the palette's placeholder colour, so it follows theme changes.
void setSecondary(QLabel *label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

} // namespace

// The order of construction matters: the object model must exist before buildContent hands it to
// the list, and applyPalette uses the header, the filter row and the message panels without null
// checks.
SidebarView::SidebarView(AppViewModel *vm, QWidget *parent) : QWidget(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setMinimumWidth(int(minimumPaneWidth));
    setMaximumWidth(int(maximumPaneWidth));
    setBackgroundRole(QPalette::Base);
    // The Base role set above is painted only with this fill on; otherwise the parent's background
    // would show through.
    setAutoFillBackground(true);

    m_model = new SidebarObjectModel(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new SidebarHeader(this);
    column->addWidget(m_header);
    column->addWidget(divider(this));
    buildFilterRow();
    column->addWidget(m_filterRow);
    m_filterDivider = divider(this);
    column->addWidget(m_filterDivider);
    buildContent();
    column->addWidget(m_stack, 1);
    buildDumpProgress();
    column->addWidget(m_dumpRow);

    applyPalette();

    if (m_vm) {
        connect(m_vm, &AppViewModel::connectionChanged, this, &SidebarView::updateConnection);
        connect(m_vm, &AppViewModel::objectListsChanged, this, &SidebarView::updateObjects);
        connect(m_vm, &AppViewModel::selectionChanged, this, &SidebarView::updateSelectedItem);
        // Loading can start or end without the lists changing, so activity on its own has to
        // choose the page again.
        connect(m_vm, &AppViewModel::activityChanged, this, &SidebarView::updateContentState);
        // The present schema and open item are recorded before the first update, so a later signal
        // that repeats them is not taken for a change. An item already open here is marked as
        // current but does not enter the multi-selection.
        m_shownDatabase = m_vm->selectedDatabase();
        if (const auto item = m_vm->selectedItem())
            m_shownItemID = item->id();
        m_model->setCurrentID(m_shownItemID);
    }
    // Signals report only later changes, so the first fill is made by hand. It also runs without a
    // view model, and then hides the filter row and shows the no-database page.
    updateConnection();
}

SidebarView::~SidebarView() = default;

// ---- Building ----

void SidebarView::buildFilterRow()
{
    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("filterRow"));
    m_filterRow->setFixedHeight(44);
    auto *row = new QHBoxLayout(m_filterRow);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);

    m_filter = new QLineEdit(m_filterRow);
    m_filter->setObjectName(QStringLiteral("filterField"));
    m_filter->setPlaceholderText(QStringLiteral("Filter tables"));
    m_filter->setAccessibleName(QStringLiteral("Filter tables"));
    m_filter->setClearButtonEnabled(true);
    QFont filterFont = m_filter->font();
    filterFont.setPixelSize(13);
    m_filter->setFont(filterFont);
    m_filter->setMinimumHeight(28);
    // applyPalette finds this action as the first of the field's actions, so another one must not
    // be added ahead of it.
    auto *magnifier = new QAction(m_filter);
    m_filter->addAction(magnifier, QLineEdit::LeadingPosition); // the magnifier, drawn in applyPalette
    // The field's icons (the magnifier, only a picture, and the clear button) are buttons to
    // a screen reader, so each needs a name of its own.
    for (QToolButton *icon : m_filter->findChildren<QToolButton *>())
        icon->setAccessibleName(icon->defaultAction() == magnifier ? QStringLiteral("Search") : QStringLiteral("Clear"));
    row->addWidget(m_filter, 1);

    m_createButton = new QToolButton(m_filterRow);
    m_createButton->setObjectName(QStringLiteral("createTableButton"));
    m_createButton->setFixedSize(30, 30);
    m_createButton->setIconSize(QSize(14, 14));
    m_createButton->setToolTip(QStringLiteral("Create table"));
    m_createButton->setAccessibleName(QStringLiteral("Create table"));
    row->addWidget(m_createButton);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The model has to filter first, because updateContentState judges by the filtered counts.
        m_model->setFilterText(text);
        updateContentState();
    });
    connect(m_createButton, &QToolButton::clicked, this, &SidebarView::showCreateTableSheet);
}

// Builds the four pages that updateContentState switches between. The three without a list need no
// refresh of their own; the list follows m_model.
void SidebarView::buildContent()
{
    m_stack = new QStackedWidget(this);

    m_noDatabasePanel = new SidebarMessagePanel(
        SidebarIcons::Glyph::drive, QStringLiteral("Open a SQLite File"),
        QStringLiteral("Open a SQLite file and its tables and views will show up here."),
        QStringLiteral("noDatabasePanel"), m_stack);
    m_emptyPanel = new SidebarMessagePanel(
        SidebarIcons::Glyph::box, QStringLiteral("Nothing Here Yet"),
        QStringLiteral("This SQLite file does not have any tables or views to browse yet."),
        QStringLiteral("emptyPanel"), m_stack);

    m_loadingPanel = new QWidget(m_stack);
    m_loadingPanel->setObjectName(QStringLiteral("loadingPanel"));
    {
        // The equal stretches above and below keep the spinner and its text in the vertical middle
        // of the page.
        auto *column = new QVBoxLayout(m_loadingPanel);
        column->setSpacing(10);
        column->addStretch(1);
        auto *spinner = new BusyIndicator(20, m_loadingPanel);
        spinner->setAccessibleName(QStringLiteral("Loading tables"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        auto *text = PlainTexts::label(QStringLiteral("Loading tables") + ellipsis, m_loadingPanel);
        QFont font = text->font();
        font.setPixelSize(12);
        text->setFont(font);
        setSecondary(text);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_loadingPanel->setAccessibleName(QStringLiteral("Loading tables") + ellipsis);
    }

    m_list = new QListView(m_stack);
    m_list->setObjectName(QStringLiteral("objectList"));
    m_list->setAccessibleName(QStringLiteral("Tables and views"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarItemDelegate(m_list));
    // The view measures one row and uses that size for the others, so the delegate must give rows
    // the same height whatever their content.
    m_list->setUniformItemSizes(true);
    // The view's own selection is off because m_selection holds it, with ranges and toggling done
    // in handleRowClick. The view still keeps a current index, which the arrow keys move and
    // activateCurrentRow reads.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setBackgroundRole(QPalette::Base);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setFocusPolicy(Qt::StrongFocus);
    // Key events arrive at the list and mouse events at its viewport, so both are watched and
    // eventFilter tells them apart.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    // Having the stack as parent does not make a widget a page; setCurrentWidget works only with
    // widgets added here.
    m_stack->addWidget(m_noDatabasePanel);
    m_stack->addWidget(m_loadingPanel);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyPanel);
}

void SidebarView::buildDumpProgress()
{
    m_dumpRow = new QWidget(this);
    m_dumpRow->setObjectName(QStringLiteral("dumpProgress"));
    auto *column = new QVBoxLayout(m_dumpRow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider(m_dumpRow));
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(12, 8, 12, 10);
    inner->setSpacing(5);
    m_dumpLabel = PlainTexts::label(QString(), m_dumpRow);
    QFont font = m_dumpLabel->font();
    font.setPixelSize(11);
    m_dumpLabel->setFont(font);
    // With this and the Ignored policy below, a long table name or progress detail is cut off
    // instead of forcing the pane wider.
    m_dumpLabel->setMinimumWidth(1);
    m_dumpLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setSecondary(m_dumpLabel);
    m_dumpBar = new QProgressBar(m_dumpRow);
    m_dumpBar->setTextVisible(false);
    m_dumpBar->setFixedHeight(6);
    m_dumpBar->setAccessibleName(QStringLiteral("Dump progress"));
    inner->addWidget(m_dumpLabel);
    inner->addWidget(m_dumpBar);
    column->addLayout(inner);
    // The row takes no space until beginDump shows it, and endDump hides it again after the last
    // running dump.
    m_dumpRow->hide();
}

// Redraws what has a colour baked in, mainly the icons. Labels and backgrounds that use palette
// roles follow a theme change without help.
void SidebarView::applyPalette()
{
    const QPalette &palette = this->palette();
    const QColor secondary = secondaryText(palette);
    m_header->applyPalette(m_vm && m_vm->isConnected());
    if (!m_filter->actions().isEmpty())
        m_filter->actions().constFirst()->setIcon(SidebarIcons::icon(SidebarIcons::Glyph::magnifier, secondary, 14));
    m_createButton->setIcon(SidebarIcons::icon(SidebarIcons::Glyph::plus, palette.color(QPalette::ButtonText), 14));
    const QColor tertiary = withAlpha(palette.color(QPalette::WindowText), 0.35);
    for (SidebarMessagePanel *panel : {m_noDatabasePanel, m_emptyPanel})
        panel->setGlyphColor(tertiary);
}

void SidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still running. m_dumpRow is created
    // after the widgets applyPalette touches, so once it is set they exist too.
    if (event->type() == QEvent::PaletteChange && m_dumpRow)
        applyPalette();
}

QSize SidebarView::sizeHint() const
{
    // The stored width becomes the preferred one, rounded to whole pixels: 251.6 gives 252.
    return {int(std::lround(SettingsService::shared().sidebarWidth())), QWidget::sizeHint().height()};
}

// ---- Width ----

void SidebarView::recordWidth(double width)
{
    // NaN compares false with everything, so the test against zero alone would let it through to
    // the clamp and into the settings.
    if (!std::isfinite(width) || width <= 0)
        return;
    const double clamped = std::clamp(width, minimumPaneWidth, maximumPaneWidth);
    // With 250 stored, a width of 250.4 writes nothing and 251 is stored. A drag past a limit
    // stops writing once the limit itself is stored.
    if (std::abs(clamped - SettingsService::shared().sidebarWidth()) > 0.5)
        SettingsService::shared().setSidebarWidth(clamped);
}

void SidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header's texts are cut to the pane's width, so they have to be fitted again at each
    // resize, shown or not.
    m_header->elide(width());
    // Layout can resize the pane before it is on screen; such sizes are not the user's choice and
    // must not replace the stored width.
    if (isVisible())
        recordWidth(width());
}

// ---- View model state ----

void SidebarView::updateConnection()
{
    const std::optional<QString> database = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    // Going from no schema to one, or back, counts as a change as well. A signal that repeats the
    // same schema keeps the multi-selection.
    if (database != m_shownDatabase) {
        m_shownDatabase = database;
        // Another schema: the selection named items that are no longer listed.
        setSelection({}, std::nullopt);
    }
    // Without a schema there is nothing to filter. The field is only hidden, so its text still
    // applies when the row returns.
    m_filterRow->setVisible(database.has_value());
    m_filterDivider->setVisible(database.has_value());
    updateHeader();
    // Comes after the selection was cleared, since updateObjects passes the selected IDs on to the
    // model.
    updateObjects();
}

void SidebarView::updateHeader()
{
    m_header->showConnection(m_vm && m_vm->isConnected(),
                             m_vm ? m_vm->currentConnectionConfig() : std::nullopt,
                             m_vm ? m_vm->connectedFileName() : QString(), width());
}

void SidebarView::updateObjects()
{
    const std::optional<QString> database = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    QStringList tables;
    QStringList views;
    if (database) {
        // A schema without an entry yields an empty list, so tables that are not loaded yet look
        // like none at all; contentState tells the two apart by isLoading.
        tables = m_vm->tablesForDatabase().value(*database);
        views = m_vm->viewsForDatabase().value(*database);
    }
    m_model->setObjects(database, tables, views);
    // The IDs are handed over again for the new rows. m_selection is not pruned here: the ID of a
    // table that has gone stays in it, and selectedItems passes over it because it looks only
    // among the listed items.
    m_model->setSelectedIDs(m_selection.ids());
    updateContentState();
}

SidebarView::ContentState SidebarView::contentState() const
{
    if (!m_vm || !m_vm->selectedDatabase())
        return ContentState::noDatabase;
    // These are counts after filtering, so the filter text has a say in the page as well.
    const bool nothingListed = m_model->filteredTableCount() == 0 && m_model->filteredViewCount() == 0;
    // Loading shows only while there is nothing to list: a reload with three tables on screen
    // keeps the list in place, whereas a first load with none shows the spinner.
    if (m_vm->isLoading() && nothingListed)
        return ContentState::loading;
    return nothingListed ? ContentState::empty : ContentState::list;
}

void SidebarView::updateContentState()
{
    switch (contentState()) {
    case ContentState::noDatabase: m_stack->setCurrentWidget(m_noDatabasePanel); break;
    case ContentState::loading: m_stack->setCurrentWidget(m_loadingPanel); break;
    case ContentState::list: m_stack->setCurrentWidget(m_list); break;
    case ContentState::empty: m_stack->setCurrentWidget(m_emptyPanel); break;
    }
}

void SidebarView::updateSelectedItem()
{
    const std::optional<SidebarItem> item = m_vm ? m_vm->selectedItem() : std::nullopt;
    const std::optional<QString> id = item ? std::optional<QString>(item->id()) : std::nullopt;
    // A repeated signal for the same item must not touch the multi-selection, which may have
    // changed since through Ctrl-clicks.
    if (id == m_shownItemID)
        return;
    m_shownItemID = id;
    m_model->setCurrentID(id);
    // Closing the item removes the current mark but leaves the selection and its anchor.
    // Otherwise, with A and B selected, opening B keeps both and moves the anchor to B, while
    // opening C leaves C alone selected.
    if (!id)
        return;
    // The open item joins the selection when it is not in it, and becomes the anchor.
    setSelection(m_selection.contains(*id) ? m_selection.ids() : QSet<QString>{*id}, id);
}

// ---- Derived lists ----

QString SidebarView::searchText() const
{
    return m_filter->text();
}

QStringList SidebarView::filteredNames(const QHash<QString, QStringList> &names) const
{
    const std::optional<QString> database = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    if (!database)
        return {};
    const QString filter = searchText();
    QStringList result;
    // The test is the object model's own matchesFilter, so the filter rule is not written a second
    // time here.
    for (const QString &name : names.value(*database)) {
        if (SidebarObjectModel::matchesFilter(name, filter))
            result.append(name);
    }
    return result;
}

QList<SidebarItem> SidebarView::listedItems() const
{
    return m_model->listedItems();
}

QList<SidebarItem> SidebarView::selectedItems() const
{
    return m_selection.selectedAmong(m_model->listedItems());
}

QList<SidebarItem> SidebarView::selectedTableItems() const
{
    QList<SidebarItem> tables;
    for (const SidebarItem &item : selectedItems()) {
        if (item.isTable())
            tables.append(item);
    }
    return tables;
}

// ---- Selection and clicks ----

void SidebarView::setSelection(const QSet<QString> &ids, const std::optional<QString> &anchor)
{
    // The model's copy is only for display. Whatever changes m_selection must push the IDs on, or
    // the rows would show the former selection.
    m_selection.set(ids, anchor);
    m_model->setSelectedIDs(m_selection.ids());
}

void SidebarView::handleRowClick(const SidebarItem &item, Qt::KeyboardModifiers modifiers)
{
    const QString id = item.id();
    // Stays true for plain and Shift clicks; only a toggle that removes the row turns it off.
    bool opens = true;
    if (modifiers & Qt::ShiftModifier) {
        const std::optional<SidebarItem> open = m_vm ? m_vm->selectedItem() : std::nullopt;
        m_selection.extend(id, m_model->listedItems(), open ? std::optional<QString>(open->id()) : std::nullopt);
    } else if (modifiers & Qt::ControlModifier) {
        // Taking a row out of the selection is not a request to look at it.
        opens = m_selection.toggle(id);
    } else {
        m_selection.set({id}, id);
    }
    // The selection must be complete before the row opens, because updateSelectedItem keeps it
    // only if it contains the opened item. Ctrl-clicking C with A and B selected makes it A, B and
    // C, so the signal for C leaves all three; without C in it, the set would shrink to C.
    m_model->setSelectedIDs(m_selection.ids());
    if (opens)
        openItem(item);
}

void SidebarView::openItem(const SidebarItem &item)
{
    // The current mark is not moved here. It follows in updateSelectedItem, when the view model
    // announces the item.
    if (m_vm)
        m_vm->selectItem(item); // not awaited: the view model publishes the open item when loaded
}

void SidebarView::activateCurrentRow(Qt::KeyboardModifiers modifiers)
{
    // With no current row the index is invalid and its row is -1, for which itemAt has to return
    // nothing. Modifiers pass through, so Shift+Return extends the selection just as a Shift-click
    // does.
    if (const auto item = m_model->itemAt(m_list->currentIndex().row()))
        handleRowClick(*item, modifiers);
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Other buttons go on to the default handling, so a right click changes neither the
            // selection nor the open row.
            if (mouse->button() != Qt::LeftButton)
                break;
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            if (const auto item = m_model->itemAt(index.row())) {
                // The press is swallowed below, so the list would not move its current index
                // itself. Without this, the arrow keys and Return would start from an older row.
                m_list->setCurrentIndex(index);
                handleRowClick(*item, mouse->modifiers());
            }
            // Consumed even when no row was hit, so a click on the blank area below the rows
            // leaves the selection as it is.
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // The first press of the double click has opened the row already.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        case QEvent::ContextMenu: {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            // A mouse request concerns the row under the pointer, which need not be the current
            // one. A keyboard request has no useful position, so it takes the current row and
            // opens the menu at that row's centre.
            const QModelIndex index = menuEvent->reason() == QContextMenuEvent::Mouse
                                          ? m_list->indexAt(menuEvent->pos())
                                          : m_list->currentIndex();
            if (const auto item = m_model->itemAt(index.row()))
                showContextMenu(*item, menuEvent->reason() == QContextMenuEvent::Mouse
                                           ? menuEvent->globalPos()
                                           : m_list->viewport()->mapToGlobal(m_list->visualRect(index).center()));
            return true;
        }
        default:
            break;
        }
    } else if (watched == m_list) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
                // Return, Enter and Space act as a click on the current row; moving with the arrow
                // keys alone opens nothing.
                activateCurrentRow(key->modifiers());
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            // A request from the keyboard goes to the focused list and not to its viewport, so it
            // is answered here too. Mouse requests are left to the viewport branch.
            if (menuEvent->reason() != QContextMenuEvent::Mouse) {
                const QModelIndex index = m_list->currentIndex();
                if (const auto item = m_model->itemAt(index.row()))
                    showContextMenu(*item, m_list->viewport()->mapToGlobal(m_list->visualRect(index).center()));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Dumps ----

std::optional<QString> SidebarView::chooseDumpFile(const QString &title, const QString &suggestedName)
{
    Prompter::FilePanel panel;
    panel.title = title;
    panel.suggestedName = suggestedName;
    panel.nameFilters = {QStringLiteral("SQL Files (*.sql)")};
    panel.defaultSuffix = QStringLiteral("sql");
    // The chooser gets the open connection so that it can refuse the database's own files; when
    // not connected there is none to compare with.
    const std::optional<SavedConnection> connection =
        m_vm && m_vm->isConnected() ? m_vm->currentConnectionConfig() : std::nullopt;
    // A refusal is reported here, so to the callers it looks the same as a cancelled panel: no
    // path, and nothing more to do.
    const DumpFileChoice::Outcome chosen = DumpFileChoice::choose(this, panel, connection);
    if (chosen.refusal)
        showDumpError(*chosen.refusal);
    return chosen.path;
}

void SidebarView::dumpTable(const SidebarItem &item)
{
    const std::optional<QString> path =
        chooseDumpFile(QStringLiteral("Dump Table"), SidebarDumpFiles::tableDumpFileName(item.name));
    if (!path)
        return;
    // The view model reports a table dump that was made itself.
    runDump(item.name, [item, path = *path](AppViewModel &vm, const DumpProgressReport &onProgress) {
        // The item and path are captured by value because dumpTable returns while the dump may
        // still be running; runDump keeps this function, and the captures with it.
        return vm.transfer().exportDump(item, path, onProgress);
    });
}

void SidebarView::dumpSelectedTables(const QList<SidebarItem> &items)
{
    // The schema is read once and used for the filter, the file name and the dump, so a selection
    // that changes while the file panel is open cannot mix two schemas.
    const std::optional<QString> schema = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    if (!schema)
        return;
    QList<DatabaseDumpObject> objects;
    for (const SidebarItem &item : items) {
        if (item.isTable() && item.database == *schema)
            objects.append({item.name, DatabaseDumpObject::Kind::table});
    }
    // Tested before the panel opens, so the user is not asked for a file when only views, or
    // tables of another schema, were passed in.
    if (objects.isEmpty())
        return;
    const std::optional<QString> path = chooseDumpFile(QStringLiteral("Dump Selected Tables"),
                                                       SidebarDumpFiles::selectedTablesDumpFileName(*schema));
    if (!path)
        return;
    // The status text is put together now and shown only after success: schema main and path
    // /tmp/backup.sql give "Dumped main to backup.sql".
    runDump(
        *schema,
        [schema = *schema, objects, path = *path](AppViewModel &vm, const DumpProgressReport &onProgress) {
            return vm.transfer().dumpDatabase(schema, objects, DatabaseDumpOptions{true, true, true, true}, path,
                                              onProgress);
        },
        QStringLiteral("Dumped ") + *schema + QStringLiteral(" to ") + QFileInfo(*path).fileName());
}

// A coroutine that its callers do not await. The parameters are taken by value because the
// callers' strings and lambdas are gone after the first suspension, while the copies live in the
// coroutine's frame until it ends.
Task<> SidebarView::runDump(QString subject, DumpStart start, std::optional<QString> madeStatus)
{
    // The view model may be destroyed during the dump, so a guarded pointer is kept and tested
    // again after the wait.
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return;
    const quint64 run = beginDump(subject);
    // The progress function carries a guarded pointer and its run number, so a report that comes
    // after the sidebar has gone is dropped, and one from an earlier run can be recognised.
    const QPointer<SidebarView> self(this);
    const DumpProgressReport onProgress = [self, run](const DatabaseDumpProgress &p) {
        if (self)
            self->showDumpProgress(run, p);
    };
    Task<Outcome<>> dumping = start(*vm, onProgress);
    const Outcome<> dumped = co_await dumping;
    // Comes before the outcome is looked at, so success, failure and a vanished view model all
    // lower the count that beginDump raised.
    endDump();
    if (!vm)
        co_return;
    if (!dumped.ok())
        showDumpError(dumped.error);
    else if (madeStatus)
        vm->setStatusMessage(*madeStatus);
}

quint64 SidebarView::beginDump(const QString &subject)
{
    // The count decides whether the row shows, the run number whose progress it shows. Two
    // overlapping dumps get runs 1 and 2 and a count of 2; when either ends, the count is 1 and
    // the row stays.
    ++m_runningDumps;
    const quint64 run = ++m_lastDumpRun;
    m_dumpLabel->setText(QStringLiteral("Dumping ") + subject + ellipsis);
    // An empty range makes the bar a moving busy indicator until a report brings a total.
    m_dumpBar->setRange(0, 0);
    m_dumpRow->show();
    return run;
}

void SidebarView::showDumpProgress(quint64 run, const DatabaseDumpProgress &progress)
{
    // With several dumps at once, the bar follows the one started last.
    if (run != m_lastDumpRun || m_runningDumps == 0)
        return;
    // A report without detail keeps the text already shown, at first the "Dumping" line from
    // beginDump.
    if (!progress.detail.isEmpty())
        m_dumpLabel->setText(progress.detail);
    // A total of zero would set an empty range and turn the bar back into a busy indicator, so
    // such a report leaves it alone.
    if (progress.totalObjects > 0) {
        // The range goes first, because the bar ignores a value outside its current range. The
        // clamp serves the same end: 6 completed of 5 shows a full bar.
        m_dumpBar->setRange(0, progress.totalObjects);
        m_dumpBar->setValue(std::clamp(progress.completedObjects, 0, progress.totalObjects));
    }
}

void SidebarView::endDump()
{
    // Never falls below zero. At zero, showDumpProgress also ignores reports that arrive late.
    m_runningDumps = std::max(0, m_runningDumps - 1);
    if (m_runningDumps == 0)
        m_dumpRow->hide();
}

void SidebarView::showDumpError(const QString &message)
{
    const Prompter::Question question{QStringLiteral("Dump Failed"),
                                      message,
                                      {{QStringLiteral("OK"), Prompter::Button::Role::cancel}}};
    // There is only one button, so the answer is not used.
    Prompter::current().ask(this, question);
}
