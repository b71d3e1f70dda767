/*
 * Drives the SQL import sheet the way a user does, over a SQLite file opened by the fixture. A
 * script path is queued in the prompter and picked up by a click on the file button, a second
 * click starts the run, and the test then spins the event loop until the transfer model reports
 * that the run has ended. Outcomes are read from the sheet's widgets and, where it matters, from
 * the database itself. Tests that look at the running state either hold the worker with a gate or
 * push a progress value into the model by hand. The database has to be open before a sheet is
 * made, and an answer queued before the click that asks for it.
 */
#include "TransferFixture.h"

#include "views/HiddenLabelValues.h"
#include "views/transfer/DatabaseImportSheet.h"
#include "support/WorkspaceTestAccess.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

#include <functional>

namespace {

using namespace TransferTesting;

// Why `part` of `sheet` cannot be seen where it is: outside the sheet, under its footer, or
// scrolled out of the part of the scroll area that shows. Empty when it is seen whole.
std::string unseenPart(const QWidget *part, const DatabaseImportSheet &sheet)
{
    // isVisibleTo asks about the part relative to the sheet, so a part hidden by itself or through
    // a parent is told apart from one that is merely laid out badly.
    if (!part->isVisibleTo(&sheet))
        return "hidden";
    // Parts, footer and viewport have different parents, so each rectangle is mapped into sheet
    // coordinates before it is compared.
    const QRect where(part->mapTo(&sheet, QPoint(0, 0)), part->size());
    if (!sheet.rect().contains(where))
        return "outside the sheet";
    // The footer is found as the direct parent of the cancel button, so moving that button into
    // another container changes what this check measures.
    const QWidget *footer = sheet.cancelButton()->parentWidget();
    // QRect::bottom() is the last pixel row inside the rectangle: a part at y 100 with height 20
    // ends at 119 and passes against a footer that starts at 120, while height 21 fails.
    if (where.bottom() >= footer->mapTo(&sheet, QPoint(0, 0)).y())
        return "under the footer";
    const QWidget *viewport = sheet.findChild<QScrollArea *>()->viewport();
    // A part that does not live in the scroll area cannot be scrolled away, so only descendants of
    // the viewport are held against its rectangle.
    if (viewport->isAncestorOf(part) && !QRect(viewport->mapTo(&sheet, QPoint(0, 0)), viewport->size()).contains(where))
        return "scrolled out of view";
    return {};
}

class DatabaseImportSheetTest : public TransferTest {
protected:
    std::unique_ptr<DatabaseImportSheet> openSheet() { return present(std::make_unique<DatabaseImportSheet>(*vm)); }

    void choose(DatabaseImportSheet &sheet, const QString &script)
    {
        // The click asks for a file right away, so its answer has to be waiting in the queue by
        // then.
        prompter.openAnswers.push_back(script);
        QTest::mouseClick(sheet.fileButton(), Qt::LeftButton);
    }

    void importAndWait(DatabaseImportSheet &sheet)
    {
        QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
        // Waits for the model's flag to be down, which also holds when the click started no run;
        // callers therefore check the outcome themselves. A failed ASSERT leaves this helper only,
        // not the test that called it.
        ASSERT_TRUE(eventually([&] { return !vm->transfer().isImportingDatabase(); }));
        // Lets events still queued when the flag dropped reach the sheet, so that callers see its
        // settled state.
        QCoreApplication::processEvents();
    }
};

TEST_F(DatabaseImportSheetTest, ASuccessfulImportClosesWithTheStatusLine)
{
    open();
    auto sheet = openSheet();
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->fileNameLabel()->text(), QStringLiteral("No file selected"));
    EXPECT_EQ(sheet->statusLine()->text(), QStringLiteral("Choose a SQL file, then start the import."));
    const QString script = write(QStringLiteral("script.sql"), "CREATE TABLE added(x); INSERT INTO added VALUES (7);");
    choose(*sheet, script);
    ASSERT_EQ(prompter.openPanels.size(), 1);
    EXPECT_EQ(prompter.openPanels.first().nameFilters,
              (QStringList{QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(sheet->fileNameLabel()->text(), QStringLiteral("script.sql"));
    EXPECT_EQ(sheet->fileButton()->text(), QStringLiteral("Change File\u2026"));
    // A cancelled second panel keeps the first file.
    prompter.openAnswers.push_back(std::nullopt);
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->selectedFile(), script);

    importAndWait(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(vm->statusMessage().startsWith(QStringLiteral("Imported script.sql into main")))
        << vm->statusMessage().toStdString();
    // The value 7 can only be there if both statements of the script ran.
    EXPECT_EQ(rows(QStringLiteral("SELECT x FROM added")), QList<QStringList>{{QStringLiteral("7")}});
}

TEST_F(DatabaseImportSheetTest, FailuresStayInTheSheet)
{
    struct Case {
        const char *name;
        bool readOnly;
        QByteArray script;
        QString error; // the start of the shown text
    };
    const QList<Case> cases{
        {"read-only", true, "CREATE TABLE added(x);",
         QStringLiteral("This file is open read-only. Reopen it with write access before importing SQL.")},
        {"failing script", false, "CREATE TABLE added(x); INSERT INTO nowhere VALUES (1);",
         QStringLiteral("no such table: nowhere")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a file named after itself, so the second case does not meet the database
        // of the first.
        open(shopSchema, c.readOnly, QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        auto sheet = openSheet();
        const QString script = write(QStringLiteral("script.sql"), c.script);
        choose(*sheet, script);
        importAndWait(*sheet);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(sheet->errorMessage().has_value());
        EXPECT_TRUE(sheet->errorMessage()->contains(c.error)) << sheet->errorMessage()->toStdString();
        // The status line shows the very text that errorMessage() holds, so the two cannot drift
        // apart.
        EXPECT_EQ(sheet->statusLine()->text(), *sheet->errorMessage());
        EXPECT_EQ(sheet->selectedFile(), script);
        // A failure leaves the file chosen and the buttons live, so the user can try again without
        // starting over.
        EXPECT_TRUE(sheet->importButton()->isEnabled());
        EXPECT_TRUE(sheet->cancelButton()->isEnabled());
        EXPECT_FALSE(sheet->progressBar()->isVisibleTo(sheet.get()));
        // Another file leaves the error until the next import.
        choose(*sheet, write(QStringLiteral("other.sql"), "SELECT 1;"));
        EXPECT_EQ(sheet->statusLine()->text(), *sheet->errorMessage());
        // The sheet was built on the view model and goes first; TearDown is then called by hand so
        // that the next open() starts afresh. The framework calls TearDown once more after the
        // body, so it has to bear a repeated call.
        sheet.reset();
        TearDown();
    }
}

TEST_F(DatabaseImportSheetTest, ARunningImportHoldsTheSheet)
{
    open();
    auto sheet = openSheet();
    choose(*sheet, write(QStringLiteral("script.sql"), "CREATE TABLE added(x);"));
    // The gate is in place before the click, so the import cannot finish while the checks below
    // look at its running state.
    WorkerGate gate(serviceOf(*vm));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(vm->transfer().isImportingDatabase());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->fileButton()->isEnabled());
    EXPECT_TRUE(sheet->progressBar()->isVisibleTo(sheet.get()));
    // With minimum and maximum both 0 a QProgressBar draws a busy indicator instead of a share.
    EXPECT_EQ(sheet->progressBar()->maximum(), 0);
    EXPECT_FALSE(sheet->byteCounts()->isVisibleTo(sheet.get()));
    // Neither Escape nor a close request may dismiss the sheet while its import runs.
    pressEscape(sheet.get());
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    gate.release();
    // A successful import closes the sheet by itself, so its disappearance marks the end of the
    // run here.
    ASSERT_TRUE(eventually([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'added'")),
              QList<QStringList>{{QStringLiteral("1")}});
}

TEST_F(DatabaseImportSheetTest, ASheetGoneDuringItsImportIsNeverTouched)
{
    open();
    auto sheet = openSheet();
    choose(*sheet, write(QStringLiteral("script.sql"), "CREATE TABLE added(x);"));
    WorkerGate gate(serviceOf(*vm));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    // The sheet is destroyed while the worker is still held, so the completion arrives when there
    // is no sheet left. A callback that still reached for it would use freed memory; the view
    // model must finish the run and set its status alone.
    sheet.reset();
    gate.release();
    ASSERT_TRUE(eventually([&] { return !vm->transfer().isImportingDatabase(); }));
    EXPECT_TRUE(vm->statusMessage().startsWith(QStringLiteral("Imported script.sql into main")));
}

// The status block is what tells a user that the import runs, failed or waits for a file: at the
// sheet's own size every state of it shows without scrolling.
TEST_F(DatabaseImportSheetTest, EveryStatusShowsInTheVisiblePartOfTheSheet)
{
    open();
    auto sheet = openSheet();
    // One sheet runs through the cases in order: reach() brings it into a state and parts lists
    // the widgets that must then be seen whole. Reordering the cases changes what each of them
    // starts from.
    struct Case {
        const char *name;
        std::function<void()> reach;
        QList<const QWidget *> parts;
    };
    const QList<Case> cases{
        {"idle hint", [] {}, {sheet->statusLine()}},
        {"error",
         [&] {
             choose(*sheet, write(QStringLiteral("broken.sql"), "CREATE TABLE added(x); INSERT INTO nowhere VALUES (1);"));
             importAndWait(*sheet);
             ASSERT_TRUE(sheet->errorMessage().has_value());
         },
         {sheet->statusLine()}},
        {"progress with byte counts",
         [&] { vm->transfer().setImportProgress(DatabaseImportProgress{QStringLiteral("Reading broken.sql"), 512, 2048}); },
         {sheet->progressBar(), sheet->progressDetail(), sheet->byteCounts()}},
        {"progress without a total",
         [&] { vm->transfer().setImportProgress(DatabaseImportProgress{QStringLiteral("Creating backup\u2026"), 0, 0}); },
         {sheet->progressBar(), sheet->progressDetail()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        // Layout changes caused by reach() are partly delivered as events, so positions are
        // measured only after these are processed.
        QCoreApplication::processEvents();
        for (const QWidget *part : c.parts)
            EXPECT_EQ(unseenPart(part, *sheet), "") << part->metaObject()->className();
        EXPECT_EQ(hiddenLabelValues(sheet.get()).toStdString(), "");
    }
    // The progress was set by hand with no run behind it, so nothing else would clear it.
    vm->transfer().setImportProgress(std::nullopt);
}

// A statement that holds the byte counts still shows a busy bar and what runs; once the bytes
// move again the bar shows their share.
TEST_F(DatabaseImportSheetTest, ARunningStatementShowsABusyBar)
{
    open();
    auto sheet = openSheet();
    struct Case {
        const char *name;
        DatabaseImportProgress progress;
        int maximum;
    };
    // Both cases have a total of 1268777. With the last field true the bar must be busy, maximum
    // 0, even though the total is known; with it false the bar has a range of 0 to 1000, so it
    // counts in shares of the total and not in bytes.
    const Case cases[] = {
        {"a long statement runs", {QStringLiteral("Running statement 1\u2026"), 0, 1268777, true}, 0},
        {"the bytes counted after it", {QStringLiteral("Import complete"), 1268777, 1268777, false}, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm->transfer().setImportProgress(c.progress);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->progressBar()->minimum(), 0);
        EXPECT_EQ(sheet->progressBar()->maximum(), c.maximum);
        EXPECT_EQ(sheet->progressDetail()->text(), c.progress.detail);
        EXPECT_TRUE(sheet->progressBar()->isVisible());
    }
    vm->transfer().setImportProgress(std::nullopt);
}

// The sqlite3 shell's .read keeps what ran before a failing statement; so does the import, and
// its error says so and names the backup that holds the file as it was.
TEST_F(DatabaseImportSheetTest, AFailedScriptTellsWhatStaysAndNamesTheBackup)
{
    open();
    auto sheet = openSheet();
    choose(*sheet, write(QStringLiteral("broken.sql"), "CREATE TABLE added(x); INSERT INTO nowhere VALUES (1);"));
    importAndWait(*sheet);
    ASSERT_TRUE(sheet->errorMessage().has_value());
    // The pattern is anchored at both ends and so checks the whole message; only the two digit
    // groups in the backup's name, eight and six long, are left open.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^no such table: nowhere\\. Statements committed before the failure "
                                                  "stay applied; the backup made before the import is "
                                                  "shop\\.before-import-\\d{8}-\\d{6}\\.sqlite\\.$"))
                    .match(*sheet->errorMessage())
                    .hasMatch())
        << sheet->errorMessage()->toStdString();
    EXPECT_EQ(sheet->statusLine()->text(), *sheet->errorMessage());
    // The count of 1 shows that the CREATE TABLE before the failing INSERT was kept and not rolled
    // back.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'added'")),
              QList<QStringList>{{QStringLiteral("1")}});
    // The sidebar's lists show the table the script made before it stopped.
    EXPECT_TRUE(vm->tablesForDatabase().value(QStringLiteral("main")).contains(QStringLiteral("added")));
}

} // namespace
