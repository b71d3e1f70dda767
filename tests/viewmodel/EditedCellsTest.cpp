#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "models/CellEditorText.h"
#include "sql/ResultSource.h"
#include "support/ResultRowSave.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;
using Values = QMap<QString, QString>;

// v holds the text 'NULL', '', text that is not UTF-8 and text holding a NUL; w an SQL NULL in
// the first row; g is computed by the engine.
const QString editedCellsSchema = QStringLiteral(
    "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT, w TEXT, n INTEGER, g TEXT GENERATED ALWAYS AS (upper(w)) VIRTUAL);"
    "INSERT INTO t(id, v, w, n) VALUES (1, 'NULL', NULL, 5), (2, '', 'x', NULL), (3, CAST(X'FF41' AS TEXT), 'y', 1),"
    " (4, 'a' || char(0) || 'b', 'z', 2);"
    // Every UPDATE that runs leaves a line, so a write of the same value over itself shows too.
    "CREATE TABLE writes(id INTEGER);"
    "CREATE TRIGGER t_written AFTER UPDATE ON t BEGIN INSERT INTO writes VALUES (new.id); END;");
const QString editedCellsCheck = QStringLiteral("SELECT id, hex(v), typeof(v), quote(w), quote(n), quote(g) FROM t ORDER BY id");
const QStringList tColumns{"id", "v", "w", "n", "g"};

// What every editor of a cell does with it, on a local file and on one behind the helper:
// what it did not change stays as stored, SQL NULL, the text 'NULL' and '' apart; a text no
// field can show is never written over; a generated column is never written.
class EditedCellsTest : public LocalOrRemoteWorkspaceTest {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("edited.sqlite"));
        SqliteFile::run(file, editedCellsSchema);
        model = std::make_unique<AppViewModel>(&store);
        connectFully();
        await(model->selectItem(table(QStringLiteral("t"))).future());
        await(model->structure().ensureEditableMetadata(table(QStringLiteral("t"))).future());
        ASSERT_EQ(model->content().tableData()->rows.size(), 4);
        seeded = SqliteFile::rows(file, editedCellsCheck);
    }

    ContentModel::RowEditOrigin origin(int row) const { return *model->content().rowEditOrigin(row); }
    QString error() const { return model->errorMessage().value_or(QString()); }
    Rows stored() const { return SqliteFile::rows(file, editedCellsCheck); }
    Rows writes() const { return SqliteFile::rows(file, QStringLiteral("SELECT id FROM writes ORDER BY rowid")); }

    // Saves the row as the row editor hands it back: its starting values with `changes` put in.
    bool saveRow(int row, const Values &changes)
    {
        const ContentModel::RowEditOrigin from = origin(row);
        Values values = CellEditorText::rowValues(from.columns, from.row, from.kinds, model->structure().tableStructure());
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            values.insert(it.key(), it.value());
        const bool saved = await(model->content().updateTableRow(from, values).future()).ok();
        // The page read again, kinds and all, for the next save; a refusal's message stays.
        if (saved)
            await(model->selectItem(table(QStringLiteral("t"))).future());
        return saved;
    }

    bool editCell(int row, int column, const QString &value)
    {
        return await(model->content().updateTableCell(origin(row), column, value).future()).ok();
    }

    QueryResult runQuery(const QString &sql)
    {
        model->query().setSelectedQueryText(sql);
        await(model->query().runQuery().future());
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result.value_or(QueryResult());
    }

    // Saves result row `index` as the query's row editor hands it back.
    bool saveResultRow(const QueryResult &result, int index, const Values &changes)
    {
        return saveResultRowAsEditor(*model, result, index, changes);
    }

    Rows seeded;
};

TEST_P(EditedCellsTest, EditorsStartFromNullTheTextNullAndEmptyTextApart)
{
    const ContentModel::RowEditOrigin first = origin(0);
    EXPECT_EQ(CellEditorText::rowValues(first.columns, first.row, first.kinds, model->structure().tableStructure()),
              (Values{{"id", "1"}, {"v", "NULL"}, {"w", ""}, {"n", "5"}, {"g", ""}}));
    EXPECT_EQ(CellEditorText::nullFields(first.columns, first.row, first.kinds, model->structure().tableStructure()),
              (QSet<QString>{"w", "g"}));
    const ContentModel::RowEditOrigin second = origin(1);
    EXPECT_EQ(CellEditorText::nullFields(second.columns, second.row, second.kinds, model->structure().tableStructure()),
              (QSet<QString>{"n"}));
    EXPECT_FALSE(second.isNull(1));
}

TEST_P(EditedCellsTest, AnUntouchedRowSaveLeavesNullTheTextNullAndEmptyTextAsStored)
{
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(saveRow(row, {})) << error().toStdString();
        EXPECT_EQ(stored(), seeded);
    }
    // A cell editor left as it started writes nothing either.
    EXPECT_TRUE(editCell(0, 2, QString()));
    EXPECT_TRUE(editCell(1, 1, QString()));
    EXPECT_TRUE(editCell(0, 1, QStringLiteral("NULL")));
    EXPECT_EQ(stored(), seeded);
    EXPECT_EQ(writes(), Rows());

    // A change starts from the text 'NULL' itself and leaves the NULL beside it alone.
    EXPECT_TRUE(saveRow(0, {{"v", "NULLx"}})) << error().toStdString();
    Rows expected = seeded;
    expected[0][1] = QStringLiteral("4E554C4C78");
    EXPECT_EQ(stored(), expected);
}

TEST_P(EditedCellsTest, TextNoFieldCanShowIsNeverWrittenOver)
{
    struct Case {
        const char *name;
        int row;
        QString typed; // what an editor would hand over, built from the shown text
    };
    const Case cases[] = {
        {"bytes that are not UTF-8", 2, QString(QChar::ReplacementCharacter) + QStringLiteral("AZ")},
        {"a NUL", 3, QStringLiteral("aZ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(origin(c.row).isNotText(1));
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(editCell(c.row, 1, c.typed));
        EXPECT_EQ(error(), ContentModel::notTextMessage(QStringLiteral("v")));
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(saveRow(c.row, {{"v", c.typed}}));
        EXPECT_EQ(error(), ContentModel::notTextMessage(QStringLiteral("v")));
        EXPECT_EQ(stored(), seeded);
    }
    // The other fields of such a row are written, the text left as stored.
    EXPECT_TRUE(saveRow(2, {{"w", "q"}})) << error().toStdString();
    EXPECT_EQ(stored().at(2), (QStringList{"3", "FF41", "text", "'q'", "1", "'Q'"}));
}

TEST_P(EditedCellsTest, AGeneratedColumnIsNeverWritten)
{
    EXPECT_FALSE(editCell(0, 4, QStringLiteral("typed")));
    EXPECT_EQ(error(), ContentModel::generatedColumnMessage(QStringLiteral("g")));
    EXPECT_EQ(stored(), seeded);

    EXPECT_TRUE(saveRow(1, {{"w", "k"}, {"g", "typed"}})) << error().toStdString();
    EXPECT_EQ(stored().at(1), (QStringList{"2", "", "text", "'k'", "NULL", "'K'"}));

    EXPECT_TRUE(await(model->content().insertTableRow({{"w", "m"}, {"g", "typed"}}).future()).ok()) << error().toStdString();
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT w, g FROM t WHERE id = 5")), (Rows{{"m", "M"}}));
}

TEST_P(EditedCellsTest, AQueryResultEditKeepsWhatItDidNotChange)
{
    const QueryResult result = runQuery(QStringLiteral("SELECT * FROM t ORDER BY id"));
    ASSERT_EQ(result.rows.size(), 4) << error().toStdString();
    const std::optional<ResultSource> source = await(model->query().resultEdits().queryResultSource(result).future());
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(fields(model->query().resultEdits().editableResultColumns(result.columns, *source)),
              (QStringList{"id", "v", "w", "n"}));

    EXPECT_TRUE(saveResultRow(result, 0, {})) << error().toStdString();
    EXPECT_TRUE(saveResultRow(result, 1, {})) << error().toStdString();
    EXPECT_EQ(stored(), seeded);
    EXPECT_EQ(writes(), Rows());

    for (const int row : {2, 3}) {
        SCOPED_TRACE(row);
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(saveResultRow(result, row, {{"v", result.rows.at(row).at(1) + QStringLiteral("Z")}}));
        EXPECT_TRUE(error().startsWith(QStringLiteral("Cannot edit: the stored value of v is not the text shown")))
            << error().toStdString();
        EXPECT_EQ(stored(), seeded);
    }

    const QueryResult again = runQuery(QStringLiteral("SELECT * FROM t ORDER BY id"));
    EXPECT_TRUE(saveResultRow(again, 0, {{"v", "NULLx"}})) << error().toStdString();
    Rows expected = seeded;
    expected[0][1] = QStringLiteral("4E554C4C78");
    EXPECT_EQ(stored(), expected);
}

INSTANTIATE_TEST_SUITE_P(Connections, EditedCellsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
