/*
 * Shows the structure of the selected sidebar item and opens the sheets that change it. Signals
 * from the view model lead to refreshStructure(), which fills the grid and cards, or to refresh(),
 * which derives the state from the view model and picks one of five pages. An item with nothing
 * loaded gets one queued automatic load, remembered in m_autoLoadedFor so that an empty result
 * does not start another. The selected column is kept by id, apart from the grid's own highlight,
 * because the rows are replaced on each structure change.
 */
#include "views/structure/TableStructureView.h"

#include "views/common/AccessibleValue.h"
#include "views/common/BusyIndicator.h"
#include "views/common/WrappedLabel.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "views/common/ErrorAlert.h"
#include "views/common/WorkspaceSheet.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/structure/AddColumnSheet.h"
#include "views/structure/CreateStatementSheet.h"
#include "views/structure/IndexManagerSheet.h"
#include "views/structure/StructureColumnsModel.h"
#include "views/common/Icons.h"
#include "views/common/PlainTexts.h"
#include "views/structure/TriggersSheet.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are indexes into m_pages, so the order must match the order of the addWidget() calls in
// the constructor.
enum Page { loadingPage, errorPage, contentPage, placeholderPage, emptyPage };

// The order is shared with the `values` list in refreshStructure(), which fills the cards by
// position.
const QStringList cardTitles = {QStringLiteral("Object"), QStringLiteral("Rows"), QStringLiteral("SQLite DB"),
                                QStringLiteral("Name"), QStringLiteral("Mode")};

// Starts a page with a stretch above its content. finishCentredColumn() adds the matching one
// below; without both, the content would not sit in the middle.
QWidget *centredColumn(QWidget *parent, int spacing)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    column->addStretch();
    return page;
}

// Call this last, after the page's widgets are added. The cast relies on the page coming from
// centredColumn(), which gives it a QVBoxLayout.
void finishCentredColumn(QWidget *page) { static_cast<QVBoxLayout *>(page->layout())->addStretch(); }

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    QLabel *label = PlainTexts::label(text, parent);
    QFont font = label->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// False for an empty optional as well, so callers may use the item without another check once this
// returns true.
bool isTable(const std::optional<SidebarItem> &item)
{
    return item && item->isTable();
}

} // namespace

TableStructureView::TableStructureView(AppViewModel *vm, QWidget *parent) : QWidget(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("tableStructureView"));
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    QWidget *loading = centredColumn(this, 10);
    {
        auto *bar = new BusyIndicator(24, loading);
        bar->setAccessibleName(QStringLiteral("Loading structure…"));
        loading->layout()->addWidget(bar);
        loading->layout()->setAlignment(bar, Qt::AlignCenter);
        QLabel *text = PlainTexts::label(QStringLiteral("Loading structure…"), loading);
        text->setAlignment(Qt::AlignCenter);
        loading->layout()->addWidget(text);
        finishCentredColumn(loading);
    }
    m_pages->addWidget(loading);

    QWidget *error = centredColumn(this, 14);
    {
        error->layout()->addWidget(titleLabel(QStringLiteral("Unable to Load Structure"), error));
        m_loadErrorText = PlainTexts::label(QString(), error);
        m_loadErrorText->setAlignment(Qt::AlignCenter);
        m_loadErrorText->setWordWrap(true);
        m_loadErrorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        ErrorAlert::markPlace(m_loadErrorText);
        m_loadErrorText->setForegroundRole(QPalette::PlaceholderText);
        error->layout()->addWidget(m_loadErrorText);
        error->layout()->setAlignment(m_loadErrorText, Qt::AlignHCenter);
        m_tryAgain = SheetParts::button(QStringLiteral("Try Again"), error);
        connect(m_tryAgain, &QPushButton::clicked, this, &TableStructureView::reload);
        error->layout()->addWidget(m_tryAgain);
        error->layout()->setAlignment(m_tryAgain, Qt::AlignHCenter);
        finishCentredColumn(error);
    }
    m_pages->addWidget(error);
    m_pages->addWidget(buildContent());
    // The placeholder page is blank. It covers the short time between choosing an item and the
    // start of its queued load.
    m_pages->addWidget(new QWidget(this));

    QWidget *empty = centredColumn(this, 12);
    {
        empty->layout()->addWidget(titleLabel(QStringLiteral("Choose a Table"), empty));
        QLabel *text =
            PlainTexts::label(QStringLiteral("Select a table from the sidebar to inspect columns, indexes, and keys."), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        fitWrappedLabel(text, 420);
        text->setForegroundRole(QPalette::PlaceholderText);
        empty->layout()->addWidget(text);
        empty->layout()->setAlignment(text, Qt::AlignHCenter);
        finishCentredColumn(empty);
    }
    m_pages->addWidget(empty);

    if (m_vm) {
        // refresh() reads everything it needs from the view model, so these signals need not say
        // what changed.
        connect(m_vm, &AppViewModel::activityChanged, this, &TableStructureView::refresh);
        connect(m_vm, &AppViewModel::selectionChanged, this, &TableStructureView::refresh);
        connect(m_vm, &AppViewModel::messagesChanged, this, &TableStructureView::refresh);
        // A sheet opened over this mode (here or from the sidebar) may take the error in front.
        connect(WorkspaceSheet::failureNews(), &SheetFailureNews::shownFailureChanged, this,
                &TableStructureView::refreshMessages);
        connect(&m_vm->structure(), &StructureModel::structureChanged, this, &TableStructureView::refreshStructure);
        connect(m_vm, &AppViewModel::connectionChanged, this, [this] {
            // Another connection: what was loaded on the old one says nothing about this one.
            m_autoLoadedFor.clear();
            refresh();
        });
    }
    // Runs last because it writes to the grid, cards, labels and pages built above.
    refreshStructure();
}

// Builds the page from top to bottom: header, error banner, cards, grid and toolbar. The widgets
// kept in members here are the ones the refresh methods later write to, so all of them must exist
// before the first refresh.
QWidget *TableStructureView::buildContent()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(content));

    // The wrapper includes the divider above the bar, so showing or hiding m_banner takes both
    // along.
    m_banner = new QWidget(content);
    {
        auto *bannerColumn = new QVBoxLayout(m_banner);
        bannerColumn->setContentsMargins(0, 0, 0, 0);
        bannerColumn->setSpacing(0);
        bannerColumn->addWidget(SheetParts::divider(m_banner));
        const SheetParts::Banner banner = SheetParts::errorBanner(m_banner);
        m_errorText = banner.text;
        // At most three lines of error text: with a line spacing of 16 the limit is 50 pixels. A
        // long database message thus cannot push the grid away.
        m_errorText->setMaximumHeight(QFontMetrics(m_errorText->font()).lineSpacing() * 3 + 2);
        m_dismiss = new QPushButton(QStringLiteral("Dismiss"), banner.bar);
        m_dismiss->setFlat(true);
        m_dismiss->setAutoDefault(false);
        // Relies on the bar from errorBanner() having a horizontal layout; with another kind of
        // layout this cast would be invalid.
        static_cast<QHBoxLayout *>(banner.bar->layout())->addWidget(m_dismiss);
        // Clears the message in the view model rather than just hiding the banner, since the next
        // refreshMessages() would otherwise show it again.
        connect(m_dismiss, &QPushButton::clicked, this, [this] {
            if (m_vm)
                m_vm->setErrorMessage(std::nullopt);
        });
        bannerColumn->addWidget(banner.bar);
    }
    column->addWidget(m_banner);
    column->addWidget(SheetParts::divider(content));

    m_cards = new QWidget(content);
    {
        auto *cardsColumn = new QVBoxLayout(m_cards);
        cardsColumn->setContentsMargins(14, 10, 14, 10);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        valueFont.setPixelSize(12);
        valueFont.setWeight(QFont::Medium);
        for (int i = 0; i < cardTitles.size(); ++i) {
            auto *card = new QFrame(m_cards);
            card->setFrameShape(QFrame::StyledPanel);
            card->setBackgroundRole(QPalette::Window);
            card->setAutoFillBackground(true);
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(10, 7, 10, 7);
            cardColumn->setSpacing(4);
            QLabel *title = SheetParts::caption(cardTitles.at(i), card, true);
            QLabel *value = PlainTexts::label(QString(), card);
            value->setFont(valueFont);
            value->setWordWrap(true);
            // Room for two lines: with a line spacing of 15 that makes 32 pixels. This keeps a
            // long name from stretching its whole row of cards.
            value->setMaximumHeight(QFontMetrics(valueFont).lineSpacing() * 2 + 2);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            AccessibleValue::titleLabel(value, title);
            cardColumn->addWidget(title);
            cardColumn->addWidget(value);
            // Four cards to a row: the first four fill row 0, and "Mode", with i = 4, lands in row
            // 1, column 0.
            grid->addWidget(card, i / 4, i % 4);
            m_cardValues.append(value);
        }
        // Equal stretch keeps the four columns the same width, whatever the length of their
        // values.
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, 1);
        cardsColumn->addLayout(grid);
    }
    column->addWidget(m_cards);

    auto *gridHolder = new QWidget(content);
    auto *gridColumn = new QVBoxLayout(gridHolder);
    gridColumn->setContentsMargins(12, 12, 12, 12);
    m_model = new StructureColumnsModel(this);
    m_grid = new QTableView(gridHolder);
    // Must come before the selection model is used below, because setModel() gives the view a new
    // one. Setting another model later would leave the selection handler connected to the old one.
    m_grid->setModel(m_model);
    m_grid->setAccessibleName(QStringLiteral("Columns"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control, as from the Content grid; the arrow keys move the rows.
    m_grid->setTabKeyNavigation(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font: a font 17 pixels high gives rows of 35.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_grid->font()).height() + 18);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The empty spacer column takes up whatever width is left over, while the Fixed mode below
    // keeps the user from resizing the others.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < StructureColumnsModel::columnCount_; ++c)
        m_grid->setColumnWidth(c, StructureColumnsModel::columnWidth(c));
    // The selection, not the current index: focus alone moves the current index to the first
    // row, and that must not select a column for removal.
    // No click deselects: a Ctrl+click (or Ctrl+Space) on the selected row would clear its
    // highlight while "−" still targets that column, so the highlight comes back.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A selected row stores its column's id. An empty selection while the stored id is still
        // listed means the highlight was cleared by hand, so it is put back; selectRow() blocks
        // signals, so this handler is not entered again.
        const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
        if (!rows.isEmpty() && rows.first().row() < m_model->columns().size())
            m_selectedColumnID = m_model->columns().at(rows.first().row()).id;
        else if (rows.isEmpty() && selectedColumn())
            selectRow(m_model->rowOf(*m_selectedColumnID));
        refreshControls();
    });
    gridColumn->addWidget(m_grid);
    column->addWidget(gridHolder, 1);
    column->addWidget(SheetParts::divider(content));
    column->addWidget(buildToolbar(content));
    return content;
}

QWidget *TableStructureView::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setFixedHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    QLabel *title = PlainTexts::label(QStringLiteral("Structure"), header);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_summary = PlainTexts::label(QString(), header);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    AccessibleValue::titleLabel(m_summary, QStringLiteral("Summary"));
    row->addWidget(title);
    row->addWidget(m_summary);
    row->addStretch();
    // Adds each button to the row as it is made, so the order of the calls below is the order on
    // screen. They follow the stretch and therefore sit at the right.
    const auto headerButton = [header, row](const QString &text, const QString &icon) {
        QPushButton *button = SheetParts::button(text, header);
        button->setIcon(themeIcon(icon));
        button->setFixedHeight(28);
        row->addWidget(button);
        return button;
    };
    m_triggers = headerButton(QStringLiteral("Triggers"), QStringLiteral("bolt"));
    m_createSQL = headerButton(QStringLiteral("Create SQL"), QStringLiteral("doc.text.magnifyingglass"));
    m_indexes = headerButton(QStringLiteral("Indexes"), QStringLiteral("point.3.connected.trianglepath.dotted"));
    connect(m_triggers, &QPushButton::clicked, this, &TableStructureView::showTriggers);
    connect(m_createSQL, &QPushButton::clicked, this, &TableStructureView::showCreateStatement);
    connect(m_indexes, &QPushButton::clicked, this, &TableStructureView::showIndexManager);
    return header;
}

QWidget *TableStructureView::buildToolbar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    const auto toolButton = [bar, row](const QString &icon, const QString &name) {
        auto *button = new QToolButton(bar);
        button->setIcon(themeIcon(icon));
        button->setAccessibleName(name);
        button->setFixedSize(28, 28);
        row->addWidget(button);
        return button;
    };
    m_add = toolButton(QStringLiteral("plus"), QStringLiteral("Add column"));
    m_add->setToolTip(QStringLiteral("Add column"));
    // Gets no tooltip here, as refreshControls() sets one that depends on whether a column is
    // selected.
    m_remove = toolButton(QStringLiteral("minus"), QStringLiteral("Remove selected column"));
    // Splits the bar: the add and remove buttons stay at the left, the count and the refresh
    // button go to the right.
    row->addStretch();
    m_columnCount = PlainTexts::label(QString(), bar);
    m_columnCount->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_columnCount);
    m_refresh = toolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_add, &QToolButton::clicked, this, &TableStructureView::showAddColumn);
    connect(m_remove, &QToolButton::clicked, this, &TableStructureView::confirmDropColumn);
    connect(m_refresh, &QToolButton::clicked, this, &TableStructureView::reload);
    return bar;
}

void TableStructureView::showEvent(QShowEvent *event)
{
    // A hidden view does not load by itself, so a selection made meanwhile is caught up with here.
    QWidget::showEvent(event);
    refresh();
}

void TableStructureView::refresh()
{
    if (!m_vm)
        return;
    // Works out the state from the view model, shows its page, then updates messages and controls.
    // It can run at any time and more than once, as a repeated call in the same situation gives
    // the same page and queues no second load.
    const std::optional<SidebarItem> item = m_vm->selectedItem();
    const bool hasStructure = !m_vm->structure().tableStructure().isEmpty();
    // A load that runs while the view is on screen counts as this item's automatic load,
    // whoever started it: selecting an item in this mode loads it already.
    if (m_vm->isLoading() && item && isVisible())
        m_autoLoadedFor = item->id();
    // The order of the tests matters. A running load wins over old content, and an error takes the
    // whole page only if there is no structure to show. With columns already loaded the grid
    // stays, and the banner above it carries the error.
    if (m_vm->isLoading()) {
        m_state = State::loading;
    } else if (item && m_vm->errorMessage() && !hasStructure) {
        m_state = State::loadError;
    } else if (hasStructure) {
        m_state = State::content;
    } else if (item && m_autoLoadedFor == item->id()) {
        // Loaded once and found no columns (a table dropped by another program, say): show
        // that instead of loading again and again.
        m_state = State::content;
    } else if (item) {
        // Nothing is known about this item yet. The blank page shows until the queued load runs
        // and the view model reports it.
        m_state = State::placeholder;
        startAutomaticLoad();
    } else {
        m_state = State::empty;
    }
    switch (m_state) {
    case State::loading: m_pages->setCurrentIndex(loadingPage); break;
    case State::loadError: m_pages->setCurrentIndex(errorPage); break;
    case State::content: m_pages->setCurrentIndex(contentPage); break;
    case State::placeholder: m_pages->setCurrentIndex(placeholderPage); break;
    case State::empty: m_pages->setCurrentIndex(emptyPage); break;
    }
    // Filled in whatever the state is, so the error page is right whenever it comes up; without an
    // error the text is empty.
    m_loadErrorText->setText(m_vm->errorMessage().value_or(QString()));
    fitWrappedLabel(m_loadErrorText, 420);
    refreshMessages();
    refreshControls();
}

void TableStructureView::startAutomaticLoad()
{
    // Several refreshes may arrive before the event loop gets to the queued call; the flag turns
    // them into one load. A hidden view queues nothing and tries again from showEvent().
    if (m_loadQueued || !isVisible())
        return;
    m_loadQueued = true;
    // Not from inside the signal that brought the view here: the load itself changes the
    // state this was decided on.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the checks, so that an early return below does not block later
            // automatic loads.
            m_loadQueued = false;
            if (!m_vm || !isVisible() || m_vm->isLoading())
                return;
            // The selection is read again because it may have changed since the call was queued;
            // what gets loaded is the item selected now. The other conditions are repeated for the
            // same reason, such as a load that was started elsewhere and has already finished.
            const std::optional<SidebarItem> item = m_vm->selectedItem();
            if (!item || m_autoLoadedFor == item->id() || !m_vm->structure().tableStructure().isEmpty() || m_vm->errorMessage())
                return;
            // Recorded before the load starts, so that a refresh caused by the load already finds
            // this item marked.
            m_autoLoadedFor = item->id();
            m_vm->structure().loadTableStructure(*item);
        },
        Qt::QueuedConnection);
}

void TableStructureView::reload()
{
    // Serves both "Try Again" and the refresh button. Unlike the automatic load it goes ahead when
    // there is already a structure or an error.
    if (!m_vm)
        return;
    if (const std::optional<SidebarItem> item = m_vm->selectedItem()) {
        // Marks the item as loaded, so that a result without columns ends on the content page
        // instead of queuing one more load.
        m_autoLoadedFor = item->id();
        m_vm->structure().loadTableStructure(*item);
    }
}

QString TableStructureView::summaryText() const
{
    if (!m_vm)
        return {};
    // Joins the known parts with dots, for example "5 columns • 2 indexes • 0 foreign keys • 1,200
    // rows" in an English locale. Row count and option badges are left out when there are none.
    QStringList parts;
    const QLocale locale;
    parts << QString::number(m_vm->structure().tableStructure().size()) + QStringLiteral(" columns");
    // Indexes and foreign keys are counted for tables only, so a view's summary goes straight from
    // columns to details.
    if (isTable(m_vm->selectedItem())) {
        parts << QString::number(m_vm->structure().tableIndexes().size()) + QStringLiteral(" indexes");
        parts << QString::number(m_vm->structure().tableForeignKeys().size()) + QStringLiteral(" foreign keys");
    }
    if (const std::optional<TableDetails> details = m_vm->structure().tableDetails()) {
        if (details->rowCount)
            parts << locale.toString(*details->rowCount) + QStringLiteral(" rows");
        if (!details->optionBadges().isEmpty())
            parts << details->optionBadges().join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" • "));
}

std::optional<ColumnInfo> TableStructureView::selectedColumn() const
{
    // Answers from the stored id, not from the grid's highlight. An id that is no longer listed
    // counts as no selection.
    if (!m_selectedColumnID)
        return std::nullopt;
    const int row = m_model->rowOf(*m_selectedColumnID);
    if (row < 0)
        return std::nullopt;
    return m_model->columns().at(row);
}

QString TableStructureView::cardValue(const QString &title) const
{
    const qsizetype at = cardTitles.indexOf(title);
    // An unknown title gives an empty string. Otherwise the title's position in cardTitles is also
    // the position of its label.
    return at < 0 ? QString() : m_cardValues.at(at)->text();
}

void TableStructureView::refreshStructure()
{
    // Brings the grid, the selection, the cards and an open index sheet up to date with the loaded
    // structure, then ends with refresh() for the page and the controls. Without a view model it
    // works with empty data.
    const QList<ColumnInfo> columns = m_vm ? m_vm->structure().tableStructure() : QList<ColumnInfo>();
    {
        // Keeps the selection handler quiet while the rows are exchanged, as it would compare the
        // stored id with a half-finished update. The selection is settled just below.
        const QSignalBlocker blocker(m_grid->selectionModel());
        m_model->setColumns(columns);
    }
    // Every load makes new column ids, so a selection only survives when its id is still listed.
    if (m_selectedColumnID) {
        const int row = m_model->rowOf(*m_selectedColumnID);
        if (row < 0)
            m_selectedColumnID.reset();
        else
            selectRow(row);
    }

    const std::optional<TableDetails> details = m_vm ? m_vm->structure().tableDetails() : std::nullopt;
    const std::optional<SidebarItem> item = m_vm ? m_vm->selectedItem() : std::nullopt;
    // The values come partly from the details and partly from the item, so the cards are hidden
    // unless both are there.
    m_cards->setVisible(details && item);
    if (details && item) {
        const QStringList badges = details->optionBadges();
        // Five values in the order of cardTitles. A table type that contains "VIEW" in upper or
        // lower case reads "View", and other types read "Table".
        const QStringList values = {
            details->tableType.toUpper().contains(QLatin1String("VIEW")) ? QStringLiteral("View")
                                                                          : QStringLiteral("Table"),
            details->rowCount ? QLocale().toString(*details->rowCount) : QStringLiteral("Unknown"),
            item->database,
            item->name,
            badges.isEmpty() ? QStringLiteral("Standard") : badges.join(QStringLiteral(", ")),
        };
        for (int i = 0; i < values.size(); ++i)
            m_cardValues.at(i)->setText(values.at(i));
    }

    // An index sheet that is open while the structure is loaded again gets the new columns and
    // indexes, so its list does not go stale after a create or a delete.
    if (m_indexSheet && m_vm) {
        m_indexSheet->setColumns(fieldNames(columns));
        m_indexSheet->setIndexes(m_vm->structure().tableIndexes());
    }
    refresh();
}

void TableStructureView::selectRow(int row)
{
    // With signals blocked the selection handler does not run, so callers refresh the controls
    // themselves where needed. This also lets the handler call this method without entering itself
    // again.
    const QSignalBlocker blocker(m_grid->selectionModel());
    m_grid->selectRow(row);
}

void TableStructureView::refreshMessages()
{
    // Also run by itself when a sheet's shown error changes, since that affects the banner but not
    // the page.
    const std::optional<QString> error = m_vm ? m_vm->errorMessage() : std::nullopt;
    m_errorText->setText(error.value_or(QString()));
    // A sheet over this mode that shows the error itself has it in front of the user already;
    // the banner behind would be a second copy. It shows again once no open sheet shows it.
    m_banner->setVisible(error && !WorkspaceSheet::isShownInOpenSheet(this, *error));
}

void TableStructureView::refreshControls()
{
    // Sets texts, visibility and enabled states from the current item, structure and selection. It
    // changes neither the page nor the selection, so the selection handler may call it freely.
    const std::optional<SidebarItem> item = m_vm ? m_vm->selectedItem() : std::nullopt;
    const bool table = isTable(item);
    m_summary->setText(summaryText());
    // m_vm is used here without a check of its own: `table` can only be true if there is a view
    // model, and && stops before the call otherwise.
    m_triggers->setVisible(table && m_vm->selectedDatabase().has_value());
    m_createSQL->setVisible(table);
    m_createSQL->setEnabled(m_vm && m_vm->structure().tableDetails().has_value());
    m_indexes->setVisible(table);

    const bool hasColumn = selectedColumn().has_value();
    m_add->setEnabled(table);
    // Disabled while a drop is running, so that a second one cannot be started before the first is
    // answered.
    m_remove->setEnabled(table && hasColumn && !m_droppingColumn);
    m_remove->setToolTip(hasColumn ? QStringLiteral("Remove selected column")
                                   : QStringLiteral("Select a column to remove"));
    m_refresh->setEnabled(item.has_value());
    const qsizetype count = m_vm ? m_vm->structure().tableStructure().size() : 0;
    // Singular for exactly one: "1 column", but "0 columns" and "2 columns".
    m_columnCount->setText(QString::number(count) + (count == 1 ? QStringLiteral(" column") : QStringLiteral(" columns")));
}

// ---- Sheets ----

void TableStructureView::showAddColumn()
{
    const std::optional<SidebarItem> item = m_vm ? m_vm->selectedItem() : std::nullopt;
    // One sheet of this kind at a time; a second request while it is open does nothing.
    if (!isTable(item) || m_addColumnSheet)
        return;
    // The action captures this guarded pointer and not the view, so it can tell when the view
    // model is gone.
    const QPointer<AppViewModel> vm = m_vm;
    auto *sheet = new AddColumnSheet(
        m_vm, item->database + QLatin1Char('.') + item->name,
        [vm](QString name, QString type, bool isNullable, std::optional<QString> defaultValue) -> Task<ChangeOutcome> {
            // Answers with a finished task, so the sheet that awaits the change still gets an
            // outcome and is not left held.
            if (!vm)
                return Task<ChangeOutcome>(readyFuture(ChangeOutcome::sessionClosed()));
            return vm->structure().addColumn(std::move(name), std::move(type), isNullable, std::move(defaultValue));
        },
        this);
    m_addColumnSheet = sheet;
    StructureSheet::present(sheet);
}

void TableStructureView::showIndexManager()
{
    const std::optional<SidebarItem> item = m_vm ? m_vm->selectedItem() : std::nullopt;
    if (!isTable(item) || m_indexSheet)
        return;
    const QPointer<AppViewModel> vm = m_vm;
    // The sheet's title joins database and name, as in "main.users". Columns and indexes are those
    // loaded now; refreshStructure() passes on later ones while the sheet is open.
    auto *sheet = new IndexManagerSheet(
        item->database + QLatin1Char('.') + item->name, fieldNames(m_vm->structure().tableStructure()), m_vm->structure().tableIndexes(),
        [vm](QString name, IndexKind kind, QStringList columns) -> Task<ChangeOutcome> {
            if (!vm)
                return Task<ChangeOutcome>(readyFuture(ChangeOutcome::sessionClosed()));
            // The sheet works with an IndexKind, while the view model is given its raw value.
            return vm->structure().createIndex(std::move(name), rawValue(kind), std::move(columns));
        },
        [vm](IndexInfo index) -> Task<ChangeOutcome> {
            if (!vm)
                return Task<ChangeOutcome>(readyFuture(ChangeOutcome::sessionClosed()));
            return vm->structure().dropIndex(std::move(index));
        },
        this);
    m_indexSheet = sheet;
    StructureSheet::present(sheet);
}

void TableStructureView::showCreateStatement()
{
    if (!m_vm || m_createSheet)
        return;
    const std::optional<TableDetails> details = m_vm->structure().tableDetails();
    const std::optional<SidebarItem> item = m_vm->selectedItem();
    // Both are dereferenced below, so the sheet opens only when the details are loaded and an item
    // is selected.
    if (!details || !item)
        return;
    auto *sheet = new CreateStatementSheet(m_vm, *details, *item, this);
    m_createSheet = sheet;
    StructureSheet::present(sheet);
}

void TableStructureView::showTriggers()
{
    if (!m_vm || m_triggersSheet)
        return;
    // Triggers are shown for the selected database, so this sheet needs no selected item, unlike
    // the others.
    const std::optional<QString> database = m_vm->selectedDatabase();
    if (!database)
        return;
    auto *sheet = new TriggersSheet(m_vm, *database, this);
    m_triggersSheet = sheet;
    StructureSheet::present(sheet);
}

void TableStructureView::confirmDropColumn()
{
    // A copy of the column, taken before the question is asked. What gets dropped is the column
    // named in the question, even if the list or the selection changes meanwhile.
    const std::optional<ColumnInfo> column = selectedColumn();
    if (!column || !m_vm || !isTable(m_vm->selectedItem()) || m_droppingColumn)
        return;
    const Prompter::Question question{
        QStringLiteral("Delete this column?"),
        QStringLiteral("Delete ") + column->field
            + QStringLiteral("? SQLite may reject this if the column is part of a key, index, constraint, or trigger."),
        {{QStringLiteral("Delete Column"), Prompter::Button::Role::destructive},
         {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}};
    // The answer is compared by its text, so this string must stay equal to the button's label
    // above. Another answer, such as "Cancel", leaves the column alone.
    if (Prompter::current().ask(this, question) == QLatin1String("Delete Column"))
        dropColumn(*column);
}

Task<> TableStructureView::dropColumn(ColumnInfo column)
{
    if (!m_vm)
        co_return;
    // Set before the change starts; refreshControls() then disables the remove button, and
    // confirmDropColumn() also checks the flag.
    m_droppingColumn = true;
    refreshControls();
    Task<ChangeOutcome> dropping = m_vm->structure().dropColumn(std::move(column));
    const ChangeOutcome outcome = co_await dropping;
    // Cleared whether the drop worked or not, as the remove button would otherwise stay disabled.
    m_droppingColumn = false;
    // After a failure the selection is kept, so the user can try again without choosing the column
    // anew.
    if (outcome.ok()) {
        m_selectedColumnID.reset();
        // The stored id is already reset, and blocking the signal spares a run of the selection
        // handler; the controls are refreshed once below for both outcomes.
        const QSignalBlocker blocker(m_grid->selectionModel());
        m_grid->clearSelection();
    }
    refreshControls();
}
