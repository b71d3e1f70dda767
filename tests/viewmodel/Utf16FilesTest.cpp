/*
 * Checks reading and editing of texts in SQLite files encoded as UTF-16, little or big endian,
 * each opened locally and remotely. SetUp seeds four rows: plain ASCII, text beyond ASCII, text
 * with a NUL inside, and one of 3,000 letters. The edit tests take a row from runQuery, save it as
 * the result editor would, and compare the bytes in the file through stored and bytesOf. The last
 * test reads the same rows through the table page instead.
 */
#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "support/ResultRowSave.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace ViewModelTesting;
using Values = QMap<QString, QString>;

// A file whose text is stored as UTF-16, of either byte order, opened locally or through the
// helper: edits of a query result compare what the file holds in its own encoding.
class Utf16FilesTest : public RemoteServerTest<>, public ::testing::WithParamInterface<std::tuple<bool, const char *>> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("utf16.sqlite"));
        // The encoding has to be set before the first table is created, since SQLite fixes it from
        // then on. In row 4, hex(zeroblob(1500)) gives 3,000 zeros, each replaced by one letter.
        SqliteFile::run(file, QStringLiteral("PRAGMA encoding = '%1';"
                                             "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT, n INTEGER);"
                                             "INSERT INTO t VALUES (1, 'abc', 5), (2, '\u00e9\u20ac\U0001F600', 6),"
                                             " (3, 'a' || char(0) || 'b', 7),"
                                             " (4, replace(hex(zeroblob(1500)), '0', '\u00e9'), 8);")
                                  .arg(QLatin1String(std::get<1>(GetParam()))));
        // SQLite ignores an encoding it cannot apply without an error, so it is read back here;
        // otherwise the tests could pass on a UTF-8 file.
        ASSERT_EQ(SqliteFile::rows(file, QStringLiteral("PRAGMA encoding")),
                  (Rows{{QLatin1String(std::get<1>(GetParam()))}}));
        model = std::make_unique<AppViewModel>(&store);
        SavedConnection connection = remoteConnection(file);
        if (!std::get<0>(GetParam())) {
            connection = SavedConnection();
            connection.filePath = file;
        }
        await(model->connectTo(connection).future());
        ASSERT_TRUE(model->isConnected()) << error().toStdString();
    }

    void TearDown() override { dropWorkspace(model); }

    QString error() const { return model->errorMessage().value_or(QString()); }

    QueryResult runQuery(const QString &sql)
    {
        model->query().setSelectedQueryText(sql);
        await(model->query().runQuery().future());
        // A tab without a result yields an empty QueryResult, which callers catch by checking for
        // four rows.
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result.value_or(QueryResult());
    }

    // The stored bytes of each row, in the file's encoding, beside its number.
    Rows stored() const { return SqliteFile::rows(file, QStringLiteral("SELECT hex(v), n FROM t ORDER BY id")); }
    // The bytes `text` is stored as in this file. The statement reads a table, so the engine
    // knows the file's encoding before it casts.
    QString bytesOf(const QString &text) const
    {
        // The text is pasted between single quotes, so it must not contain one. For "abcZ" the
        // answer is 6100620063005A00 in a little-endian file and 006100620063005A in a big-endian
        // one.
        return SqliteFile::rows(file, QStringLiteral("SELECT hex(CAST('%1' AS BLOB)) FROM t LIMIT 1").arg(text))
            .value(0)
            .value(0);
    }

    QString file;
    // Declared before the model, which is given its address: members are destroyed in reverse
    // order, so the store outlives the model.
    UserDataStore store;
    std::unique_ptr<AppViewModel> model;
};

TEST_P(Utf16FilesTest, QueryResultEditsOfShownTextAreWrittenExactly)
{
    struct Case {
        const char *name;
        int row;
        Values changes;
        QString v; // the text v then holds
        QString n;
    };
    // The last character lies beyond the 16-bit range and takes a surrogate pair, so the three
    // characters fill eight bytes.
    const QString nonAscii = QStringLiteral("\u00e9\u20ac\U0001F600");
    // Order matters: the third case changes only n and expects v to hold the text the second case
    // wrote to the same row.
    const Case cases[] = {
        {"ASCII text", 0, {{"v", "abcZ"}}, QStringLiteral("abcZ"), QStringLiteral("5")},
        {"text beyond ASCII", 1, {{"v", nonAscii + QStringLiteral("\u00fc")}}, nonAscii + QStringLiteral("\u00fc"),
         QStringLiteral("6")},
        {"another column beside the text", 1, {{"n", "9"}}, nonAscii + QStringLiteral("\u00fc"), QStringLiteral("9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->setErrorMessage(std::nullopt);
        // Queried again for every case, so that an edit starts from what the previous one stored.
        const QueryResult result = runQuery(QStringLiteral("SELECT * FROM t ORDER BY id"));
        ASSERT_EQ(result.rows.size(), 4) << error().toStdString();
        EXPECT_TRUE(saveResultRowAsEditor(*model, result, c.row, c.changes)) << error().toStdString();
        EXPECT_EQ(stored().at(c.row), (QStringList{bytesOf(c.v), c.n}));
    }
}

TEST_P(Utf16FilesTest, AStoredTextUnlikeTheShownOneIsStillRefused)
{
    const Rows seeded = stored();
    const QueryResult result = runQuery(QStringLiteral("SELECT * FROM t ORDER BY id"));
    ASSERT_EQ(result.rows.size(), 4) << error().toStdString();
    // The stored text is 'a', NUL, 'b', but the result shows only the part before the NUL. Saving
    // "aZ" over it would drop the rest without the user having seen it, hence the refusal.
    ASSERT_EQ(result.rows.at(2).at(1), QStringLiteral("a"));
    EXPECT_FALSE(saveResultRowAsEditor(*model, result, 2, {{"v", "aZ"}}));
    EXPECT_TRUE(error().startsWith(QStringLiteral("Cannot edit: the stored value of v is not the text shown")))
        << error().toStdString();
    EXPECT_EQ(stored(), seeded);
}

// The page reads a bounded start of each text through its bytes in the file's encoding, and a
// text cut there is read whole when asked for.
TEST_P(Utf16FilesTest, ThePageShowsTextsAsStoredAndReadsCutOnesWhole)
{
    await(model->selectItem(table(QStringLiteral("t"))).future());
    const std::optional<TableData> page = model->content().tableData();
    ASSERT_TRUE(page.has_value()) << error().toStdString();
    ASSERT_EQ(page->rows.size(), 4);
    const QString letters(3000, QChar(0x00e9));
    EXPECT_EQ(page->rows.at(0).at(1), QStringLiteral("abc"));
    EXPECT_EQ(page->rows.at(1).at(1), QStringLiteral("\u00e9\u20ac\U0001F600"));
    EXPECT_EQ(page->rows.at(2).at(1), QStringLiteral("a"));
    // The page holds the first 2,000 of the 3,000 letters and marks the cell as cut.
    EXPECT_EQ(page->rows.at(3).at(1), letters.left(2000));
    EXPECT_FALSE(page->inexactCells.at(0).contains(1));
    EXPECT_FALSE(page->inexactCells.at(1).contains(1));
    EXPECT_TRUE(page->isCut(3, 1));
    // Cells are given as row and column. One cut and one complete cell are asked for, out of page
    // order, and the texts must come back in the order asked.
    const Outcome<QStringList> whole = await(model->content().wholePageCellTexts({{3, 1}, {1, 1}}).future());
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    EXPECT_EQ(whole.value, (QStringList{letters, QStringLiteral("\u00e9\u20ac\U0001F600")}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, Utf16FilesTest,
                         ::testing::Combine(::testing::Values(false, true), ::testing::Values("UTF-16le", "UTF-16be")),
                         [](const ::testing::TestParamInfo<std::tuple<bool, const char *>> &info) {
                             // Test names may not contain the hyphen of "UTF-16le", so the four
                             // runs are named LocalLe, LocalBe, RemoteLe and RemoteBe.
                             std::string name = std::get<0>(info.param) ? "Remote" : "Local";
                             return name + (std::string(std::get<1>(info.param)) == "UTF-16le" ? "Le" : "Be");
                         });

} // namespace
