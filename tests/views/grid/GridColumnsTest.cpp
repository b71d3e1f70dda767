/*
 * Checks the columns of the data grid: their estimated widths, titles with the sort arrow, row
 * numbers, the marking of NULL, and what an update reloads. Except for the width estimate, which
 * is called directly, a test sets inputs where it needs to, calls build() once and sends later
 * changes with push(). Section 0 of the model is the row number column, so data column n, counted
 * from 0, sits at section n + 1.
 */
#include "GridFixture.h"

#include <QHeaderView>
#include <QSignalSpy>

namespace {

QList<QStringList> column0Rows(const QStringList &texts)
{
    QList<QStringList> rows;
    for (const QString &text : texts)
        rows.append({text});
    return rows;
}

TEST(GridColumnWidth, EstimatesFromTitleAndFirst200Rows)
{
    const QString fifty(50, u'x');
    const QString sixty(60, u'x');
    // 200 short rows come first, so the long text is the first one past the part that is measured.
    QList<QStringList> longTextInRow201 = column0Rows(QStringList(200, QStringLiteral("ab")));
    longTextInRow201.append({sixty});

    struct Case {
        const char *name;
        QString title;
        int column;
        QList<QStringList> rows;
        double expected;
    };
    // The figures fit 8.5 per title character plus 24 and 7.5 per cell character plus 16, the
    // larger winning, capped at 400. So "ab" gives 17 + 24 = 41 and beats the cell's 31, and 50
    // letters give 375 + 16 = 391. In the short row case fifty stands in column 0, so column 1 has
    // only "abcd", 30 + 16 = 46. The last two cases hold 20 UTF-16 units each but 10 characters,
    // hence 75 + 16 = 91.
    const Case cases[] = {
        {"short title and cells", QStringLiteral("ab"), 0, column0Rows({QStringLiteral("xy")}), 41},
        {"no rows: the title alone", QStringLiteral("name"), 0, {}, 58},
        {"50 characters", QStringLiteral("a"), 0, column0Rows({QStringLiteral("x"), fifty}), 391},
        {"60 characters are capped", QStringLiteral("a"), 0, column0Rows({sixty}), 400},
        {"a long title is capped", QString(80, u't'), 0, {}, 400},
        {"row 201 does not count", QStringLiteral("ab"), 0, longTextInRow201, 41},
        {"a short row does not count for the missing column", QStringLiteral("ab"), 1,
         {{fifty}, {QStringLiteral("x"), QStringLiteral("abcd")}}, 46},
        {"combining marks count with their letter", QStringLiteral("a"), 0,
         column0Rows({QStringLiteral("e\u0301").repeated(10)}), 91},
        {"characters outside the basic plane count once", QStringLiteral("a"), 0,
         column0Rows({QStringLiteral("\U0001F600").repeated(10)}), 91},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(NativeDataGrid::initialColumnWidth(c.title, c.column, c.rows), c.expected);
    }
}

class GridColumnsTest : public GridTest {};

TEST_F(GridColumnsTest, ColumnsStartAtTheirEstimateButNoNarrowerThanTheMinimum)
{
    inputs.columns = {QStringLiteral("ab"), QStringLiteral("text"), QStringLiteral("wide")};
    inputs.rows = {{QStringLiteral("xy"), QString(50, u'x'), QString(60, u'x')}};
    build();
    QHeaderView *header = table()->horizontalHeader();
    ASSERT_EQ(model()->columnCount(), 4);
    EXPECT_EQ(header->sectionSize(0), 46);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    // The estimate for "ab" is 41 and is raised to 60, while the 60 letters in section 3 stop at
    // the cap of 400.
    EXPECT_EQ(header->sectionSize(1), 60);
    EXPECT_EQ(header->sectionSize(2), 391);
    EXPECT_EQ(header->sectionSize(3), 400);
    EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Interactive);
    header->resizeSection(2, 20); // as a user dragging the edge far to the left
    // The lower limit of 60 holds for the user's own resizing too.
    EXPECT_EQ(header->sectionSize(2), 60);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal, DataGridTableModel::ColumnIdentifierRole).toString(),
              QStringLiteral("_sqlitetindle_row_header"));
    // A data column is identified by its index from 0, not by its title, so section 2 gives 1.
    EXPECT_EQ(model()->headerData(2, Qt::Horizontal, DataGridTableModel::ColumnIdentifierRole).toString(),
              QStringLiteral("1"));
}

TEST_F(GridColumnsTest, NoColumnsLeavesOnlyTheRowNumberColumn)
{
    inputs.columns.clear();
    // Rows without cells still count and get their numbers.
    inputs.rows = {{}, {}};
    build();
    EXPECT_EQ(model()->columnCount(), 1);
    EXPECT_EQ(model()->data(model()->index(1, 0)).toString(), QStringLiteral("2"));
}

TEST_F(GridColumnsTest, RowsAreTwentyPixelsHighWithoutARowHeader)
{
    build();
    EXPECT_FALSE(table()->verticalHeader()->isVisible());
    EXPECT_EQ(table()->rowHeight(0), 20);
    EXPECT_EQ(table()->rowHeight(9), 20);
}

TEST_F(GridColumnsTest, TitlesShowTheSortDirectionOfTheSortColumnOnly)
{
    struct Case {
        const char *name;
        std::optional<QString> sortColumn;
        bool ascending;
        QStringList titles;
    };
    const Case cases[] = {
        {"ascending", QStringLiteral("name"), true, {"id", "name \u2191", "note"}},
        {"descending", QStringLiteral("name"), false, {"id", "name \u2193", "note"}},
        {"no sort column", std::nullopt, true, {"id", "name", "note"}},
        {"a column that is not shown", QStringLiteral("missing"), true, {"id", "name", "note"}},
        {"names compare exactly", QStringLiteral("Name"), false, {"id", "name", "note"}},
    };
    // Built once and then updated for each case, so an arrow left over from the case before would
    // show up.
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inputs.sortColumn = c.sortColumn;
        inputs.sortAscending = c.ascending;
        push();
        QStringList titles;
        for (int section = 1; section < model()->columnCount(); ++section)
            titles.append(model()->headerData(section, Qt::Horizontal).toString());
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(), QString());
    }
}

// What a new update reloads: the rows only when they differ, the columns (and their widths)
// only when the names differ.
TEST_F(GridColumnsTest, UpdatesReloadOnlyWhatChanged)
{
    inputs.sortColumn = QStringLiteral("id");
    build();
    // Made after build(), so the resets of the first fill are not counted.
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    QSignalSpy titles(model(), &QAbstractItemModel::headerDataChanged);
    QHeaderView *header = table()->horizontalHeader();
    header->resizeSection(2, 250); // the user widens "name"

    inputs.sortAscending = false;
    push();
    EXPECT_EQ(resets.count(), 0) << "a new sort direction alone reloads nothing";
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("id \u2193"));

    inputs.rows = QList<QStringList>(inputs.rows); // equal texts in a list of its own
    // detach() gives the list storage of its own, so equality has to be found by comparing the
    // texts, not by shared data.
    inputs.rows.detach();
    inputs.onCopyRow = {};
    inputs.footerHeight = 30;
    push();
    EXPECT_EQ(resets.count(), 0) << "equal rows, callbacks and footer reload nothing";

    // The 50 letters would be estimated at 391, yet section 2 keeps 250 because the column names
    // are the same.
    inputs.rows = {{QStringLiteral("1"), QString(50, u'x'), QStringLiteral("n")}};
    push();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(header->sectionSize(2), 250) << "a new page keeps the widths the user set";
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("id \u2193"));

    // The rows stay as they were; one changed name is enough to reset the model and measure the
    // widths anew, again from the 50 letters.
    inputs.columns = {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("note")};
    push();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(header->sectionSize(2), 391) << "new columns get new estimates";
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("id \u2193"));
}

TEST_F(GridColumnsTest, HeaderClickReportsTheDataColumnName)
{
    build();
    QHeaderView *header = table()->horizontalHeader();
    const auto clickSection = [&](int section) {
        // The middle of the section, away from the edges, where a press could start a resize.
        const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    };
    // The row number section is clicked second and must report nothing, so one name remains.
    clickSection(2);
    clickSection(0);
    EXPECT_EQ(calls.headerClicks, QStringList{QStringLiteral("name")});
    EXPECT_TRUE(grid->selectedRows().isEmpty()) << "a header click selects nothing";
}

TEST_F(GridColumnsTest, RowNumbersStartAtTheOffset)
{
    inputs.rowNumberOffset = 100;
    build();
    EXPECT_EQ(model()->data(model()->index(0, 0)).toString(), QStringLiteral("101"));
    EXPECT_EQ(model()->data(model()->index(9, 0)).toString(), QStringLiteral("110"));
    // Only the offset changes, with the same rows, and the numbers must still follow.
    inputs.rowNumberOffset = 200;
    push();
    EXPECT_EQ(model()->data(model()->index(0, 0)).toString(), QStringLiteral("201"));
}

TEST_F(GridColumnsTest, OnlyTheExactTextNullIsDrawnFaint)
{
    // No cell kinds are given, so the text itself decides, and lower-case null does not count.
    inputs.rows = {{QStringLiteral("NULL"), QStringLiteral("null"), QStringLiteral("plain")}};
    build();
    const QPalette palette = table()->palette();
    const auto foreground = [&](int column) { return model()->data(model()->index(0, column), Qt::ForegroundRole); };
    QColor faint = palette.color(QPalette::Text);
    // 30 percent of the text colour's own opacity; the row numbers use the placeholder colour
    // instead.
    faint.setAlphaF(faint.alphaF() * 0.3f);
    EXPECT_EQ(foreground(1).value<QColor>(), faint);
    EXPECT_FALSE(foreground(2).isValid()) << "lower-case null is an ordinary text";
    EXPECT_FALSE(foreground(3).isValid());
    EXPECT_EQ(foreground(0).value<QColor>(), palette.color(QPalette::PlaceholderText));
    EXPECT_EQ(model()->data(model()->index(0, 1)).toString(), QStringLiteral("NULL"));
}

// With the cells' kinds known, the text 'NULL' is an ordinary text, drawn and announced as
// such; only SQL NULL is the faint marker, which a screen reader hears described.
TEST_F(GridColumnsTest, OnlySqlNullIsTheNullMarker)
{
    inputs.rows = {{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("3")}};
    // One byte array per row with one letter per data column: here n marks the SQL NULL and t the
    // text that happens to read NULL.
    inputs.cellKinds = {QByteArray("nti")};
    build();
    const auto cell = [&](int column, int role) { return model()->data(model()->index(0, column), role); };
    EXPECT_TRUE(cell(1, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(cell(2, Qt::ForegroundRole).isValid()) << "the text NULL is ordinary text";
    EXPECT_FALSE(cell(3, Qt::ForegroundRole).isValid());
    EXPECT_EQ(cell(1, Qt::AccessibleTextRole).toString(), QStringLiteral("NULL"));
    EXPECT_EQ(cell(2, Qt::AccessibleTextRole).toString(), QStringLiteral("NULL"));
    EXPECT_EQ(cell(1, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("SQL NULL"));
    EXPECT_FALSE(cell(2, Qt::AccessibleDescriptionRole).isValid());

    // Kinds that change under the same texts are drawn at once.
    inputs.cellKinds = {QByteArray("tni")};
    // The texts are the same as before, so comparing rows alone would miss this change.
    push();
    EXPECT_FALSE(cell(1, Qt::ForegroundRole).isValid());
    EXPECT_TRUE(cell(2, Qt::ForegroundRole).isValid());
}

TEST_F(GridColumnsTest, CellsAndTitlesAreExposedToAccessibility)
{
    build();
    EXPECT_EQ(table()->accessibleName(), QStringLiteral("Data grid"));
    EXPECT_EQ(model()->data(model()->index(3, 2), Qt::AccessibleTextRole).toString(), QStringLiteral("name 3"));
    EXPECT_EQ(model()->headerData(3, Qt::Horizontal, Qt::AccessibleTextRole).toString(), QStringLiteral("note"));
    inputs.accessibleName = QStringLiteral("Query results");
    // A name set after build() has to replace the default one on the table that is already there.
    push();
    EXPECT_EQ(table()->accessibleName(), QStringLiteral("Query results"));
}

} // namespace
