/*
 * Builds six sheets of the Query mode on a fixture connection and fails if one of them cuts off a
 * text at its opening size. A table of factories delays each construction until the loop reaches
 * it. The loop then presents the sheet, lets pending events run and compares the result of
 * clippedTexts with an empty string, so a failure prints that result.
 */
#include "QuerySheetFixture.h"

#include "views/ClippedTexts.h"
#include "views/query/ProductionQueryWarningSheet.h"
#include "views/query/QueryHistoryView.h"
#include "views/query/QueryInsertExportTargetSheet.h"
#include "views/query/QueryRowInspectorSheet.h"
#include "views/query/SaveQuerySheet.h"
#include "views/query/SavedQueriesSheet.h"

#include <functional>
#include <memory>

namespace {

class QuerySheetTextsTest : public QuerySheetTest {};

// Every sheet of the Query mode shows its texts whole at the size it opens with: a subtitle
// that names a schema or a table wraps rather than being cut.
TEST_F(QuerySheetTextsTest, EverySheetShowsItsTextsWhole)
{
    startWithItems();
    ProductionQueryWarning warning;
    warning.originalSQL = QStringLiteral("DELETE FROM items");
    warning.statement = QStringLiteral("DELETE FROM items");
    warning.statementIndex = 1;
    warning.totalStatements = 1;
    warning.kind = ProductionQueryWarning::Kind::delete_;
    warning.reason = ProductionQueryWarning::Reason::exceedsLimit;
    // Three estimated rows against a limit of one agree with the exceedsLimit reason set above.
    warning.rowLimit = 1;
    warning.estimatedAffectedRows = 3;
    warning.previewSQL = QStringLiteral("SELECT * FROM items");
    const QString schema = QStringLiteral("a_schema_with_a_rather_long_name");

    struct Case {
        const char *name;
        std::function<QDialog *()> make;
    };
    // The factories capture locals by reference, so they must run before this function returns.
    const Case cases[] = {
        {"INSERT target",
         [&] { return new QueryInsertExportTargetSheet(*model, schema, {QStringLiteral("items")}); }},
        {"row inspector",
         [] { return new QueryRowInspectorSheet({QStringLiteral("id"), QStringLiteral("name")}, {"1", "a"}); }},
        {"save query", [&] { return new SaveQuerySheet(*model, QStringLiteral("SELECT 1"), std::nullopt); }},
        {"saved queries", [&] { return new SavedQueriesSheet(*model, QStringLiteral("SELECT 1")); }},
        {"history", [&] { return new QueryHistoryView(*model); }},
        {"production warning", [&] { return new ProductionQueryWarningSheet(*model, warning); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> sheet(c.make());
        prompter.presentSheet(sheet.get());
        // Showing a widget posts layout events; measuring before they run would test unfinished
        // geometry.
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(sheet.get()).toStdString(), "");
    }
}

} // namespace
