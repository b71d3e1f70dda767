/*
 * Checks what the structure view shows for a selected item, when it loads, and how clicks and keys
 * act on its columns grid. The tests start with open(), change something through the view model or
 * by a mouse or key event, let pending work end where needed, and then read the view's own labels,
 * buttons and models. Several run a table of cases against one opened view, so a case either
 * resets the shared state first or builds on what the case before it left behind.
 */
#include "StructureFixture.h"

#include "views/structure/StructureColumnsModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <functional>

using namespace StructureTesting;

namespace {

using State = TableStructureView::State;

class StructureViewTest : public StructureTest {};

// The state follows from three inputs: the selection, the structure held and the error. An error
// fills the pane when an item is selected and no structure is held. With a structure the content
// stays and the banner appears, and with nothing selected the pane is empty whatever the error.
TEST_F(StructureViewTest, ChoosesItsStateFromTheViewModel)
{
    open();
    struct Case {
        const char *label;
        // The lambdas capture nothing and get the fixture as an argument, which lets the table be
        // built apart from the running test.
        std::function<void(StructureViewTest &)> arrange;
        State expected;
        bool banner;
    };
    const QList<Case> cases = {
        {"nothing selected", [](StructureViewTest &) {}, State::empty, false},
        {"a loaded table", [](StructureViewTest &t) { t.select(table(QStringLiteral("customers"))); }, State::content,
         false},
        {"an error with the structure held shows the banner",
         [](StructureViewTest &t) {
             t.select(table(QStringLiteral("customers")));
             t.vm->setErrorMessage(QStringLiteral("it broke"));
         },
         State::content, true},
        {"an error and no structure",
         [](StructureViewTest &t) {
             t.select(table(QStringLiteral("customers")));
             // The structure is emptied and the error set without handling events in between, and
             // the state is read right after, so a queued reload cannot fill the structure again
             // first.
             t.vm->structure().setTableStructure({});
             t.vm->setErrorMessage(QStringLiteral("it broke"));
         },
         State::loadError, false},
        {"an error, no structure and nothing selected",
         [](StructureViewTest &t) {
             WorkspaceTestAccess::setSelectedItem(*t.vm, std::nullopt);
             t.vm->structure().setTableStructure({});
             t.vm->setErrorMessage(QStringLiteral("it broke"));
         },
         State::empty, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Cases share one view model, so selection, structure and error are cleared before each
        // one. settle() then ends any load the previous case caused, which could otherwise change
        // the state later.
        WorkspaceTestAccess::setSelectedItem(*vm, std::nullopt);
        vm->structure().setTableStructure({});
        vm->setErrorMessage(std::nullopt);
        settle();
        c.arrange(*this);
        EXPECT_EQ(structureView->state(), c.expected);
        // isVisibleTo() asks whether the banner would show if the view did, so the answer does not
        // depend on the window being on screen.
        EXPECT_EQ(structureView->errorBanner()->isVisibleTo(structureView.get()), c.banner);
        if (c.expected == State::loadError) {
            EXPECT_EQ(structureView->loadErrorText()->text(), QStringLiteral("it broke"));
        }
    }
}

TEST_F(StructureViewTest, ShowsLoadingWhileTheLoadWaits)
{
    open();
    // The gate holds up the service's worker, so the load started below cannot finish until
    // release().
    WorkerGate gate(serviceOf(*vm));
    // The returned future is not awaited: select() would wait here for a load that the closed gate
    // is holding back.
    vm->selectItem(table(QStringLiteral("customers")));
    QCoreApplication::processEvents();
    EXPECT_EQ(structureView->state(), State::loading);
    gate.release();
    settle();
    EXPECT_EQ(structureView->state(), State::content);
}

TEST_F(StructureViewTest, SummaryAndCardsDescribeTheItem)
{
    // The two extra tables cover the ends of the range. single has no key and so no index, while
    // the text primary key of tight brings an automatic index, which is why it counts 1 index
    // without a CREATE INDEX.
    open(shopSchema
         + QStringLiteral("CREATE TABLE single(only_one TEXT);"
                          "CREATE TABLE tight(k TEXT PRIMARY KEY, v INTEGER) STRICT, WITHOUT ROWID;"));
    struct Case {
        SidebarItem item;
        // Start and end are checked apart so that the middle stays open: for orders, "3 columns •
        // " and "1 foreign keys" leave the index count free. The words stay plural for a count of
        // one.
        QString summaryStart;
        QString summaryEnd;
        QString object;
        QString mode;
        bool headerButtons;
    };
    const QList<Case> cases = {
        {view(QStringLiteral("big_orders")), QStringLiteral("3 columns"), QStringLiteral("3 columns"),
         QStringLiteral("View"), QStringLiteral("Standard"), false},
        {table(QStringLiteral("single")), QStringLiteral("1 columns • 0 indexes • 0 foreign keys"),
         QStringLiteral("0 foreign keys"), QStringLiteral("Table"), QStringLiteral("Standard"), true},
        {table(QStringLiteral("tight")), QStringLiteral("2 columns • 1 indexes • 0 foreign keys"),
         QStringLiteral(" • STRICT, WITHOUT ROWID"), QStringLiteral("Table"), QStringLiteral("STRICT, WITHOUT ROWID"),
         true},
        {table(QStringLiteral("orders")), QStringLiteral("3 columns • "), QStringLiteral("1 foreign keys"),
         QStringLiteral("Table"), QStringLiteral("Standard"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.name.toStdString());
        select(c.item);
        const QString summary = structureView->summaryLabel()->text();
        EXPECT_TRUE(summary.startsWith(c.summaryStart)) << summary.toStdString();
        // The expected end may also be followed by " • " and more text, such as a row count. The
        // separator keeps a longer word from passing as a match.
        EXPECT_TRUE(summary.endsWith(c.summaryEnd) || summary.contains(c.summaryEnd + QStringLiteral(" • ")))
            << summary.toStdString();
        // A view has no row count in its summary.
        if (c.item.kind == SidebarItem::Kind::view) {
            EXPECT_FALSE(summary.contains(QStringLiteral("rows")));
        }
        EXPECT_EQ(structureView->cardValue(QStringLiteral("Object")), c.object);
        EXPECT_EQ(structureView->cardValue(QStringLiteral("Mode")), c.mode);
        EXPECT_EQ(structureView->cardValue(QStringLiteral("Name")), c.item.name);
        EXPECT_EQ(structureView->cardValue(QStringLiteral("SQLite DB")), QStringLiteral("main"));
        // For a view the index and trigger buttons are hidden, whereas the button that adds a
        // column is checked for being disabled.
        EXPECT_EQ(structureView->indexesButton()->isVisibleTo(structureView.get()), c.headerButtons);
        EXPECT_EQ(structureView->triggersButton()->isVisibleTo(structureView.get()), c.headerButtons);
        EXPECT_EQ(structureView->addColumnButton()->isEnabled(), c.headerButtons);
    }
}

// A screen reader reads each card's value and the summary as the label's text, the card's
// title naming the value it stands beside.
TEST_F(StructureViewTest, CardsAndSummaryReadTheirValuesAsTheirText)
{
    open(shopSchema);
    select(table(QStringLiteral("orders")));
    const QStringList titles = {QStringLiteral("Object"), QStringLiteral("Rows"), QStringLiteral("SQLite DB"),
                                QStringLiteral("Name"), QStringLiteral("Mode")};
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        QLabel *value = nullptr;
        for (const QLabel *label : structureView->findChildren<QLabel *>()) {
            // A title label is told from other labels with the same text by having a buddy, and
            // that buddy is the value label. If no title matches, value stays null and the
            // assertion below stops the test.
            if (label->text() == title && label->buddy())
                value = qobject_cast<QLabel *>(label->buddy());
        }
        ASSERT_NE(value, nullptr);
        EXPECT_FALSE(value->text().isEmpty());
        EXPECT_EQ(value->text(), structureView->cardValue(title));
        // A label without an accessible name of its own is read by its text, so a separate name
        // that differs from the shown value would fail here.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(value)->text(QAccessible::Name),
                  value->text());
    }
    QLabel *summary = structureView->summaryLabel();
    EXPECT_FALSE(summary->text().isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(summary)->text(QAccessible::Name), summary->text());
}

TEST_F(StructureViewTest, KeyClassesOfTheColumns)
{
    open();
    select(table(QStringLiteral("customers")));
    StructureColumnsModel *model = structureView->columnsModel();
    struct Case {
        int row;
        QString field;
        QString key;
        QString nullText;
        QString defaultText;
    };
    // A column without a default reads NULL, while 'anon' keeps its quotes because SQLite reports
    // a default as SQL text. Columns that are neither primary key nor unique have an empty key.
    const QList<Case> cases = {
        {0, QStringLiteral("id"), QStringLiteral("PRI"), QStringLiteral("YES"), QStringLiteral("NULL")},
        {1, QStringLiteral("email"), QStringLiteral("UNI"), QStringLiteral("YES"), QStringLiteral("NULL")},
        {2, QStringLiteral("name"), QString(), QStringLiteral("YES"), QStringLiteral("'anon'")},
        {3, QStringLiteral("city"), QString(), QStringLiteral("YES"), QStringLiteral("NULL")},
    };
    ASSERT_EQ(model->rowCount(), cases.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(model->index(c.row, StructureColumnsModel::field).data().toString(), c.field);
        EXPECT_EQ(model->index(c.row, StructureColumnsModel::key).data().toString(), c.key);
        // The role carries the same code as the visible text, empty for an ordinary column.
        EXPECT_EQ(model->index(c.row, StructureColumnsModel::key).data(StructureColumnsModel::KeyClassRole).toString(),
                  c.key);
        EXPECT_EQ(model->index(c.row, StructureColumnsModel::defaultValue).data().toString(), c.defaultText);
        // Works in both directions: the primary key's name must be heavier than normal, and the
        // name of any other column must not be.
        EXPECT_EQ(model->index(c.row, StructureColumnsModel::field).data(Qt::FontRole).value<QFont>().weight()
                      > QFont::Normal,
                  c.key == QLatin1String("PRI"));
    }
    EXPECT_EQ(structureView->cardValue(QStringLiteral("Rows")), QStringLiteral("2"));
    EXPECT_EQ(structureView->columnCountLabel()->text(), QStringLiteral("4 columns"));
}

// A table dropped by another program reads as no columns and no error; the view shows that
// once instead of loading the table for as long as it stays selected.
TEST_F(StructureViewTest, TableDroppedElsewhereLoadsOnce)
{
    open();
    // The drop comes after open(), behind the view model's back, so the selection below asks for a
    // table that is already gone.
    SqliteFile::run(file, QStringLiteral("DROP TABLE orders;"));
    int loads = 0;
    QObject::connect(vm.get(), &AppViewModel::activityChanged, structureView.get(), [&] {
        static bool was = false;
        // Only a change from idle to loading counts, so further signals during the same load add
        // nothing.
        if (vm->isLoading() && !was)
            ++loads;
        was = vm->isLoading();
    });
    select(table(QStringLiteral("orders")));
    // A view that took an empty structure for one not yet loaded would start over in these rounds
    // and push the count above one.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        settle();
    }
    EXPECT_EQ(loads, 1);
    // No columns still counts as content here, neither as an error nor as a load in progress.
    EXPECT_EQ(structureView->state(), State::content);
    EXPECT_EQ(structureView->columnCountLabel()->text(), QStringLiteral("0 columns"));

    // Refresh tries again.
    QTest::mouseClick(structureView->refreshButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(loads, 2);
}

// In a mode where the pane is hidden the view starts no load of its own; it does once shown.
TEST_F(StructureViewTest, LoadsOnlyWhileShown)
{
    open();
    // Hiding and leaving the Structure tab must come before the selection, or the visible view
    // would load the table at once.
    structureView->hide();
    vm->setActiveTab(ContentTab::query);
    select(table(QStringLiteral("customers")));
    ASSERT_TRUE(vm->structure().tableStructure().isEmpty());
    // The structure is checked before and after this wait, so a load that starts late is noticed
    // too.
    settle();
    EXPECT_TRUE(vm->structure().tableStructure().isEmpty());
    // Showing the view is enough to start the load: the tab is still the query one. The size of 4
    // below is the number of columns in customers.
    structureView->show();
    settle();
    EXPECT_EQ(vm->structure().tableStructure().size(), 4);
    EXPECT_EQ(structureView->state(), State::content);
}

// No click deselects a column: the highlighted row is always the one "−" removes.
TEST_F(StructureViewTest, ClicksKeepOneColumnSelected)
{
    open();
    select(table(QStringLiteral("customers")));
    struct Case {
        const char *label;
        QString field;
        Qt::KeyboardModifiers modifiers;
        QString selected;
    };
    // The order matters. The second and third cases click city while the first has left it
    // selected, and the fourth moves from city to name. Ctrl+click is the critical one, since it
    // commonly toggles a selected row off.
    const Case cases[] = {
        {"click", QStringLiteral("city"), Qt::NoModifier, QStringLiteral("city")},
        {"click on the selected row", QStringLiteral("city"), Qt::NoModifier, QStringLiteral("city")},
        {"Ctrl+click on the selected row", QStringLiteral("city"), Qt::ControlModifier, QStringLiteral("city")},
        {"Ctrl+click on another row", QStringLiteral("name"), Qt::ControlModifier, QStringLiteral("name")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        clickColumn(c.field, c.modifiers);
        QCoreApplication::processEvents();
        ASSERT_TRUE(structureView->selectedColumn().has_value());
        EXPECT_EQ(structureView->selectedColumn()->field, c.selected);
        // The view's selected column and the grid's highlight are read separately and must agree.
        // The highlighted row is turned back into a field through columns().
        const QModelIndexList highlighted = structureView->columnsGrid()->selectionModel()->selectedRows();
        ASSERT_EQ(highlighted.size(), 1);
        EXPECT_EQ(structureView->columnsModel()->columns().at(highlighted.first().row()).field, c.selected);
        EXPECT_TRUE(structureView->removeColumnButton()->isEnabled());
        EXPECT_EQ(structureView->removeColumnButton()->toolTip(), QStringLiteral("Remove selected column"));
    }
}

TEST_F(StructureViewTest, ReloadOrSuccessfulDropClearsTheSelection)
{
    open();
    struct Case {
        const char *label;
        std::function<void(StructureViewTest &)> act;
    };
    // Refresh comes first because the drop removes city for good, and both cases need that column
    // to click on.
    const QList<Case> cases = {
        {"refresh", [](StructureViewTest &t) { QTest::mouseClick(t.structureView->refreshButton(), Qt::LeftButton); }},
        {"drop",
         [](StructureViewTest &t) {
             // The answer is queued before the click, so that it is there when the view asks for
             // confirmation.
             t.prompter.questionAnswers.push_back(QStringLiteral("Delete Column"));
             QTest::mouseClick(t.structureView->removeColumnButton(), Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The item is selected anew for each case, so both begin with a loaded table and then pick
        // city.
        select(table(QStringLiteral("customers")));
        clickColumn(QStringLiteral("city"));
        ASSERT_TRUE(structureView->selectedColumn().has_value());
        EXPECT_EQ(structureView->selectedColumn()->field, QStringLiteral("city"));
        EXPECT_TRUE(structureView->removeColumnButton()->isEnabled());
        c.act(*this);
        settle();
        // Once the columns have been read again no selection may remain, and the remove button
        // must be disabled with a tooltip that says what to do.
        EXPECT_FALSE(structureView->selectedColumnID().has_value());
        EXPECT_FALSE(structureView->removeColumnButton()->isEnabled());
        EXPECT_EQ(structureView->removeColumnButton()->toolTip(), QStringLiteral("Select a column to remove"));
    }
    // Reads the file itself: a cleared selection alone would not prove that the column was
    // dropped.
    EXPECT_FALSE(columnsOf(QStringLiteral("customers")).contains(QStringLiteral("city")));
}

} // namespace

TEST_F(StructureViewTest, TabAndShiftTabLeaveTheColumnsGrid)
{
    open();
    select(table(QStringLiteral("customers")));
    structureView->activateWindow();
    // Widgets get keyboard focus only in an active window, so the test waits for that before it
    // sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(structureView.get()));
    QTableView *grid = structureView->columnsGrid();
    // Index 0 holds the widget reached by Tab and index 1 the one reached by Shift+Tab; the
    // comparison with Key_Backtab further down gives the index.
    QWidget *reached[2] = {};
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        grid->setFocus(Qt::TabFocusReason);
        // A table view can use Tab to step from cell to cell. With a current cell set, such a step
        // would keep the focus in the grid and be caught below.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // A child of the grid, such as its viewport or a header, counts as still being inside it.
        EXPECT_FALSE(focused == grid || grid->isAncestorOf(focused)) << focused->metaObject()->className();
        reached[key == Qt::Key_Backtab] = focused;
    }
    // Different targets show that the two keys lead out on different sides and not both to the
    // same widget.
    EXPECT_NE(reached[0], reached[1]);
}
