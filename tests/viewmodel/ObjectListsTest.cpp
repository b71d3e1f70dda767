/*
 * Checks how the view model lists a schema's tables and views, and what happens to those lists,
 * the status line and the error message when a listing fails, is refreshed or is overtaken by a
 * disconnect. The tests reach the private steps through WorkspaceTestAccess and wait on the
 * futures these return. The fixture creates the file and the model but leaves the service closed,
 * so a test either calls open() or relies on the closed state to provoke a failure. Selecting a
 * schema lists it only if it has no entry yet, whereas a refresh reads it again.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

class ObjectListsTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override { start(QStringLiteral("shop.sqlite"), QStringLiteral("CREATE TABLE orders(id INTEGER);")); }

    // Opens the service directly, not through the model's own connect step, so no schema is
    // selected and no list is loaded until a test asks for it.
    void open() { await(serviceOf(*model).open(file, false)); }
    // Creates a second database file with `sql` and attaches it under `schema`. Double quotes in
    // the name are doubled, so a"b is written as "a""b"; a backtick needs no change here.
    void attach(const QString &fileName, const QString &schema, const QString &sql)
    {
        const QString other = path(fileName);
        SqliteFile::run(other, sql);
        await(serviceOf(*model).executeQuery(
            QStringLiteral("ATTACH '%1' AS \"%2\"").arg(other, QString(schema).replace('"', QLatin1String("\"\"")))));
    }
    QString currentSchema()
    {
        // Reads the name inside a job on the service, where the schema switch is also carried out,
        // and not directly from the test's thread.
        return await(serviceOf(*model).submit([service = &serviceOf(*model)] { return service->currentDatabase(); }));
    }
};

// The order ignores letter case: banana comes between Apple and Cherry, where a plain byte order
// would put it last. Only names that begin with sqlite_ are hidden, so my_sqlite_data stays, and
// the index apple_a appears in neither list.
TEST_F(ObjectListsTest, ListsUserObjectsOrderedWithoutTheEnginesOwn)
{
    SqliteFile::run(file, QStringLiteral(
                              "CREATE TABLE Cherry(a); CREATE TABLE banana(a); CREATE TABLE Apple(a);"
                              "CREATE TABLE my_sqlite_data(a); CREATE TABLE sqlitedata(a);"
                              "CREATE INDEX apple_a ON Apple(a); INSERT INTO Apple VALUES (1); ANALYZE;"
                              // The engine refuses sqlite_ names unless its schema is writable.
                              "PRAGMA writable_schema = ON; CREATE TABLE SQLITE_X(a); PRAGMA writable_schema = OFF;"
                              "CREATE VIEW v_b AS SELECT 1; CREATE VIEW V_a AS SELECT 2;"));
    // Proves that both names to be hidden exist; otherwise their absence from the lists would show
    // nothing.
    ASSERT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                                    "('sqlite_stat1', 'SQLITE_X')")),
              QList<QStringList>{{"2"}});
    open();
    await(WorkspaceTestAccess::loadObjects(*model, QStringLiteral("main")).future());

    // sqlitedata is listed: the underscore of the filter is literal, not a wildcard; the
    // match stays ASCII-case-insensitive, so SQLITE_X stays hidden with sqlite_stat1.
    EXPECT_EQ(model->tablesForDatabase().value("main"),
              (QStringList{"Apple", "banana", "Cherry", "my_sqlite_data", "orders", "sqlitedata"}));
    EXPECT_EQ(model->viewsForDatabase().value("main"), (QStringList{"V_a", "v_b"}));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(model->isLoading());
}

TEST_F(ObjectListsTest, StatusShowsTheListingUnlessAnOpenedLineIsShown)
{
    struct Case {
        const char *before;
        const char *after;
    };
    // A finished listing replaces the first two messages, but a line saying which file was opened
    // stays, so its read-only note isn't lost.
    const Case cases[] = {
        {"Not connected", "Loaded main"},
        {"Loaded other", "Loaded main"},
        {"Opened shop.sqlite \u2014 read-only", "Opened shop.sqlite \u2014 read-only"},
    };
    // Leaves main without any table or view, which makes every listing below an empty one.
    SqliteFile::run(file, QStringLiteral("DROP TABLE orders;"));
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        model->setStatusMessage(QString::fromUtf8(c.before));
        await(WorkspaceTestAccess::loadObjects(*model, QStringLiteral("main")).future());
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(c.after));
        // An empty schema still gets its (empty) entries.
        EXPECT_TRUE(model->tablesForDatabase().contains("main"));
        EXPECT_TRUE(model->tablesForDatabase().value("main").isEmpty());
        EXPECT_TRUE(model->viewsForDatabase().contains("main"));
    }
}

// The backtick in the name would end a backtick-quoted identifier early unless the listing doubles
// it. An empty name reads main, yet its result is kept under the empty key and not under "main".
TEST_F(ObjectListsTest, SchemaNamesAreQuotedAndEmptyMeansMain)
{
    open();
    attach(QStringLiteral("odd.sqlite"), QStringLiteral("we`ird"), QStringLiteral("CREATE TABLE odd_one(a);"));

    await(WorkspaceTestAccess::loadObjects(*model, QStringLiteral("we`ird")).future());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->tablesForDatabase().value("we`ird"), QStringList{"odd_one"});

    // Stored under the name as given.
    await(WorkspaceTestAccess::loadObjects(*model, QString()).future());
    EXPECT_EQ(model->tablesForDatabase().value(""), QStringList{"orders"});
}

TEST_F(ObjectListsTest, FailedListingKeepsListsAndStatus)
{
    struct Case {
        const char *name;
        bool open;
        const char *schema;
        const char *error;
    };
    // The closed case has to come first, because the service stays open once the second case has
    // opened it.
    const Case cases[] = {
        {"closed service", false, "main", "Not connected to a SQLite database."},
        {"unknown schema", true, "archive", "no such table: archive.sqlite_master"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open)
            open();
        const QString schema = QString::fromUtf8(c.schema);
        // These names exist in no file, so finding them afterwards shows that the failed listing
        // wrote nothing over them.
        WorkspaceTestAccess::setTablesForDatabase(*model, {{schema, {QStringLiteral("kept")}}});
        WorkspaceTestAccess::setViewsForDatabase(*model, {{schema, {QStringLiteral("kept view")}}});
        model->setStatusMessage(QStringLiteral("Before"));

        // The future finishes normally even when the listing fails; the failure is reported only
        // through errorMessage().
        await(WorkspaceTestAccess::loadObjects(*model, schema).future());
        EXPECT_EQ(model->errorMessage(), QString::fromUtf8(c.error));
        EXPECT_EQ(model->tablesForDatabase().value(schema), QStringList{"kept"});
        EXPECT_EQ(model->viewsForDatabase().value(schema), QStringList{"kept view"});
        EXPECT_EQ(model->statusMessage(), "Before");
        EXPECT_FALSE(model->isLoading());
    }
}

TEST_F(ObjectListsTest, ListingFromAFileClosedMeanwhileIsDropped)
{
    open();
    // Holds the service's work back until release(), so the listing is still pending when the
    // disconnect begins. Without it, the listing could finish first and the test would no longer
    // cover the overlap.
    WorkerGate gate(serviceOf(*model));
    auto loading = WorkspaceTestAccess::loadObjects(*model, QStringLiteral("main"));
    EXPECT_TRUE(model->isLoading());
    auto disconnecting = model->disconnect();
    gate.release();
    await(loading.future());
    await(disconnecting.future());

    // The file does hold orders, so an empty map means the late result was thrown away and not
    // that there was nothing to list. No error is shown for it either.
    EXPECT_TRUE(model->tablesForDatabase().isEmpty());
    EXPECT_TRUE(model->viewsForDatabase().isEmpty());
    EXPECT_EQ(model->statusMessage(), "Not connected");
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(model->isLoading());
}

// Sets each piece of item state to something other than its default before every switch, so that a
// reset which is left out shows up in the checks.
TEST_F(ObjectListsTest, SelectingASchemaClearsTheItemStateAndSwitchesTheService)
{
    open();
    attach(QStringLiteral("archive.sqlite"), QStringLiteral("archive"), QStringLiteral("CREATE TABLE old_orders(a);"));
    await(WorkspaceTestAccess::loadObjects(*model, QStringLiteral("main")).future());

    // The first step goes to a schema not listed yet, the second returns to a listed one, and the
    // third selects the schema that is already current. The state must be cleared in all three.
    for (const QString &schema : {QStringLiteral("archive"), QStringLiteral("main"), QStringLiteral("main")}) {
        SCOPED_TRACE(schema.toStdString());
        model->setErrorMessage(QStringLiteral("earlier failure"));
        WorkspaceTestAccess::setSelectedItem(*model, SidebarItem{QStringLiteral("main"), QStringLiteral("orders")});
        model->content().setTableData(TableData{});
        model->structure().setTableStructure({ColumnInfo{}});
        model->structure().setTableIndexes({IndexInfo{}});
        model->structure().setTableForeignKeys({ForeignKeyInfo{}});
        model->structure().setTableDetails(TableDetails{});
        model->content().setTableFilterText(QStringLiteral("abc"));
        model->content().setTableFilters({TableFilterRule{}});
        model->content().setTableFilterJoinMode(TableFilterJoinMode::or_);
        model->content().setTableSortColumn(QStringLiteral("id"));
        model->content().setTableSortAscending(false);
        model->content().setTableContentScrollPosition(QPointF(3, 4));
        model->content().setContentNeedsRefresh(true);
        model->setSelectedRowIndex(1);

        await(WorkspaceTestAccess::selectDatabase(*model, schema).future());

        EXPECT_EQ(model->selectedDatabase(), schema);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(model->selectedItem(), std::nullopt);
        EXPECT_FALSE(model->content().tableData().has_value());
        EXPECT_TRUE(model->structure().tableStructure().isEmpty());
        EXPECT_TRUE(model->structure().tableIndexes().isEmpty());
        EXPECT_TRUE(model->structure().tableForeignKeys().isEmpty());
        EXPECT_FALSE(model->structure().tableDetails().has_value());
        EXPECT_EQ(model->content().tableFilterText(), "");
        EXPECT_TRUE(model->content().tableFilters().isEmpty());
        EXPECT_EQ(model->content().tableFilterJoinMode(), TableFilterJoinMode::and_);
        EXPECT_EQ(model->content().tableSortColumn(), std::nullopt);
        EXPECT_TRUE(model->content().tableSortAscending());
        EXPECT_EQ(model->content().tableContentScrollPosition(), QPointF(0, 0));
        EXPECT_FALSE(model->content().contentNeedsRefresh());
        // The selected row index is the exception: it is set to 1 above and survives the switch.
        EXPECT_EQ(model->selectedRowIndex(), 1);
        EXPECT_EQ(currentSchema(), schema);
    }
    // Only main was loaded by hand before the loop, so this entry was filled by selecting archive.
    EXPECT_EQ(model->tablesForDatabase().value("archive"), QStringList{"old_orders"});
    EXPECT_EQ(model->tablesForDatabase().value("main"), QStringList{"orders"});
}

// The table is added through the service, without the model being told. Selecting main again keeps
// showing just orders, and only the refresh brings in customers. The first selection is also what
// tells the refresh which schema to read.
TEST_F(ObjectListsTest, ListedSchemaIsShownAsListedUntilRefreshed)
{
    open();
    await(WorkspaceTestAccess::selectDatabase(*model, QStringLiteral("main")).future());
    ASSERT_EQ(model->tablesForDatabase().value("main"), QStringList{"orders"});

    await(serviceOf(*model).executeQuery(QStringLiteral("CREATE TABLE customers(id INTEGER)")));
    await(WorkspaceTestAccess::selectDatabase(*model, QStringLiteral("main")).future());
    EXPECT_EQ(model->tablesForDatabase().value("main"), QStringList{"orders"});

    await(WorkspaceTestAccess::refreshObjects(*model).future());
    EXPECT_EQ(model->tablesForDatabase().value("main"), (QStringList{"customers", "orders"}));
}

// A refresh that cannot read the file (closed, or locked by another program) says why and keeps
// the lists shown before, during the wait too.
TEST_F(ObjectListsTest, FailedRefreshKeepsTheListsShown)
{
    struct Case {
        const char *name;
        bool locked;
        const char *error;
    };
    const Case cases[] = {
        {"closed service", false, "Not connected to a SQLite database."},
        {"file locked by another connection", true, "database is locked"},
    };
    // The lock is never let go: a short wait keeps the test quick.
    struct ShortBusyWait {
        // The destructor also runs when an ASSERT leaves the test early, so the short wait doesn't
        // carry over into later tests.
        ShortBusyWait() { DatabaseService::setBusyTimeoutForTesting(100); }
        ~ShortBusyWait() { DatabaseService::setBusyTimeoutForTesting(0); }
    } shortWait;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed on each pass, since the closed case shuts the service that the next case relies
        // on.
        open();
        await(WorkspaceTestAccess::selectDatabase(*model, QStringLiteral("main")).future());
        ASSERT_EQ(model->tablesForDatabase().value("main"), QStringList{"orders"});
        sqlite3 *holder = nullptr;
        sqlite3_open(file.toUtf8().constData(), &holder);
        if (c.locked) {
            // A second connection keeps an exclusive transaction open, so the refresh can't read
            // the schema until its busy wait runs out. The new table is never committed.
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; CREATE TABLE later(a);", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            await(serviceOf(*model).close());
        }

        // Looks at the lists on each change signal during the refresh. A check made only
        // afterwards would miss lists that vanished and were then put back.
        bool listsLeft = false;
        QObject::connect(model.get(), &AppViewModel::objectListsChanged, model.get(),
                         [&] { listsLeft = listsLeft || !model->tablesForDatabase().contains("main"); });
        await(WorkspaceTestAccess::refreshObjects(*model).future());
        // The lambda refers to listsLeft, which belongs to this pass of the loop, so it must be
        // disconnected before the pass ends.
        QObject::disconnect(model.get(), &AppViewModel::objectListsChanged, nullptr, nullptr);
        // Lets go of the lock. In the closed case no transaction is open, so this fails harmlessly
        // and the result is ignored.
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);

        EXPECT_EQ(model->errorMessage(), QString::fromUtf8(c.error));
        EXPECT_EQ(model->tablesForDatabase().value("main"), QStringList{"orders"});
        EXPECT_TRUE(model->viewsForDatabase().contains("main"));
        EXPECT_FALSE(listsLeft) << "the lists never went away";
        EXPECT_FALSE(model->isLoading());
    }
}

// The list is put in by hand and no schema is selected, so the refresh has nothing to read and
// returns a future that is already finished.
TEST_F(ObjectListsTest, RefreshWithoutASelectedSchemaDoesNothing)
{
    WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {QStringLiteral("kept")}}});
    auto refreshing = WorkspaceTestAccess::refreshObjects(*model);
    EXPECT_TRUE(refreshing.isFinished());
    EXPECT_EQ(model->tablesForDatabase().value("main"), QStringList{"kept"});
    EXPECT_FALSE(model->isLoading());
}

TEST_F(ObjectListsTest, SchemaSwitchFailureArrivesFromTheBackground)
{
    // Listed already, so only the switch itself touches the closed service.
    WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {}}});
    auto selecting = WorkspaceTestAccess::selectDatabase(*model, QStringLiteral("main"));
    // The future is finished before the switch has failed, so waiting on it tells a caller nothing
    // about the failure; the error message has to be watched instead.
    EXPECT_TRUE(selecting.isFinished());
    EXPECT_TRUE(eventually([&] { return model->errorMessage().has_value(); }));
    EXPECT_EQ(model->errorMessage(), "Not connected to a SQLite database.");
}

TEST_F(ObjectListsTest, SchemaSwitchDoesNotOutliveItsViewModel)
{
    WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {}}});
    WorkspaceTestAccess::selectDatabase(*model, QStringLiteral("main"));
    // The switch fails on the closed service after the view model is gone; its report must
    // find nothing to write to.
    model.reset();
    // Gives a report queued by the failed switch the chance to be delivered. There is no value
    // left to compare, so the test passes by getting through this without a crash.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
