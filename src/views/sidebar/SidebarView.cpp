#include "views/sidebar/SidebarView.h"

#include "views/common/PlainTexts.h"
#include "models/SettingsService.h"
#include "app/CommandCenter.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/BusyIndicator.h"
#include "views/common/Colors.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/sidebar/CopyTableDataSidebarSheet.h"
#include "views/sidebar/CreateTableSheet.h"
#include "views/sidebar/DuplicateTableSidebarSheet.h"
#include "views/sidebar/RenameTableSidebarSheet.h"
#include "views/common/DumpFileChoice.h"
#include "views/sidebar/SidebarDumpFiles.h"
#include "views/sidebar/SidebarIcons.h"
#include "views/sidebar/SidebarItemDelegate.h"
#include "views/sidebar/SidebarObjectModel.h"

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
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Status dot and badges keep their own colours in light and dark themes alike.
const QColor connectedGreen(52, 199, 89);
const QColor disconnectedRed(255, 59, 48);
const QColor safeOrange(255, 149, 0);
const QColor readOnlyBlue(0, 122, 255);

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

QColor secondaryText(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.6);
}

QLabel *badge(const QString &text, const QColor &color, const QString &help, QWidget *parent)
{
    auto *label = PlainTexts::label(text, parent);
    QFont font = label->font();
    font.setPixelSize(9);
    font.setBold(true);
    label->setFont(font);
    const int height = QFontMetrics(font).height() + 4 + 2;
    label->setFixedHeight(height);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                        " border-radius: %4px; padding: 0px 6px; }")
                             .arg(color.name(), rgba(withAlpha(color, 0.12)), rgba(withAlpha(color, 0.28)))
                             .arg(height / 2));
    label->setToolTip(help);
    label->setAccessibleName(text);
    label->setAccessibleDescription(help);
    return label;
}

using SheetParts::divider;

// Secondary text takes the palette's placeholder colour, so it follows theme changes.
void setSecondary(QLabel *label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

bool isTable(const SidebarItem &item)
{
    return item.kind == SidebarItem::Kind::table;
}

} // namespace

QString SidebarView::TableUtilitySheet::id() const
{
    switch (kind) {
    case Kind::duplicate: return QStringLiteral("duplicate-") + item.id();
    case Kind::copySchema: return QStringLiteral("copy-schema-") + item.id();
    case Kind::copyData: return QStringLiteral("copy-data-") + item.id();
    }
    return item.id();
}

SidebarView::SidebarView(AppViewModel *vm, QWidget *parent) : QWidget(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setMinimumWidth(int(minimumPaneWidth));
    setMaximumWidth(int(maximumPaneWidth));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_model = new SidebarObjectModel(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildHeader();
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
        connect(m_vm, &AppViewModel::activityChanged, this, &SidebarView::updateContentState);
        m_shownDatabase = m_vm->selectedDatabase();
        if (const auto item = m_vm->selectedItem())
            m_shownItemID = item->id();
        m_model->setCurrentID(m_shownItemID);
    }
    updateConnection();
}

SidebarView::~SidebarView() = default;

// ---- Building ----

void SidebarView::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("sidebarHeader"));
    m_header->setFixedHeight(56);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);

    m_statusDot = new QLabel(m_header);
    m_statusDot->setObjectName(QStringLiteral("statusDot"));
    m_statusDot->setFixedSize(10, 10);
    row->addWidget(m_statusDot, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = PlainTexts::label(QString(), m_header);
    m_title->setObjectName(QStringLiteral("sidebarTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Long names are elided by hand; the label must not widen the pane.
    m_title->setMinimumWidth(1);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLine->addWidget(m_title);
    m_safeBadge = badge(QStringLiteral("SAFE"), safeOrange,
                        QStringLiteral("Production Safeguards are enabled for this file."), m_header);
    m_safeBadge->setObjectName(QStringLiteral("safeBadge"));
    m_readOnlyBadge = badge(QStringLiteral("RO"), readOnlyBlue, QStringLiteral("This SQLite file is open read-only."),
                            m_header);
    m_readOnlyBadge->setObjectName(QStringLiteral("readOnlyBadge"));
    titleLine->addWidget(m_safeBadge);
    titleLine->addWidget(m_readOnlyBadge);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);

    m_subtitle = PlainTexts::label(QString(), m_header);
    m_subtitle->setObjectName(QStringLiteral("sidebarSubtitle"));
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPixelSize(11);
    subtitleFont.setWeight(QFont::Medium);
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setMinimumWidth(1);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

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
        m_model->setFilterText(text);
        updateContentState();
    });
    connect(m_createButton, &QToolButton::clicked, this, &SidebarView::showCreateTableSheet);
}

void SidebarView::buildContent()
{
    m_stack = new QStackedWidget(this);

    const auto panel = [this](SidebarIcons::Glyph glyph, const QString &title, const QString &message,
                              const QString &objectName) {
        auto *page = new QWidget(m_stack);
        page->setObjectName(objectName);
        auto *column = new QVBoxLayout(page);
        column->setSpacing(12);
        column->setContentsMargins(16, 16, 16, 16);
        column->addStretch(1);
        auto *icon = new QLabel(page);
        icon->setAlignment(Qt::AlignCenter);
        m_panelIcons.append({icon, int(glyph)});
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto *heading = PlainTexts::label(title, page);
        QFont headingFont = heading->font();
        headingFont.setPixelSize(15);
        headingFont.setWeight(QFont::DemiBold);
        heading->setFont(headingFont);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading, 0, Qt::AlignHCenter);
        auto *text = PlainTexts::label(message, page);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setMaximumWidth(220);
        QFont textFont = text->font();
        textFont.setPixelSize(12);
        text->setFont(textFont);
        setSecondary(text);
        // Added without an alignment, so the layout asks the wrapped text for its height; a
        // narrower label is centred all the same.
        column->addWidget(text);
        column->addStretch(1);
        page->setAccessibleName(title);
        return page;
    };
    m_noDatabasePanel = panel(SidebarIcons::Glyph::drive, QStringLiteral("Open a SQLite File"),
                              QStringLiteral("Open a SQLite file and its tables and views will show up here."),
                              QStringLiteral("noDatabasePanel"));
    m_emptyPanel = panel(SidebarIcons::Glyph::box, QStringLiteral("Nothing Here Yet"),
                         QStringLiteral("This SQLite file does not have any tables or views to browse yet."),
                         QStringLiteral("emptyPanel"));

    m_loadingPanel = new QWidget(m_stack);
    m_loadingPanel->setObjectName(QStringLiteral("loadingPanel"));
    {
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
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setBackgroundRole(QPalette::Base);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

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
    m_dumpRow->hide();
}

void SidebarView::applyPalette()
{
    const QPalette &palette = this->palette();
    const QColor secondary = secondaryText(palette);
    const QColor dotColor = m_vm && m_vm->isConnected() ? connectedGreen : disconnectedRed;
    m_statusDot->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(dotColor.name()));
    setSecondary(m_subtitle);
    if (!m_filter->actions().isEmpty())
        m_filter->actions().constFirst()->setIcon(SidebarIcons::icon(SidebarIcons::Glyph::magnifier, secondary, 14));
    m_createButton->setIcon(SidebarIcons::icon(SidebarIcons::Glyph::plus, palette.color(QPalette::ButtonText), 14));
    const QColor tertiary = withAlpha(palette.color(QPalette::WindowText), 0.35);
    for (const auto &[label, glyph] : std::as_const(m_panelIcons))
        label->setPixmap(SidebarIcons::icon(SidebarIcons::Glyph(glyph), tertiary, 40).pixmap(40, 40));
}

void SidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_dumpRow)
        applyPalette();
}

QSize SidebarView::sizeHint() const
{
    return {int(std::lround(SettingsService::shared().sidebarWidth())), QWidget::sizeHint().height()};
}

// ---- Width ----

void SidebarView::recordWidth(double width)
{
    if (!std::isfinite(width) || width <= 0)
        return;
    const double clamped = std::clamp(width, minimumPaneWidth, maximumPaneWidth);
    if (std::abs(clamped - SettingsService::shared().sidebarWidth()) > 0.5)
        SettingsService::shared().setSidebarWidth(clamped);
}

void SidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideHeader();
    if (isVisible())
        recordWidth(width());
}

// ---- View model state ----

void SidebarView::updateConnection()
{
    const std::optional<QString> database = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    if (database != m_shownDatabase) {
        m_shownDatabase = database;
        // Another schema: the selection named items that are no longer listed.
        setSelection({}, std::nullopt);
    }
    m_filterRow->setVisible(database.has_value());
    m_filterDivider->setVisible(database.has_value());
    updateHeader();
    updateObjects();
}

void SidebarView::updateHeader()
{
    const bool connected = m_vm && m_vm->isConnected();
    const std::optional<SavedConnection> config = m_vm ? m_vm->currentConnectionConfig() : std::nullopt;
    const QString fileName = m_vm ? m_vm->connectedFileName() : QString();
    QString title = QStringLiteral("Disconnected");
    if (connected) {
        const QString name = config ? config->name.trimmed() : QString();
        title = name.isEmpty() ? fileName : name;
    }
    m_fullTitle = title;
    m_fullSubtitle = connected && fileName != title ? fileName : QString();
    m_safeBadge->setVisible(connected && config && config->productionSafeguardsEnabled);
    m_readOnlyBadge->setVisible(connected && config && config->isReadOnly);
    m_subtitle->setVisible(!m_fullSubtitle.isEmpty());
    m_statusDot->setAccessibleName(connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    m_statusDot->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; }")
                                   .arg((connected ? connectedGreen : disconnectedRed).name()));
    m_title->setAccessibleName(m_fullTitle);
    m_title->setToolTip(m_fullTitle);
    m_subtitle->setAccessibleName(m_fullSubtitle);
    elideHeader();
}

void SidebarView::elideHeader()
{
    if (!m_title)
        return;
    // The room left for the title: the pane less its padding, the dot, the spacings and the
    // badges that show.
    int room = width() - 24 - 10 - 10;
    for (QLabel *shownBadge : {m_safeBadge, m_readOnlyBadge}) {
        if (!shownBadge->isHidden())
            room -= shownBadge->sizeHint().width() + 6;
    }
    room = std::max(room, 20);
    const QString title = m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, room);
    m_title->setText(title);
    m_title->setMaximumWidth(m_title->fontMetrics().horizontalAdvance(title) + 2);
    m_subtitle->setText(m_subtitle->fontMetrics().elidedText(m_fullSubtitle, Qt::ElideRight, width() - 24 - 20));
}

void SidebarView::updateObjects()
{
    const std::optional<QString> database = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    QStringList tables;
    QStringList views;
    if (database) {
        tables = m_vm->tablesForDatabase().value(*database);
        views = m_vm->viewsForDatabase().value(*database);
    }
    m_model->setObjects(database, tables, views);
    m_model->setSelectedIDs(m_selectedIDs);
    updateContentState();
}

SidebarView::ContentState SidebarView::contentState() const
{
    if (!m_vm || !m_vm->selectedDatabase())
        return ContentState::noDatabase;
    const bool nothingListed = m_model->filteredTableCount() == 0 && m_model->filteredViewCount() == 0;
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
    if (id == m_shownItemID)
        return;
    m_shownItemID = id;
    m_model->setCurrentID(id);
    if (!id)
        return;
    // The open item joins the selection when it is not in it, and becomes the anchor.
    setSelection(m_selectedIDs.contains(*id) ? m_selectedIDs : QSet<QString>{*id}, id);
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
    QList<SidebarItem> items;
    if (m_selectedIDs.isEmpty())
        return items;
    for (const SidebarItem &item : m_model->listedItems()) {
        if (m_selectedIDs.contains(item.id()))
            items.append(item);
    }
    return items;
}

QList<SidebarItem> SidebarView::selectedTableItems() const
{
    QList<SidebarItem> tables;
    for (const SidebarItem &item : selectedItems()) {
        if (isTable(item))
            tables.append(item);
    }
    return tables;
}

// ---- Selection and clicks ----

void SidebarView::setSelection(const QSet<QString> &ids, const std::optional<QString> &anchor)
{
    m_selectedIDs = ids;
    m_anchorID = anchor;
    m_model->setSelectedIDs(m_selectedIDs);
}

void SidebarView::extendSelection(const SidebarItem &item)
{
    const QString clicked = item.id();
    const QList<SidebarItem> listed = m_model->listedItems();
    if (listed.isEmpty()) {
        setSelection({clicked}, clicked);
        return;
    }
    QString anchor = clicked;
    if (m_anchorID)
        anchor = *m_anchorID;
    else if (m_vm && m_vm->selectedItem())
        anchor = m_vm->selectedItem()->id();

    qsizetype anchorAt = -1;
    qsizetype clickedAt = -1;
    for (qsizetype i = 0; i < listed.size() && (anchorAt < 0 || clickedAt < 0); ++i) {
        const QString id = listed.at(i).id();
        if (anchorAt < 0 && id == anchor)
            anchorAt = i;
        if (clickedAt < 0 && id == clicked)
            clickedAt = i;
    }
    if (anchorAt < 0 || clickedAt < 0) {
        setSelection({clicked}, clicked);
        return;
    }
    QSet<QString> range;
    for (qsizetype i = std::min(anchorAt, clickedAt); i <= std::max(anchorAt, clickedAt); ++i)
        range.insert(listed.at(i).id());
    // The stored anchor stays as it was, also when it was unset.
    setSelection(range, m_anchorID);
}

void SidebarView::handleRowClick(const SidebarItem &item, Qt::KeyboardModifiers modifiers)
{
    const QString id = item.id();
    bool opens = true;
    if (modifiers & Qt::ShiftModifier) {
        extendSelection(item);
    } else if (modifiers & Qt::ControlModifier) {
        QSet<QString> ids = m_selectedIDs;
        if (ids.remove(id)) {
            // Taking a row out of the selection is not a request to look at it.
            opens = false;
        } else {
            ids.insert(id);
        }
        setSelection(ids, id);
    } else {
        setSelection({id}, id);
    }
    if (opens)
        openItem(item);
}

void SidebarView::openItem(const SidebarItem &item)
{
    if (m_vm)
        m_vm->selectItem(item); // not awaited: the view model publishes the open item when loaded
}

void SidebarView::activateCurrentRow(Qt::KeyboardModifiers modifiers)
{
    if (const auto item = m_model->itemAt(m_list->currentIndex().row()))
        handleRowClick(*item, modifiers);
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            if (const auto item = m_model->itemAt(index.row())) {
                m_list->setCurrentIndex(index);
                handleRowClick(*item, mouse->modifiers());
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // The first press of the double click has opened the row already.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        case QEvent::ContextMenu: {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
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
                activateCurrentRow(key->modifiers());
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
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

// ---- Context menu ----

std::unique_ptr<QMenu> SidebarView::contextMenu(const SidebarItem &item)
{
    if (!isTable(item))
        return nullptr;

    const QList<SidebarItem> selected = selectedItems();
    const bool clickedInSelection = std::any_of(selected.cbegin(), selected.cend(),
                                                [&item](const SidebarItem &s) { return s.id() == item.id(); });
    const QList<SidebarItem> subjects = clickedInSelection ? selected : QList<SidebarItem>{item};

    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("sidebarContextMenu"));
    const bool allTables = std::all_of(subjects.cbegin(), subjects.cend(), isTable);
    if (subjects.size() > 1 && allTables) {
        menu->addAction(QStringLiteral("Dump Selected Tables") + ellipsis, this,
                        [this, subjects] { dumpSelectedTables(subjects); });
        return menu;
    }

    menu->addAction(QStringLiteral("Rename Table") + ellipsis, this, [this, item] { showRenameSheet(item); });

    QMenu *utilities = menu->addMenu(QStringLiteral("Table Utilities"));
    utilities->setObjectName(QStringLiteral("tableUtilitiesMenu"));
    utilities->addAction(QStringLiteral("Dump Table") + ellipsis, this, [this, item] { dumpTable(item); });
    utilities->addSeparator();
    utilities->addAction(QStringLiteral("Duplicate Table") + ellipsis, this, [this, item] {
        showTableUtilitySheet({TableUtilitySheet::Kind::duplicate, item});
    });
    utilities->addAction(QStringLiteral("Copy Schema") + ellipsis, this, [this, item] {
        showTableUtilitySheet({TableUtilitySheet::Kind::copySchema, item});
    });
    utilities->addAction(QStringLiteral("Copy Data To") + ellipsis, this, [this, item] {
        showTableUtilitySheet({TableUtilitySheet::Kind::copyData, item});
    });
    QAction *clear = utilities->addAction(QStringLiteral("Clear Rows") + ellipsis, this,
                                          [this, item] { confirmClearTableRows(item); });
    clear->setProperty("destructive", true);

    QAction *drop = menu->addAction(QStringLiteral("Drop Table") + ellipsis, this,
                                    [this, item] { confirmDropTable(item); });
    drop->setProperty("destructive", true);
    return menu;
}

void SidebarView::showContextMenu(const SidebarItem &item, const QPoint &globalPosition)
{
    const std::unique_ptr<QMenu> menu = contextMenu(item);
    if (menu)
        menu->exec(globalPosition);
}

// ---- Commands ----

void SidebarView::handleCommand(const QString &name)
{
    if (!m_vm)
        return;
    if (name == CommandNames::createTable) {
        if (m_vm->isConnected() && m_vm->selectedDatabase())
            showCreateTableSheet();
    } else if (name == CommandNames::dumpSelectedTable) {
        const QList<SidebarItem> tables = selectedTableItems();
        if (tables.size() > 1) {
            dumpSelectedTables(tables);
        } else if (const auto open = m_vm->selectedItem(); open && isTable(*open)) {
            dumpTable(*open);
        }
    } else if (name == CommandNames::clearSelectedTableRows) {
        if (const auto open = m_vm->selectedItem(); open && isTable(*open))
            confirmClearTableRows(*open);
    }
}

// ---- Sheets ----

CreateTableSheet *SidebarView::createTableSheet() const
{
    return m_createSheet;
}

void SidebarView::presentSheet(QDialog *sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    Prompter::current().presentSheet(sheet);
}

void SidebarView::showCreateTableSheet()
{
    if (m_createSheet && m_createSheet->isVisible()) {
        m_createSheet->raise();
        m_createSheet->activateWindow();
        return;
    }
    // Without a schema there is nowhere to create a table; a connected tab always has one.
    const std::optional<QString> database = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    if (!database)
        return;
    auto *sheet = new CreateTableSheet(
        m_vm, *database,
        [this](QString name, QString columnName, QString columnType, bool isPrimaryKey, bool isAutoIncrement) {
            return createTableFromSheet(name, columnName, columnType, isPrimaryKey, isAutoIncrement);
        },
        this);
    m_createSheet = sheet;
    presentSheet(sheet);
}

Task<bool> SidebarView::createTableFromSheet(QString name, QString columnName, QString columnType, bool isPrimaryKey,
                                             bool isAutoIncrement)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return false;
    Task<ChangeOutcome> creating = vm->createTable(name, columnName, columnType, isPrimaryKey, isAutoIncrement);
    const ChangeOutcome outcome = co_await creating;
    co_return vm && outcome.ok();
}

void SidebarView::showRenameSheet(const SidebarItem &item)
{
    if (!isTable(item))
        return;
    if (m_renameSheet)
        m_renameSheet->close();
    m_renamingTable = item;
    auto *sheet = new RenameTableSidebarSheet(item.name, this);
    connect(sheet, &RenameTableSidebarSheet::submitted, this, [this, item](const QString &newName) {
        if (m_vm)
            m_vm->renameTable(item, newName);
    });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_renameSheet == sheet)
            m_renamingTable.reset();
    });
    m_renameSheet = sheet;
    presentSheet(sheet);
}

void SidebarView::showTableUtilitySheet(const TableUtilitySheet &request)
{
    if (!isTable(request.item))
        return;
    if (m_utilitySheet)
        m_utilitySheet->close();
    m_tableUtilitySheet = request;
    const SidebarItem item = request.item;
    QDialog *sheet = nullptr;
    switch (request.kind) {
    case TableUtilitySheet::Kind::duplicate:
    case TableUtilitySheet::Kind::copySchema: {
        const bool withRows = request.kind == TableUtilitySheet::Kind::duplicate;
        auto *duplicate = new DuplicateTableSidebarSheet(
            withRows ? QStringLiteral("Duplicate Table") : QStringLiteral("Copy Schema"),
            withRows ? QStringLiteral("Create a new table with the same schema and data.")
                     : QStringLiteral("Create a new table with the same structure only."),
            withRows ? QStringLiteral("Duplicate") : QStringLiteral("Create Copy"), item.name,
            item.name + (withRows ? QStringLiteral("_copy") : QStringLiteral("_schema")), this);
        connect(duplicate, &DuplicateTableSidebarSheet::submitted, this, [this, item, withRows](const QString &name) {
            if (m_vm)
                m_vm->duplicateTable(item, name, withRows);
        });
        sheet = duplicate;
        break;
    }
    case TableUtilitySheet::Kind::copyData: {
        QStringList candidates = m_vm ? m_vm->tablesForDatabase().value(item.database) : QStringList();
        candidates.removeAll(item.name);
        auto *copy = new CopyTableDataSidebarSheet(item.name, candidates, this);
        connect(copy, &CopyTableDataSidebarSheet::submitted, this, [this, item](const QString &target) {
            if (m_vm)
                m_vm->copyTableData(item, target);
        });
        sheet = copy;
        break;
    }
    }
    sheet->setProperty("sheetID", request.id());
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_utilitySheet == sheet)
            m_tableUtilitySheet.reset();
    });
    m_utilitySheet = sheet;
    presentSheet(sheet);
}

// ---- Confirmations ----

void SidebarView::confirmDropTable(const SidebarItem &item)
{
    if (!isTable(item))
        return;
    m_pendingDropTable = item;
    const Prompter::Question question{
        QStringLiteral("Drop this table?"),
        QStringLiteral("Drop table ") + item.name
            + QStringLiteral("? This will permanently remove its structure and data."),
        {{QStringLiteral("Drop Table"), Prompter::Button::Role::destructive},
         {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}};
    const std::optional<QString> answer = Prompter::current().ask(this, question);
    const std::optional<SidebarItem> pending = std::exchange(m_pendingDropTable, std::nullopt);
    if (answer == QLatin1String("Drop Table") && pending && m_vm)
        m_vm->dropTable(*pending);
}

void SidebarView::confirmClearTableRows(const SidebarItem &item)
{
    if (!isTable(item))
        return;
    m_pendingClearTableRows = item;
    const Prompter::Question question{
        QStringLiteral("Clear this table?"),
        QStringLiteral("Clear all rows from ") + item.name
            + QStringLiteral("? This will permanently remove the data but keep the table structure."),
        {{QStringLiteral("Clear Rows"), Prompter::Button::Role::destructive},
         {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}};
    const std::optional<QString> answer = Prompter::current().ask(this, question);
    const std::optional<SidebarItem> pending = std::exchange(m_pendingClearTableRows, std::nullopt);
    if (answer == QLatin1String("Clear Rows") && pending && m_vm)
        m_vm->clearTable(*pending);
}

// ---- Dumps ----

std::optional<QString> SidebarView::chooseDumpFile(const QString &title, const QString &suggestedName)
{
    Prompter::FilePanel panel;
    panel.title = title;
    panel.suggestedName = suggestedName;
    panel.nameFilters = {QStringLiteral("SQL Files (*.sql)")};
    panel.defaultSuffix = QStringLiteral("sql");
    const std::optional<SavedConnection> connection =
        m_vm && m_vm->isConnected() ? m_vm->currentConnectionConfig() : std::nullopt;
    const DumpFileChoice::Outcome chosen = DumpFileChoice::choose(this, panel, connection);
    if (chosen.refusal)
        showDumpError(*chosen.refusal);
    return chosen.path;
}

void SidebarView::dumpTable(const SidebarItem &item)
{
    const std::optional<QString> path =
        chooseDumpFile(QStringLiteral("Dump Table"), SidebarDumpFiles::tableDumpFileName(item.name));
    if (path)
        runTableDump(item, *path);
}

void SidebarView::dumpSelectedTables(const QList<SidebarItem> &items)
{
    const std::optional<QString> schema = m_vm ? m_vm->selectedDatabase() : std::nullopt;
    if (!schema)
        return;
    QList<DatabaseDumpObject> objects;
    for (const SidebarItem &item : items) {
        if (isTable(item) && item.database == *schema)
            objects.append({item.name, DatabaseDumpObject::Kind::table});
    }
    if (objects.isEmpty())
        return;
    const std::optional<QString> path = chooseDumpFile(QStringLiteral("Dump Selected Tables"),
                                                       SidebarDumpFiles::selectedTablesDumpFileName(*schema));
    if (path)
        runSelectedTablesDump(*schema, objects, *path);
}

Task<> SidebarView::runTableDump(SidebarItem item, QString path)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return;
    const quint64 run = beginDump(item.name);
    const QPointer<SidebarView> self(this);
    const std::function<void(const DatabaseDumpProgress &)> onProgress = [self, run](const DatabaseDumpProgress &p) {
        if (self)
            self->showDumpProgress(run, p);
    };
    Task<Outcome<>> dumping = vm->exportDump(item, path, onProgress);
    const Outcome<> dumped = co_await dumping;
    endDump();
    if (!dumped.ok() && vm)
        showDumpError(dumped.error);
}

Task<> SidebarView::runSelectedTablesDump(QString schema, QList<DatabaseDumpObject> objects, QString path)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return;
    const quint64 run = beginDump(schema);
    const QPointer<SidebarView> self(this);
    const std::function<void(const DatabaseDumpProgress &)> onProgress = [self, run](const DatabaseDumpProgress &p) {
        if (self)
            self->showDumpProgress(run, p);
    };
    Task<Outcome<>> dumping =
        vm->dumpDatabase(schema, objects, DatabaseDumpOptions{true, true, true, true}, path, onProgress);
    const Outcome<> dumped = co_await dumping;
    endDump();
    if (!vm)
        co_return;
    if (!dumped.ok())
        showDumpError(dumped.error);
    else
        vm->setStatusMessage(QStringLiteral("Dumped ") + schema + QStringLiteral(" to ") + QFileInfo(path).fileName());
}

quint64 SidebarView::beginDump(const QString &subject)
{
    ++m_runningDumps;
    const quint64 run = ++m_lastDumpRun;
    m_dumpLabel->setText(QStringLiteral("Dumping ") + subject + ellipsis);
    m_dumpBar->setRange(0, 0);
    m_dumpRow->show();
    return run;
}

void SidebarView::showDumpProgress(quint64 run, const DatabaseDumpProgress &progress)
{
    // With several dumps at once, the bar follows the one started last.
    if (run != m_lastDumpRun || m_runningDumps == 0)
        return;
    if (!progress.detail.isEmpty())
        m_dumpLabel->setText(progress.detail);
    if (progress.totalObjects > 0) {
        m_dumpBar->setRange(0, progress.totalObjects);
        m_dumpBar->setValue(std::clamp(progress.completedObjects, 0, progress.totalObjects));
    }
}

void SidebarView::endDump()
{
    m_runningDumps = std::max(0, m_runningDumps - 1);
    if (m_runningDumps == 0)
        m_dumpRow->hide();
}

void SidebarView::showDumpError(const QString &message)
{
    const Prompter::Question question{QStringLiteral("Dump Failed"),
                                      message,
                                      {{QStringLiteral("OK"), Prompter::Button::Role::cancel}}};
    Prompter::current().ask(this, question);
}
