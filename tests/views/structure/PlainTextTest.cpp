/*
 * Opens a database whose table, column and trigger names contain HTML tags, an ampersand or a
 * slash, and checks that the views show such names as they are stored. One test goes from the
 * structure view through the column, index and trigger sheets, pressing their buttons and taking
 * each opened sheet from the prompter. The other presses the export button and reads the file name
 * offered to the save panel. A sheet is closed before another button of the view behind it is
 * pressed.
 */
#include "views/ShownToolTip.h"
#include "StructureFixture.h"

#include "views/structure/AddColumnSheet.h"
#include "views/structure/AddIndexSheet.h"
#include "views/structure/IndexManagerSheet.h"
#include "views/structure/TriggerEditorSheet.h"
#include "views/structure/TrashRowDelegate.h"
#include "views/structure/TriggersSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QToolButton>

#include <functional>

using namespace StructureTesting;

namespace {

// A QLabel left on automatic format takes a string like this for rich text and draws a bold x
// without its tags.
const QString markupName = QStringLiteral("<b>x</b>");
// In a check box text a single ampersand marks the next letter as a shortcut and is not drawn
// itself.
const QString ampersandName = QStringLiteral("a&b");

// The trigger "a&b" comes before "a/b" both in creation order and by character code (38 against
// 47), and the first test expects it to be the one selected on opening.
const QString plainSchema = QStringLiteral(
    "CREATE TABLE \"<b>x</b>\"(\"a&b\" TEXT, \"<i>y</i>\" INTEGER);"
    "CREATE TRIGGER \"a&b\" AFTER INSERT ON \"<b>x</b>\" BEGIN SELECT 1; END;"
    "CREATE TRIGGER \"a/b\" AFTER DELETE ON \"<b>x</b>\" BEGIN SELECT 2; END;");

class PlainTextTest : public StructureTest {};

TEST_F(PlainTextTest, NamesFromTheDatabaseReadLiterally)
{
    open(plainSchema);
    select(table(markupName));
    ASSERT_EQ(structureView->state(), TableStructureView::State::content);

    QTest::mouseClick(structureView->addColumnButton(), Qt::LeftButton);
    AddColumnSheet *addColumn = prompter.lastSheet<AddColumnSheet>();
    ASSERT_NE(addColumn, nullptr);
    // The closed sheet is still read through addColumn further down, so nothing before that may
    // destroy it.
    addColumn->reject();
    QTest::mouseClick(structureView->indexesButton(), Qt::LeftButton);
    IndexManagerSheet *indexes = prompter.lastSheet<IndexManagerSheet>();
    ASSERT_NE(indexes, nullptr);
    QTest::mouseClick(indexes->addIndexButton(), Qt::LeftButton);
    AddIndexSheet *addIndex = prompter.lastSheet<AddIndexSheet>();
    ASSERT_NE(addIndex, nullptr);

    struct Case {
        const char *label;
        QLabel *shown;
        QString text;
    };
    const QList<Case> labels = {
        {"add column subtitle", addColumn->subtitleLabel(), QStringLiteral("main.") + markupName},
        {"index manager subtitle", indexes->subtitleLabel(), QStringLiteral("main.") + markupName},
    };
    for (const Case &c : labels) {
        SCOPED_TRACE(c.label);
        // The format is checked beside the text because text() returns the tags even when the
        // label would render them.
        EXPECT_EQ(c.shown->textFormat(), Qt::PlainText);
        EXPECT_EQ(c.shown->text(), c.text);
    }
    for (QLabel *label : structureView->infoCards()->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(structureView->cardValue(QStringLiteral("Name")), markupName);

    const QAbstractItemModel *columns = structureView->columnsGrid()->model();
    EXPECT_EQ(columns->index(0, 0).data().toString(), ampersandName);
    // Qt decides from the string whether a tool tip is rich text, so the comparison is with what
    // shownToolTip makes of the model's value.
    EXPECT_EQ(shownToolTip(columns->index(1, 0).data(Qt::ToolTipRole).toString()), QStringLiteral("<i>y</i>"));

    QCheckBox *box = addIndex->columnBox(ampersandName);
    ASSERT_NE(box, nullptr);
    // Two ampersands are Qt's escape for drawing one; the accessible name is not drawn, so it
    // keeps the single one.
    EXPECT_EQ(box->text(), QStringLiteral("a&&b"));
    EXPECT_EQ(box->accessibleName(), ampersandName);
    addIndex->reject();
    indexes->reject();
    settle();

    QTest::mouseClick(structureView->triggersButton(), Qt::LeftButton);
    TriggersSheet *triggers = prompter.lastSheet<TriggersSheet>();
    ASSERT_NE(triggers, nullptr);
    settle();
    // No row is clicked here: the sheet has to select a trigger by itself once it has settled.
    ASSERT_TRUE(triggers->selectedObject().has_value());
    EXPECT_EQ(triggers->selectedObject()->name, ampersandName);
    EXPECT_EQ(triggers->titleText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(triggers->titleText()->text(), ampersandName);
    EXPECT_EQ(triggers->triggerModel()->index(0, 0).data(TrashRowDelegate::SubtitleRole).toString(), markupName);

    QTest::mouseClick(triggers->editButton(), Qt::LeftButton);
    TriggerEditorSheet *editor = prompter.lastSheet<TriggerEditorSheet>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->subtitleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(editor->subtitleLabel()->text(), ampersandName);
    editor->reject();
}

// A '/' cannot be part of a file name: the suggested export name replaces it.
TEST_F(PlainTextTest, SuggestedExportNameHasNoSlash)
{
    open(plainSchema);
    select(table(markupName));
    QTest::mouseClick(structureView->triggersButton(), Qt::LeftButton);
    TriggersSheet *triggers = prompter.lastSheet<TriggersSheet>();
    ASSERT_NE(triggers, nullptr);
    settle();
    // The other trigger is selected on opening, so the one with the slash has to be chosen
    // explicitly.
    triggers->selectObject(DatabaseObjectInfo{DatabaseObjectInfo::Kind::trigger, QStringLiteral("a/b"), markupName,
                                              std::nullopt});
    settle();
    // The answer is queued before the click that asks for it, and it holds no path: only the
    // proposal matters here.
    prompter.saveAnswers.push_back(std::nullopt);
    QTest::mouseClick(triggers->exportButton(), Qt::LeftButton);
    ASSERT_EQ(prompter.savePanels.size(), 1);
    EXPECT_EQ(prompter.savePanels.first().suggestedName, QStringLiteral("a_b.sql"));
    EXPECT_EQ(prompter.savePanels.first().defaultSuffix, QStringLiteral("sql"));
}

} // namespace
