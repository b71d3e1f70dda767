/*
 * Checks how a query result is turned into what the result pane shows: sorted rows, one page of
 * them, a window of columns, one-line cell texts and the labels around them. Most tests build a
 * small result and a view state, pass both to refresh and look at the caches it returns. Others
 * call the helpers for page size, sorting, labels and pane state directly. The row limit tests
 * also go through QSettings, which they clear before and after each case.
 */
#include "viewmodel/QueryResultPipeline.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QSettings>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace QueryResultPipeline;
using Rows = QList<QStringList>;

// Every cell of row r holds the number r, so the first cell of a page tells which source row it
// starts with, and sorting by any column gives the same order.
QueryResult resultOf(int rowCount, int columnCount)
{
    QStringList columns;
    for (int c = 0; c < columnCount; ++c)
        columns.append(QStringLiteral("c%1").arg(c));
    Rows rows;
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        for (int c = 0; c < columnCount; ++c)
            row.append(QString::number(r));
        rows.append(row);
    }
    return QueryResult::rowsResult(columns, rows, 0.01);
}

// The expected sizes fit a budget of 20000 cells per page, divided by the visible columns and
// rounded down: 60 columns give 333 and 48 give 416. The result does not go below 25 rows, so 1000
// columns give 25 rather than 20, and a setting of 10 is raised to 25. With no columns the setting
// of 400 stands.
struct PageSizeCase {
    int setting;
    int visibleColumns;
    int expected;
};

class PageSizeTest : public ::testing::TestWithParam<PageSizeCase> {};

TEST_P(PageSizeTest, BoundsRowsAndCells)
{
    EXPECT_EQ(effectivePageSize(GetParam().setting, GetParam().visibleColumns), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageSizeTest,
                         ::testing::Values(PageSizeCase{100, 10, 100}, PageSizeCase{10, 10, 25},
                                           PageSizeCase{1000, 60, 333}, PageSizeCase{1000, 48, 416},
                                           PageSizeCase{1000, 100, 200}, PageSizeCase{1000, 1000, 25},
                                           PageSizeCase{100000, 1, 20000}, PageSizeCase{400, 0, 400}));

struct PageCase {
    const char *name;
    int rows;
    int storedPage;
    QString range;
    int pageCount;
    // Set when the stored page lies past the end; range and pageCount are then not looked at.
    std::optional<int> movePageTo;
};

void PrintTo(const PageCase &value, std::ostream *out)
{
    *out << value.name;
}

class PagingTest : public ::testing::TestWithParam<PageCase> {};

// 10 columns, the default page size setting of 100.
TEST_P(PagingTest, CutsThePageAndLabelsIt)
{
    const PageCase &c = GetParam();
    ViewState view;
    view.page = c.storedPage;
    const Caches caches = refresh(resultOf(c.rows, 10), view);
    // A page past the end is answered with the page to move to. 250 rows at 100 a page make pages
    // 0 to 2, so stored page 5 gives 2, and an empty result gives 0.
    EXPECT_EQ(caches.movePageTo, c.movePageTo);
    if (c.movePageTo)
        return;
    EXPECT_EQ(caches.pageSize, 100);
    // An empty result still counts as one page, with the label "Rows 0 - 0 of 0".
    const int pages = pageCount(caches.displayedRows.size(), caches.pageSize);
    EXPECT_EQ(pages, c.pageCount);
    EXPECT_EQ(rangeLabel(caches.displayedRows.size(), caches.pageSize, currentPage(c.storedPage, pages),
                         caches.pagedRows.size()),
              c.range);
    EXPECT_EQ(caches.pagedDisplayRows.size(), caches.pagedRows.size());
    if (!caches.pagedRows.isEmpty()) {
        // Pages count from 0, so page 1 has to start with the row holding 100.
        EXPECT_EQ(caches.pagedRows.first().first(), QString::number(c.storedPage * 100));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagingTest,
    ::testing::Values(PageCase{"Empty", 0, 0, QStringLiteral("Rows 0 - 0 of 0"), 1, std::nullopt},
                      PageCase{"First", 250, 0, QStringLiteral("Rows 1 - 100 of 250"), 3, std::nullopt},
                      PageCase{"Second", 250, 1, QStringLiteral("Rows 101 - 200 of 250"), 3, std::nullopt},
                      PageCase{"Last", 250, 2, QStringLiteral("Rows 201 - 250 of 250"), 3, std::nullopt},
                      PageCase{"BeyondTheLast", 250, 5, QString(), 0, 2},
                      PageCase{"BeyondAnEmptyResult", 0, 1, QString(), 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QueryResultPipelineTest, NoCachesWithoutRowsToShow)
{
    // No result, a failed one and one that only reports changed rows all lead to empty caches.
    for (const std::optional<QueryResult> &result :
         {std::optional<QueryResult>(), std::optional<QueryResult>(QueryResult::failure(QStringLiteral("bad"), 0)),
          std::optional<QueryResult>(QueryResult::changeResult(3, 0))}) {
        const Caches caches = refresh(result, ViewState{});
        EXPECT_TRUE(caches.displayedRows.isEmpty());
        EXPECT_TRUE(caches.pagedRows.isEmpty());
        EXPECT_TRUE(caches.pagedDisplayRows.isEmpty());
    }
}

TEST(QueryResultPipelineTest, WideResultsShowAColumnWindow)
{
    // 48 columns are still shown whole without a label; the 49th brings the window and the offer
    // to show all.
    EXPECT_EQ(columnWindowLabel(48, false), std::nullopt);
    EXPECT_EQ(columnWindowLabel(49, false), QStringLiteral("48 / 49 cols \u00b7 Show All"));
    EXPECT_EQ(columnWindowLabel(49, true), QStringLiteral("All 49 cols \u00b7 Compact"));

    ViewState view;
    // A large setting makes the cell budget decide the page size. It follows the visible columns,
    // not all 60: 416 rows in the window of 48, and 333 once every column is shown.
    view.pageSizeSetting = 1000;
    const QueryResult wide = resultOf(3, 60);
    EXPECT_EQ(refresh(wide, view).visibleColumns.size(), 48);
    EXPECT_EQ(refresh(wide, view).pagedDisplayRows.first().size(), 48);
    EXPECT_EQ(refresh(wide, view).pageSize, 416);
    view.showAllColumns = true;
    EXPECT_EQ(refresh(wide, view).visibleColumns.size(), 60);
    EXPECT_EQ(refresh(wide, view).pageSize, 333);
    // The unchanged rows keep every column for copies and exports.
    EXPECT_EQ(refresh(wide, ViewState{}).pagedRows.first().size(), 60);
}

TEST(QueryResultPipelineTest, SortsByTheNamedColumnOnly)
{
    // The two names differ only in case, so a lookup that ignored case would sort by the wrong
    // column. The middle row lacks its second cell.
    QueryResult result =
        QueryResult::rowsResult({QStringLiteral("n"), QStringLiteral("N")},
                                {{QStringLiteral("10"), QStringLiteral("b")}, {QStringLiteral("9")}, {QStringLiteral("2"), QStringLiteral("a")}},
                                0);
    // Numbers sort by value, giving 2, 9, 10; as plain text, 10 would come first.
    EXPECT_EQ(sortedRows(result, QStringLiteral("n"), true),
              Rows({{QStringLiteral("2"), QStringLiteral("a")}, {QStringLiteral("9")}, {QStringLiteral("10"), QStringLiteral("b")}}));
    // A short row sorts its missing cell as empty text, first.
    EXPECT_EQ(sortedRows(result, QStringLiteral("N"), true).first(), QStringList{QStringLiteral("9")});
    // A column that is not in the result leaves the order alone, as having no sort column does.
    EXPECT_EQ(sortedRows(result, QStringLiteral("missing"), true), result.rows);
    EXPECT_EQ(sortedRows(result, std::nullopt, true), result.rows);
}

// What the transform has always produced, read whole: the bounded one must show the same.
QString wholeDisplayText(const QString &cell)
{
    if (cell == QStringLiteral("NULL"))
        return cell;
    QString text = cell;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    // Only runs of two or more are replaced, so a single no-break space survives although the
    // Unicode option makes \s match it. A lone line break or tab has already become a space above.
    text.replace(QRegularExpression(QStringLiteral("\\s{2,}"), QRegularExpression::UseUnicodePropertiesOption),
                 QStringLiteral(" "));
    QList<qsizetype> ends;
    // Collects the end offset of each grapheme cluster, so a letter with its combining marks
    // counts once. The finder returns -1 after the last boundary, which ends the loop; empty text
    // yields no offsets and is returned unchanged below.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        ends.append(next);
    if (ends.size() <= 240)
        return text;
    // Entry 239 is the end of the 240th cluster, so the cut never splits a cluster or a surrogate
    // pair.
    return text.left(ends.at(239)) + QChar(0x2026);
}

struct DisplayCase {
    const char *name;
    QString cell;
    QString expected; // empty: compare with the whole transform
};

void PrintTo(const DisplayCase &value, std::ostream *out)
{
    *out << value.name;
}

QString repeated(const QString &unit, int times)
{
    return unit.repeated(times);
}

class DisplayTextTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTest, ShowsOneBoundedLine)
{
    const DisplayCase &c = GetParam();
    // Short cases state their result, while long or intricate ones leave it empty and are compared
    // with the unbounded transform above.
    const QString expected = c.expected.isEmpty() ? wholeDisplayText(c.cell) : c.expected;
    EXPECT_EQ(displayText(c.cell), expected);
}

// Limits are counted in clusters after white space is collapsed. In WhiteSpaceAtTheCut, 239
// letters and one collapsed space make 240, so the y after them is cut and an ellipsis added. In
// LongWhiteSpace, 400000 characters shrink to one space, so "end" must still appear although it
// lies far into the cell. In LongMarks, the first letter and its 5000 marks are a single cluster.
INSTANTIATE_TEST_SUITE_P(
    Cells, DisplayTextTest,
    ::testing::Values(
        DisplayCase{"CrLf", QStringLiteral("one\r\ntwo"), QStringLiteral("one two")},
        DisplayCase{"TwoTabs", QStringLiteral("a\t\tb"), QStringLiteral("a b")},
        DisplayCase{"LoneBreaks", QStringLiteral("a\rb\nc\td"), QStringLiteral("a b c d")},
        DisplayCase{"SpacesAroundABreak", QStringLiteral("a \r\n b"), QStringLiteral("a b")},
        DisplayCase{"NoBreakSpaceAlone", QStringLiteral("1\u00a0000"), QStringLiteral("1\u00a0000")},
        DisplayCase{"Null", QStringLiteral("NULL"), QStringLiteral("NULL")},
        DisplayCase{"Exactly240", repeated(QStringLiteral("x"), 240), repeated(QStringLiteral("x"), 240)},
        DisplayCase{"Of241", repeated(QStringLiteral("x"), 241), repeated(QStringLiteral("x"), 240) + QChar(0x2026)},
        DisplayCase{"CombiningMarksCountOnce", repeated(QStringLiteral("e\u0301"), 241),
                    repeated(QStringLiteral("e\u0301"), 240) + QChar(0x2026)},
        DisplayCase{"MarksExactly240", repeated(QStringLiteral("e\u0301\u0302"), 240),
                    repeated(QStringLiteral("e\u0301\u0302"), 240)},
        DisplayCase{"Emoji", repeated(QStringLiteral("\U0001F600"), 300),
                    repeated(QStringLiteral("\U0001F600"), 240) + QChar(0x2026)},
        DisplayCase{"WhiteSpaceAtTheCut", repeated(QStringLiteral("x"), 239) + QStringLiteral(" \r\n\t y") + repeated(QStringLiteral("z"), 100), QString()},
        DisplayCase{"LongLines", repeated(QStringLiteral("ab  \r\ncd\t"), 60000), QString()},
        DisplayCase{"LongWhiteSpace", repeated(QStringLiteral(" \n"), 200000) + QStringLiteral("end"), QStringLiteral(" end")},
        DisplayCase{"LongMarks", QStringLiteral("a") + repeated(QStringLiteral("\u0301"), 5000) + repeated(QStringLiteral("b"), 300), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QueryResultPipelineTest, FootBarTexts)
{
    // Seconds are shown as rounded milliseconds: 12.5 becomes 13 and 0.4 becomes 0. Longer times
    // stay in milliseconds.
    EXPECT_EQ(elapsedLabel(0.0125), QStringLiteral("13 ms"));
    EXPECT_EQ(elapsedLabel(0.0004), QStringLiteral("0 ms"));
    EXPECT_EQ(elapsedLabel(1.5), QStringLiteral("1500 ms"));

    QueryResult result = resultOf(999, 1);
    EXPECT_FALSE(limitNotice(result));
    // With 999 rows under a limit of 1000 the result is complete, so the notice only mentions the
    // limit. The row appended below reaches the limit, which means more may exist, and the full
    // run is offered.
    result.autoAppliedLimit = 1000;
    ASSERT_TRUE(limitNotice(result));
    EXPECT_EQ(limitNotice(result)->text, QStringLiteral("Auto LIMIT 1000 applied"));
    EXPECT_FALSE(limitNotice(result)->offersRunFull);
    result.rows.append(QStringList{QStringLiteral("x")});
    EXPECT_EQ(limitNotice(result)->text, QStringLiteral("Showing first 1000 rows"));
    EXPECT_TRUE(limitNotice(result)->offersRunFull);
}

// A selection is positions in one page of one ordering: whatever shows other rows at those
// positions must change the scope, so the pane clears the selection.
TEST(QueryResultPipelineTest, SelectionScopeChangesWithWhatThePositionsName)
{
    const QueryResult result = resultOf(250, 3);
    ViewState view;
    view.sortColumn = QStringLiteral("c0");
    // Refreshes for each state, so the scope is always computed from caches that belong to the
    // view passed with it.
    const auto scope = [&](const QueryResult &r, const ViewState &v) { return selectionScope(r, v, refresh(r, v)); };
    const QString shown = scope(result, view);
    EXPECT_EQ(scope(result, view), shown);

    ViewState otherPage = view;
    otherPage.page = 1;
    ViewState descending = view;
    descending.sortAscending = false;
    ViewState unsorted = view;
    unsorted.sortColumn.reset();
    ViewState otherSort = view;
    // Columns c0 and c1 hold equal values, so the rows shown stay the same here; the scope still
    // has to differ because the sort column does.
    otherSort.sortColumn = QStringLiteral("c1");
    ViewState biggerPages = view;
    biggerPages.pageSizeSetting = 200;
    for (const ViewState &changed : {otherPage, descending, unsorted, otherSort, biggerPages})
        EXPECT_NE(scope(result, changed), shown);
    QueryResult rerun = result;
    // A rerun can bring other rows under the same view, so a new refreshID alone must change the
    // scope.
    rerun.refreshID = QUuid::createUuid();
    EXPECT_NE(scope(rerun, view), shown);
}

TEST(QueryResultPipelineTest, PaneStateFollowsTheQueryRunOnly)
{
    const QueryResult rows = resultOf(0, 1);
    const QueryResult failed = QueryResult::failure(QStringLiteral("no such table: x"), 0);
    const QueryResult change = QueryResult::changeResult(3, 0);
    // Running wins over any result already there. A result with columns but no rows still shows as
    // rows; empty is only for having no result at all.
    const struct {
        bool running;
        std::optional<QueryResult> result;
        PaneState expected;
    } cases[] = {
        {true, rows, PaneState::running}, {true, std::nullopt, PaneState::running},
        {false, rows, PaneState::rows},   {false, failed, PaneState::error},
        {false, change, PaneState::summary}, {false, std::nullopt, PaneState::empty},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paneState(c.running, c.result), c.expected);
}

// The label is the limit in effect for a stored preference: unset and 0 both fall back to 1000, 20
// is raised to 50, and 200000 is lowered to 100000.
struct LimitCase {
    const char *name;
    std::optional<int> stored;
    QString label;
};

void PrintTo(const LimitCase &value, std::ostream *out)
{
    *out << value.name;
}

class RowLimitTest : public ::testing::TestWithParam<LimitCase> {
protected:
    // QSettings outlives a test, so a limit stored by one case would otherwise reach the next, and
    // the Unset case needs the key to be absent.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

TEST_P(RowLimitTest, LabelsTheAppDefault)
{
    if (GetParam().stored)
        QSettings().setValue(QStringLiteral("preferences.querySafetyLimit"), *GetParam().stored);
    const QString n = GetParam().label;
    EXPECT_EQ(rowLimitDescription(std::nullopt), QStringLiteral("LIMIT ") + n);
    EXPECT_EQ(rowLimitDescription(QuerySafetyMode::automatic()), QStringLiteral("LIMIT ") + n);
    EXPECT_EQ(appDefaultLimitItemTitle(), QStringLiteral("Use App Default (") + n + QStringLiteral(")"));
    // A custom limit is shown as given: 20 stays 20 here, although the same number stored as the
    // app default is raised to 50.
    EXPECT_EQ(rowLimitDescription(QuerySafetyMode::custom(20)), QStringLiteral("LIMIT 20"));
    EXPECT_EQ(rowLimitDescription(QuerySafetyMode::unlimited()), QStringLiteral("No LIMIT"));
}

INSTANTIATE_TEST_SUITE_P(Settings, RowLimitTest,
                         ::testing::Values(LimitCase{"Unset", std::nullopt, QStringLiteral("1000")},
                                           LimitCase{"Zero", 0, QStringLiteral("1000")},
                                           LimitCase{"Twenty", 20, QStringLiteral("50")},
                                           LimitCase{"Huge", 200000, QStringLiteral("100000")}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
