/*
 * Simulated clicks, keys and menu commands drive the sidebar here, and the checks compare the set
 * of selected ids, the anchor a Shift range is measured from, and the item the workspace has open.
 * A click changes the selection at once, while opening the item takes longer, so checks on
 * openItemName() after a click follow settle(). The later tests carry the same selection into the
 * context menu and the menu commands to see which tables they act on. Sheets, save panels and
 * questions go to the fixture's prompter, which records them and takes its answers from queues, so
 * a test queues an answer before the action that asks.
 */
#include "SidebarFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "app/MenuCommandRules.h"
#include "views/sidebar/CreateTableSheet.h"

#include <QKeyEvent>

#include <functional>

namespace {

using namespace SidebarTesting;

class SidebarSelectionTest : public SidebarTest {
protected:
    // The base fixture has to be set up before open(). No schema is passed, so the tests rely on
    // the default one listing customers, odd name, orders and Recorders, then the views, in that
    // order.
    void SetUp() override
    {
        SidebarTest::SetUp();
        open();
    }

    // Builds ids in the sidebar's own form, so "orders" becomes "main.orders". A set says nothing
    // about order; where display order matters, the tests compare names(sidebar->selectedItems())
    // with a list.
    QSet<QString> ids(std::initializer_list<const char *> names) const
    {
        QSet<QString> result;
        for (const char *name : names)
            result.insert(QStringLiteral("main.") + QString::fromUtf8(name));
        return result;
    }
    // Returns an optional so that it compares directly with selectionAnchorID(), which is nullopt
    // when there is no anchor.
    std::optional<QString> id(const char *name) const { return QStringLiteral("main.") + QString::fromUtf8(name); }
};

// ---- Clicks and the multi-selection ----

TEST_F(SidebarSelectionTest, PlainClickSelectsOnlyTheRowAndOpensIt)
{
    click(table("orders"));
    click(table("customers"));
    // The second plain click replaces the set rather than adding to it, and the anchor moves along
    // with it before anything has been opened.
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"customers"}));
    EXPECT_EQ(sidebar->selectionAnchorID(), id("customers"));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("customers"));
    // The row is looked up by its full id, since headings take up rows too. The role is read after
    // settle(), when customers is the open item.
    const int row = model()->rowOf(QStringLiteral("main.customers"));
    EXPECT_TRUE(model()->index(row).data(SidebarObjectModel::IsCurrentRole).toBool());
}

TEST_F(SidebarSelectionTest, ShiftClickWithoutAnchorSelectsTheRowAndItBecomesTheAnchorOnceOpen)
{
    // Nothing is selected or open yet, so there is no row to start a range from and the click
    // selects just its own row.
    click(table("orders"), Qt::ShiftModifier);
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"orders"}));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("orders"));
    // Checked after the open has finished; the test makes no claim about the anchor between the
    // click and that moment.
    EXPECT_EQ(sidebar->selectionAnchorID(), id("orders"));
}

TEST_F(SidebarSelectionTest, ShiftClickSelectsTheRangeAcrossHeadings)
{
    // A plain click followed by settle() leaves odd name as both anchor and open item, which fixes
    // one end of the range.
    click(table("odd name"));
    settle();
    click(view("big_orders"), Qt::ShiftModifier);
    // The rows run customers, odd name, orders, Recorders, the Views heading, big_orders. From odd
    // name down to big_orders that gives four items: the heading adds nothing and customers stays
    // out because it lies above the anchor.
    const QSet<QString> range = ids({"odd name", "orders", "Recorders", "big_orders"});
    EXPECT_EQ(sidebar->selectedItemIDs(), range);
    EXPECT_EQ(names(sidebar->selectedItems()), (QStringList{"odd name", "orders", "Recorders", "big_orders"}));
    // The same selection with the view left out; the order is still that of the display.
    EXPECT_EQ(names(sidebar->selectedTableItems()), (QStringList{"odd name", "orders", "Recorders"}));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("big_orders"));
    // Opening the clicked row moves the anchor to the far end of the range, and the next
    // Shift-click is measured from there.
    EXPECT_EQ(sidebar->selectionAnchorID(), id("big_orders"));
    EXPECT_EQ(sidebar->selectedItemIDs(), range) << "the opened view was in the set already";

    // Shift and Ctrl together act as Shift.
    click(table("customers"), Qt::ShiftModifier | Qt::ControlModifier);
    // From the new anchor big_orders up to customers is all five items. Had the anchor stayed on
    // odd name, the range would have been customers and odd name alone.
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"customers", "odd name", "orders", "Recorders", "big_orders"}));
}

TEST_F(SidebarSelectionTest, ShiftClickWithTheAnchorFilteredOutSelectsOnlyTheRow)
{
    click(table("customers"));
    settle();
    // "ord" occurs in orders, Recorders and big_orders but not in customers, so the anchor's row
    // is hidden and no visible range can begin at it.
    sidebar->filterField()->setText(QStringLiteral("ord"));
    click(table("Recorders"), Qt::ShiftModifier);
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"Recorders"}));
    // Unlike a Shift-click with no anchor at all, this one is checked to move the anchor straight
    // away, without waiting for the open.
    EXPECT_EQ(sidebar->selectionAnchorID(), id("Recorders"));
}

TEST_F(SidebarSelectionTest, CtrlClickAddsAndOpensButRemovingDoesNotOpen)
{
    click(table("orders"));
    settle();
    // Ctrl adds the row to the set, and because it was added it also becomes the anchor and is
    // opened.
    click(table("customers"), Qt::ControlModifier);
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"orders", "customers"}));
    EXPECT_EQ(sidebar->selectionAnchorID(), id("customers"));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("customers"));

    // Taking orders out again must not open it.
    click(table("orders"), Qt::ControlModifier);
    // The same Ctrl-click on a selected row removes it. The open item is checked after settle(),
    // so that a wrongly started open would have had time to show.
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"customers"}));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("customers"));

    // Nor does taking out the open item reload or move anything.
    const auto pageBefore = vm->content().tableData();
    click(table("customers"), Qt::ControlModifier);
    EXPECT_TRUE(sidebar->selectedItemIDs().isEmpty());
    // Has to come directly after the click: settle() would let a reload finish, and the checks
    // after it could no longer tell that one had run.
    EXPECT_TRUE(vm->isLoading() == false) << "no load was started";
    settle();
    // Selection and open item are separate: the set is now empty while customers stays open.
    EXPECT_EQ(openItemName(), QStringLiteral("customers"));
    EXPECT_EQ(vm->content().tableData().has_value(), pageBefore.has_value());
}

TEST_F(SidebarSelectionTest, ReturnOnTheCurrentRowOpensIt)
{
    list()->setFocus();
    // The row is made current without a click, so that selecting and opening orders is done from
    // the keyboard.
    list()->setCurrentIndex(model()->index(model()->rowOf(QStringLiteral("main.orders"))));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"orders"}));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("orders"));

    // Arrow keys walk past the "Views" heading onto the next row.
    list()->setCurrentIndex(model()->index(model()->rowOf(QStringLiteral("main.Recorders"))));
    // Recorders is the last table, so the next row in the model is the "Views" heading. The key
    // has to pass over it and land on big_orders.
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return, Qt::ControlModifier);
    // Ctrl with Return adds as a Ctrl-click does. Recorders was the current row for a moment but
    // is not in the set, because moving the cursor selects nothing.
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"orders", "big_orders"}));
    settle();
    EXPECT_EQ(openItemName(), QStringLiteral("big_orders"));
}

TEST_F(SidebarSelectionTest, SchemaChangeEmptiesTheSelection)
{
    click(table("orders"));
    click(table("customers"), Qt::ControlModifier);
    settle();
    // The ids carry the schema's name, so those of main mean nothing in other; both the set and
    // the anchor are dropped.
    WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("other"));
    EXPECT_TRUE(sidebar->selectedItemIDs().isEmpty());
    EXPECT_EQ(sidebar->selectionAnchorID(), std::nullopt);
    WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("main"));
    // The open item is cleared as well because an opened item becomes the anchor, and the
    // Shift-click below must find none.
    WorkspaceTestAccess::setSelectedItem(*vm, std::nullopt);
    click(table("Recorders"), Qt::ShiftModifier);
    // Going back to main does not restore the earlier set either, or orders and customers would
    // appear here.
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"Recorders"})) << "no anchor and no open item";
}

TEST_F(SidebarSelectionTest, OpenItemChangedElsewhereJoinsTheSelection)
{
    click(table("orders"));
    click(table("customers"), Qt::ControlModifier);
    settle();
    // The open item is set without a click, as if another part of the workspace had opened it. It
    // is already in the set, so only the anchor moves, from customers to orders.
    WorkspaceTestAccess::setSelectedItem(*vm, table("orders"));
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"orders", "customers"})) << "already selected: the set stays";
    EXPECT_EQ(sidebar->selectionAnchorID(), id("orders"));
    WorkspaceTestAccess::setSelectedItem(*vm, table("Recorders"));
    // An item outside the set replaces it: {orders, customers} becomes {Recorders}.
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"Recorders"}));
    EXPECT_EQ(sidebar->selectionAnchorID(), id("Recorders"));
    WorkspaceTestAccess::setSelectedItem(*vm, std::nullopt);
    EXPECT_EQ(sidebar->selectedItemIDs(), ids({"Recorders"})) << "closing the item leaves the selection";
}

TEST_F(SidebarSelectionTest, FilterHidesButKeepsSelectedItems)
{
    click(table("customers"));
    click(table("orders"), Qt::ControlModifier);
    sidebar->filterField()->setText(QStringLiteral("ord"));
    // selectedItems() returns what is both selected and listed. customers does not contain "ord",
    // so it drops out here but returns below once the filter is cleared, without another click.
    EXPECT_EQ(names(sidebar->selectedItems()), QStringList{"orders"});
    sidebar->filterField()->clear();
    EXPECT_EQ(names(sidebar->selectedItems()), (QStringList{"customers", "orders"}));
}

// ---- Context menu ----

TEST_F(SidebarSelectionTest, ContextMenuOfOneTable)
{
    // Nothing is selected, so the menu is about the table it was asked for. The caller owns the
    // returned menu and must keep it while using its actions.
    const auto menu = sidebar->contextMenu(table("orders"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(entryTexts(menu.get()), (QStringList{"Rename Table…", "Table Utilities", "Drop Table…"}));
    QAction *utilities = entry(menu.get(), QStringLiteral("Table Utilities"));
    ASSERT_TRUE(utilities && utilities->menu());
    EXPECT_EQ(entryTexts(utilities->menu()), (QStringList{"Dump Table…", "-", "Duplicate Table…", "Copy Schema…",
                                                          "Copy Data To…", "Clear Rows…"}));
    for (const char *text : {"Rename Table…", "Drop Table…", "Dump Table…", "Duplicate Table…", "Copy Schema…",
                             "Copy Data To…", "Clear Rows…"}) {
        // The top menu is searched even for texts that sit in the "Table Utilities" submenu, such
        // as "Dump Table…", so entry() has to look into nested menus.
        QAction *action = entry(menu.get(), QString::fromUtf8(text));
        ASSERT_NE(action, nullptr) << text;
        EXPECT_TRUE(action->isEnabled()) << text;
        // Of the seven entries, just "Drop Table…" and "Clear Rows…" may carry the destructive
        // mark.
        const bool destructive = QString::fromUtf8(text).startsWith("Drop") || QString::fromUtf8(text).startsWith("Clear");
        EXPECT_EQ(action->property("destructive").toBool(), destructive) << text;
    }
    EXPECT_TRUE(sidebar->selectedItemIDs().isEmpty()) << "the menu changes no selection";
    EXPECT_EQ(openItemName(), std::nullopt);
}

TEST_F(SidebarSelectionTest, ContextMenuSubjectsFollowTheSelection)
{
    EXPECT_FALSE(sidebar->contextMenu(view("big_orders"))) << "a view has no menu";

    click(table("customers"));
    click(table("orders"), Qt::ControlModifier);
    click(table("Recorders"), Qt::ControlModifier);
    settle();

    // The table asked for is one of three selected tables, so all three are the subjects. Renaming
    // or dropping works on one table, which leaves the dump as the sole entry.
    const auto onSelected = sidebar->contextMenu(table("orders"));
    ASSERT_TRUE(onSelected);
    EXPECT_EQ(entryTexts(onSelected.get()), QStringList{"Dump Selected Tables…"});

    // A table outside the selection gets the menu of a single table, and the three selected ones
    // play no part in it.
    const auto outside = sidebar->contextMenu(table("odd name"));
    ASSERT_TRUE(outside);
    EXPECT_EQ(entryTexts(outside.get()), (QStringList{"Rename Table…", "Table Utilities", "Drop Table…"}));

    // Adding a view makes the set mixed. A menu for several tables cannot cover it, so the table
    // asked for stands alone again.
    click(view("order_names"), Qt::ControlModifier);
    settle();
    const auto withView = sidebar->contextMenu(table("orders"));
    ASSERT_TRUE(withView);
    EXPECT_EQ(entryTexts(withView.get()), (QStringList{"Rename Table…", "Table Utilities", "Drop Table…"}));

    // "Dump Selected Tables…" dumps exactly the subjects, in display order.
    click(view("order_names"), Qt::ControlModifier);
    const auto dumpAll = sidebar->contextMenu(table("orders"));
    // Having no file name as its answer ends the dump at the save panel, so only the suggested
    // name is examined.
    prompter.saveAnswers.push_back(std::nullopt);
    entry(dumpAll.get(), QStringLiteral("Dump Selected Tables…"))->trigger();
    ASSERT_EQ(prompter.savePanels.size(), 1);
    EXPECT_EQ(prompter.savePanels.first().suggestedName, QStringLiteral("main-selected-tables.sql"));
}

TEST_F(SidebarSelectionTest, MenuEntriesOpenTheirSheetsAndQuestions)
{
    const auto menu = sidebar->contextMenu(table("orders"));
    // Exactly one of sheet and question is set in each case, and the loop branches on sheet.
    struct Case {
        const char *entry;
        const char *sheet; // object name of the sheet presented, or none
        const char *question;
    };
    // "Duplicate Table…" and "Copy Schema…" lead to a sheet with the same object name.
    const Case cases[] = {
        {"Rename Table…", "renameTableSheet", nullptr},
        {"Duplicate Table…", "duplicateTableSheet", nullptr},
        {"Copy Schema…", "duplicateTableSheet", nullptr},
        {"Copy Data To…", "copyTableDataSheet", nullptr},
        {"Clear Rows…", nullptr, "Clear this table?"},
        {"Drop Table…", nullptr, "Drop this table?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // The prompter's records grow from case to case, so each case compares with the counts it
        // started from.
        const qsizetype sheetsBefore = prompter.sheets.size();
        const qsizetype questionsBefore = prompter.questions.size();
        prompter.questionAnswers.push_back(QStringLiteral("Cancel"));
        entry(menu.get(), QString::fromUtf8(c.entry))->trigger();
        if (c.sheet) {
            ASSERT_EQ(prompter.sheets.size(), sheetsBefore + 1);
            EXPECT_EQ(prompter.sheets.last()->objectName(), QString::fromUtf8(c.sheet));
            prompter.sheets.last()->reject();
            // A case that presents a sheet leaves its queued "Cancel" unused. Without this the
            // answers would pile up and outlive the case they were meant for.
            prompter.questionAnswers.clear();
        } else {
            // The question waits for the read of what the change would reach.
            ASSERT_TRUE(eventually([&] { return prompter.questions.size() == questionsBefore + 1; }));
            EXPECT_EQ(prompter.questions.last().title, QString::fromUtf8(c.question));
        }
    }
    QCoreApplication::processEvents();
    // Both questions were cancelled and all the sheets rejected, so the table has to be still
    // there.
    EXPECT_TRUE(tablesInFile().contains(QStringLiteral("orders")));
}

// ---- Commands ----

TEST_F(SidebarSelectionTest, CreateTableCommandNeedsASchema)
{
    sidebar->handleCommand(MenuCommand::newTable);
    ASSERT_EQ(prompter.sheets.size(), 1);
    EXPECT_NE(qobject_cast<CreateTableSheet *>(prompter.sheets.first().data()), nullptr);
    sidebar->handleCommand(MenuCommand::newTable);
    EXPECT_EQ(prompter.sheets.size(), 1) << "an open sheet is not presented twice";
    prompter.sheets.first()->reject();
    // Lets the rejected sheet finish closing, so that the last command is refused for want of a
    // schema and not because a sheet is still open.
    QCoreApplication::processEvents();

    WorkspaceTestAccess::setSelectedDatabase(*vm, std::nullopt);
    sidebar->handleCommand(MenuCommand::newTable);
    // prompter.sheets records what was presented and keeps its entry after the reject, so a count
    // that stays at 1 means nothing new appeared.
    EXPECT_EQ(prompter.sheets.size(), 1);
}

TEST_F(SidebarSelectionTest, DumpCommandPicksSelectedTablesOrTheOpenTable)
{
    // arrange runs on the state the case before it left behind, so each one begins with a plain
    // click, which replaces the whole selection.
    struct Case {
        const char *label;
        std::function<void()> arrange;
        QString suggested; // empty: no panel
    };
    const Case cases[] = {
        {"two selected tables",
         [this] {
             click(table("customers"));
             click(table("orders"), Qt::ControlModifier);
         },
         QStringLiteral("main-selected-tables.sql")},
        {"one selected table while a view is open",
         [this] {
             click(table("customers"));
             settle();
             // Ctrl opens the view and adds it, leaving one table and one view selected. That is
             // neither several tables nor an open table, so no panel is expected.
             click(view("big_orders"), Qt::ControlModifier);
         },
         QString()},
        {"nothing selected and a table open",
         [this] {
             click(table("orders"));
             settle();
             // Removing orders from the selection leaves it open, so the command falls back to the
             // open table and the suggested name is its own.
             click(table("orders"), Qt::ControlModifier);
         },
         QStringLiteral("orders.sql")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        prompter.savePanels.clear();
        c.arrange();
        settle();
        // Queued even for the case that expects no panel, so that a panel shown by mistake would
        // get an answer and be counted.
        prompter.saveAnswers.push_back(std::nullopt);
        sidebar->handleCommand(MenuCommand::dumpTable);
        if (c.suggested.isEmpty()) {
            EXPECT_TRUE(prompter.savePanels.isEmpty());
        } else {
            ASSERT_EQ(prompter.savePanels.size(), 1);
            EXPECT_EQ(prompter.savePanels.first().suggestedName, c.suggested);
        }
        prompter.saveAnswers.clear();
    }
}

TEST_F(SidebarSelectionTest, ClearCommandAsksOnlyForAnOpenTable)
{
    sidebar->handleCommand(MenuCommand::clearTableRows);
    EXPECT_TRUE(prompter.questions.isEmpty()) << "nothing open";
    // Set directly, so the open item alone decides here and the command is not influenced by a
    // click.
    WorkspaceTestAccess::setSelectedItem(*vm, view("big_orders"));
    sidebar->handleCommand(MenuCommand::clearTableRows);
    EXPECT_TRUE(prompter.questions.isEmpty()) << "a view is open";
    WorkspaceTestAccess::setSelectedItem(*vm, table("orders"));
    prompter.questionAnswers.push_back(QStringLiteral("Cancel"));
    sidebar->handleCommand(MenuCommand::clearTableRows);
    // The question comes up some time after the command, once the effect on other tables has been
    // read, so its arrival is awaited.
    ASSERT_TRUE(eventually([this] { return prompter.questions.size() == 1; }));
    EXPECT_EQ(prompter.questions.first().title, QStringLiteral("Clear this table?"));

    // The other commands of the window are not the sidebar's.
    for (MenuCommand command : allMenuCommands()) {
        if (command == MenuCommand::newTable || command == MenuCommand::dumpTable
            || command == MenuCommand::clearTableRows)
            continue;
        sidebar->handleCommand(command);
    }
    // Gives a question or sheet that one of the other commands might have started the time to
    // reach the prompter before the counts are compared.
    settle();
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_TRUE(prompter.sheets.isEmpty());
    EXPECT_TRUE(prompter.savePanels.isEmpty());
}

} // namespace
