#include "views/grid/NativeDataGrid.h"

#include "views/grid/ContextMenuTableView.h"
#include "views/grid/DataGridCellDelegate.h"
#include "views/grid/DataGridTableModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype sampledRowsForWidths = 200;
constexpr double widestInitialColumn = 400;

// User-perceived characters of a text, counted up to `limit` (a longer text cannot change a
// width that is capped anyway). Texts without combining marks, surrogates or CR LF pairs, the
// usual case, are counted by their length alone.
qsizetype graphemeCount(const QString &text, qsizetype limit)
{
    bool plain = true;
    for (QChar ch : text) {
        if (ch.unicode() >= 0x300 || ch == u'\r') {
            plain = false;
            break;
        }
    }
    if (plain)
        return std::min(text.size(), limit);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count < limit && finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QList<int> normalizedRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Element by element: QList's own == hands empty lists' null data to memcmp.
bool sameIndexes(const QList<int> &a, const QList<int> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

} // namespace

NativeDataGrid::NativeDataGrid(QWidget *parent)
    : NativeDataGrid(Inputs(), parent)
{
}

NativeDataGrid::NativeDataGrid(const Inputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_table = new ContextMenuTableView(this);
    m_footerHost = new QWidget(this);
    m_footerHost->setObjectName(QStringLiteral("dataGridFooter"));
    m_footerLayout = new QVBoxLayout(m_footerHost);
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    m_footerLayout->setSpacing(0);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_footerHost);
    m_footerHost->setFixedHeight(0);
    m_footerHost->hide();

    m_model = new DataGridTableModel(this);
    m_model->setSelectedCells(&m_selectedCells);
    m_model->setPaletteSource(m_table);
    m_delegate = new DataGridCellDelegate(this);

    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setShowGrid(false); // the delegate draws vertical lines only
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    m_table->setSortingEnabled(false);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setAccessibleName(inputs.accessibleName);

    // Every row is 20 pixels high, so the view never measures rows.
    QHeaderView *rowHeader = m_table->verticalHeader();
    rowHeader->hide();
    rowHeader->setMinimumSectionSize(rowHeight);
    rowHeader->setDefaultSectionSize(rowHeight);
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView *columnHeader = m_table->horizontalHeader();
    // The header has one minimum for all sections; the row-number column is narrower than the
    // data columns' minimum, which is kept below.
    columnHeader->setMinimumSectionSize(rowNumberColumnWidth);
    columnHeader->setSectionResizeMode(QHeaderView::Interactive);
    columnHeader->setStretchLastSection(false);
    columnHeader->setHighlightSections(false);
    columnHeader->setSectionsClickable(true);
    columnHeader->setSectionsMovable(false);
    columnHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(columnHeader, &QHeaderView::sectionClicked, this, [this](int section) {
        const std::optional<int> column = m_model->dataColumn(section);
        if (!column || *column >= m_model->columns().size())
            return;
        if (m_inputs.onColumnHeaderClick)
            m_inputs.onColumnHeaderClick(m_model->columns().at(*column));
    });
    connect(columnHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section > 0 && size < minimumColumnWidth)
            m_table->horizontalHeader()->resizeSection(section, minimumColumnWidth);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NativeDataGrid::tableSelectionDidChange);

    // The handlers reach the grid through `this`; the destructor takes them away before the
    // table goes, so a late event never reaches a grid that is gone.
    m_table->copyActionHandler = [this] { return handleCopyShortcut(); };
    m_table->dataCellMouseDownHandler = [this](int row, int column, int clickCount, Qt::KeyboardModifiers modifiers) {
        return handleDataCellMouseDown(row, column, clickCount, modifiers);
    };
    m_table->rowHeaderMouseDownHandler = [this](int row, Qt::KeyboardModifiers modifiers) {
        return handleRowHeaderMouseDown(row, modifiers);
    };
    m_table->dataCellContextMenuHandler = [this](int row, int column) { return dataCellContextMenu(row, column); };
    m_table->menuBuilder = [this](const QList<int> &rows, std::optional<int> column) {
        return buildContextMenu(rows, column);
    };
    m_table->doubleActionHandler = [this](int row, int column) { handleDoubleAction(row, column); };
    m_table->editKeyHandler = [this](int row, int column) { return handleEditKey(row, column); };
    m_delegate->hasActiveEdit = [this] { return m_activeInlineEdit.has_value(); };
    m_delegate->commitEdit = [this](const QString &text) { commitInlineEdit(text); };
    m_delegate->abortEdit = [this] {
        m_activeInlineEdit.reset();
        m_table->setFocus();
    };

    // The rows, the sort state and the selection arrive with the first update below; the column
    // widths are estimated from the rows now, as the table is built.
    m_inputs = inputs;
    m_inputs.columns.clear();
    m_inputs.rows.clear();
    m_inputs.cellKinds.clear();
    m_model->reset(inputs.columns, {});
    m_model->setRowNumberOffset(inputs.rowNumberOffset);
    m_selectedRowIndexes = normalizedRows(inputs.selectedRowIndexes);
    m_lastScrollResetID = inputs.scrollResetID;
    m_isInitializingScrollPosition = true;

    rebuildColumns(inputs.rows);
    updateColumnTitles();
    applyFooter();
    restoreScrollPosition(bindingX());
    observeScrollPosition();
    // The table settles its geometry on the next turn of the event loop; the scrolling it does
    // until then is not the user's and is not written back.
    QTimer::singleShot(0, this, [this] {
        restoreScrollPosition(bindingX());
        m_isInitializingScrollPosition = false;
    });

    update(inputs);
}

NativeDataGrid::~NativeDataGrid()
{
    m_activeInlineEdit.reset();
    m_table->clearHandlers();
    m_delegate->hasActiveEdit = {};
    m_delegate->commitEdit = {};
    m_delegate->abortEdit = {};
    QObject::disconnect(m_table->selectionModel(), nullptr, this, nullptr);
    QObject::disconnect(m_table->horizontalScrollBar(), nullptr, this, nullptr);
    QObject::disconnect(m_table->horizontalHeader(), nullptr, this, nullptr);
}

void NativeDataGrid::update(const Inputs &inputs)
{
    const QList<int> previousSelection = m_selectedRowIndexes;
    const int previousOffset = m_model->rowNumberOffset();

    m_inputs = inputs;
    m_inputs.columns.clear();
    m_inputs.rows.clear();
    m_inputs.cellKinds.clear();
    m_selectedRowIndexes = normalizedRows(inputs.selectedRowIndexes);
    m_model->setEditable(bool(inputs.onCellEdit));
    if (m_table->accessibleName() != inputs.accessibleName)
        m_table->setAccessibleName(inputs.accessibleName);

    const bool resetIDUnchanged = m_lastScrollResetID == inputs.scrollResetID;
    m_lastScrollResetID = inputs.scrollResetID;

    applyFooter();

    // QList compares sizes first and shared data in constant time, so an owner passing the same
    // page again costs nothing here.
    const bool columnsEqual = m_model->columns() == inputs.columns;
    const bool rowsEqual = m_model->rows() == inputs.rows;
    const bool sortChanged = m_lastSortColumn != inputs.sortColumn || m_lastSortAscending != inputs.sortAscending;
    const bool offsetChanged = previousOffset != inputs.rowNumberOffset;
    const bool rowsReplaced = !columnsEqual || !rowsEqual || offsetChanged;
    m_lastSortColumn = inputs.sortColumn;
    m_lastSortAscending = inputs.sortAscending;

    // Another page, sort or filter puts other rows at the same indexes: an edit or a selection
    // made on the old rows must not carry over to whatever took their place, unless the owner
    // chose a selection for the new rows in this same update.
    bool reportClearedSelection = false;
    if (rowsReplaced && m_hasLoadedRows) {
        abandonInlineEdit();
        const bool ownerChoseSelection = !sameIndexes(m_selectedRowIndexes, previousSelection);
        const bool hadSelection =
            !m_selectedCells.isEmpty() || !m_table->selectedRowList().isEmpty() || !m_selectedRowIndexes.isEmpty();
        clearCellSelection();
        if (!ownerChoseSelection) {
            m_selectedRowIndexes.clear();
            reportClearedSelection = hadSelection;
        }
    }

    m_model->setRowNumberOffset(inputs.rowNumberOffset);
    m_model->setCellKinds(inputs.cellKinds);
    if (columnsEqual) {
        if (sortChanged)
            updateColumnTitles();
        if (!rowsEqual)
            m_model->setRows(inputs.rows);
    } else {
        m_model->reset(inputs.columns, inputs.rows);
        rebuildColumns(inputs.rows);
        updateColumnTitles();
    }
    m_hasLoadedRows = true;

    QList<int> wanted;
    const int rowCount = m_model->rowCount();
    for (int row : std::as_const(m_selectedRowIndexes)) {
        if (row >= 0 && row < rowCount)
            wanted.append(row);
    }
    if (!sameIndexes(m_table->selectedRowList(), wanted)) {
        m_isApplyingSelection = true;
        applySelection(wanted);
        m_isApplyingSelection = false;
    }

    if (resetIDUnchanged) {
        if (rowsReplaced)
            restoreScrollPosition(bindingX());
    } else {
        if (m_inputs.scrollPosition && m_inputs.scrollPosition->setX)
            m_inputs.scrollPosition->setX(0);
        resetScrollPositionIfNeeded();
    }

    // Last, so an owner that answers with another update finds the grid settled.
    if (reportClearedSelection) {
        if (m_inputs.onSelectionChange)
            m_inputs.onSelectionChange({});
        if (m_inputs.onRowSelect)
            m_inputs.onRowSelect(std::nullopt);
    }
}

double NativeDataGrid::initialColumnWidth(const QString &title, int columnIndex, const QList<QStringList> &rows)
{
    constexpr double headerPerCharacter = 8.5, headerPadding = 24;
    constexpr double cellPerCharacter = 7.5, cellPadding = 16;
    const auto charactersToCap = [](double perCharacter, double padding) {
        return qsizetype(std::ceil((widestInitialColumn - padding) / perCharacter));
    };
    const double headerEstimate =
        double(graphemeCount(title, charactersToCap(headerPerCharacter, headerPadding))) * headerPerCharacter
        + headerPadding;
    double cellEstimate = 0;
    const qsizetype cellCap = charactersToCap(cellPerCharacter, cellPadding);
    const qsizetype sampled = std::min(rows.size(), sampledRowsForWidths);
    for (qsizetype i = 0; i < sampled && cellEstimate < widestInitialColumn; ++i) {
        const QStringList &row = rows.at(i);
        if (columnIndex < 0 || columnIndex >= row.size())
            continue;
        const QString &text = row.at(columnIndex);
        // A text no longer than the widest so far cannot widen the column.
        if (double(text.size()) * cellPerCharacter + cellPadding <= cellEstimate)
            continue;
        cellEstimate = std::max(cellEstimate, double(graphemeCount(text, cellCap)) * cellPerCharacter + cellPadding);
    }
    return std::min(widestInitialColumn, std::max(headerEstimate, cellEstimate));
}

void NativeDataGrid::rebuildColumns(const QList<QStringList> &rowsForWidths)
{
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, rowNumberColumnWidth);
    const QStringList &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        const double estimate = initialColumnWidth(columns.at(c), c, rowsForWidths);
        header->resizeSection(DataGridTableModel::tableColumnIndex(c),
                              std::max(minimumColumnWidth, int(std::lround(estimate))));
    }
}

void NativeDataGrid::updateColumnTitles()
{
    QStringList titles;
    const QStringList &columns = m_model->columns();
    titles.reserve(columns.size());
    for (const QString &name : columns) {
        if (m_lastSortColumn && *m_lastSortColumn == name)
            titles.append(name + (m_lastSortAscending ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193")));
        else
            titles.append(name);
    }
    m_model->setTitles(titles);
}

void NativeDataGrid::applyFooter()
{
    QWidget *footer = m_inputs.footer.data();
    if (footer != m_shownFooter) {
        if (m_shownFooter) {
            m_footerLayout->removeWidget(m_shownFooter);
            m_shownFooter->hide();
        }
        if (footer) {
            if (footer->parentWidget() != m_footerHost)
                footer->setParent(m_footerHost);
            m_footerLayout->addWidget(footer);
            footer->show();
        }
        m_shownFooter = footer;
    }
    const bool shown = footer && m_inputs.footerHeight > 0;
    m_footerHost->setFixedHeight(shown ? int(std::lround(m_inputs.footerHeight)) : 0);
    m_footerHost->setVisible(shown);
}

std::optional<double> NativeDataGrid::bindingX() const
{
    if (m_inputs.scrollPosition && m_inputs.scrollPosition->x)
        return m_inputs.scrollPosition->x();
    return std::nullopt;
}

void NativeDataGrid::observeScrollPosition()
{
    // Only the horizontal offset is reported; the grid's own scrolling is filtered out.
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_isInitializingScrollPosition || m_isRestoringScrollPosition)
            return;
        if (m_inputs.scrollPosition && m_inputs.scrollPosition->setX)
            m_inputs.scrollPosition->setX(value);
    });
}

void NativeDataGrid::restoreScrollPosition(std::optional<double> x)
{
    if (!x)
        return;
    QScrollBar *bar = m_table->horizontalScrollBar();
    m_isRestoringScrollPosition = true;
    m_table->layoutNow();
    const double target = std::clamp(*x, 0.0, double(std::max(0, bar->maximum())));
    if (std::abs(bar->value() - target) > 0.5)
        bar->setValue(int(std::lround(target)));
    m_isRestoringScrollPosition = false;
}

void NativeDataGrid::resetScrollPositionIfNeeded()
{
    m_isRestoringScrollPosition = true;
    m_table->layoutNow();
    if (m_model->rowCount() > 0)
        m_table->verticalScrollBar()->setValue(0);
    m_table->horizontalScrollBar()->setValue(0);
    m_isRestoringScrollPosition = false;
}
