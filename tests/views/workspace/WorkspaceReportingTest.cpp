/*
 * Runs a whole workspace scene over real SQLite files and checks where each outcome is told: in an
 * alert, in the status line or in the place where it happened. A test opens a file, picks a mode
 * and a table, acts through the views or the view model, and waits until work and alerts have
 * settled. Failures are then compared from two sides: `errors`, written down from the view model's
 * signal, and alerts(), read from the scripted prompter's questions. Both keep growing, so tests
 * empty them just before the step they judge.
 */
#include "viewmodel/ConnectedViewModelFixture.h"
#include "viewmodel/RecordingClipboard.h"

#include "app/MenuCommand.h"
#include "app/WisdomRotation.h"
#include "database/DatabaseService.h"
#include "views/ScriptedPrompter.h"
#include "views/common/RowEditorSheet.h"
#include "views/content/TableContentView.h"
#include "views/query/QueryEditorView.h"
#include "views/sidebar/CreateTableSheet.h"
#include "views/sidebar/RenameTableSidebarSheet.h"
#include "views/sidebar/SidebarView.h"
#include "views/structure/TableStructureView.h"
#include "views/workspace/WorkspaceSceneView.h"
#include "views/workspace/WorkspaceStatusBar.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ViewModelTesting;

// Album rows are referenced by Track rows and name their Artist (foreign keys are on), `guarded`
// refuses every change by a trigger, `counts` is STRICT, and the page shows the text of `notes` cut.
const QString musicSchema = QStringLiteral(
    "CREATE TABLE Artist(ArtistId INTEGER PRIMARY KEY, Name TEXT);"
    "CREATE TABLE Album(AlbumId INTEGER PRIMARY KEY, Title TEXT, ArtistId INTEGER REFERENCES Artist(ArtistId));"
    "CREATE TABLE Track(TrackId INTEGER PRIMARY KEY, AlbumId INTEGER REFERENCES Album(AlbumId), Name TEXT);"
    "CREATE TABLE guarded(id INTEGER PRIMARY KEY, v TEXT);"
    "CREATE TRIGGER guard_delete BEFORE DELETE ON guarded BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TRIGGER guard_update BEFORE UPDATE ON guarded BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TABLE counts(id INTEGER PRIMARY KEY, n INTEGER) STRICT;"
    "INSERT INTO Album(AlbumId, Title) VALUES (1, 'First'), (2, 'Second'), (3, 'Unused');"
    "INSERT INTO Track VALUES (1, 1, 'Intro'), (2, 2, 'Outro');"
    "INSERT INTO guarded VALUES (1, 'kept');"
    "INSERT INTO counts VALUES (1, 10);"
    "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
    "INSERT INTO notes VALUES (1, printf('%.*c', 200000, 'x'));");

// Counts without end: only an interrupt stops it.
const QString endlessQuery = QStringLiteral(
    "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)");

class ReportingRunProbe : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    // Lets a test wait until its statement has really begun, so that a cancel meets a running
    // statement and not one still waiting to start.
    bool queryStatementStarted() const { return query().isRunStatementStarted(); }
};

// A connected workspace as the window shows it: the scene over a real file, with every
// question answered by the test and every failure the view model reports written down.
// Public, so that table-driven cases can reach the fixture through a reference.
class WorkspaceReportingTest : public ConnectedViewModelTest<ReportingRunProbe> {
public:
    // Work still going on is let finish first, then the scene goes, because it points at the model
    // that the base class takes down. Tests that loop over files have already reset the model,
    // hence the null check.
    void TearDown() override
    {
        if (model)
            eventually([this] { return !model->isLoading() && !model->isRunningQuery(); });
        scene.reset();
        ConnectedViewModelTest<ReportingRunProbe>::TearDown();
    }

    // Each opening makes a new file, so cases of one test start from the same rows.
    void open(bool readOnly = false)
    {
        start(QStringLiteral("music-%1.sqlite").arg(++opened), musicSchema);
        storePreviewSizedPages();
        connectFully(readOnly);
        settle();
        model->setClipboard(&clipboard);
        wisdom.setIntervalForTesting(60000);
        // The scene gets a bare pointer to the model, so whoever ends a case early must reset the
        // scene before the model.
        scene = std::make_unique<WorkspaceSceneView>(model.get(), &wisdom);
        scene->resize(1200, 700);
        scene->show();
        // The signal also comes while an older error still stands, so a message equal to the last
        // one is skipped. The price is that the same failure twice in a row is recorded once;
        // tests that care about repeats count alerts instead. The model is the connection's
        // context, so resetting it between cases ends the recording too.
        QObject::connect(model.get(), &AppViewModel::messagesChanged, model.get(), [this] {
            if (model->errorMessage() && (errors.isEmpty() || errors.last() != *model->errorMessage()))
                errors.append(*model->errorMessage());
        });
        waitIdle();
    }

    // These four look the view up at each call, so they follow a pane that rebuilds its content.
    // They give null when the pane does not hold that view.
    TableContentView *content() const { return scene->contentPane()->findChild<TableContentView *>(); }
    QueryEditorView *query() const { return scene->queryPane()->findChild<QueryEditorView *>(); }
    SidebarView *sidebar() const { return scene->sidebarPane()->findChild<SidebarView *>(); }
    TableStructureView *structure() const { return scene->structurePane()->findChild<TableStructureView *>(); }

    // Lets the work started so far end, and the alerts it raised come up.
    void waitIdle()
    {
        // Waits twice, because events handled while settling can start more work. The five rounds
        // after that deliver what is still queued, so a check that no alert came is not simply
        // made too early.
        eventually([this] { return !model->isLoading() && !model->isRunningQuery(); });
        settle();
        eventually([this] { return !model->isLoading() && !model->isRunningQuery(); });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Waits for the switch itself and then for the loading it may start, so the mode's view can be
    // used on return.
    void showMode(ContentTab mode)
    {
        await(model->switchContentTab(mode).future());
        waitIdle();
    }

    // Opens the table as a click in the sidebar does, in the mode shown now.
    void choose(const QString &name)
    {
        // The selection comes first, then the metadata that editing needs. Both are awaited so
        // that an edit made right after this call is judged by the file and not turned down
        // because the table is not ready.
        await(model->selectItem(table(name)).future());
        await(model->structure().ensureEditableMetadata(table(name)).future());
        waitIdle();
    }

    QString fileIn(const QString &name) const { return path(name); }

    // Needs a loaded page. An unknown column gives -1.
    int columnOf(const QString &name) const { return int(model->content().tableData()->columns.indexOf(name)); }

    // The texts of the workspace's "Error" alerts so far.
    QStringList alerts() const
    {
        // Gathers every alert since the questions were last cleared and checks on the way that
        // each offers a single OK button. Other questions, such as the confirmation of a delete,
        // are passed over.
        QStringList texts;
        for (const Prompter::Question &question : prompter.questions) {
            if (question.title == QLatin1String("Error")) {
                texts.append(question.message);
                EXPECT_EQ(question.buttons.size(), 1);
                EXPECT_EQ(question.buttons.value(0).title, QStringLiteral("OK"));
            }
        }
        return texts;
    }

    QString shownStatus() const { return scene->statusBar()->text(); }

    // The one backup file of the open database, made by `action`.
    QString onlyBackup(const QString &action) const
    {
        // Looks only at backups of the file open now. For music-2.sqlite the filter is
        // "music-2.before-", so those left by an earlier case on music-1.sqlite don't count, and
        // for a delete the name must go on with "delete-row-".
        const QStringList made = backups().filter(QFileInfo(file).completeBaseName() + QStringLiteral(".before-"));
        EXPECT_EQ(made.size(), 1);
        // Gives an empty name when there is no backup, so the checks fail with a message instead
        // of reading past the end.
        const QString name = made.value(0);
        EXPECT_TRUE(name.contains(QStringLiteral(".before-") + action + QLatin1Char('-'))) << name.toStdString();
        return name;
    }

    // Returns with the query still running and its future kept in `running`. The caller has to
    // cancel and then await it, as the query has no end of its own.
    void startEndlessRun()
    {
        model->query().setSelectedQueryText(endlessQuery);
        running = model->query().runQuery().future();
        ASSERT_TRUE(eventually([this] { return model->queryStatementStarted(); }));
    }

    // Needs a selected query tab. The result is empty for a tab that has none to show.
    std::optional<QueryResult> shownResult() const
    {
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    }

    ScriptedPrompter prompter;
    RecordingClipboard clipboard;
    WisdomRotation wisdom;
    std::unique_ptr<WorkspaceSceneView> scene;
    // Every error the view model reported, each once, in order.
    QStringList errors;
    QFuture<void> running;
    // Numbers the files of one test: the first open() makes music-1.sqlite, the second
    // music-2.sqlite.
    int opened = 0;
};

// What a user does in the Content grid that the file refuses: each reason comes up once, in the
// workspace's alert, and a refused delete names the backup made before it.
TEST_F(WorkspaceReportingTest, RefusedContentChangesAreAlertedOnce)
{
    struct Case {
        const char *label;
        QString table;
        std::function<void(WorkspaceReportingTest &)> act;
        QString error; // a part of the reason
        // A refused delete has made its backup before the file said no, so these cases also check
        // the status line.
        bool deletes;
    };
    const Case cases[] = {
        {"deleting a row other rows reference", QStringLiteral("Album"),
         [](WorkspaceReportingTest &t) { t.content()->deleteRowRequest(0); },
         QStringLiteral("FOREIGN KEY constraint failed"), true},
        {"deleting a row a trigger protects", QStringLiteral("guarded"),
         [](WorkspaceReportingTest &t) { t.content()->deleteRowRequest(0); }, QStringLiteral("no"), true},
        {"changing a key to one that exists", QStringLiteral("Album"),
         [](WorkspaceReportingTest &t) { t.content()->commitCellEdit(0, t.columnOf("AlbumId"), QStringLiteral("2")); },
         QStringLiteral("UNIQUE constraint failed: Album.AlbumId"), false},
        {"text in an INTEGER column of a STRICT table", QStringLiteral("counts"),
         [](WorkspaceReportingTest &t) { t.content()->commitCellEdit(0, t.columnOf("n"), QStringLiteral("abc")); },
         QStringLiteral("expects an integer"), false},
        {"editing a row a trigger refuses", QStringLiteral("guarded"),
         [](WorkspaceReportingTest &t) { t.content()->commitCellEdit(0, t.columnOf("v"), QStringLiteral("x")); },
         QStringLiteral("no"), false},
    };
    open();
    // All cases share one open file. That works because each change is refused and leaves the rows
    // as they were, which the two queries after the loop confirm.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        choose(c.table);
        prompter.questions.clear();
        errors.clear();
        // Removes the backups of earlier cases, as onlyBackup() accepts exactly one.
        for (const QString &name : backups())
            QFile::remove(QDir(folder()).filePath(name));
        // Answers the question a delete asks first.
        prompter.questionAnswers = {QStringLiteral("Delete")};

        c.act(*this);
        waitIdle();

        // Must stop here when the count is wrong, since first() on an empty list is not allowed.
        ASSERT_EQ(errors.size(), 1) << errors.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(errors.first().contains(c.error)) << errors.first().toStdString();
        // Equal lists mean that each reported reason came up once, with the same words and no
        // extra alert.
        EXPECT_EQ(alerts(), errors);
        EXPECT_EQ(model->errorMessage(), std::nullopt) << "OK dismisses the error";
        if (c.deletes) {
            EXPECT_EQ(shownStatus(), QStringLiteral("Delete failed \u2014 backup: ") + onlyBackup("delete-row"));
        }
    }
    // Three albums were inserted and `guarded` held "kept", so neither the deletes nor the edits
    // got through.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Album")), Rows{{"3"}});
    EXPECT_EQ(rows(QStringLiteral("SELECT v FROM guarded")), Rows{{"kept"}});
}

// The same refusals met by inline edits of the Query mode's results.
TEST_F(WorkspaceReportingTest, RefusedResultEditsAreAlertedOnce)
{
    struct Case {
        const char *label;
        QString sql;
        // Counts the columns of the SELECT, not of the table. In the first case, row 0 holds
        // AlbumId 1 and is changed to 2, which the second album already has.
        int column;
        QString value;
        QString error;
    };
    const Case cases[] = {
        {"changing a key to one that exists", QStringLiteral("SELECT AlbumId, Title FROM Album"), 0,
         QStringLiteral("2"), QStringLiteral("UNIQUE constraint failed: Album.AlbumId")},
        {"text in an INTEGER column of a STRICT table", QStringLiteral("SELECT id, n FROM counts"), 1,
         QStringLiteral("abc"), QStringLiteral("expects an integer")},
        {"editing a row a trigger refuses", QStringLiteral("SELECT id, v FROM guarded"), 1, QStringLiteral("x"),
         QStringLiteral("no")},
    };
    open();
    showMode(ContentTab::query);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case replaces the shown result, so row 0 of the edit below belongs to the case's
        // own SELECT.
        await(model->query().runQuery(c.sql).future());
        waitIdle();
        prompter.questions.clear();
        errors.clear();

        await(query()->saveInlineCellEdit(0, c.column, c.value).future());
        waitIdle();

        ASSERT_EQ(errors.size(), 1) << errors.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(errors.first().contains(c.error)) << errors.first().toStdString();
        EXPECT_EQ(alerts(), errors);
    }
}

// On a file opened read-only the sidebar's changes are refused by the file; renaming to a name
// that is taken is refused too. Whatever the mode, the reason is alerted once and the status
// line says the change failed.
TEST_F(WorkspaceReportingTest, RefusedSidebarChangesAreAlertedOnce)
{
    // Goes the way a user does: open the sheet, type a name, press the button. It doesn't wait for
    // the outcome; the loop does that for all cases alike. The assertion leaves only this lambda,
    // and the missing error then fails the case.
    const auto rename = [](WorkspaceReportingTest &t, const QString &name) {
        t.sidebar()->showRenameSheet(table(QStringLiteral("Album")));
        auto *sheet = t.prompter.lastSheet<RenameTableSidebarSheet>();
        ASSERT_NE(sheet, nullptr);
        sheet->nameField()->setText(name);
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    };
    struct Case {
        const char *label;
        // Opens the file so that any write is refused. The taken name needs a writable file,
        // otherwise the read-only reason would come first.
        bool readOnly;
        std::function<void(WorkspaceReportingTest &)> act;
        QString error;
        QString status;
    };
    const Case cases[] = {
        {"Drop Table…", true,
         [](WorkspaceReportingTest &t) {
             t.prompter.questionAnswers = {QStringLiteral("Drop Table")};
             t.sidebar()->confirmDropTable(table(QStringLiteral("Album")));
         },
         DatabaseService::readOnlyWriteMessage, QStringLiteral("Drop failed")},
        {"Clear Rows…", true,
         [](WorkspaceReportingTest &t) {
             t.prompter.questionAnswers = {QStringLiteral("Clear Rows")};
             t.sidebar()->confirmClearTableRows(table(QStringLiteral("Album")));
         },
         DatabaseService::readOnlyWriteMessage, QStringLiteral("Clear table failed")},
        {"Rename Table… on a read-only file", true,
         [rename](WorkspaceReportingTest &t) { rename(t, QStringLiteral("Records")); },
         DatabaseService::readOnlyWriteMessage, QStringLiteral("Rename failed")},
        {"Rename Table… to a taken name", false,
         [rename](WorkspaceReportingTest &t) { rename(t, QStringLiteral("Track")); },
         QStringLiteral("there is already another table or index with this name: Track"), QStringLiteral("Rename failed")},
    };
    for (const Case &c : cases) {
        // Four cases in two modes make eight runs, each on a file of its own.
        for (ContentTab mode : {ContentTab::content, ContentTab::query}) {
            SCOPED_TRACE(std::string(c.label) + " in " + title(mode).toStdString());
            open(c.readOnly);
            showMode(mode);
            // Track is the table on screen while the change is aimed at Album, so the failure has
            // to be told even though it does not concern what is shown.
            choose(QStringLiteral("Track"));
            prompter.questions.clear();
            errors.clear();

            c.act(*this);
            waitIdle();

            EXPECT_EQ(errors, QStringList{c.error});
            EXPECT_EQ(alerts(), errors);
            // The backup a read-write rename made is named; a read-only file gets none.
            EXPECT_EQ(shownStatus().section(QStringLiteral(" \u2014 "), 0, 0), c.status);
            EXPECT_EQ(shownStatus().contains(QStringLiteral(" \u2014 backup: ")), !c.readOnly) << shownStatus().toStdString();
            // The query would fail if Album had been dropped or renamed, and would count 0 if it
            // had been cleared.
            EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Album")), Rows{{"3"}});
            // The scene goes first because it points at the model; the next open() makes both
            // anew.
            scene.reset();
            model.reset();
        }
    }
}

// Cancel is seen in the status line, and the cancelled run's tab shows its cancellation, not
// the rows of the run before it under the SQL that was cancelled.
TEST_F(WorkspaceReportingTest, ACancelledQueryShowsItsCancellation)
{
    open();
    showMode(ContentTab::query);
    // Leaves three rows in the tab. They are the rows that must not be seen again once the next
    // run is cancelled.
    await(model->query().runQuery(QStringLiteral("SELECT Title FROM Album")).future());
    ASSERT_TRUE(shownResult() && shownResult()->rows.size() == 3);

    startEndlessRun();
    query()->cancelQueryAction();
    // Read before any event is handled, so the cancel must have set this text itself.
    EXPECT_EQ(shownStatus(), QStringLiteral("Canceling query\u2026"));
    // Only returns because the cancel interrupts the query, so this line is also the proof that it
    // was stopped.
    await(running);
    waitIdle();

    EXPECT_EQ(shownStatus(), QStringLiteral("Query cancelled"));
    ASSERT_TRUE(shownResult());
    // The tab keeps a result, but one that holds the cancellation as its error and no rows.
    EXPECT_EQ(shownResult()->error, QStringLiteral("Query cancelled"));
    EXPECT_TRUE(shownResult()->rows.isEmpty());
    // A cancel is what the user asked for and so is not alerted as a failure.
    EXPECT_TRUE(alerts().isEmpty());
}

// Another program drops the open table; Refresh tells why the rows could not be read again.
TEST_F(WorkspaceReportingTest, RefreshingATableDroppedBehindTheWorkspaceSaysSo)
{
    open();
    choose(QStringLiteral("Track"));
    // Runs on the file itself and not through the model, which goes on believing that Track exists
    // until it reads again.
    SqliteFile::run(file, QStringLiteral("DROP TABLE Track"));
    errors.clear();

    scene->handleCommand(MenuCommand::refreshCurrentView);
    waitIdle();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("no such table"))) << errors.first().toStdString();
    // The questions were not cleared here, so this also shows that opening and choosing raised no
    // alert.
    EXPECT_EQ(alerts(), errors);
    EXPECT_EQ(shownStatus(), QStringLiteral("Error loading table"));
}

// Another program holds the file while Refresh reads it again: the lock is the reason given, once,
// and the sidebar, the page and the structure shown before stay, also once the lock is gone.
TEST_F(WorkspaceReportingTest, ARefreshUnderAnotherProgramsLockKeepsWhatWasShown)
{
    // Shortens the wait for a lock, so the refresh gives up soon instead of sitting out a longer
    // wait. Being an object, it puts the setting back even when an assertion leaves the test
    // early. It has to exist before open() so that the connection is made with the short wait.
    struct ShortLockWait {
        ShortLockWait() { DatabaseService::setBusyTimeoutForTesting(100); }
        ~ShortLockWait() { DatabaseService::setBusyTimeoutForTesting(0); }
    } shortWait;
    for (ContentTab mode : {ContentTab::content, ContentTab::structure}) {
        SCOPED_TRACE(title(mode).toStdString());
        open();
        showMode(mode);
        choose(QStringLiteral("Album"));
        // From here to `status`, what is shown is noted before the lock is taken, to be compared
        // once the refresh has failed.
        const QStringList listed = model->tablesForDatabase().value(QStringLiteral("main"));
        ASSERT_TRUE(listed.contains(QStringLiteral("Album")));
        const auto page = shownPage(model->content().tableData());
        const qsizetype columns = model->structure().tableStructure().size();
        const QString status = shownStatus();
        prompter.questions.clear();
        errors.clear();

        // A second connection plays the other program. Its exclusive transaction is held open
        // during the refresh and contains a new table, which the rollback removes, so `later`
        // can't turn up in the list compared below.
        sqlite3 *holder = nullptr;
        sqlite3_open(file.toUtf8().constData(), &holder);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; CREATE TABLE later(a);", nullptr, nullptr, nullptr), SQLITE_OK);
        scene->handleCommand(MenuCommand::refreshCurrentView);
        // The refresh must have failed completely before the lock is released, otherwise a late
        // read could succeed. The second wait, after the release, catches anything that would
        // still change the view then.
        waitIdle();
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        waitIdle();

        // `errors` folds equal neighbours into one, so it is the count of alerts below that shows
        // the reason was told once.
        EXPECT_EQ(errors, QStringList{QStringLiteral("database is locked")});
        EXPECT_EQ(sidebar()->contentState(), SidebarView::ContentState::list);
        EXPECT_EQ(model->tablesForDatabase().value(QStringLiteral("main")), listed);
        EXPECT_EQ(model->selectedItem(), table(QStringLiteral("Album")));
        // Compares the rows of the page, not just that some page is there.
        EXPECT_EQ(shownPage(model->content().tableData()), page);
        EXPECT_EQ(model->structure().tableStructure().size(), columns);
        // The status line still tells of what is shown.
        EXPECT_EQ(shownStatus(), status);
        if (mode == ContentTab::structure) {
            // The Structure banner shows it in place.
            EXPECT_TRUE(structure()->errorText()->isVisible());
            // In this mode the reason has a place of its own, so an alert on top would tell it
            // twice.
            EXPECT_EQ(structure()->errorText()->text(), errors.value(0));
            EXPECT_TRUE(alerts().isEmpty());
        } else {
            EXPECT_EQ(alerts(), errors);
        }
        scene.reset();
        model.reset();
    }
}

// Outcomes are seen in the status line, which screen readers read too.
TEST_F(WorkspaceReportingTest, OutcomesReachTheStatusLine)
{
    struct Case {
        const char *label;
        std::function<void(WorkspaceReportingTest &)> act;
        // A function and not a text, because the name of a backup is known only after the action
        // has run.
        std::function<QString(WorkspaceReportingTest &)> expected;
    };
    const Case cases[] = {
        {"a deleted row names its backup",
         [](WorkspaceReportingTest &t) {
             t.choose(QStringLiteral("Album"));
             t.prompter.questionAnswers = {QStringLiteral("Delete")};
             // Index 2 is the third album. No track refers to it, so unlike the first two it can
             // be deleted.
             t.content()->deleteRowRequest(2); // Unused
         },
         [](WorkspaceReportingTest &t) { return QStringLiteral("Row deleted \u2014 backup: ") + t.onlyBackup("delete-row"); }},
        {"a row copied as CSV",
         [](WorkspaceReportingTest &t) {
             t.choose(QStringLiteral("Album"));
             t.model->copyRowsAsCSV(t.model->content().tableData()->columns, {t.model->content().tableData()->rows.first()});
         },
         [](WorkspaceReportingTest &) { return QStringLiteral("Copied row as CSV"); }},
        {"exported rows",
         [](WorkspaceReportingTest &t) {
             // Awaited and checked here, so that an export that failed is reported as such and not
             // only as a wrong status.
             EXPECT_EQ(await(t.model->transfer().exportQueryRows({QStringLiteral("a")}, {{QStringLiteral("1")}},
                                                      QueryExportFormat::csv, std::nullopt,
                                                      t.fileIn(QStringLiteral("out.csv")))
                                 .future()),
                       Outcome<>::done());
         },
         [](WorkspaceReportingTest &) { return QStringLiteral("Exported results to out.csv"); }},
        {"dumped tables",
         [](WorkspaceReportingTest &t) {
             // Answers the save panel that the dump opens; the status then names only the last
             // part of this path.
             t.prompter.saveAnswers = {t.fileIn(QStringLiteral("out.sql"))};
             t.sidebar()->dumpSelectedTables({table(QStringLiteral("Album")), table(QStringLiteral("Track"))});
         },
         [](WorkspaceReportingTest &) { return QStringLiteral("Dumped main to out.sql"); }},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.act(*this);
        // Has to come before `expected` is asked, since that may call onlyBackup(), which fails
        // when the backup is not there yet.
        waitIdle();
        // The text may reach the bar after the work is done, so it gets up to ten seconds. The
        // result is ignored because the checks below show both texts when they differ.
        eventually([this, &c] { return shownStatus() == c.expected(*this); }, 10000);
        const QString expected = c.expected(*this);
        EXPECT_EQ(shownStatus(), expected);
        EXPECT_EQ(model->statusMessage(), expected);

        // The bar has a fixed name and carries the status as its description, while the label
        // inside it is named by the status itself. A reader that visits either one hears the
        // outcome.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(scene->statusBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Status"));
        EXPECT_EQ(bar->text(QAccessible::Description), expected);
        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(scene->statusBar()->textLabel());
        EXPECT_EQ(text->text(QAccessible::Name), expected);
        EXPECT_TRUE(alerts().isEmpty());
    }
}

// A long status is cut on screen, not the window: the whole text stays in the tooltip and for
// screen readers.
TEST_F(WorkspaceReportingTest, ALongStatusKeepsTheWindowWidth)
{
    open();
    // Measured before the long text is set, so the comparison holds for whatever width the other
    // panes need.
    const int before = scene->minimumSizeHint().width();
    const QString longText = QStringLiteral("Row deleted \u2014 backup: ") + QString(600, QLatin1Char('x')) + ".sqlite";
    model->setStatusMessage(longText);
    // Gives the layout a chance to react; without it, an unchanged width would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(scene->minimumSizeHint().width(), before);
    EXPECT_EQ(scene->statusBar()->text(), longText);
    // What the label draws is a shortened text, so the whole one has to be asked from the bar, the
    // accessible name or the tooltip.
    EXPECT_NE(scene->statusBar()->textLabel()->text(), longText);
    EXPECT_EQ(scene->statusBar()->textLabel()->accessibleName(), longText);
    EXPECT_TRUE(scene->statusBar()->textLabel()->toolTip().contains(QString(600, QLatin1Char('x'))));
}

// A failure an open sheet showed, met again once the sheet is gone, is alerted: the second
// attempt failed too, even with the same words.
TEST_F(WorkspaceReportingTest, TheSameFailureAfterASheetShowedItIsAlertedAgain)
{
    struct Case {
        const char *label;
        // The field and value that make the insert fail. No artist was inserted, so 999999 breaks
        // the foreign key; album 2 exists, so a second AlbumId 2 breaks uniqueness.
        QString field;
        QString value;
        std::function<void(WorkspaceReportingTest &)> again;
        // One text for both attempts. It must match exactly, because the test is about a second
        // failure that can't be told from the first by its words.
        QString error;
        // Left empty where the case makes no claim about the status line.
        QString status;
    };
    const Case cases[] = {
        {"a refused delete after a refused insert", QStringLiteral("ArtistId"), QStringLiteral("999999"),
         [](WorkspaceReportingTest &t) {
             // The first answer confirms the delete, the second closes the alert that follows.
             t.prompter.questionAnswers = {QStringLiteral("Delete"), QStringLiteral("OK")};
             t.content()->deleteRowRequest(0);
         },
         QStringLiteral("FOREIGN KEY constraint failed"), QStringLiteral("Delete failed")},
        {"a refused cell edit after a refused insert", QStringLiteral("AlbumId"), QStringLiteral("2"),
         [](WorkspaceReportingTest &t) { t.content()->commitCellEdit(0, t.columnOf("AlbumId"), QStringLiteral("2")); },
         QStringLiteral("UNIQUE constraint failed: Album.AlbumId"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        open();
        choose(QStringLiteral("Album"));
        prompter.questions.clear();

        content()->showAddRowSheet();
        auto *sheet = prompter.lastSheet<RowEditorSheet>();
        ASSERT_NE(sheet, nullptr);
        QWidget *field = sheet->fieldInput(c.field);
        ASSERT_NE(field, nullptr);
        // Typed as a user would, so the value passes through the field's own input handling before
        // the sheet is submitted.
        field->setFocus();
        QTest::keyClicks(field, c.value);
        await(sheet->submit().future());
        waitIdle();
        // Both assertions set the scene: the sheet shows the reason and no alert has come. Only
        // then does an alert after the second attempt mean anything.
        ASSERT_EQ(sheet->errorText()->text(), c.error);
        ASSERT_TRUE(alerts().isEmpty()) << "the sheet shows it";
        // Takes away the place that showed the failure, so the next one has only the alert.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        waitIdle();

        c.again(*this);
        waitIdle();

        // One alert in all: the first failure is not brought up late when its sheet closes.
        EXPECT_EQ(alerts(), QStringList{c.error});
        EXPECT_EQ(model->errorMessage(), std::nullopt) << "OK dismisses the error";
        if (!c.status.isEmpty()) {
            EXPECT_EQ(shownStatus(), c.status + QStringLiteral(" \u2014 backup: ") + onlyBackup("delete-row"));
        }
        // Still three, so neither the insert in the sheet nor the delete changed anything.
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Album")), Rows{{"3"}});
        scene.reset();
        model.reset();
    }
}

// A failure that the place it happened in shows already is not alerted a second time.
TEST_F(WorkspaceReportingTest, AFailureShownWhereItHappenedIsNotAlertedAgain)
{
    struct Case {
        const char *label;
        std::function<void(WorkspaceReportingTest &)> act;
        // Gives the label that should hold the reason. It is asked only after the action, as the
        // sheets don't exist before.
        std::function<QLabel *(WorkspaceReportingTest &)> place;
    };
    const Case cases[] = {
        {"the create-table sheet's banner",
         [](WorkspaceReportingTest &t) {
             t.sidebar()->showCreateTableSheet();
             CreateTableSheet *sheet = t.sidebar()->createTableSheet();
             ASSERT_NE(sheet, nullptr);
             sheet->tableNameField()->setText(QStringLiteral("Album"));
             sheet->columnNameField()->setText(QStringLiteral("id"));
             sheet->columnTypeField()->setText(QStringLiteral("INTEGER"));
             // Album exists already, so creating it fails, and the sheet stays open with the
             // reason in its banner.
             await(sheet->create().future());
         },
         [](WorkspaceReportingTest &t) { return t.sidebar()->createTableSheet()->errorText(); }},
        {"the row editor's banner",
         [](WorkspaceReportingTest &t) {
             t.choose(QStringLiteral("guarded"));
             // The row can be opened and filled in; it is the update trigger that refuses it on
             // submit.
             await(t.content()->openRowEditor(0).future());
             auto *sheet = t.prompter.lastSheet<RowEditorSheet>();
             ASSERT_NE(sheet, nullptr);
             QWidget *field = sheet->fieldInput(QStringLiteral("v"));
             ASSERT_NE(field, nullptr);
             field->setFocus();
             QTest::keyClicks(field, QStringLiteral("x"));
             await(sheet->submit().future());
         },
         [](WorkspaceReportingTest &t) { return t.prompter.lastSheet<RowEditorSheet>()->errorText(); }},
        {"the Structure banner",
         [](WorkspaceReportingTest &t) {
             // The mode decides here. The same rename to a taken name is alerted in the Content
             // and Query modes, as the sidebar test shows, but Structure has a banner for it.
             t.showMode(ContentTab::structure);
             t.choose(QStringLiteral("Album"));
             t.sidebar()->showRenameSheet(table(QStringLiteral("Album")));
             auto *sheet = t.prompter.lastSheet<RenameTableSidebarSheet>();
             ASSERT_NE(sheet, nullptr);
             sheet->nameField()->setText(QStringLiteral("Track"));
             QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
         },
         [](WorkspaceReportingTest &t) { return t.structure()->errorText(); }},
        {"the Content load-failure screen",
         [](WorkspaceReportingTest &t) {
             // Dropped while the workspace still lists it, so choosing it gets as far as loading
             // the page and fails there.
             SqliteFile::run(t.file, QStringLiteral("DROP TABLE Track"));
             t.choose(QStringLiteral("Track"));
         },
         [](WorkspaceReportingTest &t) { return t.content()->findChild<QLabel *>(QStringLiteral("stateMessage")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        open();
        // Only the errors are emptied. The questions add up over all cases, so one alert anywhere
        // would fail every case after it as well.
        errors.clear();
        c.act(*this);
        waitIdle();

        ASSERT_EQ(errors.size(), 1) << errors.join(QStringLiteral(" | ")).toStdString();
        // Nobody has pressed OK, so the error still stands, in contrast to the alerted failures,
        // where it is gone.
        EXPECT_EQ(model->errorMessage(), errors.first());
        QLabel *place = c.place(*this);
        ASSERT_NE(place, nullptr);
        EXPECT_TRUE(place->isVisible());
        EXPECT_EQ(place->text(), errors.first());
        EXPECT_TRUE(alerts().isEmpty()) << alerts().join(QStringLiteral(" | ")).toStdString();
        scene.reset();
        model.reset();
    }
}

// An export whose rows cannot be read whole says why once: the read's reason in the alert, not
// a second time as a failed export.
TEST_F(WorkspaceReportingTest, AnExportWhoseRowsCannotBeReadWholeIsReportedOnce)
{
    open();
    // The body has 200000 characters and the page holds only a cut piece, so an export has to go
    // back to the file for the rest.
    choose(QStringLiteral("notes"));
    // The row goes behind the page's back; its long text, shown cut, can no longer be read whole.
    SqliteFile::run(file, QStringLiteral("DELETE FROM notes"));
    prompter.questions.clear();
    errors.clear();

    await(content()->exportRows(QueryExportFormat::csv, TableContentView::TableExportScope::currentPage).future());
    waitIdle();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("row not found"))) << errors.first().toStdString();
    // The failed read is the only thing the user is asked about, and there is no second message
    // for the export.
    EXPECT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Error")});
    EXPECT_EQ(alerts(), errors);
    // No file name is asked for, as the rows failed to be read before there was anything to save.
    EXPECT_TRUE(prompter.savePanels.isEmpty());
}

// OK clears the error; the same failure again is alerted again; a failure that comes while the
// workspace is not on screen waits for it.
TEST_F(WorkspaceReportingTest, EachFailureIsAlertedWhenTheWorkspaceIsOnScreen)
{
    open();
    choose(QStringLiteral("Album"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Given anew for each attempt: one answer for the delete's confirmation and one for the
        // alert.
        prompter.questionAnswers = {QStringLiteral("Delete"), QStringLiteral("OK")};
        content()->deleteRowRequest(0);
        waitIdle();
        // The questions are not cleared between attempts, so the count must rise from 1 to 2, even
        // though both reasons read the same.
        EXPECT_EQ(alerts().size(), attempt);
        EXPECT_EQ(alerts().last(), QStringLiteral("FOREIGN KEY constraint failed"));
        // With the error gone, the second attempt starts from a clean state and its equal text
        // counts as a new failure.
        EXPECT_EQ(model->errorMessage(), std::nullopt);
    }

    scene->hide();
    // Set directly on the model, so no view takes part in the failure and only the hidden scene
    // could react.
    model->setErrorMessage(QStringLiteral("while away"));
    waitIdle();
    // Still the two from before: the third waits in the model until the scene is shown.
    EXPECT_EQ(alerts().size(), 2);
    scene->show();
    waitIdle();
    // Showing the scene is enough to bring it up, once, and the OK then clears it like the others.
    EXPECT_EQ(alerts().size(), 3);
    EXPECT_EQ(alerts().last(), QStringLiteral("while away"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

} // namespace
