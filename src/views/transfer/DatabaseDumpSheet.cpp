/*
 * Drives an SQL export from choice to written file. The listing, one flag per listed object and an
 * id index are rebuilt together by each load that is still current; the list model holds which
 * positions are visible, and selection, counts and export go through those positions. Changes to
 * state end in refresh(), which derives the widgets from the members. Loading and exporting are
 * coroutines with run numbers, so a late listing or progress report from an earlier run is
 * dropped. While an export runs, toggles and selection calls return without effect.
 */
#include "views/transfer/DatabaseDumpSheet.h"

#include "views/common/AccessibleValue.h"
#include "views/common/PlainTexts.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/Colors.h"
#include "views/common/DumpFileChoice.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/transfer/TransferCard.h"
#include "views/transfer/TransferSheetParts.h"
#include "views/transfer/DumpObjectListModel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using TransferSheetParts::label;

namespace {

// A row: the check box and name as the style draws them, and the kind badge at the trailing
// edge in a faint capsule.
class DumpObjectDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString badge = index.data(DumpObjectListModel::kindTitleRole).toString();
        QFont badgeFont = option.font;
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(badgeFont);
        // The 14 pixels leave 7 on each side of the text. A badge text 30 wide makes a capsule of
        // 44: the row gives up 64, the capsule ends 12 before the right edge, and 8 stay free
        // between name and badge.
        const int badgeWidth = metrics.horizontalAdvance(badge) + 14;
        const int badgeHeight = metrics.height() + 8;

        QStyleOptionViewItem rowOption(option);
        // Only the copy is narrowed, so the style lays out the name short of the badge while the
        // capsule is still placed from the full rectangle.
        rowOption.rect.adjust(0, 0, -(badgeWidth + 20), 0);
        QStyledItemDelegate::paint(painter, rowOption, index);

        // The view hands the same painter to the next row, so pen, font and render hint must be
        // put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF capsule(option.rect.right() - 12 - badgeWidth,
                             option.rect.center().y() - badgeHeight / 2.0, badgeWidth, badgeHeight);
        QPainterPath path;
        // A radius of half the height turns both ends into half circles.
        path.addRoundedRect(capsule, badgeHeight / 2.0, badgeHeight / 2.0);
        const QColor secondary = option.palette.color(QPalette::PlaceholderText);
        painter->fillPath(path, withAlpha(secondary, 0.12));
        painter->setPen(secondary);
        painter->setFont(badgeFont);
        painter->drawText(capsule, Qt::AlignCenter, badge);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Text lower than 20 pixels counts as 20 before the padding is added: a hint of 17 gives a
        // row of 36, one of 24 gives 40.
        size.setHeight(std::max(size.height(), 20) + 16);
        return size;
    }
};

// Adds one line of title and value to the column and returns only the value label, since the title
// stays as it is and refresh() rewrites the value.
QLabel *statusRow(QVBoxLayout *column, const QString &name, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel *title = label(name, parent, 11);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    // The same width for each title makes the values of the rows start at one left edge.
    title->setFixedWidth(60);
    QLabel *value = label(QString(), parent, 11, true);
    AccessibleValue::titleLabel(value, title);
    row->addWidget(title);
    row->addWidget(value);
    row->addStretch(1);
    column->addLayout(row);
    return value;
}

QCheckBox *toggle(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(PlainTexts::buttonText(text), parent);
    // The accessible name takes the text as passed in, whatever buttonText() makes of it for
    // display.
    box->setAccessibleName(text);
    box->setChecked(true);
    return box;
}

} // namespace

DatabaseDumpSheet::DatabaseDumpSheet(AppViewModel &vm, QWidget *parent) : TransferSheet(parent), m_vm(&vm)
{
    setObjectName(QStringLiteral("databaseDumpSheet"));
    QVBoxLayout *cards = buildFrame(QStringLiteral("Export SQL"),
                                    QStringLiteral("Export schema and data from the open SQLite file."), 700, 660);

    // Status
    auto *statusCard = new TransferCard(QStringLiteral("Status"), QStringLiteral("Current export scope and progress."), this);
    auto *statusBlock = new QWidget(statusCard);
    // The fixed height keeps the cards below in place when the progress block and the status line
    // take turns.
    statusBlock->setFixedHeight(118);
    auto *statusColumn = new QVBoxLayout(statusBlock);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(12);
    m_objectCount = statusRow(statusColumn, QStringLiteral("Objects"), statusBlock);
    m_mode = statusRow(statusColumn, QStringLiteral("Mode"), statusBlock);
    // Shares its place with m_status: refresh() shows exactly one of the two.
    m_progressBlock = new QWidget(statusBlock);
    auto *progressColumn = new QVBoxLayout(m_progressBlock);
    progressColumn->setContentsMargins(0, 2, 0, 0);
    progressColumn->setSpacing(8);
    m_progress = TransferSheetParts::progressBar(m_progressBlock, QStringLiteral("Export progress"));
    auto *progressLine = new QHBoxLayout;
    m_progressDetail = label(QString(), m_progressBlock, 11);
    m_progressCount = label(QString(), m_progressBlock, 11);
    progressLine->addWidget(m_progressDetail, 1);
    progressLine->addSpacing(8);
    progressLine->addWidget(m_progressCount);
    progressColumn->addWidget(m_progress);
    progressColumn->addLayout(progressLine);
    statusColumn->addWidget(m_progressBlock);
    m_status = new StatusLine(statusBlock);
    statusColumn->addWidget(m_status);
    statusColumn->addStretch(1);
    statusCard->body()->addWidget(statusBlock);
    cards->addWidget(statusCard);

    // Dump Options
    auto *optionsCard = new TransferCard(QStringLiteral("Dump Options"),
                                         QStringLiteral("Decide which schema objects and data should be included."), this);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(12);
    m_createToggle = toggle(QStringLiteral("Include CREATE statements"), optionsCard);
    m_dataToggle = toggle(QStringLiteral("Include table data"), optionsCard);
    m_viewsToggle = toggle(QStringLiteral("Include views"), optionsCard);
    m_triggersToggle = toggle(QStringLiteral("Include triggers"), optionsCard);
    grid->addWidget(m_createToggle, 0, 0);
    grid->addWidget(m_dataToggle, 0, 1);
    grid->addWidget(m_viewsToggle, 1, 0);
    grid->addWidget(m_triggersToggle, 1, 1);
    optionsCard->body()->addLayout(grid);
    cards->addWidget(optionsCard);

    // Tables and Views
    auto *objectsCard = new TransferCard(QStringLiteral("Tables and Views"),
                                         QStringLiteral("Pick the objects that should be included in the dump file."), this);
    auto *countLine = new QHBoxLayout;
    m_selectionCount = label(QString(), objectsCard, 11);
    m_selectAll = SheetParts::button(QStringLiteral("Select All"), objectsCard);
    m_selectAll->setFlat(true);
    countLine->addWidget(m_selectionCount);
    countLine->addStretch(1);
    countLine->addWidget(m_selectAll);
    objectsCard->body()->addLayout(countLine);
    m_model = new DumpObjectListModel(m_available, m_chosen, this);
    m_list = new QListView(objectsCard);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DumpObjectDelegate(m_list));
    // Lets the view measure one row and use that size for the rest, so a long schema lays out
    // quickly. It holds only while the delegate gives each row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFixedHeight(220);
    m_list->setSpacing(2);
    // The check boxes are the selection here; a highlighted row would look like a second,
    // different choice.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setAccessibleName(QStringLiteral("Tables and Views"));
    m_emptyList = label(QString(), objectsCard, 11);
    m_emptyList->setContentsMargins(12, 12, 12, 12);
    m_emptyList->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As high as the list it stands in for, so the card keeps its size when no object is visible.
    m_emptyList->setFixedHeight(220);
    objectsCard->body()->addWidget(m_list);
    objectsCard->body()->addWidget(m_emptyList);
    cards->addWidget(objectsCard);

    setFooterNote(QStringLiteral("The export writes SQLite-compatible SQL directly from the open database."));
    m_cancelButton = SheetParts::button(QStringLiteral("Cancel"), this);
    m_exportButton = SheetParts::button(QStringLiteral("Export\u2026"), this);
    footer()->addWidget(m_cancelButton);
    footer()->addWidget(m_exportButton);

    // Connected after toggle() has checked the boxes, so building the sheet does not run
    // optionsChanged().
    for (QCheckBox *box : {m_createToggle, m_dataToggle, m_viewsToggle, m_triggersToggle})
        connect(box, &QCheckBox::toggled, this, &DatabaseDumpSheet::optionsChanged);
    connect(m_selectAll, &QPushButton::clicked, this, &DatabaseDumpSheet::toggleAllVisibleObjects);
    // The model reports a position in m_available, not a visible row. The range check drops a
    // position that the current listing does not have.
    connect(m_model, &DumpObjectListModel::objectToggled, this, [this](int position, bool selected) {
        if (position >= 0 && position < m_available.size())
            setObjectSelected(m_available.at(position), selected);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &DatabaseDumpSheet::reject);
    connect(m_exportButton, &QPushButton::clicked, this, &DatabaseDumpSheet::exportDump);
    // The signal may come without a change of schema; schemaMaybeChanged() compares names before
    // it loads again.
    connect(&vm, &AppViewModel::connectionChanged, this, &DatabaseDumpSheet::schemaMaybeChanged);

    refresh();
    // The first load starts from the event loop. Started here, a listing that the worker
    // answers before the coroutine first waits ends at once, and its objectsLoaded would go out
    // before whoever builds the sheet could connect to it. A schema change seen meanwhile has
    // loaded already.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The sheet is the context of the queued call, so the call is dropped if the sheet is
            // destroyed first.
            if (m_loadRun == 0 && m_vm)
                loadObjects();
        },
        Qt::QueuedConnection);
}

DatabaseDumpSheet::~DatabaseDumpSheet() = default;

QString DatabaseDumpSheet::schema() const
{
    // The fallback also covers a view model that has been destroyed, since m_vm then reads as
    // null.
    return m_vm ? m_vm->selectedDatabase().value_or(QStringLiteral("main")) : QStringLiteral("main");
}

QList<DatabaseDumpObject> DatabaseDumpSheet::selectedObjects() const
{
    // The result follows the order of the visible positions. A hidden view keeps its flag but is
    // left out here, and so out of the dump.
    QList<DatabaseDumpObject> selected;
    for (int position : m_model->visiblePositions()) {
        if (m_chosen[std::size_t(position)])
            selected.append(m_available.at(position));
    }
    return selected;
}

qsizetype DatabaseDumpSheet::selectedVisibleCount() const
{
    // With nothing hidden the running count is the answer and no flags are walked, which matters
    // because refresh() asks more than once. Otherwise the visible flags are counted: five chosen
    // objects of which two are hidden views give 3, though m_chosenCount is 5.
    const QList<int> &visible = m_model->visiblePositions();
    if (visible.size() == m_available.size())
        return m_chosenCount;
    qsizetype count = 0;
    for (int position : visible)
        count += m_chosen[std::size_t(position)] ? 1 : 0;
    return count;
}

bool DatabaseDumpSheet::allVisibleObjectsSelected() const
{
    // An empty list does not count as fully selected; without the first test, 0 == 0 would make
    // the button read "Clear All".
    const qsizetype visible = m_model->visiblePositions().size();
    return visible > 0 && selectedVisibleCount() == visible;
}

void DatabaseDumpSheet::choose(int position, bool chosen)
{
    // The position is not checked here, so callers must pass one that lies within the current
    // listing.
    char &flag = m_chosen[std::size_t(position)];
    // Setting a flag to the value it has must not touch the count: choosing the same object twice
    // would otherwise add 2 to m_chosenCount.
    if (bool(flag) == chosen)
        return;
    flag = chosen ? 1 : 0;
    m_chosenCount += chosen ? 1 : -1;
}

void DatabaseDumpSheet::showVisibleObjects()
{
    // Views can be listed only when CREATE statements are written as well. For a table, a view and
    // a table, the positions are 0, 1, 2 with views shown and 0, 2 without.
    const bool viewsShown = m_options.includeCreateStatements && m_options.includeViews;
    QList<int> positions;
    positions.reserve(m_available.size());
    for (int i = 0; i < m_available.size(); ++i) {
        if (viewsShown || m_available.at(i).kind == DatabaseDumpObject::Kind::table)
            positions.append(i);
    }
    m_model->setVisiblePositions(positions);
}

QString DatabaseDumpSheet::modeSummary() const
{
    if (m_options.includeCreateStatements && m_options.includeData)
        return QStringLiteral("Schema + Data");
    if (m_options.includeCreateStatements)
        return QStringLiteral("Schema Only");
    if (m_options.includeData)
        return QStringLiteral("Data Only");
    return QStringLiteral("Invalid");
}

void DatabaseDumpSheet::toggleAllVisibleObjects()
{
    if (m_isExporting)
        return;
    // Decided once before the loop, because each choose() can change the answer. With 3 of 5
    // visible objects chosen all 5 become chosen; with 5 of 5 all are cleared. Hidden objects keep
    // their flags.
    const bool clear = allVisibleObjectsSelected();
    for (int position : m_model->visiblePositions())
        choose(position, !clear);
    // One notice after the loop covers the whole change, rather than one for each object.
    m_model->selectionChanged();
    refresh();
}

void DatabaseDumpSheet::setObjectSelected(const DatabaseDumpObject &object, bool selected)
{
    if (m_isExporting)
        return;
    // Looked up by id, so an object taken from an earlier listing still finds its present
    // position, and one no longer listed is ignored.
    const auto found = m_positionByID.constFind(object.id());
    if (found == m_positionByID.cend())
        return;
    choose(*found, selected);
    m_model->selectionChanged();
    refresh();
}

void DatabaseDumpSheet::optionsChanged()
{
    if (m_isExporting)
        return;
    // Taken before the options are overwritten, so the rows are rebuilt only when views appear or
    // disappear. Toggling table data, for example, leaves the list alone.
    const bool viewsShownBefore = m_options.includeCreateStatements && m_options.includeViews;
    m_options.includeCreateStatements = m_createToggle->isChecked();
    m_options.includeData = m_dataToggle->isChecked();
    m_options.includeViews = m_viewsToggle->isChecked();
    m_options.includeTriggers = m_triggersToggle->isChecked();
    if (viewsShownBefore != (m_options.includeCreateStatements && m_options.includeViews))
        showVisibleObjects();
    refresh();
}

void DatabaseDumpSheet::schemaMaybeChanged()
{
    // m_loadedSchema is set when a load starts, not when it ends, so repeated signals during a
    // load do not start another for the same schema.
    if (schema() != m_loadedSchema)
        loadObjects();
}

Task<> DatabaseDumpSheet::loadObjects()
{
    // If the schema changes during the wait, the newer load raises m_loadRun, say from 1 to 2. The
    // older one, holding 1, then returns without touching the lists or emitting objectsLoaded.
    const quint64 run = ++m_loadRun;
    const QString database = schema();
    m_loadedSchema = database;
    m_errorMessage.reset();
    refresh();
    Task<Outcome<QList<DatabaseDumpObject>>> listing = m_vm->transfer().loadDumpObjects(database);
    const Outcome<QList<DatabaseDumpObject>> loaded = co_await listing;
    // Only the load of the schema shown now applies its result.
    if (run != m_loadRun)
        co_return;
    // Taken over on failure too, so the flags, the count and the index below are rebuilt to match
    // the list in either case.
    m_available = loaded.value;
    if (!loaded.ok())
        m_errorMessage = loaded.error;
    // Every listed object starts chosen, hidden views included.
    m_chosen.assign(std::size_t(m_available.size()), 1);
    m_chosenCount = m_available.size();
    m_positionByID.clear();
    m_positionByID.reserve(m_available.size());
    // Ids are expected to be unique: for a repeated id the later position would replace the
    // earlier one.
    for (int i = 0; i < m_available.size(); ++i)
        m_positionByID.insert(m_available.at(i).id(), i);
    // Comes after the list and its flags have the same length, because the visible positions index
    // both.
    showVisibleObjects();
    refresh();
    emit objectsLoaded();
}

void DatabaseDumpSheet::exportDump()
{
    if (m_isExporting || !m_vm)
        return;
    // Cleared first, so that m_errorMessage being set after the checks means that this attempt
    // failed them.
    m_errorMessage.reset();
    const QList<DatabaseDumpObject> objects = selectedObjects();
    // refresh() disables the button in these cases, but exportDump() is public and can be called
    // without it, so the checks are made here as well.
    if (!m_options.includeCreateStatements && !m_options.includeData)
        m_errorMessage = QStringLiteral("Choose at least schema or data to export.");
    else if (objects.isEmpty())
        m_errorMessage = QStringLiteral("Choose at least one table or view to export.");
    if (m_errorMessage) {
        refresh();
        return;
    }

    // Schema and objects are read before the file panel opens, so the dump covers what was chosen
    // when the export was asked for.
    const QString database = schema();
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Export SQL");
    panel.suggestedName = DumpFileChoice::safeFileNamePart(database) + QStringLiteral(".sql");
    panel.nameFilters = {QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*)")};
    panel.defaultSuffix = QStringLiteral("sql");
    const DumpFileChoice::Outcome chosen = DumpFileChoice::choose(this, panel, m_vm->currentConnectionConfig());
    if (chosen.refusal)
        m_errorMessage = chosen.refusal;
    // Without a path nothing is written and the choices stay; a refusal, if there was one, appears
    // as the error.
    if (!chosen.path) {
        refresh();
        return;
    }

    // The dependent options are switched off in a copy. With CREATE statements off and triggers
    // on, the dump gets no triggers, yet m_options keeps the tick for when CREATE statements are
    // turned on again.
    DatabaseDumpOptions written = m_options;
    written.includeViews = m_options.includeViews && m_options.includeCreateStatements;
    written.includeTriggers = m_options.includeTriggers && m_options.includeCreateStatements;
    runExport(database, objects, written, *chosen.path);
}

// A member of the sheet: if the sheet is gone when the dump ends, this is dropped; the dump
// itself runs to its end on the service.
Task<> DatabaseDumpSheet::runExport(QString database, QList<DatabaseDumpObject> objects, DatabaseDumpOptions options,
                                    QString path)
{
    const quint64 run = ++m_exportRun;
    // Set before the first wait, so a second press of the button stops at the guard in
    // exportDump().
    m_isExporting = true;
    // A first progress value of our own lets the block show 0 of the chosen number before any
    // report arrives.
    m_exportProgress = DatabaseDumpProgress{QStringLiteral("Preparing export\u2026"), 0, int(objects.size()), std::nullopt};
    refresh();

    // Reports arrive later, one queued call each: only those of this run, while it runs and
    // while the sheet exists, are shown.
    const QPointer<DatabaseDumpSheet> self(this);
    const std::function<void(const DatabaseDumpProgress &)> onProgress = [self, run](const DatabaseDumpProgress &report) {
        if (self)
            self->showProgress(run, report);
    };
    Task<Outcome<>> dumping = m_vm->transfer().dumpDatabase(database, objects, options, path, onProgress);
    const Outcome<> dumped = co_await dumping;
    // Reset before refresh() and accept(): refresh() passes the flag to setHeldByRun(), so the
    // hold is lifted before the sheet closes. It also makes showProgress() drop reports still
    // queued.
    m_isExporting = false;
    m_exportProgress.reset();
    if (dumped.ok()) {
        // The view model may have gone during the wait, so it is tested again before use.
        if (m_vm)
            m_vm->setStatusMessage(QStringLiteral("Dumped ") + database + QStringLiteral(" to ")
                                   + QFileInfo(path).fileName());
        refresh();
        accept();
        co_return;
    }
    m_errorMessage = dumped.error;
    refresh();
}

void DatabaseDumpSheet::showProgress(quint64 run, const DatabaseDumpProgress &progress)
{
    // A report delivered after the end would otherwise fill m_exportProgress again, and one from
    // an earlier run would overwrite the counts of the present one.
    if (run != m_exportRun || !m_isExporting)
        return;
    m_exportProgress = progress;
    refresh();
}

// Rewrites the changeable widgets from the members, so callers change the state first and then
// call this. It may run at any time, also before the first listing, when all counts are 0.
void DatabaseDumpSheet::refresh()
{
    setHeldByRun(m_isExporting);
    const qsizetype selectedCount = selectedVisibleCount();
    const qsizetype visibleCount = m_model->visiblePositions().size();
    const bool viewsShown = m_options.includeCreateStatements && m_options.includeViews;

    m_createToggle->setEnabled(!m_isExporting);
    m_dataToggle->setEnabled(!m_isExporting);
    // Views and triggers need CREATE statements, so their boxes are greyed out without them; the
    // ticks themselves stay.
    m_viewsToggle->setEnabled(!m_isExporting && m_options.includeCreateStatements);
    m_triggersToggle->setEnabled(!m_isExporting && m_options.includeCreateStatements);
    m_list->setEnabled(!m_isExporting);
    m_selectAll->setText(allVisibleObjectsSelected() ? QStringLiteral("Clear All") : QStringLiteral("Select All"));
    m_selectAll->setEnabled(visibleCount > 0 && !m_isExporting);
    m_cancelButton->setEnabled(!m_isExporting);
    // Counts only visible objects: if hidden views are all that is chosen, there is nothing to
    // export.
    m_exportButton->setEnabled(!m_isExporting && (m_options.includeCreateStatements || m_options.includeData)
                               && selectedCount > 0);

    m_selectionCount->setText(QStringLiteral("%1 of %2 selected").arg(selectedCount).arg(visibleCount));
    // Exactly one of the list and the empty text is visible, as both conditions test the same
    // count.
    m_list->setVisible(visibleCount > 0);
    m_emptyList->setVisible(visibleCount == 0);
    m_emptyList->setText(viewsShown ? QStringLiteral("No tables or views found.")
                                    : QStringLiteral("No tables available with the current options."));

    m_objectCount->setText(QString::number(selectedCount));
    m_mode->setText(modeSummary());

    // An export in progress takes the place of whatever the status line would say, an error
    // included.
    const bool showProgressBlock = m_isExporting && m_exportProgress;
    m_progressBlock->setVisible(showProgressBlock);
    m_status->setVisible(!showProgressBlock);
    if (showProgressBlock) {
        const DatabaseDumpProgress &progress = *m_exportProgress;
        TransferSheetParts::showProgress(m_progress, progress.completedObjects, progress.totalObjects);
        m_progressDetail->setText(progress.detail);
        // The total is shown as at least 1, so a report with no objects reads "0/1" rather than
        // "0/0".
        m_progressCount->setText(
            QStringLiteral("%1/%2").arg(progress.completedObjects).arg(std::max(progress.totalObjects, 1)));
    } else if (m_errorMessage) {
        // An error outranks the hints below and stays through later toggles, until the next load
        // or export clears it.
        m_status->display(QStringLiteral("exclamationmark.triangle.fill"), *m_errorMessage, StatusLine::Tone::error);
    } else if (selectedCount > 0) {
        // The ending follows the count: "1 object", "3 objects". With neither schema nor data
        // chosen, the hint names that before it claims to be ready.
        if (m_options.includeCreateStatements || m_options.includeData)
            m_status->display(QStringLiteral("checkmark.circle"),
                              QStringLiteral("Ready to export %1 object%2.")
                                  .arg(selectedCount)
                                  .arg(selectedCount == 1 ? QString() : QStringLiteral("s")),
                              StatusLine::Tone::secondary);
        else
            m_status->display(QStringLiteral("info.circle"), QStringLiteral("Choose at least schema or data to export."),
                              StatusLine::Tone::secondary);
    } else {
        // Reached when no visible object is chosen, which includes an empty list and the time
        // before the first listing.
        m_status->display(QStringLiteral("info.circle"), QStringLiteral("Choose at least one table or view to export."),
                          StatusLine::Tone::secondary);
    }
}
