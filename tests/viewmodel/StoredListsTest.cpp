/*
 * Tests the lists that a view model keeps through UserDataStore: saved table filters, saved
 * connections and connection groups. A test seeds the store or calls the view model, then compares
 * three views of the result: what the view model returns, what reaches the settings, and how many
 * change signals the store sent. The settings are shared by the whole process, so the fixture
 * empties them before each test. A second UserDataStore built inside a test reads back what was
 * written, and the last test puts two view models on one store to show that neither works from an
 * outdated list.
 */
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A fixed moment in the past. Operations that stamp the current time must give something later,
// which is what the EXPECT_GT checks on updatedAt rely on.
const QDateTime earlier = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);

// Two of these items share a database and two share a table name, so code that matched on the
// database alone or the name alone would mix up their filters.
const SidebarItem orders{QStringLiteral("main"), QStringLiteral("orders"), SidebarItem::Kind::table};
const SidebarItem customers{QStringLiteral("main"), QStringLiteral("customers"), SidebarItem::Kind::table};
const SidebarItem archivedOrders{QStringLiteral("aux"), QStringLiteral("orders"), SidebarItem::Kind::table};

TableFilterRule rule(const QString &column, const QString &value)
{
    TableFilterRule r;
    r.column = column;
    r.operator_ = TableFilterOperator::equals;
    r.value = value;
    return r;
}

// The id is not set here but left to SavedTableFilter itself. The tests need two filters made this
// way to have different ids, since they update and delete by id.
SavedTableFilter savedFilter(const QString &name, const SidebarItem &item, const QDateTime &updatedAt = earlier)
{
    SavedTableFilter filter;
    filter.name = name;
    filter.database = item.database;
    filter.table = item.name;
    filter.rules = {rule(QStringLiteral("status"), QStringLiteral("open"))};
    filter.createdAt = earlier;
    filter.updatedAt = updatedAt;
    return filter;
}

QStringList filterNames(const QList<SavedTableFilter> &filters)
{
    QStringList out;
    for (const SavedTableFilter &filter : filters)
        out.append(filter.name);
    return out;
}

// The path is only data to be saved; no test here connects to it. As with the filters, the id is
// left to the type, and a copy of the returned value keeps it.
SavedConnection connection(const QString &name, const QString &group = QString())
{
    SavedConnection c;
    c.name = name;
    c.filePath = QStringLiteral("/data/%1.sqlite").arg(name);
    c.database = QStringLiteral("main");
    c.group = group;
    return c;
}

// Joins name and group as "a:Team". A connection without a group ends in a bare colon, as in
// "b1:", so a cleared group stays visible in the comparison.
QStringList connectionGroups(const QList<SavedConnection> &connections)
{
    QStringList out;
    for (const SavedConnection &c : connections)
        out.append(c.name + QLatin1Char(':') + c.group);
    return out;
}

// The group names as written to the settings.
QStringList storedGroups()
{
    // Reads the settings directly, so a difference between what the view model reports and what
    // was stored can be seen.
    return QSettings().value(QStringLiteral("savedConnectionGroups")).toStringList();
}

// Counts a signal of the store from now on: a save that should not have happened shows here.
template <typename Signal>
std::shared_ptr<int> countSaves(UserDataStore &store, Signal signal)
{
    // The counter is shared with the lambda, which stays connected until the store is destroyed. A
    // plain local would be gone when the caller's scope ends while later signals still increment
    // it.
    auto count = std::make_shared<int>(0);
    QObject::connect(&store, signal, &store, [count] { ++*count; });
    return count;
}

class StoredListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the view model is built, so lists saved by an earlier test are gone by
        // the time it can ask for them.
        QSettings().clear();
        vm = std::make_unique<AppViewModel>(&store);
    }

    // Declared before vm because members are destroyed in reverse order: the view model holds a
    // pointer to this store and must go first.
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm;
};

// ---- Saved table filters ----

TEST_F(StoredListsTest, ListsTheItemsFiltersNewestFirstThenByName)
{
    // The seeds are stored out of order on purpose, with two filters sharing the oldest time so
    // that the name has to decide between them.
    const QDateTime newest = earlier.addSecs(120);
    store.saveSavedTableFilters({
        savedFilter(QStringLiteral("zeta"), orders, earlier.addSecs(60)),
        savedFilter(QStringLiteral("Banana"), orders),
        savedFilter(QStringLiteral("other schema"), archivedOrders, newest),
        savedFilter(QStringLiteral("apple"), orders),
        savedFilter(QStringLiteral("Newest"), orders, newest),
        savedFilter(QStringLiteral("other table"), customers, newest),
    });

    // Newest has +120 s and zeta +60 s; apple and Banana tie at +0 s and fall back to the name.
    // That comparison ignores case, as by character code the capital B would come before the small
    // a.
    EXPECT_EQ(filterNames(vm->content().savedFilters(orders)), (QStringList{"Newest", "zeta", "apple", "Banana"}));
    EXPECT_EQ(filterNames(vm->content().savedFilters(archivedOrders)), QStringList{"other schema"});
    // The table name is matched exactly: Orders with a capital finds none of the filters saved for
    // orders.
    EXPECT_TRUE(vm->content().savedFilters({QStringLiteral("main"), QStringLiteral("Orders"), SidebarItem::Kind::table}).isEmpty());
    // Listing leaves the stored order alone.
    EXPECT_EQ(filterNames(vm->content().savedTableFilters()).first(), QStringLiteral("zeta"));

    // Saving stamps the current time, which is later than the seeded dates of 2024, so the new
    // filter goes to the top.
    vm->content().saveTableFilter(QStringLiteral("Fresh"), orders, {}, TableFilterJoinMode::and_);
    EXPECT_EQ(filterNames(vm->content().savedFilters(orders)).first(), QStringLiteral("Fresh"));
    // The last entry is Banana, the later name of the two oldest. Updating it renews its time, and
    // should both stamps fall in the same millisecond, Banana still sorts before Fresh by name.
    vm->content().updateTableFilter(vm->content().savedFilters(orders).last().id, QStringLiteral("Banana"), orders, {},
                          TableFilterJoinMode::and_);
    EXPECT_EQ(filterNames(vm->content().savedFilters(orders)).first(), QStringLiteral("Banana"));
}

TEST_F(StoredListsTest, SavingUnderAnExistingNameOverwritesThatFilterInPlace)
{
    const SavedTableFilter first = savedFilter(QStringLiteral("open"), orders);
    const SavedTableFilter recent = savedFilter(QStringLiteral("recent"), orders);
    const SavedTableFilter last = savedFilter(QStringLiteral("big"), orders);
    store.saveSavedTableFilters({first, recent, last});
    const QList<TableFilterRule> rules{rule(QStringLiteral("total"), QStringLiteral("100")),
                                       rule(QStringLiteral("paid"), QStringLiteral("1"))};

    // The name is trimmed to Recent and matches the stored recent without regard to case. The
    // filter then takes the newly typed spelling.
    vm->content().saveTableFilter(QStringLiteral("  Recent\n"), orders, rules, TableFilterJoinMode::or_);

    ASSERT_EQ(vm->content().savedTableFilters().size(), 3);
    // The overwritten filter sat in the middle of three, so finding it at index 1 with a count of
    // 3 rules out both an append and a remove followed by an append.
    const SavedTableFilter overwritten = vm->content().savedTableFilters().at(1);
    EXPECT_EQ(overwritten.id, recent.id);
    EXPECT_EQ(overwritten.createdAt, recent.createdAt);
    EXPECT_GT(overwritten.updatedAt, recent.updatedAt);
    EXPECT_EQ(overwritten.name, QStringLiteral("Recent"));
    EXPECT_EQ(overwritten.rules, rules);
    EXPECT_EQ(overwritten.joinMode, TableFilterJoinMode::or_);
    EXPECT_EQ(overwritten.database, QStringLiteral("main"));
    EXPECT_EQ(overwritten.table, QStringLiteral("orders"));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Saved filter Recent"));
    // A new store object has to load the list again, which shows that the overwrite was written
    // and not just kept in memory.
    EXPECT_EQ(UserDataStore().loadSavedTableFilters().at(1).name, QStringLiteral("Recent"));
}

TEST_F(StoredListsTest, SavingANameOfAnotherTableAddsAFilter)
{
    store.saveSavedTableFilters({savedFilter(QStringLiteral("Recent"), orders)});
    const QList<TableFilterRule> rules{rule(QStringLiteral("city"), QStringLiteral("Oslo"))};

    // A name is unique only within one database and table. The first save differs from the seeded
    // filter in its table, the second in its database, so both add an entry and the count becomes
    // 3.
    vm->content().saveTableFilter(QStringLiteral("Recent"), customers, rules, TableFilterJoinMode::and_);
    vm->content().saveTableFilter(QStringLiteral("recent"), archivedOrders, rules, TableFilterJoinMode::and_);

    ASSERT_EQ(vm->content().savedTableFilters().size(), 3);
    const SavedTableFilter added = vm->content().savedTableFilters().at(1);
    EXPECT_EQ(added.database, QStringLiteral("main"));
    EXPECT_EQ(added.table, QStringLiteral("customers"));
    EXPECT_EQ(added.rules, rules);
    // A new filter takes one time for both fields. Two separate readings of the clock could differ
    // and make it look edited.
    EXPECT_EQ(added.createdAt, added.updatedAt);
    EXPECT_EQ(vm->content().savedTableFilters().at(2).database, QStringLiteral("aux"));
    EXPECT_EQ(UserDataStore().loadSavedTableFilters().size(), 3);
}

TEST_F(StoredListsTest, UpdatingReplacesEverythingButIdentityAndPlace)
{
    const SavedTableFilter a = savedFilter(QStringLiteral("Open"), orders);
    const SavedTableFilter b = savedFilter(QStringLiteral("Closed"), orders);
    store.saveSavedTableFilters({a, b});
    const QList<TableFilterRule> rules{rule(QStringLiteral("city"), QStringLiteral("Oslo"))};

    // Names are not checked against the other filters of the table.
    vm->content().updateTableFilter(b.id, QStringLiteral(" open "), orders, rules, TableFilterJoinMode::or_);
    // The updated filter now carries the current time and so comes before Open, which still has
    // the old one. Two names differing only in case can stand side by side after an update, unlike
    // after a save.
    EXPECT_EQ(filterNames(vm->content().savedFilters(orders)), (QStringList{"open", "Open"}));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Updated filter open"));

    // An update may also move a filter to another table. The id, the creation time and the index
    // in the stored list stay the same.
    vm->content().updateTableFilter(b.id, QStringLiteral("By city"), customers, rules, TableFilterJoinMode::or_);
    ASSERT_EQ(vm->content().savedTableFilters().size(), 2);
    const SavedTableFilter moved = vm->content().savedTableFilters().at(1);
    EXPECT_EQ(moved.id, b.id);
    EXPECT_EQ(moved.createdAt, b.createdAt);
    EXPECT_GT(moved.updatedAt, b.updatedAt);
    EXPECT_EQ(moved.table, QStringLiteral("customers"));
    EXPECT_EQ(moved.rules, rules);
    EXPECT_EQ(moved.joinMode, TableFilterJoinMode::or_);
    EXPECT_EQ(filterNames(vm->content().savedFilters(orders)), QStringList{"Open"});
    EXPECT_EQ(filterNames(vm->content().savedFilters(customers)), QStringList{"By city"});
    EXPECT_EQ(UserDataStore().loadSavedTableFilters().at(1).table, QStringLiteral("customers"));
}

TEST_F(StoredListsTest, DeletingAFilterNamesIt)
{
    const SavedTableFilter a = savedFilter(QStringLiteral("Open"), orders);
    const SavedTableFilter b = savedFilter(QStringLiteral("Closed"), orders);
    const SavedTableFilter c = savedFilter(QStringLiteral("Big"), orders);
    store.saveSavedTableFilters({a, b, c});

    vm->content().deleteTableFilter(b.id);

    EXPECT_EQ(filterNames(vm->content().savedTableFilters()), (QStringList{"Open", "Big"}));
    // The caller passes just an id, so the name for this message has to come from the stored entry
    // that is being removed.
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Deleted filter Closed"));
    EXPECT_EQ(UserDataStore().loadSavedTableFilters().size(), 2);
}

TEST_F(StoredListsTest, BlankNamesAndUnknownFilterIdsChangeNothing)
{
    store.saveSavedTableFilters({savedFilter(QStringLiteral("Open"), orders)});
    const QList<SavedTableFilter> before = vm->content().savedTableFilters();
    const QUuid known = before.first().id;
    // Includes U+2029, the Unicode paragraph separator, so a check limited to ASCII white space
    // would take this for a real name.
    const QString blanks = QStringLiteral(" \t\n\u2029 ");

    // Each case has one reason to be refused. The blank update, for instance, uses a known id and
    // another table, so a missing name check would show up as a moved filter.
    const struct {
        const char *name;
        std::function<void()> operation;
    } cases[] = {
        {"save, blank name", [&] { vm->content().saveTableFilter(blanks, orders, {}, TableFilterJoinMode::or_); }},
        {"update, blank name", [&] { vm->content().updateTableFilter(known, blanks, customers, {}, TableFilterJoinMode::or_); }},
        {"update, unknown id",
         [&] { vm->content().updateTableFilter(QUuid::createUuid(), QStringLiteral("X"), orders, {}, TableFilterJoinMode::or_); }},
        {"delete, unknown id", [&] { vm->content().deleteTableFilter(QUuid::createUuid()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vm->setStatusMessage(QStringLiteral("untouched"));
        // Each round connects a new counter starting at 0. Counters from earlier rounds stay
        // connected but are no longer read.
        const auto saves = countSaves(store, &UserDataStore::savedTableFiltersChanged);
        c.operation();
        EXPECT_EQ(vm->content().savedTableFilters(), before);
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("untouched"));
        EXPECT_EQ(*saves, 0);
    }
}

// ---- Saved connections and groups ----

TEST_F(StoredListsTest, SavingAConnectionInsertsOrReplacesInPlace)
{
    SavedConnection first = connection(QStringLiteral("first"));
    // An empty database is stored as main, while the two spaces below are kept as they are: the
    // value is tested for being empty, not trimmed.
    first.database.clear();
    SavedConnection blankSchema = connection(QStringLiteral("blank schema"));
    blankSchema.database = QStringLiteral("  ");
    vm->connections().saveConnection(first);
    vm->connections().saveConnection(blankSchema);
    vm->connections().saveConnection(connection(QStringLiteral("third")));

    EXPECT_EQ(vm->connections().savedConnections().at(0).database, QStringLiteral("main"));
    EXPECT_EQ(vm->connections().savedConnections().at(1).database, QStringLiteral("  "));

    // The copy keeps the id of the first connection. Name and database both change, so only the id
    // can lead the save to index 0; a match by name would have added a fourth entry.
    SavedConnection renamed = first;
    renamed.name = QStringLiteral("renamed");
    renamed.database = QStringLiteral("aux");
    vm->connections().saveConnection(renamed);

    ASSERT_EQ(vm->connections().savedConnections().size(), 3);
    EXPECT_EQ(vm->connections().savedConnections().at(0), renamed);
    EXPECT_EQ(vm->connections().savedConnections().at(2).name, QStringLiteral("third"));
    EXPECT_EQ(UserDataStore().loadSavedConnections(), vm->connections().savedConnections());
    // Saving a connection writes no status text, unlike saving a filter, so the text of an
    // unconnected view model is still there.
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Not connected"));
}

TEST_F(StoredListsTest, SavingAConnectionFilesItsGroup)
{
    vm->connections().saveConnection(connection(QStringLiteral("a"), QStringLiteral("Team")));
    EXPECT_EQ(vm->connections().connectionGroups(), QStringList{"Team"});
    EXPECT_EQ(storedGroups(), QStringList{"Team"});

    const auto groupSaves = countSaves(store, &UserDataStore::connectionGroupsChanged);
    vm->connections().saveConnection(connection(QStringLiteral("b")));
    EXPECT_EQ(vm->connections().connectionGroups(), QStringList{"Team"});
    // The groups are saved along with a connection even when it has no group and the list stays
    // the same.
    EXPECT_EQ(*groupSaves, 1);
}

TEST_F(StoredListsTest, AnUntrimmedGroupStaysInItsRecordAndIsStoredTrimmed)
{
    vm->connections().saveConnection(connection(QStringLiteral("a"), QStringLiteral(" Team ")));

    EXPECT_EQ(vm->connections().savedConnections().first().group, QStringLiteral(" Team "));
    // The returned list is the stored names followed by groups that occur only in connections. The
    // record holds the group with its spaces, which is not equal to the stored Team, so both
    // appear.
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Team", " Team "}));
    EXPECT_EQ(storedGroups(), QStringList{"Team"});
}

TEST_F(StoredListsTest, AddingAGroupTrimsAndIgnoresRepeatsAndBlanks)
{
    vm->connections().addConnectionGroup(QStringLiteral("  Ops\n"));
    EXPECT_EQ(vm->connections().connectionGroups(), QStringList{"Ops"});

    vm->connections().addConnectionGroup(QStringLiteral("ops")); // names are exact text
    vm->connections().addConnectionGroup(QStringLiteral("Ops"));
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Ops", "ops"}));
    EXPECT_EQ(storedGroups(), (QStringList{"Ops", "ops"}));

    const auto groupSaves = countSaves(store, &UserDataStore::connectionGroupsChanged);
    vm->connections().addConnectionGroup(QStringLiteral(" \t "));
    // A blank name ends the call before the store is written, so not even an unchanged list is
    // saved.
    EXPECT_EQ(*groupSaves, 0);
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Ops", "ops"}));
}

TEST_F(StoredListsTest, GroupsOutliveTheirConnections)
{
    vm->connections().saveConnection(connection(QStringLiteral("a"), QStringLiteral("Team")));
    const SavedConnection b = connection(QStringLiteral("b"), QStringLiteral("Solo"));
    vm->connections().saveConnection(b);

    vm->connections().deleteConnection(b.id);
    EXPECT_EQ(connectionGroups(vm->connections().savedConnections()), QStringList{"a:Team"});
    // Solo has lost its last connection and is still listed, because the group was stored by name
    // when the connection was saved.
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Team", "Solo"}));

    const QUuid a = vm->connections().savedConnections().first().id;
    const auto connectionSaves = countSaves(store, &UserDataStore::savedConnectionsChanged);
    vm->connections().deleteConnection(QUuid::createUuid()); // saved all the same
    EXPECT_EQ(*connectionSaves, 1);

    const struct {
        const char *name;
        std::optional<QString> group;
        const char *stored;
    } cases[] = {
        {"absent group", std::nullopt, ""},
        {"blank group", QStringLiteral("  \n"), ""},
        {"trimmed new group", QStringLiteral("  Night "), "Night"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the connection back into Team first, so each case starts from a group that has to
        // be replaced or cleared.
        vm->connections().setGroup(QStringLiteral("Team"), a);
        vm->connections().setGroup(c.group, a);
        EXPECT_EQ(vm->connections().savedConnections().first().group, QString::fromUtf8(c.stored));
        EXPECT_TRUE(vm->connections().connectionGroups().contains(QStringLiteral("Team")));
    }
    // Night is appended once by the last case. The repeated moves back to Team add no second entry
    // and do not change the order.
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Team", "Solo", "Night"}));
    EXPECT_EQ(storedGroups(), vm->connections().connectionGroups());

    const auto saves = countSaves(store, &UserDataStore::savedConnectionsChanged);
    // With an unknown connection id the group is not created either; otherwise a failed move would
    // leave an empty group behind.
    vm->connections().setGroup(QStringLiteral("Other"), QUuid::createUuid());
    EXPECT_EQ(*saves, 0);
    EXPECT_FALSE(vm->connections().connectionGroups().contains(QStringLiteral("Other")));
}

// A moved name is taken out before the target's place is used. Moving A before C leaves B, C and
// inserts at index 1, giving B, A, C; the target's old index 2 would put A behind C.
TEST_F(StoredListsTest, MovingAGroupPlacesItBeforeTheTarget)
{
    const struct {
        const char *name;
        const char *group;
        const char *before;
        QStringList expected;
    } cases[] = {
        {"last before first", "C", "A", {"C", "A", "B"}},
        {"first before last", "A", "C", {"B", "A", "C"}},
        {"names are trimmed", " C\n", "  B ", {"A", "C", "B"}},
        {"before itself", "A", "A", {"A", "B", "C"}},
        {"before a missing group", "A", "Z", {"A", "B", "C"}},
        {"a missing group", "Z", "A", {"A", "B", "C"}},
        {"blank name", " ", "A", {"A", "B", "C"}},
        {"blank target", "C", "", {"A", "B", "C"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Moves are stored, so the list is reset for each case. The view model was built before
        // this call and must still see the new list.
        store.saveConnectionGroups({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        vm->connections().moveGroup(QString::fromUtf8(c.group), QString::fromUtf8(c.before));
        EXPECT_EQ(vm->connections().connectionGroups(), c.expected);
        EXPECT_EQ(storedGroups(), c.expected);
    }
}

TEST_F(StoredListsTest, DeletingAGroupUngroupsItsConnections)
{
    vm->connections().saveConnection(connection(QStringLiteral("a"), QStringLiteral("A")));
    vm->connections().saveConnection(connection(QStringLiteral("b1"), QStringLiteral("B")));
    vm->connections().saveConnection(connection(QStringLiteral("b2"), QStringLiteral("B")));
    vm->connections().saveConnection(connection(QStringLiteral("lower"), QStringLiteral("b")));
    vm->connections().addConnectionGroup(QStringLiteral("Empty"));

    // The name is trimmed and then compared exactly: b1 and b2 lose their group, while the
    // connection in the lower-case b keeps its own.
    vm->connections().deleteConnectionGroup(QStringLiteral(" B "));

    EXPECT_EQ(connectionGroups(vm->connections().savedConnections()), (QStringList{"a:A", "b1:", "b2:", "lower:b"}));
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"A", "b", "Empty"}));
    EXPECT_EQ(storedGroups(), (QStringList{"A", "b", "Empty"}));
    EXPECT_EQ(UserDataStore().loadSavedConnections(), vm->connections().savedConnections());

    const auto connectionSaves = countSaves(store, &UserDataStore::savedConnectionsChanged);
    vm->connections().deleteConnectionGroup(QStringLiteral("Empty"));
    // The connections are saved once even though none of them belonged to the deleted group.
    EXPECT_EQ(*connectionSaves, 1);
    EXPECT_FALSE(vm->connections().connectionGroups().contains(QStringLiteral("Empty")));

    const auto blankSaves = countSaves(store, &UserDataStore::savedConnectionsChanged);
    vm->connections().deleteConnectionGroup(QStringLiteral("  "));
    EXPECT_EQ(*blankSaves, 0);
}

// Two workspace tabs share the store: neither may save over what the other saved.
TEST_F(StoredListsTest, WorkspaceTabsKeepEachOthersSaves)
{
    AppViewModel other(&store);

    const SavedConnection fromA = connection(QStringLiteral("from A"), QStringLiteral("Alpha"));
    vm->connections().saveConnection(fromA);
    other.connections().saveConnection(connection(QStringLiteral("from B"), QStringLiteral("Beta")));
    vm->connections().addConnectionGroup(QStringLiteral("Gamma"));
    other.connections().deleteConnectionGroup(QStringLiteral("Beta"));
    // The id comes from the other tab's list, where index 1 is "from B". The groups went from
    // Alpha, Beta, Gamma to Alpha, Gamma when Beta was deleted, and Delta is now appended. A tab
    // writing from its own older copy would bring Beta back.
    vm->connections().setGroup(QStringLiteral("Delta"), other.connections().savedConnections().at(1).id);

    for (AppViewModel *tab : {vm.get(), &other}) {
        EXPECT_EQ(connectionGroups(tab->connections().savedConnections()), (QStringList{"from A:Alpha", "from B:Delta"}));
        EXPECT_EQ(tab->connections().connectionGroups(), (QStringList{"Alpha", "Gamma", "Delta"}));
    }
    EXPECT_EQ(storedGroups(), (QStringList{"Alpha", "Gamma", "Delta"}));

    vm->content().saveTableFilter(QStringLiteral("From A"), orders, {}, TableFilterJoinMode::and_);
    other.content().saveTableFilter(QStringLiteral("From B"), orders, {}, TableFilterJoinMode::and_);
    // Deletes through one tab a connection saved by the other; the first tab must then count one
    // connection instead of two.
    other.connections().deleteConnection(fromA.id);
    EXPECT_EQ(filterNames(vm->content().savedTableFilters()), (QStringList{"From A", "From B"}));
    EXPECT_EQ(filterNames(UserDataStore().loadSavedTableFilters()), (QStringList{"From A", "From B"}));
    EXPECT_EQ(vm->connections().savedConnections().size(), 1);
}

} // namespace
