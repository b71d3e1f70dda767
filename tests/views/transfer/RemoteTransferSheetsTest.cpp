/*
 * Runs the dump sheet and the CSV import sheet over a database reached through SSH, to show that
 * they work there as they do on a local file. The fixture swaps in a remote connection, and
 * openRemotely() confirms it before a test goes on. Clicks start the work, the tests wait on sheet
 * state or signals with longer limits where the server is involved, and results are read from the
 * local dump or queried back from the database.
 */
#include "TransferFixture.h"

#include "viewmodel/RemoteViewModelFixture.h"
#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/TableCSVImportSheet.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using namespace TransferTesting;

// The same sheets over a file opened through the helper program on a real sshd.
class RemoteTransferSheetsTest : public RemoteServerTest<TransferTest> {
protected:
    // The one point where these tests differ from local ones: open() gets a remote connection for
    // the same path.
    SavedConnection connectionFor(const QString &filePath) override { return remoteConnection(filePath); }

    void openRemotely()
    {
        open();
        ASSERT_TRUE(vm->currentConnectionConfig().has_value());
        // Guards against a fixture that fell back to a local file, over which the tests would pass
        // without proving anything.
        ASSERT_EQ(vm->currentConnectionConfig()->location, SavedConnection::Location::remoteSSH);
    }
};

TEST_F(RemoteTransferSheetsTest, DumpsChosenObjectsToThisComputer)
{
    openRemotely();
    auto sheet = present(std::make_unique<DatabaseDumpSheet>(*vm));
    // The object list is filled asynchronously; unchecking the views before it is there would
    // leave nothing to filter.
    ASSERT_TRUE(eventually([&] { return sheet->availableObjects().size() == 3; }));
    sheet->viewsToggle()->setChecked(false);
    const QString target = path(QStringLiteral("remote.sql"));
    prompter.saveAnswers.push_back(target);
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !sheet->isExporting(); }, 60000));
    EXPECT_FALSE(sheet->errorMessage().has_value()) << sheet->errorMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Dumped main to remote.sql"));
    const QString dump = read(target);
    EXPECT_LT(dump.indexOf(QStringLiteral("CREATE TABLE customers")), dump.indexOf(QStringLiteral("CREATE TABLE orders")));
    EXPECT_TRUE(dump.contains(QStringLiteral("'bob'")));
    EXPECT_FALSE(dump.contains(QStringLiteral("big_orders")));
}

TEST_F(RemoteTransferSheetsTest, ImportsCSVRowsIntoTheSheetsTable)
{
    openRemotely();
    // Another table is selected on purpose: the rows must go to customers, the table the sheet was
    // made for, and orders must keep its 2 rows.
    await(vm->selectItem(table(QStringLiteral("orders"))).future());
    settle();
    auto sheet = present(std::make_unique<TableCSVImportSheet>(*vm, table(QStringLiteral("customers"))));
    ASSERT_TRUE(eventually([&] { return sheet->tableColumns().size() == 2; }, 60000));
    prompter.openAnswers.push_back(write(QStringLiteral("people.csv"), "id,name\n7,cid\n8,dee\n"));
    // The spy is attached before the click, so a parse that ends quickly is not missed.
    QSignalSpy parsed(sheet.get(), &TableCSVImportSheet::parseFinished);
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return parsed.count() > 0; }));
    QSignalSpy finished(sheet.get(), &TableCSVImportSheet::importFinished);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return finished.count() > 0; }, 60000));
    ASSERT_TRUE(sheet->latestImportResult().has_value()) << sheet->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(sheet->latestImportResult()->insertedRows, 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM customers ORDER BY id")),
              (QList<QStringList>{{QStringLiteral("ann")}, {QStringLiteral("cid")}, {QStringLiteral("dee")}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM orders")), QList<QStringList>{{QStringLiteral("2")}});
}

} // namespace
