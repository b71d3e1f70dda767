/*
 * Checks which state the content screen takes for a given selection, page, loading flag and error,
 * and what that state puts on screen. Some tests write these inputs straight into the view model,
 * let the event queue run and then read the widgets. Others select a table, page or click Try
 * Again, and wait for a real load from the SQLite file. Each test starts from a freshly opened
 * database with the schema below and nothing selected, so a test must set up its own selection
 * before it expects anything but the selection prompt.
 */
#include "ContentViewFixture.h"

#include "views/WithoutIconTheme.h"
#include "views/common/BusyIndicator.h"
#include "support/WorkspaceTestAccess.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace ContentViewTesting;

// Each object serves a state: items has two rows for the grid, empty_items has columns but no rows
// for the empty grid, and the view brings out the wording that differs from a table's.
const QString statesSchema = QStringLiteral(
    "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO items VALUES (1, 'one'), (2, 'two');"
    "CREATE TABLE empty_items(a TEXT, b TEXT);"
    "CREATE VIEW item_names AS SELECT name FROM items;");

class ContentStatesTest : public ContentViewTest {
protected:
    void SetUp() override { open(statesSchema); }
};

// Builds a page in memory that passes for a complete table, its exact total being the number of
// rows given.
TableData pageOf(QStringList columns, QList<QStringList> rows)
{
    TableData page;
    page.columns = std::move(columns);
    page.rows = std::move(rows);
    // Counted from the page, because the parameter has already been moved from.
    page.totalRows = page.rows.size();
    page.totalRowsExact = true;
    return page;
}

TEST_F(ContentStatesTest, ShowsOneStatePerSituation)
{
    using State = TableContentView::State;
    // An unset page, item or error differs from an empty one: a page without rows still gives the
    // empty grid. Title and message are compared only outside the loading and grid states, so
    // those cases leave them blank.
    struct Case {
        const char *name;
        std::optional<SidebarItem> item;
        std::optional<TableData> page;
        bool loading;
        std::optional<QString> error;
        State state;
        QString title;
        QString message;
    };
    const TableData rows = pageOf({QStringLiteral("id")}, {{QStringLiteral("1")}});
    const TableData noRows = pageOf({QStringLiteral("id")}, {});
    // Markup in a message from the database must show as the text it is.
    const QString markup = QStringLiteral("<b>no such table</b> & more");
    // The cases fix the order of precedence. A page wins over both an error and a running load;
    // without a page, loading wins over an error, and an error wins over the prompt to open the
    // item.
    const Case cases[] = {
        {"loading, whatever else holds", table("items"), std::nullopt, true, markup, State::loading, {}, {}},
        {"nothing selected", std::nullopt, std::nullopt, false, std::nullopt, State::noSelection, QString(),
         QStringLiteral("Select a table from the sidebar")},
        {"failed table", table("items"), std::nullopt, false, markup, State::loadFailure,
         QStringLiteral("Unable to Load Data"), markup},
        {"failed view", view("item_names"), std::nullopt, false, markup, State::loadFailure,
         QStringLiteral("Unable to Open View"), markup},
        {"table not loaded", table("items"), std::nullopt, false, std::nullopt, State::openPrompt,
         QStringLiteral("Open This Table"), QStringLiteral("Load the current table to inspect its rows.")},
        {"view not loaded", view("item_names"), std::nullopt, false, std::nullopt, State::openPrompt,
         QStringLiteral("Open This View"), QStringLiteral("Load the current view to inspect its rows.")},
        {"page with rows despite an error", table("items"), rows, false, markup, State::grid, {}, {}},
        {"page without rows while loading", table("items"), noRows, true, std::nullopt, State::emptyGrid, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All four inputs are written on every pass, so nothing carries over from the case before.
        WorkspaceTestAccess::setSelectedItem(*model, c.item);
        model->content().setTableData(c.page);
        WorkspaceTestAccess::setIsLoading(*model, c.loading);
        model->setErrorMessage(c.error);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->state(), c.state);
        // True for the states that replace the grid with an icon and text.
        const bool stateArea = c.state != State::grid && c.state != State::emptyGrid;
        EXPECT_EQ(screen->footer()->isVisibleTo(screen.get()), true);
        EXPECT_EQ(screen->tryAgainButton()->isVisibleTo(screen.get()), c.state == State::loadFailure);
        EXPECT_EQ(screen->emptyOverlay()->isVisibleTo(screen.get()), c.state == State::emptyGrid);
        // The pill belongs to pages with rows only.
        EXPECT_FALSE(screen->loadingPill()->isVisibleTo(screen.get()));
        if (stateArea && c.state != State::loading) {
            EXPECT_EQ(screen->stateTitle()->text(), c.title);
            EXPECT_EQ(screen->stateMessage()->text(), c.message);
            // The label returns the same string whether or not it renders markup, so only the
            // format proves that the tags show as text.
            EXPECT_EQ(screen->stateMessage()->textFormat(), Qt::PlainText);
        }
    }
    // The last case leaves the loading flag set with no load behind it, and TearDown waits for
    // that flag to clear.
    WorkspaceTestAccess::setIsLoading(*model, false);
}

// On a desktop without an icon theme the states and the footer's icon buttons still show their
// symbols, and the busy indicators turn.
class ContentWithoutIconThemeTest : public ContentStatesTest {
protected:
    // A member is constructed together with the fixture, and SetUp, which builds the screen, runs
    // only after that.
    WithoutIconTheme bare; // made before the screen, whose icons are looked up as it is built
};

TEST_F(ContentWithoutIconThemeTest, StatesAndIconButtonsShowTheirSymbols)
{
    const auto *stateIcon = screen->findChild<QLabel *>(QStringLiteral("stateIcon"));
    ASSERT_NE(stateIcon, nullptr);
    struct Case {
        const char *name;
        std::optional<SidebarItem> item;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, std::nullopt},
        {"failed table", table("items"), QStringLiteral("disk I/O error")},
        {"table not loaded", table("items"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceTestAccess::setSelectedItem(*model, c.item);
        // A page left in place would bring up the grid instead of the state whose icon is checked.
        model->content().setTableData(std::nullopt);
        model->setErrorMessage(c.error);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stateIcon->isVisibleTo(screen.get()));
        EXPECT_TRUE(hasInk(stateIcon->pixmap()));
    }
    model->setErrorMessage(std::nullopt);

    select(table("items"));
    for (const QToolButton *button : screen->footer()->findChildren<QToolButton *>()) {
        // A button with a text stays readable without its icon, so only visible buttons without
        // one are examined.
        if (!button->isVisibleTo(screen.get()) || !button->text().isEmpty())
            continue;
        SCOPED_TRACE(button->accessibleName().toStdString());
        // The fixed ratio of 1.0 keeps the check independent of the display's scale.
        EXPECT_TRUE(hasInk(button->icon().pixmap(QSize(16, 16), 1.0)));
    }
}

// A failed load shows its symbol in red on a rounded badge tinted red; the other states keep
// their small grey symbol.
TEST_F(ContentStatesTest, ALoadFailureShowsARedBadge)
{
    const auto *stateIcon = screen->findChild<QLabel *>(QStringLiteral("stateIcon"));
    ASSERT_NE(stateIcon, nullptr);
    // Kept to show at the end that the failure changes the picture only, not what assistive tools
    // are told.
    const QString nameBefore = stateIcon->accessibleName();
    const QString descriptionBefore = stateIcon->accessibleDescription();
    WorkspaceTestAccess::setSelectedItem(*model, table("items"));
    model->setErrorMessage(QStringLiteral("no such table: gone"));
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->state(), TableContentView::State::loadFailure);
    const QPixmap badge = stateIcon->pixmap();
    ASSERT_EQ(badge.deviceIndependentSize().toSize(), QSize(72, 72));
    const QImage image = badge.toImage();
    const qreal ratio = badge.devicePixelRatio();
    // Takes logical coordinates and reads the matching image pixel: at a ratio of 2, the point
    // (36, 2) reads pixel (72, 4).
    const auto at = [&image, ratio](qreal x, qreal y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    // The corner is cut round; the edge between corners is the faint red tint.
    EXPECT_EQ(at(1, 1).alpha(), 0);
    const QColor tint = at(36, 2);
    EXPECT_NEAR(tint.alphaF(), 0.1, 0.02);
    EXPECT_GT(tint.red(), tint.green() + 100);
    // The glyph, 28 across at the centre, is drawn in opaque red.
    bool redGlyph = false;
    // A 28 wide glyph centred in 72 starts at (72 - 28) / 2 = 22 and ends before 50. The scan
    // stops at the first matching pixel.
    for (int y = 22; y < 50 && !redGlyph; ++y) {
        for (int x = 22; x < 50 && !redGlyph; ++x) {
            const QColor ink = at(x, y);
            // The alpha limit keeps the background out: a tint of about 0.1 has an alpha near 26
            // of 255, far below 200.
            redGlyph = ink.alpha() > 200 && ink.red() > 200 && ink.green() < 120;
        }
    }
    EXPECT_TRUE(redGlyph);
    EXPECT_EQ(stateIcon->accessibleName(), nameBefore);
    EXPECT_EQ(stateIcon->accessibleDescription(), descriptionBefore);

    // The table is still selected and no page was loaded, so without the error the screen falls
    // back to the open prompt and its smaller icon.
    model->setErrorMessage(std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->state(), TableContentView::State::openPrompt);
    EXPECT_EQ(stateIcon->pixmap().deviceIndependentSize().toSize(), QSize(40, 40));
}

// The error is only written into the model while the table in the file is intact, so the retry can
// succeed and bring its two rows.
TEST_F(ContentStatesTest, TryAgainLoadsTheFailedItemAndTheGridTakesOver)
{
    WorkspaceTestAccess::setSelectedItem(*model, table("items"));
    model->setErrorMessage(QStringLiteral("disk I/O error"));
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->state(), TableContentView::State::loadFailure);
    screen->tryAgainButton()->click();
    ASSERT_TRUE(eventually([this] { return screen->state() == TableContentView::State::grid; }));
    EXPECT_EQ(model->content().tableData()->rows.size(), 2);
}

TEST_F(ContentStatesTest, EmptyTableGridShowsStructureColumnsAndKeepsSorting)
{
    select(table("empty_items"));
    ASSERT_EQ(screen->state(), TableContentView::State::emptyGrid);
    EXPECT_EQ(screen->gridColumns(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Mouse events must pass through the overlay to the grid beneath it.
    EXPECT_TRUE(screen->emptyOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // With no rows to reorder, the sort shows only in the column the model remembers.
    screen->sortByColumn(QStringLiteral("b"));
    waitIdle();
    EXPECT_EQ(model->content().tableSortColumn(), QStringLiteral("b"));
}

TEST_F(ContentStatesTest, PagingShowsThePillOverTheRows)
{
    select(table("items"));
    {
        // The gate lives for this block only: the checks run while the page step is still loading,
        // and the waiting starts after the gate is gone.
        WorkerGate gate(serviceOf(*model));
        screen->stepPage(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen->showsLoadingOverlay());
        EXPECT_TRUE(screen->loadingPill()->isVisibleTo(screen.get()));
        EXPECT_TRUE(screen->loadingPill()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The pill's indicator turns whatever the style draws for a busy bar.
        const auto *turning = screen->loadingPill()->findChild<BusyIndicator *>();
        ASSERT_NE(turning, nullptr);
        EXPECT_TRUE(turning->isTurning());
    }
    waitIdle();
    // The screen's own paging flag is awaited as well, since the pill is the screen's and the
    // model may be idle first.
    ASSERT_TRUE(eventually([this] { return !screen->isPaging(); }));
    EXPECT_FALSE(screen->loadingPill()->isVisibleTo(screen.get()));
}

TEST_F(ContentStatesTest, ResetKeysNameItemPageColumnsFilterAndSort)
{
    TableData page = pageOf({QStringLiteral("a"), QStringLiteral("b")}, {});
    page.sortAscending = false;
    // Read between the colons: no item, page 0, columns a|b, no filter, no sort column,
    // descending. The key of an empty grid has the word empty in place of the page number.
    EXPECT_EQ(screen->gridResetKey(page), QStringLiteral(":0:a|b:::false"));
    EXPECT_EQ(screen->emptyGridResetKey({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral(":empty:a|b::true"));
    WorkspaceTestAccess::setSelectedItem(*model, table("items"));
    page.page = 2;
    page.sortColumn = QStringLiteral("b");
    page.sortAscending = true;
    // The same fields filled in: the item with its schema, page 2, the columns, a filter still
    // blank, sort column b, ascending.
    EXPECT_EQ(screen->gridResetKey(page), QStringLiteral("main.items:2:a|b::b:true"));
}

} // namespace
