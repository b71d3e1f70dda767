/*
 * Opens the Structure mode's sheets one after another on a table with a very long name, and passes
 * when clippedTexts finds nothing cut off in them. Each case holds just the clicks that bring up
 * its sheet; the loop settles, measures the newest sheet and closes the visible ones, so that the
 * next case starts from the bare view.
 */
#include "StructureFixture.h"

#include "views/ClippedTexts.h"
#include "views/structure/IndexManagerSheet.h"
#include "views/structure/TriggersSheet.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace StructureTesting;

namespace {

class StructureSheetTextsTest : public StructureTest {};

// Every sheet of the Structure mode shows its texts whole at the size it opens with, a long
// table name in a subtitle included.
TEST_F(StructureSheetTextsTest, EverySheetShowsItsTextsWhole)
{
    // These 63 characters hold no space, so wrapping at words cannot make the name fit.
    const QString longName = QStringLiteral("customer_orders_awaiting_shipment_confirmation_by_the_warehouse");
    open(QStringLiteral("CREATE TABLE ") + longName
         + QStringLiteral("(id INTEGER PRIMARY KEY, note TEXT);"
                          "CREATE TRIGGER stamp AFTER INSERT ON ")
         + longName + QStringLiteral(" BEGIN SELECT 1; END;"));
    select(table(longName));
    ASSERT_EQ(structureView->state(), TableStructureView::State::content);
    // Gives the newest sheet whatever its type, and null when none was opened or the newest is
    // already destroyed.
    const auto last = [this] { return prompter.sheets.isEmpty() ? nullptr : prompter.sheets.last().data(); };
    struct Case {
        const char *name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"add column", [this] { QTest::mouseClick(structureView->addColumnButton(), Qt::LeftButton); }},
        {"create SQL", [this] { QTest::mouseClick(structureView->createSQLButton(), Qt::LeftButton); }},
        {"indexes", [this] { QTest::mouseClick(structureView->indexesButton(), Qt::LeftButton); }},
        {"add index",
         [this] {
             QTest::mouseClick(structureView->indexesButton(), Qt::LeftButton);
             QTest::mouseClick(prompter.lastSheet<IndexManagerSheet>()->addIndexButton(), Qt::LeftButton);
         }},
        {"triggers", [this] { QTest::mouseClick(structureView->triggersButton(), Qt::LeftButton); }},
        {"trigger editor",
         [this] {
             QTest::mouseClick(structureView->triggersButton(), Qt::LeftButton);
             // The trigger list has to settle before Edit is pressed, since the editor opens on
             // one of its triggers.
             settle();
             QTest::mouseClick(prompter.lastSheet<TriggersSheet>()->editButton(), Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        settle();
        QDialog *sheet = last();
        ASSERT_NE(sheet, nullptr);
        // Delivers pending layout events, so that the sizes measured next are final.
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(sheet).toStdString(), "");
        for (const QPointer<QDialog> &open : std::as_const(prompter.sheets)) {
            // Entries can be null or already hidden, and a nested case leaves two sheets to close.
            if (open && open->isVisible())
                open->reject();
        }
        settle();
    }
}

} // namespace
