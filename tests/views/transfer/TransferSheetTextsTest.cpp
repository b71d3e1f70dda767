#include "TransferFixture.h"

#include "views/ClippedTexts.h"
#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/DatabaseImportSheet.h"
#include "views/transfer/TableCSVImportSheet.h"

#include <functional>

namespace {

using namespace TransferTesting;

class TransferSheetTextsTest : public TransferTest {};

// The transfer sheets show their texts whole at their own sizes; a subtitle that names a long
// table wraps rather than being cut.
TEST_F(TransferSheetTextsTest, EverySheetShowsItsTextsWhole)
{
    const QString longName = QStringLiteral("customer_orders_awaiting_shipment_confirmation_by_the_warehouse_team");
    open(shopSchema + QStringLiteral("CREATE TABLE ") + longName + QStringLiteral("(id INTEGER PRIMARY KEY, note TEXT);"));
    struct Case {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"Export SQL", [&] { return std::unique_ptr<QDialog>(std::make_unique<DatabaseDumpSheet>(*vm)); }},
        {"Import SQL", [&] { return std::unique_ptr<QDialog>(std::make_unique<DatabaseImportSheet>(*vm)); }},
        {"Import CSV",
         [&] { return std::unique_ptr<QDialog>(std::make_unique<TableCSVImportSheet>(*vm, table(longName))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> sheet = present(c.make());
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTexts(sheet.get()).toStdString(), "");
    }
}

} // namespace
