#include "ConnectedTab.h"

#include "app/MenuCommandRules.h"
#include "app/WorkspaceManager.h"
#include "support/SlowStatements.h"
#include "support/TempFolder.h"
#include "views/ScriptedPrompter.h"
#include "views/content/TableContentView.h"
#include "views/content/TableExportProgressSheet.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/MainWindow.h"
#include "views/workspace/SQLiteTindleApp.h"
#include "views/workspace/TitlebarWindowTabs.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Closing a file whose tab has work in progress, through each way the window closes a file.
class ClosingWithWorkTest : public TempFolderTest {
protected:
    using Rows = QList<QStringList>;

    void SetUp() override
    {
        TempFolderTest::SetUp();
        file = path(QStringLiteral("work.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE f(id INTEGER PRIMARY KEY, s TEXT);"
                                             "INSERT INTO f(s) VALUES ('a'), ('b');"));
    }

    void TearDown() override
    {
        app.reset();
        QCoreApplication::processEvents();
    }

    // A new window whose one tab has the file open.
    AppViewModel *openWindow()
    {
        app = std::make_unique<SQLiteTindleApp>(QVariantMap{}, AppUpdater::BackendFactory{});
        app->start();
        AppViewModel *vm = app->workspaces()->selectedTab()->vm();
        SavedConnection connection;
        connection.filePath = file;
        await(vm->connectTo(connection).future());
        EXPECT_TRUE(vm->isConnected());
        return vm;
    }

    static void run(AppViewModel *vm, const QString &sql) { await(vm->query().runQuery(sql).future()); }

    // Starts a run and waits until its statement runs.
    static void startRunning(AppViewModel *vm, const QString &sql)
    {
        vm->query().runQuery(sql);
        ASSERT_TRUE(spinUntil([vm] { return vm->query().isRunStatementStarted(); }, 30000));
    }

    Rows fileRows() const { return SqliteFile::rows(file, QStringLiteral("SELECT id, s FROM f ORDER BY id")); }

    static QStringList buttonTitles(const Prompter::Question &question)
    {
        QStringList titles;
        for (const Prompter::Button &button : question.buttons)
            titles.append(button.title);
        return titles;
    }

    QString file;
    std::unique_ptr<SQLiteTindleApp> app;
    ScriptedPrompter prompter;
};

void clickTabCloseWithTheMouse(MainWindow &window)
{
    const QUuid id = window.workspaces()->selectedTab()->id();
    QAbstractButton *close = window.contentView()->tabStrip()->closeButton(id);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
}

void quitFromTheMenu(MainWindow &window)
{
    window.quitAction()->trigger();
}

void closeCurrentFile(MainWindow &window)
{
    window.action(MenuCommand::closeCurrentFile)->trigger();
}

void clickTabClose(MainWindow &window)
{
    const QUuid id = window.workspaces()->selectedTab()->id();
    QAbstractButton *close = window.contentView()->tabStrip()->closeButton(id);
    ASSERT_NE(close, nullptr);
    close->click();
}

void closeWindow(MainWindow &window)
{
    window.close();
}

// An open transaction is asked about on every way out; "Cancel" keeps the file open with its
// transaction, "Close anyway" rolls it back and closes.
TEST_F(ClosingWithWorkTest, AnOpenTransactionIsAskedAboutOnEveryWayOut)
{
    struct Case {
        const char *name;
        void (*close)(MainWindow &);
    };
    const Case cases[] = {
        {"Close Current File", closeCurrentFile},
        {"the tab's close button", clickTabClose},
        {"closing the window", closeWindow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.questions.clear();
        AppViewModel *vm = openWindow();
        run(vm, QStringLiteral("BEGIN; UPDATE f SET s = 'changed' WHERE id = 1;"));

        prompter.questionAnswers = {QStringLiteral("Cancel")};
        c.close(*app->mainWindow());
        ASSERT_EQ(prompter.questions.size(), 1);
        const Prompter::Question &question = prompter.questions.first();
        EXPECT_EQ(question.title, QStringLiteral("Close with an open transaction?"));
        EXPECT_TRUE(question.message.contains(QStringLiteral("rolls it back: its changes will be lost")))
            << question.message.toStdString();
        EXPECT_EQ(buttonTitles(question), (QStringList{QStringLiteral("Close anyway"), QStringLiteral("Cancel")}));
        QCoreApplication::processEvents();
        EXPECT_TRUE(vm->isConnected());
        EXPECT_TRUE(vm->hasOpenUserTransaction());
        EXPECT_TRUE(app->mainWindow()->isVisible());

        prompter.questionAnswers = {QStringLiteral("Close anyway")};
        c.close(*app->mainWindow());
        EXPECT_EQ(prompter.questions.size(), 2);
        EXPECT_TRUE(spinUntil([vm] { return !vm->isConnected(); }, 30000));
        EXPECT_EQ(fileRows(), (Rows{{"1", "a"}, {"2", "b"}}));
        app.reset();
    }
}

// A running read loses nothing: the close stops it without a question. A running write is
// asked about: "Cancel" lets it run on, "Close anyway" stops it and nothing of it lands.
TEST_F(ClosingWithWorkTest, ARunningReadClosesWithoutAQuestionAndARunningWriteIsAskedAbout)
{
    AppViewModel *vm = openWindow();
    startRunning(vm, SlowStatements::endlessRead());
    closeCurrentFile(*app->mainWindow());
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_TRUE(spinUntil([vm] { return !vm->isConnected() && !vm->isRunningQuery(); }, 30000));

    vm = openWindow();
    startRunning(vm, SlowStatements::endlessWrite());
    prompter.questionAnswers = {QStringLiteral("Cancel")};
    closeCurrentFile(*app->mainWindow());
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions.first().title, QStringLiteral("Close while a change is running?"));
    EXPECT_EQ(buttonTitles(prompter.questions.first()),
              (QStringList{QStringLiteral("Close anyway"), QStringLiteral("Cancel")}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm->isConnected());
    EXPECT_TRUE(vm->isRunningQuery());

    prompter.questionAnswers = {QStringLiteral("Close anyway")};
    closeCurrentFile(*app->mainWindow());
    EXPECT_EQ(prompter.questions.size(), 2);
    EXPECT_TRUE(spinUntil([vm] { return !vm->isConnected() && !vm->isRunningQuery(); }, 30000));
    EXPECT_EQ(fileRows(), (Rows{{"1", "a"}, {"2", "b"}}));
}

// While an export of all rows shows its progress sheet, the sheet stands over the workspace
// alone: the window is not blocked, so each way of closing works and stops the export without a
// question (it only reads), with no alert after it and no file left. The workspace itself takes
// no input meanwhile, and its menu commands wait.
TEST_F(ClosingWithWorkTest, AnExportInProgressStopsWhenItsFileOrTheWindowCloses)
{
    SqliteFile::run(file, QStringLiteral("CREATE VIEW endless AS WITH RECURSIVE c(n) AS "
                                         "(SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c;"));
    struct Case {
        const char *name;
        void (*close)(MainWindow &);
    };
    const Case cases[] = {
        {"a click on the tab's close button", clickTabCloseWithTheMouse},
        {"Close Current File", closeCurrentFile},
        {"closing the window", closeWindow},
        {"Quit", quitFromTheMenu},
    };
    const QString target = path(QStringLiteral("endless.csv"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.questions.clear();
        AppViewModel *vm = openWindow();
        MainWindow &window = *app->mainWindow();
        await(vm->selectItem(SidebarItem{QStringLiteral("main"), QStringLiteral("endless"), SidebarItem::Kind::view})
                  .future());
        WorkspaceSceneView *scene = window.contentView()->selectedScene();
        auto *content = scene->findChild<TableContentView *>();
        ASSERT_NE(content, nullptr);
        prompter.saveAnswers = {target};
        content->exportRows(QueryExportFormat::csv, TableContentView::TableExportScope::allRows, 10, true);
        ASSERT_TRUE(spinUntil([content] {
            return content->exportProgressSheet() && content->exportProgressSheet()->isVisible();
        }, 30000));

        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        EXPECT_FALSE(scene->acceptsInput());
        EXPECT_FALSE(scene->splitView()->isEnabled());
        EXPECT_FALSE(window.action(MenuCommand::refreshCurrentView)->isEnabled());
        EXPECT_TRUE(window.action(MenuCommand::closeCurrentFile)->isEnabled());

        c.close(window);
        EXPECT_TRUE(spinUntil([vm] { return !vm->isConnected() && !vm->transfer().tableExportProgress(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.questions.isEmpty()) << prompter.questionTitles().join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*endless.csv*")}, QDir::Files | QDir::Hidden),
                  QStringList());
        EXPECT_TRUE(scene->acceptsInput());
        app.reset();
    }
}

// Quitting while a write runs: the window goes at once, and the file is let go with nothing of
// the write in it by the time the application has ended. The write ends by itself after a good
// while, so an end that waited for it would find its row.
TEST_F(ClosingWithWorkTest, QuittingDuringAWriteLetsTheFileGoUnchanged)
{
    AppViewModel *vm = openWindow();
    startRunning(vm, SlowStatements::longWrite());
    prompter.questionAnswers = {QStringLiteral("Close anyway")};
    app->mainWindow()->quitAction()->trigger();
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_FALSE(app->mainWindow()->isVisible());
    app.reset();
    EXPECT_EQ(fileRows(), (Rows{{"1", "a"}, {"2", "b"}}));
}

} // namespace
