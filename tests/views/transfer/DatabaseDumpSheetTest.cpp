/*
 * Drives the sheet that dumps a schema to an SQL file, from listing the objects to the text that
 * reaches the disk. Tests open a database, get a loaded sheet from openSheet, set its toggles and
 * ticks, then run exportTo and read the file back. Listing and dumping both run on the workspace's
 * service, so the tests wait for a condition or a signal, or hold the work with a WorkerGate to
 * look at the sheet in the middle of a dump. The prompter supplies the save path, which has to be
 * queued before Export is pressed.
 */
#include "TransferFixture.h"

#include "views/HiddenLabelValues.h"

#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/DumpObjectListModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace TransferTesting;

// Adds dump helpers to the transfer fixture. The test owns the sheet through a unique_ptr, so it
// can keep looking at a sheet that has closed, or destroy one while its dump is running.
class DatabaseDumpSheetTest : public TransferTest {
protected:
    // Shows a sheet and waits until it has objects or an error. A schema with no tables or views
    // gives neither, so this wait would fail there; the empty-list test waits for the
    // objectsLoaded signal instead.
    std::unique_ptr<DatabaseDumpSheet> openSheet()
    {
        auto sheet = present(std::make_unique<DatabaseDumpSheet>(*vm));
        EXPECT_TRUE(eventually([&] { return !sheet->availableObjects().isEmpty() || sheet->errorMessage(); }));
        return sheet;
    }

    // Keeps the order and drops the kind, so the results can be compared as plain lists.
    static QStringList names(const QList<DatabaseDumpObject> &objects)
    {
        QStringList result;
        for (const DatabaseDumpObject &object : objects)
            result.append(object.name);
        return result;
    }

    // Reads the rows of the list's model. Views hidden by the options are missing here.
    static QStringList shownRows(const DatabaseDumpSheet &sheet)
    {
        QStringList result;
        const QAbstractItemModel *model = sheet.objectList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            result.append(model->index(row, 0).data().toString());
        return result;
    }

    // Exports to `target` and waits for the run to end.
    void exportTo(DatabaseDumpSheet &sheet, const QString &target)
    {
        // Queued before the click, because the press itself asks for the path.
        prompter.saveAnswers.push_back(target);
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        // Also passes at once when the dump was refused before it started. A timeout leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(eventually([&] { return !sheet.isExporting(); }));
        // Lets events still queued at the end of the run be handled before the caller looks at the
        // sheet.
        QCoreApplication::processEvents();
    }

    // The lines of a dump between its opening and closing lines.
    static QStringList bodyLines(const QString &dump)
    {
        QStringList lines = dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("PRAGMA foreign_keys=OFF;"));
        lines.removeAll(QStringLiteral("BEGIN TRANSACTION;"));
        lines.removeAll(QStringLiteral("COMMIT;"));
        return lines;
    }
};

// Each case starts from a new sheet, so no toggle carries over from the case before.
TEST_F(DatabaseDumpSheetTest, OptionsDecideModeVisibilityAndStatus)
{
    open();
    // The viewsToggleEnabled field is checked against the triggers toggle too: both depend on
    // CREATE statements being part of the dump.
    struct Case {
        bool create;
        bool data;
        bool views;
        QString mode;
        QStringList rows;
        bool viewsToggleEnabled;
        bool exportEnabled;
        QString status;
    };
    const QStringList everything{QStringLiteral("customers"), QStringLiteral("orders"), QStringLiteral("big_orders")};
    const QStringList tables{QStringLiteral("customers"), QStringLiteral("orders")};
    // With CREATE statements off the view leaves the list whatever the views toggle says: three
    // rows become two, and the count, the selection and the status follow. The last case still
    // shows two rows, but with neither schema nor data there is nothing to write and Export is
    // off.
    const QList<Case> cases{
        {true, true, true, QStringLiteral("Schema + Data"), everything, true, true, QStringLiteral("Ready to export 3 objects.")},
        {true, false, true, QStringLiteral("Schema Only"), everything, true, true, QStringLiteral("Ready to export 3 objects.")},
        {true, true, false, QStringLiteral("Schema + Data"), tables, true, true, QStringLiteral("Ready to export 2 objects.")},
        {false, true, true, QStringLiteral("Data Only"), tables, false, true, QStringLiteral("Ready to export 2 objects.")},
        {false, false, true, QStringLiteral("Invalid"), tables, false, false,
         QStringLiteral("Choose at least schema or data to export.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        auto sheet = openSheet();
        sheet->createStatementsToggle()->setChecked(c.create);
        sheet->dataToggle()->setChecked(c.data);
        // The views toggle is disabled without CREATE statements, so it is set only in the cases
        // where a user could reach it.
        if (c.create)
            sheet->viewsToggle()->setChecked(c.views);
        EXPECT_EQ(sheet->modeLabel()->text(), c.mode);
        EXPECT_EQ(shownRows(*sheet), c.rows);
        EXPECT_EQ(sheet->objectCountLabel()->text(), QString::number(c.rows.size()));
        // The same number fills both places, as everything shown starts out selected: three rows
        // read as "3 of 3 selected".
        EXPECT_EQ(sheet->selectionCountLabel()->text(),
                  QStringLiteral("%1 of %1 selected").arg(c.rows.size()));
        EXPECT_EQ(sheet->viewsToggle()->isEnabled(), c.viewsToggleEnabled);
        EXPECT_EQ(sheet->triggersToggle()->isEnabled(), c.viewsToggleEnabled);
        // Reads as an implication: with CREATE statements on the tick must match the case, and
        // with them off it is not checked.
        EXPECT_TRUE(sheet->viewsToggle()->isChecked() == c.views || !c.create);
        EXPECT_EQ(sheet->exportButton()->isEnabled(), c.exportEnabled);
        EXPECT_EQ(sheet->statusLine()->text(), c.status);
        // The Objects and Mode values are told, not only their titles.
        EXPECT_EQ(hiddenLabelValues(sheet.get()).toStdString(), "");
    }
}

// A screen reader reads the Objects and Mode values as the labels' text, each title naming the
// value beside it.
TEST_F(DatabaseDumpSheetTest, ObjectsAndModeReadTheirValuesAsTheirText)
{
    open(QStringLiteral("CREATE TABLE a(x); CREATE TABLE b(y);"));
    auto sheet = openSheet();
    struct Case {
        QString title;
        QLabel *value;
        QString shown;
    };
    // The value labels belong to the sheet, so these pointers are good only while it lives.
    const QList<Case> cases = {
        {QStringLiteral("Objects"), sheet->objectCountLabel(), QStringLiteral("2")},
        {QStringLiteral("Mode"), sheet->modeLabel(), QStringLiteral("Schema + Data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(c.value->text(), c.shown);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.value)->text(QAccessible::Name), c.shown);
        const QLabel *title = nullptr;
        // The title labels are looked up by their text. The buddy check then ties the title to its
        // value label, which is how assistive tools learn that the two belong together.
        for (const QLabel *label : sheet->findChildren<QLabel *>()) {
            if (label->text() == c.title)
                title = label;
        }
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->buddy(), c.value);
    }
}

// Covers the wording at the small ends: one object, none selected, and a schema with nothing in
// it.
TEST_F(DatabaseDumpSheetTest, CountsUseTheSingularForOneObjectAndReadEmptyListsPlainly)
{
    open(QStringLiteral("CREATE TABLE only_one(x);"));
    auto sheet = openSheet();
    EXPECT_EQ(sheet->statusLine()->text(), QStringLiteral("Ready to export 1 object."));
    // Everything is selected after loading, so this press clears the single row, and the button
    // then offers Select All.
    QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->selectionCountLabel()->text(), QStringLiteral("0 of 1 selected"));
    EXPECT_EQ(sheet->statusLine()->text(), QStringLiteral("Choose at least one table or view to export."));
    EXPECT_FALSE(sheet->exportButton()->isEnabled());
    EXPECT_EQ(sheet->selectAllButton()->text(), QStringLiteral("Select All"));

    open(QStringLiteral("PRAGMA user_version = 1;"), false, QStringLiteral("empty.sqlite"));
    // Listening before the sheet is shown: an empty list can load within the first events.
    auto created = std::make_unique<DatabaseDumpSheet>(*vm);
    QSignalSpy loaded(created.get(), &DatabaseDumpSheet::objectsLoaded);
    auto empty = present(std::move(created));
    // The signal is the only sign that an empty listing has finished, since neither the objects
    // nor the error change.
    ASSERT_TRUE(eventually([&] { return loaded.count() > 0; }));
    EXPECT_EQ(empty->selectionCountLabel()->text(), QStringLiteral("0 of 0 selected"));
    EXPECT_FALSE(empty->selectAllButton()->isEnabled());
    // Asks whether the label would show within its sheet, whatever the state of the window itself.
    EXPECT_TRUE(empty->emptyListLabel()->isVisibleTo(empty.get()));
    EXPECT_EQ(empty->emptyListLabel()->text(), QStringLiteral("No tables or views found."));
    EXPECT_FALSE(empty->exportButton()->isEnabled());
}

// Building the sheet asks nothing of the service: a listing started in the constructor could
// be answered before the constructor's first wait and report before anyone listens. Work queued
// right after construction therefore runs before the sheet's listing, which reports once.
TEST_F(DatabaseDumpSheetTest, TheFirstLoadStartsAfterConstructionAndReportsOnce)
{
    open(QStringLiteral("CREATE TABLE first(x);"));
    auto created = std::make_unique<DatabaseDumpSheet>(*vm);
    QSignalSpy loaded(created.get(), &DatabaseDumpSheet::objectsLoaded);
    // Queued between construction and showing. If the constructor had already asked for the list,
    // that request would come first and the table named second would be missing. The future is not
    // waited for, because finding that table in the list already proves the order.
    const QFuture<void> adding = serviceOf(*vm).submit(
        [service = &serviceOf(*vm)] { service->execute(QStringLiteral("CREATE TABLE second(y)"), true); });
    auto sheet = present(std::move(created));
    ASSERT_TRUE(eventually([&] { return loaded.count() > 0; }));
    // Gives a second, unwanted load the time to report before the count is compared with one.
    settle();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(names(sheet->availableObjects()), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(sheet->statusLine()->text(), QStringLiteral("Ready to export 2 objects."));
}

// Clear All works on the rows in view. Three objects start out chosen; with the view hidden,
// clearing removes the two tables, and showing views again reveals big_orders still ticked.
TEST_F(DatabaseDumpSheetTest, ClearAllWithViewsHiddenLeavesTheViewsChosen)
{
    open();
    auto sheet = openSheet();
    sheet->viewsToggle()->setChecked(false);
    EXPECT_EQ(sheet->selectAllButton()->text(), QStringLiteral("Clear All"));
    QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->selectionCountLabel()->text(), QStringLiteral("0 of 2 selected"));
    sheet->viewsToggle()->setChecked(true);
    EXPECT_EQ(names(sheet->selectedObjects()), QStringList{QStringLiteral("big_orders")});
    // Space on a row ticks its check box.
    QListView *list = sheet->objectList();
    list->setFocus();
    // Row 0 is customers, which is why it joins big_orders in the selection below.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(names(sheet->selectedObjects()), (QStringList{QStringLiteral("customers"), QStringLiteral("big_orders")}));
    // The second Space unticks customers again, leaving one of three chosen. Anything short of all
    // makes the button read Select All, and one press then fills the selection.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(sheet->selectAllButton()->text(), QStringLiteral("Select All"));
    QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->selectionCountLabel()->text(), QStringLiteral("3 of 3 selected"));
}

// Checks the whole successful path: what the save panel is offered, how the sheet closes, the
// status line and the order in the file.
TEST_F(DatabaseDumpSheetTest, ObjectsReachTheFileInListOrderAndTheSheetCloses)
{
    open();
    auto sheet = openSheet();
    // Ticked in reverse; written in list order all the same.
    QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
    // An object is named by its name and kind together.
    sheet->setObjectSelected({QStringLiteral("orders"), DatabaseDumpObject::Kind::table}, true);
    sheet->setObjectSelected({QStringLiteral("customers"), DatabaseDumpObject::Kind::table}, true);
    const QString target = path(QStringLiteral("out.sql"));
    exportTo(*sheet, target);

    ASSERT_EQ(prompter.savePanels.size(), 1);
    const Prompter::FilePanel panel = prompter.savePanels.first();
    // The suggested name is the schema's name, main, with the .sql suffix.
    EXPECT_EQ(panel.suggestedName, QStringLiteral("main.sql"));
    EXPECT_EQ(panel.defaultSuffix, QStringLiteral("sql"));
    EXPECT_EQ(panel.nameFilters, (QStringList{QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*)")}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Dumped main to out.sql"));
    const QString dump = read(target);
    const qsizetype customers = dump.indexOf(QStringLiteral("CREATE TABLE customers"));
    const qsizetype orders = dump.indexOf(QStringLiteral("CREATE TABLE orders"));
    // indexOf gives -1 for text that is not found. Asserting on customers first makes the next
    // line catch a missing orders table too, because no position from 0 up is less than -1.
    ASSERT_GE(customers, 0) << dump.toStdString();
    EXPECT_LT(customers, orders);
    EXPECT_FALSE(dump.contains(QStringLiteral("big_orders")));
}

// Checks the written text itself for three sets of options, by fragments that must appear and
// fragments that must not.
TEST_F(DatabaseDumpSheetTest, WhatTheOptionsWrite)
{
    open();
    // The name field labels the case and also becomes the file name, as in "one table.sql". The
    // chosen names are ticked as tables, so a view cannot be listed there.
    struct Case {
        const char *name;
        bool create;
        bool triggers;
        QStringList chosen;
        QStringList present;
        QStringList absent;
    };
    const QList<Case> cases{
        // Data Only: INSERT statements alone, no triggers even with their toggle on.
        {"data only", false, true, {QStringLiteral("orders"), QStringLiteral("customers")},
         {QStringLiteral("INSERT INTO")}, {QStringLiteral("CREATE"), QStringLiteral("TRIGGER")}},
        // One table: its own index and trigger only, not those of the other table.
        {"one table", true, true, {QStringLiteral("orders")},
         {QStringLiteral("CREATE TABLE orders"), QStringLiteral("CREATE INDEX orders_customer"),
          QStringLiteral("CREATE TRIGGER orders_touch")},
         {QStringLiteral("customers")}},
        {"no triggers", true, false, {QStringLiteral("orders")},
         {QStringLiteral("CREATE TABLE orders")}, {QStringLiteral("TRIGGER")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = openSheet();
        sheet->createStatementsToggle()->setChecked(c.create);
        sheet->triggersToggle()->setChecked(c.triggers);
        // Brings the visible rows to none ticked from either start. If all were ticked this press
        // clears them; if not, it ticks all and the press below clears them.
        QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
        if (sheet->allVisibleObjectsSelected())
            QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
        for (const QString &name : c.chosen)
            sheet->setObjectSelected({name, DatabaseDumpObject::Kind::table}, true);
        const QString target = path(QString::fromLatin1(c.name) + QStringLiteral(".sql"));
        exportTo(*sheet, target);
        const QString dump = read(target);
        for (const QString &text : c.present)
            EXPECT_TRUE(dump.contains(text)) << text.toStdString() << "\n" << dump.toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(dump.contains(text)) << text.toStdString() << "\n" << dump.toStdString();
        // Stricter than the fragment checks: apart from the framing lines, nothing but INSERT
        // lines may be in a data-only dump.
        if (!c.create) {
            for (const QString &line : bodyLines(dump))
                EXPECT_TRUE(line.startsWith(QStringLiteral("INSERT INTO"))) << line.toStdString();
        }
    }
}

// The folder in the target path is never created, so the dump cannot open its file. The sheet has
// to come back usable, with its options and ticks as they were, so that the user can try another
// path.
TEST_F(DatabaseDumpSheetTest, AFailedDumpKeepsTheSheetAndTheChoices)
{
    open();
    auto sheet = openSheet();
    sheet->viewsToggle()->setChecked(false);
    sheet->setObjectSelected({QStringLiteral("orders"), DatabaseDumpObject::Kind::table}, false);
    exportTo(*sheet, path(QStringLiteral("missing-folder/out.sql")));
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(sheet->errorMessage().has_value());
    EXPECT_EQ(sheet->statusLine()->text(), *sheet->errorMessage());
    EXPECT_FALSE(sheet->viewsToggle()->isChecked());
    // Only customers is left: orders was unticked, and the hidden view does not count as selected
    // although its tick was never removed.
    EXPECT_EQ(names(sheet->selectedObjects()), QStringList{QStringLiteral("customers")});
    EXPECT_TRUE(sheet->exportButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    EXPECT_TRUE(sheet->objectList()->isEnabled());
    EXPECT_FALSE(sheet->progressBar()->isVisibleTo(sheet.get()));
}

// The target is refused with a message that asks for another file, and the sheet stays open. A
// fresh sheet for each suffix keeps one case's error from passing for the next one's.
TEST_F(DatabaseDumpSheetTest, NeverWritesOverTheOpenDatabaseOrItsCompanions)
{
    open();
    // Taken before the first attempt and compared after the last, so a change made by any of the
    // attempts would show.
    const QByteArray before = digest(file);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        SCOPED_TRACE(suffix.toStdString());
        auto sheet = openSheet();
        exportTo(*sheet, file + suffix);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(sheet->errorMessage().has_value());
        EXPECT_TRUE(sheet->errorMessage()->startsWith(QStringLiteral("Choose another file: ")))
            << sheet->errorMessage()->toStdString();
        EXPECT_EQ(vm->statusMessage().startsWith(QStringLiteral("Dumped")), false);
    }
    EXPECT_EQ(digest(file), before);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
}

// A schema name may hold characters that a file name may not. Left in, the slash would turn
// a/b.sql into a file b.sql in a folder a, so the suggestion has to read a_b.sql.
TEST_F(DatabaseDumpSheetTest, SuggestedNameOfASchemaWithASlashStaysInTheFolder)
{
    open();
    const QString other = path(QStringLiteral("other.sqlite"));
    SqliteFile::run(other, QStringLiteral("CREATE TABLE t(x);"));
    // Attached through the service, because an attached schema exists only on the connection that
    // attached it. The quotes around the name are what let SQLite accept the slash.
    await(serviceOf(*vm).submit([service = &serviceOf(*vm), other] {
        service->execute(QStringLiteral("ATTACH DATABASE '") + other + QStringLiteral("' AS \"a/b\""), true);
    }));
    // Selected before the sheet opens, so its first listing is already that of the attached
    // schema.
    WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("a/b"));
    auto sheet = openSheet();
    EXPECT_EQ(names(sheet->availableObjects()), QStringList{QStringLiteral("t")});
    // No path stands for a cancelled panel. Cancelling is not a failure: the sheet stays open and
    // shows no error.
    prompter.saveAnswers.push_back(std::nullopt);
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    ASSERT_EQ(prompter.savePanels.size(), 1);
    EXPECT_EQ(prompter.savePanels.first().suggestedName, QStringLiteral("a_b.sql"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->errorMessage().has_value());
}

// Stops the dump before it gets going, to check that the sheet can be neither changed, closed nor
// started twice, and that it finishes normally once let go.
TEST_F(DatabaseDumpSheetTest, ARunningDumpHoldsTheSheet)
{
    open();
    auto sheet = openSheet();
    const QString target = path(QStringLiteral("held.sql"));
    // Taken after the objects have loaded and before Export is pressed, so the dump is the work it
    // holds back.
    WorkerGate gate(serviceOf(*vm));
    prompter.saveAnswers.push_back(target);
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->isExporting());
    EXPECT_EQ(sheet->progressDetail()->text(), QStringLiteral("Preparing export\u2026"));
    // Three objects are selected and none is written yet.
    EXPECT_EQ(sheet->progressCount()->text(), QStringLiteral("0/3"));
    // One press, one dump; Escape and the close button leave the sheet where it is.
    EXPECT_FALSE(sheet->exportButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->selectAllButton()->isEnabled());
    EXPECT_FALSE(sheet->createStatementsToggle()->isEnabled());
    // Called directly, since the disabled button would not pass a click on. The count of one save
    // panel below shows that this second call stopped before asking for a path.
    sheet->exportDump();
    pressEscape(sheet.get());
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(prompter.savePanels.size(), 1);
    // Released by hand instead of at the end of a block, because the rest of the test needs the
    // dump to run to its end.
    gate.release();
    ASSERT_TRUE(eventually([&] { return !sheet->isExporting(); }));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->exportProgress().has_value());
    QCoreApplication::processEvents();
    // Checked a second time after the pending events have run: a progress report delivered late
    // must not bring the finished progress back.
    EXPECT_FALSE(sheet->exportProgress().has_value());
    EXPECT_TRUE(read(target).contains(QStringLiteral("CREATE TABLE orders")));
}

// Destroys the sheet while its dump is waiting. The dump must still finish and write its file, and
// its later reports must not reach the deleted sheet.
TEST_F(DatabaseDumpSheetTest, ASheetGoneDuringItsDumpIsNeverTouched)
{
    open();
    auto sheet = openSheet();
    const QString target = path(QStringLiteral("gone.sql"));
    WorkerGate gate(serviceOf(*vm));
    prompter.saveAnswers.push_back(target);
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->isExporting());
    // Has to come before the release, so that the sheet is already gone when the dump goes on.
    sheet.reset();
    gate.release();
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(read(target).contains(QStringLiteral("CREATE TABLE orders")));
}

// A change of the selected schema makes an open sheet list again by itself, with no call from the
// test.
TEST_F(DatabaseDumpSheetTest, ChangingTheSchemaReloadsAndChoosesEverything)
{
    open();
    auto sheet = openSheet();
    // Cleared first, so that a full selection afterwards can only come from the reload and not
    // from the ticks the sheet opened with.
    QTest::mouseClick(sheet->selectAllButton(), Qt::LeftButton);
    const QString other = path(QStringLiteral("other.sqlite"));
    SqliteFile::run(other, QStringLiteral("CREATE TABLE elsewhere(x); CREATE TABLE more(y);"));
    await(serviceOf(*vm).submit([service = &serviceOf(*vm), other] {
        service->execute(QStringLiteral("ATTACH DATABASE '") + other + QStringLiteral("' AS aux"), true);
    }));
    // Set up after the first listing has been awaited and before the schema changes, so the signal
    // waited for belongs to the reload.
    QSignalSpy loaded(sheet.get(), &DatabaseDumpSheet::objectsLoaded);
    WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("aux"));
    ASSERT_TRUE(eventually([&] { return loaded.count() > 0; }));
    EXPECT_EQ(names(sheet->selectedObjects()), (QStringList{QStringLiteral("elsewhere"), QStringLiteral("more")}));
}

} // namespace
