#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/TablePageFetch.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

namespace {

// Spins the event loop until `condition` holds; the deadline only guards against a hang.
void waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            throw std::runtime_error("condition not reached before the test deadline");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Holds the service's worker until released, so the test decides what runs before what.
// Released on destruction too, so a failing test never leaves the worker blocked.
class WorkerGate {
public:
    explicit WorkerGate(DatabaseService &service)
    {
        m_held = service.submit([opened = m_gate.get_future().share()] { opened.wait(); });
    }
    ~WorkerGate() { release(); }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_gate.set_value();
        }
    }

private:
    std::promise<void> m_gate;
    QFuture<void> m_held;
    bool m_released = false;
};

SidebarItem table(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::table};
}

QString rangeSQL(const QString &table, int count)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "INSERT INTO %2 SELECT x, 'row ' || x FROM c;")
        .arg(count)
        .arg(table);
}

class BrowsingTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        m_file = path(QStringLiteral("browse.sqlite"));
        SqliteFile::run(m_file, QStringLiteral("CREATE TABLE t30 (n INTEGER, label TEXT);"
                                               "CREATE TABLE t230 (n INTEGER, label TEXT);"
                                               "CREATE TABLE t1000 (n INTEGER, label TEXT);"
                                               "CREATE TABLE other (x TEXT);"
                                               "INSERT INTO other VALUES ('o1'), ('o2');")
                                    + rangeSQL(QStringLiteral("t30"), 30) + rangeSQL(QStringLiteral("t230"), 230)
                                    + rangeSQL(QStringLiteral("t1000"), 1000));
        store = std::make_unique<UserDataStore>();
        vm = std::make_unique<AppViewModel>(store.get());
        await(vm->db().open(m_file, false));
        vm->setSelectedDatabase(QStringLiteral("main"));
    }

    void TearDown() override
    {
        // Let the untracked full-page follow-ups and structure preloads end before the view
        // model goes, so nothing of one test runs into the next.
        if (vm)
            await(vm->db().submit([] {}));
        QCoreApplication::processEvents();
    }

    void setPageSize(const QVariant &value)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("preferences.tablePageSize"), value);
        settings.setValue(QStringLiteral("preferences.tablePageSizeMigrated"), true);
    }

    // The known columns of a table, as the structure caches hold them.
    void cacheStructure(const QString &name)
    {
        auto cache = vm->queryEditableStructuresByItemID();
        cache.insert(table(name).id(), await(vm->db().columns(name, QStringLiteral("main"))));
        vm->setQueryEditableStructuresByItemID(cache);
    }

    // Starts a selection and leaves `behindPreview` holding the worker right after the
    // preview's read, so the full-page follow-up waits until the test releases it.
    Task<> selectWithFollowUpHeld(const SidebarItem &item, std::optional<WorkerGate> &behindPreview)
    {
        WorkerGate first(vm->db()); // the preview must not finish before the second gate is queued
        Task<> selecting = vm->selectItem(item);
        behindPreview.emplace(vm->db());
        return selecting;
    }

    QString m_file;
    std::unique_ptr<UserDataStore> store;
    std::unique_ptr<AppViewModel> vm;
};

// ---- Page sizes ----

TEST_F(BrowsingTest, PageSizesFollowTheStoredSettingWithinItsBounds)
{
    struct Case {
        const char *name;
        QVariant stored; // invalid: key absent
        int pageSize;
        int previewSize;
    };
    const Case cases[] = {
        {"absent", QVariant(), 100, 50},
        {"zero", 0, 100, 50},
        {"not a number", QStringLiteral("many"), 100, 50},
        {"below the minimum", 10, 25, 25},
        {"negative", -3, 25, 25},
        {"between 25 and 50", 40, 40, 40},
        {"ordinary", 200, 200, 50},
        {"above the maximum", 6000, 5000, 50},
        {"number as text", QStringLiteral("300"), 300, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        if (c.stored.isValid())
            setPageSize(c.stored);
        EXPECT_EQ(AppViewModel::tablePageSizes(), std::make_pair(c.pageSize, c.previewSize));
    }
}

TEST_F(BrowsingTest, TheOldDefaultOf500IsMigratedBeforeTheRead)
{
    QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 500);
    EXPECT_EQ(AppViewModel::tablePageSizes(), std::make_pair(100, 50));
    // Once migrated, a user's own choice of 500 stays.
    QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 500);
    EXPECT_EQ(AppViewModel::tablePageSizes(), std::make_pair(500, 50));
}

// ---- The page query ----

TEST(TablePageFetchSQL, AsksForOneRowBeyondThePageWithFilterAndOrder)
{
    ColumnInfo name;
    name.field = QStringLiteral("name");
    name.type = QStringLiteral("TEXT");
    ColumnInfo data;
    data.field = QStringLiteral("data");
    data.type = QStringLiteral("BLOB");
    TableFilterRule rule;
    rule.column = QStringLiteral("name");
    rule.operator_ = TableFilterOperator::equals;
    rule.value = QStringLiteral("x");

    struct Case {
        const char *name;
        std::function<void(TablePageFetch &)> setUp;
        QString sql;
    };
    const QList<Case> cases = {
        {"plain page", [](TablePageFetch &) {}, QStringLiteral("SELECT * FROM `main`.`t` LIMIT 101 OFFSET 200")},
        {"descending sort, backtick doubled",
         [](TablePageFetch &f) {
             f.sortColumn = QStringLiteral("a`b");
             f.sortAscending = false;
         },
         QStringLiteral("SELECT * FROM `main`.`t` ORDER BY `a``b` DESC LIMIT 101 OFFSET 200")},
        {"ascending sort", [](TablePageFetch &f) { f.sortColumn = QStringLiteral("NAME"); },
         QStringLiteral("SELECT * FROM `main`.`t` ORDER BY `NAME` ASC LIMIT 101 OFFSET 200")},
        {"empty sort column", [](TablePageFetch &f) { f.sortColumn = QString(); },
         QStringLiteral("SELECT * FROM `main`.`t` LIMIT 101 OFFSET 200")},
        {"known columns with a blob",
         [&](TablePageFetch &f) { f.cachedStructure = {name, data}; },
         QStringLiteral("SELECT `name`, CASE WHEN typeof(`data`) = 'blob' THEN '<BLOB ' || length(`data`) || "
                        "' bytes>' ELSE `data` END AS `data` FROM `main`.`t` LIMIT 101 OFFSET 200")},
        {"quick filter and a rule",
         [&](TablePageFetch &f) {
             f.quickFilterColumns = {QStringLiteral("name")};
             f.filterText = QStringLiteral("ab");
             f.rules = {rule};
         },
         QStringLiteral("SELECT * FROM `main`.`t` WHERE (CAST(`name` AS TEXT) LIKE '%ab%') AND (`name` = 'x') "
                        "LIMIT 101 OFFSET 200")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TablePageFetch fetch;
        fetch.item = table(QStringLiteral("t"));
        fetch.rowCount = 100;
        fetch.offset = 200;
        c.setUp(fetch);
        EXPECT_EQ(fetch.sql(), c.sql);
    }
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
    const Case cases[] = {
        {"t230", 2, 30, 230, true, false, "230 rows in main.t230"},
        {"t1000", 0, 100, 100, false, true, "Loaded 100 rows from main.t1000"},
        {"t230", 1, 100, 200, false, true, "Loaded 100 rows from main.t230"},
        {"t30", 0, 30, 30, true, false, "30 rows in main.t30"},
        {"t30", 1, 0, 100, true, false, "100 rows in main.t30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " page " + std::to_string(c.page));
        await(vm->loadTableContent(table(QString::fromLatin1(c.table)), c.page, false).future());
        ASSERT_TRUE(vm->tableData());
        const TableData data = *vm->tableData();
        EXPECT_EQ(data.rows.size(), c.rows);
        EXPECT_EQ(data.totalRows, c.totalRows);
        EXPECT_EQ(data.totalRowsExact, c.exact);
        EXPECT_EQ(data.hasMoreRowsHint, c.moreRows);
        EXPECT_EQ(data.page, c.page);
        EXPECT_EQ(data.pageSize, 100);
        EXPECT_EQ(vm->statusMessage(), QString::fromUtf8(c.status));
        EXPECT_FALSE(vm->isLoading());
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
        if (c.rows > 0) {
            EXPECT_EQ(data.rows.first().first(), QString::number(c.page * 100 + 1));
        }
    }
}

TEST_F(BrowsingTest, ASelectionShowsAPreviewThenTheFullFirstPage)
{
    testing::internal::CaptureStdout();
    QList<TableData> published;
    QObject::connect(vm.get(), &AppViewModel::tableDataChanged, vm.get(), [&] {
        if (vm->tableData())
            published.append(*vm->tableData());
    });

    std::optional<WorkerGate> gate;
    Task<> selecting = selectWithFollowUpHeld(table(QStringLiteral("t1000")), gate);
    await(selecting.future());
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].rows.size(), 50);
    EXPECT_EQ(published[0].pageSize, 50);
    EXPECT_EQ(published[0].totalRows, 50);
    EXPECT_FALSE(published[0].totalRowsExact);
    EXPECT_FALSE(published[0].hasMoreRowsHint); // no next page offered for a preview
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded preview of 50 rows from main.t1000\u2026"));

    gate.reset();
    waitUntil([&] { return published.size() >= 2; });
    const std::string console = testing::internal::GetCapturedStdout();
    const TableData full = published[1];
    EXPECT_EQ(full.rows.size(), 100);
    EXPECT_EQ(full.pageSize, 100);
    EXPECT_EQ(full.page, 0);
    EXPECT_TRUE(full.hasMoreRowsHint);
    EXPECT_FALSE(full.totalRowsExact);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded 100 rows from main.t1000"));

    // One line for the preview only; the follow-up writes none.
    const QRegularExpression line(QStringLiteral(
        "^Content load completed in \\d+\\.\\d{3}s \\[table=main\\.t1000, page=0, preview=true, "
        "cachedStructure=false, rows=50\\]\\n$"));
    EXPECT_TRUE(line.match(QString::fromStdString(console)).hasMatch()) << console;
}

TEST_F(BrowsingTest, APreviewOfASmallTableIsAlreadyExact)
{
    std::optional<WorkerGate> gate;
    Task<> selecting = selectWithFollowUpHeld(table(QStringLiteral("t30")), gate);
    await(selecting.future());
    ASSERT_TRUE(vm->tableData());
    EXPECT_EQ(vm->tableData()->rows.size(), 30);
    EXPECT_EQ(vm->tableData()->pageSize, 50);
    EXPECT_EQ(vm->tableData()->totalRows, 30);
    EXPECT_TRUE(vm->tableData()->totalRowsExact);
    EXPECT_FALSE(vm->tableData()->hasMoreRowsHint);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded preview of 30 rows from main.t30\u2026"));

    gate.reset();
    waitUntil([&] { return vm->statusMessage() == QStringLiteral("30 rows in main.t30"); });
    EXPECT_EQ(vm->tableData()->rows.size(), 30);
    EXPECT_EQ(vm->tableData()->pageSize, 100);
    EXPECT_TRUE(vm->tableData()->totalRowsExact);
}

TEST_F(BrowsingTest, NoShortenedPreviewWhenThePageIsNoLargerThanIt)
{
    setPageSize(40);
    testing::internal::CaptureStdout();
    int publishes = 0;
    QObject::connect(vm.get(), &AppViewModel::tableDataChanged, vm.get(), [&] { publishes += vm->tableData() ? 1 : 0; });

    await(vm->selectItem(table(QStringLiteral("t1000"))).future());
    await(vm->db().submit([] {}));
    QCoreApplication::processEvents();
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(publishes, 1);
    ASSERT_TRUE(vm->tableData());
    EXPECT_EQ(vm->tableData()->rows.size(), 40);
    EXPECT_TRUE(vm->tableData()->hasMoreRowsHint);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded 40 rows from main.t1000"));
    EXPECT_NE(console.find("preview=false"), std::string::npos) << console;
}

TEST_F(BrowsingTest, FailuresKeepTheShownPageAndStartNoFollowUp)
{
    await(vm->loadTableContent(table(QStringLiteral("t30")), 0, false).future());
    ASSERT_TRUE(vm->tableData());

    testing::internal::CaptureStdout();
    vm->setSelectedItem(table(QStringLiteral("missing")));
    await(vm->loadTableContent(table(QStringLiteral("missing")), 0, true).future());
    await(vm->db().submit([] {}));
    QCoreApplication::processEvents();
    const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_EQ(vm->errorMessage(), QStringLiteral("no such table: main.missing"));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Error loading table"));
    EXPECT_FALSE(vm->isLoading());
    ASSERT_TRUE(vm->tableData());
    EXPECT_EQ(vm->tableData()->rows.size(), 30);
    const QRegularExpression line(QStringLiteral(
        "^Content load failed after \\d+\\.\\d{3}s \\[table=main\\.missing, page=0, preview=true, "
        "cachedStructure=false\\]: no such table: main\\.missing\\n$"));
    EXPECT_TRUE(line.match(console).hasMatch()) << console.toStdString();
}

TEST_F(BrowsingTest, WithoutAConnectionTheLoadReportsIt)
{
    await(vm->db().close());
    await(vm->loadTableContent(table(QStringLiteral("t30")), 0, false).future());
    EXPECT_EQ(vm->errorMessage(), QStringLiteral("Not connected to a SQLite database."));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Error loading table"));
    EXPECT_FALSE(vm->isLoading());
    EXPECT_FALSE(vm->tableData());
}

// ---- Filters, sort and the select list ----

TEST_F(BrowsingTest, FilterTextRulesAndSortShapeThePage)
{
    SqliteFile::run(m_file, QStringLiteral("CREATE TABLE people (id INTEGER, name TEXT, photo BLOB);"
                                           "INSERT INTO people VALUES (1, 'Anna', X'00'), (2, 'Bob', NULL),"
                                           " (3, 'Hannah', X'616E616E'), (4, 'Zed', X'616E');"));
    const SidebarItem people = table(QStringLiteral("people"));
    const auto column = [&](int index) {
        QStringList values;
        const TableData data = vm->tableData().value();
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
    vm->setTableFilterText(QStringLiteral("an"));
    await(vm->loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Anna", "Bob", "Hannah", "Zed"}));

    // Known columns: the blob column is shown as its size and never searched as text, so Zed's
    // bytes "an" do not match.
    cacheStructure(QStringLiteral("people"));
    await(vm->loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Anna", "Hannah"}));
    EXPECT_EQ(column(2), (QStringList{"<BLOB 1 bytes>", "<BLOB 4 bytes>"}));
    EXPECT_EQ(vm->tableData()->filterText, QStringLiteral("an"));

    vm->setTableFilterText(QString());
    vm->setTableFilters({idAbove1, nameIsBob});
    vm->setTableFilterJoinMode(TableFilterJoinMode::and_);
    await(vm->loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Bob"}));
    EXPECT_EQ(column(2), (QStringList{"NULL"}));

    vm->setTableFilterJoinMode(TableFilterJoinMode::or_);
    vm->setTableSortColumn(QStringLiteral("NAME")); // matched case-insensitively, used as given
    vm->setTableSortAscending(false);
    await(vm->loadTableContent(people, 0, false).future());
    EXPECT_EQ(column(1), (QStringList{"Zed", "Hannah", "Bob"}));
    EXPECT_EQ(vm->tableSortColumn(), QStringLiteral("NAME"));
    EXPECT_EQ(vm->tableData()->sortColumn, QStringLiteral("NAME"));
    EXPECT_FALSE(vm->tableData()->sortAscending);
}

TEST_F(BrowsingTest, AnUnknownSortColumnIsDroppedOnlyWhenTheColumnsAreKnown)
{
    const SidebarItem item = table(QStringLiteral("t30"));
    vm->setTableSortColumn(QStringLiteral("gone"));
    await(vm->loadTableContent(item, 0, false).future());
    EXPECT_EQ(vm->errorMessage(), QStringLiteral("no such column: gone"));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Error loading table"));

    cacheStructure(QStringLiteral("t30"));
    await(vm->loadTableContent(item, 0, false).future());
    EXPECT_EQ(vm->tableSortColumn(), std::nullopt);
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    ASSERT_TRUE(vm->tableData());
    EXPECT_EQ(vm->tableData()->sortColumn, std::nullopt);
    EXPECT_EQ(vm->tableData()->rows.first().first(), QStringLiteral("1"));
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
        await(vm->sortTableContent(step.click).future());
        EXPECT_EQ(vm->tableSortColumn(), step.column);
        EXPECT_EQ(vm->tableSortAscending(), step.ascending);
    }
    EXPECT_FALSE(vm->tableData()); // nothing selected: nothing loaded
}

TEST_F(BrowsingTest, ASortClickReloadsTheFirstPageOfTheSelectedItem)
{
    const SidebarItem item = table(QStringLiteral("t230"));
    vm->setSelectedItem(item);
    await(vm->loadTableContent(item, 2, false).future());

    await(vm->sortTableContent(QStringLiteral("n")).future());
    ASSERT_TRUE(vm->tableData());
    EXPECT_EQ(vm->tableData()->page, 0);
    EXPECT_EQ(vm->tableData()->rows.size(), 100); // a full page, not a preview
    EXPECT_EQ(vm->tableData()->rows.first().first(), QStringLiteral("1"));

    await(vm->sortTableContent(QStringLiteral("n")).future());
    EXPECT_EQ(vm->tableData()->rows.first().first(), QStringLiteral("230"));
    EXPECT_EQ(vm->tableData()->sortColumn, QStringLiteral("n"));
    EXPECT_FALSE(vm->tableData()->sortAscending);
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
    const Case cases[] = {
        {"older success dropped", "t1000", "t30", std::nullopt, "30 rows in main.t30"},
        {"older failure dropped", "missing", "t30", std::nullopt, "30 rows in main.t30"},
        {"newer failure shown", "t30", "missing", QStringLiteral("no such table: main.missing"),
         "Error loading table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm->setTableData(std::nullopt);
        int publishes = 0;
        const auto connection = QObject::connect(vm.get(), &AppViewModel::tableDataChanged, vm.get(),
                                                 [&] { publishes += vm->tableData() ? 1 : 0; });
        testing::internal::CaptureStdout();

        Task<> older;
        Task<> newer;
        {
            WorkerGate gate(vm->db());
            older = vm->loadTableContent(table(QString::fromLatin1(c.first)), 0, false);
            newer = vm->loadTableContent(table(QString::fromLatin1(c.second)), 0, false);
            EXPECT_TRUE(vm->isLoading());
        }
        await(older.future());
        await(newer.future());
        const std::string console = testing::internal::GetCapturedStdout();
        QObject::disconnect(connection);

        EXPECT_EQ(vm->errorMessage(), c.error);
        EXPECT_EQ(vm->statusMessage(), QString::fromUtf8(c.status));
        EXPECT_FALSE(vm->isLoading());
        EXPECT_EQ(publishes, c.error ? 0 : 1);
        if (!c.error) {
            EXPECT_EQ(vm->tableData()->rows.size(), 30);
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
    const QList<Case> cases = {
        {"another item selected", [&] { return vm->selectItem(table(QStringLiteral("other"))); },
         [](const TableData &d) { return d.columns == QStringList{QStringLiteral("x")}; }, "2 rows in main.other"},
        {"another page of the same item",
         [&] { return vm->loadTableContent(table(QStringLiteral("t1000")), 1, false); },
         [](const TableData &d) { return d.page == 1 && d.rows.first().first() == QStringLiteral("101"); },
         "Loaded 100 rows from main.t1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<WorkerGate> gate;
        Task<> first = selectWithFollowUpHeld(table(QStringLiteral("t1000")), gate);
        await(first.future());
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded preview of 50 rows from main.t1000\u2026"));

        int unexpected = 0;
        const auto connection = QObject::connect(vm.get(), &AppViewModel::tableDataChanged, vm.get(), [&] {
            if (vm->tableData() && !c.expected(*vm->tableData()))
                ++unexpected;
        });
        Task<> interrupting = c.interrupt();
        gate.reset();
        await(interrupting.future());
        waitUntil([&] { return vm->statusMessage() == QString::fromUtf8(c.finalStatus); });
        await(vm->db().submit([] {}));
        QCoreApplication::processEvents();
        QObject::disconnect(connection);

        EXPECT_EQ(unexpected, 0);
        ASSERT_TRUE(vm->tableData());
        EXPECT_TRUE(c.expected(*vm->tableData()));
        EXPECT_EQ(vm->statusMessage(), QString::fromUtf8(c.finalStatus));
    }
}

TEST_F(BrowsingTest, APageReadForAClosedFileIsDropped)
{
    int publishes = 0;
    QObject::connect(vm.get(), &AppViewModel::tableDataChanged, vm.get(), [&] { publishes += vm->tableData() ? 1 : 0; });
    testing::internal::CaptureStdout();
    Task<> load;
    Task<> closing;
    {
        WorkerGate gate(vm->db());
        load = vm->loadTableContent(table(QStringLiteral("t30")), 0, false);
        closing = vm->disconnect();
    }
    await(load.future());
    EXPECT_FALSE(vm->isLoading());
    await(closing.future());
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(publishes, 0);
    EXPECT_EQ(console, "");
    EXPECT_FALSE(vm->tableData());
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Not connected"));
}

// ---- Selection, refresh, scroll position ----

TEST_F(BrowsingTest, SelectingAnItemForgetsThePreviousItemsState)
{
    TableFilterRule rule;
    rule.column = QStringLiteral("n");
    rule.operator_ = TableFilterOperator::isNotNull;

    for (const ContentTab mode : {ContentTab::structure, ContentTab::query, ContentTab::content}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        vm->setActiveTab(ContentTab::content);
        await(vm->loadTableContent(table(QStringLiteral("t230")), 1, false).future());
        vm->setTableStructure({ColumnInfo{}});
        vm->setTableDetails(TableDetails{});
        vm->setSelectedRowIndex(3);
        vm->setTableFilterText(QStringLiteral("row"));
        vm->setTableFilters({rule});
        vm->setTableFilterJoinMode(TableFilterJoinMode::or_);
        vm->setTableSortColumn(QStringLiteral("n"));
        vm->setTableSortAscending(false);
        vm->setContentNeedsRefresh(true);
        vm->setErrorMessage(QStringLiteral("old failure"));
        vm->setActiveTab(mode);

        std::optional<TableData> dataAfterReset;
        bool seenReset = false;
        const auto connection = QObject::connect(vm.get(), &AppViewModel::selectionChanged, vm.get(), [&] {
            if (!seenReset && vm->selectedRowIndex() == std::nullopt) {
                seenReset = true;
                dataAfterReset = vm->tableData();
            }
        });
        await(vm->selectItem(table(QStringLiteral("t30"))).future());
        QObject::disconnect(connection);

        EXPECT_EQ(vm->selectedItem(), table(QStringLiteral("t30")));
        EXPECT_TRUE(seenReset);
        EXPECT_FALSE(dataAfterReset);
        EXPECT_EQ(vm->selectedRowIndex(), std::nullopt);
        EXPECT_EQ(vm->tableFilterText(), QString());
        EXPECT_TRUE(vm->tableFilters().isEmpty());
        EXPECT_EQ(vm->tableFilterJoinMode(), TableFilterJoinMode::or_);
        EXPECT_EQ(vm->tableSortColumn(), std::nullopt);
        EXPECT_TRUE(vm->tableSortAscending());
        EXPECT_FALSE(vm->contentNeedsRefresh());
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
        EXPECT_EQ(vm->tableData().has_value(), mode == ContentTab::content);
        if (mode == ContentTab::content) {
            EXPECT_EQ(vm->tableData()->page, 0);
            EXPECT_EQ(vm->tableContentScrollPosition(), QPointF(0, 0));
        }
        if (mode == ContentTab::query) {
            EXPECT_TRUE(vm->queryAutocompleteColumnsByItemID().contains(QStringLiteral("main.t30")));
        }
        if (mode == ContentTab::structure) {
            EXPECT_EQ(vm->tableStructure().size(), 2);
        }
        await(vm->db().submit([] {}));
        QCoreApplication::processEvents();
    }
}

TEST_F(BrowsingTest, RefreshReloadsTheListsThenWhatTheModeShows)
{
    const QHash<QString, QStringList> stale{{QStringLiteral("main"), {QStringLiteral("stale")}}};

    // Nothing selected: not even the lists are read again.
    vm->setTablesForDatabase(stale);
    vm->setStatusMessage(QStringLiteral("idle"));
    await(vm->refreshCurrentView().future());
    EXPECT_EQ(vm->tablesForDatabase(), stale);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("idle"));

    const SidebarItem item = table(QStringLiteral("t230"));
    vm->setSelectedItem(item);
    vm->setActiveTab(ContentTab::query);
    await(vm->refreshCurrentView().future());
    EXPECT_TRUE(vm->tablesForDatabase().value(QStringLiteral("main")).contains(QStringLiteral("t230")));
    EXPECT_FALSE(vm->tableData());
    EXPECT_EQ(vm->selectedItem(), item);

    vm->setActiveTab(ContentTab::content);
    await(vm->loadTableContent(item, 2, false).future());
    vm->setTableContentScrollPosition(QPointF(0, 480));
    vm->setTablesForDatabase(stale);
    await(vm->refreshCurrentView().future());
    EXPECT_TRUE(vm->tablesForDatabase().value(QStringLiteral("main")).contains(QStringLiteral("t230")));
    ASSERT_TRUE(vm->tableData());
    EXPECT_EQ(vm->tableData()->page, 0);
    EXPECT_EQ(vm->tableData()->rows.size(), 100);
    EXPECT_EQ(vm->tableContentScrollPosition(), QPointF(0, 0));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded 100 rows from main.t230"));
}

TEST_F(BrowsingTest, ReloadingTheShownPageKeepsTheScrollPosition)
{
    const SidebarItem item = table(QStringLiteral("t230"));
    await(vm->loadTableContent(item, 1, false).future());
    vm->setTableContentScrollPosition(QPointF(10, 300));

    await(vm->loadTableContent(item, 1, false).future());
    EXPECT_EQ(vm->tableContentScrollPosition(), QPointF(10, 300));

    vm->setContentNeedsRefresh(true);
    await(vm->loadTableContent(item, 2, false).future());
    EXPECT_EQ(vm->tableContentScrollPosition(), QPointF(0, 0));
    EXPECT_FALSE(vm->contentNeedsRefresh());
}

} // namespace

// A row selection names a row of what was shown; another page, filter or sort drops it, a
// reload of the same page keeps it.
TEST_F(BrowsingTest, ARowSelectionSurvivesOnlyReloadsOfTheSamePage)
{
    const SidebarItem item = table(QStringLiteral("t230"));
    vm->setSelectedItem(item);
    await(vm->loadTableContent(item, 0, false).future());
    vm->setSelectedRowIndex(7);
    await(vm->loadTableContent(item, 0, false).future());
    EXPECT_EQ(vm->selectedRowIndex(), 7) << "a reload of the same page";

    struct Case {
        const char *name;
        std::function<void()> change;
        int page;
    };
    const Case cases[] = {
        {"another page", [] {}, 1},
        {"a filter", [&] { vm->setTableFilterText(QStringLiteral("row 1")); }, 0},
        {"a sort", [&] { vm->setTableSortColumn(QStringLiteral("label")); }, 0},
        {"a descending sort", [&] { vm->setTableSortAscending(false); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm->setSelectedRowIndex(3);
        c.change();
        await(vm->loadTableContent(item, c.page, false).future());
        EXPECT_EQ(vm->selectedRowIndex(), std::nullopt);
    }
}
