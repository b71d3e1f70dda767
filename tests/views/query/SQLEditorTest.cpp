#include "EditorFixture.h"

#include "app/MenuCommand.h"
#include "views/query/SQLFindBar.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Ctrl+Return runs and inserts nothing, also with the keypad's Enter; Return alone is a line
// break and runs nothing.
TEST_F(SQLEditorTest, ctrlReturnRunsAndInsertsNothing)
{
    QSignalSpy runs(editor.get(), &SQLEditor::runRequested);
    editor->setText(QStringLiteral("SELECT 1"));
    select(8, 8);
    QTest::keyClick(view(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(runs.count(), 2);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1"));

    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(runs.count(), 2);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1\n"));
}

// Ctrl+Return is claimed by the text before any window shortcut, so the menu's Run Query does
// not run the same text a second time.
TEST_F(SQLEditorTest, ctrlReturnIsTheEditorsOwnShortcut)
{
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::sendEvent(view(), &override);
    EXPECT_TRUE(override.isAccepted());
}

// The edits are told by position and the text is copied out only on demand; a pushed text is
// not an edit. Blankness is told when it changes, and only then.
TEST_F(SQLEditorTest, editsAreToldByPositionAndBlanknessWhenItChanges)
{
    QSignalSpy edits(editor.get(), &SQLEditor::contentsEdited);
    QSignalSpy blank(editor.get(), &SQLEditor::blankChanged);
    editor->setText(QStringLiteral("  \n "));
    EXPECT_EQ(edits.count(), 0);
    ASSERT_EQ(blank.count(), 1);
    EXPECT_TRUE(blank.takeFirst().at(0).toBool());

    select(1, 1);
    QTest::keyClick(view(), Qt::Key_A);
    QTest::keyClick(view(), Qt::Key_B);
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits.at(1), (QList<QVariant>{2, 0, 1}));
    ASSERT_EQ(blank.count(), 1);
    EXPECT_FALSE(blank.takeFirst().at(0).toBool());

    QTest::keyClick(view(), Qt::Key_Backspace);
    QTest::keyClick(view(), Qt::Key_Backspace);
    ASSERT_EQ(blank.count(), 1);
    EXPECT_TRUE(blank.takeFirst().at(0).toBool());
    EXPECT_EQ(editor->text(), QStringLiteral("  \n "));
}

// A pushed text keeps the caret where it was, or at its end when it is shorter.
TEST_F(SQLEditorTest, pushedTextKeepsTheCaretWithinIt)
{
    editor->setText(QStringLiteral("SELECT * FROM users"));
    select(19, 19);
    editor->setText(QStringLiteral("SELECT 2"));
    EXPECT_EQ(view()->textCursor().position(), 8);
    editor->setText(QStringLiteral("SELECT 22222222222222"));
    EXPECT_EQ(view()->textCursor().position(), 8);

    // The text it already shows changes nothing: what was typed can still be undone.
    QTest::keyClick(view(), Qt::Key_3);
    editor->setText(QStringLiteral("SELECT 232222222222222"));
    EXPECT_EQ(view()->textCursor().position(), 9);
    EXPECT_TRUE(editor->document()->isUndoAvailable());
}

TEST_F(SQLEditorTest, findAndReplaceCommandsOpenTheBarAndEscapeClosesIt)
{
    SQLFindBar *bar = editor->findBar();
    EXPECT_FALSE(bar->isVisible());
    editor->handleCommand(MenuCommand::runQuery);
    EXPECT_FALSE(bar->isVisible());

    editor->handleCommand(MenuCommand::find);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->replaceField()->isVisible());
    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());

    editor->handleCommand(MenuCommand::replace);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->replaceField()->isVisible());
    QTest::keyClick(bar->replaceField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());

    // Also from one of its buttons.
    editor->handleCommand(MenuCommand::find);
    QTest::keyClick(bar->findChild<QPushButton *>(QStringLiteral("findNext")), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());

    // Escape in the text closes it too; with the bar closed, Escape is not the editor's.
    editor->handleCommand(MenuCommand::find);
    QKeyEvent closing(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &closing);
    EXPECT_TRUE(closing.isAccepted());
    EXPECT_FALSE(bar->isVisible());
    QKeyEvent passing(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &passing);
    EXPECT_FALSE(passing.isAccepted());
}

// Typing in the find field refines the match from where it began.
TEST_F(SQLEditorTest, theFindFieldSearchesAsTheUserTypes)
{
    editor->setText(QStringLiteral("select * from orders o join owners w"));
    select(0, 0);
    editor->handleCommand(MenuCommand::find);
    QTest::keyClicks(editor->findBar()->findField(), QStringLiteral("o"));
    EXPECT_EQ(view()->textCursor().selectionStart(), 11);
    QTest::keyClicks(editor->findBar()->findField(), QStringLiteral("w"));
    EXPECT_EQ(view()->textCursor().selectionStart(), 28);
    EXPECT_EQ(view()->textCursor().selectedText(), QStringLiteral("ow"));
}

// The selection within one line is what the opened bar looks for.
TEST_F(SQLEditorTest, theSelectedWordIsWhatTheBarFinds)
{
    editor->setText(QStringLiteral("SELECT name FROM users"));
    select(7, 11);
    editor->handleCommand(MenuCommand::find);
    EXPECT_EQ(editor->findBar()->findField()->text(), QStringLiteral("name"));
}

TEST_F(SQLEditorTest, findNextIgnoresCaseAndWrapsAround)
{
    editor->setText(QStringLiteral("a x a x A"));
    select(0, 0);
    editor->handleCommand(MenuCommand::find);
    SQLFindBar *bar = editor->findBar();
    QTest::keyClicks(bar->findField(), QStringLiteral("a"));
    // Found as typed, then on with Return.
    QList<std::pair<int, int>> found{{view()->textCursor().anchor(), view()->textCursor().position()}};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(bar->findField(), Qt::Key_Return);
        found.append({view()->textCursor().anchor(), view()->textCursor().position()});
    }
    EXPECT_EQ(found, (QList<std::pair<int, int>>{{0, 1}, {4, 5}, {8, 9}, {0, 1}}));
    QTest::keyClick(bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view()->textCursor().selectionStart(), 8);
    EXPECT_EQ(editor->text(), QStringLiteral("a x a x A"));

    bar->findField()->setText(QStringLiteral("missing"));
    EXPECT_FALSE(bar->findNext());
}

// Replace changes the selected match only and moves on; Replace All changes every match, also
// when the replacement holds the text looked for, as one step of undo.
TEST_F(SQLEditorTest, replaceAndReplaceAll)
{
    editor->setText(QStringLiteral("a x a x A"));
    select(0, 0);
    editor->handleCommand(MenuCommand::replace);
    SQLFindBar *bar = editor->findBar();
    bar->findField()->setText(QStringLiteral("a"));
    bar->replaceField()->setText(QStringLiteral("aa"));
    bar->replaceCurrent(); // nothing selected yet: only finds
    EXPECT_EQ(editor->text(), QStringLiteral("a x a x A"));
    bar->replaceCurrent();
    EXPECT_EQ(editor->text(), QStringLiteral("aa x a x A"));
    EXPECT_EQ(view()->textCursor().selectionStart(), 5);

    EXPECT_EQ(bar->replaceAll(), 4);
    EXPECT_EQ(editor->text(), QStringLiteral("aaaa x aa x aa"));
    view()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("aa x a x A"));
}

// Every control of the editor can be named by a screen reader.
TEST_F(SQLEditorTest, controlsHaveAccessibleNames)
{
    editor->handleCommand(MenuCommand::replace);
    QList<QWidget *> controls{view()};
    for (QLineEdit *field : editor->findChildren<QLineEdit *>())
        controls.append(field);
    for (QPushButton *button : editor->findChildren<QPushButton *>())
        controls.append(button);
    ASSERT_GE(controls.size(), 7);
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
}

} // namespace
