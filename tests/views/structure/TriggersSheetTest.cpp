/*
 * Drives the triggers sheet and its editor through real clicks and keys, against an SQLite file,
 * and compares what they show with what sqlite_master holds. A typical test opens the file, brings
 * up the sheet with openTriggers, acts on a row or button, calls settle so that background reads
 * and writes finish, then checks the sheet, the workspace's status or error and the stored SQL.
 * Questions and save panels are answered from queues in the prompter, so an answer has to be
 * pushed before the click that asks for it.
 */
#include "StructureFixture.h"

#include "views/structure/ReadOnlyCodeView.h"
#include "views/structure/TrashRowDelegate.h"
#include "views/structure/TriggerEditorSheet.h"
#include "views/structure/TriggersSheet.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <functional>

using namespace StructureTesting;

namespace {

// Adds trigger helpers to the structure fixture. The prompter, clipboard, workspace and structure
// view they use come from the base class, and a test has to call open() before it calls any of
// them.
class TriggersSheetTest : public StructureTest {
public:
    // Goes the way a user does: choose a table, then press the triggers button. The result can be
    // null when no sheet came up, so callers assert on it first. The settle lets the list and the
    // first trigger's definition arrive before the sheet is handed back.
    TriggersSheet *openTriggers()
    {
        select(table(QStringLiteral("customers")));
        QTest::mouseClick(structureView->triggersButton(), Qt::LeftButton);
        TriggersSheet *sheet = prompter.lastSheet<TriggersSheet>();
        settle();
        return sheet;
    }

    // Reads the file's own record of a trigger, which serves as the expected value throughout. A
    // name with no row gives an empty string, and the delete test relies on that to show that a
    // trigger is gone. The name is pasted between quotes as it is, so it must not contain an
    // apostrophe.
    QString storedDefinition(const QString &name) const
    {
        const Rows found = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '")
                                + name + QStringLiteral("'"));
        return found.isEmpty() ? QString() : found.first().first();
    }

    // Reads the names from the model in row order, so comparing the result checks the order as
    // well as the content.
    QStringList listed(TriggersSheet *sheet) const
    {
        QStringList names;
        for (int row = 0; row < sheet->triggerModel()->rowCount(); ++row)
            names.append(sheet->triggerModel()->index(row, 0).data().toString());
        return names;
    }

    // Finds the row by its shown name and clicks in its middle, or in the middle of its trash area
    // when trash is true. An unknown name records a failure and clicks nothing, but the calling
    // test carries on.
    void clickRow(TriggersSheet *sheet, const QString &name, bool trash = false)
    {
        QListView *list = sheet->triggerList();
        // Item views put off their layout; without forcing it here, visualRect could answer with
        // an empty or outdated rectangle and the click would miss the row.
        list->doItemsLayout();
        for (int row = 0; row < sheet->triggerModel()->rowCount(); ++row) {
            const QModelIndex index = sheet->triggerModel()->index(row, 0);
            if (index.data().toString() == name) {
                const QRect rect = list->visualRect(index);
                const QPoint at = trash ? TrashRowDelegate::trashRect(rect).center() : rect.center();
                // visualRect is in viewport coordinates, so the click goes to the viewport and not
                // to the list widget around it.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                return;
            }
        }
        ADD_FAILURE() << "no trigger row " << name.toStdString();
    }

    // Opens the editor for the selected trigger or for a new one, fills it in and presses Save. An
    // empty name leaves the name field as the editor set it. Null means that no editor opened. The
    // pointer comes back even after a save that closed the editor, so a caller should touch the
    // editor's widgets only when it knows the save failed.
    TriggerEditorSheet *saveInEditor(TriggersSheet *sheet, bool edit, const QString &definition,
                                     const QString &name = QString())
    {
        QTest::mouseClick(edit ? sheet->editButton() : sheet->newButton(), Qt::LeftButton);
        TriggerEditorSheet *editor = prompter.lastSheet<TriggerEditorSheet>();
        if (!editor)
            return nullptr;
        if (!name.isEmpty()) {
            editor->nameField()->clear();
            QTest::keyClicks(editor->nameField(), name);
        }
        editor->definitionEditor()->setPlainText(definition);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        settle();
        return editor;
    }
};

// Nothing is clicked in the list: the sheet selects its first row by itself, and the tests below
// that press a button straight after opening count on audit_a being that row.
TEST_F(TriggersSheetTest, ListsTheSchemasTriggersAndShowsTheFirst)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->subtitleLabel()->text(), QStringLiteral("main"));
    EXPECT_EQ(listed(sheet), (QStringList{QStringLiteral("audit_a"), QStringLiteral("audit_b")}));
    EXPECT_EQ(sheet->triggerModel()->index(0, 0).data(TrashRowDelegate::SubtitleRole).toString(),
              QStringLiteral("orders"));
    ASSERT_TRUE(sheet->selectedObject().has_value());
    EXPECT_EQ(sheet->selectedObject()->name, QStringLiteral("audit_a"));
    EXPECT_EQ(sheet->definitionView()->toPlainText(), storedDefinition(QStringLiteral("audit_a")));
    EXPECT_TRUE(sheet->copyButton()->isEnabled());

    // Emptied first, so the comparison with a one-element list also shows that a single press
    // copies exactly once.
    clipboard.texts.clear();
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard.texts, QStringList{storedDefinition(QStringLiteral("audit_a"))});
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Copied trigger definition"));
}

// A screen reader hears each trigger row's table, the line drawn under its name.
TEST_F(TriggersSheetTest, RowsTellTheirTableToAScreenReader)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(accessibleRows(sheet->triggerList()), "audit_a | orders\naudit_b | customers");
}

// The text on show, and what the buttons act on, belong to the selected trigger: the text of
// the one selected before is gone at once, and the buttons wait for the new one.
TEST_F(TriggersSheetTest, QuickSelectionsShowTheLastSelectedTrigger)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    {
        // Holds back the service's work until the end of this block, which keeps the definitions
        // from arriving while the three clicks are made and checked.
        WorkerGate gate(serviceOf(*vm));
        clickRow(sheet, QStringLiteral("audit_b"));
        clickRow(sheet, QStringLiteral("audit_a"));
        clickRow(sheet, QStringLiteral("audit_b"));
        // Only runs the events already pending. The settle has to wait until the gate's block has
        // ended, since the reads cannot finish before that.
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->selectedObject()->name, QStringLiteral("audit_b"));
        EXPECT_TRUE(sheet->definitionText().isEmpty());
        for (QPushButton *button : {sheet->copyButton(), sheet->exportButton(), sheet->openAsSQLButton(),
                                    sheet->editButton()})
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        // Nothing is copied, exported or opened for a trigger whose text has not arrived.
        clipboard.texts.clear();
        // Called directly, because a click on a disabled button would never reach these methods
        // and their own guard would go untested.
        sheet->copyDefinition();
        sheet->exportDefinition();
        EXPECT_TRUE(clipboard.texts.isEmpty());
        EXPECT_TRUE(prompter.savePanels.isEmpty());
    }
    // The reads may finish now. Whatever the earlier clicks on audit_b and audit_a started, the
    // text left on show must be that of the last click.
    settle();
    EXPECT_EQ(sheet->definitionText(), storedDefinition(QStringLiteral("audit_b")));
    EXPECT_EQ(sheet->definitionView()->toPlainText(), storedDefinition(QStringLiteral("audit_b")));
    EXPECT_TRUE(sheet->editButton()->isEnabled());
}

// A read that fails shows its own text where the definition goes, and leaves nothing to copy,
// export or edit.
TEST_F(TriggersSheetTest, AFailedReadShowsItsOwnMessage)
{
    open();
    const QString attached = path(QStringLiteral("aux.sqlite"));
    SqliteFile::run(attached, QStringLiteral("CREATE TABLE t(a);"
                                             "CREATE TRIGGER x_one AFTER INSERT ON t BEGIN SELECT 1; END;"
                                             "CREATE TRIGGER x_two AFTER DELETE ON t BEGIN SELECT 2; END;"));
    // An ASSERT leaves only the function it stands in, here the lambda. A failed statement is
    // recorded, and the loop below still goes on.
    const auto runOnFile = [this](const QString &sql) {
        const QueryResult result = await(serviceOf(*vm).executeQuery(sql));
        ASSERT_FALSE(result.error.has_value()) << result.error->toStdString();
    };
    // An empty listed means that the list itself cannot be read. Otherwise it holds the names
    // expected before the schema is taken away, and message is the text expected in the definition
    // pane.
    struct Case {
        const char *label;
        QString database;
        QStringList listed;
        QString message;
    };
    const QList<Case> cases = {
        {"the list", QStringLiteral("nowhere"), {}, QStringLiteral("no such table: nowhere.sqlite_master")},
        // The schema goes after its list was read: the next definition read fails.
        {"a definition", QStringLiteral("aux"), {QStringLiteral("x_one"), QStringLiteral("x_two")},
         QStringLiteral("no such table: aux.sqlite_master")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.listed.isEmpty())
            runOnFile(QStringLiteral("ATTACH '") + attached + QStringLiteral("' AS aux"));
        // Built directly instead of through the button, so that the case can name the schema, even
        // one that does not exist.
        auto *sheet = new TriggersSheet(vm.get(), c.database, structureView.get());
        settle();
        EXPECT_EQ(listed(sheet), c.listed);
        if (!c.listed.isEmpty()) {
            // The list and the first definition have been read by now. Selecting x_two, the last
            // row, asks for a definition the sheet has not read yet, and that read meets the
            // missing schema.
            runOnFile(QStringLiteral("DETACH aux"));
            clickRow(sheet, c.listed.last());
            settle();
        }
        EXPECT_EQ(sheet->definitionView()->toPlainText(), c.message);
        EXPECT_TRUE(sheet->definitionText().isEmpty());
        for (QPushButton *button : {sheet->copyButton(), sheet->exportButton(), sheet->openAsSQLButton(),
                                    sheet->editButton()})
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        // Deleted at once instead of being left to its parent, so no sheet from one case is alive
        // while the next attaches the schema again.
        delete sheet;
    }
}

// The cases share one database and run in order, each with a newly opened sheet. The first adds
// trg_made, the second rewrites audit_a, and the third must leave the list as it found it.
TEST_F(TriggersSheetTest, NewEditAndFailedSave)
{
    open();
    // An empty name leaves the editor's name field alone. The selected field is the trigger
    // expected to be selected once the save has ended, whether it worked or not.
    struct Case {
        const char *label;
        bool edit;
        QString name;
        QString definition;
        bool saved;
        QString selected;
        QString status; // without the backup suffix
    };
    // No closing semicolon here or in the edited text: sqlite_master keeps the statement without
    // one, and the stored text is compared exactly with what was typed.
    const QString created = QStringLiteral("CREATE TRIGGER trg_made AFTER INSERT ON customers BEGIN SELECT 3; END");
    const QString edited = QStringLiteral("CREATE TRIGGER audit_a AFTER UPDATE ON orders BEGIN SELECT 4; END");
    // The edit case needs no click in the list, as audit_a is the first row and so already
    // selected. The failed case names a table that does not exist, which makes SQLite refuse the
    // statement.
    const QList<Case> cases = {
        // The definition names the trigger, whatever the name field says: the new one is selected.
        {"new", false, QStringLiteral("other_name"), created, true, QStringLiteral("trg_made"),
         QStringLiteral("Created trigger trg_made")},
        {"edit", true, QString(), edited, true, QStringLiteral("audit_a"), QStringLiteral("Updated trigger audit_a")},
        {"failed save", false, QStringLiteral("bad"),
         QStringLiteral("CREATE TRIGGER bad AFTER INSERT ON nowhere BEGIN SELECT 1; END"), false,
         QStringLiteral("audit_a"), QStringLiteral("Create failed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        removeBackups();
        TriggersSheet *sheet = openTriggers();
        ASSERT_NE(sheet, nullptr);
        // Taken before the save, so the failed case can show that the list did not change.
        const QStringList before = listed(sheet);
        TriggerEditorSheet *editor = saveInEditor(sheet, c.edit, c.definition, c.name);
        ASSERT_NE(editor, nullptr);
        if (c.saved) {
            EXPECT_EQ(prompter.lastSheet<TriggerEditorSheet>(), nullptr);
            expectStatusWithBackup(c.edit ? QStringLiteral("update-trigger") : QStringLiteral("create-trigger"),
                                   c.status);
            EXPECT_EQ(sheet->definitionText(), storedDefinition(c.selected));
            EXPECT_EQ(storedDefinition(c.selected), c.definition);
        } else {
            // The same editor must still be open, which also makes it valid to read its widgets
            // below.
            ASSERT_EQ(prompter.lastSheet<TriggerEditorSheet>(), editor);
            // Refused after its backup: the status names the copy.
            expectStatusWithBackup(QStringLiteral("create-trigger"), c.status);
            EXPECT_FALSE(editor->bannerText()->text().isEmpty());
            EXPECT_EQ(editor->bannerText()->text(), vm->errorMessage().value_or(QString()));
            EXPECT_EQ(editor->height(), TriggerEditorSheet::bannerHeight);
            EXPECT_EQ(editor->definitionEditor()->toPlainText(), c.definition);
            EXPECT_EQ(listed(sheet), before);
            // The editor stays open after a failed save, so it is closed here before the sheet
            // under it is.
            editor->reject();
        }
        ASSERT_TRUE(sheet->selectedObject().has_value());
        EXPECT_EQ(sheet->selectedObject()->name, c.selected);
        sheet->reject();
        settle();
    }
}

// Follows a new trigger from the template to a finished save, with the closing attempts made while
// the save is still waiting.
TEST_F(TriggersSheetTest, NewEditorStartsFromTheTemplate)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->newButton(), Qt::LeftButton);
    TriggerEditorSheet *editor = prompter.lastSheet<TriggerEditorSheet>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New Trigger"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("trg_new_object"));
    EXPECT_EQ(editor->definitionEditor()->toPlainText(), DatabaseObjectInfo::triggerTemplate(QStringLiteral("trg_new_object")));
    editor->nameField()->clear();
    // The spaces around the name are typed on purpose: the reset template must be built from the
    // trimmed name, nightly.
    QTest::keyClicks(editor->nameField(), QStringLiteral(" nightly "));
    QTest::mouseClick(editor->resetTemplateButton(), Qt::LeftButton);
    EXPECT_EQ(editor->definitionEditor()->toPlainText(), DatabaseObjectInfo::triggerTemplate(QStringLiteral("nightly")));
    // A definition of nothing but white space counts as empty, so Save is off.
    editor->definitionEditor()->setPlainText(QStringLiteral(" \n  "));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // While the save runs the editor is held.
    editor->definitionEditor()->setPlainText(
        QStringLiteral("CREATE TRIGGER nightly AFTER INSERT ON orders BEGIN SELECT 5; END"));
    {
        WorkerGate gate(serviceOf(*vm));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        EXPECT_FALSE(editor->cancelButton()->isEnabled());
        // Three ways out are tried during the save: Escape and close on the editor, then close on
        // the sheet beneath it. Both windows must stay, since the save still has to report back to
        // them.
        QTest::keyClick(editor, Qt::Key_Escape);
        editor->close();
        sheet->close();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(sheet->isVisible());
    }
    settle();
    EXPECT_EQ(prompter.lastSheet<TriggerEditorSheet>(), nullptr);
    // The new trigger is selected after the save, not the audit_a that was selected before it.
    EXPECT_EQ(sheet->selectedObject()->name, QStringLiteral("nightly"));
}

// Covers both ways to delete: the trash area, answered with Cancel, and the Delete key, answered
// with Delete. The count of two questions at the end shows that each way asked once.
TEST_F(TriggersSheetTest, DeleteAsksAndDropsTheTrigger)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    prompter.questionAnswers.push_back(QStringLiteral("Cancel"));
    // Aims at audit_b's trash area while audit_a is the selected row. After Cancel both triggers
    // must still be listed.
    clickRow(sheet, QStringLiteral("audit_b"), true);
    settle();
    EXPECT_EQ(listed(sheet).size(), 2);
    // From the keyboard: the selected trigger.
    clickRow(sheet, QStringLiteral("audit_a"));
    settle();
    prompter.questionAnswers.push_back(QStringLiteral("Delete"));
    QTest::keyClick(sheet->triggerList(), Qt::Key_Delete);
    settle();
    ASSERT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(prompter.questions.last().title, QStringLiteral("Delete this object?"));
    EXPECT_EQ(prompter.questions.last().message, QStringLiteral("Delete trigger audit_a?"));
    EXPECT_TRUE(storedDefinition(QStringLiteral("audit_a")).isEmpty());
    EXPECT_EQ(listed(sheet), QStringList{QStringLiteral("audit_b")});
    // With audit_a gone the selection moves to the remaining trigger, and its definition is loaded
    // too.
    EXPECT_EQ(sheet->selectedObject()->name, QStringLiteral("audit_b"));
    EXPECT_EQ(sheet->definitionText(), storedDefinition(QStringLiteral("audit_b")));
    expectStatusWithBackup(QStringLiteral("drop-trigger"), QStringLiteral("Dropped trigger audit_a"));
}

// A drop the file refuses says why in the sheet's own error place, beside the workspace's error.
TEST_F(TriggersSheetTest, ARefusedDropShowsItsError)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    // Gone behind the sheet's back: the list still offers it, and dropping it is refused.
    const QueryResult dropped = await(serviceOf(*vm).executeQuery(QStringLiteral("DROP TRIGGER audit_a")));
    ASSERT_FALSE(dropped.error.has_value()) << dropped.error->toStdString();
    prompter.questionAnswers.push_back(QStringLiteral("Delete"));
    clickRow(sheet, QStringLiteral("audit_a"), true);
    settle();
    ASSERT_TRUE(vm->errorMessage().has_value());
    EXPECT_TRUE(vm->errorMessage()->startsWith(QStringLiteral("no such trigger"))) << vm->errorMessage()->toStdString();
    // The list is read again even though the drop failed, so the stale audit_a row disappears
    // while the error stays on show.
    EXPECT_EQ(listed(sheet), QStringList{QStringLiteral("audit_b")});
    EXPECT_EQ(sheet->definitionView()->toPlainText(), *vm->errorMessage());
    EXPECT_FALSE(sheet->isHeld());
    // The pane shows the error, not audit_b's text: nothing may copy, export or edit it as that.
    for (QPushButton *button : {sheet->copyButton(), sheet->exportButton(), sheet->openAsSQLButton(), sheet->editButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_FALSE(button->isEnabled());
    }
}

// Opening the definition as SQL adds one query tab, selects it and takes the workspace to the
// query view, and the sheet goes away.
TEST_F(TriggersSheetTest, OpenAsSQLMakesAQueryTab)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    // The sheet may be destroyed once it closes, so the last check goes through a guarded pointer
    // and accepts either a deleted sheet or a hidden one.
    const QPointer<TriggersSheet> guard(sheet);
    const qsizetype tabs = vm->query().queryTabs().size();
    QTest::mouseClick(sheet->openAsSQLButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(vm->activeTab(), ContentTab::query);
    ASSERT_EQ(vm->query().queryTabs().size(), tabs + 1);
    EXPECT_EQ(vm->query().queryTabs().last().text, storedDefinition(QStringLiteral("audit_a")));
    EXPECT_EQ(vm->query().selectedQueryTabID(), vm->query().queryTabs().last().id);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Opened definition in query tab"));
    EXPECT_TRUE(!guard || !guard->isVisible());
}

// An export never replaces the open database or the files SQLite keeps beside it; any other
// file gets the definition alone.
TEST_F(TriggersSheetTest, ExportWritesTheDefinitionButNeverOverTheDatabase)
{
    open();
    TriggersSheet *sheet = openTriggers();
    ASSERT_NE(sheet, nullptr);
    // The file's bytes before any export. They are compared at the end, after the three refused
    // targets have been tried.
    const QByteArray databaseBytes = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        QString target;
        bool written;
    };
    // The refused targets are the open file and two names made by adding a suffix to its path. The
    // last target is an ordinary file in the test's folder.
    const QList<Case> cases = {
        {file, false},
        {file + QStringLiteral("-wal"), false},
        {file + QStringLiteral("-journal"), false},
        {path(QStringLiteral("audit.sql")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Removed before each case, so a file found afterwards was written by that case.
        QFile::remove(path(QStringLiteral("audit.sql")));
        // A refusal is shown through the prompter's questions, so the count goes up by one when
        // refused and stays the same when the file is written.
        const qsizetype asked = prompter.questions.size();
        prompter.saveAnswers.push_back(c.target);
        QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
        EXPECT_EQ(prompter.savePanels.last().suggestedName, QStringLiteral("audit_a.sql"));
        if (c.written) {
            EXPECT_EQ(prompter.questions.size(), asked);
            QFile written(c.target);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(written.readAll()), storedDefinition(QStringLiteral("audit_a")));
            EXPECT_EQ(vm->statusMessage(), QStringLiteral("Exported trigger definition"));
        } else {
            ASSERT_EQ(prompter.questions.size(), asked + 1);
            EXPECT_EQ(prompter.questions.last().title, QStringLiteral("Could Not Export Definition"));
        }
    }
    QFile database(file);
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    EXPECT_EQ(database.readAll(), databaseBytes);
    // The refused -journal target must not have been created, not even as an empty file.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
}

} // namespace
