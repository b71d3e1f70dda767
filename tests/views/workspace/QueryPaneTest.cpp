/*
 * Drives the query editor inside a complete workspace scene, with a real SQLite file behind it,
 * and checks that the editor's text, the selected query tab and the keyboard focus agree. The
 * fixture connects the view model first, adds rows to the file, then builds the scene over that
 * model and switches it to the Query mode. From there the tests act through menu commands, clicks
 * and key presses. Queries finish asynchronously, so results are read from the view model only
 * after the event loop has spun until they are there.
 */
#include "ConnectedTab.h"

#include "app/MenuCommand.h"
#include "models/UserDataStore.h"
#include "support/TempFolder.h"
#include "views/query/QueryEditorView.h"
#include "views/query/SQLEditor.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

class QueryPaneTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        connectToNewFile(&vm, folder());
        // The insert needs the file and its items table, so it comes after the connect. These two
        // rows are what make count(*) come to 2 in the run test.
        SqliteFile::run(path(QStringLiteral("shop.sqlite")),
                        QStringLiteral("INSERT INTO items(name) VALUES ('tea'), ('milk');"));
        scene = std::make_unique<WorkspaceSceneView>(&vm, nullptr);
        scene->resize(1000, 700);
        scene->show();
        vm.setActiveTab(ContentTab::query);
        query = scene->findChild<QueryEditorView *>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use this
        // pointer unchecked.
        ASSERT_NE(query, nullptr);
    }

    // Returns a copy taken at the moment of the call, so call it again after each change. A tab
    // must be selected, because the optional index is dereferenced directly.
    QueryTab selectedTab() const { return vm.query().queryTabs().at(*vm.query().selectedQueryTabIndex()); }

    // Members are destroyed in reverse order: the scene goes before the view model it points to,
    // and the view model before its store.
    UserDataStore store;
    AppViewModel vm{&store};
    std::unique_ptr<WorkspaceSceneView> scene;
    QueryEditorView *query = nullptr;
};

// Ctrl+R in the Query mode runs the whole text the editor shows, committed first, whatever part
// of it is selected; the menus read the same live text.
TEST_F(QueryPaneTest, RefreshRunsTheWholeLiveText)
{
    EXPECT_EQ(scene->queryPane()->findChild<QueryEditorView *>(), query);
    query->editor()->textView()->insertPlainText(QStringLiteral("SELECT 'first';\nSELECT count(*) FROM items"));
    EXPECT_EQ(scene->liveQueryText(), QStringLiteral("SELECT 'first';\nSELECT count(*) FROM items"));
    // Typing alone leaves the tab's stored text empty; the command below has to commit it.
    EXPECT_EQ(selectedTab().text, QString());

    struct Case {
        const char *name;
        // Positions 0 to 14 cover SELECT 'first' without its semicolon. Running only that
        // selection would give "first" instead of the expected "2".
        int start, end;
        const char *expected;
    } cases[] = {
        {"nothing selected", 0, 0, "2"},
        {"the first statement selected", 0, 14, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the wait below could be satisfied by the result of the previous case.
        vm.query().setSelectedTabResult(std::nullopt);
        QTextCursor cursor(query->editor()->document());
        cursor.setPosition(c.start);
        // The first setPosition moves anchor and cursor together; KeepAnchor then moves the cursor
        // alone, which makes the selection. With 0 and 0 it stays empty.
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        query->editor()->textView()->setTextCursor(cursor);
        scene->handleCommand(MenuCommand::refreshCurrentView);
        // The running flag is also false before a run begins, so the wait asks for a result as
        // well.
        ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
        ASSERT_FALSE(selectedTab().result->rows.isEmpty());
        EXPECT_EQ(selectedTab().result->rows.first().first(), QLatin1String(c.expected));
        EXPECT_EQ(selectedTab().text, QStringLiteral("SELECT 'first';\nSELECT count(*) FROM items"));
    }
}

// Keys typed right after the Query mode shows, or after a query tab is added or chosen, land in
// the SQL editor, wherever the keyboard focus was before.
TEST_F(QueryPaneTest, TheEditorTakesTheKeysAfterEverySwitch)
{
    scene->activateWindow();
    // A widget has the keyboard focus only while its window is active, so the focus checks would
    // mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(scene.get()));
    auto *filter = scene->sidebarPane()->findChild<QLineEdit *>(QStringLiteral("filterField"));
    ASSERT_NE(filter, nullptr);
    auto *tabs = query->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    // A second tab gives the "chosen" case another one to click.
    vm.query().addQueryTab(QString());
    QCoreApplication::processEvents();
    ASSERT_EQ(tabs->count(), 2);

    struct Case {
        const char *name;
        std::function<void()> switchTo;
    };
    const QList<Case> cases{
        {"the Query mode shown",
         [&] {
             // Leaving for the Content mode first makes the later click on the Query button a real
             // switch.
             scene->modeButton(ContentTab::content)->click();
             QCoreApplication::processEvents();
             filter->setFocus();
             scene->modeButton(ContentTab::query)->click();
         }},
        {"a query tab chosen",
         [&] {
             filter->setFocus();
             const int other = tabs->currentIndex() == 0 ? 1 : 0;
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
         }},
        {"a query tab added",
         [&] {
             filter->setFocus();
             QToolButton *add = nullptr;
             for (QToolButton *button : query->findChildren<QToolButton *>()) {
                 if (button->accessibleName() == QStringLiteral("Open another query tab"))
                     add = button;
             }
             // A failed assertion returns from this lambda only; the loop below still goes on to
             // its own focus check.
             ASSERT_NE(add, nullptr);
             QTest::mouseClick(add, Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        filter->clear();
        c.switchTo();
        EXPECT_TRUE(spinUntil([&] { return query->editor()->textView()->hasFocus(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const QString before = query->editor()->text();
        // The key goes to whichever widget holds the focus, not straight to the editor, so a
        // misplaced focus shows up as an unchanged query text or a filled filter.
        QTest::keyClicks(focused, QStringLiteral("x"));
        EXPECT_EQ(query->editor()->text(), before + QStringLiteral("x"));
        EXPECT_TRUE(filter->text().isEmpty());
    }

    // A keyboard user walking the strip with the arrow keys keeps it.
    tabs->setFocus();
    // There are three tabs by now. Index 0 steps right and the others step left, so the arrow key
    // has a neighbour to move to.
    const int walkedFrom = tabs->currentIndex();
    QTest::keyClick(tabs, walkedFrom == 0 ? Qt::Key_Right : Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_NE(tabs->currentIndex(), walkedFrom);
    EXPECT_TRUE(tabs->hasFocus());
}

} // namespace
