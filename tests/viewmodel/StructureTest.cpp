/*
 * Runs structure loads, completion column loads and editable metadata reads against a real SQLite
 * file, then checks the live lists, the caches keyed by item id, and the status, error and loading
 * state. The tests share one small schema and drive the model through futures, which must be
 * awaited before anything is checked. Where timing matters, a WorkerGate in an inner scope holds
 * back the reads while the selection or the connection changes, and the futures are awaited once
 * the gate is gone. The lookup tests plant live lists and caches by hand and read the answer back
 * without starting a load.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// Compared with errorMessage(), which is an optional, so a match also proves that an error was set
// at all.
const QString notConnected = QStringLiteral("Not connected to a SQLite database.");

// Sets the field name and leaves the rest of ColumnInfo at its defaults, so these columns suit
// checks that compare names only.
ColumnInfo structureColumn(const QString &field)
{
    ColumnInfo info;
    info.field = field;
    return info;
}

// Keeps the given order and any duplicates. An empty input gives an empty structure, which the
// lookups treat as "not loaded".
QList<ColumnInfo> structureColumns(const QStringList &fields)
{
    QList<ColumnInfo> list;
    for (const QString &field : fields)
        list.append(structureColumn(field));
    return list;
}

// Uses one text for id and name, so indexes with different names also have different ids.
IndexInfo structureIndex(const QString &name)
{
    IndexInfo info;
    info.id = name;
    info.name = name;
    return info;
}

// The name is enough to recognise a planted key after a load; the columns and the referenced table
// stay at their defaults.
ForeignKeyInfo foreignKey(const QString &name)
{
    ForeignKeyInfo key;
    key.name = name;
    return key;
}

// The schema makes results easy to tell apart: orders gives 3 columns, 2 indexes, 1 foreign key
// and 2 rows; customers gives 2 columns, 1 index, no foreign key and no rows; the view big_orders
// gives 2 columns and neither indexes nor keys.
class StructureTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        // Both orders rows leave customer_id NULL, so they need no matching customers row even if
        // foreign keys are enforced.
        start(QStringLiteral("shop.sqlite"),
              QStringLiteral("CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                             "CREATE TABLE orders(id INTEGER PRIMARY KEY,"
                             " customer_id INTEGER REFERENCES customers(id) ON DELETE CASCADE, total REAL);"
                             "CREATE INDEX orders_customer ON orders(customer_id);"
                             "CREATE VIEW big_orders AS SELECT id, total FROM orders WHERE total > 100;"
                             "INSERT INTO orders VALUES (1, NULL, 5), (2, NULL, 500);"));
        freshViewModel();
    }

    // A new view model with the file open, for each case of a table.
    void freshViewModel()
    {
        // The new model is built on the same store before the assignment releases the old one.
        // Lists, caches and messages that a case left on the old model do not reach the next case.
        model = std::make_unique<AppViewModel>(&store);
        // Opens the file on the service directly rather than through connectTo. A test that needs
        // a real disconnect has to close this and connect through the view model first.
        await(serviceOf(*model).open(file, false));
    }

    // Selects the item the way the sidebar leaves it before a load: nothing shown yet.
    void select(const SidebarItem &item)
    {
        WorkspaceTestAccess::setSelectedItem(*model, item);
        model->structure().setTableStructure({});
        model->structure().setTableIndexes({});
        model->structure().setTableForeignKeys({});
        // Absent details rather than empty ones, so that has_value() after a load proves the load
        // supplied them.
        model->structure().setTableDetails(std::nullopt);
    }
};

// ---- loadTableStructure ----

TEST_F(StructureTest, LoadFillsStructureStatusAndTheCachesByKind)
{
    // editableEntries tells whether the item's id must be a key in both editable caches. That
    // depends on the kind of item, not on what was read: the vanished table gets entries with
    // empty lists, the view gets none.
    struct Case {
        const char *label;
        SidebarItem item;
        QStringList fields;
        QString status;
        QStringList indexes;
        int foreignKeys;
        bool editableEntries;
        QString tableType;
    };
    // SQLite keeps no separate index for an INTEGER PRIMARY KEY, yet the list shown for orders
    // must have a PRIMARY entry ahead of the index that the script created.
    const Case cases[] = {
        {"table", table(QStringLiteral("orders")), {"id", "customer_id", "total"},
         QStringLiteral("3 columns in main.orders"), {"PRIMARY", "orders_customer"}, 1, true,
         QStringLiteral("BASE TABLE")},
        {"view", view(QStringLiteral("big_orders")), {"id", "total"}, QStringLiteral("2 columns in main.big_orders"),
         {}, 0, false, QStringLiteral("VIEW")},
        // A table dropped since the sidebar listed it reads as an empty table, not an error.
        {"vanished table", table(QStringLiteral("vanished")), {}, QStringLiteral("0 columns in main.vanished"), {},
         0, true, QStringLiteral("BASE TABLE")},
    };
    // The cases share one model, so the caches still hold entries of earlier passes. The checks
    // therefore look up the item's own id and do not compare whole caches.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        select(c.item);
        // What a previous item left must not survive a load of a view.
        model->structure().setTableIndexes({structureIndex(QStringLiteral("stale_index"))});
        model->structure().setTableForeignKeys({foreignKey(QStringLiteral("stale_key"))});
        // Planted so that the nullopt check after the load shows a successful load clearing an
        // earlier error.
        model->setErrorMessage(QStringLiteral("old failure"));

        await(model->structure().loadTableStructure(c.item).future());

        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(model->statusMessage(), c.status);
        EXPECT_EQ(fields(model->structure().tableStructure()), c.fields);
        EXPECT_EQ(indexNames(model->structure().tableIndexes()), c.indexes);
        ASSERT_EQ(model->structure().tableForeignKeys().size(), c.foreignKeys);
        // Ends the test when details are missing, because the next check dereferences the
        // optional.
        ASSERT_TRUE(model->structure().tableDetails().has_value());
        EXPECT_EQ(model->structure().tableDetails()->tableType, c.tableType);
        // The completion cache takes columns of tables and views alike, unlike the two editable
        // caches checked next.
        EXPECT_EQ(model->structure().queryAutocompleteColumnsByItemID().value(c.item.id()), c.fields);
        EXPECT_EQ(model->structure().queryEditableStructuresByItemID().contains(c.item.id()), c.editableEntries);
        EXPECT_EQ(model->structure().queryEditableIndexesByItemID().contains(c.item.id()), c.editableEntries);
        if (c.editableEntries) {
            EXPECT_EQ(fields(model->structure().queryEditableStructuresByItemID().value(c.item.id())), c.fields);
            EXPECT_EQ(indexNames(model->structure().queryEditableIndexesByItemID().value(c.item.id())), c.indexes);
        }
    }

    // The loop ended on the vanished table, which has no keys, so orders is loaded again. value(0)
    // yields a default key if the list is empty, and a missing key then fails the checks below
    // instead of reading out of bounds.
    const ForeignKeyInfo key = [&] {
        select(table(QStringLiteral("orders")));
        await(model->structure().loadTableStructure(table(QStringLiteral("orders"))).future());
        return model->structure().tableForeignKeys().value(0);
    }();
    EXPECT_EQ(key.referencedTable, QStringLiteral("customers"));
    EXPECT_EQ(key.columns, QStringList{QStringLiteral("customer_id")});
    EXPECT_EQ(model->structure().tableDetails()->rowCount, 2);
    EXPECT_TRUE(model->structure().tableDetails()->createStatement.contains(QStringLiteral("CREATE TABLE orders")));

    // A load of a missing table still succeeds and supplies details, but there is no CREATE
    // statement to put in them.
    select(table(QStringLiteral("vanished")));
    await(model->structure().loadTableStructure(table(QStringLiteral("vanished"))).future());
    EXPECT_TRUE(model->structure().tableDetails()->createStatement.isEmpty());
}

// The first load fills everything and the second finds the file closed. Only the error may change:
// the status keeps the first load's column count and all four live values stay. select() runs
// before the first load only, since calling it again would empty the very lists whose survival is
// checked.
TEST_F(StructureTest, FailedColumnReadKeepsWhatWasShown)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    select(orders);
    await(model->structure().loadTableStructure(orders).future());
    await(serviceOf(*model).close());

    await(model->structure().loadTableStructure(orders).future());

    EXPECT_EQ(model->errorMessage(), notConnected);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("3 columns in main.orders"));
    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{"id", "customer_id", "total"}));
    EXPECT_EQ(indexNames(model->structure().tableIndexes()), QStringList({"PRIMARY", "orders_customer"}));
    EXPECT_EQ(model->structure().tableForeignKeys().size(), 1);
    ASSERT_TRUE(model->structure().tableDetails().has_value());
    EXPECT_EQ(model->structure().tableDetails()->rowCount, 2);
}

// Covers a load that fails halfway. Columns and details, read before the close, are shown;
// indexes, keys and status keep their earlier values; and no cache receives an entry, not even for
// the columns that were read.
TEST_F(StructureTest, FailedIndexReadKeepsNewColumnsAndDetailsButWritesNoCache)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    select(orders);
    // Planted names separate "kept" from "cleared": with empty lists beforehand, both outcomes
    // would look the same afterwards.
    model->structure().setTableIndexes({structureIndex(QStringLiteral("previous_index"))});
    model->structure().setTableForeignKeys({foreignKey(QStringLiteral("previous_key"))});
    model->setStatusMessage(QStringLiteral("previous status"));

    // Declared outside the block so that it can be awaited after the gate is destroyed. Awaiting
    // it inside would wait for reads that the gate is holding back.
    QFuture<void> load;
    {
        // The columns and details reads are queued behind the gate; the close lands between
        // them and the index read, which then finds nothing open.
        WorkerGate gate(serviceOf(*model));
        load = model->structure().loadTableStructure(orders).future();
        // The returned future is not awaited, since the load cannot end before its index read,
        // which runs behind this close.
        serviceOf(*model).close();
    }
    await(load);

    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{"id", "customer_id", "total"}));
    ASSERT_TRUE(model->structure().tableDetails().has_value());
    EXPECT_EQ(model->structure().tableDetails()->tableType, QStringLiteral("BASE TABLE"));
    EXPECT_EQ(indexNames(model->structure().tableIndexes()), QStringList{"previous_index"});
    EXPECT_EQ(model->structure().tableForeignKeys().value(0).name, QStringLiteral("previous_key"));
    EXPECT_EQ(model->errorMessage(), notConnected);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("previous status"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableIndexesByItemID().isEmpty());
}

// Selection moves from orders to customers while both loads are pending. The live lists, details
// and status must come from customers, although the orders load finishes last.
TEST_F(StructureTest, OverlappingLoadsShowOnlyTheSelectedItem)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    const SidebarItem customers = table(QStringLiteral("customers"));
    QFuture<void> first;
    QFuture<void> second;
    {
        // Holding the gate across both calls ensures that orders is no longer selected by the time
        // its results arrive.
        WorkerGate gate(serviceOf(*model));
        select(orders);
        first = model->structure().loadTableStructure(orders).future();
        select(customers);
        second = model->structure().loadTableStructure(customers).future();
    }
    // The orders load reads its indexes last, after the customers load has finished.
    await(second);
    await(first);

    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{"id", "name"}));
    EXPECT_EQ(indexNames(model->structure().tableIndexes()), QStringList{"PRIMARY"});
    // An orders result slipping through would be visible here and in the row count: orders has 1
    // foreign key and 2 rows, customers has none of either.
    EXPECT_TRUE(model->structure().tableForeignKeys().isEmpty());
    EXPECT_EQ(model->structure().tableDetails()->rowCount, 0);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("2 columns in main.customers"));
    EXPECT_FALSE(model->isLoading());
    // Keyed by item, the caches keep what both loads read.
    EXPECT_EQ(model->structure().queryAutocompleteColumnsByItemID().value(orders.id()), (QStringList{"id", "customer_id", "total"}));
    EXPECT_EQ(indexNames(model->structure().queryEditableIndexesByItemID().value(orders.id())),
              QStringList({"PRIMARY", "orders_customer"}));
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().contains(customers.id()));
}

TEST_F(StructureTest, LoadOfAClosedConnectionShowsAndCachesNothing)
{
    SavedConnection connection;
    connection.filePath = file;
    // The fixture opened the file on the service only. It is closed here and opened again through
    // connectTo, so that disconnect() has a connection of the view model to end.
    await(serviceOf(*model).close());
    await(model->connectTo(connection).future());
    // Without this, the final "Not connected" status could come from a connection that was not
    // made in the first place.
    ASSERT_TRUE(model->isConnected());
    const SidebarItem orders = table(QStringLiteral("orders"));
    select(orders);

    QFuture<void> load;
    QFuture<void> disconnecting;
    {
        // The load is started and the disconnect requested while reads are held back, so the load
        // outlives the connection it began under.
        WorkerGate gate(serviceOf(*model));
        load = model->structure().loadTableStructure(orders).future();
        disconnecting = model->disconnect().future();
    }
    await(load);
    await(disconnecting);

    // Its later reads met the closed file; that failure belongs to no open workspace.
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(model->isLoading());
    // This is the status the disconnect leaves; the late load must not replace it with a column
    // count.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Not connected"));
    EXPECT_TRUE(model->structure().tableStructure().isEmpty());
    EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryEditableIndexesByItemID().isEmpty());
}

// ---- loadAutocompleteColumns ----

TEST_F(StructureTest, CompletionColumnLoadReadsOnlyUncachedTablesWhenIdle)
{
    // The state prepared before the load: an open and idle model, an entry already in the
    // completion cache, the loading flag set, or a service whose file was closed.
    enum class Before { nothing, cached, loading, closed };
    struct Case {
        const char *label;
        SidebarItem item;
        Before before;
        // nullopt means that the item's id must be absent from the cache, which is not the same as
        // an entry with an empty list.
        std::optional<QStringList> entry;
    };
    // The cached case plants a name that orders does not have. A repeated read would replace it
    // with id, customer_id and total, so finding it unchanged shows that the entry was respected.
    const Case cases[] = {
        {"table", table(QStringLiteral("orders")), Before::nothing, QStringList{"id", "customer_id", "total"}},
        {"view", view(QStringLiteral("big_orders")), Before::nothing, std::nullopt},
        {"already cached", table(QStringLiteral("orders")), Before::cached, QStringList{"cached"}},
        {"another load runs", table(QStringLiteral("orders")), Before::loading, std::nullopt},
        {"service fails", table(QStringLiteral("orders")), Before::closed, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A closed service, a set loading flag or a filled cache would spoil the next case, so
        // each one gets its own model.
        freshViewModel();
        model->setStatusMessage(QStringLiteral("status before"));
        if (c.before == Before::cached)
            model->structure().setQueryAutocompleteColumnsByItemID({{c.item.id(), {QStringLiteral("cached")}}});
        if (c.before == Before::loading)
            WorkspaceTestAccess::setIsLoading(*model, true);
        if (c.before == Before::closed)
            await(serviceOf(*model).close());

        await(model->structure().loadAutocompleteColumns(c.item).future());

        const auto names = model->structure().queryAutocompleteColumnsByItemID();
        EXPECT_EQ(names.contains(c.item.id()), c.entry.has_value());
        if (c.entry) {
            EXPECT_EQ(names.value(c.item.id()), *c.entry);
        }
        // True only where the case set the flag itself: this load must not clear a flag that
        // belongs to another one, nor leave its own behind.
        EXPECT_EQ(model->isLoading(), c.before == Before::loading);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("status before"));
        // Holds for the closed service too: a failed completion load stays silent, whereas
        // loadTableStructure reports its failure.
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    }
}

// ---- ensureEditableMetadata ----

TEST_F(StructureTest, EditableMetadataReadsOnlyWhatTheSelectedTableLacks)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    const QStringList orderFields{"id", "customer_id", "total"};
    // columnsShown and indexesShown describe the live lists before the call; columnsRead and
    // indexesRead tell which of the two must be fetched. Each is decided separately, so a table
    // showing indexes but no columns has only its columns read.
    struct Case {
        const char *label;
        SidebarItem item;
        bool selected;
        bool columnsShown;
        bool indexesShown;
        bool columnsRead;
        bool indexesRead;
    };
    const Case cases[] = {
        {"selected, all shown", orders, true, true, true, false, false},
        // A table without indexes shows none, so these are read again on every call.
        {"selected, no indexes shown", orders, true, true, false, false, true},
        {"selected, indexes but no columns shown", orders, true, false, true, true, false},
        {"selected, nothing shown", orders, true, false, false, true, true},
        {"another table", orders, false, true, true, true, true},
        {"view", view(QStringLiteral("big_orders")), true, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        freshViewModel();
        // For the unselected case customers is selected, so the lists planted below describe a
        // different table and cannot spare orders a read.
        WorkspaceTestAccess::setSelectedItem(*model, c.selected ? c.item : table(QStringLiteral("customers")));
        model->structure().setTableStructure(c.columnsShown ? structureColumns({QStringLiteral("shown")}) : QList<ColumnInfo>());
        model->structure().setTableIndexes(c.indexesShown ? QList<IndexInfo>{structureIndex(QStringLiteral("shown_index"))}
                                           : QList<IndexInfo>());
        model->setStatusMessage(QStringLiteral("status before"));

        await(model->structure().ensureEditableMetadata(c.item).future());

        EXPECT_EQ(model->structure().queryEditableStructuresByItemID().contains(c.item.id()), c.columnsRead);
        // One column read feeds both the editable and the completion cache, so the two must gain
        // the entry together.
        EXPECT_EQ(model->structure().queryAutocompleteColumnsByItemID().contains(c.item.id()), c.columnsRead);
        EXPECT_EQ(model->structure().queryEditableIndexesByItemID().contains(c.item.id()), c.indexesRead);
        if (c.columnsRead) {
            EXPECT_EQ(fields(model->structure().queryEditableStructuresByItemID().value(c.item.id())), orderFields);
        }
        if (c.indexesRead) {
            EXPECT_EQ(indexNames(model->structure().queryEditableIndexesByItemID().value(c.item.id())),
                      QStringList({"PRIMARY", "orders_customer"}));
        }

        // Live lists change only for the selected item, and only where something was read.
        const bool selectedRead = c.selected && c.columnsRead;
        // In the "another table" case the columns are read but orders is not selected, so the list
        // must still hold "shown" while the cache holds the three real names.
        EXPECT_EQ(fields(model->structure().tableStructure()),
                  selectedRead ? orderFields
                               : (c.columnsShown ? QStringList{"shown"} : QStringList()));
        const bool selectedIndexes = c.selected && c.indexesRead;
        EXPECT_EQ(indexNames(model->structure().tableIndexes()),
                  selectedIndexes ? QStringList({"PRIMARY", "orders_customer"})
                                  : (c.indexesShown ? QStringList{"shown_index"} : QStringList()));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("status before"));
        EXPECT_FALSE(model->isLoading());
    }
}

// For a table that is not selected, existing cache entries do not prevent a read. Both the
// outdated column list and the empty index list must be replaced with what the file holds.
TEST_F(StructureTest, EditableMetadataReplacesStaleEntriesOfAnotherTable)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("customers")));
    model->structure().setQueryEditableStructuresByItemID({{orders.id(), structureColumns({QStringLiteral("old")})}});
    model->structure().setQueryEditableIndexesByItemID({{orders.id(), {}}});

    await(model->structure().ensureEditableMetadata(orders).future());

    // With customers selected, these lookups answer from the caches and so show what the call
    // above wrote there.
    EXPECT_EQ(fields(model->structure().cachedStructure(orders)), (QStringList{"id", "customer_id", "total"}));
    EXPECT_EQ(indexNames(model->structure().cachedIndexes(orders).value()), QStringList({"PRIMARY", "orders_customer"}));
}

// The failure travels in the returned Outcome alone; errorMessage() and the status stay as they
// were. The planted index entry must survive, since a failed read has nothing to put in its place.
TEST_F(StructureTest, EditableMetadataFailureChangesNothingAndTellsOnlyTheCaller)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    model->structure().setQueryEditableIndexesByItemID({{orders.id(), {structureIndex(QStringLiteral("kept"))}}});
    model->setStatusMessage(QStringLiteral("status before"));
    await(serviceOf(*model).close());

    EXPECT_EQ(await(model->structure().ensureEditableMetadata(orders).future()),
              Outcome<>::failed(QStringLiteral("Not connected to a SQLite database.")));

    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().isEmpty());
    EXPECT_TRUE(model->structure().queryAutocompleteColumnsByItemID().isEmpty());
    EXPECT_EQ(indexNames(model->structure().queryEditableIndexesByItemID().value(orders.id())), QStringList{"kept"});
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("status before"));
}

TEST_F(StructureTest, EditableMetadataOfAnItemLeftMidReadFillsOnlyTheCaches)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    select(orders);
    QFuture<Outcome<>> ensure;
    {
        WorkerGate gate(serviceOf(*model));
        ensure = model->structure().ensureEditableMetadata(orders).future();
        // Moves the selection while the reads are held back and empties the live lists, so
        // anything found in them afterwards would have come from the orders read.
        select(table(QStringLiteral("customers")));
    }
    await(ensure);

    EXPECT_TRUE(model->structure().tableStructure().isEmpty());
    EXPECT_TRUE(model->structure().tableIndexes().isEmpty());
    EXPECT_EQ(fields(model->structure().queryEditableStructuresByItemID().value(orders.id())),
              (QStringList{"id", "customer_id", "total"}));
    EXPECT_TRUE(model->structure().queryEditableIndexesByItemID().contains(orders.id()));
}

// ---- autocompleteColumns and the lookup rule ----

TEST_F(StructureTest, CompletionColumnsFollowTheLookupRuleSortedByName)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    const SidebarItem bigOrders = view(QStringLiteral("big_orders"));
    // asked is the argument and selected the current selection. live becomes the table structure,
    // and pageColumns the columns of the data page on show, with nullopt for no page at all.
    struct Case {
        const char *label;
        std::optional<SidebarItem> asked;
        std::optional<SidebarItem> selected;
        QStringList live;
        std::optional<QStringList> pageColumns;
        QStringList cached;
        QStringList expected;
    };
    // For the selected table, live total and id merge with the page's id, total and Extra into
    // three names, and the cache is ignored. A view is answered from its cache even when selected,
    // so "live" does not appear and the repeated total stays.
    const Case cases[] = {
        {"no item", std::nullopt, orders, {"id"}, std::nullopt, {"x"}, {}},
        {"selected table: live and page columns once each", orders, orders, {"total", "id"},
         QStringList{"id", "total", "Extra"}, {"cached"}, {"Extra", "id", "total"}},
        {"selected table without structure: the cache", orders, orders, {}, std::nullopt, {"total", "id"},
         {"id", "total"}},
        {"table that is not selected: the cache", orders, table(QStringLiteral("customers")), {"name"},
         std::nullopt, {"b", "A"}, {"A", "b"}},
        {"view: the cache with its duplicates", bigOrders, bigOrders, {"live"}, std::nullopt,
         {"total", "id", "total"}, {"id", "total", "total"}},
        {"never read", orders, std::nullopt, {}, std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        WorkspaceTestAccess::setSelectedItem(*model, c.selected);
        model->structure().setTableStructure(structureColumns(c.live));
        std::optional<TableData> page;
        if (c.pageColumns) {
            page = TableData();
            page->columns = *c.pageColumns;
        }
        // Set in every pass, even to nullopt, because the cases share one model and a page from an
        // earlier case would otherwise add its columns.
        model->content().setTableData(page);
        QHash<QString, QStringList> cache;
        // An empty list makes no entry, so "never read" really has no key in the cache. Without an
        // asked item there is no id to store under, and the "x" of that case is not used.
        if (!c.cached.isEmpty() && c.asked)
            cache.insert(c.asked->id(), c.cached);
        model->structure().setQueryAutocompleteColumnsByItemID(cache);

        EXPECT_EQ(model->structure().autocompleteColumns(c.asked), c.expected);
    }

    // Names that differ only in case are different names; both stay.
    WorkspaceTestAccess::setSelectedItem(*model, orders);
    model->structure().setTableStructure(structureColumns({QStringLiteral("Name"), QStringLiteral("id")}));
    TableData page;
    page.columns = QStringList{"name", "id"};
    model->content().setTableData(page);
    const QStringList names = model->structure().autocompleteColumns(orders);
    // The names are Name, id and name: id occurs in both sources but counts once.
    EXPECT_EQ(names.size(), 3);
    // Shows that sorting ignores case, since a plain comparison would put "Name" before "id". The
    // order of Name and name is left open, so the next check asks only that both are present.
    EXPECT_EQ(names.value(0), QStringLiteral("id"));
    EXPECT_TRUE(names.contains(QStringLiteral("Name")) && names.contains(QStringLiteral("name")));
}

TEST_F(StructureTest, CachedStructureAndIndexesPreferTheSelectedItemsNonEmptyLiveLists)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    model->structure().setQueryEditableStructuresByItemID({{orders.id(), structureColumns({QStringLiteral("cached")})}});
    // Present but empty, which must be reported as a known lack of indexes and not as "not read".
    model->structure().setQueryEditableIndexesByItemID({{orders.id(), {}}});

    struct Case {
        const char *label;
        std::optional<SidebarItem> selected;
        QStringList live;
        QStringList liveIndexes;
        QStringList structure;
        QStringList indexes;
    };
    const Case cases[] = {
        {"selected with live lists", orders, {"live"}, {"live_index"}, {"live"}, {"live_index"}},
        // An empty live list means not loaded yet; the cache answers, and its empty index
        // list means "read, none there".
        {"selected without live lists", orders, {}, {}, {"cached"}, {}},
        {"not selected", table(QStringLiteral("customers")), {"live"}, {"live_index"}, {"cached"}, {}},
    };
    // The cache entries above stay the same for all cases; only the selection and the live lists
    // change between passes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        WorkspaceTestAccess::setSelectedItem(*model, c.selected);
        model->structure().setTableStructure(structureColumns(c.live));
        QList<IndexInfo> liveIndexes;
        for (const QString &name : c.liveIndexes)
            liveIndexes.append(structureIndex(name));
        model->structure().setTableIndexes(liveIndexes);

        EXPECT_EQ(fields(model->structure().cachedStructure(orders)), c.structure);
        // Checked before the dereference below. It also matters by itself where the expected list
        // is empty, as an empty list and nullopt mean different things here.
        ASSERT_TRUE(model->structure().cachedIndexes(orders).has_value());
        EXPECT_EQ(indexNames(*model->structure().cachedIndexes(orders)), c.indexes);
    }

    // customers has no entry in either cache. The live lists still hold the last case's names, but
    // with nothing selected they must not be taken for those of customers.
    const SidebarItem neverRead = table(QStringLiteral("customers"));
    WorkspaceTestAccess::setSelectedItem(*model, std::nullopt);
    EXPECT_TRUE(model->structure().cachedStructure(neverRead).isEmpty());
    // Only the index lookup can tell "not read" from "none there"; the structure lookup returns an
    // empty list for an item without an entry.
    EXPECT_EQ(model->structure().cachedIndexes(neverRead), std::nullopt);
}

} // namespace
