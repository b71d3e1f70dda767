/*
 * Exports and copies a table of edge-case texts from the Content mode and compares the result with
 * what the database stores. INSERT output is run into a new database and read back, while CSV is
 * compared byte for byte. SetUp connects, loads the table's page and reads the expected rows, and
 * both tests measure every output against those. Each test runs once on a local file and once over
 * the remote connection.
 */
#include "ContentViewFixture.h"

#include "viewmodel/RecordingClipboard.h"
#include "sql/ExportWriter.h"
#include "support/EdgeTexts.h"
#include "viewmodel/RemoteViewModelFixture.h"

#include <QFile>

namespace {

using namespace ContentViewTesting;

// A file that was never written yields a marker text, so a failed export shows up as a mismatch in
// the comparison.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Every INSERT output of the Content mode, of a local file and of one behind the helper, loads
// into the same schema as the very values stored.
class ExactInsertOutputsTest : public RemoteServerTest<ContentViewTest>, public ::testing::WithParamInterface<bool> {
protected:
    // Repeats the steps of open() because that one connects locally only, while here the parameter
    // picks the connection.
    void SetUp() override
    {
        RemoteServerTest<ContentViewTest>::SetUp();
        start(QStringLiteral("exact.sqlite"), EdgeTexts::schema() + EdgeTexts::rows());
        // A page of 25 holds all ten rows, so exporting the page and exporting the table must give
        // the same result.
        storePageSize(25);
        if (GetParam()) {
            await(model->connectTo(remoteConnection(file)).future(), 60000);
            ASSERT_TRUE(model->isConnected()) << error().toStdString();
        } else {
            connectFully();
        }
        waitIdle();
        screen = std::make_unique<TableContentView>(model.get());
        screen->resize(900, 600);
        screen->show();
        select(table("e"));
        ASSERT_EQ(pageRows().size(), 10);
        // The page holds only part of this text, so an output built from the page alone would lose
        // the rest.
        ASSERT_TRUE(model->content().tableData()->isCut(5, 1));
        // Read with a query rather than from the page, whose value in row 5 is cut.
        stored = rows(EdgeTexts::storedRows());
        ASSERT_EQ(stored.size(), 10);
    }

    // The rows the statements store in a new file of the same schema.
    Rows loaded(const QString &name, const QString &statements) const
    {
        return EdgeTexts::loaded(path(name + QStringLiteral(".sqlite")), statements);
    }

    // The save answer must be in place before the export starts, because the export asks for its
    // path while it runs.
    QString exported(TableContentView::TableExportScope scope, const QString &name)
    {
        const QString out = path(name + QStringLiteral(".sql"));
        prompter.saveAnswers = {out};
        await(screen->exportRows(QueryExportFormat::insertStatements, scope).future(), 60000);
        waitIdle();
        return fileText(out);
    }

    // Indexed like the page's rows. Column 0 is the id and column 2 the text's bytes in hex.
    Rows stored;
};

TEST_P(ExactInsertOutputsTest, EveryInsertOutputLoadsAsStored)
{
    EXPECT_EQ(loaded(QStringLiteral("page"), exported(TableContentView::TableExportScope::currentPage, "page")), stored);
    EXPECT_EQ(loaded(QStringLiteral("all"), exported(TableContentView::TableExportScope::allRows, "all")), stored);
    // Row 5 is the one cut on the page, so the selection covers that case too.
    screen->selectionChanged({0, 5, 7, 8});
    EXPECT_EQ(loaded(QStringLiteral("picked"), exported(TableContentView::TableExportScope::selectedRows, "picked")),
              (Rows{stored.at(0), stored.at(5), stored.at(7), stored.at(8)}));
    // None of the three exports may have stopped to ask something.
    EXPECT_TRUE(prompter.questions.isEmpty()) << prompter.questionTitles().join(',').toStdString();

    RecordingClipboard clipboard;
    model->setClipboard(&clipboard);
    QList<int> all;
    for (int row = 0; row < 10; ++row)
        all.append(row);
    await(screen->copyPageRowsAsInsert(all).future(), 60000);
    // Ten rows arrive on the clipboard as one text, not one per row.
    ASSERT_EQ(clipboard.texts.size(), 1) << error().toStdString();
    EXPECT_EQ(loaded(QStringLiteral("copied"), clipboard.texts.last()), stored);
    for (const int row : {0, 7, 8}) {
        SCOPED_TRACE(row);
        await(screen->copyPageRowsAsInsert({row}).future(), 60000);
        EXPECT_EQ(loaded(QStringLiteral("copied%1").arg(row), clipboard.texts.last()), Rows{stored.at(row)});
    }
}

// CSV writes each text's stored bytes, a NUL and bytes that are not UTF-8 included, in every
// export; the clipboard holds Unicode text only, so a copy says how many values it changed.
TEST_P(ExactInsertOutputsTest, CSVWritesStoredBytesAndCopiesCountWhatTheyChange)
{
    // Built as bytes, since a string could not carry invalid UTF-8. In row 3 the hex 610062
    // becomes a, NUL, b between quotes. Quotes inside a text are not doubled, so the helper fits
    // only texts without any.
    const auto expectedCSV = [this](const QList<int> &indexes) {
        QByteArray csv = "\"id\",\"v\"";
        for (const int index : indexes)
            csv += "\n\"" + stored.at(index).at(0).toUtf8() + "\",\"" + QByteArray::fromHex(stored.at(index).at(2).toLatin1())
                + "\"";
        return csv;
    };
    // Returns the raw bytes, unlike fileText, whose decoding would replace those that are not
    // UTF-8.
    const auto exportedBytes = [this](TableContentView::TableExportScope scope, const QString &name) {
        const QString out = path(name + QStringLiteral(".csv"));
        prompter.saveAnswers = {out};
        await(screen->exportRows(QueryExportFormat::csv, scope).future(), 60000);
        waitIdle();
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    QList<int> all;
    for (int row = 0; row < 10; ++row)
        all.append(row);
    EXPECT_EQ(exportedBytes(TableContentView::TableExportScope::currentPage, "page"), expectedCSV(all));
    EXPECT_EQ(exportedBytes(TableContentView::TableExportScope::allRows, "all"), expectedCSV(all));
    screen->selectionChanged({3, 4, 7, 8});
    EXPECT_EQ(exportedBytes(TableContentView::TableExportScope::selectedRows, "picked"), expectedCSV({3, 4, 7, 8}));

    RecordingClipboard clipboard;
    model->setClipboard(&clipboard);
    // Rows 4 and 8 hold invalid UTF-8 and are counted in the note. A NUl is valid Unicode, so row
    // 3 adds nothing to the count.
    const struct {
        const char *name;
        QList<int> rows;
        QueryExportFormat format;
        QString status;
    } copies[] = {
        {"CSV of exact texts, a NUL kept", {0, 3, 7}, QueryExportFormat::csv, "Copied 3 rows as CSV"},
        {"CSV with bytes that are not UTF-8", {4, 8}, QueryExportFormat::csv,
         "Copied 2 rows as CSV" + ExportWriter::notAsStoredNote(2)},
        {"JSON of one such text", {8}, QueryExportFormat::json, "Copied row as JSON" + ExportWriter::notAsStoredNote(1)},
        {"JSON of a NUL", {3}, QueryExportFormat::json, "Copied row as JSON"},
    };
    for (const auto &copy : copies) {
        SCOPED_TRACE(copy.name);
        const qsizetype before = clipboard.texts.size();
        await(model->content().copyPageRowsAsText(copy.rows, copy.format).future(), 60000);
        ASSERT_EQ(clipboard.texts.size(), before + 1) << error().toStdString();
        EXPECT_EQ(model->statusMessage(), copy.status);
    }
    // This and the next check rely on the order above: the first copy is the exact CSV, the last
    // the JSON of row 3, where the NUL appears as an escape.
    EXPECT_EQ(clipboard.texts.first().toUtf8(), expectedCSV({0, 3, 7}));
    EXPECT_TRUE(clipboard.texts.last().contains(QStringLiteral("\"a\\u0000b\""))) << clipboard.texts.last().toStdString();
}

// The parameter chooses the connection, false for local and true for remote, and the name
// generator puts that word at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Connections, ExactInsertOutputsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
