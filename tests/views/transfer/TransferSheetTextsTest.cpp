#include "TransferFixture.h"

#include "views/ClippedTexts.h"
#include "views/TabStops.h"
#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/DatabaseImportSheet.h"
#include "views/transfer/TableCSVImportSheet.h"

#include <functional>

namespace {

using namespace TransferTesting;

class TransferSheetTextsTest : public TransferTest {
protected:
    struct Case {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
    };

    // Each transfer sheet as it opens; the CSV import is of a table with a long name.
    QList<Case> sheets()
    {
        return {
            {"Export SQL", [this] { return std::unique_ptr<QDialog>(std::make_unique<DatabaseDumpSheet>(*vm)); }},
            {"Import SQL", [this] { return std::unique_ptr<QDialog>(std::make_unique<DatabaseImportSheet>(*vm)); }},
            {"Import CSV",
             [this] { return std::unique_ptr<QDialog>(std::make_unique<TableCSVImportSheet>(*vm, table(longName))); }},
        };
    }

    const QString longName = QStringLiteral("customer_orders_awaiting_shipment_confirmation_by_the_warehouse_team");
};

// The transfer sheets show their texts whole at their own sizes (a subtitle that names a long
// table wraps rather than being cut), and Tab goes through each stopping only where a screen
// reader has a name to announce: never at the area that scrolls the sheet's cards.
TEST_F(TransferSheetTextsTest, EverySheetShowsItsTextsWholeAndStopsTabOnlyAtNamedControls)
{
    open(shopSchema + QStringLiteral("CREATE TABLE ") + longName + QStringLiteral("(id INTEGER PRIMARY KEY, note TEXT);"));
    for (const Case &c : sheets()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> sheet = present(c.make());
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(sheet.get()).toStdString(), "");
        EXPECT_EQ(unnamedTabStops(sheet.get()).toStdString(), "");
    }
}

} // namespace
