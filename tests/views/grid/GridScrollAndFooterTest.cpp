/*
 * Exercises how the grid shares its horizontal offset with its owner, and how it lays out a footer
 * strip below the table. Scroll tests run a build or push and then compare the scroll bar, the
 * offset the owner holds and the list of values the grid wrote back. User scrolling and resets are
 * reported through the setter, while restoring an offset after new rows is silent. Because moving
 * the bar also writes to the owner, the tests prepare the bar first, then the owner's offset, then
 * clear the recorded writes.
 */
#include "GridFixture.h"

#include <QLabel>
#include <QScrollBar>

namespace {

// The owner's side of the horizontal scroll binding.
struct Binding {
    // Tests assign this directly to play the owner, which bypasses the setter and leaves the
    // recorded writes untouched.
    double x = 0;
    QList<double> writes;

    // Both lambdas capture this object's address, so the fixture must keep using the same Binding
    // after calling this; a copy would not see the grid's writes.
    NativeDataGrid::ScrollPositionBinding make()
    {
        return {[this] { return x; }, [this](double value) {
                    x = value;
                    writes.append(value);
                }};
    }
};

class GridScrollTest : public GridTest {
public:
    using GridTest::inputs;

    void SetUp() override
    {
        GridTest::SetUp();
        // Twenty wide columns and a hundred rows scroll both ways in a 600 x 300 grid.
        inputs.columns.clear();
        for (int c = 0; c < 20; ++c)
            inputs.columns.append(QStringLiteral("column %1").arg(c));
        inputs.rows.clear();
        for (int r = 0; r < 100; ++r)
            inputs.rows.append(QStringList(20, QString(30, u'w')));
        inputs.scrollPosition = binding.make();
    }

    void buildAndSettle()
    {
        build({600, 300});
        QCoreApplication::processEvents();
    }

    // Alters one cell per row and keeps the columns. Calling it twice in a row yields equal rows,
    // so a test that needs a change each time must edit something more.
    void replaceRows()
    {
        for (QStringList &row : inputs.rows)
            row[0] = QStringLiteral("other");
    }

    QScrollBar *horizontal() const { return table()->horizontalScrollBar(); }
    QScrollBar *vertical() const { return table()->verticalScrollBar(); }

    Binding binding;
};

TEST_F(GridScrollTest, StartsAtTheBindingsOffsetWithoutWritingIt)
{
    binding.x = 150;
    buildAndSettle();
    EXPECT_EQ(horizontal()->value(), 150);
    EXPECT_TRUE(binding.writes.isEmpty());
}

TEST_F(GridScrollTest, UserScrollingWritesTheHorizontalOffsetOnly)
{
    buildAndSettle();
    horizontal()->setValue(230);
    // The vertical bar moves too, so a single recorded write of 230 proves that vertical scrolling
    // adds none.
    vertical()->setValue(100);
    ASSERT_EQ(binding.writes.size(), 1);
    EXPECT_EQ(binding.writes.first(), 230);
    EXPECT_EQ(binding.x, 230);
}

TEST_F(GridScrollTest, OffsetIsRestoredWhenRowsOrNumbersChange)
{
    struct Case {
        const char *name;
        // The fixture is passed in because these lambdas capture nothing; this is also why the
        // fixture makes its inputs public.
        std::function<void(GridScrollTest &)> change;
        bool restores;
    };
    const Case cases[] = {
        {"same columns, new rows", [](GridScrollTest &t) { t.replaceRows(); }, true},
        {"same rows, new row-number offset", [](GridScrollTest &t) { t.inputs.rowNumberOffset += 100; }, true},
        {"only the sort direction", [](GridScrollTest &t) { t.inputs.sortAscending = !t.inputs.sortAscending; }, false},
    };
    buildAndSettle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Moving the bar may write 0 to the owner, so the offset is set afterwards. The bar then
        // stands at 0 and the owner at 320, and the push decides which wins: 320 for new rows, 0
        // for a mere change of sort direction.
        horizontal()->setValue(0);
        binding.x = 320;
        binding.writes.clear();
        c.change(*this);
        push();
        EXPECT_EQ(horizontal()->value(), c.restores ? 320 : 0);
        EXPECT_TRUE(binding.writes.isEmpty()) << "restoring is not reported back";
    }
}

TEST_F(GridScrollTest, RestoredOffsetIsClampedToTheScrollableWidth)
{
    struct Case {
        const char *name;
        double x;
        bool toRightEdge;
    };
    const Case cases[] = {{"beyond the right edge", 1e6, true}, {"negative", -50, false}};
    buildAndSettle();
    // With nothing to scroll, the maximum would be 0 and both cases would expect the same value.
    ASSERT_GT(horizontal()->maximum(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        horizontal()->setValue(100);
        binding.x = c.x;
        replaceRows();
        // The second pass finds the first column already replaced, so this cell makes the rows
        // differ again. Without it the push would carry equal rows and restore nothing.
        inputs.rows[0][1] = QString::number(c.x);
        push();
        EXPECT_EQ(horizontal()->value(), c.toRightEdge ? horizontal()->maximum() : 0);
    }
}

TEST_F(GridScrollTest, ChangedResetIDScrollsToTheTopLeftCorner)
{
    struct Case {
        const char *name;
        std::optional<QString> from;
        std::optional<QString> to;
        bool resets;
    };
    const Case cases[] = {
        {"absent to a text", std::nullopt, QStringLiteral("orders"), true},
        {"a text to the same text", QStringLiteral("orders"), QStringLiteral("orders"), false},
        {"a text to absent", QStringLiteral("orders"), std::nullopt, true},
        {"a text to another", QStringLiteral("orders"), QStringLiteral("items"), true},
        {"absent to absent", std::nullopt, std::nullopt, false},
    };
    buildAndSettle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inputs.scrollResetID = c.from;
        // Settles the starting ID first, so the second push differs in the ID alone. This push may
        // itself reset the position, so the bars are moved after it.
        push();
        horizontal()->setValue(200);
        vertical()->setValue(300);
        // Drops the write of 200 that moving the bar just caused, leaving the list to show what
        // the reset does.
        binding.writes.clear();
        inputs.scrollResetID = c.to;
        push();
        EXPECT_EQ(horizontal()->value(), c.resets ? 0 : 200);
        EXPECT_EQ(vertical()->value(), c.resets ? 0 : 300);
        // A reset is reported, unlike a restore: the owner's offset goes from 200 to 0 through one
        // write. Without a reset it keeps the 200 from the earlier scroll.
        ASSERT_EQ(binding.writes.size(), c.resets ? 1 : 0);
        if (c.resets) {
            EXPECT_EQ(binding.writes.first(), 0);
        }
        EXPECT_EQ(binding.x, c.resets ? 0 : 200);
    }
}

class GridFooterTest : public GridTest {};

TEST_F(GridFooterTest, StripShowsOnlyWithAFooterAndAHeight)
{
    struct Case {
        const char *name;
        bool withFooter;
        double height;
        bool shown;
    };
    const Case cases[] = {
        {"footer and height", true, 44, true},
        {"footer with height 0", true, 0, false},
        {"no footer with height 44", false, 44, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inputs.footer = c.withFooter ? new QLabel(QStringLiteral("10 rows")) : nullptr;
        inputs.footerHeight = c.height;
        build({600, 300});
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->footerHost()->isVisible(), c.shown);
        // A shown strip takes its height from the table, 300 - 44 = 256. A height without a footer
        // reserves nothing, so the table keeps 300.
        EXPECT_EQ(table()->height(), c.shown ? 300 - 44 : 300);
        if (c.shown) {
            EXPECT_EQ(grid->footerHost()->height(), 44);
        }
    }
}

TEST_F(GridFooterTest, ReplacedFooterIsHiddenAndCanComeBack)
{
    // These pointers turn null when the labels are destroyed, which lets the end of the test
    // observe ownership.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    QPointer<QLabel> second = new QLabel(QStringLiteral("second"));
    inputs.footer = first.data();
    inputs.footerHeight = 30;
    build();
    EXPECT_TRUE(first->isVisible());

    inputs.footer = second.data();
    push();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    inputs.footer = first.data();
    // Works only if the replaced label was hidden and kept alive, since the same object is handed
    // over again.
    push();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    grid.reset();
    EXPECT_TRUE(first.isNull()) << "the grid owns the footers it was given";
    EXPECT_TRUE(second.isNull());
}

} // namespace
