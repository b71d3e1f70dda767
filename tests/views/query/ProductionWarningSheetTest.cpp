/*
 * Checks the sheet that holds back a risky statement until the user decides. Text tests build a
 * warning, construct the sheet from it and read its labels and buttons. Behaviour tests first
 * store the warning in the model, present the sheet and send keys or clicks, then look at the
 * pending warning and count the table's rows to see whether the SQL ran. The table starts with
 * three rows and the submitted text deletes them, so a count of 3 means nothing ran and 0 means it
 * did.
 */
#include "views/query/ProductionQueryWarningSheet.h"
#include "QuerySheetFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

class ProductionWarningSheetTest : public QuerySheetTest {
protected:
    // Makes a warning about the middle statement of a three-statement text. Its estimate of 3 rows
    // lies above the limit of 1, and it carries preview SQL; tests that need less remove fields
    // from the result.
    ProductionQueryWarning warning(ProductionQueryWarning::Reason reason) const
    {
        ProductionQueryWarning made;
        made.originalSQL = QStringLiteral("SELECT 1; DELETE FROM items; SELECT 2");
        made.statement = QStringLiteral("DELETE FROM items");
        // Counts from 1: the DELETE is the second of three statements.
        made.statementIndex = 2;
        made.totalStatements = 3;
        made.kind = ProductionQueryWarning::Kind::delete_;
        made.reason = reason;
        made.rowLimit = 1;
        made.estimatedAffectedRows = 3;
        made.previewSQL = QStringLiteral("SELECT * FROM items");
        return made;
    }

    // Stores the warning in the model before the sheet appears, because the tests expect the
    // user's choice to clear it from there. The sheet may delete itself on closing, so callers
    // that look at it afterwards hold the result in a QPointer.
    ProductionQueryWarningSheet *present(const ProductionQueryWarning &pending)
    {
        model->query().setPendingProductionQueryWarning(pending);
        auto *sheet = new ProductionQueryWarningSheet(*model, pending);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        prompter.presentSheet(sheet);
        return sheet;
    }
};

// Each reason explains itself with its own paragraph; the warning's texts show as they are.
TEST_F(ProductionWarningSheetTest, showsTheParagraphOfTheReasonAndTheWarningTexts)
{
    startWithItems();
    const struct {
        ProductionQueryWarning::Reason reason;
        const char *paragraphStart;
    } cases[] = {
        {ProductionQueryWarning::Reason::missingWhere, "This statement does not include a WHERE clause."},
        {ProductionQueryWarning::Reason::exceedsLimit, "This statement targets more rows than"},
        {ProductionQueryWarning::Reason::estimateUnavailable, "Because this statement is complex"},
        {ProductionQueryWarning::Reason::destructiveDDL, "This statement performs a destructive schema operation."},
        {ProductionQueryWarning::Reason::overwritesRows,
         "This statement overwrites the existing rows that its new rows conflict with"},
    };
    for (const auto &c : cases) {
        const ProductionQueryWarning shown = warning(c.reason);
        // Not shown here, so the labels must have their texts as soon as the sheet is constructed.
        ProductionQueryWarningSheet sheet(*model, shown);
        EXPECT_TRUE(sheet.reasonLabel()->text().startsWith(QLatin1String(c.paragraphStart)))
            << sheet.reasonLabel()->text().toStdString();
        // Title, counts, limit and position are compared with the warning's own wording, so this
        // test checks that the sheet passes them on unchanged.
        EXPECT_EQ(sheet.titleLabel()->text(), shown.title());
        EXPECT_EQ(sheet.affectedRowsLabel()->text(), shown.affectedRowsText());
        EXPECT_EQ(sheet.limitLabel()->text(), shown.limitText());
        EXPECT_EQ(sheet.positionLabel()->text(), shown.statementPositionText().value_or(QString()));
        EXPECT_EQ(sheet.statementView()->toPlainText(), QStringLiteral("DELETE FROM items"));
        // Plain text keeps Qt from guessing at rich text and rendering characters such as < in a
        // label as markup.
        for (QLabel *label : {sheet.titleLabel(), sheet.reasonLabel(), sheet.affectedRowsLabel()})
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

// One statement shows no position; no preview SQL, no "Preview Rows".
TEST_F(ProductionWarningSheetTest, positionAndPreviewOnlyWhenTheWarningHasThem)
{
    startWithItems();
    ProductionQueryWarning single = warning(ProductionQueryWarning::Reason::destructiveDDL);
    single.totalStatements = 1;
    single.statementIndex = 1;
    // Without preview SQL the button is not created at all, so the accessor returns null rather
    // than a hidden button.
    single.previewSQL.reset();
    ProductionQueryWarningSheet sheet(*model, single);
    // Children of an unshown window report themselves as not visible, so the position check would
    // pass for any warning without this call.
    sheet.show();
    EXPECT_FALSE(sheet.positionLabel()->isVisible());
    EXPECT_EQ(sheet.previewButton(), nullptr);

    // The counterpart with three statements and preview SQL: it shows that the absences above come
    // from the warning's contents.
    ProductionQueryWarningSheet third(*model, warning(ProductionQueryWarning::Reason::missingWhere));
    third.show();
    EXPECT_TRUE(third.positionLabel()->isVisible());
    ASSERT_NE(third.previewButton(), nullptr);
}

// A dropped column and an overwriting insert are warned about as the preflight makes them:
// nothing counted, nothing to preview, so only Cancel and Run Anyway are offered.
TEST_F(ProductionWarningSheetTest, uncountedKindsOfferOnlyCancelAndRunAnyway)
{
    startWithItems();
    const struct {
        ProductionQueryWarning::Kind kind;
        ProductionQueryWarning::Reason reason;
        const char *statement;
        const char *title;
        const char *paragraphStart;
    } cases[] = {
        {ProductionQueryWarning::Kind::dropColumn, ProductionQueryWarning::Reason::destructiveDDL,
         "ALTER TABLE items DROP COLUMN name", "High-Risk Production Query",
         "This statement performs a destructive schema operation."},
        {ProductionQueryWarning::Kind::replace, ProductionQueryWarning::Reason::overwritesRows,
         "REPLACE INTO items SELECT * FROM items", "Query May Overwrite Existing Rows",
         "This statement overwrites the existing rows that its new rows conflict with, and SQLite Tindle cannot "
         "count them before it runs."},
        {ProductionQueryWarning::Kind::upsert, ProductionQueryWarning::Reason::overwritesRows,
         "INSERT INTO items VALUES (1) ON CONFLICT DO UPDATE SET name = 'x'", "Query May Overwrite Existing Rows",
         "This statement overwrites the existing rows that its new rows conflict with"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        // Starts from the default values and sets no estimate, preview SQL or position, which is
        // what makes these kinds uncounted.
        ProductionQueryWarning shown;
        shown.statement = QString::fromUtf8(c.statement);
        shown.originalSQL = shown.statement;
        shown.kind = c.kind;
        shown.reason = c.reason;
        // A limit is present, but there is no estimate to hold against it, so the sheet has to say
        // that the count is unknown.
        shown.rowLimit = 100;
        ProductionQueryWarningSheet sheet(*model, shown);
        sheet.show();
        EXPECT_EQ(sheet.titleLabel()->text().toStdString(), c.title);
        EXPECT_EQ(sheet.affectedRowsLabel()->text(),
                  QStringLiteral("SQLite Tindle could not safely estimate the affected row count for this query."));
        EXPECT_TRUE(sheet.reasonLabel()->text().startsWith(QLatin1String(c.paragraphStart)))
            << sheet.reasonLabel()->text().toStdString();
        EXPECT_EQ(sheet.statementView()->toPlainText(), shown.statement);
        EXPECT_FALSE(sheet.positionLabel()->isVisible());
        EXPECT_EQ(sheet.previewButton(), nullptr);
        // Both choices must remain even without a preview button, so the user can still back out
        // or go ahead.
        EXPECT_TRUE(sheet.cancelButton()->isVisible());
        EXPECT_TRUE(sheet.runAnywayButton()->isVisible());
    }
}

// Return, wherever the focus is, never runs the statement; Ctrl+Return neither (the sheet has
// no primary action). Only a click on "Run Anyway" runs the whole submitted text.
TEST_F(ProductionWarningSheetTest, returnNeverRunsAnyway)
{
    startWithItems();
    connectFully();
    // Guards against the sheet deleting itself if a key closes it; the checks below then see null
    // instead of a dangling pointer.
    QPointer<ProductionQueryWarningSheet> open(present(warning(ProductionQueryWarning::Reason::missingWhere)));
    QSignalSpy chosen(open.data(), &ProductionQueryWarningSheet::runAnywayChosen);
    // The targets are children of the sheet and would be destroyed with it, hence guarded pointers
    // for them too.
    const QList<QPointer<QWidget>> targets = {open->runAnywayButton(), open->cancelButton(), open->previewButton(),
                                              open->statementView()};
    for (const QPointer<QWidget> &focus : targets) {
        // Three key combinations on four targets make twelve presses. Run Anyway itself is among
        // the targets, because a focused button is the likeliest to react to Return.
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                             std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            // Checked before each press, so a failure points at the key just sent and no event
            // goes to a widget that is gone.
            ASSERT_TRUE(open && open->isVisible() && focus) << "the sheet closed on a key";
            focus->setFocus();
            press(focus, key, modifiers);
        }
    }
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(model->query().pendingProductionQueryWarning().has_value());
    // Covers the last press, which no later pass of the loop checks.
    ASSERT_TRUE(open && open->isVisible());
    // Waits for any run to end before counting, so that a statement started by mistake would show
    // up in the count.
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), (ViewModelTesting::Rows{{QStringLiteral("3")}}));

    // The same sheet now takes a real click, which proves that the keys above failed to run
    // anything because of the sheet and not because of the setup.
    open->runAnywayButton()->click();
    EXPECT_EQ(chosen.count(), 1);
    // Choosing to run also settles the warning, so the model no longer holds it as pending.
    EXPECT_FALSE(model->query().pendingProductionQueryWarning().has_value());
    ASSERT_TRUE(runEnded());
    // Closing may delete the sheet at once or later, so both a null pointer and a hidden sheet
    // count as closed.
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), (ViewModelTesting::Rows{{QStringLiteral("0")}}));
}

// Escape and Cancel clear the pending warning and run nothing.
TEST_F(ProductionWarningSheetTest, escapeAndCancelClearTheWarningOnly)
{
    startWithItems();
    connectFully();
    // The second pass presents a fresh sheet and stores the warning again, so clearing by Cancel
    // is tested on its own and not left over from Escape.
    for (const bool byEscape : {true, false}) {
        auto *sheet = present(warning(ProductionQueryWarning::Reason::exceedsLimit));
        QPointer<ProductionQueryWarningSheet> open(sheet);
        if (byEscape)
            press(sheet, Qt::Key_Escape);
        else
            sheet->cancelButton()->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(model->query().pendingProductionQueryWarning().has_value()) << byEscape;
        EXPECT_TRUE(open.isNull() || !open->isVisible()) << byEscape;
    }
    ASSERT_TRUE(runEnded());
    // Counted once after both passes: the three rows are still there, so neither way of closing
    // ran the DELETE.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), (ViewModelTesting::Rows{{QStringLiteral("3")}}));
}

} // namespace
