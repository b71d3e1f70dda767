/*
 * Checks that the footer's buttons, page label, filter chip and spinner follow the state of the
 * model, and that commands and quick presses act only when their conditions hold. SetUp opens the
 * same small shop database for each test, which then selects a table or view, or sets the model
 * directly. Because the screen catches up later, a test processes events or waits for the load to
 * end before it reads the widgets. Several tests walk through a table of cases on one screen,
 * where a case builds on the state the one before it left.
 */
#include "ContentViewFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "app/MenuCommand.h"
#include "views/common/BusyIndicator.h"
#include "views/common/RowEditorSheet.h"
#include "views/content/TableFilterSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace ContentViewTesting;

// The 30 rows of items fill a page of 25 and leave 5 for a second, so both paging directions can
// be tried. The table loose has no primary key and item_names is a view, which gives two kinds
// that allow less than items does.
const QString shopSchema = QStringLiteral(
    "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
    " INSERT INTO items SELECT i, 'item ' || i FROM n;"
    "CREATE TABLE loose(a TEXT); INSERT INTO loose VALUES ('x');"
    "CREATE VIEW item_names AS SELECT name FROM items;");

class ContentFooterTest : public ContentViewTest {
protected:
    void SetUp() override { open(shopSchema); }

    // The names of the footer's enabled controls, in footer order.
    QStringList enabled() const
    {
        // The names are joined and compared as one string, so this order has to match the order in
        // the expected texts.
        const QList<std::pair<QWidget *, const char *>> controls{
            {screen->addRowButton(), "add"},         {screen->editRowButton(), "edit"},
            {screen->deleteRowButton(), "delete"},   {screen->filterButton(), "filter"},
            {screen->refreshButton(), "refresh"},    {screen->previousPageButton(), "previous"},
            {screen->nextPageButton(), "next"},      {screen->importButton(), "import"},
            {screen->exportButton(), "export"}};
        QStringList names;
        for (const auto &[control, name] : controls) {
            if (control->isEnabled())
                names.append(QString::fromLatin1(name));
        }
        return names;
    }
};

TEST_F(ContentFooterTest, ControlsFollowSelectionStructureAndPage)
{
    // Import is offered only with a factory present. It may return no sheet here because the
    // button is never pressed.
    screen->setCSVImportSheetFactory([](AppViewModel *, const SidebarItem &, QWidget *) { return nullptr; });
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *expected;
        QString label;
    };
    // The order matters: the last page is reached from the items table chosen earlier, and its
    // reload drops the selected row, so edit and delete go off again. The case without a structure
    // first ends the import that the case before it started. The label names a total only on the
    // last page, where 25 rows before it and 5 on it make 30. Without a key a row can be deleted
    // but not edited.
    const Case cases[] = {
        {"nothing selected", [this] { WorkspaceTestAccess::setSelectedItem(*model, std::nullopt); model->content().setTableData(std::nullopt); },
         "export", QStringLiteral("\u2014")},
        {"table, first page, no row", [this] { select(table("items")); },
         "add filter refresh next import export", QStringLiteral("Rows 1 - 25")},
        {"table, a row selected", [this] { clickRowNumber(3); },
         "add edit delete filter refresh next import export", QStringLiteral("Rows 1 - 25")},
        {"table, last page", [this] { reloadPage(1); },
         "add filter refresh previous import export", QStringLiteral("Rows 26 - 30 of 30")},
        {"table while a CSV import runs", [this] { model->transfer().setIsImportingCSV(true); },
         "add filter refresh previous export", QStringLiteral("Rows 26 - 30 of 30")},
        {"table without its structure", [this] { model->transfer().setIsImportingCSV(false); model->structure().setTableStructure({}); },
         "refresh previous import export", QStringLiteral("Rows 26 - 30 of 30")},
        {"table without a key, a row selected",
         [this] { select(table("loose")); clickRowNumber(0); },
         "add delete filter refresh import export", QStringLiteral("Rows 1 - 1 of 1")},
        {"view, a row selected",
         [this] { select(view("item_names")); clickRowNumber(0); },
         "refresh next export", QStringLiteral("Rows 1 - 25")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Some cases only set a value in the model, so pending events are run to let the footer
        // follow before it is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(enabled().join(QLatin1Char(' ')), QString::fromLatin1(c.expected));
        EXPECT_EQ(screen->pageLabel()->text(), c.label);
    }
}

TEST_F(ContentFooterTest, FilterSummaryCountsRulesAndNamesTheJoin)
{
    select(table("items"));
    struct Case {
        int rules;
        TableFilterJoinMode mode;
        QString tooltip;
        std::optional<QString> chip;
    };
    // A case without a chip text expects the chip to be hidden. One rule and three rules cover the
    // singular and the plural, and each join mode appears with its own wording.
    const Case cases[] = {
        {0, TableFilterJoinMode::and_, QStringLiteral("Filter rows"), std::nullopt},
        {1, TableFilterJoinMode::and_, QStringLiteral("1 active filter"), QStringLiteral("1 filter \u00B7 Match All")},
        {3, TableFilterJoinMode::or_, QStringLiteral("3 active filters"), QStringLiteral("3 filters \u00B7 Match Any")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rules);
        QList<TableFilterRule> rules;
        for (int i = 0; i < c.rules; ++i) {
            TableFilterRule rule;
            rule.column = QStringLiteral("name");
            rule.value = QStringLiteral("item");
            rules.append(rule);
        }
        model->content().setTableFilters(rules);
        model->content().setTableFilterJoinMode(c.mode);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->filterButton()->toolTip(), c.tooltip);
        // Asks whether the chip would show if the screen did, so the result doesn't depend on the
        // screen itself being on display.
        EXPECT_EQ(screen->filterChip()->isVisibleTo(screen.get()), c.chip.has_value());
        if (c.chip) {
            EXPECT_EQ(screen->filterChip()->text(), *c.chip);
        }
    }
}

TEST_F(ContentFooterTest, ImportButtonShowsOnlyWithASheetToPresent)
{
    select(table("items"));
    EXPECT_FALSE(screen->importButton()->isVisibleTo(screen.get()));
    // Guarded, so it turns null should the dialog be deleted, instead of pointing at freed memory.
    QPointer<QDialog> presented;
    screen->setCSVImportSheetFactory([&presented](AppViewModel *, const SidebarItem &table, QWidget *parent) {
        auto *sheet = new QDialog(parent);
        // The table's name travels in the title, which proves that the factory was handed the
        // selected table.
        sheet->setWindowTitle(table.name);
        presented = sheet;
        return sheet;
    });
    ASSERT_TRUE(screen->importButton()->isVisibleTo(screen.get()));
    screen->importButton()->click();
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->windowTitle(), QStringLiteral("items"));
    EXPECT_TRUE(presented->isVisible());
    presented->reject();
}

TEST_F(ContentFooterTest, TwoQuickNextPagePressesLoadOnePage)
{
    select(table("items"));
    ASSERT_TRUE(screen->nextPageButton()->isEnabled());
    // No events run between the three requests, so the second click and the direct step arrive
    // while the first page change is still under way and must be ignored. Carried out one after
    // the other they would ask for page 3, far past the 30 rows; the result has to be page 1,
    // counted from 0.
    screen->nextPageButton()->click();
    screen->nextPageButton()->click();
    screen->stepPage(1);
    ASSERT_TRUE(eventually([this] { return !screen->isPaging(); }));
    waitIdle();
    EXPECT_EQ(model->content().tableData()->page, 1);
    EXPECT_EQ(screen->pageLabel()->text(), QStringLiteral("Rows 26 - 30 of 30"));
}

TEST_F(ContentFooterTest, TableCommandsActOnlyWhenTheirConditionsHold)
{
    select(view("item_names"));
    // A view can't be changed or filtered here, so none of the four commands may open a sheet or
    // ask a question.
    for (MenuCommand command : {MenuCommand::addRow, MenuCommand::editSelectedRow, MenuCommand::deleteSelectedRow,
                                MenuCommand::filterRows})
        screen->handleCommand(command);
    waitIdle();
    EXPECT_TRUE(prompter.sheets.isEmpty());
    EXPECT_TRUE(prompter.questions.isEmpty());

    select(table("items"));
    screen->handleCommand(MenuCommand::deleteSelectedRow); // no row selected
    EXPECT_TRUE(prompter.questions.isEmpty());

    screen->handleCommand(MenuCommand::addRow);
    auto *add = prompter.lastSheet<RowEditorSheet>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle().isEmpty() || add->windowTitle() == QStringLiteral("Add Row"), true);
    add->reject();

    screen->handleCommand(MenuCommand::filterRows);
    auto *filters = prompter.lastSheet<TableFilterSheet>();
    ASSERT_NE(filters, nullptr);
    filters->reject();

    // Index 4 counts from 0 and is the row with id 5, the one looked for after the deletion.
    clickRowNumber(4);
    EXPECT_EQ(model->selectedRowIndex(), 4);
    screen->handleCommand(MenuCommand::editSelectedRow);
    // The editor for an existing row may open only after a while, so it is waited for, unlike the
    // sheet for a new row above.
    ASSERT_TRUE(eventually([this] { return prompter.lastSheet<RowEditorSheet>() != nullptr; }));
    prompter.lastSheet<RowEditorSheet>()->reject();

    // Queued before the command, because the question is asked while the command runs.
    prompter.questionAnswers = {QStringLiteral("Delete")};
    screen->handleCommand(MenuCommand::deleteSelectedRow);
    waitIdle();
    EXPECT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Delete this row?")});
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM items WHERE id = 5")), QStringList{QStringLiteral("0")});
    // The rows moved up: no selection is left naming another record.
    EXPECT_TRUE(screen->selectedRowIndexes().isEmpty());
    EXPECT_TRUE(screen->grid()->selectedRows().isEmpty());

    // Without a structure there are no known columns to fill in or filter by. The null checks
    // below count on the earlier sheets having been rejected.
    model->structure().setTableStructure({});
    screen->handleCommand(MenuCommand::addRow);
    screen->handleCommand(MenuCommand::filterRows);
    EXPECT_EQ(prompter.lastSheet<RowEditorSheet>(), nullptr);
    EXPECT_EQ(prompter.lastSheet<TableFilterSheet>(), nullptr);
}

// The spinner beside the page label turns while a load runs and stops as soon as it ends, for
// every action that loads the page again.
TEST_F(ContentFooterTest, TheSpinnerStopsWhenTheLoadEnds)
{
    select(table("items"));
    auto *spinner = screen->footer()->findChild<BusyIndicator *>();
    ASSERT_NE(spinner, nullptr);
    // Reads the database and not the grid, so a condition turns true only once the change has been
    // stored. An empty result gives 0.
    const auto count = [this](const char *where) {
        return column(QStringLiteral("SELECT count(*) FROM items WHERE ") + QLatin1String(where)).value(0).toInt();
    };
    struct Case {
        const char *name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The cases run in order on the same rows: the insertion makes 31 and the deletion brings it
    // back to 30, which is the count that case waits for. The condition 1 is true for every row.
    // Refreshing changes no data, so it has nothing to wait for but the load.
    const Case cases[] = {
        {"sort", [this] { screen->sortByColumn(QStringLiteral("name")); },
         [this] { return model->content().tableData() && model->content().tableData()->sortColumn == QStringLiteral("name"); }},
        {"inline edit",
         [this] { screen->commitCellEdit(0, columnIndex(QStringLiteral("name")), QStringLiteral("renamed")); },
         [&] { return count("name = 'renamed'") == 1; }},
        {"insert", [this] { model->content().insertTableRow({{QStringLiteral("name"), QStringLiteral("added")}}); },
         [&] { return count("name = 'added'") == 1; }},
        {"delete",
         [this] {
             prompter.questionAnswers = {QStringLiteral("Delete")};
             screen->deleteRowRequest(1);
         },
         [&] { return count("1") == 30; }},
        {"refresh", [this] { screen->refreshButton()->click(); }, [] { return true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        ASSERT_TRUE(eventually(c.done));
        // The change can be stored before the page has been read again, so the spinner is checked
        // only when that load has ended as well.
        waitIdle();
        EXPECT_TRUE(spinner->isHidden());
        EXPECT_FALSE(spinner->isTurning());
        EXPECT_TRUE(screen->loadingPill()->isHidden());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
    }
}

TEST_F(ContentFooterTest, AnotherTableClosesTheRowEditor)
{
    select(table("items"));
    await(screen->openRowEditor(2).future());
    // Closing the editor may delete it, so the pointer is guarded and the check below accepts a
    // sheet that is either gone or hidden.
    QPointer<RowEditorSheet> sheet = prompter.lastSheet<RowEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    select(table("loose"));
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // The session belongs to a row of items. If it stayed, an edit could still refer to that row
    // after the other table is shown.
    EXPECT_EQ(screen->editRowSession(), std::nullopt);
}

} // namespace
