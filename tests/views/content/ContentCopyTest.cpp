#include "ContentViewFixture.h"

#include "viewmodel/RecordingClipboard.h"

namespace {

using namespace ContentViewTesting;

// Values the grid shows differently from how they are stored: quotes, a tab, a line break, a
// NULL, and a text longer than the page holds.
const QString copiedSchema = QStringLiteral(
    "CREATE TABLE copied(id INTEGER PRIMARY KEY, a TEXT, b TEXT);"
    "INSERT INTO copied VALUES (1, 'say \"hi\"', 'x' || char(9) || 'y');"
    "INSERT INTO copied VALUES (2, NULL, 'l1' || char(10) || 'l2');"
    "INSERT INTO copied VALUES (3, printf('%.*c', 40000, 'v'), 'z');");

class ContentCopyTest : public ContentViewTest {
protected:
    void SetUp() override
    {
        ContentViewTest::SetUp();
        open(copiedSchema);
        model->setClipboard(&clipboard);
        select(table("copied"));
        ASSERT_EQ(screen->state(), TableContentView::State::grid);
    }

    RecordingClipboard clipboard;
};

// A selection of cells is copied as the rectangle around it, each cell's whole stored value in
// its place; a cell the page does not hold is left out.
TEST_F(ContentCopyTest, SelectedCellsCopyAsTheirStoredValuesInARectangle)
{
    await(screen->copySelectedCells({{0, 1}, {1, 1}, {1, 2}, {2, 1}, {9, 1}}).future());
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("say \"hi\"\t\nNULL\tl1\nl2\n") + QString(40000, u'v')
                                          + QLatin1Char('\t'));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Copied 4 cells"));
}

} // namespace
