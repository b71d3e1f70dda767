#include "QuerySheetFixture.h"
#include "support/WorkspaceTestAccess.h"
#include "views/query/QueryInsertExportTargetSheet.h"
#include "views/query/QueryRowInspectorSheet.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using ViewModelTesting::table;
using ViewModelTesting::view;

class TargetSheetTest : public QuerySheetTest {};

// The picker starts on the sidebar's table when it is offered, else on the first table; it is
// never left on a view or a table of another database.
TEST_F(TargetSheetTest, preselectsTheSidebarTableWhenOffered)
{
    startWithItems();
    const QStringList tables = {QStringLiteral("items"), QStringLiteral("orders"), QStringLiteral("users")};
    const struct {
        const char *label;
        std::optional<SidebarItem> selected;
        QString expected;
    } cases[] = {
        {"sidebar table", table(QStringLiteral("orders")), QStringLiteral("orders")},
        {"nothing selected", std::nullopt, QStringLiteral("items")},
        {"a view", view(QStringLiteral("orders")), QStringLiteral("items")},
        {"another database", SidebarItem{QStringLiteral("aux"), QStringLiteral("users"), SidebarItem::Kind::table},
         QStringLiteral("items")},
        {"not offered", table(QStringLiteral("elsewhere")), QStringLiteral("items")},
    };
    for (const auto &c : cases) {
        WorkspaceTestAccess::setSelectedItem(*model, c.selected);
        QueryInsertExportTargetSheet sheet(*model, QStringLiteral("main"), tables);
        EXPECT_EQ(sheet.selectedTable(), c.expected) << c.label;
        EXPECT_TRUE(sheet.exportButton()->isEnabled()) << c.label;
    }
}

// "Export" reports the chosen table and closes; with no table to offer it stays disabled.
TEST_F(TargetSheetTest, exportReportsTheChosenTable)
{
    startWithItems();
    WorkspaceTestAccess::setSelectedItem(*model, std::nullopt);
    auto *sheet = new QueryInsertExportTargetSheet(*model, QStringLiteral("main"),
                                                   {QStringLiteral("items"), QStringLiteral("a&b")});
    prompter.presentSheet(sheet);
    EXPECT_EQ(sheet->subtitleLabel()->text(), QStringLiteral("Choose which table in main these rows should target."));
    QSignalSpy exported(sheet, &QueryInsertExportTargetSheet::exportRequested);
    sheet->tablePicker()->setCurrentIndex(2);
    press(sheet->tablePicker(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(exported.count(), 1);
    EXPECT_EQ(exported[0][0].toString(), QStringLiteral("a&b"));
    EXPECT_FALSE(sheet->isVisible());

    QueryInsertExportTargetSheet none(*model, QStringLiteral("main"), {});
    EXPECT_FALSE(none.exportButton()->isEnabled());
    EXPECT_EQ(none.selectedTable(), QString());
}

// On the accessibility bus the picker is "Target Table" with the chosen table as its value, and
// setting the value to a table's name chooses it.
TEST_F(TargetSheetTest, thePickerIsNamedAndChosenOnTheAccessibilityBus)
{
    startWithItems();
    WorkspaceTestAccess::setSelectedItem(*model, std::nullopt);
    QueryInsertExportTargetSheet sheet(*model, QStringLiteral("main"), {QStringLiteral("items"), QStringLiteral("users")});
    QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(sheet.tablePicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Target Table"));
    EXPECT_EQ(picker->text(QAccessible::Value), QStringLiteral("items"));
    picker->setText(QAccessible::Value, QStringLiteral("users"));
    EXPECT_EQ(sheet.selectedTable(), QStringLiteral("users"));
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Target Table"));
}

// Every column is labelled (an unnamed one "Column <n>") over its full value; missing values
// show empty boxes and surplus values are not shown.
TEST(QueryRowInspectorSheetTest, labelsEveryColumnOverItsFullValue)
{
    const QString longText = QStringLiteral("line one\n").repeated(500);
    QueryRowInspectorSheet sheet({QStringLiteral("id"), QStringLiteral("<i>note</i>"), QString(), QStringLiteral("extra")},
                                 {QStringLiteral("1"), longText, QStringLiteral("NULL")});
    QStringList labels;
    for (QLabel *label : sheet.fieldLabels()) {
        labels.append(label->text());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("id"), QStringLiteral("<i>note</i>"), QStringLiteral("Column 3"),
                                   QStringLiteral("extra")}));
    QStringList values;
    for (QPlainTextEdit *value : sheet.valueViews()) {
        values.append(value->toPlainText());
        EXPECT_TRUE(value->isReadOnly());
    }
    // SQL NULL shows as an empty box under a faint NULL.
    EXPECT_EQ(values, (QStringList{QStringLiteral("1"), longText, QString(), QString()}));

    QueryRowInspectorSheet surplus({QStringLiteral("a")}, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(surplus.valueViews().size(), 1);
}

// SQL NULL, the text NULL and the empty text read apart, on the screen and on the bus; without
// the cells' kinds the text "NULL" is taken for SQL NULL, as the grid draws it.
TEST(QueryRowInspectorSheetTest, tellsSqlNullTheTextNullAndEmptyTextApart)
{
    const QStringList columns{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList cells{QStringLiteral("NULL"), QStringLiteral("NULL"), QString()};
    struct Shown {
        QString text;
        QString placeholder;
        QString description;
    };
    const struct {
        const char *label;
        QByteArray kinds;
        QList<Shown> shown;
    } cases[] = {
        {"kinds known", "ntt", {{"", "NULL", "SQL NULL"}, {"NULL", "", ""}, {"", "", ""}}},
        {"no kinds", {}, {{"", "NULL", "SQL NULL"}, {"", "NULL", "SQL NULL"}, {"", "", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QueryRowInspectorSheet sheet(columns, cells, c.kinds);
        ASSERT_EQ(sheet.valueViews().size(), c.shown.size());
        for (qsizetype i = 0; i < c.shown.size(); ++i) {
            const QPlainTextEdit *value = sheet.valueViews().at(i);
            EXPECT_EQ(value->toPlainText(), c.shown.at(i).text) << i;
            EXPECT_EQ(value->placeholderText(), c.shown.at(i).placeholder) << i;
            EXPECT_EQ(value->accessibleDescription(), c.shown.at(i).description) << i;
        }
    }
}

} // namespace
