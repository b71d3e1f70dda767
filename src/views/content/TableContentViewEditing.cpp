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
#include "views/common/Prompter.h"
#include "views/common/SharedPrompts.h"
#include "models/CellEditorText.h"
#include "sql/ValueValidator.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/KeyUpdateQuestion.h"
#include "views/common/RowEditorSheet.h"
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
#include <memory>

namespace {

bool hasLineBreak(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C || u == 0x85)
            return true;
    }
    return false;
}

// Under the read-only field of a text no field can show.
QString notTextFieldNote()
{
    return QStringLiteral("Not valid UTF-8 text (it holds a NUL byte or bytes a text field cannot show): shown "
                          "read-only so its bytes stay as stored. Change it from a query tab with its bytes in hex, as "
                          "CAST(X'…' AS TEXT), or as a BLOB with X'…'.");
}

// The answer of a submission that had no view model left to write through.
Task<Outcome<>> notWritten() { return Task<Outcome<>>(readyFuture(Outcome<>::sessionClosed())); }

// Whether `text` leaves the cell as it is, as the cell edit decides it.
bool leavesCellAsIs(const ContentModel::RowEditOrigin &origin, int column, const QString &text)
{
    return text == origin.editorCell(column)
        || text == CellEditorText::of(origin.editorCell(column), CellKinds::at(origin.kinds, column));
}

// The cell edit, once the question about the rows its new value reaches has been answered;
// cancelled, nothing is written and the editor stays open.
Task<Outcome<>> confirmedCellUpdate(QPointer<QWidget> parent, QPointer<AppViewModel> vm,
                                    ContentModel::RowEditOrigin origin, int column, QString value)
{
    if (column >= 0 && column < origin.columns.size() && !leavesCellAsIs(origin, column, value)) {
        Task<bool> asking = KeyUpdateQuestion::confirm(parent, vm, origin.item, {origin.columns.at(column)});
        if (!co_await asking)
            co_return Outcome<>::notRun();
    }
    if (!vm)
        co_return Outcome<>::sessionClosed();
    Task<Outcome<>> writing = vm->content().updateTableCell(origin, column, std::move(value));
    co_return co_await writing;
}

// The row save, once the question about the rows its changed values reach has been answered.
Task<Outcome<>> confirmedRowUpdate(QPointer<QWidget> parent, QPointer<AppViewModel> vm,
                                   ContentModel::RowEditOrigin origin, QMap<QString, QString> loaded,
                                   QMap<QString, QString> values)
{
    QStringList changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!loaded.contains(it.key()) || loaded.value(it.key()) != it.value())
            changed.append(it.key());
    }
    Task<bool> asking = KeyUpdateQuestion::confirm(parent, vm, origin.item, changed);
    if (!co_await asking)
        co_return Outcome<>::notRun();
    if (!vm)
        co_return Outcome<>::sessionClosed();
    Task<Outcome<>> writing = vm->content().updateTableRow(origin, std::move(values));
    co_return co_await writing;
}

// Whether the page has a cell at this row and column.
bool holdsCell(const TableData &page, int row, int column)
{
    return row >= 0 && row < page.rows.size() && column >= 0 && column < page.rows.at(row).size();
}

} // namespace

// ---- Grid callbacks ----

Task<> TableContentView::commitCellEdit(int row, int column, QString text)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return;
    // The row is taken as the edit ends: the grid drops an edit whose page was replaced.
    const std::optional<ContentModel::RowEditOrigin> origin = vm->content().rowEditOrigin(row);
    if (!origin) {
        vm->content().updateTableCell(row, column, text);
        co_return;
    }
    // One rule for every editor of this view: a row without a key to find it by is not
    // written, whatever the page could tell about it. An edit begun before the table's indexes
    // were known waits for them.
    if (origin->item.isTable() && !structureLoaded()) {
        co_await vm->structure().ensureEditableMetadata(origin->item);
        if (!vm)
            co_return;
    }
    if (vm->selectedItem() == origin->item && !canEditRows()) {
        showAlert(QStringLiteral("Row Editing Unavailable"), editabilityMessage());
        co_return;
    }
    // Cancelled, nothing is written: the grid never held the typed text, so it shows the
    // stored value again.
    Task<Outcome<>> writing = confirmedCellUpdate(this, vm, *origin, column, std::move(text));
    co_await writing;
}

std::optional<ColumnInfo> TableContentView::structureColumn(const QString &name) const
{
    if (!m_vm)
        return std::nullopt;
    return columnNamed(m_vm->structure().tableStructure(), name);
}

std::optional<ColumnInfo> TableContentView::externalEditorColumn(int column) const
{
    if (!m_page || column < 0 || column >= m_page->columns.size())
        return std::nullopt;
    const std::optional<ColumnInfo> info = structureColumn(m_page->columns.at(column));
    return info && CellEditorChoice::isEditorColumn(*info) ? info : std::nullopt;
}

bool TableContentView::usesExternalCellEditor(int row, int column) const
{
    if (!m_page)
        return false;
    // A row this view cannot write opens no inline editor either: every cell of it is answered
    // by requestCellEdit, with the one "can't be edited" alert. A table whose indexes are not
    // known yet is decided when its edit commits.
    if (!canEditRows() && (!tableSelected() || structureLoaded()))
        return true;
    // A BLOB label is not the value: it must never open the inline editor. Nor may a text no
    // field can show, or a generated column: the request answers why.
    if (m_page->isBlob(row, column))
        return true;
    if (const std::optional<ContentModel::RowEditOrigin> origin = m_vm->content().rowEditOrigin(row);
        origin && origin->isNotText(column))
        return true;
    if (const std::optional<ColumnInfo> info = structureColumn(m_page->columns.value(column));
        info && info->isGenerated())
        return true;
    bool shownWhole = true;
    if (holdsCell(*m_page, row, column)) {
        const QString &text = m_page->rows.at(row).at(column);
        shownWhole = !m_page->isCut(row, column) && text.size() <= inlineEditMaximumLength && !hasLineBreak(text);
    }
    return CellEditorChoice::opensEditor(shownWhole, externalEditorColumn(column));
}

void TableContentView::requestCellEdit(int row, int column)
{
    if (!m_vm || !m_page)
        return;
    if (m_page->isBlob(row, column))
        return;
    if (!canEditRows()) {
        m_editCellSession.reset();
        showAlert(QStringLiteral("Row Editing Unavailable"), editabilityMessage());
        return;
    }
    if (!holdsCell(*m_page, row, column)) {
        m_editCellSession.reset();
        return;
    }
    std::optional<ColumnInfo> info = externalEditorColumn(column);
    if (!info)
        info = structureColumn(m_page->columns.value(column));
    const std::optional<ContentModel::RowEditOrigin> origin = m_vm->content().rowEditOrigin(row);
    if (!info || !origin) {
        m_editCellSession.reset();
        return;
    }
    setSelectedRowIndexes({row});
    m_vm->setSelectedRowIndex(row);
    // Said before any editing: no field can change these without changing what is stored.
    if (origin->isNotText(column) || info->isGenerated()) {
        m_editCellSession.reset();
        m_vm->setErrorMessage(info->isGenerated() ? ContentModel::generatedColumnMessage(info->field)
                                                  : ContentModel::notTextMessage(m_page->columns.value(column)));
        return;
    }
    EditCellSession session;
    session.origin = *origin;
    session.columnIndex = column;
    session.column = *info;
    session.initialValue = CellEditorText::of(m_page->rows.at(row).at(column),
                                                                  CellKinds::at(origin->kinds, column));
    openCellEditor(session, m_page->isCut(row, column));
}

void TableContentView::selectionChanged(const QList<int> &rows)
{
    // The grid is told the selection back, so it knows which rows its owner holds selected when
    // the next page replaces them.
    setSelectedRowIndexes(rows);
    if (m_vm)
        m_vm->setSelectedRowIndex(rows.size() == 1 ? std::optional<int>(rows.first()) : std::nullopt);
}

void TableContentView::rowSelected(std::optional<int> row)
{
    if (m_vm)
        m_vm->setSelectedRowIndex(m_selectedRowIndexes.size() == 1 ? row : std::nullopt);
}

void TableContentView::beginEditRow(int row, std::optional<int> column)
{
    openRowEditor(row, column, m_page ? std::optional<QStringList>(m_page->columns) : std::nullopt);
}

Task<> TableContentView::openRowEditor(std::optional<int> rowIndex, std::optional<int> fieldIndex,
                                       std::optional<QStringList> columns)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm || !vm->selectedItem() || vm->selectedItem()->kind == SidebarItem::Kind::view)
        co_return;
    const SidebarItem item = *vm->selectedItem();
    if (rowIndex) {
        setSelectedRowIndexes({*rowIndex});
        vm->setSelectedRowIndex(*rowIndex);
    }
    m_preferredEditField = (fieldIndex && columns && *fieldIndex >= 0 && *fieldIndex < columns->size())
                               ? std::optional<QString>(columns->at(*fieldIndex))
                               : std::nullopt;
    // The row is fixed before the wait: the page may change while the columns load.
    const std::optional<ContentModel::RowEditOrigin> origin = vm->content().rowEditOrigin();

    co_await vm->structure().ensureEditableMetadata(item);
    if (!vm)
        co_return;

    if (!canEditRows()) {
        m_editRowSession.reset();
        showAlert(QStringLiteral("Row Editing Unavailable"), editabilityMessage());
        co_return;
    }
    if (!origin || !vm->selectedItem() || vm->selectedItem()->id() != origin->item.id()) {
        m_editRowSession.reset();
        co_return;
    }
    QList<ColumnInfo> editable;
    for (const ColumnInfo &column : vm->structure().tableStructure()) {
        if (!RowLocator::isAutoincrement(column) && origin->columns.contains(column.field))
            editable.append(column);
    }
    if (editable.isEmpty()) {
        m_editRowSession.reset();
        co_return;
    }
    // The page holds only the start of a long text: the form starts from the whole of it, or
    // does not open (the workspace shows why). A text no field can show does not stop the
    // form: its field is shown read-only.
    const Outcome<ContentModel::RowEditOrigin> whole
        = co_await vm->content().wholeRowEditOrigin(*origin, {}, false);
    if (!vm)
        co_return;
    if (!whole.ok()) {
        m_editRowSession.reset();
        co_return;
    }
    EditRowSession session;
    session.origin = whole.value;
    session.structure = editable;
    session.initialValues
        = CellEditorText::rowValues(origin->columns, whole.value.editorRow(), whole.value.kinds, editable);
    session.initialScrollField = m_preferredEditField;
    for (const ColumnInfo &column : editable) {
        const int position = int(origin->columns.indexOf(column.field));
        // The label of a BLOB is not its value: the editor shows it but never writes it.
        const std::optional<RowLocator::ExactCells> &exact = origin->exact;
        const bool blob = exact && exact->inexact.contains(position) && exact->inexact.value(position).isBlob;
        if (blob)
            session.readOnlyFields.append(column.field);
    }
    m_editRowSession = session;
    presentRowEditor(session);
}

void TableContentView::sortByColumn(const QString &column)
{
    if (m_vm)
        m_vm->content().sortTableContent(column);
}

void TableContentView::copyCell(int row, int column)
{
    if (!m_vm || !m_page || !holdsCell(*m_page, row, column))
        return;
    m_vm->content().copyPageCells({{row, column}});
}

void TableContentView::copyColumnCells(const QList<int> &rows, int column)
{
    if (!m_vm || !m_page)
        return;
    QList<std::pair<int, int>> cells;
    for (int row : rows) {
        if (holdsCell(*m_page, row, column))
            cells.append({row, column});
    }
    if (!cells.isEmpty())
        m_vm->content().copyPageCells(cells);
}

Task<> TableContentView::copySelectedCells(QList<CellCoordinate> cells)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm || !m_page)
        co_return;
    QList<std::pair<int, int>> kept;
    for (const CellCoordinate &cell : cells) {
        if (holdsCell(*m_page, cell.row, cell.col))
            kept.append({cell.row, cell.col});
    }
    if (kept.isEmpty())
        co_return;
    const Outcome<QStringList> texts = co_await vm->content().wholePageCellTexts(kept);
    if (!vm || !texts.ok() || texts.value.size() != kept.size())
        co_return;
    QHash<std::pair<int, int>, QString> byCell;
    for (qsizetype i = 0; i < kept.size(); ++i)
        byCell.insert(kept.at(i), texts.value.at(i));
    vm->copyCellText(CellRectangleText::tabSeparated(byCell), int(byCell.size()));
}

Task<> TableContentView::copyPageRowsAsInsert(QList<int> rows)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm || !m_page)
        co_return;
    const QStringList columns = m_page->columns;
    const QList<QByteArray> kinds = m_page->cellKindsOf(rows);
    const Outcome<ContentModel::WholeRows> whole = co_await vm->content().wholePageRows(rows);
    if (!vm || !whole.ok() || whole.value.rows.isEmpty())
        co_return;
    Task<Outcome<>> copying =
        vm->copyRowsAsInsert(columns, whole.value.rows, vm->selectedItem(), kinds, whole.value.inexact);
    const Outcome<> copied = co_await copying;
    if (copied.kind == OutcomeKind::failed)
        showAlert(QStringLiteral("Export Failed"), copied.error);
}

void TableContentView::deleteRowRequest(int row)
{
    if (!m_vm || !m_vm->selectedItem() || m_vm->selectedItem()->kind == SidebarItem::Kind::view || !m_page || row < 0
        || row >= m_page->rows.size())
        return;
    setSelectedRowIndexes({row});
    m_vm->setSelectedRowIndex(row);
    confirmDelete(m_vm->content().rowEditOrigin(row));
}

Task<> TableContentView::confirmDelete(std::optional<ContentModel::RowEditOrigin> origin)
{
    // The row is fixed when the question opens; the answer deletes that record.
    const QPointer<AppViewModel> vm = m_vm;
    if (!origin || !vm)
        co_return;
    Task<Outcome<DeleteReach>> reading = vm->structure().deleteReach(origin->item, DeleteReach::Rows::some);
    const Outcome<DeleteReach> reach = co_await reading;
    if (!reach.ok() || !vm || vm != m_vm)
        co_return;
    Prompter::Question question;
    question.title = QStringLiteral("Delete this row?");
    question.message = SharedPrompts::cannotBeUndoneMessage();
    const QString sentence = reach.value.sentence();
    if (!sentence.isEmpty())
        question.message += QLatin1Char(' ') + sentence;
    question.buttons = {{QStringLiteral("Delete"), Prompter::Button::Role::destructive},
                        {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
    const std::optional<QString> answer = Prompter::current().ask(this, question);
    if (answer == QLatin1String("Delete") && m_vm)
        m_vm->content().deleteTableRow(*origin);
}

void TableContentView::showAlert(const QString &title, const QString &message)
{
    Prompter::Question question;
    question.title = title;
    question.message = message;
    question.buttons = {{QStringLiteral("OK"), Prompter::Button::Role::cancel}};
    Prompter::current().ask(this, question);
}

// ---- Editor sheets ----

Task<> TableContentView::openCellEditor(EditCellSession session, bool readWhole)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return;
    if (readWhole) {
        // The page shows only the start of this text; the editor gets all of it, and its save
        // is compared with all of it.
        QList<int> columns;
        columns.append(session.columnIndex);
        const Outcome<ContentModel::RowEditOrigin> whole
            = co_await vm->content().wholeRowEditOrigin(session.origin, columns);
        if (!whole.ok() || !vm)
            co_return;
        session.origin = whole.value;
        session.initialValue = CellEditorText::of(whole.value.editorCell(session.columnIndex),
                                                                      CellKinds::at(whole.value.kinds, session.columnIndex));
    }
    m_editCellSession = session;
    const ContentModel::RowEditOrigin origin = session.origin;
    const int column = session.columnIndex;
    // The question is asked over the sheet, made below.
    const auto asker = std::make_shared<QPointer<QWidget>>(this);
    auto *sheet = new FocusedCellEditorSheet(
        vm, QStringLiteral("Edit ") + session.column.field, session.column.type, session.column, session.initialValue,
        [vm, origin, column, asker](QString value) -> Task<Outcome<>> {
            // Written to the row the editor was opened on, whatever the page shows now.
            return vm ? confirmedCellUpdate(*asker, vm, origin, column, std::move(value)) : notWritten();
        },
        this);
    *asker = sheet;
    sheet->setShowsNull(session.origin.isNull(session.columnIndex));
    const QUuid id = session.id;
    connect(sheet, &QDialog::finished, this, [this, sheet, id] {
        if (m_editCellSession && m_editCellSession->id == id)
            m_editCellSession.reset();
        sheet->deleteLater();
    });
    m_cellSheet = sheet;
    Prompter::current().presentSheet(sheet);
}

void TableContentView::showAddRowSheet()
{
    if (!tableSelected() || !structureLoaded())
        return;
    const QPointer<AppViewModel> vm = m_vm;
    RowEditorSheet::Options options;
    // A field the user did not touch is left to the engine: its default, or the next row id.
    options.untouched = RowEditorSheet::UntouchedFields::leftOut;
    auto *sheet = new RowEditorSheet(
        vm, QStringLiteral("Add Row"), QStringLiteral("Insert a new record into the selected table."),
        QStringLiteral("Insert"), vm->structure().tableStructure(), {}, std::nullopt,
        [vm](const RowEditorSheet::Values &values) {
            return vm ? ValueValidator::validateInsertValues(values, vm->structure().tableStructure()) : RowEditorSheet::Values();
        },
        [vm](RowEditorSheet::Values values) -> Task<Outcome<>> {
            return vm ? vm->content().insertTableRow(std::move(values)) : notWritten();
        }, options,
        this);
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    m_rowSheet = sheet;
    Prompter::current().presentSheet(sheet);
}

void TableContentView::presentRowEditor(const EditRowSession &session)
{
    const QPointer<AppViewModel> vm = m_vm;
    RowEditorSheet::Options options;
    options.readOnlyFields = QSet<QString>(session.readOnlyFields.begin(), session.readOnlyFields.end());
    const ContentModel::RowEditOrigin origin = session.origin;
    for (const ColumnInfo &column : session.structure) {
        const int position = int(origin.columns.indexOf(column.field));
        if (position < 0)
            continue;
        if (origin.isNull(position))
            options.nullFields.insert(column.field);
        if (origin.isNotText(position)) {
            options.readOnlyFields.insert(column.field);
            options.fieldNotes.insert(column.field, notTextFieldNote());
        }
    }
    const QMap<QString, QString> loaded = session.initialValues;
    // The question is asked over the sheet, made below.
    const auto asker = std::make_shared<QPointer<QWidget>>(this);
    auto *sheet = new RowEditorSheet(
        vm, QStringLiteral("Edit Row"), QStringLiteral("Update the selected record in the current table."),
        QStringLiteral("Save Changes"), session.structure, session.initialValues, session.initialScrollField,
        [vm, loaded](const RowEditorSheet::Values &values) {
            // Checked against the structure of the moment, and only where the user changed a
            // value: a stored value handed back as it was is never refused.
            RowEditorSheet::Values changed;
            for (auto it = values.begin(); it != values.end(); ++it) {
                if (!loaded.contains(it.key()) || loaded.value(it.key()) != it.value())
                    changed.insert(it.key(), it.value());
            }
            RowEditorSheet::Values messages;
            if (!vm)
                return messages;
            const RowEditorSheet::Values all = ValueValidator::validateRowValues(changed, vm->structure().tableStructure());
            for (auto it = all.begin(); it != all.end(); ++it) {
                if (changed.contains(it.key()))
                    messages.insert(it.key(), it.value());
            }
            return messages;
        },
        [vm, origin, loaded, asker](RowEditorSheet::Values values) -> Task<Outcome<>> {
            return vm ? confirmedRowUpdate(*asker, vm, origin, loaded, std::move(values)) : notWritten();
        },
        options, this);
    *asker = sheet;
    const QUuid id = session.id;
    connect(sheet, &QDialog::finished, this, [this, sheet, id] {
        if (m_editRowSession && m_editRowSession->id == id)
            m_editRowSession.reset();
        sheet->deleteLater();
    });
    m_rowSheet = sheet;
    Prompter::current().presentSheet(sheet);
}
