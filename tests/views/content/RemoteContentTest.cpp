/*
 * Works the table screen over a database reached through ssh, checking that paging, editing,
 * deleting, exporting and the row editor reach the right rows. Each test first calls openRemote,
 * which leaves a connected, idle model and a shown screen, then selects a table and acts through
 * the screen. The work finishes later, so a step waits for its result before the next one begins.
 * Outcomes are compared with SQL queries on the table, not with the screen alone.
 */
#include "ContentViewFixture.h"

#include "viewmodel/RemoteViewModelFixture.h"
#include "views/common/RowEditorSheet.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using namespace ContentViewTesting;

// The Content mode over a file opened through ssh on 127.0.0.1.
class RemoteContentTest : public RemoteServerTest<ContentViewTest> {
protected:
    // The page size of 25 is stored before connecting, and the screen is built only once the model
    // is connected and idle.
    void openRemote(const QString &schema)
    {
        start(QStringLiteral("remote.sqlite"), schema);
        storePageSize(25);
        await(model->connectTo(remoteConnection(file)).future(), 60000);
        ASSERT_TRUE(model->isConnected()) << error().toStdString();
        waitIdle();
        screen = std::make_unique<TableContentView>(model.get());
        screen->resize(900, 600);
        screen->show();
    }
};

TEST_F(RemoteContentTest, PagesEditsDeletesAndExportsAllRows)
{
    // Ids run from 1 to 30 with n equal to id, so pages of 25 leave ids 26 to 30 on the second.
    openRemote(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
                              "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 30)"
                              " INSERT INTO t SELECT i, 'row ' || i, i FROM c;"));
    select(table("t"));
    ASSERT_EQ(screen->state(), TableContentView::State::grid);

    screen->stepPage(1);
    ASSERT_TRUE(eventually([this] { return !screen->isPaging(); }, 60000));
    waitIdle();
    ASSERT_EQ(model->content().tableData()->page, 1);
    ASSERT_EQ(model->content().tableData()->rows.size(), 5);

    // Row 0 of the second page is id 26.
    screen->commitCellEdit(0, columnIndex(QStringLiteral("n")), QStringLiteral("260"));
    ASSERT_TRUE(eventually([this] { return column(QStringLiteral("SELECT n FROM t WHERE id = 26")).value(0) == "260"; },
                           60000))
        << error().toStdString();
    waitIdle();

    // Id 27 is asked about; id 26 goes behind the view's back meanwhile.
    prompter.questionAnswers = {QStringLiteral("Delete")};
    // With id 26 gone and the page read again, row 1 holds id 28, no longer 27. The delete must
    // therefore go by the row that was asked about, not by its position.
    prompter.whileAsking = [this] {
        SqliteFile::run(file, QStringLiteral("DELETE FROM t WHERE id = 26"));
        reloadPage(1);
    };
    screen->deleteRowRequest(1);
    ASSERT_TRUE(eventually([this] { return column(QStringLiteral("SELECT count(*) FROM t")).value(0) == "28"; }, 60000))
        << error().toStdString();
    waitIdle();
    // The count of 28 would also fit a wrong deletion; the ids show that 27 went and 28 stayed.
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM t WHERE id >= 26 ORDER BY id")),
              (QStringList{QStringLiteral("28"), QStringLiteral("29"), QStringLiteral("30")}));

    const QString out = path(QStringLiteral("all.csv"));
    prompter.saveAnswers = {out};
    await(screen->exportRows(QueryExportFormat::csv, TableContentView::TableExportScope::allRows).future(), 60000);
    waitIdle();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << prompter.questionTitles().join(',').toStdString();
    const QStringList lines = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
    // One header and 28 rows make 29 pieces, so the file ends without a line break, which would
    // add an empty piece.
    EXPECT_EQ(lines.size(), 29);
    EXPECT_EQ(lines.first(), QStringLiteral("\"id\",\"name\",\"n\""));
    EXPECT_EQ(model->transfer().tableExportProgress(), std::nullopt);
}

// The page reads 2,000 of the text's 5,003 characters through the helper; the row editor
// reads the rest before it opens, so a letter typed at its start keeps the whole text.
TEST_F(RemoteContentTest, TheRowEditorStartsFromAllOfALongText)
{
    // hex() turns 5,000 zero bytes into 10,000 digits, and each pair '00' becomes one x: 5,000
    // letters plus END make 5,003.
    openRemote(QStringLiteral("CREATE TABLE story(id INTEGER PRIMARY KEY, t TEXT, note TEXT);"
                              "INSERT INTO story VALUES (1, replace(hex(zeroblob(5000)), '00', 'x') || 'END', 'n');"));
    select(table("story"));
    ASSERT_TRUE(model->content().tableData()->isCut(0, 1));

    await(screen->openRowEditor(0).future(), 60000);
    RowEditorSheet *sheet = nullptr;
    ASSERT_TRUE(eventually([&] { return (sheet = prompter.lastSheet<RowEditorSheet>()) != nullptr; }, 60000))
        << error().toStdString();
    QWidget *field = sheet->fieldInput(QStringLiteral("t"));
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        EXPECT_EQ(line->text().size(), 5003);
        line->setCursorPosition(0);
        QTest::keyClicks(line, QStringLiteral("a"));
    } else if (auto *editor = qobject_cast<QPlainTextEdit *>(field)) {
        EXPECT_EQ(editor->toPlainText().size(), 5003);
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor, QStringLiteral("a"));
    } else {
        FAIL() << "no text field";
    }
    await(sheet->submit().future(), 60000);
    waitIdle();
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    // One letter more gives 5,004; the first two and last three characters show that it went in
    // front and the tail survived.
    EXPECT_EQ(rows(QStringLiteral("SELECT length(t), substr(t, 1, 2), substr(t, -3), note FROM story")),
              (Rows{{"5004", "ax", "END", "n"}}));
}

} // namespace
