/*
 * Leads one CSV file through choosing, parsing on a worker thread, mapping onto the table's
 * columns and importing. chooseFile clears the previous outcome and starts a parse; showParsedFile
 * stores the analysis and has it mapped; startImport checks the state, and runImport hands the
 * document, the mapped targets and the options to the view model. The table's columns load
 * separately and may arrive before or after the parse, so readColumns maps a file that was waiting
 * for them. The helpers at the top turn clicks, keys and accessible selection into the same picker
 * request.
 */
#include "views/transfer/TableCSVImportSheet.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "views/common/AccessibleValue.h"
#include "views/common/BusyIndicator.h"
#include "views/common/ProgressPacer.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/transfer/TransferCard.h"
#include "views/transfer/TransferSheetParts.h"
#include "views/transfer/CSVMappingModel.h"
#include "views/transfer/CSVPreviewModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>

using TransferSheetParts::label;

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *made = label(text, parent, 12, true);
    QFont font = made->font();
    font.setWeight(QFont::Medium);
    made->setFont(font);
    return made;
}

// The model decides through its editable flag which target cells offer a picker. An invalid index
// has column -1 and no flags, so callers may pass the current index of an empty table.
bool opensPicker(const QModelIndex &cell)
{
    return cell.column() == CSVMappingModel::targetColumn && cell.flags().testFlag(Qt::ItemIsEditable);
}

// The mapping table. F2, Space and Alt+Down (or Alt+Up, as a combo box has it) on a target cell
// open its picker instead of editing in place or moving the cursor.
//
// A screen reader's one action on a table cell selects it; no gesture of the user's selects
// anything here, so a target cell selected that way is a request for its picker, which opens
// while the selection is dropped again.
class MappingTable : public QTableView {
public:
    MappingTable(std::function<void(const QModelIndex &)> openPicker, QWidget *parent)
        : QTableView(parent), m_openPicker(std::move(openPicker))
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        // Tab leaves the table for the next control; the arrow keys move between its cells.
        setTabKeyNavigation(false);
    }

    // The base call gives the view a new selection model, so the connection has to be made after
    // it and again for each model set.
    void setModel(QAbstractItemModel *model) override
    {
        QTableView::setModel(model);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &selected) {
            // The cells are copied out before the selection is cleared. Clearing emits
            // selectionChanged once more, this time with nothing newly selected, so the nested
            // call finds no cell and opens nothing. Dropping the selection also lets the same cell
            // be selected, and its picker requested, a second time.
            const QModelIndexList cells = selected.indexes();
            selectionModel()->clearSelection();
            if (cells.size() == 1 && opensPicker(cells.first()))
                m_openPicker(cells.first());
        });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space counts only without modifiers, while the arrows need Alt; a plain Up or Down still
        // moves the cursor.
        const bool pickerKey = event->key() == Qt::Key_F2
                               || (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
                               || ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
                                   && event->modifiers().testFlag(Qt::AltModifier));
        const QModelIndex cell = currentIndex();
        // On a cell without a picker the same keys fall through to the table's usual handling.
        if (pickerKey && opensPicker(cell)) {
            m_openPicker(cell);
            return;
        }
        QTableView::keyPressEvent(event);
    }

    // Clicks and keys move the cursor and never select; only the accessible action does.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &, const QEvent *) const override
    {
        return QItemSelectionModel::NoUpdate;
    }

private:
    std::function<void(const QModelIndex &)> m_openPicker;
};

// A target cell opens a list of choices, so it wears the arrow of a drop-down to say so.
class TargetCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // An editable cell is drawn in three passes: the empty cell at full width, the text in a
    // narrower rectangle, then the arrow in the strip left free. Drawing the text in the first
    // pass would let a long name run under the arrow.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.flags().testFlag(Qt::ItemIsEditable)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        constexpr int arrowWidth = 18;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The cell's background and focus frame span the arrow too; only the text stops short of it.
        QStyleOptionViewItem cell = option;
        // Fills the option from the model, the text included, so the text can be cleared only
        // after this call.
        initStyleOption(&cell, index);
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionViewItem text = option;
        initStyleOption(&text, index);
        text.rect.setRight(option.rect.right() - arrowWidth);
        // The first pass has already drawn focus, hover and background. Leaving them on here would
        // draw them again at the narrower width, with a visible edge before the arrow.
        text.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
        text.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
        QStyleOption arrow;
        arrow.initFrom(widget);
        // For a cell whose right edge is at 259, the text ends at 241 and the arrow's rectangle
        // covers 241 to 252, which leaves a small gap before the cell's edge.
        arrow.rect = QRect(option.rect.right() - arrowWidth, option.rect.top(), arrowWidth - 6, option.rect.height());
        arrow.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
    }
};

} // namespace

TableCSVImportSheet::TableCSVImportSheet(AppViewModel &vm, SidebarItem table, QWidget *parent)
    : TransferSheet(parent), m_vm(&vm), m_table(std::move(table))
{
    setObjectName(QStringLiteral("tableCSVImportSheet"));
    m_statusPacer = new ProgressPacer(this);
    QVBoxLayout *cards = buildFrame(QStringLiteral("Import CSV"),
                                    QStringLiteral("Map a CSV file into `") + m_table.database + QLatin1Char('.')
                                        + m_table.name + QStringLiteral("` and import it in batches."),
                                    920, 690);
    m_autoMapButton = SheetParts::button(QStringLiteral("Auto Map"), headerBar());
    headerBar()->layout()->addWidget(m_autoMapButton);

    // CSV File
    auto *fileCard = new TransferCard(QStringLiteral("CSV File"),
                                      QStringLiteral("Choose a CSV file and preview how it maps into the selected table."),
                                      this);
    const TransferSheetParts::FileRow fileRow = TransferSheetParts::fileRow(fileCard, 12);
    m_fileName = fileRow.name;
    m_filePath = fileRow.path;
    m_fileButton = fileRow.button;
    auto *parsing = new BusyIndicator(16, fileCard);
    parsing->setAccessibleName(QStringLiteral("Parsing"));
    m_parsingIndicator = parsing;
    fileRow.row->insertWidget(1, parsing);
    cards->addWidget(fileCard);

    // Import Options beside Import Status
    auto *pair = new QHBoxLayout;
    pair->setSpacing(20);
    auto *optionsCard = new TransferCard(QStringLiteral("Import Options"),
                                         QStringLiteral("Control how the CSV is interpreted before rows are inserted."), this);
    m_headerToggle = new QCheckBox(QStringLiteral("First row contains column names"), optionsCard);
    m_nullToggle = new QCheckBox(QStringLiteral("Treat empty fields as NULL for nullable columns"), optionsCard);
    m_trimToggle = new QCheckBox(QStringLiteral("Trim surrounding whitespace"), optionsCard);
    // The boxes take their values from m_options before their signals are connected further down,
    // so filling them in does not run the handlers.
    m_headerToggle->setChecked(m_options.firstRowIsHeader);
    m_nullToggle->setChecked(m_options.treatEmptyFieldsAsNull);
    m_trimToggle->setChecked(m_options.trimWhitespace);
    optionsCard->body()->addWidget(m_headerToggle);
    optionsCard->body()->addWidget(m_nullToggle);
    optionsCard->body()->addWidget(m_trimToggle);
    QLabel *duplicateHeading = heading(QStringLiteral("Duplicate Rows"), optionsCard);
    m_duplicatePicker = new QComboBox(optionsCard);
    // Items are added in the order of allCases, and the index handler below relies on that order
    // to turn an index back into a case.
    for (CSVImportDuplicateHandling handling : allCases<CSVImportDuplicateHandling>())
        m_duplicatePicker->addItem(rawValue(handling));
    AccessibleValue::titleComboBox(m_duplicatePicker, QStringLiteral("Duplicate Rows"));
    duplicateHeading->setBuddy(m_duplicatePicker);
    m_duplicateDescription = label(QString(), optionsCard, 12);
    m_duplicateDescription->setWordWrap(true);
    optionsCard->body()->addWidget(duplicateHeading);
    optionsCard->body()->addWidget(m_duplicatePicker);
    optionsCard->body()->addWidget(m_duplicateDescription);
    auto *batchRow = new QHBoxLayout;
    batchRow->setSpacing(12);
    QLabel *batchHeading = heading(QStringLiteral("Batch Size"), optionsCard);
    m_batchSize = new QSpinBox(optionsCard);
    // The arrows step by 25, but a typed value such as 40 is accepted too; the spin box keeps the
    // number between 25 and 1000.
    m_batchSize->setRange(25, 1000);
    m_batchSize->setSingleStep(25);
    m_batchSize->setValue(m_options.batchSize);
    m_batchSize->setSuffix(QStringLiteral(" rows"));
    batchHeading->setBuddy(m_batchSize);
    m_batchSize->setAccessibleName(QStringLiteral("Batch Size"));
    batchRow->addWidget(batchHeading);
    batchRow->addWidget(m_batchSize);
    batchRow->addStretch(1);
    optionsCard->body()->addLayout(batchRow);
    pair->addWidget(optionsCard, 1);

    auto *statusCard = new TransferCard(
        QStringLiteral("Import Status"),
        QStringLiteral("The importer inserts rows in batches and refreshes the table when it finishes."), this);
    auto *statusBody = new QWidget(statusCard);
    // Reserves height for the status lines, so the card does not shrink to nothing while few of
    // them are shown.
    statusBody->setMinimumHeight(108);
    auto *statusColumn = new QVBoxLayout(statusBody);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(10);
    m_progress = TransferSheetParts::progressBar(statusBody, QStringLiteral("Import progress"));
    statusColumn->addWidget(m_progress);
    // The lines are made once and kept in order in m_statusLines, so a later status only has to
    // fill them rather than build widgets.
    for (int i = 0; i < 3; ++i) {
        auto *line = new StatusLine(statusBody);
        m_statusLines.append(line);
        statusColumn->addWidget(line);
    }
    statusColumn->addStretch(1);
    statusCard->body()->addWidget(statusBody);
    pair->addWidget(statusCard, 1);
    cards->addLayout(pair);

    // Import Warnings
    auto *warnings = new TransferCard(
        QStringLiteral("Import Warnings"),
        QStringLiteral("These items will not block the import, but they are worth checking first."), this);
    // Five labels are made up front and start out empty, which bounds how many warnings can have a
    // label of their own.
    for (int i = 0; i < 5; ++i) {
        QLabel *warning = label(QString(), warnings, 12, true);
        warning->setWordWrap(true);
        QPalette colours = warning->palette();
        colours.setColor(QPalette::WindowText, QColor::fromRgbF(0.58f, 0.33f, 0.06f));
        warning->setPalette(colours);
        warning->setForegroundRole(QPalette::WindowText);
        m_warningLabels.append(warning);
        warnings->body()->addWidget(warning);
    }
    m_warningsCard = warnings;
    cards->addWidget(warnings);

    // Column Mapping
    auto *mappingCard = new TransferCard(QStringLiteral("Column Mapping"),
                                         QStringLiteral("Choose which table column each CSV column should populate. "
                                                        "Leave any source column unmapped to skip it."),
                                         this);
    m_mappingEmpty = label(QStringLiteral("No CSV columns loaded yet."), mappingCard, 12);
    m_mappingEmpty->setContentsMargins(12, 14, 12, 14);
    m_mappingModel = new CSVMappingModel(this);
    m_mappingView = new MappingTable([this](const QModelIndex &cell) { openTargetPicker(cell); }, mappingCard);
    m_mappingView->setModel(m_mappingModel);
    m_mappingView->setItemDelegateForColumn(CSVMappingModel::targetColumn, new TargetCellDelegate(m_mappingView));
    // In-place editing is switched off because a target is chosen in the picker, which the click
    // handler and MappingTable open themselves.
    m_mappingView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mappingView->setWordWrap(false);
    m_mappingView->setTextElideMode(Qt::ElideRight);
    m_mappingView->verticalHeader()->setVisible(false);
    m_mappingView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_mappingView->verticalHeader()->setDefaultSectionSize(64);
    m_mappingView->horizontalHeader()->setSectionResizeMode(CSVMappingModel::sourceColumn, QHeaderView::Stretch);
    m_mappingView->horizontalHeader()->setSectionResizeMode(CSVMappingModel::targetColumn, QHeaderView::Fixed);
    m_mappingView->horizontalHeader()->resizeSection(CSVMappingModel::targetColumn, 260);
    m_mappingView->setAccessibleName(QStringLiteral("Column Mapping"));
    connect(m_mappingModel, &CSVMappingModel::targetChosen, this, &TableCSVImportSheet::setTarget);
    // A click never changes the selection in MappingTable, so the mouse needs this path of its own
    // to the picker.
    connect(m_mappingView, &QAbstractItemView::clicked, this, [this](const QModelIndex &cell) {
        if (opensPicker(cell))
            openTargetPicker(cell);
    });
    mappingCard->body()->addWidget(m_mappingEmpty);
    mappingCard->body()->addWidget(m_mappingView);
    cards->addWidget(mappingCard);

    // Preview
    auto *previewCard = new TransferCard(
        QStringLiteral("Preview"),
        QStringLiteral("Inspect the first few rows that will be imported with the current header setting."), this);
    m_previewEmpty = label(QStringLiteral("No preview rows available yet."), previewCard, 12);
    m_previewEmpty->setContentsMargins(12, 14, 12, 14);
    m_previewModel = new CSVPreviewModel(this);
    m_preview = new QTableView(previewCard);
    m_preview->setModel(m_previewModel);
    m_preview->setFixedHeight(248);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setTabKeyNavigation(false);
    m_preview->setWordWrap(false);
    m_preview->setTextElideMode(Qt::ElideRight);
    m_preview->horizontalHeader()->setDefaultSectionSize(194);
    m_preview->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_preview->horizontalHeader()->setMinimumHeight(48);
    m_preview->verticalHeader()->setVisible(false);
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    previewCard->body()->addWidget(m_previewEmpty);
    previewCard->body()->addWidget(m_preview);
    cards->addWidget(previewCard);
    cards->addStretch(1);

    // Footer
    m_footerTarget = footerNote();
    m_footerTarget->setText(QStringLiteral("Target table: %1.%2").arg(m_table.database, m_table.name));
    m_cancelButton = SheetParts::button(QStringLiteral("Cancel"), this);
    m_importButton = SheetParts::button(QStringLiteral("Import"), this);
    footer()->addWidget(m_cancelButton);
    footer()->addWidget(m_importButton);
    auto *importShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    auto *importShortcutEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    for (QShortcut *shortcut : {importShortcut, importShortcutEnter}) {
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Going through the button gives the shortcut the same conditions as a click: while
            // Import is disabled, the keys do nothing.
            if (m_importButton->isEnabled())
                m_importButton->click();
        });
    }

    connect(m_autoMapButton, &QPushButton::clicked, this, &TableCSVImportSheet::autoMap);
    connect(m_fileButton, &QPushButton::clicked, this, &TableCSVImportSheet::chooseFile);
    connect(m_headerToggle, &QCheckBox::toggled, this, &TableCSVImportSheet::setFirstRowIsHeader);
    // This option and the trim option are only stored here; runImport passes them on with the rest
    // of m_options.
    connect(m_nullToggle, &QCheckBox::toggled, this, [this](bool on) { m_options.treatEmptyFieldsAsNull = on; });
    connect(m_trimToggle, &QCheckBox::toggled, this, [this](bool on) { m_options.trimWhitespace = on; });
    connect(m_duplicatePicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QList<CSVImportDuplicateHandling> cases = allCases<CSVImportDuplicateHandling>();
        // A combo box reports index -1 when it has no current item; the stored choice is then left
        // as it was.
        if (index >= 0 && index < cases.size())
            m_options.duplicateHandling = cases.at(index);
        refreshStatus();
    });
    connect(m_batchSize, &QSpinBox::valueChanged, this, [this](int value) { m_options.batchSize = value; });
    connect(m_cancelButton, &QPushButton::clicked, this, &TableCSVImportSheet::reject);
    connect(m_importButton, &QPushButton::clicked, this, &TableCSVImportSheet::startImport);
    connect(&vm.transfer(), &TransferModel::progressChanged, this, &TableCSVImportSheet::refreshControls);
    // Both signals lead to readColumns, which compares before it acts, so being called twice for
    // one change does no extra work.
    connect(&vm.structure(), &StructureModel::editableMetadataChanged, this, &TableCSVImportSheet::readColumns);
    connect(&vm.structure(), &StructureModel::structureChanged, this, &TableCSVImportSheet::readColumns);

    // The columns already known are shown at once, and loadColumns then asks for the full
    // metadata. The first refresh therefore does not depend on that read finishing.
    m_columns = vm.transfer().csvImportTargetColumns(m_table);
    refresh();
    loadColumns();
}

TableCSVImportSheet::~TableCSVImportSheet() = default;

QString TableCSVImportSheet::shownText(const QString &text) const
{
    // Length is counted in UTF-16 units. A text of exactly the limit is returned whole, and a
    // longer one is cut without an ellipsis.
    return text.size() > shownTextLimit ? text.left(shownTextLimit) : text;
}

// ---- Columns of the table ----

Task<> TableCSVImportSheet::loadColumns()
{
    // The task is kept in a local variable, so it lives in the coroutine's frame for as long as
    // the wait lasts.
    Task<Outcome<>> loading = m_vm->structure().ensureEditableMetadata(m_table);
    const Outcome<> loaded = co_await loading;
    // The sheet still offers what is known; a read that failed says why, as the import would.
    const bool failed = loaded.kind == OutcomeKind::failed;
    if (failed)
        m_errorMessage = loaded.error;
    readColumns();
    // readColumns refreshes only when the columns differ, so after a failed read with the same
    // columns the error would not appear without this call.
    if (failed)
        refresh();
}

void TableCSVImportSheet::readColumns()
{
    // m_vm is a QPointer and turns null when the view model is destroyed; a late signal or a
    // finished wait then ends here.
    if (!m_vm)
        return;
    const QList<ColumnInfo> columns = m_vm->transfer().csvImportTargetColumns(m_table);
    // The structure signals can also arrive when these columns have not changed. Returning early
    // leaves the mapping and the view undisturbed.
    if (fieldNames(columns) == fieldNames(m_columns) && columns.size() == m_columns.size())
        return;
    // Has to be read before m_columns is replaced, since afterwards the list no longer tells
    // whether this is the first arrival.
    const bool firstColumns = m_columns.isEmpty();
    m_columns = columns;
    // A file parsed before the columns were known is mapped once they are.
    if (firstColumns && m_analysis && m_mappings.isEmpty())
        autoMap();
    refresh();
}

// ---- The file and the import ----

void TableCSVImportSheet::chooseFile()
{
    // A new file during an import would replace the analysis in use, and a second parse would
    // compete with the first.
    if (m_isParsing || m_running)
        return;
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Import CSV");
    panel.nameFilters = {QStringLiteral("CSV files (*.csv *.tsv *.txt)"), QStringLiteral("All files (*)")};
    const std::optional<QString> chosen = Prompter::current().chooseFileToOpen(this, panel);
    // Cancelling the panel leaves the earlier file, its analysis and any message as they were.
    if (!chosen || chosen->isEmpty())
        return;
    m_selectedFile = *chosen;
    // The old analysis goes before the new parse begins; otherwise the previous file's rows could
    // be imported under the new file's name.
    m_analysis.reset();
    m_errorMessage.reset();
    m_latestResult.reset();
    // Set before refresh, so that the controls are brought up to date with the parse already
    // counted as running.
    m_isParsing = true;
    refresh();
    parseSelectedFile(*chosen);
}

// A member of the sheet: closing the sheet drops this wait, and the parse's result with it.
Task<> TableCSVImportSheet::parseSelectedFile(QString path)
{
    // Each parse remembers its own number. If parse 4 is still running when showParsedFile is
    // called directly, the counter becomes 5, and the result of parse 4 is dropped when it
    // arrives.
    const quint64 run = ++m_parseRun;
    // The path is captured by value because the lambda runs on another thread and must not depend
    // on this coroutine's frame, which may be gone first.
    QFuture<CSVImportAnalysis> parsing = QtConcurrent::run([path] { return CSVImportAnalysis::parse(path); });
    const CSVImportAnalysis parsed = co_await parsing;
    if (run != m_parseRun)
        co_return;
    showParsedFile(path, parsed);
}

void TableCSVImportSheet::showParsedFile(const QString &path, const CSVImportAnalysis &parsed)
{
    // Raising the counter makes a parse still under way out of date, so it cannot later replace
    // what is shown here.
    ++m_parseRun;
    m_selectedFile = path;
    m_isParsing = false;
    m_errorMessage.reset();
    m_latestResult.reset();
    if (parsed.error) {
        m_analysis.reset();
        // The mappings are keyed by column index and belong to the previous file, so they are
        // cleared together with the analysis.
        m_mappings.clear();
        m_errorMessage = parsed.error;
        refresh();
        scrollToTopLater();
    } else {
        // The analysis is stored only when the parse gave no error, so a non-null m_analysis means
        // there is a document to map and import.
        m_analysis = std::make_shared<const CSVImportAnalysis>(parsed);
        autoMap();
    }
    // Emitted after success and failure alike; a listener has to look at the sheet's state to tell
    // them apart.
    emit parseFinished();
}

void TableCSVImportSheet::startImport()
{
    // Clears the last attempt's outcome first, so an old error or result is not shown beside the
    // new one.
    m_errorMessage.reset();
    m_latestResult.reset();
    if (!m_analysis) {
        m_errorMessage = QStringLiteral("Choose a CSV file before importing.");
        refresh();
        scrollToTopLater();
        return;
    }
    // One press, one import.
    if (!canImport())
        return;
    runImport();
}

// Expects m_analysis to be set, which startImport has checked. Until the import returns, m_running
// makes chooseFile refuse a new file, so the analysis is not replaced from there.
Task<> TableCSVImportSheet::runImport()
{
    // Has to be set before the wait below, during which the event loop goes on delivering clicks
    // and shortcuts.
    m_running = true;
    refresh();
    QMap<int, QString> targets;
    for (auto it = m_mappings.cbegin(); it != m_mappings.cend(); ++it) {
        // A blank target means the column is skipped. Mappings of 0 to "id", 1 to "" and 2 to
        // "name" become targets for 0 and 2 only. Trimming serves the test alone; the name is
        // passed on as it was chosen.
        if (!it.value().trimmed().isEmpty())
            targets.insert(it.key(), it.value());
    }
    Task<Outcome<CSVImportResult>> importing = m_vm->transfer().importCSV(m_table, m_analysis->document, targets, m_options);
    const Outcome<CSVImportResult> imported = co_await importing;
    // Cleared on both outcomes and before refresh, so the controls are updated for an import that
    // has ended.
    m_running = false;
    // startImport emptied both members, so a result and an error from different runs never stand
    // together.
    if (imported.ok())
        m_latestResult = imported.value;
    else
        m_errorMessage = imported.error;
    refresh();
    scrollToTopLater();
    emit importFinished();
}

void TableCSVImportSheet::scrollToTopLater()
{
    // Waits for the next turn of the event loop, so layout changes queued by the refresh before it
    // can settle first. Passing the sheet as context cancels the call if the sheet is destroyed in
    // the meantime.
    QTimer::singleShot(0, this, [this] { scrollArea()->verticalScrollBar()->setValue(0); });
}
