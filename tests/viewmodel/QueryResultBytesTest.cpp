/*
 * Runs a query over texts that cannot all be shown exactly, then exports and copies its rows in
 * several formats. The fixture keeps two views of the same ten rows: the result as the model shows
 * it, and the stored values read straight from the file. Rows shown exactly must load back equal
 * to the stored ones. Rows shown changed must be refused by INSERT and by CSV export, while JSON
 * export and plain copies write them and count them. Each test runs once on a local file and once
 * through the remote helper.
 */
#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "RecordingClipboard.h"
#include "models/TindleError.h"
#include "sql/ExportWriter.h"
#include "support/EdgeTexts.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

QString fileText(const QString &path)
{
    // The marker text keeps a file that could not be opened apart from an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// A query result holds each text as it is shown: up to a NUL, with U+FFFD for bytes that are
// not UTF-8. Its INSERT export and copy write every other value as stored and refuse, naming the
// rows, to write one of these, on a local file and on one behind the helper.
class QueryResultBytesTest : public LocalOrRemoteWorkspaceTest {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("edges.sqlite"));
        SqliteFile::run(file, EdgeTexts::schema() + EdgeTexts::rows());
        model = std::make_unique<AppViewModel>(&store);
        connectFully();
        model->setClipboard(&clipboard);
        // The order by id ties the positions in the result to those in the stored rows, so one
        // index can be used for both.
        model->query().setSelectedQueryText(QStringLiteral("SELECT * FROM e ORDER BY id"));
        await(model->query().runQuery().future());
        // A failed query leaves no result, and value_or then gives an empty one. The size check
        // below stops the test with the model's error message before a row is indexed.
        result = model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result.value_or(QueryResult());
        ASSERT_EQ(result.rows.size(), 10) << model->errorMessage().value_or(QString()).toStdString();
        stored = SqliteFile::rows(file, EdgeTexts::storedRows());
    }

    // The result's rows at `indexes` (from 0) with their kinds.
    std::pair<QList<QStringList>, QList<QByteArray>> taken(const QList<int> &indexes) const
    {
        std::pair<QList<QStringList>, QList<QByteArray>> rows;
        // Rows and kinds are picked together so that they stay parallel. An index past the end of
        // cellKinds gives an empty entry, while rows.at needs a valid index.
        for (const int index : indexes) {
            rows.first.append(result.rows.at(index));
            rows.second.append(result.cellKinds.value(index));
        }
        return rows;
    }

    Outcome<> exportRows(const QList<int> &indexes, const QString &out)
    {
        const auto [rows, kinds] = taken(indexes);
        return await(model->transfer()
                         .exportQueryRows(result.columns, rows, QueryExportFormat::insertStatements,
                                          table(QStringLiteral("e")), out, kinds)
                         .future());
    }

    Outcome<> copyRows(const QList<int> &indexes)
    {
        const auto [rows, kinds] = taken(indexes);
        return await(model->copyRowsAsInsert(result.columns, rows, table(QStringLiteral("e")), kinds).future());
    }

    RecordingClipboard clipboard;
    QueryResult result;
    Rows stored;
};

TEST_P(QueryResultBytesTest, InsertOutputsWriteShownTextsAsStored)
{
    // These are the rows whose text is shown exactly. The other indexes, 3, 4, 7 and 8, are rows
    // 4, 5, 8 and 9 in the refusal tested next.
    const QList<int> exact{0, 1, 2, 5, 6, 9};
    Rows expected;
    for (const int index : exact)
        expected.append(stored.at(index));

    const QString out = path(QStringLiteral("exact.sql"));
    EXPECT_EQ(exportRows(exact, out), Outcome<>::done());
    // The script is judged by the rows it produces in another database, not by its wording, and
    // those must equal the stored values rather than the shown ones.
    EXPECT_EQ(EdgeTexts::loaded(path(QStringLiteral("exported.sqlite")), fileText(out)), expected);

    EXPECT_EQ(copyRows(exact), Outcome<>::done());
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(EdgeTexts::loaded(path(QStringLiteral("copied.sqlite")), clipboard.texts.last()), expected);
}

TEST_P(QueryResultBytesTest, InsertOutputsRefuseTextsTheResultShowsChanged)
{
    QList<int> all;
    for (int index = 0; index < 10; ++index)
        all.append(index);
    // The expected message comes from ExportWriter itself, so the assertion below pins how it
    // begins; without that, a wrong wording would match itself. Row numbers in it count from 1.
    const QString refusal = ExportWriter::shownInexactlyError({QStringLiteral("v")}, {4, 5, 8, 9}).description();
    ASSERT_TRUE(refusal.startsWith(QStringLiteral("Rows 4, 5, 8, 9 hold text in v"))) << refusal.toStdString();

    model->setStatusMessage(QStringLiteral("before"));
    const QString out = path(QStringLiteral("refused.sql"));
    EXPECT_EQ(exportRows(all, out), Outcome<>::failed(refusal));
    // One inexact row refuses the whole export, and not even a file with the six exact rows is
    // left.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(copyRows(all), Outcome<>::failed(refusal));
    // Rows are numbered within what was handed over, not within the full result: index 4 is row 5
    // above, but copied alone it is reported as row 1.
    EXPECT_EQ(copyRows({4}), Outcome<>::failed(ExportWriter::shownInexactlyError({QStringLiteral("v")}, {1}).description()));
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
}

// CSV promises the stored bytes, which the result does not carry: refused as INSERT is. JSON and
// the clipboard hold Unicode text only: they write what the result shows and say how many values
// that changed.
TEST_P(QueryResultBytesTest, TextOutputsRefuseOrCountTextsTheResultShowsChanged)
{
    QList<int> all;
    for (int index = 0; index < 10; ++index)
        all.append(index);
    const QList<QStringList> rows = taken(all).first;
    const QList<QByteArray> kinds = taken(all).second;
    // No target table is passed, since neither CSV nor JSON needs one.
    const auto exportAs = [&](QueryExportFormat format, const QString &out) {
        return await(model->transfer()
                         .exportQueryRows(result.columns, rows, format, std::nullopt, out, kinds)
                         .future());
    };
    const QString csv = path(QStringLiteral("refused.csv"));
    EXPECT_EQ(exportAs(QueryExportFormat::csv, csv),
              Outcome<>::failed(ExportWriter::shownInexactlyError({QStringLiteral("v")}, {4, 5, 8, 9}).description()));
    EXPECT_FALSE(QFile::exists(csv));

    EXPECT_EQ(exportAs(QueryExportFormat::json, path(QStringLiteral("counted.json"))), Outcome<>::done());
    // The count is of changed values: rows 4, 5, 8 and 9 have one each in column v, which makes 4.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Exported results to counted.json") + ExportWriter::notAsStoredNote(4));

    // Copying as CSV succeeds where exporting as CSV was refused, because the clipboard gets the
    // shown text and the status carries the count.
    model->copyRowsAsText(QueryExportFormat::csv, result.columns, rows, kinds, {});
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Copied 10 rows as CSV") + ExportWriter::notAsStoredNote(4));
    // The first three rows are all shown exactly, so the status has no note.
    model->copyRowsAsText(QueryExportFormat::json, result.columns, rows.mid(0, 3), kinds.mid(0, 3), {});
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Copied 3 rows as JSON"));
    // One text for each of the two copies; the exports before them put nothing on the clipboard.
    EXPECT_EQ(clipboard.texts.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Connections, QueryResultBytesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // The parameter is true for the run behind the helper, and the name
                             // makes that visible in the test list.
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
