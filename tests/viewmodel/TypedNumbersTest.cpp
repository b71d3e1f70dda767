/*
 * Edits a one-row SQLite table through the view model, then queries the file itself to see what
 * type and text were stored. The fixture connects a workspace to a fresh file, and freshOrigin
 * puts the row back before an edit, so no case sees what an earlier one wrote. freshResult builds
 * on it for edits that start from a query result. Both tests run once on a local file and once on
 * a remote one.
 */
#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "models/CellEditorText.h"
#include "support/ResultRowSave.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ViewModelTesting;
using Values = QMap<QString, QString>;

// A text typed over a number in a column without a declared type, through every editor that
// writes a table row, on a local file and on one behind the helper: it is stored as a number
// only when that number reads back as the very text typed, else as the text itself.
class TypedNumbersTest : public LocalOrRemoteWorkspaceTest {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("numbers.sqlite"));
        // Column v has no declared type, so SQLite keeps whatever type is bound to it; t has TEXT
        // affinity, which turns a bound number into text.
        SqliteFile::run(file, QStringLiteral("CREATE TABLE n(id INTEGER PRIMARY KEY, v, t TEXT);"
                                             "INSERT INTO n VALUES (1, 5, '5');"));
        model = std::make_unique<AppViewModel>(&store);
        connectFully();
    }

    // The row as stored before each edit, read again by the page.
    ContentModel::RowEditOrigin freshOrigin()
    {
        // This write goes straight to the file, behind the workspace's back, so the page has to be
        // loaded again before its row can serve as the origin of an edit.
        SqliteFile::run(file, QStringLiteral("UPDATE n SET v = 5, t = '5'"));
        await(model->selectItem(table(QStringLiteral("n"))).future());
        await(model->structure().ensureEditableMetadata(table(QStringLiteral("n"))).future());
        return *model->content().rowEditOrigin(0);
    }

    QueryResult freshResult()
    {
        // Called only for its effects: the row is reset before the query reads it.
        freshOrigin();
        model->query().setSelectedQueryText(QStringLiteral("SELECT * FROM n"));
        await(model->query().runQuery().future());
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result.value_or(QueryResult());
    }

    QString error() const { return model->errorMessage().value_or(QString()); }
};

TEST_P(TypedNumbersTest, ATypedNumberIsStoredAsANumberOnlyWhenItReadsBackAsTyped)
{
    struct Case {
        QString typed;
        Rows stored; // typeof(v), quote(v), hex(v)
    };
    // A number comes back as another text when it is too large for 64 bits (12345678901234567890),
    // overflows a double (1e999), has more digits than a double holds, or is written with leading
    // zeros or a plus sign. 1e+16 counts as read back although SQLite prints it as 1.0e+16, so the
    // comparison is not with SQLite's own rendering.
    const Case cases[] = {
        {"12", {{"integer", "12", "3132"}}},
        {"-9223372036854775808", {{"integer", "-9223372036854775808", "2D39323233333732303336383534373735383038"}}},
        {"2.5", {{"real", "2.5", "322E35"}}},
        {"1e+16", {{"real", "1.0e+16", "312E30652B3136"}}},
        {"12345678901234567890", {{"text", "'12345678901234567890'", "3132333435363738393031323334353637383930"}}},
        {"1e999", {{"text", "'1e999'", "3165393939"}}},
        {"0.10000000000000000001",
         {{"text", "'0.10000000000000000001'", "302E3130303030303030303030303030303030303031"}}},
        {"007", {{"text", "'007'", "303037"}}},
        {"+7", {{"text", "'+7'", "2B37"}}},
        {"inf", {{"text", "'inf'", "696E66"}}},
    };
    // hex() gives 3132 for the integer 12 and for the text '12' alike; typeof and quote tell them
    // apart.
    const QString check = QStringLiteral("SELECT typeof(v), quote(v), hex(v) FROM n");
    const std::pair<const char *, std::function<bool(const QString &)>> paths[] = {
        {"cell", [this](const QString &typed) {
             return await(model->content().updateTableCell(freshOrigin(), 1, typed).future()).ok();
         }},
        {"row editor", [this](const QString &typed) {
             const ContentModel::RowEditOrigin from = freshOrigin();
             // The row editor submits a text for the whole row, so the values start from the
             // stored row and only v is replaced.
             Values values = CellEditorText::rowValues(from.columns, from.row, from.kinds,
                                                       model->structure().tableStructure());
             values.insert(QStringLiteral("v"), typed);
             return await(model->content().updateTableRow(from, values).future()).ok();
         }},
        {"query result", [this](const QString &typed) {
             return saveResultRowAsEditor(*model, freshResult(), 0, {{"v", typed}});
         }},
    };
    for (const auto &[label, edit] : paths) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(label) + ", " + c.typed.toStdString());
            ASSERT_TRUE(edit(c.typed)) << error().toStdString();
            EXPECT_EQ(SqliteFile::rows(file, check), c.stored);
        }
    }
}

// A text column never takes a number from an edit, whatever it held.
TEST_P(TypedNumbersTest, ATextColumnKeepsTheDigitsTyped)
{
    // TEXT affinity would hide a number bound by mistake, as 12 would be stored as '12' all the
    // same. 007 shows the difference: as a number it would come back as '7'.
    for (const QString &typed : {QStringLiteral("007"), QStringLiteral("12")}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(await(model->content().updateTableCell(freshOrigin(), 2, typed).future()).ok())
            << error().toStdString();
        EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT typeof(t), quote(t) FROM n")),
                  (Rows{{"text", "'" + typed + "'"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, TypedNumbersTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
