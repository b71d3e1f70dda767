#include "app/MenuCommand.h"
#include "models/SettingsService.h"
#include "models/UserDataStore.h"
#include "support/TempFolder.h"
#include "views/grid/ContextMenuTableView.h"
#include "views/grid/NativeDataGrid.h"
#include "views/ScriptedPrompter.h"
#include "views/ShownToolTip.h"
#include "views/TabStops.h"
#include "views/query/QueryEditorView.h"
#include "views/query/QueryHistoryView.h"
#include "views/query/SQLEditor.h"
#include "views/query/SavedQueriesSheet.h"
#include "views/workspace/ConnectedTab.h"

#include <QAccessible>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Counts without end: only a cancel stops it.
const QString endlessCount = QStringLiteral(
    "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)");

// The query view of a workspace connected to a real file (table items with two rows), shown
// offscreen.
class QueryEditorViewTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        connectToNewFile(&vm, folder());
        SqliteFile::run(path(QStringLiteral("shop.sqlite")),
                        QStringLiteral("INSERT INTO items(name) VALUES ('tea'), ('milk');"));
        vm.setActiveTab(ContentTab::query);
        view = std::make_unique<QueryEditorView>(&vm);
        view->resize(900, 700);
        view->show();
    }

    void TearDown() override
    {
        if (vm.isRunningQuery()) {
            vm.query().cancelQuery();
            spinUntil([this] { return !vm.isRunningQuery(); });
        }
        view.reset();
    }

    // Types as the user does: into the editor only, nothing committed.
    void type(const QString &text)
    {
        view->editor()->textView()->setFocus();
        view->editor()->textView()->moveCursor(QTextCursor::End);
        view->editor()->textView()->insertPlainText(text);
        QCoreApplication::processEvents();
    }

    void replaceText(const QString &text)
    {
        QTextCursor cursor(view->editor()->document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        type(text);
    }

    QueryTab tab(int index) const { return vm.query().queryTabs().at(index); }
    QueryTab selectedTab() const { return vm.query().queryTabs().at(*vm.query().selectedQueryTabIndex()); }

    // Waits for the run of the selected tab and gives its first cell.
    QString firstCellAfterRun()
    {
        EXPECT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
        const std::optional<QueryResult> result = selectedTab().result;
        if (!result || result->rows.isEmpty() || result->rows.first().isEmpty())
            return QStringLiteral("<none>");
        return result->rows.first().first();
    }

    UserDataStore store;
    AppViewModel vm{&store};
    std::unique_ptr<QueryEditorView> view;
};

// A screen reader hears each query tab by its title, with no markup in its description; the
// pointer still gets the whole title as the tab's tooltip.
TEST_F(QueryEditorViewTest, QueryTabsAreDescribedWithoutMarkup)
{
    view->addQueryTabAction();
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(view->tabBar());
    ASSERT_NE(bar, nullptr);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *child = bar->child(i);
        if (!child || child->role() != QAccessible::PageTab)
            continue;
        const QString name = child->text(QAccessible::Name);
        const QString description = child->text(QAccessible::Description);
        names.append(name);
        EXPECT_TRUE(description.isEmpty() || description == name) << description.toStdString();
    }
    EXPECT_EQ(names, (QStringList{tab(0).title, tab(1).title}));

    const QPoint point = view->tabBar()->tabRect(1).center();
    QHelpEvent help(QEvent::ToolTip, point, view->tabBar()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->tabBar(), &help);
    EXPECT_EQ(shownToolTip(QToolTip::text()), tab(1).title);
    QToolTip::hideText();
}

// What is typed into a tab survives everything that changes which tab the editor shows, and is
// in the tab itself afterwards.
TEST_F(QueryEditorViewTest, TypedTextSurvivesTabChangesAndOpens)
{
    type(QStringLiteral("SELECT 1"));
    view->addQueryTabAction();
    EXPECT_EQ(vm.query().queryTabs().size(), 2);
    EXPECT_EQ(tab(0).text, QStringLiteral("SELECT 1"));
    EXPECT_EQ(view->editor()->text(), QString());

    type(QStringLiteral("SELECT 2"));
    view->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(view->editor()->text(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(tab(1).text, QStringLiteral("SELECT 2"));

    view->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(view->editor()->text(), QStringLiteral("SELECT 2"));
    type(QStringLiteral(" -- two"));
    view->addQueryTabAction();
    type(QStringLiteral("SELECT 3"));
    // Closing a tab other than the selected one leaves the editor alone.
    emit view->tabBar()->tabCloseRequested(0);
    EXPECT_EQ(view->editor()->text(), QStringLiteral("SELECT 3"));
    // Closing the selected tab shows its neighbour's text, typed before the add.
    emit view->tabBar()->tabCloseRequested(1);
    ASSERT_EQ(vm.query().queryTabs().size(), 1);
    EXPECT_EQ(view->editor()->text(), QStringLiteral("SELECT 2 -- two"));

    // A history entry opened in a new tab: the typed text stays with its own tab.
    type(QStringLiteral(";"));
    QueryHistoryEntry entry;
    entry.sql = QStringLiteral("SELECT 'from history'");
    view->openHistoryEntry(entry, true);
    ASSERT_TRUE(spinUntil([this] { return vm.query().queryTabs().size() == 2; }));
    EXPECT_EQ(tab(0).text, QStringLiteral("SELECT 2 -- two;"));
    EXPECT_EQ(view->editor()->text(), QStringLiteral("SELECT 'from history'"));
    view->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(view->editor()->text(), QStringLiteral("SELECT 2 -- two;"));
}

// "Open Here" replaces the typed text of the tab selected at the click; the editor shows the
// opened SQL and the next run runs it.
TEST_F(QueryEditorViewTest, OpenHereShowsAndRunsTheOpenedSQL)
{
    type(QStringLiteral("SELECT 'typed'"));
    SavedQuery saved;
    saved.name = QStringLiteral("Opened");
    saved.sql = QStringLiteral("SELECT 'opened'");
    view->openSavedQuery(saved, false);
    ASSERT_TRUE(spinUntil([this] { return view->editor()->text() == QStringLiteral("SELECT 'opened'"); }));
    EXPECT_EQ(vm.query().queryTabs().size(), 1);
    view->runButton()->click();
    EXPECT_EQ(firstCellAfterRun(), QStringLiteral("opened"));
}

// Run and Save follow the editor's text as typed, before anything is committed; an emptied
// editor hands the save sheets empty SQL, not the tab's last committed text.
TEST_F(QueryEditorViewTest, RunAndSaveFollowTheTypedText)
{
    view->addQueryTabAction();
    EXPECT_FALSE(view->runButton()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    QTest::keyClicks(view->editor()->textView(), QStringLiteral("SELECT 1"));
    EXPECT_TRUE(view->runButton()->isEnabled());
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->selectedTabSQL(), QStringLiteral("SELECT 1"));

    view->addQueryTabAction();
    view->tabBar()->setCurrentIndex(1);
    replaceText(QString());
    EXPECT_EQ(selectedTab().text, QStringLiteral("SELECT 1"));
    EXPECT_EQ(view->selectedTabSQL(), QString());
    EXPECT_FALSE(view->saveButton()->isEnabled());
}

// The run takes the selection when there is one, else the whole text, always what the editor
// shows now.
TEST_F(QueryEditorViewTest, RunTakesTheSelectionOrTheWholeText)
{
    const QString script = QStringLiteral("SELECT 'first';\nSELECT 'second';");
    struct Case {
        const char *name;
        int start, length;
        const char *expected;
    } cases[] = {
        {"no selection", 0, 0, "second"},
        {"second statement selected", 16, 16, "second"},
        {"first statement selected", 0, 15, "first"},
        {"only spaces selected", 15, 1, "second"},
    };
    type(script);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm.query().setSelectedTabResult(std::nullopt);
        QTextCursor cursor(view->editor()->document());
        cursor.setPosition(c.start);
        cursor.setPosition(c.start + c.length, QTextCursor::KeepAnchor);
        view->editor()->textView()->setTextCursor(cursor);
        QTest::keyClick(view->editor()->textView(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(firstCellAfterRun(), QLatin1String(c.expected));
        EXPECT_EQ(view->editor()->text(), script);
    }
}

// While a run goes on, every other way of running does nothing; Cancel stands where Run was and
// the pane shows the run.
TEST_F(QueryEditorViewTest, NothingElseRunsDuringARun)
{
    type(endlessCount);
    view->runButton()->click();
    ASSERT_TRUE(spinUntil([this] { return vm.isRunningQuery(); }));
    EXPECT_TRUE(view->cancelButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->runButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->paneState(), QueryEditorView::PaneState::running);

    replaceText(QStringLiteral("SELECT 'second'"));
    QTest::keyClick(view->editor()->textView(), Qt::Key_Return, Qt::ControlModifier);
    view->handleCommand(MenuCommand::runQuery);
    view->runQueryAction(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm.isRunningQuery());

    view->cancelButton()->click();
    ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery(); }));
    EXPECT_EQ(vm.statusMessage(), QStringLiteral("Query cancelled"));
    // The pane shows the cancelled run's own outcome.
    ASSERT_TRUE(selectedTab().result.has_value());
    EXPECT_EQ(selectedTab().result->error, QStringLiteral("Query cancelled"));
    EXPECT_EQ(view->paneState(), QueryEditorView::PaneState::error);
    EXPECT_TRUE(view->runButton()->isVisibleTo(view.get()));
    // Nothing of the refused runs comes late.
    QTest::qWait(50);
    ASSERT_TRUE(selectedTab().result.has_value());
    EXPECT_EQ(selectedTab().result->error, QStringLiteral("Query cancelled"));
}

TEST_F(QueryEditorViewTest, ResultsPaneShowsOneStatePerResult)
{
    EXPECT_EQ(view->paneState(), QueryEditorView::PaneState::empty);
    struct Case {
        const char *sql;
        QueryEditorView::PaneState state;
    } cases[] = {
        {"SELECT name FROM items", QueryEditorView::PaneState::rows},
        {"SELECT name FROM items WHERE 0", QueryEditorView::PaneState::rows},
        {"CREATE TABLE notes(x)", QueryEditorView::PaneState::summary},
        {"SELEC 1", QueryEditorView::PaneState::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        vm.query().setSelectedTabResult(std::nullopt);
        replaceText(QLatin1String(c.sql));
        view->runButton()->click();
        ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
        EXPECT_EQ(view->paneState(), c.state);
        // Whatever the pane shows, Tab stops only where a screen reader has a name to say.
        EXPECT_EQ(unnamedTabStops(view.get()).toStdString(), "");
    }
}

// A selection names rows the user picked: turning the page or sorting again drops it.
TEST_F(QueryEditorViewTest, PageChangeOrSortClearsTheResultSelection)
{
    SettingsService::shared().setTablePageSize(25);
    type(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60) "
                        "SELECT x FROM c"));
    view->runButton()->click();
    ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
    EXPECT_EQ(view->rangeLabel()->text(), QStringLiteral("Rows 1 - 25 of 60"));

    // A header click also returns to the first page, so each sort follows a page turn.
    const std::function<void()> changes[] = {
        [this] { view->nextPageButton()->click(); },
        [this] { view->sortResultsBy(QStringLiteral("x")); },
        [this] { view->nextPageButton()->click(); },
        [this] { view->sortResultsBy(QStringLiteral("x")); },
        [this] { view->nextPageButton()->click(); },
        [this] { view->previousPageButton()->click(); },
    };
    for (const auto &change : changes) {
        view->resultGrid()->tableView()->selectRow(2);
        QCoreApplication::processEvents();
        ASSERT_EQ(view->selectedResultRows(), QList<int>{2});
        change();
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->selectedResultRows().isEmpty());
        EXPECT_TRUE(view->resultGrid()->selectedRows().isEmpty());
    }
    SettingsService::shared().setTablePageSize(SettingsService::defaultTablePageSize);
}

// The editor keeps the height a drag of the divider ends at, stored for the next time; a height
// outside 210 … 320 is stored as dragged and the editor settles at the nearer end.
TEST_F(QueryEditorViewTest, DividerDragStoresTheEditorHeight)
{
    // Tall enough that none of these drags reaches the cap of the editor's height.
    view->resize(900, 1200);
    SettingsService::shared().setQueryEditorHeight(210);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->splitter()->sizes().value(0), 210);
    struct Case {
        int drag;
        double stored;
        int shown;
    } cases[] = {{80, 290, 290}, {-150, 140, 210}, {150, 360, 320}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drag);
        QWidget *handle = view->splitter()->handle(1);
        const QPoint start = handle->rect().center();
        const int before = view->splitter()->sizes().value(0);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(0, c.drag));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, c.drag));
        QCoreApplication::processEvents();
        EXPECT_EQ(SettingsService::shared().queryEditorHeight(), before + c.drag);
        EXPECT_EQ(SettingsService::shared().queryEditorHeight(), c.stored);
        EXPECT_EQ(view->splitter()->sizes().value(0), c.shown);
    }
    SettingsService::shared().setQueryEditorHeight(SettingsService::defaultQueryEditorHeight);
}

// A drag takes the editor no higher than its stored height or 35 % of the work area, whichever
// is more; a new window height puts it back at its stored height.
TEST_F(QueryEditorViewTest, DividerDragStopsAtTheEditorCapAndResizeRestoresTheStoredHeight)
{
    SettingsService::shared().setQueryEditorHeight(210);
    QCoreApplication::processEvents();
    const int area = view->splitter()->height();
    const int cap = std::max(210, int(0.35 * area));
    QWidget *handle = view->splitter()->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(0, 300));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 300));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->splitter()->sizes().value(0), cap);
    EXPECT_EQ(SettingsService::shared().queryEditorHeight(), cap);

    SettingsService::shared().setQueryEditorHeight(250);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->splitter()->sizes().value(0), 250);
    view->resize(900, 900);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->splitter()->sizes().value(0), 250);
    SettingsService::shared().setQueryEditorHeight(SettingsService::defaultQueryEditorHeight);
}

// The row-limit menu shows the app default N of the setting and each tab's own choice.
TEST_F(QueryEditorViewTest, RowLimitMenuFollowsTheSettingAndTheTab)
{
    struct Case {
        int stored;
        const char *label;
    } cases[] = {{0, "LIMIT 1000"}, {20, "LIMIT 50"}, {200000, "LIMIT 100000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsService::shared().setQuerySafetyLimit(c.stored);
        EXPECT_EQ(view->rowLimitButton()->text(), QLatin1String(c.label));
        EXPECT_EQ(view->rowLimitButton()->menu()->actions().at(0)->text(),
                  QStringLiteral("Use App Default (%1)").arg(QLatin1String(c.label).mid(6)));
    }
    SettingsService::shared().setQuerySafetyLimit(0);

    view->rowLimitButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(view->rowLimitButton()->text(), QStringLiteral("No LIMIT"));
    EXPECT_TRUE(view->rowLimitButton()->menu()->actions().at(1)->isChecked());
    view->addQueryTabAction();
    EXPECT_EQ(view->rowLimitButton()->text(), QStringLiteral("LIMIT 1000"));
    view->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(view->rowLimitButton()->text(), QStringLiteral("No LIMIT"));
}

// A result cut by the automatic limit offers "Run Full", which runs the editor's SQL unlimited.
TEST_F(QueryEditorViewTest, RunFullRunsWithoutTheLimit)
{
    SettingsService::shared().setQuerySafetyLimit(50);
    type(QStringLiteral("SELECT x FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 80) "
                        "SELECT x FROM c)"));
    view->runButton()->click();
    ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
    EXPECT_EQ(selectedTab().result->rows.size(), 50);
    auto *runFull = view->findChild<QPushButton *>(QStringLiteral("runFullButton"));
    ASSERT_NE(runFull, nullptr);
    EXPECT_TRUE(runFull->isVisibleTo(view.get()));
    EXPECT_EQ(runFull->text(), QStringLiteral("Showing first 50 rows · Run Full"));
    runFull->click();
    ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result->rows.size() == 80; }));
    EXPECT_FALSE(runFull->isVisibleTo(view.get()));
    SettingsService::shared().setQuerySafetyLimit(0);
}

// Past 48 columns the grid shows a window of them, widened and narrowed by its button.
TEST_F(QueryEditorViewTest, ColumnWindowButtonTogglesAllColumns)
{
    QStringList columns;
    for (int i = 1; i <= 60; ++i)
        columns.append(QStringLiteral("%1 AS c%1").arg(i));
    type(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
    view->runButton()->click();
    ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
    EXPECT_EQ(view->columnWindowButton()->text(), QStringLiteral("48 / 60 cols · Show All"));
    view->columnWindowButton()->click();
    EXPECT_EQ(view->columnWindowButton()->text(), QStringLiteral("All 60 cols · Compact"));
    view->columnWindowButton()->click();
    EXPECT_EQ(view->columnWindowButton()->text(), QStringLiteral("48 / 60 cols · Show All"));
}

// Texts from the data are shown as they are, never read as markup.
// A wrapped hint centred in the empty results pane gets the height of all its lines.
TEST_F(QueryEditorViewTest, EmptyPaneHintShowsEveryLine)
{
    QLabel *hint = nullptr;
    for (QLabel *label : view->findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Type some SQL above")))
            hint = label;
    }
    ASSERT_NE(hint, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_GT(hint->heightForWidth(hint->width()), hint->fontMetrics().height());
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
}

TEST_F(QueryEditorViewTest, ErrorTextIsPlain)
{
    type(QStringLiteral("SELECT * FROM \"<b>nowhere</b>\""));
    view->runButton()->click();
    ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
    ASSERT_EQ(view->paneState(), QueryEditorView::PaneState::error);
    bool shown = false;
    for (QLabel *candidate : view->findChildren<QLabel *>()) {
        if (candidate->text().contains(QStringLiteral("<b>nowhere</b>"))) {
            shown = true;
            EXPECT_EQ(candidate->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(shown);
}

// Keys typed right after a query tab is added or chosen land in that tab, whichever way it came:
// the strip, the menu command, the view model, or an open in a new tab from a sheet that has
// closed meanwhile.
TEST_F(QueryEditorViewTest, TheEditorTakesTheKeysOfEveryAddedOrChosenTab)
{
    ScriptedPrompter prompter;
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QueryHistoryEntry ran;
    ran.sql = QStringLiteral("SELECT 'from history'");
    vm.query().setQueryHistory({ran});
    SavedQuery kept;
    kept.name = QStringLiteral("kept");
    kept.sql = QStringLiteral("SELECT 'saved'");
    vm.query().setSavedQueries({kept});
    type(QStringLiteral("SELECT 'first'"));

    QPushButton *history = nullptr;
    QPushButton *savedQueries = nullptr;
    for (QPushButton *button : view->findChildren<QPushButton *>()) {
        if (button->accessibleName() == QStringLiteral("History"))
            history = button;
        else if (button->accessibleName() == QStringLiteral("Saved"))
            savedQueries = button;
    }
    QToolButton *add = nullptr;
    for (QToolButton *button : view->findChildren<QToolButton *>()) {
        if (button->accessibleName() == QStringLiteral("Open another query tab"))
            add = button;
    }
    ASSERT_TRUE(history && savedQueries && add);

    // The window manager's part, which the offscreen platform leaves out: once the sheet is
    // gone its window is active again and the keyboard goes back to the window's focus widget.
    const auto closedSheetHandsBack = [&](const QPointer<QDialog> &sheet) {
        ASSERT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    };

    struct Case {
        const char *name;
        std::function<void()> act;
        int selected;
        const char *text;
    };
    const QList<Case> cases{
        {"Open in New Tab from the history",
         [&] {
             history->click();
             auto *sheet = prompter.lastSheet<QueryHistoryView>();
             ASSERT_NE(sheet, nullptr);
             const QPointer<QDialog> shown(sheet);
             sheet->openInNewTabButton()->click();
             closedSheetHandsBack(shown);
         },
         1, "SELECT 'from history'"},
        {"Open in New Tab from the saved queries",
         [&] {
             savedQueries->click();
             auto *sheet = prompter.lastSheet<SavedQueriesSheet>();
             ASSERT_NE(sheet, nullptr);
             const QPointer<QDialog> shown(sheet);
             sheet->openInNewTabButton()->click();
             closedSheetHandsBack(shown);
         },
         2, "SELECT 'saved'"},
        {"the + button", [&] { QTest::mouseClick(add, Qt::LeftButton); }, 3, ""},
        {"the new tab command", [&] { view->handleCommand(MenuCommand::newQueryTab); }, 4, ""},
        {"another tab clicked",
         [&] { QTest::mouseClick(view->tabBar(), Qt::LeftButton, {}, view->tabBar()->tabRect(0).center()); }, 0,
         "SELECT 'first'"},
        {"a tab the view model chose", [&] { vm.query().setSelectedQueryTabID(tab(1).id); }, 1,
         "SELECT 'from history'x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The keyboard is elsewhere, as after a click on a toolbar button.
        history->setFocus();
        c.act();
        EXPECT_TRUE(spinUntil([&] { return view->isActiveWindow() && view->editor()->textView()->hasFocus(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        ASSERT_EQ(vm.query().selectedQueryTabIndex().value_or(-1), c.selected);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, QStringLiteral("x"));
        view->commitEditorBuffer();
        EXPECT_EQ(tab(c.selected).text, QString::fromUtf8(c.text) + QStringLiteral("x"));
    }
}

} // namespace
