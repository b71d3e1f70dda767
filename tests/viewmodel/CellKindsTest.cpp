#include "FileWorkspaceTest.h"
#include "RemoteViewModelFixture.h"
#include "models/UserDataStore.h"
#include "sql/ExportWriter.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "support/WorkspaceTestAccess.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

// A cell's text cannot tell SQL NULL from the text 'NULL', nor the number 3 from the text '3':
// pages and query results carry each cell's kind, read locally and through the helper program
// alike, and exports and edits write values by it. Every case runs on a local file and on a
// remote one.

namespace {

using KindRows = QList<QStringList>;

const QString kindsSchema = QStringLiteral("CREATE TABLE e(id INTEGER PRIMARY KEY, s TEXT, n TEXT, u);"
                                           "CREATE TABLE nums(id INTEGER PRIMARY KEY, v);");
// Storage classes and contents, as the engine quotes them back.
const QString kindsStored
    = QStringLiteral("SELECT id, typeof(s), quote(s), typeof(n), quote(n), typeof(u), quote(u) FROM e ORDER BY id");
const QString numsStored = QStringLiteral("SELECT id, typeof(v), quote(v) FROM nums ORDER BY id");

class CellKindsTest : public FileWorkspaceTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        file = path(QStringLiteral("kinds.sqlite"));
        SqliteFile::run(file, kindsSchema
                                  + QStringLiteral("INSERT INTO e VALUES (3, 'NULL', 'null', 'NULL'), (4, NULL, '5', 5),"
                                                   " (5, '', '2.5', 2.5), (6, 'b', 'y', X'0102');"
                                                   "INSERT INTO nums VALUES (1, 1), (2, 1.5), (3, '1'), (4, 1), (5, 1);"));
        model = std::make_unique<AppViewModel>(&store);
    }

    QueryResult runQuery(const QString &sql)
    {
        model->query().setSelectedQueryText(sql);
        await(model->query().runQuery().future());
        const std::optional<int> index = model->query().selectedQueryTabIndex();
        return index ? model->query().queryTabs().at(*index).result.value_or(QueryResult()) : QueryResult();
    }

    // The INSERT statements run on a fresh file of the same schema, read back.
    KindRows readBack(const QString &name, const QString &statements) const
    {
        const QString copy = path(name + QStringLiteral(".sqlite"));
        SqliteFile::run(copy, kindsSchema + statements);
        return SqliteFile::rows(copy, kindsStored);
    }

    // The page and the query result know each cell's kind, and their INSERT statements store
    // every value again as it was.
    void pagesAndResultsKnowEachCellsKind()
    {
        ASSERT_TRUE(connect());
        const SidebarItem e{QStringLiteral("main"), QStringLiteral("e"), SidebarItem::Kind::table};
        const QList<QByteArray> kinds{"ittt", "inti", "ittr", "ittb"};
        const KindRows stored = SqliteFile::rows(file, kindsStored);

        selectTable(QStringLiteral("e"));
        const TableData page = *model->content().tableData();
        EXPECT_EQ(page.cellKinds, kinds);
        EXPECT_EQ(readBack(QStringLiteral("page"),
                           renderExport(page.columns, page.rows, QueryExportFormat::insertStatements, e,
                                        page.cellKinds, page.inexactCells)),
                  stored);

        const QueryResult result = runQuery(QStringLiteral("SELECT * FROM e WHERE id < 6 ORDER BY id"));
        EXPECT_EQ(result.cellKinds, kinds.mid(0, 3));
        EXPECT_EQ(readBack(QStringLiteral("result"), renderExport(result.columns, result.rows,
                                                                  QueryExportFormat::insertStatements, e,
                                                                  result.cellKinds)),
                  stored.mid(0, 3));
        // A BLOB of a result is known by its size only: its INSERT is refused as before.
        const QueryResult blobs = runQuery(QStringLiteral("SELECT * FROM e WHERE id = 6"));
        EXPECT_EQ(blobs.cellKinds, kinds.mid(3));
        EXPECT_FALSE(await(model->copyRowsAsInsert(blobs.columns, blobs.rows, e, blobs.cellKinds).future()).ok());
    }

    // A number edited to a number stays a number in a column without type affinity: by the
    // inline cell edit, the row save and the edit of a query result alike.
    void editsOfNumbersStayNumbers()
    {
        ASSERT_TRUE(connect());
        selectTable(QStringLiteral("nums"));
        EXPECT_TRUE(await(model->content().updateTableCell(0, 1, QStringLiteral("2")).future()).ok()) << error().toStdString();
        EXPECT_TRUE(await(model->content().updateTableCell(1, 1, QStringLiteral("2.5")).future()).ok()) << error().toStdString();
        EXPECT_TRUE(await(model->content().updateTableCell(2, 1, QStringLiteral("2")).future()).ok()) << error().toStdString();
        // The page shows the write's kind without being read again.
        EXPECT_EQ(model->content().tableData()->cellKind(0, 1), CellKind::integer);
        EXPECT_EQ(model->content().tableData()->cellKind(1, 1), CellKind::real);
        EXPECT_EQ(model->content().tableData()->cellKind(2, 1), CellKind::text);

        selectTable(QStringLiteral("nums"));
        const ContentModel::RowEditOrigin origin = *model->content().rowEditOrigin(3);
        EXPECT_TRUE(await(model->content().updateTableRow(origin, {{"id", "4"}, {"v", "3"}}).future()).ok())
            << error().toStdString();

        const QueryResult result = runQuery(QStringLiteral("SELECT id, v FROM nums WHERE id = 5"));
        ASSERT_EQ(result.rows.size(), 1);
        EXPECT_TRUE(await(model->query()
                              .resultEdits()
                              .updateQueryResultRow(result, result.columns, result.rows.first(), {{"id", "5"}, {"v", "4"}})
                              .future())
                        .ok())
            << error().toStdString();

        EXPECT_EQ(SqliteFile::rows(file, numsStored),
                  (KindRows{{"1", "integer", "2"}, {"2", "real", "2.5"}, {"3", "text", "'2'"}, {"4", "integer", "3"},
                            {"5", "integer", "4"}}));
        EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id FROM nums WHERE v = 2")), KindRows{{"1"}});
    }

};

class RemoteCellKindsTest : public RemoteServerTest<CellKindsTest> {
protected:
    SavedConnection connection() override { return remoteConnection(file); }
};

} // namespace

TEST_F(CellKindsTest, PagesAndResultsKnowEachCellsKind) { pagesAndResultsKnowEachCellsKind(); }
TEST_F(CellKindsTest, EditsOfNumbersStayNumbers) { editsOfNumbersStayNumbers(); }

TEST_F(RemoteCellKindsTest, PagesAndResultsKnowEachCellsKind) { pagesAndResultsKnowEachCellsKind(); }
TEST_F(RemoteCellKindsTest, EditsOfNumbersStayNumbers) { editsOfNumbersStayNumbers(); }
