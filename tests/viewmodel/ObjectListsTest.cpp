#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"

#include <QDeadlineTimer>
#include <QSettings>

#include <gtest/gtest.h>

#include <future>

namespace {

// Holds the service's worker until released, so a test can act while an operation waits.
class WorkerGate {
public:
    explicit WorkerGate(DatabaseService &service)
    {
        service.submit([gate = m_released.get_future().share()] { gate.wait(); });
    }
    ~WorkerGate() { release(); }
    void release()
    {
        if (!m_done)
            m_released.set_value();
        m_done = true;
    }

private:
    std::promise<void> m_released;
    bool m_done = false;
};

// Spins the event loop until `done` holds; a deadline failure fails the test, never hangs it.
template <typename Predicate>
bool eventually(Predicate done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ObjectListsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        file = path(QStringLiteral("shop.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE orders(id INTEGER);"));
        viewModel = std::make_unique<AppViewModel>(&store);
    }

    void open() { await(viewModel->db().open(file, false)); }
    void attach(const QString &fileName, const QString &schema, const QString &sql)
    {
        const QString other = path(fileName);
        SqliteFile::run(other, sql);
        await(viewModel->db().executeQuery(
            QStringLiteral("ATTACH '%1' AS \"%2\"").arg(other, QString(schema).replace('"', QLatin1String("\"\"")))));
    }
    QString currentSchema()
    {
        return await(viewModel->db().submit([service = &viewModel->db()] { return service->currentDatabase(); }));
    }

    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> viewModel;
};

TEST_F(ObjectListsTest, ListsUserObjectsOrderedWithoutTheEnginesOwn)
{
    SqliteFile::run(file, QStringLiteral(
                              "CREATE TABLE Cherry(a); CREATE TABLE banana(a); CREATE TABLE Apple(a);"
                              "CREATE TABLE my_sqlite_data(a); CREATE TABLE sqlitedata(a);"
                              "CREATE INDEX apple_a ON Apple(a); INSERT INTO Apple VALUES (1); ANALYZE;"
                              // The engine refuses sqlite_ names unless its schema is writable.
                              "PRAGMA writable_schema = ON; CREATE TABLE SQLITE_X(a); PRAGMA writable_schema = OFF;"
                              "CREATE VIEW v_b AS SELECT 1; CREATE VIEW V_a AS SELECT 2;"));
    ASSERT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                                    "('sqlite_stat1', 'SQLITE_X')")),
              QList<QStringList>{{"2"}});
    open();
    await(viewModel->loadObjects(QStringLiteral("main")).future());

    // sqlitedata is listed: the underscore of the filter is literal, not a wildcard; the
    // match stays ASCII-case-insensitive, so SQLITE_X stays hidden with sqlite_stat1.
    EXPECT_EQ(viewModel->tablesForDatabase().value("main"),
              (QStringList{"Apple", "banana", "Cherry", "my_sqlite_data", "orders", "sqlitedata"}));
    EXPECT_EQ(viewModel->viewsForDatabase().value("main"), (QStringList{"V_a", "v_b"}));
    EXPECT_EQ(viewModel->errorMessage(), std::nullopt);
    EXPECT_FALSE(viewModel->isLoading());
}

TEST_F(ObjectListsTest, StatusShowsTheListingUnlessAnOpenedLineIsShown)
{
    struct Case {
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {"Not connected", "Loaded main"},
        {"Loaded other", "Loaded main"},
        {"Opened shop.sqlite \u2014 read-only", "Opened shop.sqlite \u2014 read-only"},
    };
    SqliteFile::run(file, QStringLiteral("DROP TABLE orders;"));
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        viewModel->setStatusMessage(QString::fromUtf8(c.before));
        await(viewModel->loadObjects(QStringLiteral("main")).future());
        EXPECT_EQ(viewModel->statusMessage(), QString::fromUtf8(c.after));
        // An empty schema still gets its (empty) entries.
        EXPECT_TRUE(viewModel->tablesForDatabase().contains("main"));
        EXPECT_TRUE(viewModel->tablesForDatabase().value("main").isEmpty());
        EXPECT_TRUE(viewModel->viewsForDatabase().contains("main"));
    }
}

TEST_F(ObjectListsTest, SchemaNamesAreQuotedAndEmptyMeansMain)
{
    open();
    attach(QStringLiteral("odd.sqlite"), QStringLiteral("we`ird"), QStringLiteral("CREATE TABLE odd_one(a);"));

    await(viewModel->loadObjects(QStringLiteral("we`ird")).future());
    EXPECT_EQ(viewModel->errorMessage(), std::nullopt);
    EXPECT_EQ(viewModel->tablesForDatabase().value("we`ird"), QStringList{"odd_one"});

    // Stored under the name as given.
    await(viewModel->loadObjects(QString()).future());
    EXPECT_EQ(viewModel->tablesForDatabase().value(""), QStringList{"orders"});
}

TEST_F(ObjectListsTest, FailedListingKeepsListsAndStatus)
{
    struct Case {
        const char *name;
        bool open;
        const char *schema;
        const char *error;
    };
    const Case cases[] = {
        {"closed service", false, "main", "Not connected to a SQLite database."},
        {"unknown schema", true, "archive", "no such table: archive.sqlite_master"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open)
            open();
        const QString schema = QString::fromUtf8(c.schema);
        viewModel->setTablesForDatabase({{schema, {QStringLiteral("kept")}}});
        viewModel->setViewsForDatabase({{schema, {QStringLiteral("kept view")}}});
        viewModel->setStatusMessage(QStringLiteral("Before"));

        await(viewModel->loadObjects(schema).future());
        EXPECT_EQ(viewModel->errorMessage(), QString::fromUtf8(c.error));
        EXPECT_EQ(viewModel->tablesForDatabase().value(schema), QStringList{"kept"});
        EXPECT_EQ(viewModel->viewsForDatabase().value(schema), QStringList{"kept view"});
        EXPECT_EQ(viewModel->statusMessage(), "Before");
        EXPECT_FALSE(viewModel->isLoading());
    }
}

TEST_F(ObjectListsTest, ListingFromAFileClosedMeanwhileIsDropped)
{
    open();
    WorkerGate gate(viewModel->db());
    auto loading = viewModel->loadObjects(QStringLiteral("main"));
    EXPECT_TRUE(viewModel->isLoading());
    auto disconnecting = viewModel->disconnect();
    gate.release();
    await(loading.future());
    await(disconnecting.future());

    EXPECT_TRUE(viewModel->tablesForDatabase().isEmpty());
    EXPECT_TRUE(viewModel->viewsForDatabase().isEmpty());
    EXPECT_EQ(viewModel->statusMessage(), "Not connected");
    EXPECT_EQ(viewModel->errorMessage(), std::nullopt);
    EXPECT_FALSE(viewModel->isLoading());
}

TEST_F(ObjectListsTest, SelectingASchemaClearsTheItemStateAndSwitchesTheService)
{
    open();
    attach(QStringLiteral("archive.sqlite"), QStringLiteral("archive"), QStringLiteral("CREATE TABLE old_orders(a);"));
    await(viewModel->loadObjects(QStringLiteral("main")).future());

    for (const QString &schema : {QStringLiteral("archive"), QStringLiteral("main"), QStringLiteral("main")}) {
        SCOPED_TRACE(schema.toStdString());
        viewModel->setErrorMessage(QStringLiteral("earlier failure"));
        viewModel->setSelectedItem(SidebarItem{QStringLiteral("main"), QStringLiteral("orders")});
        viewModel->setTableData(TableData{});
        viewModel->setTableStructure({ColumnInfo{}});
        viewModel->setTableIndexes({IndexInfo{}});
        viewModel->setTableForeignKeys({ForeignKeyInfo{}});
        viewModel->setTableDetails(TableDetails{});
        viewModel->setTableFilterText(QStringLiteral("abc"));
        viewModel->setTableFilters({TableFilterRule{}});
        viewModel->setTableFilterJoinMode(TableFilterJoinMode::or_);
        viewModel->setTableSortColumn(QStringLiteral("id"));
        viewModel->setTableSortAscending(false);
        viewModel->setTableContentScrollPosition(QPointF(3, 4));
        viewModel->setContentNeedsRefresh(true);
        viewModel->setSelectedRowIndex(1);

        await(viewModel->selectDatabase(schema).future());

        EXPECT_EQ(viewModel->selectedDatabase(), schema);
        EXPECT_EQ(viewModel->errorMessage(), std::nullopt);
        EXPECT_EQ(viewModel->selectedItem(), std::nullopt);
        EXPECT_FALSE(viewModel->tableData().has_value());
        EXPECT_TRUE(viewModel->tableStructure().isEmpty());
        EXPECT_TRUE(viewModel->tableIndexes().isEmpty());
        EXPECT_TRUE(viewModel->tableForeignKeys().isEmpty());
        EXPECT_FALSE(viewModel->tableDetails().has_value());
        EXPECT_EQ(viewModel->tableFilterText(), "");
        EXPECT_TRUE(viewModel->tableFilters().isEmpty());
        EXPECT_EQ(viewModel->tableFilterJoinMode(), TableFilterJoinMode::and_);
        EXPECT_EQ(viewModel->tableSortColumn(), std::nullopt);
        EXPECT_TRUE(viewModel->tableSortAscending());
        EXPECT_EQ(viewModel->tableContentScrollPosition(), QPointF(0, 0));
        EXPECT_FALSE(viewModel->contentNeedsRefresh());
        EXPECT_EQ(viewModel->selectedRowIndex(), 1);
        EXPECT_EQ(currentSchema(), schema);
    }
    EXPECT_EQ(viewModel->tablesForDatabase().value("archive"), QStringList{"old_orders"});
    EXPECT_EQ(viewModel->tablesForDatabase().value("main"), QStringList{"orders"});
}

TEST_F(ObjectListsTest, ListedSchemaIsShownAsListedUntilRefreshed)
{
    open();
    await(viewModel->selectDatabase(QStringLiteral("main")).future());
    ASSERT_EQ(viewModel->tablesForDatabase().value("main"), QStringList{"orders"});

    await(viewModel->db().executeQuery(QStringLiteral("CREATE TABLE customers(id INTEGER)")));
    await(viewModel->selectDatabase(QStringLiteral("main")).future());
    EXPECT_EQ(viewModel->tablesForDatabase().value("main"), QStringList{"orders"});

    await(viewModel->refreshObjects().future());
    EXPECT_EQ(viewModel->tablesForDatabase().value("main"), (QStringList{"customers", "orders"}));
}

TEST_F(ObjectListsTest, FailedRefreshLeavesTheSchemaUnlisted)
{
    open();
    await(viewModel->selectDatabase(QStringLiteral("main")).future());
    await(viewModel->db().close());

    await(viewModel->refreshObjects().future());
    EXPECT_EQ(viewModel->errorMessage(), "Not connected to a SQLite database.");
    EXPECT_FALSE(viewModel->tablesForDatabase().contains("main"));
    EXPECT_FALSE(viewModel->viewsForDatabase().contains("main"));
}

TEST_F(ObjectListsTest, RefreshWithoutASelectedSchemaDoesNothing)
{
    viewModel->setTablesForDatabase({{QStringLiteral("main"), {QStringLiteral("kept")}}});
    auto refreshing = viewModel->refreshObjects();
    EXPECT_TRUE(refreshing.isFinished());
    EXPECT_EQ(viewModel->tablesForDatabase().value("main"), QStringList{"kept"});
    EXPECT_FALSE(viewModel->isLoading());
}

TEST_F(ObjectListsTest, SchemaSwitchFailureArrivesFromTheBackground)
{
    // Listed already, so only the switch itself touches the closed service.
    viewModel->setTablesForDatabase({{QStringLiteral("main"), {}}});
    auto selecting = viewModel->selectDatabase(QStringLiteral("main"));
    EXPECT_TRUE(selecting.isFinished());
    EXPECT_TRUE(eventually([&] { return viewModel->errorMessage().has_value(); }));
    EXPECT_EQ(viewModel->errorMessage(), "Not connected to a SQLite database.");
}

TEST_F(ObjectListsTest, SchemaSwitchDoesNotOutliveItsViewModel)
{
    viewModel->setTablesForDatabase({{QStringLiteral("main"), {}}});
    viewModel->selectDatabase(QStringLiteral("main"));
    // The switch fails on the closed service after the view model is gone; its report must
    // find nothing to write to.
    viewModel.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
