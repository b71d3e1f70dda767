/*
 * Drives a connected view model against a small SQLite file and checks the pages, status and error
 * texts, selection state and console lines that come out. Operations return tasks that run on the
 * service's worker, so a test awaits their futures and then reads the model. Where timing matters,
 * a WorkerGate holds the worker while further operations are queued, which makes overlaps and
 * half-finished loads repeatable. Work that no returned task covers is awaited by polling, or by
 * passing an empty job through the worker and then processing events.
 */
#include "ConnectedViewModelFixture.h"
#include "models/SettingsService.h"
#include "viewmodel/QueryResultPipeline.h"
#include "support/WorkspaceTestAccess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ViewModelTesting;

// Spins the event loop until `condition` holds; the deadline only guards against a hang.
void waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    // Throwing ends the test at this point, so the checks after a wait do not run against a state
    // that was never reached.
    if (!eventually(condition, timeoutMs))
        throw std::runtime_error("condition not reached before the test deadline");
}

// Builds an insert of rows n = 1 to count with labels 'row 1', 'row 2' and so on. Unsorted pages
// can therefore be recognised by their first n: with 100 rows a page, page 2 starts at 201. The
// recursion starts from a fixed row, so even a count of 0 inserts one row. The table name goes
// into the SQL as it stands and must be a plain identifier.
QString rangeSQL(const QString &table, int count)
{
    // Chained arg() calls fill the lowest marker left, so the count must come first for %1 and the
    // table second for %2.
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "INSERT INTO %2 SELECT x, 'row ' || x FROM c;")
        .arg(count)
        .arg(table);
}

// The row counts are chosen around the default page of 100 and preview of 50: t30 fits into a
// preview, t230 fills two pages and leaves 30 rows for a third, and t1000 has more rows than
// either size can show. Table other has a single column x, so its page cannot be confused with one
// of the numbered tables.
class BrowsingTest : public ConnectedViewModelTest<> {
protected:
    // The file is opened on the service itself and the database is chosen through the test access.
    // Column structures are not cached here; tests that need known columns call cacheStructure,
    // and some first check how a load behaves without them.
    void SetUp() override
    {
        start(QStringLiteral("browse.sqlite"), QStringLiteral("CREATE TABLE t30 (n INTEGER, label TEXT);"
                                                              "CREATE TABLE t230 (n INTEGER, label TEXT);"
                                                              "CREATE TABLE t1000 (n INTEGER, label TEXT);"
                                                              "CREATE TABLE other (x TEXT);"
                                                              "INSERT INTO other VALUES ('o1'), ('o2');")
                                                   + rangeSQL(QStringLiteral("t30"), 30)
                                                   + rangeSQL(QStringLiteral("t230"), 230)
                                                   + rangeSQL(QStringLiteral("t1000"), 1000));
        // The open is awaited, so the file is ready before a test body starts its first load.
        await(serviceOf(*model).open(file, false));
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    }

    // The known columns of a table, as the structure caches hold them.
    void cacheStructure(const QString &name)
    {
        // The map is copied, extended and set back whole, which keeps the entries of other tables.
        // The column read runs on the service, so calling this while a WorkerGate is held would
        // wait on the held worker.
        auto cache = model->structure().queryEditableStructuresByItemID();
        cache.insert(table(name).id(), await(serviceOf(*model).columns(name, QStringLiteral("main"))));
        model->structure().setQueryEditableStructuresByItemID(cache);
    }

    // Starts a selection and leaves `behindPreview` holding the worker right after the
    // preview's read, so the full-page follow-up waits until the test releases it.
    Task<> selectWithFollowUpHeld(const SidebarItem &item, std::optional<WorkerGate> &behindPreview)
    {
        WorkerGate first(serviceOf(*model)); // the preview must not finish before the second gate is queued
        Task<> selecting = model->selectItem(item);
        // The queue is now first gate, preview read, second gate. Returning destroys `first`, so
        // the worker runs the preview and stops at the second gate; the follow-up, started after
        // the preview, lands behind it. Awaiting the returned task thus shows the preview alone,
        // and the caller must reset the optional to let the full page through.
        behindPreview.emplace(serviceOf(*model));
        return selecting;
    }
};

// ---- Page sizes ----

// Table pages, their previews, query result pages and export batches all follow one reading
// of the setting; a query pane pages its result by the page size the settings give it.
TEST_F(BrowsingTest, PageSizesFollowTheStoredSettingWithinItsBounds)
{
    struct Case {
        const char *name;
        QVariant stored; // invalid: key absent
        int pageSize;
        int previewSize;
        int exportBatchSize;
    };
    // A missing, zero or non-numeric value gives the default of 100; other numbers are held
    // between 25 and 5000, so 10 becomes 25 and 6000 becomes 5000. The preview is the smaller of
    // the page size and 50: 40 stays 40, 200 gives 50. The export batch is the larger of the page
    // size and 1000: 300 gives 1000, 2500 stays 2500.
    const Case cases[] = {
        {"absent", QVariant(), 100, 50, 1000},
        {"zero", 0, 100, 50, 1000},
        {"zero as text", QStringLiteral("0"), 100, 50, 1000},
        {"not a number", QStringLiteral("many"), 100, 50, 1000},
        {"below the minimum", 10, 25, 25, 1000},
        {"negative", -3, 25, 25, 1000},
        {"the minimum", 25, 25, 25, 1000},
        {"between 25 and 50", 40, 40, 40, 1000},
        {"ordinary", 200, 200, 50, 1000},
        {"between 1000 and 5000", 2500, 2500, 50, 2500},
        {"the maximum", 5000, 5000, 50, 5000},
        {"above the maximum", 6000, 5000, 50, 5000},
        {"above the maximum as text", QStringLiteral("9000"), 5000, 50, 5000},
        {"number as text", QStringLiteral("300"), 300, 50, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing removes the value of the previous case. The absent case then stores nothing, so
        // the key really is missing when the sizes are read.
        QSettings().clear();
        if (c.stored.isValid())
            storePageSize(c.stored);
        EXPECT_EQ(ContentModel::tablePageSizes(), std::make_pair(c.pageSize, c.previewSize));
        EXPECT_EQ(TransferModel::tableExportBatchSize(), c.exportBatchSize);
        // Three columns leave room for far more rows than the largest page.
        EXPECT_EQ(QueryResultPipeline::effectivePageSize(SettingsService::shared().tablePageSize(), 3), c.pageSize);
    }
}

// A stored 0 means no choice was made: a table page and a query result page both hold the
// default number of rows.
TEST_F(BrowsingTest, AStoredZeroGivesTablePagesAndQueryPagesTheSameSize)
{
    storePageSize(0);
    // The last argument asks for a preview; with false the full page is read straight away and no
    // second load follows.
    await(model->content().loadTableContent(table(QStringLiteral("t230")), 0, false).future());
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->pageSize, 100);
    EXPECT_EQ(model->content().tableData()->rows.size(), 100);

    await(model->query().runQuery(QStringLiteral("SELECT n, label FROM t230")).future());
    const std::optional<QueryResult> result = model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    ASSERT_TRUE(result);
    // The query result keeps its 230 rows. The cut to 100 happens in refresh, which takes the
    // current page out of the whole result.
    ASSERT_EQ(result->rows.size(), 230);
    QueryResultPipeline::ViewState pane;
    pane.pageSizeSetting = SettingsService::shared().tablePageSize(); // as the query pane reads it
    const QueryResultPipeline::Caches caches = QueryResultPipeline::refresh(result, pane);
    // The query pane is compared with the table page itself and not with a literal, so the test
    // fails if the two readings of the setting drift apart.
    EXPECT_EQ(caches.pageSize, model->content().tableData()->pageSize);
    EXPECT_EQ(caches.pagedRows.size(), model->content().tableData()->rows.size());
}

TEST_F(BrowsingTest, TheOldDefaultOf500IsMigratedAtStartUpBeforeTheRead)
{
    QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 500);
    SettingsService::migrateTablePageSizeIfNeeded(); // what the application runs at start-up
    // 500 lies within the allowed bounds and would be read as 500 by itself, so the 100 here comes
    // from the migration.
    EXPECT_EQ(ContentModel::tablePageSizes(), std::make_pair(100, 50));
    // Once migrated, a user's own choice of 500 stays, also over a later start.
    QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 500);
    // The stored value is the same 500 as before the first run, yet this time it must stay. The
    // value alone cannot decide that, so the migration has to remember that it already ran.
    SettingsService::migrateTablePageSizeIfNeeded();
    EXPECT_EQ(ContentModel::tablePageSizes(), std::make_pair(500, 50));
}

// ---- Pages ----

TEST_F(BrowsingTest, PagesProveTheirTotalOnlyWhenNoExtraRowCameBack)
{
    struct Case {
        const char *table;
        int page;
        int rows;
        qint64 totalRows;
        bool exact;
        bool moreRows;
        const char *status;
    };
    // The total is worked out from the page's offset plus the rows read: page 2 of t230 gives 200
    // + 30 = 230, page 1 gives 100 + 100 = 200. It counts as exact when no row beyond the page
    // came back, and the status text then names the total in place of the loaded rows. An empty
    // page past the end follows the same sum, so page 1 of t30 gives 100 + 0.
    const Case cases[] = {
        {"t230", 2, 30, 230, true, false, "230 rows in main.t230"},
        {"t1000", 0, 100, 100, false, true, "Loaded 100 rows from main.t1000"},
        {"t230", 1, 100, 200, false, true, "Loaded 100 rows from main.t230"},
        {"t30", 0, 30, 30, true, false, "30 rows in main.t30"},
        {"t30", 1, 0, 100, true, false, "100 rows in main.t30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " page " + std::to_string(c.page));
        await(model->content().loadTableContent(table(QString::fromLatin1(c.table)), c.page, false).future());
        ASSERT_TRUE(model->content().tableData());
        const TableData data = *model->content().tableData();
        EXPECT_EQ(data.rows.size(), c.rows);
        EXPECT_EQ(data.totalRows, c.totalRows);
        EXPECT_EQ(data.totalRowsExact, c.exact);
        EXPECT_EQ(data.hasMoreRowsHint, c.moreRows);
        EXPECT_EQ(data.page, c.page);
        EXPECT_EQ(data.pageSize, 100);
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(c.status));
        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        // An empty page has no first row, and first() must not be called on an empty list.
        // Otherwise n shows that the right offset was read: page 2 must start at 2 * 100 + 1 =
        // 201.
        if (c.rows > 0) {
            EXPECT_EQ(data.rows.first().first(), QString::number(c.page * 100 + 1));
        }
    }
}

TEST_F(BrowsingTest, ASelectionShowsAPreviewThenTheFullFirstPage)
{
    // Capturing starts before the selection, because the preview writes its line as soon as it
    // completes.
    testing::internal::CaptureStdout();
    QList<TableData> published;
    // Keeps a copy of each page as it is published, since the follow-up replaces the preview in
    // the model. The signal can also announce that the page was cleared, and those emissions are
    // skipped.
    QObject::connect(&model->content(), &ContentModel::tableDataChanged, model.get(), [&] {
        if (model->content().tableData())
            published.append(*model->content().tableData());
    });

    std::optional<WorkerGate> gate;
    Task<> selecting = selectWithFollowUpHeld(table(QStringLiteral("t1000")), gate);
    await(selecting.future());
    // The second gate is still held here, so exactly the preview can have arrived.
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].rows.size(), 50);
    EXPECT_EQ(published[0].pageSize, 50);
    // The preview counts the rows it read, 0 + 50, and marks that total as not exact because the
    // table goes on.
    EXPECT_EQ(published[0].totalRows, 50);
    EXPECT_FALSE(published[0].totalRowsExact);
    EXPECT_FALSE(published[0].hasMoreRowsHint); // no next page offered for a preview
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded preview of 50 rows from main.t1000\u2026"));

    gate.reset();
    // The selection's task has already finished with the preview, so its future says nothing about
    // the follow-up; the second publication is the sign to wait for.
    waitUntil([&] { return published.size() >= 2; });
    // Capturing stops after the follow-up has published, so a line written by it would be in the
    // text and break the match below, which spans the whole output.
    const std::string console = testing::internal::GetCapturedStdout();
    const TableData full = published[1];
    EXPECT_EQ(full.rows.size(), 100);
    EXPECT_EQ(full.pageSize, 100);
    EXPECT_EQ(full.page, 0);
    EXPECT_TRUE(full.hasMoreRowsHint);
    EXPECT_FALSE(full.totalRowsExact);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded 100 rows from main.t1000"));

    // One line for the preview only; the follow-up writes none.
    const QRegularExpression line(QStringLiteral(
        "^Content load completed in \\d+\\.\\d{3}s \\[table=main\\.t1000, page=0, preview=true, "
        "cachedStructure=false, rows=50\\]\\n$"));
    EXPECT_TRUE(line.match(QString::fromStdString(console)).hasMatch()) << console;
}

TEST_F(BrowsingTest, APreviewOfASmallTableIsAlreadyExact)
{
    // A preview asks for 50 rows and t30 has 30, so the read reaches the end of the table and the
    // total is known before the full page is loaded.
    std::optional<WorkerGate> gate;
    Task<> selecting = selectWithFollowUpHeld(table(QStringLiteral("t30")), gate);
    await(selecting.future());
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->rows.size(), 30);
    EXPECT_EQ(model->content().tableData()->pageSize, 50);
    EXPECT_EQ(model->content().tableData()->totalRows, 30);
    EXPECT_TRUE(model->content().tableData()->totalRowsExact);
    EXPECT_FALSE(model->content().tableData()->hasMoreRowsHint);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded preview of 30 rows from main.t30\u2026"));

    gate.reset();
    // Preview and full page both hold 30 rows, so the row count cannot tell them apart. The status
    // text changes with the follow-up, and the page size of 100 then confirms which load is shown.
    waitUntil([&] { return model->statusMessage() == QStringLiteral("30 rows in main.t30"); });
    EXPECT_EQ(model->content().tableData()->rows.size(), 30);
    EXPECT_EQ(model->content().tableData()->pageSize, 100);
    EXPECT_TRUE(model->content().tableData()->totalRowsExact);
}

TEST_F(BrowsingTest, NoShortenedPreviewWhenThePageIsNoLargerThanIt)
{
    // With a page size of 40 the preview size is also 40, so a first short read would bring
    // nothing sooner and the selection loads the full page in one step.
    storePageSize(40);
    testing::internal::CaptureStdout();
    int publishes = 0;
    QObject::connect(&model->content(), &ContentModel::tableDataChanged, model.get(), [&] { publishes += model->content().tableData() ? 1 : 0; });

    await(model->selectItem(table(QStringLiteral("t1000"))).future());
    // The empty job queues behind whatever the selection has put on the worker, and processing
    // events afterwards delivers results still on their way. A follow-up would have been published
    // by then, which gives the count of one below its meaning.
    await(serviceOf(*model).submit([] {}));
    QCoreApplication::processEvents();
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(publishes, 1);
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->rows.size(), 40);
    EXPECT_TRUE(model->content().tableData()->hasMoreRowsHint);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded 40 rows from main.t1000"));
    EXPECT_NE(console.find("preview=false"), std::string::npos) << console;
}

TEST_F(BrowsingTest, FailuresKeepTheShownPageAndStartNoFollowUp)
{
    // A good page is loaded first so that there is something for the failing load to leave in
    // place.
    await(model->content().loadTableContent(table(QStringLiteral("t30")), 0, false).future());
    ASSERT_TRUE(model->content().tableData());

    testing::internal::CaptureStdout();
    // Setting the item directly leaves the shown page alone; selectItem would clear it, and the
    // check that it survives the failure would lose its subject.
    WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("missing")));
    // A preview is requested because that is the kind of load that can start a follow-up.
    await(model->content().loadTableContent(table(QStringLiteral("missing")), 0, true).future());
    // Gives a follow-up the time to run and write its own line before the output is read.
    await(serviceOf(*model).submit([] {}));
    QCoreApplication::processEvents();
    const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_EQ(model->errorMessage(), QStringLiteral("no such table: main.missing"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Error loading table"));
    EXPECT_FALSE(model->isLoading());
    ASSERT_TRUE(model->content().tableData());
    // 30 rows means the page of t30 is still the one shown, next to the error of the other table.
    EXPECT_EQ(model->content().tableData()->rows.size(), 30);
    // The pattern spans the whole output, so a second line would fail it. Unlike a completed load,
    // a failed one gives no row count and ends with the engine's message.
    const QRegularExpression line(QStringLiteral(
        "^Content load failed after \\d+\\.\\d{3}s \\[table=main\\.missing, page=0, preview=true, "
        "cachedStructure=false\\]: no such table: main\\.missing\\n$"));
    EXPECT_TRUE(line.match(console).hasMatch()) << console.toStdString();
}

TEST_F(BrowsingTest, WithoutAConnectionTheLoadReportsIt)
{
    // The connection is closed on the service, beneath the view model, so the load starts as usual
    // and meets the missing connection when it reads.
    await(serviceOf(*model).close());
    await(model->content().loadTableContent(table(QStringLiteral("t30")), 0, false).future());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Not connected to a SQLite database."));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Error loading table"));
    EXPECT_FALSE(model->isLoading());
    // No page was loaded earlier in this test, so there is none to keep and the data stays empty.
    EXPECT_FALSE(model->content().tableData());
}

// ---- Filters, sort and the select list ----

TEST_F(BrowsingTest, FilterTextRulesAndSortShapeThePage)
{
    // The rows are picked for the search text "an". Hannah contains it, Anna matches only if case
    // is ignored, and Zed has it solely in his photo, whose bytes 61 6E spell "an". Bob's missing
    // photo shows how NULL is displayed.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE people (id INTEGER, name TEXT, photo BLOB);"
                                           "INSERT INTO people VALUES (1, 'Anna', X'00'), (2, 'Bob', NULL),"
                                           " (3, 'Hannah', X'616E616E'), (4, 'Zed', X'616E');"));
    const SidebarItem people = table(QStringLiteral("people"));
    // Reads one column of the page shown at the time of the call. value() throws if no page is
    // loaded, so a failed load ends the test here.
    const auto column = [&](int index) {
        QStringList values;
        const TableData data = model->content().tableData().value();
        for (const QStringList &row : data.rows)
            values.append(row[index]);
        return values;
    };
    TableFilterRule idAbove1;
    idAbove1.column = QStringLiteral("id");
    idAbove1.operator_ = TableFilterOperator::greaterThan;
    idAbove1.value = QStringLiteral("1");
    TableFilterRule nameIsBob;
    nameIsBob.column = QStringLiteral("name");
    nameIsBob.operator_ = TableFilterOperator::equals;
    nameIsBob.value = QStringLiteral("Bob");

    // Without known columns the page is read with *, so blobs come as their size text from the
    // engine, and the quick filter has no columns to search unless completion names are cached.
    model->content().setTableFilterText(QStringLiteral("an"));
    await(model->content().loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Anna", "Bob", "Hannah", "Zed"}));

    // Known columns: the blob column is shown as its size and never searched as text, so Zed's
    // bytes "an" do not match.
    cacheStructure(QStringLiteral("people"));
    await(model->content().loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Anna", "Hannah"}));
    EXPECT_EQ(column(2), (QStringList{"<BLOB 1 bytes>", "<BLOB 4 bytes>"}));
    EXPECT_EQ(model->content().tableData()->filterText, QStringLiteral("an"));

    // The quick filter is emptied so that the two rules alone decide which rows remain.
    model->content().setTableFilterText(QString());
    model->content().setTableFilters({idAbove1, nameIsBob});
    model->content().setTableFilterJoinMode(TableFilterJoinMode::and_);
    await(model->content().loadTableContent(people, 0, false).future());
    // Joined with "and", id > 1 leaves Bob, Hannah and Zed, and the name rule then leaves Bob.
    EXPECT_EQ(column(1), (QStringList{"Bob"}));
    EXPECT_EQ(column(2), (QStringList{"NULL"}));

    model->content().setTableFilterJoinMode(TableFilterJoinMode::or_);
    model->content().setTableSortColumn(QStringLiteral("NAME")); // matched case-insensitively, used as given
    model->content().setTableSortAscending(false);
    // Joined with "or", the name rule adds nothing, as Bob already passes id > 1. The result is
    // rows 2, 3 and 4, and sorting by name in descending order gives Zed, Hannah, Bob.
    await(model->content().loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Zed", "Hannah", "Bob"}));
    EXPECT_EQ(model->content().tableSortColumn(), QStringLiteral("NAME"));
    EXPECT_EQ(model->content().tableData()->sortColumn, QStringLiteral("NAME"));
    EXPECT_FALSE(model->content().tableData()->sortAscending);
}

TEST_F(BrowsingTest, AnUnknownSortColumnIsDroppedOnlyWhenTheColumnsAreKnown)
{
    const SidebarItem item = table(QStringLiteral("t30"));
    // With no columns cached the name cannot be checked beforehand, so it reaches the SQL and the
    // engine rejects it.
    model->content().setTableSortColumn(QStringLiteral("gone"));
    await(model->content().loadTableContent(item, 0, false).future());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("no such column: gone"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Error loading table"));

    cacheStructure(QStringLiteral("t30"));
    await(model->content().loadTableContent(item, 0, false).future());
    // Now that the columns are known, the load drops the name before reading. It disappears from
    // the model as well as from the page, so later loads do not meet it again.
    EXPECT_EQ(model->content().tableSortColumn(), std::nullopt);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->sortColumn, std::nullopt);
    EXPECT_EQ(model->content().tableData()->rows.first().first(), QStringLiteral("1"));
}

TEST_F(BrowsingTest, SortClicksCycleAscendingDescendingUnsorted)
{
    struct Step {
        std::optional<QString> click;
        std::optional<QString> column;
        bool ascending;
    };
    const std::optional<QString> a = QStringLiteral("a");
    const std::optional<QString> b = QStringLiteral("b");
    // The steps share one model, and each starts from the state the step before left, so their
    // order matters. A third click on the same column removes the sort and sets the direction back
    // to ascending. The steps without a column follow the same cycle: the second flips to
    // descending and the third returns to ascending.
    const Step steps[] = {
        {a, a, true}, {a, a, false}, {a, std::nullopt, true}, // one header, three clicks
        {a, a, true}, {b, b, true},                           // another column starts ascending
        {b, b, false}, {a, a, true},
        {std::nullopt, std::nullopt, true},                   // no column: a change of column
        {std::nullopt, std::nullopt, false},                  // no column again: only the direction
        {std::nullopt, std::nullopt, true},
    };
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(index++);
        // No item is selected, so a click changes the sort state and has nothing to reload.
        await(model->content().sortTableContent(step.click).future());
        EXPECT_EQ(model->content().tableSortColumn(), step.column);
        EXPECT_EQ(model->content().tableSortAscending(), step.ascending);
    }
    EXPECT_FALSE(model->content().tableData()); // nothing selected: nothing loaded
}

TEST_F(BrowsingTest, ASortClickReloadsTheFirstPageOfTheSelectedItem)
{
    const SidebarItem item = table(QStringLiteral("t230"));
    // sortTableContent takes no item and reloads the selected one, so the selection has to be in
    // place first.
    WorkspaceTestAccess::setSelectedItem(*model, item);
    // Starting on page 2 makes the return to page 0 after the click visible.
    await(model->content().loadTableContent(item, 2, false).future());

    await(model->content().sortTableContent(QStringLiteral("n")).future());
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->page, 0);
    EXPECT_EQ(model->content().tableData()->rows.size(), 100); // a full page, not a preview
    EXPECT_EQ(model->content().tableData()->rows.first().first(), QStringLiteral("1"));

    await(model->content().sortTableContent(QStringLiteral("n")).future());
    // The second click on n turns the order round. n is an INTEGER column, so the largest number
    // comes first; as text, 99 would come before 230.
    EXPECT_EQ(model->content().tableData()->rows.first().first(), QStringLiteral("230"));
    EXPECT_EQ(model->content().tableData()->sortColumn, QStringLiteral("n"));
    EXPECT_FALSE(model->content().tableData()->sortAscending);
}

// ---- Stale results ----

TEST_F(BrowsingTest, OnlyTheNewestOfOverlappingLoadsPublishes)
{
    struct Case {
        const char *name;
        const char *first;
        const char *second;
        std::optional<QString> error;
        const char *status;
    };
    // The second load decides the outcome in each case. Row counts and table names differ between
    // the two, so a result of the older load would show up in the status text or the console.
    const Case cases[] = {
        {"older success dropped", "t1000", "t30", std::nullopt, "30 rows in main.t30"},
        {"older failure dropped", "missing", "t30", std::nullopt, "30 rows in main.t30"},
        {"newer failure shown", "t30", "missing", QStringLiteral("no such table: main.missing"),
         "Error loading table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the page of the previous case, so the row check below cannot pass on old data.
        model->content().setTableData(std::nullopt);
        int publishes = 0;
        const auto connection = QObject::connect(&model->content(), &ContentModel::tableDataChanged, model.get(),
                                                 [&] { publishes += model->content().tableData() ? 1 : 0; });
        testing::internal::CaptureStdout();

        Task<> older;
        Task<> newer;
        {
            // Both loads are started while the worker is held, so the older one is overtaken
            // before its read can finish. Leaving the block releases them in the order they were
            // queued.
            WorkerGate gate(serviceOf(*model));
            older = model->content().loadTableContent(table(QString::fromLatin1(c.first)), 0, false);
            newer = model->content().loadTableContent(table(QString::fromLatin1(c.second)), 0, false);
            EXPECT_TRUE(model->isLoading());
        }
        await(older.future());
        // The dropped load has to finish its task too; waiting for both shows that neither is left
        // hanging, and the captured text then covers both.
        await(newer.future());
        const std::string console = testing::internal::GetCapturedStdout();
        // The handler refers to a counter that lives for one round, so it must be gone before the
        // next round starts.
        QObject::disconnect(connection);

        EXPECT_EQ(model->errorMessage(), c.error);
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(c.status));
        EXPECT_FALSE(model->isLoading());
        // When the newer load fails nothing is published, even though the older one read t30
        // successfully. Its result is not used as a fallback.
        EXPECT_EQ(publishes, c.error ? 0 : 1);
        if (!c.error) {
            EXPECT_EQ(model->content().tableData()->rows.size(), 30);
        }
        // One console line, the newest load's.
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
        EXPECT_NE(console.find(std::string("table=main.") + c.second), std::string::npos) << console;
    }
}

TEST_F(BrowsingTest, ThePreviewsFollowUpIsDroppedOnceAnotherLoadStarted)
{
    struct Case {
        const char *name;
        std::function<Task<>()> interrupt; // runs while the follow-up's read waits
        std::function<bool(const TableData &)> expected; // every page published from then on
        const char *finalStatus;
    };
    // Each interruption leads to a page that differs from the follow-up's: table other has the
    // single column x, and page 1 of t1000 starts at 101 where the follow-up would start at 1.
    const QList<Case> cases = {
        {"another item selected", [&] { return model->selectItem(table(QStringLiteral("other"))); },
         [](const TableData &d) { return d.columns == QStringList{QStringLiteral("x")}; }, "2 rows in main.other"},
        {"another page of the same item",
         [&] { return model->content().loadTableContent(table(QStringLiteral("t1000")), 1, false); },
         [](const TableData &d) { return d.page == 1 && d.rows.first().first() == QStringLiteral("101"); },
         "Loaded 100 rows from main.t1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<WorkerGate> gate;
        Task<> first = selectWithFollowUpHeld(table(QStringLiteral("t1000")), gate);
        await(first.future());
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded preview of 50 rows from main.t1000\u2026"));

        int unexpected = 0;
        // Connected after the preview has arrived, so the preview itself is not counted. Cleared
        // pages are skipped, because a new selection empties the data before it loads.
        const auto connection = QObject::connect(&model->content(), &ContentModel::tableDataChanged, model.get(), [&] {
            if (model->content().tableData() && !c.expected(*model->content().tableData()))
                ++unexpected;
        });
        // The interruption starts before the gate opens, so the follow-up's read is still waiting
        // when it becomes outdated. Releasing the gate first would let it publish rightfully.
        Task<> interrupting = c.interrupt();
        gate.reset();
        await(interrupting.future());
        // Selecting an item finishes its task with the preview, so the final status is what shows
        // that its own follow-up is through as well.
        waitUntil([&] { return model->statusMessage() == QString::fromUtf8(c.finalStatus); });
        // Lets late results arrive while the counter is still connected; a page from the outdated
        // follow-up would be noticed here.
        await(serviceOf(*model).submit([] {}));
        QCoreApplication::processEvents();
        QObject::disconnect(connection);

        EXPECT_EQ(unexpected, 0);
        ASSERT_TRUE(model->content().tableData());
        EXPECT_TRUE(c.expected(*model->content().tableData()));
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(c.finalStatus));
    }
}

TEST_F(BrowsingTest, APageReadForAClosedFileIsDropped)
{
    int publishes = 0;
    QObject::connect(&model->content(), &ContentModel::tableDataChanged, model.get(), [&] { publishes += model->content().tableData() ? 1 : 0; });
    testing::internal::CaptureStdout();
    Task<> load;
    Task<> closing;
    {
        // The read and the disconnect are both requested while the worker is held, so the load is
        // already outdated when its read gets to run.
        WorkerGate gate(serviceOf(*model));
        load = model->content().loadTableContent(table(QStringLiteral("t30")), 0, false);
        closing = model->disconnect();
    }
    await(load.future());
    // The loading state must end with the load itself, before the disconnect has been awaited.
    EXPECT_FALSE(model->isLoading());
    await(closing.future());
    const std::string console = testing::internal::GetCapturedStdout();

    // A dropped read leaves no page, no console line and no error. The status text comes from the
    // disconnect.
    EXPECT_EQ(publishes, 0);
    EXPECT_EQ(console, "");
    EXPECT_FALSE(model->content().tableData());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Not connected"));
}

// ---- Selection, refresh, scroll position ----

TEST_F(BrowsingTest, SelectingAnItemForgetsThePreviousItemsState)
{
    TableFilterRule rule;
    rule.column = QStringLiteral("n");
    rule.operator_ = TableFilterOperator::isNotNull;

    // Every round first fills the same state and then selects t30 in another mode, since what is
    // loaded after the reset depends on the mode.
    for (const ContentTab mode : {ContentTab::structure, ContentTab::query, ContentTab::content}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        model->setActiveTab(ContentTab::content);
        await(model->content().loadTableContent(table(QStringLiteral("t230")), 1, false).future());
        // A single empty column stands for the old structure. t30 has two columns, so a size of 2
        // later proves that the structure was read anew.
        model->structure().setTableStructure({ColumnInfo{}});
        model->structure().setTableDetails(TableDetails{});
        model->setSelectedRowIndex(3);
        model->content().setTableFilterText(QStringLiteral("row"));
        model->content().setTableFilters({rule});
        model->content().setTableFilterJoinMode(TableFilterJoinMode::or_);
        model->content().setTableSortColumn(QStringLiteral("n"));
        model->content().setTableSortAscending(false);
        model->content().setContentNeedsRefresh(true);
        model->setErrorMessage(QStringLiteral("old failure"));
        // The mode is set last, so the preparation above runs in the content mode in each round.
        model->setActiveTab(mode);

        std::optional<TableData> dataAfterReset;
        bool seenReset = false;
        // Records the page at the first selection change that finds no row selected. In content
        // mode a new page is loaded soon after, so the state at the end could not show that the
        // old one was cleared first.
        const auto connection = QObject::connect(model.get(), &AppViewModel::selectionChanged, model.get(), [&] {
            if (!seenReset && model->selectedRowIndex() == std::nullopt) {
                seenReset = true;
                dataAfterReset = model->content().tableData();
            }
        });
        await(model->selectItem(table(QStringLiteral("t30"))).future());
        QObject::disconnect(connection);

        EXPECT_EQ(model->selectedItem(), table(QStringLiteral("t30")));
        EXPECT_TRUE(seenReset);
        EXPECT_FALSE(dataAfterReset);
        EXPECT_EQ(model->selectedRowIndex(), std::nullopt);
        EXPECT_EQ(model->content().tableFilterText(), QString());
        EXPECT_TRUE(model->content().tableFilters().isEmpty());
        // The join mode is the exception: it stays as it was set, while the rules it joins are
        // removed.
        EXPECT_EQ(model->content().tableFilterJoinMode(), TableFilterJoinMode::or_);
        EXPECT_EQ(model->content().tableSortColumn(), std::nullopt);
        EXPECT_TRUE(model->content().tableSortAscending());
        EXPECT_FALSE(model->content().contentNeedsRefresh());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        // A page is loaded in content mode alone; in the other two modes the data stays cleared.
        EXPECT_EQ(model->content().tableData().has_value(), mode == ContentTab::content);
        if (mode == ContentTab::content) {
            EXPECT_EQ(model->content().tableData()->page, 0);
            EXPECT_EQ(model->content().tableContentScrollPosition(), QPointF(0, 0));
        }
        if (mode == ContentTab::query) {
            EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().contains(QStringLiteral("main.t30")));
        }
        if (mode == ContentTab::structure) {
            EXPECT_EQ(model->structure().tableStructure().size(), 2);
        }
        // Finishes work still queued by this selection, such as the follow-up in content mode,
        // before the next round or the end of the test.
        await(serviceOf(*model).submit([] {}));
        QCoreApplication::processEvents();
    }
}

TEST_F(BrowsingTest, RefreshReloadsTheListsThenWhatTheModeShows)
{
    // The file has no table named stale, so this list disappears exactly when the tables are read
    // again.
    const QHash<QString, QStringList> stale{{QStringLiteral("main"), {QStringLiteral("stale")}}};

    // Nothing selected: not even the lists are read again.
    WorkspaceTestAccess::setTablesForDatabase(*model, stale);
    model->setStatusMessage(QStringLiteral("idle"));
    await(model->refreshCurrentView().future());
    EXPECT_EQ(model->tablesForDatabase(), stale);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("idle"));

    const SidebarItem item = table(QStringLiteral("t230"));
    WorkspaceTestAccess::setSelectedItem(*model, item);
    model->setActiveTab(ContentTab::query);
    await(model->refreshCurrentView().future());
    // In query mode a refresh reads the lists anew but loads no page, even though an item is
    // selected.
    EXPECT_TRUE(model->tablesForDatabase().value(QStringLiteral("main")).contains(QStringLiteral("t230")));
    EXPECT_FALSE(model->content().tableData());
    EXPECT_EQ(model->selectedItem(), item);

    model->setActiveTab(ContentTab::content);
    await(model->content().loadTableContent(item, 2, false).future());
    model->content().setTableContentScrollPosition(QPointF(0, 480));
    // The lists are made stale once more, so the check below proves a second read and does not
    // pass on the result of the first.
    WorkspaceTestAccess::setTablesForDatabase(*model, stale);
    await(model->refreshCurrentView().future());
    EXPECT_TRUE(model->tablesForDatabase().value(QStringLiteral("main")).contains(QStringLiteral("t230")));
    ASSERT_TRUE(model->content().tableData());
    // A refresh does not stay on page 2. It loads the first page in full and puts the scroll
    // position back to the top.
    EXPECT_EQ(model->content().tableData()->page, 0);
    EXPECT_EQ(model->content().tableData()->rows.size(), 100);
    EXPECT_EQ(model->content().tableContentScrollPosition(), QPointF(0, 0));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded 100 rows from main.t230"));
}

TEST_F(BrowsingTest, ReloadingTheShownPageKeepsTheScrollPosition)
{
    const SidebarItem item = table(QStringLiteral("t230"));
    // The scroll position belongs to one page of one item: loading page 1 again keeps it, and
    // going to page 2 resets it to the top.
    await(model->content().loadTableContent(item, 1, false).future());
    model->content().setTableContentScrollPosition(QPointF(10, 300));

    await(model->content().loadTableContent(item, 1, false).future());
    EXPECT_EQ(model->content().tableContentScrollPosition(), QPointF(10, 300));

    // The flag is set by hand to show that a successful load clears it.
    model->content().setContentNeedsRefresh(true);
    await(model->content().loadTableContent(item, 2, false).future());
    EXPECT_EQ(model->content().tableContentScrollPosition(), QPointF(0, 0));
    EXPECT_FALSE(model->content().contentNeedsRefresh());
}

} // namespace

// A row selection names a row of what was shown; another page, filter or sort drops it, a
// reload of the same page keeps it.
TEST_F(BrowsingTest, ARowSelectionSurvivesOnlyReloadsOfTheSamePage)
{
    const SidebarItem item = table(QStringLiteral("t230"));
    WorkspaceTestAccess::setSelectedItem(*model, item);
    await(model->content().loadTableContent(item, 0, false).future());
    model->setSelectedRowIndex(7);
    await(model->content().loadTableContent(item, 0, false).future());
    EXPECT_EQ(model->selectedRowIndex(), 7) << "a reload of the same page";

    struct Case {
        const char *name;
        std::function<void()> change;
        int page;
    };
    // The changes add up over the cases: the descending case still has the filter text and the
    // sort column of the two before it, so the direction is all that changes there.
    const Case cases[] = {
        {"another page", [] {}, 1},
        {"a filter", [&] { model->content().setTableFilterText(QStringLiteral("row 1")); }, 0},
        {"a sort", [&] { model->content().setTableSortColumn(QStringLiteral("label")); }, 0},
        {"a descending sort", [&] { model->content().setTableSortAscending(false); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row is selected again in each round because the load of the previous round dropped
        // it.
        model->setSelectedRowIndex(3);
        c.change();
        await(model->content().loadTableContent(item, c.page, false).future());
        EXPECT_EQ(model->selectedRowIndex(), std::nullopt);
    }
}
