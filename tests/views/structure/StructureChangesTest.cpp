/*
 * Makes schema changes by pressing the buttons of the Structure mode's sheets, then compares the
 * database as read back by query, the view model's status or error, and the sheet's own banner and
 * open state. Answers to confirmation questions are queued on the prompter before the click that
 * raises them. After a change, settle() lets the background work end; a WorkerGate holds that work
 * back instead, so that a test can look at the sheets while a change is still running. Tests with
 * a case table reuse one database and close their sheets after each case.
 */
#include "StructureFixture.h"

#include "views/common/ErrorAlert.h"
#include "views/common/Prompter.h"
#include "views/sidebar/CreateTableSheet.h"
#include "views/structure/AddColumnSheet.h"
#include "views/structure/AddIndexSheet.h"
#include "views/structure/CreateStatementSheet.h"
#include "views/structure/IndexManagerSheet.h"
#include "views/structure/ReadOnlyCodeView.h"
#include "views/structure/TrashRowDelegate.h"
#include "views/structure/TriggerEditorSheet.h"
#include "views/structure/TriggersSheet.h"
#include "support/WorkspaceTestAccess.h"
#include "views/TabStops.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include <functional>

using namespace StructureTesting;

namespace {

// Each addition serves a test: tags has a text primary key whose deletion is refused, people has
// two name columns whose order in an index matters, and idx_city is an ordinary index that can be
// dropped.
const QString changesSchema =
    shopSchema
    + QStringLiteral("CREATE TABLE tags(code TEXT PRIMARY KEY, label TEXT);"
                     "CREATE TABLE people(id INTEGER PRIMARY KEY, first_name TEXT, last_name TEXT);"
                     "CREATE INDEX idx_city ON customers(city);");

// The open helpers press the view's own buttons and return what the prompter then reports, so null
// means that the sheet did not appear. They are public because the lambdas in the case tables call
// them through a reference to the fixture.
class StructureChangesTest : public StructureTest {
public:
    AddColumnSheet *openAddColumn()
    {
        QTest::mouseClick(structureView->addColumnButton(), Qt::LeftButton);
        return prompter.lastSheet<AddColumnSheet>();
    }

    IndexManagerSheet *openIndexes()
    {
        QTest::mouseClick(structureView->indexesButton(), Qt::LeftButton);
        return prompter.lastSheet<IndexManagerSheet>();
    }

    // Settles before it returns, unlike the other openers, so that callers can read
    // selectedObject() at once.
    TriggersSheet *openTriggers()
    {
        QTest::mouseClick(structureView->triggersButton(), Qt::LeftButton);
        TriggersSheet *sheet = prompter.lastSheet<TriggersSheet>();
        settle();
        return sheet;
    }

    // The add index sheet is reached through the index manager, which stays open behind it.
    // Callers that create an index therefore find the manager still there afterwards.
    AddIndexSheet *openAddIndex()
    {
        IndexManagerSheet *manager = openIndexes();
        if (!manager)
            return nullptr;
        QTest::mouseClick(manager->addIndexButton(), Qt::LeftButton);
        return prompter.lastSheet<AddIndexSheet>();
    }

    // Presses the trash button of the index row titled `title`.
    void clickIndexTrash(IndexManagerSheet *manager, const QString &title)
    {
        QListView *list = manager->indexList();
        // The trash button is not a widget of its own: its place is worked out from the row's
        // rectangle. Item views put off their layout, so it is forced here before visualRect() is
        // asked.
        list->doItemsLayout();
        for (int row = 0; row < manager->indexModel()->rowCount(); ++row) {
            const QModelIndex index = manager->indexModel()->index(row, 0);
            if (index.data().toString() == title) {
                const QRect rect = TrashRowDelegate::trashRect(list->visualRect(index));
                // visualRect() is in viewport coordinates, so the click has to go to the viewport
                // and not to the list.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                return;
            }
        }
        // A title that is not found fails the test here, instead of letting it go on as if
        // something had been clicked.
        ADD_FAILURE() << "no index row " << title.toStdString();
    }

    // Clicks `ticks` in the order given, which becomes the column order of the index. A failed
    // ASSERT in here leaves just this helper; the test that called it runs on.
    void createIndex(const QString &name, bool unique, const QStringList &ticks)
    {
        AddIndexSheet *sheet = openAddIndex();
        ASSERT_NE(sheet, nullptr);
        QTest::keyClicks(sheet->nameField(), name);
        if (unique)
            QTest::mouseClick(sheet->uniqueKindButton(), Qt::LeftButton);
        // The point (6, 6) lies on the tick itself. The middle of a box stretched wider than its
        // text can fall outside the part that takes clicks.
        for (const QString &column : ticks)
            QTest::mouseClick(sheet->columnBox(column), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(prompter.lastSheet<AddIndexSheet>(), nullptr) << "the add index sheet stayed open";
    }

    // Returns the stored CREATE text, or an empty string when there is no such index. The name
    // goes into the query as it is, so it must not contain a single quote.
    QString indexSQL(const QString &name) const
    {
        const Rows found = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '") + name
                                + QStringLiteral("'"));
        return found.isEmpty() ? QString() : found.first().first();
    }
};

// The cases run in order on one database, and each change stays for the cases after it. That is
// why idx_city is dropped before the column city: SQLite refuses to drop a column that an index
// uses.
TEST_F(StructureChangesTest, ChangesMadeThroughTheSheets)
{
    open(changesSchema);
    struct Case {
        const char *label;
        SidebarItem item;
        std::function<void(StructureChangesTest &)> act;
        QString backupAction; // empty: refused, no backup
        QString status;
        // Runs while the case's sheets are still open, so it can look at them as well as at the
        // database.
        std::function<void(StructureChangesTest &)> check;
    };
    const QList<Case> cases = {
        {"add column", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) {
             AddColumnSheet *sheet = t.openAddColumn();
             ASSERT_NE(sheet, nullptr);
             EXPECT_EQ(sheet->subtitleLabel()->text(), QStringLiteral("main.customers"));
             // The blanks here and around the default below must not survive: the check looks for
             // a column named exactly qty with the default 0.
             QTest::keyClicks(sheet->nameField(), QStringLiteral("  qty "));
             // The field opens holding TEXT, and typed keys would be added to that.
             sheet->typeField()->clear();
             QTest::keyClicks(sheet->typeField(), QStringLiteral("INTEGER"));
             // This click takes the tick away, which makes the column NOT NULL. SQLite does not
             // add such a column without a default other than NULL, so the Add button has to wait
             // until the default is typed.
             QTest::mouseClick(sheet->allowNullBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
             EXPECT_FALSE(sheet->addButton()->isEnabled());
             QTest::keyClicks(sheet->defaultField(), QStringLiteral(" 0 "));
             QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
             t.settle();
             EXPECT_EQ(t.prompter.lastSheet<AddColumnSheet>(), nullptr);
         },
         QStringLiteral("schema-change"), QStringLiteral("Added column qty"),
         [](StructureChangesTest &t) {
             // The row reads type, NOT NULL flag and default, so INTEGER, 1, 0 confirms all three
             // fields of the sheet at once.
             EXPECT_EQ(t.rows(QStringLiteral("SELECT type, \"notnull\", dflt_value FROM pragma_table_info('customers') "
                                             "WHERE name = 'qty'")),
                       (Rows{{"INTEGER", "1", "0"}}));
         }},
        {"plain index", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) { t.createIndex(QStringLiteral("idx_name"), false, {QStringLiteral("name")}); },
         QStringLiteral("schema-change"), QStringLiteral("Index created"),
         [](StructureChangesTest &t) {
             // The prefix also proves that the index is not unique, since that would read CREATE
             // UNIQUE INDEX. A missing index gives an empty string and fails too.
             EXPECT_TRUE(t.indexSQL(QStringLiteral("idx_name")).startsWith(QStringLiteral("CREATE INDEX")))
                 << t.indexSQL(QStringLiteral("idx_name")).toStdString();
             // The open index manager follows the reloaded list.
             IndexManagerSheet *manager = t.prompter.lastSheet<IndexManagerSheet>();
             ASSERT_NE(manager, nullptr);
             EXPECT_FALSE(manager->indexModel()->findItems(QStringLiteral("idx_name")).isEmpty());
         }},
        {"unique index", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) { t.createIndex(QStringLiteral("idx_uname"), true, {QStringLiteral("name")}); },
         QStringLiteral("schema-change"), QStringLiteral("Index created"),
         [](StructureChangesTest &t) {
             EXPECT_TRUE(t.indexSQL(QStringLiteral("idx_uname")).startsWith(QStringLiteral("CREATE UNIQUE INDEX")))
                 << t.indexSQL(QStringLiteral("idx_uname")).toStdString();
         }},
        {"drop index", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) {
             IndexManagerSheet *manager = t.openIndexes();
             ASSERT_NE(manager, nullptr);
             // Queued first, so that the answer is waiting when the trash click raises the
             // question.
             t.prompter.questionAnswers.push_back(QStringLiteral("Delete Index"));
             t.clickIndexTrash(manager, QStringLiteral("idx_city"));
             t.settle();
             ASSERT_FALSE(t.prompter.questions.isEmpty());
             EXPECT_EQ(t.prompter.questions.last().message, QStringLiteral("Delete idx_city on city?"));
         },
         QStringLiteral("schema-change"), QStringLiteral("Index dropped"),
         [](StructureChangesTest &t) { EXPECT_TRUE(t.indexSQL(QStringLiteral("idx_city")).isEmpty()); }},
        {"drop column", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) {
             // The remove button acts on the selected column, so the row has to be clicked first.
             t.clickColumn(QStringLiteral("city"));
             t.prompter.questionAnswers.push_back(QStringLiteral("Delete Column"));
             QTest::mouseClick(t.structureView->removeColumnButton(), Qt::LeftButton);
             t.settle();
             ASSERT_FALSE(t.prompter.questions.isEmpty());
             EXPECT_EQ(t.prompter.questions.last().message,
                       QStringLiteral("Delete city? SQLite may reject this if the column is part of a key, index, "
                                      "constraint, or trigger."));
         },
         QStringLiteral("schema-change"), QStringLiteral("Dropped column city"),
         [](StructureChangesTest &t) {
             EXPECT_FALSE(t.columnsOf(QStringLiteral("customers")).contains(QStringLiteral("city")));
         }},
        {"primary key refused", table(QStringLiteral("tags")),
         [](StructureChangesTest &t) {
             IndexManagerSheet *manager = t.openIndexes();
             ASSERT_NE(manager, nullptr);
             t.prompter.questionAnswers.push_back(QStringLiteral("Delete Index"));
             // Even here the question is asked and answered with a yes. The refusal comes after
             // it, and the case expects no backup to have been written by then.
             t.clickIndexTrash(manager, QStringLiteral("PRIMARY"));
             t.settle();
             ASSERT_FALSE(t.prompter.questions.isEmpty());
             EXPECT_EQ(t.prompter.questions.last().message, QStringLiteral("Delete PRIMARY on code?"));
             // The refusal reaches the sheet from the operation itself.
             EXPECT_EQ(manager->bannerText()->text(),
                       QStringLiteral("SQLite Tindle does not rebuild tables to drop primary keys."));
         },
         QString(), QStringLiteral("Index skipped"),
         [](StructureChangesTest &t) {
             EXPECT_EQ(t.vm->errorMessage(),
                       QStringLiteral("SQLite Tindle does not rebuild tables to drop primary keys."));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Backups of the case before would otherwise be taken for this one's. The refused case
        // comes last, after five that each left a backup, and expects to find none.
        removeBackups();
        select(c.item);
        c.act(*this);
        settle();
        if (c.backupAction.isEmpty()) {
            EXPECT_TRUE(backups().isEmpty());
            // A refusal still sets a status. Its error text is compared in the case's own check,
            // while a change that was made must leave no error at all.
            EXPECT_EQ(vm->statusMessage(), c.status);
        } else {
            EXPECT_EQ(vm->errorMessage(), std::nullopt);
            expectStatusWithBackup(c.backupAction, c.status);
        }
        c.check(*this);
        for (const QPointer<QDialog> &sheet : prompter.sheets) {
            if (sheet)
                sheet->reject();
        }
        settle();
    }
}

// An index on (last_name, first_name) is another index than one on (first_name, last_name):
// the ticks keep their order, and each shows its place.
TEST_F(StructureChangesTest, IndexColumnsKeepTheOrderTheyWereTicked)
{
    open(changesSchema);
    select(table(QStringLiteral("people")));
    AddIndexSheet *sheet = openAddIndex();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("idx_names"));
    // The second click on id takes it out of the middle and closes the gap: last_name, id,
    // first_name becomes last_name, first_name. The table declares first_name before last_name, so
    // an index built in table order would fail the query at the end.
    const QList<std::pair<QString, QStringList>> steps = {
        {QStringLiteral("last_name"), {QStringLiteral("last_name")}},
        {QStringLiteral("id"), {QStringLiteral("last_name"), QStringLiteral("id")}},
        {QStringLiteral("first_name"), {QStringLiteral("last_name"), QStringLiteral("id"), QStringLiteral("first_name")}},
        {QStringLiteral("id"), {QStringLiteral("last_name"), QStringLiteral("first_name")}},
    };
    for (const auto &[column, ticked] : steps) {
        QTest::mouseClick(sheet->columnBox(column), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        EXPECT_EQ(sheet->tickedColumns(), ticked);
    }
    EXPECT_EQ(sheet->positionText(QStringLiteral("last_name")), QStringLiteral("1"));
    EXPECT_EQ(sheet->positionText(QStringLiteral("first_name")), QStringLiteral("2"));
    // A column without a tick has an empty position, not a zero.
    EXPECT_EQ(sheet->positionText(QStringLiteral("id")), QString());
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    settle();
    // seqno is the place of a column within the index, so sorting by it reads the order SQLite
    // really stored.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM pragma_index_info('idx_names') ORDER BY seqno")),
              (Rows{{"last_name"}, {"first_name"}}));
}

// Tab goes from the name to each column's tick box, stopping only where a screen reader has a
// name to announce: never at the area that scrolls the columns.
TEST_F(StructureChangesTest, AddIndexTabStopsOnlyAtNamedControls)
{
    open(changesSchema);
    select(table(QStringLiteral("people")));
    AddIndexSheet *sheet = openAddIndex();
    ASSERT_NE(sheet, nullptr);
    // Showing the sheet leaves events waiting; they are delivered before its tab stops are
    // collected.
    QCoreApplication::processEvents();
    // An empty result means that no stop lacks a name. As std::string, a failure prints the
    // offenders in readable form.
    EXPECT_EQ(unnamedTabStops(sheet).toStdString(), "");
}

// A screen reader reads each position as the number shown, renumbered as ticks are taken
// back, and hears which column it belongs to.
TEST_F(StructureChangesTest, IndexColumnPositionsAreReadAsTheirNumbers)
{
    open(changesSchema);
    select(table(QStringLiteral("people")));
    AddIndexSheet *sheet = openAddIndex();
    ASSERT_NE(sheet, nullptr);
    // The expected values of each step follow this order. Taking back last_name, which was 1,
    // moves id from 2 to 1 and first_name from 3 to 2. Ticking it again puts it at the end as 3,
    // not back in its old place.
    const QStringList columns = {QStringLiteral("id"), QStringLiteral("first_name"), QStringLiteral("last_name")};
    // After each click, what the positions of id, first_name and last_name read.
    const QList<std::pair<QString, QStringList>> steps = {
        {QStringLiteral("last_name"), {QString(), QString(), QStringLiteral("1")}},
        {QStringLiteral("id"), {QStringLiteral("2"), QString(), QStringLiteral("1")}},
        {QStringLiteral("first_name"), {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}},
        {QStringLiteral("last_name"), {QStringLiteral("1"), QStringLiteral("2"), QString()}},
        {QStringLiteral("last_name"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
    };
    for (const auto &[clicked, read] : steps) {
        SCOPED_TRACE(clicked.toStdString());
        QTest::mouseClick(sheet->columnBox(clicked), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        for (int i = 0; i < columns.size(); ++i) {
            QLabel *position = sheet->positionLabel(columns.at(i));
            ASSERT_NE(position, nullptr);
            // Asks Qt's accessibility layer, as a screen reader would, and not the label. Qt owns
            // the interface it returns, so it is not deleted here.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(position);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->text(QAccessible::Name).toStdString(), read.at(i).toStdString())
                << columns.at(i).toStdString();
            // The description must name the column even while the position is empty.
            EXPECT_EQ(face->text(QAccessible::Description).toStdString(),
                      (QStringLiteral("Position of ") + columns.at(i)).toStdString());
        }
    }
}

// A screen reader hears each index row's columns, the line drawn under its name.
TEST_F(StructureChangesTest, IndexRowsTellTheirColumnsToAScreenReader)
{
    // idx_names is added for this test alone: in the shared schema it would collide with the index
    // of the same name that another test creates.
    open(changesSchema + QStringLiteral("CREATE INDEX idx_names ON people(last_name, first_name);"));
    struct Case {
        QString table;
        std::string rows;
    };
    // After the bar come the row's columns in index order, so people gives last_name before
    // first_name. The text key of tags shows up once, as PRIMARY, with no second row for the
    // automatic index behind it, whereas the automatic index of the unique email keeps its own
    // name.
    const QList<Case> cases = {
        {QStringLiteral("customers"),
         "PRIMARY, PRIMARY | id\nidx_city, C | city\nsqlite_autoindex_customers_1, UNIQUE | email"},
        {QStringLiteral("tags"), "PRIMARY, PRIMARY | code"},
        {QStringLiteral("people"), "PRIMARY, PRIMARY | id\nidx_names, C | last_name, first_name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        select(table(c.table));
        IndexManagerSheet *manager = openIndexes();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(accessibleRows(manager->indexList()), c.rows);
        manager->reject();
        settle();
    }
}

// A refused change costs the user nothing: the sheet stays open with what was typed, grows from
// 360 to 440 when the banner appears, and no backup is written.
TEST_F(StructureChangesTest, FailedAddKeepsTheSheetAndShowsWhy)
{
    open(changesSchema);
    select(table(QStringLiteral("customers")));
    // This error is older than the sheet. A banner that merely mirrored the view model would show
    // it as soon as the sheet opened.
    vm->setErrorMessage(QStringLiteral("left over"));
    AddColumnSheet *sheet = openAddColumn();
    ASSERT_NE(sheet, nullptr);
    // isVisibleTo() asks whether the banner would show whenever its sheet does, so the answer does
    // not depend on the sheet being on screen.
    EXPECT_FALSE(sheet->banner()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->height(), 360);
    // SQLite compares column names without regard to case, so EMAIL clashes with the existing
    // email. The message repeats the spelling that was typed.
    QTest::keyClicks(sheet->nameField(), QStringLiteral("EMAIL"));
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(prompter.lastSheet<AddColumnSheet>(), sheet);
    EXPECT_TRUE(sheet->banner()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->bannerText()->text(), QStringLiteral("A column named EMAIL already exists."));
    EXPECT_EQ(sheet->height(), 440);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("EMAIL"));
    EXPECT_EQ(sheet->typeField()->text(), QStringLiteral("TEXT"));
    EXPECT_TRUE(backups().isEmpty());
}

// A failure shows once: while the sheet it happened in shows it, the Structure banner behind
// stays hidden, and it takes the failure back when that sheet closes, the error still set.
TEST_F(StructureChangesTest, AFailureAnOpenSheetShowsIsNotRepeatedBehindIt)
{
    open(changesSchema);
    struct Case {
        const char *label;
        SidebarItem item;
        // Makes a change fail in a sheet and returns the sheet that shows why.
        std::function<WorkspaceSheet *(StructureChangesTest &)> fail;
    };
    const QList<Case> cases = {
        {"add column", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) -> WorkspaceSheet * {
             AddColumnSheet *sheet = t.openAddColumn();
             // ASSERT macros cannot be used in a lambda that returns a value. A null sheet is
             // passed on instead, and the ASSERT_TRUE in the loop reports it.
             if (sheet) {
                 QTest::keyClicks(sheet->nameField(), QStringLiteral("email"));
                 QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
             }
             return sheet;
         }},
        {"indexes", table(QStringLiteral("tags")),
         [](StructureChangesTest &t) -> WorkspaceSheet * {
             IndexManagerSheet *sheet = t.openIndexes();
             if (sheet) {
                 t.prompter.questionAnswers.push_back(QStringLiteral("Delete Index"));
                 t.clickIndexTrash(sheet, QStringLiteral("PRIMARY"));
             }
             return sheet;
         }},
        {"triggers", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) -> WorkspaceSheet * {
             TriggersSheet *sheet = t.openTriggers();
             if (!sheet || !sheet->selectedObject())
                 return nullptr;
             // Gone behind the sheet's back, so that deleting it in the sheet is refused.
             const DatabaseObjectInfo gone = *sheet->selectedObject();
             // Awaited, so that the trigger is really gone before the sheet is asked to delete it.
             await(serviceOf(*t.vm).executeQuery(QStringLiteral("DROP TRIGGER ") + gone.name));
             t.prompter.questionAnswers.push_back(QStringLiteral("Delete"));
             sheet->confirmDrop(gone);
             return sheet;
         }},
        // The editor is a sheet over the Triggers sheet, which stays open when it closes.
        {"trigger editor", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) -> WorkspaceSheet * {
             TriggersSheet *triggers = t.openTriggers();
             if (!triggers)
                 return nullptr;
             QTest::mouseClick(triggers->newButton(), Qt::LeftButton);
             TriggerEditorSheet *editor = t.prompter.lastSheet<TriggerEditorSheet>();
             if (editor) {
                 // The suggested name is replaced, so that the name field and the definition below
                 // agree on bad.
                 editor->nameField()->clear();
                 QTest::keyClicks(editor->nameField(), QStringLiteral("bad"));
                 // The trigger refers to a table that does not exist, so SQLite refuses to create
                 // it and the editor has a failure to show.
                 editor->definitionEditor()->setPlainText(
                     QStringLiteral("CREATE TRIGGER bad AFTER INSERT ON nowhere BEGIN SELECT 1; END"));
                 QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
             }
             return editor;
         }},
        // A sheet another view opened (the sidebar's New Table), whose banner follows the
        // workspace error itself.
        {"new table", table(QStringLiteral("customers")),
         [](StructureChangesTest &t) -> WorkspaceSheet * {
             // The callback below is handed to the sheet and can run after this lambda has
             // returned, so it holds the model pointer by value.
             AppViewModel *model = t.vm.get();
             auto *sheet = new CreateTableSheet(
                 model, QStringLiteral("main"),
                 [model](QString name, QString columnName, QString columnType, bool isPrimaryKey,
                         bool isAutoIncrement) {
                     return model->structure().createTable(name, columnName, columnType, isPrimaryKey,
                                                           isAutoIncrement);
                 },
                 t.structureView.get());
             Prompter::current().presentSheet(sheet);
             // A table of this name exists already, which is what makes the creation fail.
             QTest::keyClicks(sheet->tableNameField(), QStringLiteral("customers"));
             QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
             return sheet;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        select(c.item);
        // A guarded pointer turns null if the sheet is destroyed while the change runs, and the
        // next assertion then stops the test before the sheet is used.
        const QPointer<WorkspaceSheet> sheet = c.fail(*this);
        settle();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(vm->errorMessage().has_value());
        // Copied, because the view model's error is replaced further down and then put back.
        const QString error = *vm->errorMessage();
        EXPECT_TRUE(ErrorAlert::isShownInPlace(sheet, error)) << error.toStdString();
        EXPECT_FALSE(structureView->errorBanner()->isVisible());
        // A later failure is on screen once: in the banner, unless the sheet follows the
        // workspace error and shows it itself.
        const QString later = QStringLiteral("a later failure");
        vm->setErrorMessage(later);
        // For two bools, not equal means that exactly one is true. With a sheet that keeps its own
        // failure the banner shows the later one (true, false); with a sheet that follows the
        // workspace error it is the other way round (false, true).
        EXPECT_NE(structureView->errorBanner()->isVisible(), ErrorAlert::isShownInPlace(sheet, later));
        EXPECT_EQ(structureView->errorText()->text(), later);
        // Setting the first error again hides the banner again, so what counts is whether an open
        // sheet shows the current text, not which error came last.
        vm->setErrorMessage(error);
        EXPECT_FALSE(structureView->errorBanner()->isVisible());

        sheet->reject();
        settle();
        EXPECT_EQ(vm->errorMessage(), error);
        EXPECT_TRUE(structureView->errorBanner()->isVisible());
        EXPECT_EQ(structureView->errorText()->text(), error);
        // With the sheet gone, the structure view itself has become the place where the error is
        // shown.
        EXPECT_TRUE(ErrorAlert::isShownInPlace(structureView.get(), error));

        for (const QPointer<QDialog> &open : prompter.sheets) {
            if (open)
                open->reject();
        }
        // An error left set would satisfy the has_value() check of the next case even if its
        // change had not failed.
        vm->setErrorMessage(std::nullopt);
        settle();
    }
}

// One press, one change: while a change runs its sheet's acting and closing buttons wait, and
// Escape and the close button leave the sheet where it is.
TEST_F(StructureChangesTest, SheetsWaitForTheirRunningChange)
{
    open(changesSchema);
    struct Case {
        const char *label;
        std::function<QDialog *(StructureChangesTest &)> start; // presses the acting button
        // Gets only the sheet that start of the same case returned, which is what makes the
        // static_cast in each of these lambdas valid.
        std::function<QList<QWidget *>(QDialog *)> buttons;     // what must wait
        // Adding closes its sheet on success, while the index manager stays open for further
        // changes.
        bool closesAfter;
    };
    const QList<Case> cases = {
        {"add column",
         [](StructureChangesTest &t) -> QDialog * {
             AddColumnSheet *sheet = t.openAddColumn();
             QTest::keyClicks(sheet->nameField(), QStringLiteral("note"));
             QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
             return sheet;
         },
         [](QDialog *d) {
             auto *sheet = static_cast<AddColumnSheet *>(d);
             return QList<QWidget *>{sheet->addButton(), sheet->cancelButton()};
         },
         true},
        {"add index",
         [](StructureChangesTest &t) -> QDialog * {
             AddIndexSheet *sheet = t.openAddIndex();
             QTest::keyClicks(sheet->nameField(), QStringLiteral("idx_label"));
             QTest::mouseClick(sheet->columnBox(QStringLiteral("name")), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
             QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
             return sheet;
         },
         [](QDialog *d) {
             auto *sheet = static_cast<AddIndexSheet *>(d);
             return QList<QWidget *>{sheet->createButton(), sheet->cancelButton()};
         },
         true},
        {"drop index",
         [](StructureChangesTest &t) -> QDialog * {
             IndexManagerSheet *manager = t.openIndexes();
             t.prompter.questionAnswers.push_back(QStringLiteral("Delete Index"));
             t.clickIndexTrash(manager, QStringLiteral("idx_city"));
             return manager;
         },
         [](QDialog *d) {
             auto *sheet = static_cast<IndexManagerSheet *>(d);
             // The list counts as a button here, because a click on a row's trash area lands on
             // it.
             return QList<QWidget *>{sheet->addIndexButton(), sheet->indexList(), sheet->doneButton()};
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        select(table(QStringLiteral("customers")));
        // Declared outside the block below, since the sheet is looked at again after the gate has
        // opened. It turns null if the sheet is deleted on closing.
        QPointer<QDialog> sheet;
        {
            // The change stays running for as long as the gate lives; the end of the block lets it
            // go on.
            WorkerGate gate(serviceOf(*vm));
            sheet = c.start(*this);
            ASSERT_TRUE(sheet);
            QCoreApplication::processEvents();
            for (QWidget *button : c.buttons(sheet))
                EXPECT_FALSE(button->isEnabled()) << button->metaObject()->className();
            // Escape and close() are two separate ways out of a dialog, one through its key
            // handling and one through a close event, so both are tried.
            QTest::keyClick(sheet, Qt::Key_Escape);
            sheet->close();
            QCoreApplication::processEvents();
            EXPECT_TRUE(sheet && sheet->isVisible());
        }
        settle();
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
        if (c.closesAfter) {
            // Hidden and destroyed both count as closed.
            EXPECT_TRUE(!sheet || !sheet->isVisible());
        } else {
            ASSERT_TRUE(sheet);
            // A sheet that stays open has to give its controls back, or no second change could be
            // made in it.
            for (QWidget *button : c.buttons(sheet))
                EXPECT_TRUE(button->isEnabled()) << button->metaObject()->className();
        }
        for (const QPointer<QDialog> &open : prompter.sheets) {
            if (open)
                open->reject();
        }
        settle();
    }
}

// The sheet closes on the change's own outcome: one dropped because its file closed meanwhile
// leaves no error behind in the view model, yet it was not made.
TEST_F(StructureChangesTest, ChangeDroppedWithItsFileKeepsTheSheetOpen)
{
    open(changesSchema);
    select(table(QStringLiteral("customers")));
    AddColumnSheet *sheet = openAddColumn();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("orphan"));
    // Declared before the block, so that the task is still there to be awaited once the gate has
    // opened.
    Task<> closing;
    {
        WorkerGate gate(serviceOf(*vm));
        QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
        // The disconnect has to follow the click while the gate still holds: the change is then
        // already under way, but not yet made, when its file is closed.
        closing = vm->disconnect();
    }
    await(closing.future());
    settle();
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    ASSERT_EQ(prompter.lastSheet<AddColumnSheet>(), sheet);
    EXPECT_TRUE(sheet->banner()->isVisibleTo(sheet));
    // The banner has to say something, since the view model has no error that could tell the user
    // why the sheet is still open.
    EXPECT_FALSE(sheet->bannerText()->text().isEmpty());
    EXPECT_FALSE(columnsOf(QStringLiteral("customers")).contains(QStringLiteral("orphan")));
}

// Attempts a second drop while the first is held at the gate. The button is disabled, and
// confirmDropColumn(), called directly to get round the button, must not ask again.
TEST_F(StructureChangesTest, DeleteColumnWaitsForItsRunningDrop)
{
    open(changesSchema);
    select(table(QStringLiteral("customers")));
    clickColumn(QStringLiteral("name"));
    {
        WorkerGate gate(serviceOf(*vm));
        prompter.questionAnswers.push_back(QStringLiteral("Delete Column"));
        QTest::mouseClick(structureView->removeColumnButton(), Qt::LeftButton);
        EXPECT_FALSE(structureView->removeColumnButton()->isEnabled());
        structureView->confirmDropColumn();
        // The count covers the whole test, so 1 is the question of the first drop alone.
        EXPECT_EQ(prompter.questions.size(), 1);
    }
    settle();
    EXPECT_FALSE(columnsOf(QStringLiteral("customers")).contains(QStringLiteral("name")));
    expectStatusWithBackup(QStringLiteral("schema-change"), QStringLiteral("Dropped column name"));
}

// A change that outlives its sheet ends without touching it.
TEST_F(StructureChangesTest, ChangeFinishingAfterItsSheetWentIsHarmless)
{
    open(changesSchema);
    select(table(QStringLiteral("customers")));
    AddColumnSheet *sheet = openAddColumn();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("late"));
    {
        WorkerGate gate(serviceOf(*vm));
        QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
        // Deleted outright, because a sheet whose change is still running does not let itself be
        // closed.
        delete sheet;
    }
    settle();
    // Losing the sheet does not cancel the change: the column is added all the same.
    EXPECT_TRUE(columnsOf(QStringLiteral("customers")).contains(QStringLiteral("late")));
}

// The button is pressed once to show that it opens the sheet. The cases then build the sheet
// themselves, which lets them pass in a missing or blank statement that this table would not give.
TEST_F(StructureChangesTest, CreateStatementSheetCopiesWhatItShows)
{
    open(changesSchema);
    select(table(QStringLiteral("customers")));
    QTest::mouseClick(structureView->createSQLButton(), Qt::LeftButton);
    CreateStatementSheet *shown = prompter.lastSheet<CreateStatementSheet>();
    ASSERT_NE(shown, nullptr);
    shown->reject();

    const QString stored = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'customers'")).first().first();
    struct Case {
        QString statement;
        QString copied;
        SidebarItem::Kind kind;
        QString title;
    };
    // A missing statement is replaced by a notice, which is both shown and copied. Three blanks
    // are not missing: they are shown and copied as they are, so the text is not trimmed before
    // that choice. The title follows the kind of the item, not the statement.
    const QList<Case> cases = {
        {stored, stored, SidebarItem::Kind::table, QStringLiteral("Create Table")},
        {QString(), QStringLiteral("No create statement available."), SidebarItem::Kind::table,
         QStringLiteral("Create Table")},
        {QStringLiteral("   "), QStringLiteral("   "), SidebarItem::Kind::view, QStringLiteral("Create View")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copied.toStdString());
        TableDetails details;
        details.createStatement = c.statement;
        CreateStatementSheet sheet(vm.get(), details, {QStringLiteral("main"), QStringLiteral("customers"), c.kind});
        sheet.show();
        EXPECT_EQ(sheet.windowTitle(), c.title);
        EXPECT_EQ(sheet.codeView()->toPlainText(), c.copied);
        // Emptied for each case, so that the comparison below proves one press makes exactly one
        // copy.
        clipboard.texts.clear();
        QTest::mouseClick(sheet.copyButton(), Qt::LeftButton);
        EXPECT_EQ(clipboard.texts, QStringList{c.copied});
        // Read straight after the click without settling, so the button has to change its text at
        // once.
        EXPECT_EQ(sheet.copyButton()->text(), QStringLiteral("Copied"));
    }
}

} // namespace
