#include "accessibility/BusProbe.h"
#include "views/transfer/TransferFixture.h"

#include "views/content/TableFilterSheet.h"
#include "views/query/QueryInsertExportTargetSheet.h"
#include "views/sidebar/CopyTableDataSidebarSheet.h"
#include "views/transfer/CSVMappingModel.h"
#include "views/transfer/TableCSVImportSheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <functional>

namespace {

using namespace TransferTesting;

const QString peopleSchema =
    QStringLiteral("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT UNIQUE, age INTEGER);"
                   "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT);");

TableFilterRule ruleOf(const QString &column, TableFilterOperator op)
{
    TableFilterRule rule;
    rule.column = column;
    rule.operator_ = op;
    return rule;
}

ColumnInfo columnOf(const QString &field, const QString &type)
{
    ColumnInfo column;
    column.field = field;
    column.type = type;
    return column;
}

// A choice that shows its current entry under a title of its own, on one of the sheets. A
// pop-up list's entries are chosen by toggling their selection, a menu's by pressing them.
enum class Sheet { csvImport, queryExport, copyData, filter };

struct Choice {
    const char *label;
    Sheet sheet;
    QString title;
    QString current;
    QString other;
    QString entryAction;
};

const QString toggle = QStringLiteral("Toggle");
const QString press = QStringLiteral("Press");

const Choice choices[] = {
    {"the import's duplicate rows", Sheet::csvImport, QStringLiteral("Duplicate Rows"),
     QStringLiteral("Abort on Duplicate"), QStringLiteral("Skip Duplicates"), toggle},
    {"the query export's target", Sheet::queryExport, QStringLiteral("Target Table"), QStringLiteral("people"),
     QStringLiteral("orders"), toggle},
    {"the copy's target", Sheet::copyData, QStringLiteral("Target Table"),
     QStringLiteral("Select a target table\u2026"), QStringLiteral("orders"), toggle},
    {"a filter rule's column", Sheet::filter, QStringLiteral("Column"), QStringLiteral("name"), QStringLiteral("age"),
     press},
    {"a filter rule's operator", Sheet::filter, QStringLiteral("Operator"), QStringLiteral("Contains"),
     QStringLiteral("Starts With"), press},
};

// The sheets' choices as a screen reader meets them: through Qt's bridge on the desktop
// accessibility bus, read and worked by another process.
class ChoicesOnTheBusTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        open(peopleSchema);
        WorkspaceTestAccess::setSelectedItem(*vm, std::nullopt);
    }

    // Shows the sheet holding `choice`; returns what the sheet took as chosen, read from its
    // model, not from the control.
    std::function<QString()> show(const Choice &choice)
    {
        if (choice.sheet == Sheet::csvImport) {
            const TableCSVImportSheet *shown = showImport("name,age\nbob,4\n");
            EXPECT_TRUE(shown->duplicatePicker()->isEnabled());
            return [shown] {
                switch (shown->options().duplicateHandling) {
                case CSVImportDuplicateHandling::abort:
                    return QStringLiteral("Abort on Duplicate");
                case CSVImportDuplicateHandling::skip:
                    return QStringLiteral("Skip Duplicates");
                default:
                    return QStringLiteral("another policy");
                }
            };
        }
        if (choice.sheet == Sheet::queryExport) {
            auto sheet = std::make_unique<QueryInsertExportTargetSheet>(
                *vm, QStringLiteral("main"), QStringList{QStringLiteral("people"), QStringLiteral("orders")});
            sheet->show();
            const QueryInsertExportTargetSheet *shown = sheet.get();
            m_sheet = std::move(sheet);
            return [shown] { return shown->selectedTable(); };
        }
        if (choice.sheet == Sheet::copyData) {
            auto sheet = std::make_unique<CopyTableDataSidebarSheet>(
                QStringLiteral("people"), QStringList{QStringLiteral("people_copy"), QStringLiteral("orders")});
            sheet->show();
            const CopyTableDataSidebarSheet *shown = sheet.get();
            m_sheet = std::move(sheet);
            return [shown] {
                return shown->selectedTarget().isEmpty() ? QStringLiteral("Select a target table\u2026")
                                                         : shown->selectedTarget();
            };
        }
        auto sheet = std::make_unique<TableFilterSheet>(
            SidebarItem{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table},
            QList<ColumnInfo>{columnOf(QStringLiteral("name"), QStringLiteral("TEXT")),
                              columnOf(QStringLiteral("age"), QStringLiteral("INTEGER"))},
            QList<TableFilterRule>{ruleOf(QStringLiteral("name"), TableFilterOperator::contains)},
            TableFilterJoinMode::and_, QList<SavedTableFilter>{}, TableFilterSheet::Callbacks{});
        sheet->show();
        const TableFilterSheet *shown = sheet.get();
        m_sheet = std::move(sheet);
        if (choice.title == QLatin1String("Column"))
            return [shown] { return shown->rules().value(0).column; };
        return [shown] {
            switch (shown->rules().value(0).operator_) {
            case TableFilterOperator::contains:
                return QStringLiteral("Contains");
            case TableFilterOperator::startsWith:
                return QStringLiteral("Starts With");
            default:
                return QStringLiteral("another operator");
            }
        };
    }

    // The CSV import sheet of the people table, with a file of `csv` chosen and read.
    TableCSVImportSheet *showImport(const QByteArray &csv)
    {
        auto sheet = present(std::make_unique<TableCSVImportSheet>(*vm, table(QStringLiteral("people"))));
        EXPECT_TRUE(eventually([&] { return !sheet->tableColumns().isEmpty(); }));
        prompter.openAnswers.push_back(write(QStringLiteral("people.csv"), csv));
        QSignalSpy parsed(sheet.get(), &TableCSVImportSheet::parseFinished);
        QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
        EXPECT_TRUE(eventually([&] { return parsed.count() > 0; }));
        TableCSVImportSheet *shown = sheet.get();
        m_sheet = std::move(sheet);
        return shown;
    }

    void TearDown() override
    {
        m_sheet.reset();
        TransferTest::TearDown();
    }

private:
    std::unique_ptr<QDialog> m_sheet;
};

// "Duplicate Rows, Abort on Duplicate": the title is the name, the current entry the value, as
// the combo box's text and as the one marked entry of its list.
TEST_F(ChoicesOnTheBusTest, EachChoiceReadsItsTitleAndItsCurrentEntry)
{
    for (const Choice &choice : choices) {
        SCOPED_TRACE(choice.label);
        const std::function<QString()> chosen = show(choice);
        ASSERT_EQ(chosen(), choice.current);
        const std::optional<BusReading> reading = readOnBus({choice.title, QStringLiteral("combo box")});
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->name, choice.title) << ::testing::PrintToString(*reading);
        EXPECT_EQ(reading->text, choice.current) << ::testing::PrintToString(*reading);
        EXPECT_TRUE(reading->entries.contains(choice.other)) << ::testing::PrintToString(*reading);
        EXPECT_EQ(reading->marked, QStringList{choice.current}) << ::testing::PrintToString(*reading);
    }
}

// A screen reader (or voice control) chooses another entry through the bus alone; the sheet
// takes it as if clicked, and the bus then tells the new entry.
TEST_F(ChoicesOnTheBusTest, AnEntryChosenOnTheBusReachesTheSheet)
{
    for (const Choice &choice : choices) {
        SCOPED_TRACE(choice.label);
        const std::function<QString()> chosen = show(choice);
        ASSERT_TRUE(runProbe({choice.title, QStringLiteral("combo box")},
                             {QStringLiteral("entry-action"), choice.other, choice.entryAction}));
        EXPECT_EQ(chosen(), choice.other);
        const std::optional<BusReading> reading = readOnBus({choice.title, QStringLiteral("combo box")});
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->text, choice.other) << ::testing::PrintToString(*reading);
        EXPECT_EQ(reading->marked, QStringList{choice.other}) << ::testing::PrintToString(*reading);
    }
}

// The choice's action opens its list on the bus as a click does, and answers at once: a reader
// waits for the answer, while an open menu runs until it closes. An entry of the open list is
// then chosen by the keyboard (a list) or pressed (a menu).
TEST_F(ChoicesOnTheBusTest, ItsActionOpensTheList)
{
    for (const Choice &choice : choices) {
        SCOPED_TRACE(choice.label);
        const std::function<QString()> chosen = show(choice);
        QStringList commands{QStringLiteral("action"), QStringLiteral("ShowMenu"), QStringLiteral("wait-state"),
                             QStringLiteral("expanded")};
        if (choice.entryAction == press)
            commands << QStringLiteral("entry-action") << choice.other << press;
        ASSERT_TRUE(runProbe({choice.title, QStringLiteral("combo box")}, commands));
        if (choice.entryAction == press) {
            EXPECT_EQ(chosen(), choice.other);
            continue;
        }
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        auto *list = popup->findChild<QAbstractItemView *>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentIndex().data().toString(), choice.current);
        // Browsing the open list chooses nothing yet; Return does.
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(chosen(), choice.current);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_NE(chosen(), choice.current);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The menu that maps a CSV column to a target column reaches the bus as it is in-process: named
// for the CSV column, the mapped target checked, and pressing an entry maps it.
TEST_F(ChoicesOnTheBusTest, TheImportTargetMenuIsNamedAndMarksTheMappedColumn)
{
    TableCSVImportSheet *sheet = showImport("name,email,age\nbob,b@x,3\n");
    QTableView *mapping = sheet->mappingView();
    mapping->setFocus();
    mapping->setCurrentIndex(mapping->model()->index(1, CSVMappingModel::targetColumn));
    QTest::keyClick(mapping, Qt::Key_F2);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    const BusNode menu{QString(), QString(), popup};
    const std::optional<BusReading> reading = readOnBus(menu);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->name, QStringLiteral("Target column for email")) << ::testing::PrintToString(*reading);
    EXPECT_EQ(reading->entries, (QStringList{QStringLiteral("Skip Column"), QStringLiteral("id"),
                                             QStringLiteral("name"), QStringLiteral("email"), QStringLiteral("age")}))
        << ::testing::PrintToString(*reading);
    EXPECT_EQ(reading->marked, QStringList{QStringLiteral("email")}) << ::testing::PrintToString(*reading);

    ASSERT_TRUE(runProbe(menu, {QStringLiteral("entry-action"), QStringLiteral("age"), press}));
    EXPECT_EQ(sheet->mappings().value(1), QStringLiteral("age"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
