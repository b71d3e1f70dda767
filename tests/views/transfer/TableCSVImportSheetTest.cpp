/*
 * Exercises the CSV import sheet from file choice to stored rows: automatic mapping, warnings,
 * status texts, duplicate handling, keyboard and accessibility access, and the pacing of progress.
 * A test opens a schema, makes a sheet for one table and waits for its columns, then loads a CSV
 * whose parse ends with parseFinished and, where needed, imports until importFinished. That order
 * matters, since the mapping is made from the table's columns and the parsed header together.
 * Several tests check the sheet's own values, the widgets and the database against each other, so
 * that a display which disagrees with the data is caught.
 */
#include "TransferFixture.h"

#include "views/common/ProgressPacer.h"
#include "views/transfer/CSVMappingModel.h"
#include "views/transfer/TableCSVImportSheet.h"
#include "support/WorkspaceTestAccess.h"
#include "views/TabStops.h"

#include <QCheckBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>

namespace {

using namespace TransferTesting;

// The columns are chosen for their constraints: name is required without a default, email is
// unique, and ann's row gives a later import something to collide with. The second table lets a
// test show that rows do not stray into it.
const QString peopleSchema = QStringLiteral(
    "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT UNIQUE, age INTEGER);"
    "INSERT INTO people VALUES (1, 'ann', 'ann@example.org', 30);"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT);");

class TableCSVImportSheetTest : public TransferTest {
protected:
    std::unique_ptr<TableCSVImportSheet> openSheet(const QString &tableName = QStringLiteral("people"))
    {
        auto sheet = present(std::make_unique<TableCSVImportSheet>(*vm, table(tableName)));
        // The columns arrive asynchronously and a file loaded before them would find nothing to
        // map to. EXPECT is used because ASSERT cannot return from a function that yields a value.
        EXPECT_TRUE(eventually([&] { return !sheet->tableColumns().isEmpty(); }));
        return sheet;
    }

    // Chooses a CSV file of `text` and waits for its parse.
    void load(TableCSVImportSheet &sheet, const QByteArray &text, const QString &name = QStringLiteral("data.csv"))
    {
        prompter.openAnswers.push_back(write(name, text));
        // The spy must exist before the click, or a parse that ends early would go uncounted and
        // the wait would run out.
        QSignalSpy parsed(&sheet, &TableCSVImportSheet::parseFinished);
        QTest::mouseClick(sheet.fileButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return parsed.count() > 0; }));
    }

    // Imports through the Import button, or through Ctrl+Return.
    void importAndWait(TableCSVImportSheet &sheet, bool byShortcut = false)
    {
        QSignalSpy finished(&sheet, &TableCSVImportSheet::importFinished);
        if (byShortcut) {
            // Qt delivers shortcuts only to the active window, so the key press has to wait for
            // the activation.
            sheet.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
            QTest::keyClick(&sheet, Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(eventually([&] { return finished.count() > 0; }));
        // Handles events still queued after importFinished, so callers read the sheet's final
        // texts and button states.
        QCoreApplication::processEvents();
    }
};

TEST_F(TableCSVImportSheetTest, AutoMapFindsColumnsByNameOrPosition)
{
    // The expected map goes from the CSV column's index to the target's name; a CSV column without
    // a target has no entry at all.
    struct Case {
        const char *name;
        QString schema;
        QByteArray csv;
        bool header;
        QMap<int, QString> expected;
    };
    // In the second case "userid" takes the column spelled exactly so, which leaves user_id for
    // "User ID". By position, five fields meet three columns, so indexes 3 and 4 stay unmapped. In
    // the fallback case the blank third header is named column3 and then matches the table's
    // column of that name.
    const QList<Case> cases{
        {"exact and normalised", QStringLiteral("CREATE TABLE t(id INTEGER, customer_id INTEGER, Email TEXT);"),
         "ID,Customer ID,email\n1,2,a@b\n", true,
         {{0, QStringLiteral("id")}, {1, QStringLiteral("customer_id")}, {2, QStringLiteral("Email")}}},
        {"exact beats normalised", QStringLiteral("CREATE TABLE t(user_id INTEGER, userid INTEGER);"),
         "userid,User ID\n1,2\n", true, {{0, QStringLiteral("userid")}, {1, QStringLiteral("user_id")}}},
        {"by position", QStringLiteral("CREATE TABLE t(a, b, c);"), "1,2,3,4,5\n6,7,8,9,10\n", false,
         {{0, QStringLiteral("a")}, {1, QStringLiteral("b")}, {2, QStringLiteral("c")}}},
        {"fallback header name", QStringLiteral("CREATE TABLE t(a, b, column3);"), "a,b,\n1,2,3\n", true,
         {{0, QStringLiteral("a")}, {1, QStringLiteral("b")}, {2, QStringLiteral("column3")}}},
        // The engine folds only ASCII letters: both columns exist, and the first takes the header.
        {"non-ASCII case", QStringLiteral("CREATE TABLE t(\"\u00C9mile\" TEXT, \"\u00E9mile\" TEXT);"),
         "\xC3\x89MILE\nx\n", true, {{0, QStringLiteral("\u00C9mile")}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file name for each case keeps the CREATE TABLE t of one from clashing with that
        // of the next.
        open(c.schema, false, QStringLiteral("auto%1.sqlite").arg(++n));
        auto sheet = openSheet(QStringLiteral("t"));
        // Set before the load, so that the first automatic mapping already knows whether to go by
        // name or by position.
        sheet->headerToggle()->setChecked(c.header);
        load(*sheet, c.csv);
        EXPECT_EQ(sheet->mappings(), c.expected);
        // The sheet goes before the view model it was built on, which TearDown takes down for the
        // next case.
        sheet.reset();
        TearDown();
    }
}

// Generated columns take no value: the sheet neither offers nor auto-maps them, and a file that
// holds them imports the other columns.
// With a file read, Tab goes through the options, the mapping and the preview stopping only
// where a screen reader has a name to announce.
TEST_F(TableCSVImportSheetTest, WithAFileTabStopsOnlyAtNamedControls)
{
    open(peopleSchema);
    auto sheet = openSheet();
    load(*sheet, "name,email\nbo,bo@example.org\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedTabStops(sheet.get()).toStdString(), "");
}

TEST_F(TableCSVImportSheetTest, GeneratedColumnsAreNoTargets)
{
    open(QStringLiteral("CREATE TABLE g(id INTEGER PRIMARY KEY, a INTEGER, dbl INTEGER GENERATED ALWAYS AS (a*2) VIRTUAL,"
                        " name TEXT, up TEXT GENERATED ALWAYS AS (upper(name)) STORED);"));
    auto sheet = openSheet(QStringLiteral("g"));
    EXPECT_EQ(fieldNames(sheet->tableColumns()), QStringList({"id", "a", "name"}));
    load(*sheet, "id,a,dbl,name,up\n1,2,9,ann,X\n");
    // Keys are CSV positions, not table positions: name is the fourth field of the file, so it has
    // index 3 although it is the third column offered.
    EXPECT_EQ(sheet->mappings(), (QMap<int, QString>{{0, "id"}, {1, "a"}, {3, "name"}}));
    importAndWait(*sheet);
    ASSERT_TRUE(sheet->latestImportResult().has_value()) << sheet->errorMessage().value_or(QString()).toStdString();
    // The file holds 9 and X for the generated columns, but the stored row shows 4 (2 * 2) and
    // ANN, so SQLite computed them and the file's values were ignored.
    EXPECT_EQ(rows(QStringLiteral("SELECT id, a, dbl, name, up FROM g")), (QList<QStringList>{{"1", "2", "4", "ann", "ANN"}}));
}

TEST_F(TableCSVImportSheetTest, WarningsNameWhatIsWorthChecking)
{
    // Column f has no key and must not show up in the duplicate warning, although it is mapped
    // like the others.
    const QString keys = QStringLiteral(
        "CREATE TABLE k(a INTEGER PRIMARY KEY, b UNIQUE, c UNIQUE, d UNIQUE, e UNIQUE, f);"
        "CREATE TABLE four(a INTEGER PRIMARY KEY, b UNIQUE, c UNIQUE, d UNIQUE, f);");
    struct Case {
        const char *name;
        QString schema;
        QString table;
        QByteArray csv;
        QStringList expected;
    };
    // Rows are counted with the header as row 1. In the first case the short ones are 2, 4, 5, 8
    // and 9, and all five are listed; in the second they are 4, 5, 8, 9, 12 and 13, so the list
    // stops after five with an ellipsis. Key columns are cut after four in the same way. In the
    // last case id, dflt and opt can be left out of an INSERT, so must is the one column named.
    const QList<Case> cases{
        {"five mismatched rows", QStringLiteral("CREATE TABLE t(a, b, c);"), QStringLiteral("t"),
         "a,b,c\n1,2\n1,2,3\n1\n1,2\n1,2,3\n1,2,3\n1,2\n1\n", {
             QStringLiteral("Some CSV rows have a different number of fields than the widest row. Check rows 2, 4, 5, 8, 9.")}},
        {"six mismatched rows", QStringLiteral("CREATE TABLE t(a, b, c);"), QStringLiteral("t"),
         "a,b,c\n1,2,3\n1,2,3\n1\n1\n1,2,3\n1,2,3\n1\n1\n1,2,3\n1,2,3\n1\n1\n", {
             QStringLiteral("Some CSV rows have a different number of fields than the widest row. "
                            "Check rows 4, 5, 8, 9, 12\u2026.")}},
        {"four key columns", keys, QStringLiteral("four"), "a,b,c,d,f\n1,2,3,4,5\n", {
             QStringLiteral("Duplicate handling may be triggered by mapped key columns: a, b, c, d.")}},
        {"five key columns", keys, QStringLiteral("k"), "a,b,c,d,e,f\n1,2,3,4,5,6\n", {
             QStringLiteral("Duplicate handling may be triggered by mapped key columns: a, b, c, d\u2026.")}},
        {"twice mapped", QStringLiteral("CREATE TABLE t(Email TEXT, x);"), QStringLiteral("t"), "Email,email,x\n1,2,3\n", {
             QStringLiteral("Each target column can only be mapped once. Duplicate mappings: Email.")}},
        {"blank header", QStringLiteral("CREATE TABLE t(a, b, c);"), QStringLiteral("t"), "a,,c\n1,2,3\n", {
             QStringLiteral("Some CSV header cells are blank. Using fallback names for Column 2.")}},
        {"required unmapped", QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, must TEXT NOT NULL, "
                                             "dflt TEXT NOT NULL DEFAULT 'x', opt TEXT);"),
         QStringLiteral("t"), "opt\n1\n", {
             QStringLiteral("Required columns without defaults are not mapped: must. SQLite may reject those rows.")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.schema, false, QStringLiteral("warn%1.sqlite").arg(++n));
        auto sheet = openSheet(c.table);
        load(*sheet, c.csv);
        EXPECT_EQ(sheet->importWarnings(), c.expected);
        QStringList shown;
        for (QLabel *label : sheet->warningLabels()) {
            // Hidden labels are passed over, so that the comparison covers just what the user
            // sees, in the order of the warnings.
            if (label->isVisibleTo(sheet.get()))
                shown.append(label->text());
        }
        EXPECT_EQ(shown, c.expected);
        sheet.reset();
        TearDown();
    }
}

TEST_F(TableCSVImportSheetTest, BeforeAnyFileOnlyTheRequiredColumnsAreNamed)
{
    open(peopleSchema);
    auto sheet = openSheet();
    // The primary key is not named: SQLite fills an INTEGER PRIMARY KEY by itself when no value is
    // given.
    EXPECT_EQ(sheet->importWarnings(),
              QStringList{QStringLiteral("Required columns without defaults are not mapped: name. SQLite may reject those rows.")});
    EXPECT_EQ(sheet->statusTexts(),
              QStringList{QStringLiteral("Choose a CSV file, review the mapping, then import the rows into this table.")});
    EXPECT_EQ(sheet->previewEmptyLabel()->text(), QStringLiteral("No preview rows available yet."));
    EXPECT_FALSE(sheet->autoMapButton()->isEnabled());
    EXPECT_FALSE(sheet->headerToggle()->isEnabled());
    EXPECT_FALSE(sheet->duplicatePicker()->isEnabled());
    // The batch size does not depend on the file's contents and so can be set beforehand, unlike
    // the header and duplicate choices.
    EXPECT_TRUE(sheet->batchSizeStepper()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->footerTarget()->text(), QStringLiteral("Target table: main.people"));
    sheet->batchSizeStepper()->stepDown();
    // A single step down lands on 175 and options() reports it at once, with no file chosen.
    EXPECT_EQ(sheet->options().batchSize, 175);
}

TEST_F(TableCSVImportSheetTest, StatusTextsFollowTheFileAndHeaderSetting)
{
    open(peopleSchema);
    struct Case {
        const char *name;
        QByteArray csv;
        bool header;
        QStringList expected;
    };
    // The same two lines give 1 row with the header on and 2 with it off, while the number of
    // parsed lines stays 2. In the last case the lines with nothing but blanks and a comma count
    // as parsed, making 3 with the header, but none of them is a row to import.
    const QList<Case> cases{
        {"header on", "name,age\nbob,4\n", true,
         {QStringLiteral("Ready to import 1 row from 2 parsed CSV lines."),
          QStringLiteral("2 columns detected via comma separator"), QStringLiteral("Abort on Duplicate")}},
        {"header off", "name,age\nbob,4\n", false,
         {QStringLiteral("Ready to import 2 rows from 2 parsed CSV lines."),
          QStringLiteral("2 columns detected via comma separator"), QStringLiteral("Abort on Duplicate")}},
        {"tabs", "name\tage\tx\tz\nbob\t4\t1\t2\n", true,
         {QStringLiteral("Ready to import 1 row from 2 parsed CSV lines."),
          QStringLiteral("4 columns detected via tab separator"), QStringLiteral("Abort on Duplicate")}},
        {"all blank", "name,age\n , \n,\n", true,
         {QStringLiteral("Ready to import 0 rows from 3 parsed CSV lines."),
          QStringLiteral("2 columns detected via comma separator"), QStringLiteral("Abort on Duplicate")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The database is opened once for all cases, since none of them imports anything; a new
        // sheet is enough to start clean.
        auto sheet = openSheet();
        load(*sheet, c.csv);
        // Toggled after the load, so the texts must follow the setting without the file being
        // chosen again.
        sheet->headerToggle()->setChecked(c.header);
        EXPECT_EQ(sheet->statusTexts(), c.expected);
    }
}

TEST_F(TableCSVImportSheetTest, AResultDisablesImportUntilAutoMap)
{
    open(peopleSchema);
    auto sheet = openSheet();
    load(*sheet, "name,email\nbob,bob@example.org\ncid,cid@example.org\n");
    ASSERT_TRUE(sheet->importButton()->isEnabled());
    // Runs through Ctrl+Return, which must do the same as the button.
    importAndWait(*sheet, true);
    ASSERT_TRUE(sheet->latestImportResult().has_value()) << sheet->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(sheet->statusTexts(), (QStringList{QStringLiteral("2 inserted"),
                                                 QStringLiteral("Processed 2 rows using abort on duplicate.")}));
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Done"));
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    // Changing a target or an option after a run does not make the import available again, which
    // keeps the same rows from being inserted twice by a stray click.
    sheet->setTarget(1, QString());
    sheet->trimToggle()->setChecked(true);
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    // Auto Map drops the old result, and with it the button texts and the block on a new import.
    QTest::mouseClick(sheet->autoMapButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->latestImportResult().has_value());
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people ORDER BY id")),
              (QList<QStringList>{{QStringLiteral("ann")}, {QStringLiteral("bob")}, {QStringLiteral("cid")}}));
}

TEST_F(TableCSVImportSheetTest, AFailingBatchLeavesTheTableUnchanged)
{
    open(peopleSchema);
    auto sheet = openSheet();
    // With a batch size of 25 both data rows fall into one batch, which is why the error names
    // rows 1-2 and not the single row at fault.
    sheet->batchSizeStepper()->setValue(25);
    // The second row repeats ann's address, which breaks the UNIQUE constraint on email after
    // bob's row was accepted.
    load(*sheet, "name,email\nbob,bob@example.org\ndup,ann@example.org\n");
    importAndWait(*sheet);
    ASSERT_TRUE(sheet->errorMessage().has_value());
    EXPECT_TRUE(sheet->errorMessage()->startsWith(QStringLiteral("Import failed near rows 1-2: ")))
        << sheet->errorMessage()->toStdString();
    EXPECT_EQ(sheet->statusTexts(), QStringList{*sheet->errorMessage()});
    EXPECT_FALSE(sheet->latestImportResult().has_value());
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    // Only ann is left: bob's row was valid but went back together with its batch.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people")), QList<QStringList>{{QStringLiteral("ann")}});
}

TEST_F(TableCSVImportSheetTest, RowsLandInTheSheetsTableWhateverIsSelected)
{
    open(peopleSchema);
    auto sheet = openSheet();
    load(*sheet, "name\nbob\n");
    // The selection moves to another table between loading and importing; the sheet must keep to
    // the table it was made for.
    await(vm->selectItem(table(QStringLiteral("orders"))).future());
    settle();
    importAndWait(*sheet);
    ASSERT_TRUE(sheet->latestImportResult().has_value()) << sheet->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people ORDER BY id")),
              (QList<QStringList>{{QStringLiteral("ann")}, {QStringLiteral("bob")}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM orders")), QList<QStringList>{{QStringLiteral("0")}});
}

TEST_F(TableCSVImportSheetTest, ARunningImportHoldsTheSheet)
{
    open(peopleSchema);
    auto sheet = openSheet();
    load(*sheet, "name\nbob\n");
    // Holds the worker from before the click, so the sheet can be checked in the middle of its
    // run.
    WorkerGate gate(serviceOf(*vm));
    QSignalSpy finished(sheet.get(), &TableCSVImportSheet::importFinished);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(vm->transfer().isImportingCSV());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->fileButton()->isEnabled());
    // The mapping is locked as well as the buttons, since a target changed now would no longer
    // match the rows being written.
    EXPECT_FALSE(sheet->mappingModel()->index(0, CSVMappingModel::targetColumn).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(sheet->batchSizeStepper()->isEnabled());
    // The shortcut must not start a second run. The check comes later: importFinished arrives once
    // and bob is in the table once.
    QTest::keyClick(sheet.get(), Qt::Key_Return, Qt::ControlModifier);
    pressEscape(sheet.get());
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    gate.release();
    ASSERT_TRUE(eventually([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people WHERE name = 'bob'")),
              QList<QStringList>{{QStringLiteral("1")}});
    // Unlike during the run, Escape now closes the sheet. It had stayed open after the import to
    // show the result.
    pressEscape(sheet.get());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(TableCSVImportSheetTest, ClosingDuringAParseIsSafe)
{
    open(peopleSchema);
    QByteArray big("name,email\n");
    // So many rows keep the parse busy long enough for the sheet to be destroyed in the middle of
    // it; the assertion on isParsingFile() below confirms that it had not ended yet.
    for (int i = 0; i < 200000; ++i)
        big += "someone,someone" + QByteArray::number(i) + "@example.org\n";
    auto sheet = openSheet();
    prompter.openAnswers.push_back(write(QStringLiteral("big.csv"), big));
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->isParsingFile());
    EXPECT_FALSE(sheet->fileButton()->isEnabled());
    EXPECT_FALSE(sheet->autoMapButton()->isEnabled());
    sheet.reset();
    // The parse may still be running without its sheet. Waiting for the pool and then handling
    // events gives a late result the chance to arrive, so that any use of the destroyed sheet
    // happens inside this test.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST_F(TableCSVImportSheetTest, HugeCellsAreCutForDisplayOnly)
{
    open(peopleSchema);
    auto sheet = openSheet();
    // 1 << 20 is 1048576 characters of plain ASCII, so length() in SQLite gives the same number as
    // the byte count.
    const QByteArray huge(1 << 20, 'x');
    load(*sheet, "name,email\n" + huge + ",a@b\n");
    ASSERT_EQ(sheet->previewRows().size(), 1);
    const QModelIndex cell = sheet->previewTable()->model()->index(0, 0);
    // Both places that show the cell, the preview and the mapping's sample, are cut to the same
    // limit.
    EXPECT_EQ(cell.data().toString().size(), TableCSVImportSheet::shownTextLimit);
    EXPECT_EQ(sheet->mappingModel()->index(0, 0).data(CSVMappingModel::sampleRole).toString().size(),
              TableCSVImportSheet::shownTextLimit);
    importAndWait(*sheet);
    // The stored text has its full length, so the cut is made for the views and not in the parsed
    // data that is imported.
    EXPECT_EQ(rows(QStringLiteral("SELECT length(name) FROM people WHERE email = 'a@b'")),
              QList<QStringList>{{QString::number(huge.size())}});
}

TEST_F(TableCSVImportSheetTest, DuplicateTargetsBlockTheImportAndMarkTheirRows)
{
    open(peopleSchema);
    auto sheet = openSheet();
    load(*sheet, "name,email,age\nbob,b@x,3\n");
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    // The user picks "email" for the third CSV column in its target cell's picker.
    QTableView *mapping = sheet->mappingView();
    const QModelIndex cell = mapping->model()->index(2, CSVMappingModel::targetColumn);
    // visualRect gives a usable click position only for a cell inside the viewport, so the cell is
    // scrolled there first.
    mapping->scrollTo(cell);
    QTest::mouseClick(mapping->viewport(), Qt::LeftButton, Qt::NoModifier, mapping->visualRect(cell).center());
    auto *picker = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(picker, nullptr);
    // The picker opens on the current target, here age, so the user sees where the column stands
    // before changing it.
    ASSERT_NE(picker->activeAction(), nullptr);
    EXPECT_EQ(picker->activeAction()->text(), QStringLiteral("age"));
    const QList<QAction *> choices = picker->actions();
    const auto email = std::find_if(choices.cbegin(), choices.cend(),
                                    [](QAction *choice) { return choice->text() == QStringLiteral("email"); });
    ASSERT_NE(email, choices.cend());
    // A real click at the action's place in the menu, instead of a trigger in code, covers the
    // whole way a mouse user takes.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->actionGeometry(*email).center());
    EXPECT_EQ(sheet->duplicateTargets(), QSet<QString>{QStringLiteral("email")});
    // The duplicate mark belongs to the mapping row: both rows that share email, 1 and 2, carry
    // it, while name in row 0 does not.
    const auto duplicate = [&](int row) {
        return mapping->model()->index(row, 0).data(CSVMappingModel::duplicateRole).toBool();
    };
    EXPECT_TRUE(duplicate(1));
    EXPECT_TRUE(duplicate(2));
    EXPECT_FALSE(duplicate(0));
    EXPECT_EQ(mapping->model()->index(2, CSVMappingModel::targetColumn).data().toString(), QStringLiteral("email"));
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->targetBadges(1), QStringLiteral("TEXT \u2022 Unique \u2022 Nullable"));
    EXPECT_EQ(sheet->targetBadges(0), QStringLiteral("TEXT \u2022 Required"));
    // An empty target means that the column is skipped. This removes the clash, and the import is
    // available again without any further step.
    sheet->setTarget(2, QString());
    EXPECT_EQ(mapping->model()->index(2, CSVMappingModel::targetColumn).data().toString(),
              QStringLiteral("Skip This Column"));
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    // The preview's header has two lines, the CSV name above and the target or Skipped below, so
    // it has to follow each change of the mapping.
    EXPECT_EQ(sheet->previewTable()->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("age\nSkipped"));
}

TEST_F(TableCSVImportSheetTest, TheTargetPickerIsOnTheAccessibilityBus)
{
    // choice is the text picked in the menu, mapped the target that must result and cellText what
    // the cell then reads. The skip entry is worded differently in the two places: Skip Column in
    // the menu, Skip This Column in the cell.
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        QString choice;
        QString mapped;
        QString cellText;
    };
    const Case cases[] = {
        {"F2 then email", Qt::Key_F2, Qt::NoModifier, 2, QStringLiteral("email"), QStringLiteral("email"),
         QStringLiteral("email")},
        {"Alt+Down then skip", Qt::Key_Down, Qt::AltModifier, 0, QStringLiteral("Skip Column"), QString(),
         QStringLiteral("Skip This Column")},
    };
    open(peopleSchema);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = openSheet();
        load(*sheet, "name,email,age\nbob,b@x,3\n");
        QTableView *mapping = sheet->mappingView();
        // Cells are read through the accessibility interface from here on, so the test sees what a
        // screen reader would and not what the model holds.
        QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(mapping)->tableInterface();
        ASSERT_NE(table, nullptr);
        const auto cellText = [&](int row) {
            return table->cellAt(row, CSVMappingModel::targetColumn)->text(QAccessible::Name);
        };
        // Each target cell reads as the column it fills.
        EXPECT_EQ(cellText(0), QStringLiteral("name"));
        EXPECT_EQ(cellText(2), QStringLiteral("age"));

        mapping->setFocus();
        // The keys act on the current cell, so it is set to the target column of the row under
        // test before the key is sent.
        mapping->setCurrentIndex(mapping->model()->index(c.row, CSVMappingModel::targetColumn));
        QTest::keyClick(mapping, c.key, c.modifiers);
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(popup);
        ASSERT_NE(picker, nullptr);
        const QString csvColumn = sheet->headerNames().at(c.row);
        EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Target column for ") + csvColumn);
        QStringList names;
        QAccessibleInterface *chosen = nullptr;
        QAccessibleInterface *checked = nullptr;
        for (int i = 0; i < picker->childCount(); ++i) {
            QAccessibleInterface *choice = picker->child(i);
            // The menu's separator is a child too; without this skip it would add an entry to the
            // names compared below.
            if (choice->role() == QAccessible::Separator)
                continue;
            names.append(choice->text(QAccessible::Name));
            if (choice->text(QAccessible::Name) == c.choice)
                chosen = choice;
            if (choice->state().checked)
                checked = choice;
        }
        EXPECT_EQ(names, (QStringList{QStringLiteral("Skip Column"), QStringLiteral("id"), QStringLiteral("name"),
                                      QStringLiteral("email"), QStringLiteral("age")}));
        ASSERT_NE(checked, nullptr);
        // The checked entry has to be the target in force before the choice: age for row 2, name
        // for row 0.
        EXPECT_EQ(checked->text(QAccessible::Name), sheet->mappings().value(c.row));
        ASSERT_NE(chosen, nullptr);
        ASSERT_NE(chosen->actionInterface(), nullptr);
        ASSERT_TRUE(chosen->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The press action stands in for a click: it has to store the choice and close the menu,
        // both checked next.
        chosen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // value() gives an empty string for a row without a mapping, so the skipped column
        // compares equal to the empty expected name.
        EXPECT_EQ(sheet->mappings().value(c.row), c.mapped);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(cellText(c.row), c.cellText);
    }
}

TEST_F(TableCSVImportSheetTest, TheTargetPickerOpensFromAFocusedTargetCellWithoutAClick)
{
    // Two ways to open the picker share one walk through the table: a key press, or the action
    // that the focused cell offers on the accessibility bus. The key and modifiers of the bus case
    // are not used.
    enum class Opening { key, busAction };
    struct Case {
        const char *name;
        Opening opening;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"F2", Opening::key, Qt::Key_F2, Qt::NoModifier},
        {"Alt+Down", Opening::key, Qt::Key_Down, Qt::AltModifier},
        {"Space", Opening::key, Qt::Key_Space, Qt::NoModifier},
        {"the focused cell's action", Opening::busAction, Qt::Key_unknown, Qt::NoModifier},
    };
    open(peopleSchema);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = openSheet();
        load(*sheet, "name,email,age\nbob,b@x,3\n");
        sheet->activateWindow();
        // Keyboard focus is given only within an active window, so the focus check below would
        // fail without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        // A keyboard user tabs into the table, then steps right from the CSV column to its target.
        QTableView *mapping = sheet->mappingView();
        mapping->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(mapping->hasFocus());
        QTest::keyClick(mapping, Qt::Key_Down);
        QTest::keyClick(mapping, Qt::Key_Right);
        // One step down and one to the right must end on the target cell of row 1, the email
        // column; all openings start from there.
        ASSERT_EQ(mapping->currentIndex(), mapping->model()->index(1, CSVMappingModel::targetColumn));
        // Merely moving onto the cell must not open the picker, or a keyboard user could not pass
        // through the column.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        if (c.opening == Opening::key) {
            QTest::keyClick(mapping, c.key, c.modifiers);
        } else {
            // A screen reader finds the cell through focusChild(), so the table must report its
            // current cell there, with the right row and column.
            QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(mapping)->focusChild();
            ASSERT_NE(focused, nullptr);
            ASSERT_NE(focused->tableCellInterface(), nullptr);
            EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 1);
            EXPECT_EQ(focused->tableCellInterface()->columnIndex(), CSVMappingModel::targetColumn);
            ASSERT_NE(focused->actionInterface(), nullptr);
            const QStringList actions = focused->actionInterface()->actionNames();
            ASSERT_FALSE(actions.isEmpty());
            // The first action offered is the one to run, so opening the picker has to stay at the
            // head of the cell's list.
            focused->actionInterface()->doAction(actions.first());
        }
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(popup)->text(QAccessible::Name),
                  QStringLiteral("Target column for email"));
        // Closing without a choice must leave the mapping as it was.
        popup->close();
        EXPECT_EQ(sheet->mappings().value(1), QStringLiteral("email")) << "opening chooses nothing";
        // Nothing stays marked in the table, whichever way the picker opened.
        EXPECT_FALSE(mapping->selectionModel()->hasSelection());
    }
}

TEST_F(TableCSVImportSheetTest, TheDuplicateRowsChoiceIsNamedAndChangedOnTheAccessibilityBus)
{
    open(peopleSchema);
    auto sheet = openSheet();
    QAccessibleInterface *choice = QAccessible::queryAccessibleInterface(sheet->duplicatePicker());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->role(), QAccessible::ComboBox);
    EXPECT_EQ(choice->text(QAccessible::Name), QStringLiteral("Duplicate Rows"));
    EXPECT_EQ(choice->text(QAccessible::Value), QStringLiteral("Abort on Duplicate"));
    // Disabled before a file is chosen, on the bus as on the screen.
    ASSERT_FALSE(sheet->duplicatePicker()->isEnabled());
    EXPECT_TRUE(choice->state().disabled);
    // Writing to the disabled choice must change nothing, as the policy still being abort shows;
    // the same call takes effect once a file is loaded.
    choice->setText(QAccessible::Value, QStringLiteral("Skip Duplicates"));
    EXPECT_EQ(sheet->options().duplicateHandling, CSVImportDuplicateHandling::abort);

    load(*sheet, "name,age\nbob,4\n");

    choice->setText(QAccessible::Value, QStringLiteral("Skip Duplicates"));
    EXPECT_EQ(sheet->options().duplicateHandling, CSVImportDuplicateHandling::skip);
    // The name stays the label of the choice while the value follows the selection; mixing them up
    // would leave a screen reader without one of the two.
    EXPECT_EQ(choice->text(QAccessible::Name), QStringLiteral("Duplicate Rows"));
    EXPECT_EQ(choice->text(QAccessible::Value), QStringLiteral("Skip Duplicates"));
    EXPECT_EQ(sheet->statusTexts().last(), QStringLiteral("Skip Duplicates"));
    // A text that names no policy chooses nothing.
    choice->setText(QAccessible::Value, QStringLiteral("skip duplicates"));
    EXPECT_EQ(sheet->options().duplicateHandling, CSVImportDuplicateHandling::skip);

    // Its action opens the list of policies, as a click would.
    ASSERT_NE(choice->actionInterface(), nullptr);
    ASSERT_TRUE(choice->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    choice->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(sheet->duplicatePicker()->view()->isVisible());
    EXPECT_TRUE(choice->state().expanded);
    // Puts the opened list away before the sheet is destroyed.
    sheet->duplicatePicker()->hidePopup();
}

} // namespace

// Stands behind the end of the unnamed namespace but still reaches the fixture class, since the
// names of such a namespace are visible in the rest of the same translation unit.
TEST_F(TableCSVImportSheetTest, TabAndShiftTabLeaveTheMappingAndPreviewTables)
{
    // Holds a pointer to the accessor and not the table itself, because the cases are written
    // before the sheet exists.
    struct Case {
        const char *name;
        QTableView *(TableCSVImportSheet::*table)() const;
    };
    const Case cases[] = {
        {"mapping", &TableCSVImportSheet::mappingView},
        {"preview", &TableCSVImportSheet::previewTable},
    };
    open(peopleSchema);
    auto sheet = openSheet();
    load(*sheet, "name,email,age\nbob,b@x,3\namy,a@x,4\n");
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTableView *table = (sheet.get()->*c.table)();
        ASSERT_TRUE(table->isVisible());
        // Index 0 keeps the widget reached by Tab and index 1 the one reached by Shift+Tab; the
        // comparison with Key_Backtab gives the index as 0 or 1.
        QWidget *reached[2] = {};
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            table->setFocus(Qt::TabFocusReason);
            // Both keys start from the first cell with the table focused again, since the key
            // before has moved the focus away.
            table->setCurrentIndex(table->model()->index(0, 0));
            ASSERT_TRUE(table->hasFocus());
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the key is sent in
            // that form.
            QTest::keyClick(table, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // Focus on a child of the table counts as not having left it, so ancestors are checked
            // as well as the table itself.
            EXPECT_FALSE(focused == table || table->isAncestorOf(focused)) << focused->metaObject()->className();
            reached[key == Qt::Key_Backtab] = focused;
        }
        // One key goes forward and the other back, so they reach different controls.
        EXPECT_NE(reached[0], reached[1]);
    }
}

// An import reports each batch; the status card redraws the count a few times a second and
// every other change (a new step of the run, its outcome) at once. On a clock that stands
// still the count shows its first value only.
TEST_F(TableCSVImportSheetTest, TheStatusCardPacesTheCountAndShowsTheOutcomeAtOnce)
{
    open(peopleSchema);
    auto sheet = openSheet();
    QByteArray csv = "name,email,age\n";
    // Each address is different, from p0@x to p999@x, so the unique column rejects none of the
    // 1000 rows.
    for (int i = 0; i < 1000; ++i)
        csv += "p" + QByteArray::number(i) + ",p" + QByteArray::number(i) + "@x," + QByteArray::number(i % 90) + "\n";
    load(*sheet, csv);
    // 1000 rows in batches of 25 make 40 batches, the least number of reports expected below.
    sheet->batchSizeStepper()->setValue(25);
    // On a clock that stays at zero no interval ever passes, so the outcome does not depend on how
    // fast the machine runs the import.
    sheet->statusPacer()->setClock([] { return std::chrono::milliseconds(0); });
    int reports = 0;
    QStringList counts;
    const QMetaObject::Connection watching =
        QObject::connect(&vm->transfer(), &TransferModel::progressChanged, sheet.get(), [&] {
            const std::optional<CSVImportProgress> progress = vm->transfer().csvImportProgress();
            // Other steps of the run are shown at once and would blur the count, so only reports
            // of imported rows are looked at.
            if (!progress || !progress->detail.startsWith(QStringLiteral("Imported ")))
                return;
            ++reports;
            const QString shown = sheet->statusTexts().value(0);
            // Repeated texts are dropped, so the list holds the changes of the shown count and not
            // one entry for each report.
            if (shown.startsWith(QStringLiteral("Imported ")) && (counts.isEmpty() || counts.last() != shown))
                counts.append(shown);
        });
    importAndWait(*sheet);
    // The lambda refers to local variables of this test, so it is cut off before the results are
    // read and cannot add to them any more.
    QObject::disconnect(watching);
    EXPECT_GE(reports, 40);
    // The first batch is shown at once as 25 of 1000; the counts after it are held back, as no
    // time passes for the pacer.
    EXPECT_EQ(counts, QStringList{QStringLiteral("Imported 25 of 1000 rows")});
    ASSERT_TRUE(sheet->latestImportResult().has_value());
    EXPECT_EQ(sheet->statusTexts().value(0), sheet->latestImportResult()->summary());
    // The outcome must leave no count waiting, or a late redraw could replace the summary with an
    // old number.
    EXPECT_FALSE(sheet->statusPacer()->isHolding());
    // The 1000 imported rows and ann's make 1001, so pacing the display has not dropped any work.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{QStringLiteral("1001")}}));
}
