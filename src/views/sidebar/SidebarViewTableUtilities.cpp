/*
 * Builds the row menu of sidebar tables and carries out its entries, along with the commands of
 * the tab that concern tables. Dumping and clearing can start from either side and end in the same
 * methods. The sheets report what was entered through a callback or a signal, and the change
 * itself runs in the structure model of m_vm. Creating a table and confirming a change are
 * coroutines that can outlast the view model, so both check it again after waiting.
 */
#include "views/sidebar/SidebarView.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/MenuTitle.h"
#include "views/common/Prompter.h"
#include "views/sidebar/CopyTableDataSidebarSheet.h"
#include "views/sidebar/CreateTableSheet.h"
#include "views/sidebar/DuplicateTableSidebarSheet.h"
#include "views/sidebar/RenameTableSidebarSheet.h"
#include "models/Ellipsis.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

// The table utilities of the sidebar: the row menu, the commands of the tab, the sheets and the
// confirmations of destructive changes.

QString SidebarView::TableUtilitySheet::id() const
{
    // The prefix keeps requests for the same table apart: an item whose id is "t1" gives
    // "duplicate-t1", "copy-schema-t1" or "copy-data-t1".
    switch (kind) {
    case Kind::duplicate: return QStringLiteral("duplicate-") + item.id();
    case Kind::copySchema: return QStringLiteral("copy-schema-") + item.id();
    case Kind::copyData: return QStringLiteral("copy-data-") + item.id();
    }
    return item.id();
}

// ---- Context menu ----

std::unique_ptr<QMenu> SidebarView::contextMenu(const SidebarItem &item)
{
    // Items other than tables get no menu, so a caller has to expect null.
    if (!item.isTable())
        return nullptr;

    const QList<SidebarItem> selected = selectedItems();
    // A click inside the selection stands for the whole selection, a click outside it for the
    // clicked row alone. With users and orders selected, clicking users yields both, while
    // clicking logs yields just logs. Rows are compared by id.
    const bool clickedInSelection = std::any_of(selected.cbegin(), selected.cend(),
                                                [&item](const SidebarItem &s) { return s.id() == item.id(); });
    const QList<SidebarItem> subjects = clickedInSelection ? selected : QList<SidebarItem>{item};

    // The parent ties the menu to the sidebar while the unique_ptr owns it; when the pointer
    // deletes the menu first, Qt takes it off the parent's child list, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("sidebarContextMenu"));
    const bool allTables = std::all_of(subjects.cbegin(), subjects.cend(), std::mem_fn(&SidebarItem::isTable));
    // Two or more tables share nothing but dumping. If a view is among the selected rows,
    // allTables is false and the full menu for the clicked table is built instead.
    if (subjects.size() > 1 && allTables) {
        MenuTitle::set(menu.get(), QStringLiteral("Selected Tables"));
        menu->addAction(QStringLiteral("Dump Selected Tables") + ellipsis, this,
                        [this, subjects] { dumpSelectedTables(subjects); });
        return menu;
    }

    MenuTitle::set(menu.get(), item.name);
    // The actions capture the item by value, since the reference passed in need not live until an
    // entry is chosen.
    menu->addAction(QStringLiteral("Rename Table") + ellipsis, this, [this, item] { showRenameSheet(item); });

    QMenu *utilities = menu->addMenu(QStringLiteral("Table Utilities"));
    utilities->setObjectName(QStringLiteral("tableUtilitiesMenu"));
    MenuTitle::set(utilities, QStringLiteral("Table Utilities"));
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
    // exec() blocks until the menu closes, so the menu outlives the action triggered from it and
    // is deleted on return.
    const std::unique_ptr<QMenu> menu = contextMenu(item);
    if (menu)
        menu->exec(globalPosition);
}

// ---- Commands ----

void SidebarView::handleCommand(MenuCommand command)
{
    if (!m_vm)
        return;
    switch (command) {
    case MenuCommand::newTable:
        // A new table needs both a live connection and a chosen database; without either the
        // command does nothing.
        if (m_vm->isConnected() && m_vm->selectedDatabase())
            showCreateTableSheet();
        break;
    case MenuCommand::dumpTable: {
        const QList<SidebarItem> tables = selectedTableItems();
        // Several selected tables take precedence over the open one. With one selected row or
        // none, the open table is dumped, even if the selected row is another table.
        if (tables.size() > 1) {
            dumpSelectedTables(tables);
        } else if (const auto open = m_vm->selectedItem(); open && open->isTable()) {
            dumpTable(*open);
        }
        break;
    }
    case MenuCommand::clearTableRows:
        // Clearing goes by the open table and ignores which rows are selected, so it concerns one
        // table at a time.
        if (const auto open = m_vm->selectedItem(); open && open->isTable())
            confirmClearTableRows(*open);
        break;
    default:
        break;
    }
}

// ---- Sheets ----

CreateTableSheet *SidebarView::createTableSheet() const
{
    return m_createSheet;
}

void SidebarView::presentSheet(QDialog *sheet)
{
    // Qt deletes the sheet once it has closed, so callers create it with new and never delete it
    // themselves.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    Prompter::current().presentSheet(sheet);
}

void SidebarView::showCreateTableSheet()
{
    // At most one visible create sheet exists; asking again brings it to the front with its input
    // intact. A closed sheet that still awaits deletion is not visible and gets replaced.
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

Task<ChangeOutcome> SidebarView::createTableFromSheet(QString name, QString columnName, QString columnType,
                                                      bool isPrimaryKey, bool isAutoIncrement)
{
    // A weak pointer notices if the view model is destroyed while the creation is awaited; m_vm
    // itself may by then point to a different one.
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm)
        co_return ChangeOutcome::sessionClosed();
    Task<ChangeOutcome> creating = vm->structure().createTable(name, columnName, columnType, isPrimaryKey, isAutoIncrement);
    const ChangeOutcome outcome = co_await creating;
    // The sheet gets the real outcome only if the view model survived; otherwise it is told that
    // the session closed.
    co_return vm ? outcome : ChangeOutcome::sessionClosed();
}

void SidebarView::showRenameSheet(const SidebarItem &item)
{
    if (!item.isTable())
        return;
    // An earlier rename sheet is closed before the new table is stored. Its finished handler still
    // finds itself in m_renameSheet and resets m_renamingTable, which would wipe the new value if
    // the order were reversed.
    if (m_renameSheet)
        m_renameSheet->close();
    m_renamingTable = item;
    auto *sheet = new RenameTableSidebarSheet(item.name, this);
    // The table is fixed when the sheet opens, so a later change of selection does not redirect
    // the rename.
    connect(sheet, &RenameTableSidebarSheet::submitted, this, [this, item](const QString &newName) {
        if (m_vm)
            m_vm->structure().renameTable(item, newName);
    });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that finishes after another has replaced it must leave the newer sheet's table
        // alone.
        if (m_renameSheet == sheet)
            m_renamingTable.reset();
    });
    m_renameSheet = sheet;
    presentSheet(sheet);
}

void SidebarView::showTableUtilitySheet(const TableUtilitySheet &request)
{
    if (!request.item.isTable())
        return;
    // Same order as in showRenameSheet: the old sheet's handler clears m_tableUtilitySheet, so the
    // new request is stored afterwards.
    if (m_utilitySheet)
        m_utilitySheet->close();
    m_tableUtilitySheet = request;
    const SidebarItem item = request.item;
    // Each kind must assign this in the switch, because the lines after it use the sheet without a
    // null check.
    QDialog *sheet = nullptr;
    switch (request.kind) {
    case TableUtilitySheet::Kind::duplicate:
    case TableUtilitySheet::Kind::copySchema: {
        // Duplicating and copying the schema share one sheet and one call; this flag picks the
        // wording, the suggested name and whether rows are copied. For users the suggestion is
        // users_copy with rows and users_schema without.
        const bool withRows = request.kind == TableUtilitySheet::Kind::duplicate;
        auto *duplicate = new DuplicateTableSidebarSheet(
            withRows ? QStringLiteral("Duplicate Table") : QStringLiteral("Copy Schema"),
            withRows ? QStringLiteral("Create a new table with the same schema and data.")
                     : QStringLiteral("Create a new table with the same structure only."),
            withRows ? QStringLiteral("Duplicate") : QStringLiteral("Create Copy"), item.name,
            item.name + (withRows ? QStringLiteral("_copy") : QStringLiteral("_schema")), this);
        connect(duplicate, &DuplicateTableSidebarSheet::submitted, this, [this, item, withRows](const QString &name) {
            if (m_vm)
                m_vm->structure().duplicateTable(item, name, withRows);
        });
        sheet = duplicate;
        break;
    }
    case TableUtilitySheet::Kind::copyData: {
        // The targets are the other tables of the same database: from users, orders and logs,
        // copying users offers orders and logs. An unknown database or a missing view model gives
        // an empty list.
        QStringList candidates = m_vm ? m_vm->tablesForDatabase().value(item.database) : QStringList();
        candidates.removeAll(item.name);
        auto *copy = new CopyTableDataSidebarSheet(item.name, candidates, this);
        connect(copy, &CopyTableDataSidebarSheet::submitted, this, [this, item](const QString &target) {
            if (m_vm)
                m_vm->structure().copyTableData(item, target);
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
    // Stored before the sheet is presented, so that its finished handler can recognise it as the
    // current one.
    m_utilitySheet = sheet;
    presentSheet(sheet);
}

// ---- Confirmations ----

Task<> SidebarView::confirmDropTable(const SidebarItem &item)
{
    // Not a coroutine itself: it builds the texts and hands them with a copy of the item to
    // confirmTableChange, whose task it returns.
    return confirmTableChange(item, &SidebarView::m_pendingDropTable, QStringLiteral("Drop this table?"),
                              QStringLiteral("Drop table ") + item.name
                                  + QStringLiteral("? This will permanently remove its structure and data."),
                              QStringLiteral("Drop Table"),
                              [](StructureModel &structure, SidebarItem table) { structure.dropTable(std::move(table)); });
}

Task<> SidebarView::confirmClearTableRows(const SidebarItem &item)
{
    return confirmTableChange(
        item, &SidebarView::m_pendingClearTableRows, QStringLiteral("Clear this table?"),
        QStringLiteral("Clear all rows from ") + item.name
            + QStringLiteral("? This will permanently remove the data but keep the table structure."),
        QStringLiteral("Clear Rows"),
        [](StructureModel &structure, SidebarItem table) { structure.clearTable(std::move(table)); });
}

// Shared course of dropping and clearing. The member pointer tells which pending field holds the
// table during the question, and change is called only after a confirming answer. All parameters
// are values because the coroutine suspends and references could end before it resumes.
Task<> SidebarView::confirmTableChange(SidebarItem item, std::optional<SidebarItem> SidebarView::*pending, QString title,
                                       QString message, QString confirm,
                                       std::function<void(StructureModel &, SidebarItem)> change)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!item.isTable() || !vm)
        co_return;
    // Both changes delete every row of the table first, which other tables' foreign keys may
    // carry on to their rows.
    Task<Outcome<DeleteReach>> reading = vm->structure().deleteReach(item, DeleteReach::Rows::all);
    const Outcome<DeleteReach> reach = co_await reading;
    // No question is asked if the reach could not be read, if the view model is gone, or if the
    // sidebar has moved to another one, since the table belongs to the old session.
    if (!reach.ok() || !vm || vm != m_vm)
        co_return;
    // An empty sentence adds nothing; otherwise it follows the warning after a space, so the user
    // reads the wider effect before deciding.
    const QString sentence = reach.value.sentence();
    if (!sentence.isEmpty())
        message += QLatin1Char(' ') + sentence;

    this->*pending = item;
    const Prompter::Question question{title,
                                      message,
                                      {{confirm, Prompter::Button::Role::destructive},
                                       {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}};
    const std::optional<QString> answer = Prompter::current().ask(this, question);
    // Takes the pending table and empties the field in one step, so nothing stays pending whatever
    // the answer was.
    const std::optional<SidebarItem> asked = std::exchange(this->*pending, std::nullopt);
    // The answer is compared with the button's own label, and a dismissed question without an
    // answer never matches. The change also needs the pending table to be still set and a view
    // model to be present.
    if (answer == confirm && asked && m_vm)
        change(m_vm->structure(), *asked);
}
