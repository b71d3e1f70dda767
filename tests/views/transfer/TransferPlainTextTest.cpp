/*
 * Checks that names taken from a database, a CSV file or a file path appear exactly as written,
 * not rendered as HTML or stripped of an ampersand. The fixture creates a table and a view with
 * such names, and one test takes the dump, CSV import and database import sheets through them in
 * turn. Each file choice is queued in the prompter before the click that asks for it.
 */
#include "views/ShownToolTip.h"
#include "TransferFixture.h"

#include "views/transfer/DatabaseDumpSheet.h"
#include "views/transfer/CSVMappingModel.h"
#include "views/transfer/DatabaseImportSheet.h"
#include "views/transfer/TableCSVImportSheet.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>

namespace {

using namespace TransferTesting;

// Names that markup or mnemonics would change.
const QString markup = QStringLiteral("<b>x</b>");
// Where Qt reads & as a mnemonic marker, this would show as ab with the b underlined.
const QString ampersand = QStringLiteral("a&b");

class TransferPlainTextTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The table and the view are the two objects the dump sheet waits for, and the two columns
        // match the CSV headers used later. Double quotes make SQLite accept the markup as
        // identifiers.
        open(QStringLiteral("CREATE TABLE \"<b>x</b>\"(\"a&b\" TEXT, \"<i>y</i>\" TEXT);"
                            "CREATE VIEW \"a&b\" AS SELECT 1;"));
    }

    // Every label of the sheet that shows something shows it as plain text.
    static void expectPlainLabels(const QWidget &sheet)
    {
        // The search covers nested and hidden labels. Empty ones are skipped, so the check has to
        // run again after a step that fills them.
        for (const QLabel *label : sheet.findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }
    }

    // Matches part of a label's text and does not ask whether the label is visible.
    static bool shows(const QWidget &sheet, const QString &text)
    {
        for (const QLabel *label : sheet.findChildren<QLabel *>()) {
            if (label->text().contains(text))
                return true;
        }
        return false;
    }
};

TEST_F(TransferPlainTextTest, NamesFromTheDatabaseShowLiterally)
{
    auto dump = present(std::make_unique<DatabaseDumpSheet>(*vm));
    // The object list arrives asynchronously, so the rows are read only once both are there.
    ASSERT_TRUE(eventually([&] { return dump->availableObjects().size() == 2; }));
    const QAbstractItemModel *objects = dump->objectList()->model();
    EXPECT_EQ(objects->index(0, 0).data().toString(), markup);
    EXPECT_EQ(objects->index(1, 0).data().toString(), ampersand);
    expectPlainLabels(*dump);

    auto csv = present(std::make_unique<TableCSVImportSheet>(*vm, table(markup)));
    ASSERT_TRUE(eventually([&] { return csv->tableColumns().size() == 2; }));
    prompter.openAnswers.push_back(write(QStringLiteral("names.csv"), "a&b,<i>y</i>\n<u>v</u>,&w\n"));
    // The spy is attached before the click so that the signal cannot be missed.
    QSignalSpy parsed(csv.get(), &TableCSVImportSheet::parseFinished);
    QTest::mouseClick(csv->fileButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return parsed.count() > 0; }));
    EXPECT_EQ(csv->footerTarget()->text(), QStringLiteral("Target table: main.") + markup);
    const QAbstractItemModel *mapping = csv->mappingView()->model();
    // One cell holds three lines: the header a&b, the sample <u>v</u> from the first data row, and
    // the type and nullability of the column.
    EXPECT_EQ(mapping->index(0, 0).data().toString(), ampersand + QStringLiteral("\n<u>v</u>\nTEXT \u2022 Nullable"));
    EXPECT_EQ(mapping->index(1, 0).data(CSVMappingModel::nameRole).toString(), QStringLiteral("<i>y</i>"));
    // No target was picked by hand: the header a&b was paired with the column of the same name.
    EXPECT_EQ(mapping->index(0, CSVMappingModel::targetColumn).data().toString(), ampersand);
    // Qt renders tags in a tooltip as rich text, so the comparison uses what shownToolTip()
    // returns instead of the raw role value.
    EXPECT_EQ(shownToolTip(mapping->index(0, 0).data(Qt::ToolTipRole).toString()), QStringLiteral("a&b"));
    // expectPlainLabels() would also pass on a sheet without labels, so a known text is looked for
    // first.
    EXPECT_TRUE(shows(*csv, QStringLiteral("Import CSV")));
    expectPlainLabels(*csv);

    // An error naming the file shows literally too.
    prompter.openAnswers.push_back(write(QStringLiteral("<i>bad.csv"), "\"open quote\n"));
    QTest::mouseClick(csv->fileButton(), Qt::LeftButton);
    // The spy still counts the first parse, so the second has ended once the count reaches 2. The
    // signal is expected for the unclosed quote too, with errorMessage() set.
    ASSERT_TRUE(eventually([&] { return parsed.count() > 1; }));
    EXPECT_EQ(csv->fileNameLabel()->text(), QStringLiteral("<i>bad.csv"));
    ASSERT_TRUE(csv->errorMessage().has_value());
    expectPlainLabels(*csv);

    auto import = present(std::make_unique<DatabaseImportSheet>(*vm));
    prompter.openAnswers.push_back(write(QStringLiteral("a&b <b>.sql"), "SELECT 1;"));
    QTest::mouseClick(import->fileButton(), Qt::LeftButton);
    // Read straight after the click with no wait, so the sheet has to set the name while handling
    // it. Only the file name is expected, without its folder.
    EXPECT_EQ(import->fileNameLabel()->text(), QStringLiteral("a&b <b>.sql"));
    expectPlainLabels(*import);
}

} // namespace
