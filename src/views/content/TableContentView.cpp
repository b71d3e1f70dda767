/*
 * Shows the rows of the selected table or view, or a message when there is no page to show.
 * Signals from the view model lead to refreshAll(), which derives the current state anew and
 * updates the content first and then the footer. There is a single footer widget: it moves between
 * the state page and the grid, and the grid has to give it up before the state page takes it. The
 * grid is updated only when a snapshot of its inputs differs from the last one. Paging, filtering
 * and reloading go through the content model, whose signals bring the result back here.
 */
#include "views/content/TableContentView.h"

#include "views/common/AccessibleValue.h"
#include "views/common/BusyIndicator.h"
#include "views/common/CellEditorChoice.h"
#include "views/common/CellRectangleText.h"
#include "views/common/WrappedLabel.h"
#include "views/common/PlainTexts.h"
#include "views/common/ExportTargetCheck.h"
#include "views/common/ErrorAlert.h"
#include "views/common/Icons.h"
#include "views/common/MenuTitle.h"
#include "views/common/Prompter.h"
#include "views/common/SharedPrompts.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/RowEditorSheet.h"
#include "views/common/ProgressPacer.h"
#include "views/content/TableExportProgressSheet.h"
#include "views/content/TableFilterSheet.h"
#include "views/grid/NativeDataGrid.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Uses a palette role instead of a fixed color, so the label follows a change of theme.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    QLabel *label = PlainTexts::label(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The button shows only an icon, so its name goes into both the tooltip and the accessible name.
QToolButton *toolButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(themeIcon(symbol));
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

QPushButton *rowActionButton(const QString &glyph, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(glyph, parent);
    button->setFixedSize(26, 26);
    // Keeps the button from becoming the default that Return triggers when the view stands inside
    // a dialog.
    button->setAutoDefault(false);
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

// No item gives an empty string, which leaves an empty first part in the reset keys.
QString itemID(const std::optional<SidebarItem> &item) { return item ? item->id() : QString(); }

} // namespace

QString TableContentView::editabilityMessage()
{
    return QStringLiteral("This table can\u2019t be edited from the Content view because it does not have a primary key "
                          "or usable unique index.");
}

// All three build functions must run before refreshAll(), which touches widgets from each of them
// without checking. Without a view model nothing is connected and the view shows the no-selection
// state.
TableContentView::TableContentView(AppViewModel *vm, QWidget *parent) : QWidget(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("tableContentView"));
    m_exportPacer = new ProgressPacer(this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    buildFooter();
    buildStateArea();
    buildGridArea();

    if (m_vm) {
        // Records what is already selected and loaded, so that the first signal about the same
        // item or the same number of rows is not taken for a change.
        m_shownItemID = m_vm->selectedItem() ? std::optional<QString>(m_vm->selectedItem()->id()) : std::nullopt;
        m_shownRowCount = m_vm->content().tableData() ? m_vm->content().tableData()->rows.size() : 0;
        connect(&m_vm->content(), &ContentModel::tableDataChanged, this, &TableContentView::tableDataChanged);
        connect(m_vm, &AppViewModel::selectionChanged, this, &TableContentView::selectedItemChanged);
        connect(&m_vm->structure(), &StructureModel::structureChanged, this, &TableContentView::refreshAll);
        connect(&m_vm->content(), &ContentModel::tableQueryChanged, this, &TableContentView::refreshAll);
        // The footer's spinner follows the loading state too, so it stops when a load ends.
        connect(m_vm, &AppViewModel::activityChanged, this, &TableContentView::refreshAll);
        connect(m_vm, &AppViewModel::messagesChanged, this, [this] {
            // Only the state area shows a message; the grid ignores the status line.
            if (!m_vm->content().tableData())
                updateContent();
        });
        connect(&m_vm->transfer(), &TransferModel::progressChanged, this, [this] {
            updateExportProgress();
            updateFooter();
        });
        // An open filter sheet gets the new list at once, for example after saving a filter from
        // that very sheet.
        connect(&m_vm->content(), &ContentModel::savedTableFiltersChanged, this, [this] {
            if (m_filterSheet && m_vm->selectedItem())
                m_filterSheet->setSavedFilters(m_vm->content().savedFilters(*m_vm->selectedItem()));
        });
    }
    refreshAll();
}

TableContentView::~TableContentView() = default;

QDialog *TableContentView::rowEditorSheet() const { return m_rowSheet; }

void TableContentView::setCSVImportSheetFactory(CSVImportSheetFactory factory)
{
    m_csvImportSheetFactory = std::move(factory);
    // The import button is visible only when a factory is set, so the footer has to be updated
    // right away.
    updateFooter();
}

void TableContentView::setIsPathOpen(std::function<bool(const QString &path)> isPathOpen)
{
    m_isPathOpen = std::move(isPathOpen);
}

// ---- Building ----

void TableContentView::buildStateArea()
{
    // Holds the loading and message blocks, of which updateContent() shows one at a time, above a
    // slot for the shared footer.
    m_statePage = new QWidget(this);
    auto *column = new QVBoxLayout(m_statePage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *area = new QWidget(m_statePage);
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(24, 24, 24, 24);
    // Together with the stretch at the end, this centers whichever block is visible.
    areaColumn->addStretch(1);

    m_loadingState = new QWidget(area);
    auto *loading = new QVBoxLayout(m_loadingState);
    auto *spinner = new BusyIndicator(24, m_loadingState);
    spinner->setAccessibleName(QStringLiteral("Loading…"));
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel *loadingText = secondaryLabel(QStringLiteral("Loading…"), m_loadingState);
    loadingText->setAlignment(Qt::AlignCenter);
    loading->addWidget(loadingText);
    areaColumn->addWidget(m_loadingState);

    m_messageState = new QWidget(area);
    auto *message = new QVBoxLayout(m_messageState);
    message->setSpacing(12);
    m_stateIcon = new QLabel(m_messageState);
    m_stateIcon->setObjectName(QStringLiteral("stateIcon"));
    m_stateIcon->setAlignment(Qt::AlignCenter);
    message->addWidget(m_stateIcon);
    m_stateTitle = PlainTexts::label(QString(), m_messageState);
    m_stateTitle->setObjectName(QStringLiteral("stateTitle"));
    QFont titleFont = m_stateTitle->font();
    // Scales the inherited size instead of fixing one, so the title follows the user's font
    // settings.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    m_stateTitle->setFont(titleFont);
    m_stateTitle->setAlignment(Qt::AlignCenter);
    message->addWidget(m_stateTitle);
    m_stateMessage = secondaryLabel(QString(), m_messageState);
    m_stateMessage->setObjectName(QStringLiteral("stateMessage"));
    // The load-failure screen shows the error in this label, so the workspace alert leaves it.
    ErrorAlert::markPlace(m_stateMessage);
    m_stateMessage->setWordWrap(true);
    m_stateMessage->setAlignment(Qt::AlignCenter);
    m_stateMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->addWidget(m_stateMessage, 0, Qt::AlignHCenter);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), m_messageState);
    m_tryAgain->setAutoDefault(false);
    // Retries the item recorded when the failure screen was shown, from its first page, and does
    // nothing if none is recorded.
    connect(m_tryAgain, &QPushButton::clicked, this, [this] {
        if (m_vm && m_failedItem)
            m_vm->content().loadTableContent(*m_failedItem, 0, false);
    });
    message->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    areaColumn->addWidget(m_messageState);
    areaColumn->addStretch(1);

    column->addWidget(area, 1);
    auto *line = new QFrame(m_statePage);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    column->addWidget(line);
    m_footerSlot = new QWidget(m_statePage);
    auto *slot = new QVBoxLayout(m_footerSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    // The fixed height keeps the state area the same size whether or not the footer is in the slot
    // at the moment.
    m_footerSlot->setFixedHeight(footerHeight);
    column->addWidget(m_footerSlot);
    m_stack->addWidget(m_statePage);
}

// Only the grid is in the layout. The empty overlay and the loading pill float above it and get
// their geometry from placeOverlays().
void TableContentView::buildGridArea()
{
    m_gridPage = new QWidget(this);
    auto *column = new QVBoxLayout(m_gridPage);
    column->setContentsMargins(0, 0, 0, 0);
    m_grid = new NativeDataGrid(m_gridPage);
    m_grid->setObjectName(QStringLiteral("contentGrid"));
    column->addWidget(m_grid);

    m_emptyOverlay = new QWidget(m_gridPage);
    m_emptyOverlay->setObjectName(QStringLiteral("emptyTableOverlay"));
    // Lets mouse input through to the grid below, which stays usable while the overlay covers it.
    m_emptyOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without its own background the overlay would let the grid show through behind the text.
    m_emptyOverlay->setAutoFillBackground(true);
    m_emptyOverlay->setBackgroundRole(QPalette::Window);
    auto *empty = new QVBoxLayout(m_emptyOverlay);
    empty->setSpacing(12);
    empty->addStretch(1);
    QLabel *emptyTitle = PlainTexts::label(QStringLiteral("No Rows Yet"), m_emptyOverlay);
    QFont titleFont = emptyTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    emptyTitle->setFont(titleFont);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    QLabel *emptyText = secondaryLabel(
        QStringLiteral("This table is empty. Add a row, import a CSV, or change your filters to see data here."),
        m_emptyOverlay);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    fitWrappedLabel(emptyText, 420);
    empty->addWidget(emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);

    m_loadingPill = new QWidget(m_gridPage);
    m_loadingPill->setObjectName(QStringLiteral("loadingPill"));
    m_loadingPill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_loadingPill->setAutoFillBackground(true);
    auto *pill = new QHBoxLayout(m_loadingPill);
    pill->setContentsMargins(12, 8, 12, 8);
    pill->setSpacing(8);
    auto *pillSpinner = new BusyIndicator(16, m_loadingPill);
    pillSpinner->setAccessibleName(QStringLiteral("Loading page…"));
    pill->addWidget(pillSpinner);
    pill->addWidget(secondaryLabel(QStringLiteral("Loading page…"), m_loadingPill));
    m_stack->addWidget(m_gridPage);
}

// Creates the widgets with neutral texts; updateFooter() sets what is enabled, visible and shown.
// The footer starts as a child of this view and is moved to its place by updateContent().
void TableContentView::buildFooter()
{
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("contentFooter"));
    m_footer->setAutoFillBackground(true);
    m_footer->setBackgroundRole(QPalette::Window);
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);

    auto *left = new QHBoxLayout;
    left->setSpacing(8);
    m_addRow = rowActionButton(QStringLiteral("+"), QStringLiteral("Add row"), m_footer);
    connect(m_addRow, &QPushButton::clicked, this, &TableContentView::showAddRowSheet);
    m_editRow = rowActionButton(QStringLiteral("\u270E"), QStringLiteral("Edit selected row"), m_footer);
    connect(m_editRow, &QPushButton::clicked, this, [this] { openRowEditor(); });
    m_deleteRow = rowActionButton(QStringLiteral("\u2212"), QStringLiteral("Delete selected row"), m_footer);
    connect(m_deleteRow, &QPushButton::clicked, this, &TableContentView::confirmDeleteSelectedRow);
    m_filterButton = toolButton(QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("Filter rows"),
                                m_footer);
    connect(m_filterButton, &QToolButton::clicked, this, &TableContentView::showFilterSheet);
    m_filterChip = secondaryLabel(QString(), m_footer);
    m_filterChip->setObjectName(QStringLiteral("filterChip"));
    m_refresh = toolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), m_footer);
    m_refresh->setFixedSize(28, 28);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->refreshCurrentView();
    });
    for (QWidget *widget : {static_cast<QWidget *>(m_addRow), static_cast<QWidget *>(m_editRow),
                            static_cast<QWidget *>(m_deleteRow), static_cast<QWidget *>(m_filterButton),
                            static_cast<QWidget *>(m_filterChip), static_cast<QWidget *>(m_refresh)})
        left->addWidget(widget);
    left->addStretch(1);
    // The left and right groups both get a stretch of 1, which keeps the pager near the middle
    // between them.
    row->addLayout(left, 1);

    auto *pager = new QHBoxLayout;
    pager->setSpacing(10);
    m_previous = toolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous page"), m_footer);
    connect(m_previous, &QToolButton::clicked, this, [this] { stepPage(-1); });
    m_pageSpinner = new BusyIndicator(14, m_footer);
    m_pageSpinner->setAccessibleName(QStringLiteral("Loading page…"));
    m_pageLabel = secondaryLabel(QString(), m_footer);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    AccessibleValue::titleLabel(m_pageLabel, QStringLiteral("Rows shown"));
    m_next = toolButton(QStringLiteral("chevron.right"), QStringLiteral("Next page"), m_footer);
    connect(m_next, &QToolButton::clicked, this, [this] { stepPage(1); });
    pager->addWidget(m_previous);
    pager->addWidget(m_pageSpinner);
    pager->addWidget(m_pageLabel);
    pager->addWidget(m_next);
    row->addLayout(pager);

    auto *right = new QHBoxLayout;
    right->setSpacing(10);
    right->addStretch(1);
    m_import = toolButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("Import CSV"), m_footer);
    m_import->setFixedSize(24, 24);
    connect(m_import, &QToolButton::clicked, this, &TableContentView::showCSVImportSheet);
    right->addWidget(m_import);
    m_export = SharedPrompts::exportMenuButton(m_footer);
    // The menu is built when it opens, so its items follow the selection of that moment.
    auto *menu = new QMenu(m_export);
    MenuTitle::set(menu, m_export->accessibleName());
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Deletes the actions of the previous opening, which belong to this menu because of the
        // setParent() call below.
        menu->clear();
        std::unique_ptr<QMenu> fresh = exportMenu();
        for (QAction *action : fresh->actions()) {
            // The temporary menu is destroyed at the end of this function and would take its own
            // actions with it, so each one is first handed over to the lasting menu.
            action->setParent(menu);
            menu->addAction(action);
        }
    });
    m_export->setMenu(menu);
    right->addWidget(m_export);
    row->addLayout(right, 1);
}

// ---- Derived state ----

bool TableContentView::tableSelected() const
{
    // False for a view. When it is true the view model and its selected item exist, and callers
    // rely on that to dereference both.
    return m_vm && m_vm->selectedItem() && m_vm->selectedItem()->isTable();
}

// An empty column list counts as not loaded.
bool TableContentView::structureLoaded() const { return m_vm && !m_vm->structure().tableStructure().isEmpty(); }

// The order of the checks is the rule: a page on hand wins over everything else, so a reload or an
// error does not take the rows off the screen.
TableContentView::State TableContentView::state() const
{
    if (!m_vm)
        return State::noSelection;
    if (const std::optional<TableData> page = m_vm->content().tableData())
        return page->rows.isEmpty() ? State::emptyGrid : State::grid;
    // Comes before the error check, so a retry shows the spinner instead of the old failure
    // message.
    if (m_vm->isLoading())
        return State::loading;
    if (!m_vm->selectedItem())
        return State::noSelection;
    if (m_vm->errorMessage())
        return State::loadFailure;
    return State::openPrompt;
}

bool TableContentView::showsLoadingOverlay() const
{
    // Covers the short time after a page step in which the load has not yet begun and isLoading()
    // may still be false.
    if (m_isPaging)
        return true;
    return m_vm && m_vm->isLoading() && m_vm->content().tableData();
}

// Editing needs a way to tell one row from another, so a loaded table without a primary or unique
// index is refused. tableSelected() comes first and also guarantees the view model.
bool TableContentView::canEditRows() const
{
    if (!tableSelected() || !structureLoaded())
        return false;
    const QList<IndexInfo> indexes = m_vm->structure().tableIndexes();
    return std::any_of(indexes.begin(), indexes.end(),
                       [](const IndexInfo &index) { return index.isPrimary || index.isUnique; });
}

QStringList TableContentView::gridColumns() const
{
    if (!m_vm)
        return {};
    // A page may come without column names. The names from the table structure then take over, so
    // an empty table can still show its header.
    if (const std::optional<TableData> page = m_vm->content().tableData(); page && !page->columns.isEmpty())
        return page->columns;
    QStringList names;
    for (const ColumnInfo &column : m_vm->structure().tableStructure())
        names.append(column.field);
    return names;
}

// Identifies what is on screen by item, page, columns, filter and sorting, but not by the cell
// values; an edited cell leaves it unchanged. Page 2 of item "t1" with columns id and name, no
// filter and ascending by name gives "t1:2:id|name::name:true".
QString TableContentView::gridResetKey(const TableData &page) const
{
    return QStringList{itemID(m_vm ? m_vm->selectedItem() : std::nullopt), QString::number(page.page),
                       page.columns.join(QLatin1Char('|')), page.filterText, page.sortColumn.value_or(QString()),
                       page.sortAscending ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char(':'));
}

// Has the word "empty" where the other key has its page number, so the two differ even for the
// same item. With columns id and name and no sorting, item "t1" gives "t1:empty:id|name::true".
QString TableContentView::emptyGridResetKey(const QStringList &columns) const
{
    return QStringList{itemID(m_vm ? m_vm->selectedItem() : std::nullopt), QStringLiteral("empty"),
                       columns.join(QLatin1Char('|')), m_vm ? m_vm->content().tableSortColumn().value_or(QString()) : QString(),
                       (!m_vm || m_vm->content().tableSortAscending()) ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char(':'));
}

// ---- Following the view model ----

void TableContentView::tableDataChanged()
{
    const qsizetype count = m_vm && m_vm->content().tableData() ? m_vm->content().tableData()->rows.size() : 0;
    // Selected indexes make sense only for the rows they were made on. An unchanged number of
    // rows, as after editing a cell, keeps the selection.
    if (count != m_shownRowCount) {
        m_shownRowCount = count;
        m_selectedRowIndexes.clear();
        m_isPaging = false;
    }
    refreshAll();
}

void TableContentView::selectedItemChanged()
{
    const std::optional<QString> id =
        m_vm && m_vm->selectedItem() ? std::optional<QString>(m_vm->selectedItem()->id()) : std::nullopt;
    // The signal alone does not prove a different item, so the IDs are compared. Only a real
    // change ends the paging state and the row editing.
    if (id != m_shownItemID) {
        m_shownItemID = id;
        m_isPaging = false;
        m_preferredEditField.reset();
        m_editRowSession.reset();
        if (m_rowSheet)
            m_rowSheet->reject();
    }
    refreshAll();
}

void TableContentView::refreshAll()
{
    updateContent();
    updateFooter();
}

// Picks the page for the current state and fills it. Moving the footer comes first, because the
// grid must not hold it any longer when the state page takes over.
void TableContentView::updateContent()
{
    const State shown = state();
    const bool gridShown = shown == State::grid || shown == State::emptyGrid;
    if (gridShown) {
        m_stack->setCurrentWidget(m_gridPage);
    } else {
        // The footer stands below the state area; the grid lets it go first.
        if (m_footer->parentWidget() != m_footerSlot) {
            // A snapshot exists only if the grid has been given inputs, and with them the footer.
            // Empty inputs make it let go.
            if (m_gridSnapshot) {
                NativeDataGrid::Inputs none;
                m_grid->update(none);
                // Without a snapshot the next updateGrid() cannot return early, so the grid is
                // sure to get its rows and the footer back.
                m_gridSnapshot.reset();
            }
            m_footer->setParent(m_footerSlot);
            m_footerSlot->layout()->addWidget(m_footer);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            m_footer->show();
        }
        m_stack->setCurrentWidget(m_statePage);
        const bool isView = m_vm && m_vm->selectedItem() && m_vm->selectedItem()->kind == SidebarItem::Kind::view;
        m_loadingState->setVisible(shown == State::loading);
        m_messageState->setVisible(shown != State::loading);
        m_tryAgain->setVisible(shown == State::loadFailure);
        // Kept for the Try Again button and cleared in the other states handled here. The view
        // model is not null in the failure state, since state() checks for that first.
        m_failedItem = shown == State::loadFailure ? m_vm->selectedItem() : std::nullopt;
        QString icon = QStringLiteral("tablecells");
        switch (shown) {
        case State::noSelection:
            m_stateTitle->setText(QString());
            m_stateMessage->setText(QStringLiteral("Select a table from the sidebar"));
            break;
        case State::loadFailure:
            icon = QStringLiteral("exclamationmark.triangle");
            m_stateTitle->setText(isView ? QStringLiteral("Unable to Open View") : QStringLiteral("Unable to Load Data"));
            m_stateMessage->setText(m_vm->errorMessage().value_or(QString()));
            break;
        case State::openPrompt:
            m_stateTitle->setText(isView ? QStringLiteral("Open This View") : QStringLiteral("Open This Table"));
            m_stateMessage->setText(isView ? QStringLiteral("Load the current view to inspect its rows.")
                                           : QStringLiteral("Load the current table to inspect its rows."));
            break;
        default: break;
        }
        // The no-selection state has no title; hiding the label also removes the spacing it would
        // take.
        m_stateTitle->setVisible(!m_stateTitle->text().isEmpty());
        // Has to follow the new text, because the fitted size depends on it.
        fitWrappedLabel(m_stateMessage, 420);
        if (shown == State::loadFailure)
            m_stateIcon->setPixmap(badgePixmap(icon, failureBadgeSize, 18, 28, failureColor(), devicePixelRatioF()));
        else
            m_stateIcon->setPixmap(symbolPixmap(icon, QSize(40, 40), palette().color(QPalette::PlaceholderText),
                                                devicePixelRatioF()));
    }
    updateGrid();
    m_emptyOverlay->setVisible(shown == State::emptyGrid);
    // Shown only over a grid with rows. While an empty table loads, the spinner in the footer is
    // the only sign.
    m_loadingPill->setVisible(shown == State::grid && showsLoadingOverlay());
    placeOverlays();
}

// Collects everything the grid depends on into a snapshot and hands it over only if something
// differs, so the many refresh signals do not rebuild the grid each time.
void TableContentView::updateGrid()
{
    const State shown = state();
    if (shown != State::grid && shown != State::emptyGrid)
        return;
    const bool isEmptyGrid = shown == State::emptyGrid;
    // State grid or emptyGrid implies that a page exists, which makes this dereference valid.
    const TableData page = *m_vm->content().tableData();

    GridSnapshot snapshot;
    snapshot.isEmptyGrid = isEmptyGrid;
    snapshot.columns = isEmptyGrid ? gridColumns() : page.columns;
    snapshot.rows = isEmptyGrid ? QList<QStringList>() : page.rows;
    snapshot.cellKinds = isEmptyGrid ? QList<QByteArray>() : page.cellKinds;
    // Lets row numbers continue across pages: page 2 with 100 rows per page starts at an offset of
    // 200, as pages count from 0.
    snapshot.rowNumberOffset = isEmptyGrid ? 0 : page.page * page.pageSize;
    snapshot.selection = m_selectedRowIndexes;
    snapshot.sortColumn = m_vm->content().tableSortColumn();
    snapshot.sortAscending = m_vm->content().tableSortAscending();
    snapshot.resetKey = isEmptyGrid ? emptyGridResetKey(snapshot.columns) : gridResetKey(page);
    // Stored even when the early return follows, because a page can differ in parts that the
    // snapshot does not compare.
    m_page = page;
    if (m_gridSnapshot == snapshot)
        return;
    // Set before the grid is updated, so a callback from the grid that leads back here compares
    // against the new inputs and not the old ones.
    m_gridSnapshot = snapshot;

    NativeDataGrid::Inputs inputs;
    inputs.columns = snapshot.columns;
    inputs.rows = snapshot.rows;
    inputs.cellKinds = snapshot.cellKinds;
    inputs.rowNumberOffset = snapshot.rowNumberOffset;
    inputs.selectedRowIndexes = snapshot.selection;
    inputs.sortColumn = snapshot.sortColumn;
    inputs.sortAscending = snapshot.sortAscending;
    inputs.onColumnHeaderClick = [this](const QString &column) { sortByColumn(column); };
    inputs.footerHeight = footerHeight;
    inputs.footer = m_footer;
    // The scroll functions are kept by the grid and may be called after the view model is gone, so
    // they hold a guarded pointer.
    const QPointer<AppViewModel> vm = m_vm;
    inputs.scrollPosition = NativeDataGrid::ScrollPositionBinding{
        [vm] { return vm ? vm->content().tableContentScrollPosition().x() : 0.0; },
        [vm](double x) {
            // Only the horizontal position is bound here; the vertical one is written back as it
            // was.
            if (vm)
                vm->content().setTableContentScrollPosition(QPointF(x, vm->content().tableContentScrollPosition().y()));
        }};
    inputs.scrollResetID = snapshot.resetKey;
    inputs.accessibleName = QStringLiteral("Table rows");
    // Without rows there is nothing to edit, select or delete, so those callbacks stay unset and
    // copying is given a function that does nothing.
    if (isEmptyGrid) {
        inputs.onCopySelectedCells = [](const QList<CellCoordinate> &) {};
    } else {
        inputs.onCellEdit = [this](int row, int column, const QString &text) { commitCellEdit(row, column, text); };
        inputs.usesExternalCellEditor = [this](int row, int column) { return usesExternalCellEditor(row, column); };
        inputs.onCellEditRequest = [this](int row, int column) { requestCellEdit(row, column); };
        inputs.onRowSelect = [this](std::optional<int> row) { rowSelected(row); };
        inputs.onSelectionChange = [this](const QList<int> &rows) { selectionChanged(rows); };
        inputs.onEditRow = [this](int row, std::optional<int> column) { beginEditRow(row, column); };
        inputs.onCopyCell = [this](int row, int column) { copyCell(row, column); };
        inputs.onCopyCells = [this](const QList<int> &rows, int column) { copyColumnCells(rows, column); };
        inputs.onCopySelectedCells = [this](const QList<CellCoordinate> &cells) { copySelectedCells(cells); };
        inputs.onCopyRow = [this](const QList<int> &rows) {
            if (m_vm)
                m_vm->content().copyPageRows(rows, &AppViewModel::copyRows);
        };
        inputs.onCopyRowCSV = [this](const QList<int> &rows) {
            if (m_vm)
                m_vm->content().copyPageRowsAsText(rows, QueryExportFormat::csv);
        };
        inputs.onCopyRowJSON = [this](const QList<int> &rows) {
            if (m_vm)
                m_vm->content().copyPageRowsAsText(rows, QueryExportFormat::json);
        };
        inputs.onCopyInsert = [this](const QList<int> &rows) { copyPageRowsAsInsert(rows); };
        inputs.onDeleteRow = [this](int row) { deleteRowRequest(row); };
    }
    m_grid->update(inputs);
}

// The overlay starts below the column headers and ends above the footer, so both stay visible for
// an empty table.
void TableContentView::placeOverlays()
{
    const QRect area = m_gridPage->rect();
    m_emptyOverlay->setGeometry(area.adjusted(0, emptyGridHeaderHeight, 0, -footerHeight));
    const QSize pill = m_loadingPill->sizeHint();
    // Centered across and 10 below the top: a pill 160 wide in an area of 800 starts at 320.
    m_loadingPill->setGeometry((area.width() - pill.width()) / 2, 10, pill.width(), pill.height());
    // Raised in this order so that both lie above the grid and the pill above the overlay.
    m_emptyOverlay->raise();
    m_loadingPill->raise();
}

void TableContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Derives every control from the current state, so it may be called at any time and also copes
// with a missing view model.
void TableContentView::updateFooter()
{
    const bool table = tableSelected();
    const bool structure = structureLoaded();
    const bool rowSelected = m_vm && m_vm->selectedRowIndex().has_value();
    const std::optional<TableData> page = m_vm ? m_vm->content().tableData() : std::nullopt;

    m_addRow->setEnabled(table && structure);
    // Editing also demands a primary or unique index through canEditRows(), while adding and
    // filtering need only the loaded structure.
    m_editRow->setEnabled(canEditRows() && rowSelected);
    m_deleteRow->setEnabled(table && rowSelected);
    m_filterButton->setEnabled(table && structure);
    m_refresh->setEnabled(m_vm && m_vm->selectedItem().has_value());

    const qsizetype rules = m_vm ? m_vm->content().tableFilters().size() : 0;
    const QString tooltip = rules == 0   ? QStringLiteral("Filter rows")
                            : rules == 1 ? QStringLiteral("1 active filter")
                                         : QString::number(rules) + QStringLiteral(" active filters");
    // The number of rules replaces the tooltip and the accessible name, so screen readers learn
    // about active filters too.
    m_filterButton->setToolTip(tooltip);
    m_filterButton->setAccessibleName(tooltip);
    m_filterButton->setCheckable(true);
    m_filterButton->setChecked(rules > 0);
    m_filterChip->setVisible(rules > 0);
    if (rules > 0) {
        // Two rules that must both hold read "2 filters · Match All"; a single one reads "1
        // filter" before the same ending.
        m_filterChip->setText(QString::number(rules) + (rules == 1 ? QStringLiteral(" filter") : QStringLiteral(" filters"))
                              + QStringLiteral(" \u00B7 ")
                              + (m_vm->content().tableFilterJoinMode() == TableFilterJoinMode::or_ ? QStringLiteral("Match Any")
                                                                                         : QStringLiteral("Match All")));
    }

    // Both buttons are blocked during a page step, and at the first or last page the one that
    // would lead beyond it.
    m_previous->setEnabled(page && page->page > 0 && !m_isPaging);
    m_next->setEnabled(page && page->hasNextPage() && !m_isPaging);
    const bool spinning = showsLoadingOverlay();
    m_pageSpinner->setVisible(spinning);
    // An existing range stays visible while the next page loads. "Loading…" appears only when
    // there is no page yet, and a dash when nothing is loading either.
    m_pageLabel->setText(page ? page->rangeLabel() : spinning ? QStringLiteral("Loading…") : QStringLiteral("\u2014"));

    m_import->setVisible(bool(m_csvImportSheetFactory));
    m_import->setEnabled(table && m_vm && !m_vm->transfer().isImportingCSV());
    m_export->setEnabled(!m_isExporting);
}

// The order of the indexes counts, so 1, 2 and 2, 1 are different selections. An equal list
// returns early and leaves the grid alone.
void TableContentView::setSelectedRowIndexes(const QList<int> &rows)
{
    // Not QList's ==: with Qt 6.4 two empty lists reach memcmp with a null pointer, which the
    // undefined-behaviour checks stop at.
    if (std::equal(rows.cbegin(), rows.cend(), m_selectedRowIndexes.cbegin(), m_selectedRowIndexes.cend()))
        return;
    m_selectedRowIndexes = rows;
    updateGrid();
}

// ---- Footer and commands ----

void TableContentView::stepPage(int offset)
{
    // A second step is refused until the first has ended, so quick clicks cannot skip pages.
    if (!m_vm || !m_vm->content().tableData() || m_isPaging)
        return;
    // Must be set before refreshAll(), which disables the pager buttons and shows the spinner
    // because of it.
    m_isPaging = true;
    // No bounds are checked here: from page 3 an offset of -1 gives 2, and updateFooter() keeps
    // the buttons from asking for a page beyond either end.
    const int target = m_vm->content().tableData()->page + offset;
    refreshAll();
    runPageStep(target);
}

Task<> TableContentView::runPageStep(int targetPage)
{
    // One turn of the event loop first, so the disabled buttons and the spinner show at once.
    QFuture<void> yielded = delay(0, this);
    co_await yielded;
    // The view model or the selection can be gone after the wait, so both are checked again
    // instead of relying on the checks in stepPage().
    if (m_vm && m_vm->selectedItem())
        co_await m_vm->content().loadTableContent(*m_vm->selectedItem(), targetPage, false);
    // Runs also when nothing was loaded; otherwise the pager would stay disabled.
    m_isPaging = false;
    refreshAll();
}

void TableContentView::confirmDeleteSelectedRow()
{
    if (!tableSelected() || !m_vm->selectedRowIndex())
        return;
    // The index is first turned into the row's origin by the content model, and the deletion then
    // goes through confirmDelete().
    confirmDelete(m_vm->content().rowEditOrigin(m_vm->selectedRowIndex()));
}

void TableContentView::showFilterSheet()
{
    // The filter sheet needs the table's columns, so the structure must be loaded, and only one
    // such sheet may be open at a time.
    if (!tableSelected() || !structureLoaded() || m_filterSheet)
        return;
    // A copy that the callbacks keep, so a filter is saved for the table the sheet was opened on
    // even if the selection has moved on.
    const SidebarItem item = *m_vm->selectedItem();
    const QPointer<AppViewModel> vm = m_vm;
    TableFilterSheet::Callbacks callbacks;
    callbacks.onSaveFilter = [vm, item](const QString &name, const QList<TableFilterRule> &rules,
                                        TableFilterJoinMode mode) {
        if (vm)
            vm->content().saveTableFilter(name, item, rules, mode);
    };
    callbacks.onUpdateSavedFilter = [vm, item](const QUuid &id, const QString &name, const QList<TableFilterRule> &rules,
                                               TableFilterJoinMode mode) {
        if (vm)
            vm->content().updateTableFilter(id, name, item, rules, mode);
    };
    callbacks.onDeleteSavedFilter = [vm](const QUuid &id) {
        if (vm)
            vm->content().deleteTableFilter(id);
    };
    // May capture this view directly, because the sheet is created as its child.
    callbacks.onApply = [this](const QList<TableFilterRule> &rules, TableFilterJoinMode mode) {
        applyFilters(rules, mode);
    };
    m_filterSheet = new TableFilterSheet(item, m_vm->structure().tableStructure(), m_vm->content().tableFilters(),
                                         m_vm->content().tableFilterJoinMode(), m_vm->content().savedFilters(item), std::move(callbacks),
                                         this);
    m_filterSheet->setAttribute(Qt::WA_DeleteOnClose);
    // finished() is emitted on accept as well as on reject. Asking for deletion twice does no
    // harm, since deleteLater() takes effect once.
    connect(m_filterSheet, &QDialog::finished, m_filterSheet, &QObject::deleteLater);
    Prompter::current().presentSheet(m_filterSheet);
}

void TableContentView::applyFilters(const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode)
{
    if (!m_vm)
        return;
    // Rules and join mode have to be stored before the load below, since the call passes no
    // filters along.
    m_vm->content().setTableFilters(rules);
    if (m_vm->content().tableFilterJoinMode() != joinMode)
        m_vm->content().setTableFilterJoinMode(joinMode);
    if (m_vm->selectedItem())
        m_vm->content().loadTableContent(*m_vm->selectedItem(), 0, false);
}

void TableContentView::showCSVImportSheet()
{
    // Besides needing a factory and a table, this refuses a second sheet while one is open or an
    // import is running.
    if (!m_csvImportSheetFactory || !tableSelected() || m_vm->transfer().isImportingCSV() || m_csvSheet)
        return;
    QDialog *sheet = m_csvImportSheetFactory(m_vm, *m_vm->selectedItem(), this);
    // The factory may decline by returning null, and then nothing is shown or remembered.
    if (!sheet)
        return;
    m_csvSheet = sheet;
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    Prompter::current().presentSheet(sheet);
}

// Menu commands use the same functions as the footer buttons. A command can arrive while its
// button is disabled, which is why the delete and filter functions check their conditions
// themselves.
void TableContentView::handleCommand(MenuCommand command)
{
    if (!m_vm)
        return;
    switch (command) {
    case MenuCommand::addRow:
        showAddRowSheet();
        break;
    case MenuCommand::editSelectedRow:
        openRowEditor();
        break;
    case MenuCommand::deleteSelectedRow:
        confirmDeleteSelectedRow();
        break;
    case MenuCommand::filterRows:
        showFilterSheet();
        break;
    // Commands meant for other parts of the window are left alone here.
    default:
        break;
    }
}
