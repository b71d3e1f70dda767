/*
 * These tests follow the sidebar's sheets and questions from the moment they are presented to what
 * the database file holds afterwards. A test takes a sheet from the prompter's record, fills in
 * its fields, submits it and waits, then reads the file with rows(), storedSQL() or
 * tablesInFile(), so that a good status line cannot hide a wrong result. The create sheet stays
 * open while its operation runs and closes on success; the rename, duplicate and copy sheets close
 * at once. Because a closed sheet may be deleted, tests that wait for one hold it in a QPointer.
 * Several loops run their cases on one database, each building on the tables left by the one
 * before, so their order matters.
 */
#include "SidebarFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "views/ClippedTexts.h"

#include "views/common/FocusedCellEditorSheet.h"

#include "views/sidebar/CopyTableDataSidebarSheet.h"
#include "views/sidebar/CreateTableSheet.h"
#include "views/sidebar/DuplicateTableSidebarSheet.h"
#include "views/sidebar/RenameTableSidebarSheet.h"
#include "views/sidebar/SidebarSQLiteTypePreset.h"

#include <QCheckBox>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>

namespace {

using namespace SidebarTesting;

class SidebarSheetsTest : public SidebarTest {
protected:
    // Adds customers_archive to the shop schema. It starts empty and has a name column, which
    // makes it a target for copying the rows of customers.
    void SetUp() override
    {
        SidebarTest::SetUp();
        open(shopSchema + QStringLiteral("CREATE TABLE customers_archive(id INTEGER PRIMARY KEY, name TEXT);"));
    }

    // The result is null when the sheet last presented is of another type, so callers assert on it
    // before using it.
    CreateTableSheet *openCreateSheet()
    {
        sidebar->showCreateTableSheet();
        return prompter.lastSheet<CreateTableSheet>();
    }

    // Returns the CREATE statement as SQLite stores it, or an empty string when there is no such
    // table. The name goes into the SQL text as it is, so it must not contain a single quote.
    QString storedSQL(const QString &name) const
    {
        const auto found = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") + name + "'");
        return found.isEmpty() ? QString() : found.first().first();
    }

    // Every push button of a sheet: none may be pressed by Return in a text field.
    static void expectNoDefaultButton(QDialog *sheet)
    {
        // In a dialog, Qt makes push buttons auto-default unless told otherwise, and Return in a
        // line edit then presses one. Both flags have to be off to prevent that.
        for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
            EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
            EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        }
    }
};

// ---- New Table ----

TEST_F(SidebarSheetsTest, CreateSheetOpensCleanWithDefaults)
{
    // An error from earlier work is put in place first, to show that opening the sheet clears it
    // rather than displaying it in the banner.
    vm->setErrorMessage(QStringLiteral("left over"));
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    EXPECT_FALSE(sheet->errorBanner()->isVisible());
    // The height without an error; the sheet is taller while its banner shows.
    EXPECT_EQ(sheet->size(), QSize(520, 300));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->tableNameField()->text(), QString());
    EXPECT_EQ(sheet->columnNameField()->text(), QStringLiteral("id"));
    EXPECT_EQ(sheet->columnTypeField()->text(), QStringLiteral("INTEGER"));
    EXPECT_TRUE(sheet->primaryKeyBox()->isChecked());
    EXPECT_TRUE(sheet->autoIncrementBox()->isChecked());
    // Column name and type are filled in already, so the empty table name is what keeps the button
    // disabled.
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // The subtitle is found by its position as the second label, so a label created ahead of it
    // would break this lookup.
    auto *subtitle = sheet->findChildren<QLabel *>().at(1);
    EXPECT_EQ(subtitle->text(), QStringLiteral("Create a starter table in main."));
    expectNoDefaultButton(sheet);
}

TEST_F(SidebarSheetsTest, CreateButtonNeedsThreeNonBlankTexts)
{
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    struct Case {
        const char *name;
        const char *column;
        const char *type;
        bool enabled;
    };
    // Text made up of spaces or a line break counts as blank, while spaces around a real name, as
    // in " books ", do not disable the button.
    const Case cases[] = {
        {"books", "id", "INTEGER", true},  {"   ", "id", "INTEGER", false}, {"books", "", "INTEGER", false},
        {"books", "id", " \n", false},     {" books ", "id", "TEXT", true},
    };
    // Each case writes all three fields, so nothing carries over from the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.column + "|" + c.type);
        sheet->tableNameField()->setText(QString::fromUtf8(c.name));
        sheet->columnNameField()->setText(QString::fromUtf8(c.column));
        sheet->columnTypeField()->setText(QString::fromUtf8(c.type));
        EXPECT_EQ(sheet->isValid(), c.enabled);
        EXPECT_EQ(sheet->createButton()->isEnabled(), c.enabled);
    }
}

TEST_F(SidebarSheetsTest, PrimaryKeyGovernsAutoIncrementAndPresetsReplaceTheType)
{
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    // Auto-increment depends on the primary key: switching the key off both clears and disables
    // the box.
    sheet->primaryKeyBox()->setChecked(false);
    EXPECT_FALSE(sheet->autoIncrementBox()->isChecked());
    EXPECT_FALSE(sheet->autoIncrementBox()->isEnabled());
    sheet->primaryKeyBox()->setChecked(true);
    // Switching the key back on makes the box available again but does not restore its tick,
    // although it was ticked when the sheet opened.
    EXPECT_FALSE(sheet->autoIncrementBox()->isChecked());
    EXPECT_TRUE(sheet->autoIncrementBox()->isEnabled());

    QStringList offered;
    for (QAction *action : sheet->presetsButton()->menu()->actions())
        offered.append(action->text());
    QStringList presets;
    for (const auto preset : allCases<SidebarSQLiteTypePreset>())
        presets.append(rawValue(preset));
    // The menu is compared with the enum first and the enum with literal texts next, so a preset
    // that is added, renamed or moved shows up in one of the two checks.
    EXPECT_EQ(offered, presets);
    EXPECT_EQ(presets, (QStringList{"INTEGER", "REAL", "NUMERIC", "TEXT", "BLOB", "DATETIME"}));
    // A type outside the presets is typed first, to show that a preset replaces the whole text
    // instead of being added to it.
    sheet->columnTypeField()->setText(QStringLiteral("VARCHAR(20)"));
    entry(sheet->presetsButton()->menu(), QStringLiteral("NUMERIC"))->trigger();
    EXPECT_EQ(sheet->columnTypeField()->text(), QStringLiteral("NUMERIC"));
}

TEST_F(SidebarSheetsTest, CreatingClosesTheSheetAndListsTheNewTable)
{
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    // Closing may delete the sheet, and the guarded pointer then turns null where the plain one
    // would dangle.
    QPointer<CreateTableSheet> watched(sheet);
    // The surrounding spaces are dropped: the table is looked up as "books" below.
    sheet->tableNameField()->setText(QStringLiteral(" books "));
    sheet->columnTypeField()->setText(QStringLiteral("TEXT")); // not used with an auto-increment key
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    // Checked before any events are processed, so the flag and the disabled button have to be set
    // within the click itself.
    EXPECT_TRUE(sheet->isCreating());
    EXPECT_FALSE(sheet->createButton()->isEnabled()) << "no second create while one runs";
    // Success shows either as a hidden sheet or as a deleted one, so both are accepted.
    ASSERT_TRUE(eventually([&] { return !watched || !watched->isVisible(); }));
    settle();
    const QString created = storedSQL(QStringLiteral("books"));
    // The closing bracket right after AUTOINCREMENT shows that nothing follows the key column. The
    // type is INTEGER despite the typed TEXT, because SQLite allows AUTOINCREMENT on an INTEGER
    // PRIMARY KEY alone.
    EXPECT_TRUE(created.contains(QStringLiteral("`id` INTEGER PRIMARY KEY AUTOINCREMENT)"))) << created.toStdString();
    EXPECT_FALSE(created.contains(QStringLiteral("TEXT"))) << created.toStdString();
    EXPECT_TRUE(vm->statusMessage().startsWith(QStringLiteral("Created table main.books")))
        << vm->statusMessage().toStdString();
    EXPECT_TRUE(names(sidebar->listedItems()).contains(QStringLiteral("books")));
    EXPECT_EQ(openItemName(), QStringLiteral("books"));
    // The new table is opened after its creation and becomes the entire selection.
    EXPECT_EQ(sidebar->selectedItemIDs(), QSet<QString>{QStringLiteral("main.books")});
}

TEST_F(SidebarSheetsTest, AFailedCreateKeepsTheSheetOpenWithTheError)
{
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    // The shop schema already has orders, so the name passes the sheet's own check and is refused
    // by SQLite.
    sheet->tableNameField()->setText(QStringLiteral("orders"));
    sheet->create();
    // A failed create has to leave the sheet alive, so the plain pointer can be used here.
    ASSERT_TRUE(eventually([&] { return !sheet->isCreating(); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->errorBanner()->isVisible());
    EXPECT_TRUE(sheet->errorText()->text().contains(QStringLiteral("already exists")))
        << sheet->errorText()->text().toStdString();
    // The banner adds 80 to the height the sheet opens with, 300.
    EXPECT_EQ(sheet->size(), QSize(520, 380));
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    // The copy made before the refused create is named.
    const QStringList made = QDir(folder()).entryList({QStringLiteral("*.before-create-table-*")}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Create table failed \u2014 backup: ") + made.first());

    // The same sheet is used again with a free name: a failure must leave it in a state from which
    // a second attempt can succeed.
    sheet->tableNameField()->setText(QStringLiteral("books"));
    QPointer<CreateTableSheet> watched(sheet);
    sheet->create();
    ASSERT_TRUE(eventually([&] { return !watched || !watched->isVisible(); }));
    EXPECT_TRUE(tablesInFile().contains(QStringLiteral("books")));
}

// The error text is shared by every operation of the tab: what another operation writes or
// clears meanwhile must not decide whether this sheet's table was created.
TEST_F(SidebarSheetsTest, OutcomeComesFromTheCreateNotFromTheSharedErrorText)
{
    struct Case {
        const char *label;
        QString name;
        bool created;
    };
    const Case cases[] = {
        {"failure whose error another operation clears", QStringLiteral("orders"), false},
        {"success while another operation reports an error", QStringLiteral("books"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CreateTableSheet *sheet = openCreateSheet();
        ASSERT_NE(sheet, nullptr);
        QPointer<CreateTableSheet> watched(sheet);
        // Plays the part of the other operation. In the failing case it wipes the error as soon as
        // it appears; in the succeeding case it writes one as soon as the status says "Created
        // table".
        const QMetaObject::Connection interference =
            QObject::connect(vm.get(), &AppViewModel::messagesChanged, vm.get(), [this, created = c.created] {
                // Both conditions become false once the handler has acted, so a signal caused by
                // its own change does not make it act again.
                if (!created && vm->errorMessage())
                    vm->setErrorMessage(std::nullopt);
                if (created && vm->statusMessage().startsWith(QStringLiteral("Created table")) && !vm->errorMessage())
                    vm->setErrorMessage(QStringLiteral("Some other operation failed"));
            });
        sheet->tableNameField()->setText(c.name);
        sheet->create();
        ASSERT_TRUE(eventually([&] { return !watched || !watched->isCreating(); }));
        // Each case connects a handler of its own. Left connected, the first one would go on
        // wiping errors during the second case.
        QObject::disconnect(interference);
        QCoreApplication::processEvents();
        // The sheet must be gone exactly when the table was created, whatever the shared error
        // text says by now.
        EXPECT_EQ(!watched || !watched->isVisible(), c.created);
        // The failing case leaves its sheet open, and while one is open the sidebar presents no
        // second, so it is closed before the next case.
        if (watched)
            watched->reject();
        QCoreApplication::processEvents();
        settle();
    }
    EXPECT_TRUE(tablesInFile().contains(QStringLiteral("books")));
}

// The list may still show a table that was dropped outside this workspace: creating one of
// that name succeeds, and the sheet must close although the name was listed before.
TEST_F(SidebarSheetsTest, CreatingUnderANameStillListedClosesTheSheet)
{
    // The table is dropped straight in the file, past the workspace, so the sidebar's list is now
    // out of date.
    SqliteFile::run(file, QStringLiteral("DROP TABLE customers_archive"));
    // Confirms the stale entry is really there; without it the test would be no more than an
    // ordinary create.
    ASSERT_TRUE(names(sidebar->listedItems()).contains(QStringLiteral("customers_archive")));
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    QPointer<CreateTableSheet> watched(sheet);
    sheet->tableNameField()->setText(QStringLiteral("customers_archive"));
    sheet->create();
    ASSERT_TRUE(eventually([&] { return !watched || !watched->isCreating(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(!watched || !watched->isVisible());
    // The dropped table was declared with a plain id and the sheet writes `id` in backquotes, so
    // this text can only come from the new table.
    EXPECT_TRUE(storedSQL(QStringLiteral("customers_archive")).contains(QStringLiteral("`id` INTEGER")))
        << storedSQL(QStringLiteral("customers_archive")).toStdString();
    if (watched)
        watched->reject();
}

TEST_F(SidebarSheetsTest, ReturnInAFieldCreatesNothingAndEscapeCancels)
{
    CreateTableSheet *sheet = openCreateSheet();
    ASSERT_NE(sheet, nullptr);
    QPointer<CreateTableSheet> watched(sheet);
    // With a name filled in the sheet is valid and its button enabled, so Return would create the
    // table if the button reacted to it.
    sheet->tableNameField()->setText(QStringLiteral("books"));
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter, so each field
    // gets both.
    for (QLineEdit *field : {sheet->tableNameField(), sheet->columnNameField(), sheet->columnTypeField()}) {
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    EXPECT_FALSE(sheet->isCreating());
    EXPECT_TRUE(sheet->isVisible());
    // A line edit does not consume Escape; the key passes on to the dialog, which rejects itself.
    QTest::keyClick(sheet->tableNameField(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !watched || !watched->isVisible(); }));
    // Waits before the file is read, so that a create started by mistake would have had time to
    // leave its table.
    settle();
    EXPECT_FALSE(tablesInFile().contains(QStringLiteral("books")));
}

// ---- Rename, duplicate, copy schema, copy data ----

TEST_F(SidebarSheetsTest, NameSheetsEnableOnlyForANewNonBlankName)
{
    struct Case {
        const char *label;
        std::function<void()> present;
        QString title;
        QString submit;
        QString initial;
        bool initiallyEnabled;
    };
    // Renaming starts from the current name, which is no change and so cannot be submitted. The
    // other two propose a free name by adding a suffix and can be submitted as they open.
    const Case cases[] = {
        {"rename", [this] { sidebar->showRenameSheet(table("orders")); }, QStringLiteral("Rename Table"),
         QStringLiteral("Rename"), QStringLiteral("orders"), false},
        {"duplicate",
         [this] { sidebar->showTableUtilitySheet({SidebarView::TableUtilitySheet::Kind::duplicate, table("orders")}); },
         QStringLiteral("Duplicate Table"), QStringLiteral("Duplicate"), QStringLiteral("orders_copy"), true},
        {"copy schema",
         [this] {
             sidebar->showTableUtilitySheet({SidebarView::TableUtilitySheet::Kind::copySchema, table("orders")});
         },
         QStringLiteral("Copy Schema"), QStringLiteral("Create Copy"), QStringLiteral("orders_schema"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.present();
        QDialog *sheet = prompter.sheets.last();
        ASSERT_NE(sheet, nullptr);
        expectNoDefaultButton(sheet);
        auto *field = sheet->findChild<QLineEdit *>();
        QPushButton *submit = nullptr;
        // The submit button is found by its caption, because these sheets are handled here as
        // plain dialogs.
        for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
            if (button->text() == c.submit)
                submit = button;
        }
        ASSERT_TRUE(field && submit);
        EXPECT_EQ(sheet->windowTitle(), c.title);
        EXPECT_EQ(field->text(), c.initial);
        EXPECT_EQ(field->placeholderText(), QStringLiteral("table_name"));
        EXPECT_EQ(submit->isEnabled(), c.initiallyEnabled);
        // " orders " is refused because the name is trimmed before it is compared with the source
        // table's. The valid name comes last, so that the button is enabled when Return is pressed
        // below.
        for (const auto &[text, enabled] : {std::pair{QStringLiteral(""), false}, {QStringLiteral("  "), false},
                                            {QStringLiteral(" orders "), false}, {QStringLiteral("invoices"), true}}) {
            field->setText(text);
            EXPECT_EQ(submit->isEnabled(), enabled) << text.toStdString();
        }
        // Return in the field submits nothing.
        QTest::keyClick(field, Qt::Key_Return);
        // The field holds "invoices" at this point and the sheet could be submitted, so a sheet
        // that is still visible shows that Return did nothing.
        EXPECT_TRUE(sheet->isVisible());
        sheet->reject();
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_FALSE(tablesInFile().contains(QStringLiteral("invoices")));
}

// Every sheet of the sidebar shows its texts whole at the size it opens with, a long table name
// in a subtitle included.
TEST_F(SidebarSheetsTest, EverySheetShowsItsTextsWhole)
{
    using Kind = SidebarView::TableUtilitySheet::Kind;
    // Has the longest name among the tables of this fixture.
    const SidebarItem named = table("customers_archive");
    struct Case {
        const char *label;
        std::function<void()> present;
    };
    const Case cases[] = {
        {"new table", [this] { sidebar->showCreateTableSheet(); }},
        {"rename", [&] { sidebar->showRenameSheet(named); }},
        {"duplicate", [&] { sidebar->showTableUtilitySheet({Kind::duplicate, named}); }},
        {"copy schema", [&] { sidebar->showTableUtilitySheet({Kind::copySchema, named}); }},
        {"copy data", [&] { sidebar->showTableUtilitySheet({Kind::copyData, named}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.present();
        QDialog *sheet = prompter.sheets.last();
        ASSERT_NE(sheet, nullptr);
        // Lets the layout finish first, since texts can be judged only against the final sizes of
        // their labels.
        QCoreApplication::processEvents();
        // Compared as text rather than as a flag, so that a failure prints what was reported as
        // clipped.
        EXPECT_EQ(clippedTexts(sheet).toStdString(), "");
        sheet->reject();
        QCoreApplication::processEvents();
    }
}

// A table name too long for a line of a sheet's subtitle is never cut silently: the subtitle
// shows the name's start and end around an ellipsis (or the whole name), every word of it fits
// the label's width, and the tool tip and the accessible name hold the whole subtitle.
TEST_F(SidebarSheetsTest, ALongNameInASubtitleShowsItsStartAndEnd)
{
    using Kind = SidebarView::TableUtilitySheet::Kind;
    // The name contains no spaces, so word wrap has no place to break it.
    const QString longName =
        QStringLiteral("warehouse_inventory_snapshots_reconciled_to_supplier_invoices_archive_2023_q4_backup");
    ASSERT_EQ(longName.size(), 84);
    // The cell editor is not presented through the prompter, so the test owns it. Declared outside
    // the loop, it outlives the function that creates it.
    std::unique_ptr<QDialog> owned;
    struct Case {
        const char *label;
        std::function<QDialog *()> present;
        QString subtitle;
    };
    const Case cases[] = {
        {"copy data",
         [&]() -> QDialog * {
             // The schema has no table of this name; the sheet is built from the item alone, and
             // nothing is submitted.
             sidebar->showTableUtilitySheet({Kind::copyData, table(longName)});
             return prompter.sheets.last();
         },
         QStringLiteral("Copy rows from ") + longName + QStringLiteral(" into another table.")},
        {"cell editor",
         [&]() -> QDialog * {
             // The save callback returns an empty task, as nothing is saved in this test.
             owned = std::make_unique<FocusedCellEditorSheet>(
                 vm.get(), QStringLiteral("Edit name"), QStringLiteral("main.") + longName, ColumnInfo{}, QString(),
                 [](QString) { return Task<Outcome<>>(); });
             owned->show();
             return owned.get();
         },
         QStringLiteral("main.") + longName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QDialog *sheet = c.present();
        ASSERT_NE(sheet, nullptr);
        QCoreApplication::processEvents();
        // Splits the subtitle around the name. For the copy sheet that leaves "Copy rows from "
        // before and " into another table." after; for the cell editor it is "main." and nothing.
        const qsizetype at = c.subtitle.indexOf(longName);
        const QString before = c.subtitle.left(at);
        const QString after = c.subtitle.mid(at + longName.size());
        QLabel *subtitle = nullptr;
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            // The label is recognised by the text before the name plus the name's first eight
            // characters, "warehous", so a subtitle that shows less of the name's start is not
            // found at all.
            if (label->text().startsWith(before + longName.left(8)))
                subtitle = label;
        }
        ASSERT_NE(subtitle, nullptr);
        // The tool tip and accessible name must hold the full text, whether or not the visible one
        // was shortened.
        EXPECT_EQ(subtitle->toolTip().toStdString(), c.subtitle.toStdString());
        EXPECT_EQ(subtitle->accessibleName().toStdString(), c.subtitle.toStdString());

        const QString shown = subtitle->text();
        ASSERT_TRUE(shown.startsWith(before) && shown.endsWith(after)) << shown.toStdString();
        // What remains between the fixed parts is the name as shown, either whole or with an
        // ellipsis inside.
        const QString shownName = shown.mid(before.size(), shown.size() - before.size() - after.size());
        if (shownName != longName) {
            // U+2026 is the single ellipsis character; three separate dots would not pass.
            EXPECT_TRUE(shownName.contains(QChar(0x2026))) << shownName.toStdString();
            EXPECT_TRUE(shownName.startsWith(longName.left(4))) << shownName.toStdString();
            EXPECT_TRUE(shownName.endsWith(longName.right(4))) << shownName.toStdString();
        }
        // Lines break at white space, so a label can show its text whole only if its widest word
        // fits. A shortened name counts as one word here.
        const int room = subtitle->contentsRect().width();
        for (const QString &word : shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            EXPECT_LE(subtitle->fontMetrics().horizontalAdvance(word), room) << word.toStdString();
        EXPECT_EQ(clippedTexts(sheet).toStdString(), "");
        sheet->reject();
        QCoreApplication::processEvents();
    }
}

TEST_F(SidebarSheetsTest, EachUtilitySheetRunsItsOperation)
{
    using Kind = SidebarView::TableUtilitySheet::Kind;
    struct Case {
        const char *label;
        std::function<void()> present;
        // Left empty, it keeps the name that the sheet proposes.
        QString value; // typed name or chosen target
        QString status;
        QStringList tables;
        QString check; // SQL with one expected value
        QString expected;
    };
    // The cases form a chain. After the first one Recorders is called labels in all later lists,
    // and each copy adds a table that stays. In the checks, "0:3" stands for no rows but three
    // columns, so the structure was copied without data, while "ann,bob" shows that the rows came
    // along.
    const Case cases[] = {
        {"rename", [this] { sidebar->showRenameSheet(table("Recorders")); }, QStringLiteral("  labels "),
         QStringLiteral("Renamed table to labels"),
         {"customers", "customers_archive", "labels", "odd name", "orders"},
         QStringLiteral("SELECT sql LIKE '%label TEXT%' FROM sqlite_master WHERE name = 'labels'"), QStringLiteral("1")},
        {"duplicate", [this] { sidebar->showTableUtilitySheet({Kind::duplicate, table("orders")}); }, QString(),
         QStringLiteral("Duplicated table to orders_copy"),
         {"customers", "customers_archive", "labels", "odd name", "orders", "orders_copy"},
         QStringLiteral("SELECT group_concat(customer) FROM orders_copy"), QStringLiteral("ann,bob")},
        {"copy schema", [this] { sidebar->showTableUtilitySheet({Kind::copySchema, table("orders")}); }, QString(),
         QStringLiteral("Copied structure to orders_schema"),
         {"customers", "customers_archive", "labels", "odd name", "orders", "orders_copy", "orders_schema"},
         QStringLiteral("SELECT count(*) || ':' || (SELECT count(*) FROM pragma_table_info('orders_schema')) "
                        "FROM orders_schema"),
         QStringLiteral("0:3")},
        {"copy data", [this] { sidebar->showTableUtilitySheet({Kind::copyData, table("customers")}); },
         QStringLiteral("customers_archive"), QStringLiteral("Copied data to customers_archive"),
         {"customers", "customers_archive", "labels", "odd name", "orders", "orders_copy", "orders_schema"},
         QStringLiteral("SELECT group_concat(name) FROM customers_archive"), QStringLiteral("ann,bob")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.present();
        // The sheet closes on submit and may be deleted by then, hence the guarded pointer.
        QPointer<QDialog> sheet = prompter.sheets.last();
        ASSERT_TRUE(sheet);
        if (auto *copy = qobject_cast<CopyTableDataSidebarSheet *>(sheet.data())) {
            // The entry is found by its data, the plain table name. A name that is not offered
            // gives -1, which clears the choice.
            copy->targetPicker()->setCurrentIndex(copy->targetPicker()->findData(c.value));
            QTest::mouseClick(copy->submitButton(), Qt::LeftButton);
        } else {
            auto *field = sheet->findChild<QLineEdit *>();
            if (!c.value.isEmpty())
                field->setText(c.value);
            // Relies on the submit button being the last push button created in each of these
            // sheets.
            QPushButton *submit = sheet->findChildren<QPushButton *>().last();
            QTest::mouseClick(submit, Qt::LeftButton);
        }
        // These sheets do not wait for their operation, so this is checked before settle();
        // success or failure is then read from the workspace.
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet closes at once";
        settle();
        // Compared as a prefix, since the status line may continue after this text.
        EXPECT_TRUE(vm->statusMessage().startsWith(c.status)) << vm->statusMessage().toStdString();
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
        EXPECT_EQ(tablesInFile(), c.tables);
        const auto found = rows(c.check);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(found.first().first(), c.expected);
    }
}

TEST_F(SidebarSheetsTest, CopyDataOffersOtherTablesOnly)
{
    sidebar->showTableUtilitySheet({SidebarView::TableUtilitySheet::Kind::copyData, table("orders")});
    auto *sheet = prompter.lastSheet<CopyTableDataSidebarSheet>();
    ASSERT_NE(sheet, nullptr);
    QStringList offered;
    for (int i = 0; i < sheet->targetPicker()->count(); ++i)
        offered.append(sheet->targetPicker()->itemText(i));
    // The source orders is left out, as are the views. The first entry is a prompt and no target,
    // so submitting stays disabled while it is chosen.
    EXPECT_EQ(offered,
              (QStringList{"Select a target table…", "customers", "customers_archive", "odd name", "Recorders"}));
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    EXPECT_EQ(sheet->size(), QSize(460, 170));
    expectNoDefaultButton(sheet);
    // On the accessibility bus the picker is "Target Table" with the chosen entry as its value.
    QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(sheet->targetPicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Target Table"));
    // Sets the entry the way an assistive tool would. The enabled button below shows that this
    // changes the real choice and not just the reported text.
    picker->setText(QAccessible::Value, QStringLiteral("odd name"));
    EXPECT_EQ(picker->text(QAccessible::Value), QStringLiteral("odd name"));
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Target Table"));
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    sheet->reject();

    // A schema holding only the source offers nothing to choose.
    WorkspaceTestAccess::setTablesForDatabase(*vm, {{QStringLiteral("main"), {QStringLiteral("orders")}}});
    sidebar->showTableUtilitySheet({SidebarView::TableUtilitySheet::Kind::copyData, table("orders")});
    sheet = prompter.lastSheet<CopyTableDataSidebarSheet>();
    ASSERT_NE(sheet, nullptr);
    // The one entry left is the prompt.
    EXPECT_EQ(sheet->targetPicker()->count(), 1);
    EXPECT_FALSE(sheet->submitButton()->isEnabled());

    // Table names are shown as text.
    sidebar->showTableUtilitySheet(
        {SidebarView::TableUtilitySheet::Kind::copyData, table(QStringLiteral("<b>R&D</b>"))});
    // The same variable now points to the third sheet; lastSheet() returns the one presented most
    // recently.
    sheet = prompter.lastSheet<CopyTableDataSidebarSheet>();
    ASSERT_NE(sheet, nullptr);
    bool found = false;
    for (QLabel *shown : sheet->findChildren<QLabel *>()) {
        if (shown->text() == QStringLiteral("Copy rows from <b>R&D</b> into another table.")) {
            found = true;
            // By default a QLabel guesses the format and would draw these tags as bold text, so
            // plain text has to be set explicitly.
            EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        }
    }
    // Without this the test would pass even if no label carried the expected text.
    EXPECT_TRUE(found);
}

// ---- Drop and clear ----

TEST_F(SidebarSheetsTest, DropAndClearAskFirst)
{
    struct Case {
        const char *label;
        bool drop;
        // nullopt stands for a question closed without choosing a button, which has to count as a
        // cancel.
        std::optional<QString> answer;
        QStringList tables;
        // Left empty once the table is gone, as there is then nothing to count.
        QString orderRows;
        QString status; // prefix; empty: unchanged
    };
    // Capital letters sort before small ones in this list, so Recorders comes first, whereas the
    // sidebar shows it after orders.
    const QStringList all{"Recorders", "customers", "customers_archive", "odd name", "orders"};
    const QStringList withoutOrders{"Recorders", "customers", "customers_archive", "odd name"};
    // The cases share one table: its two rows survive both refusals, the confirmed clear takes
    // them to 0, and the count is still 0 when the drop is first cancelled and then confirmed.
    const Case cases[] = {
        {"clear cancelled", false, QStringLiteral("Cancel"), all, "2", QString()},
        {"clear dismissed", false, std::nullopt, all, "2", QString()},
        {"clear confirmed", false, QStringLiteral("Clear Rows"), all, "0", QStringLiteral("Cleared main.orders")},
        {"drop cancelled", true, QStringLiteral("Cancel"), all, "0", QString()},
        {"drop confirmed", true, QStringLiteral("Drop Table"), withoutOrders, QString(),
         QStringLiteral("Dropped main.orders")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A known text, so that an unchanged status line can be recognised after a cancel.
        vm->setStatusMessage(QStringLiteral("before"));
        prompter.questions.clear();
        prompter.questionAnswers.push_back(c.answer);
        if (c.drop)
            await(sidebar->confirmDropTable(table("orders")).future());
        else
            await(sidebar->confirmClearTableRows(table("orders")).future());
        ASSERT_EQ(prompter.questions.size(), 1);
        const Prompter::Question &question = prompter.questions.first();
        if (c.drop) {
            EXPECT_EQ(question.title, QStringLiteral("Drop this table?"));
            EXPECT_EQ(question.message,
                      QStringLiteral("Drop table orders? This will permanently remove its structure and data."));
        } else {
            EXPECT_EQ(question.title, QStringLiteral("Clear this table?"));
            EXPECT_EQ(question.message, QStringLiteral("Clear all rows from orders? This will permanently remove the "
                                                       "data but keep the table structure."));
        }
        ASSERT_EQ(question.buttons.size(), 2);
        // The destructive button comes first and "Cancel" second, each with its role set.
        EXPECT_EQ(question.buttons.at(0).title, c.drop ? QStringLiteral("Drop Table") : QStringLiteral("Clear Rows"));
        EXPECT_EQ(question.buttons.at(0).role, Prompter::Button::Role::destructive);
        EXPECT_EQ(question.buttons.at(1).title, QStringLiteral("Cancel"));
        EXPECT_EQ(question.buttons.at(1).role, Prompter::Button::Role::cancel);
        settle();
        EXPECT_EQ(tablesInFile(), c.tables);
        if (!c.orderRows.isEmpty()) {
            EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM orders")).first().first(), c.orderRows);
        }
        if (c.status.isEmpty()) {
            EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
        } else {
            EXPECT_TRUE(vm->statusMessage().startsWith(c.status)) << vm->statusMessage().toStdString();
        }
    }
    // The table has to leave the sidebar's list as well as the file.
    EXPECT_FALSE(names(sidebar->listedItems()).contains(QStringLiteral("orders")));

    // Views are not offered for either.
    prompter.questions.clear();
    // The task still has to finish for a view; it just ends without asking.
    await(sidebar->confirmDropTable(view("big_orders")).future());
    await(sidebar->confirmClearTableRows(view("big_orders")).future());
    EXPECT_TRUE(prompter.questions.isEmpty());
}

// Other tables whose keys delete or change their rows with the table's are named in the
// question, and in the status line once it is done.
TEST_F(SidebarSheetsTest, DropAndClearSayWhatTheyReachInOtherTables)
{
    // Three kinds of reference are set up: lines loses its rows with those of orders, notes has
    // its column emptied, and refs points to customers with no action. REFERENCES without a column
    // means the primary key.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE lines(oid REFERENCES orders ON DELETE CASCADE);"
                                         "INSERT INTO lines VALUES (1), (2), (NULL);"
                                         "CREATE TABLE notes(oid REFERENCES orders ON DELETE SET NULL);"
                                         "INSERT INTO notes VALUES (1);"
                                         "CREATE TABLE refs(cid REFERENCES customers);"));
    // Starts with a space because it is appended to the ordinary question. Deleted rows are told
    // by table, emptied columns by table and column.
    const QString reach = QStringLiteral(" Rows of lines that refer to it are deleted; notes.oid is set to NULL.");
    struct Case {
        const char *label;
        std::function<Task<>()> ask;
        QString message;
        QString answer;
        QString status;
    };
    const Case cases[] = {
        {"clear", [this] { return sidebar->confirmClearTableRows(table("orders")); },
         QStringLiteral("Clear all rows from orders? This will permanently remove the data but keep the table "
                        "structure.") + reach,
         QStringLiteral("Clear Rows"),
         QStringLiteral("Cleared main.orders (referring rows of lines deleted, notes.oid set to NULL)")},
        {"drop", [this] { return sidebar->confirmDropTable(table("orders")); },
         QStringLiteral("Drop table orders? This will permanently remove its structure and data.") + reach,
         QStringLiteral("Drop Table"),
         QStringLiteral("Dropped main.orders (referring rows of lines deleted, notes.oid set to NULL)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Puts back what the case before removed. The orders come first so that the rows of lines
        // and notes have something to refer to; OR IGNORE skips those that are already there.
        SqliteFile::run(file, QStringLiteral("INSERT OR IGNORE INTO orders(id) VALUES (1), (2);"
                                             "DELETE FROM lines; INSERT INTO lines VALUES (1), (2), (NULL);"
                                             "UPDATE notes SET oid = 1;"));
        prompter.questions.clear();
        prompter.questionAnswers = {c.answer};
        await(c.ask().future());
        ASSERT_EQ(prompter.questions.size(), 1);
        EXPECT_EQ(prompter.questions.first().message, c.message);
        settle();
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
        // Cuts the status at the first spaced em dash, so that whatever follows the outcome does
        // not enter the comparison.
        EXPECT_EQ(vm->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), c.status);
        // Rows 1 and 2 went with their orders and the one that referred to nothing stays. quote()
        // turns an SQL NULL into the text NULL, which sets it apart from an empty string.
        EXPECT_EQ(rows(QStringLiteral("SELECT quote(oid) FROM lines")), QList<QStringList>{{"NULL"}});
        // The row of notes is kept and only its reference is emptied. The result is the same for
        // the drop, because SQLite deletes a table's rows before dropping it when foreign keys are
        // enforced.
        EXPECT_EQ(rows(QStringLiteral("SELECT quote(oid) FROM notes")), QList<QStringList>{{"NULL"}});
    }

    // A table that only keys without an action refer to keeps its question as it was.
    prompter.questions.clear();
    prompter.questionAnswers = {QStringLiteral("Cancel")};
    await(sidebar->confirmDropTable(table("customers")).future());
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions.first().message,
              QStringLiteral("Drop table customers? This will permanently remove its structure and data."));
}

// What a change reaches cannot be told when the schema cannot be read: nothing is asked, and
// the workspace shows why.
TEST_F(SidebarSheetsTest, AnUnreadSchemaAsksNothing)
{
    // With the database closed, the read that precedes each question has to fail.
    await(serviceOf(*vm).close());
    prompter.questions.clear();
    // No answer is queued. Both tasks must still run to their end, or await() would have nothing
    // to return on.
    await(sidebar->confirmDropTable(table("orders")).future());
    await(sidebar->confirmClearTableRows(table("orders")).future());
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_EQ(vm->errorMessage(), QStringLiteral("Not connected to a SQLite database."));
}

} // namespace
