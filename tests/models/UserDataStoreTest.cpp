/*
 * Exercises a store that keeps connections, queries, table filters, history and connection groups
 * in the application settings. Many tests save through one store object and load through another,
 * so the data has to pass through the settings. Four of the lists are stored as JSON bytes and the
 * groups as a string list. Other tests plant raw values under the keys first, to pin down what
 * loading does with a value it cannot decode and how the next save sets that value aside under a
 * side key. The fixture clears the settings before each test, and loops over the lists repeat that
 * step themselves.
 */
#include "models/UserDataStore.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace {

class UserDataStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings settings;
        // This removes every key in the application's default settings, so the test program must
        // not run under the names of an application whose settings matter.
        settings.clear();
        settings.sync();
    }

    // Reads past the store, so a test sees the exact type and content under a key; a missing key
    // gives an invalid QVariant.
    static QVariant stored(const QString &key) { return QSettings().value(key); }
    // Bypasses the store's own encoding, which lets a test plant values that the store would not
    // write itself.
    static void storeRaw(const QString &key, const QVariant &value)
    {
        QSettings settings;
        settings.setValue(key, value);
        settings.sync();
    }

    static SavedConnection connection(const QString &name, const QString &group)
    {
        SavedConnection c;
        c.name = name;
        c.filePath = QStringLiteral("/data/") + name + QStringLiteral(".db");
        c.group = group;
        return c;
    }

    static SavedQuery query(const QString &name)
    {
        // The times carry odd milliseconds (123 and 456) because the JSON form holds seconds with
        // a fraction, and whole seconds would not exercise that part.
        return SavedQuery{QUuid::createUuid(), name, QStringLiteral("SELECT 1"), QString(),
                          std::nullopt, QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC),
                          QDateTime::fromMSecsSinceEpoch(1700000000456LL, Qt::UTC)};
    }

    static QueryHistoryEntry historyEntry(const QString &sql)
    {
        return QueryHistoryEntry{QUuid::createUuid(), sql, QStringLiteral("main"),
                                 QDateTime::fromMSecsSinceEpoch(1700000000789LL, Qt::UTC)};
    }

    static SavedTableFilter tableFilter(const QString &name)
    {
        // One rule with its own id is nested inside, so a round trip also covers the inner list,
        // the join mode and the operator.
        return SavedTableFilter{QUuid::createUuid(),
                                name,
                                QStringLiteral("main"),
                                QStringLiteral("orders"),
                                TableFilterJoinMode::and_,
                                {TableFilterRule{QUuid::createUuid(), QStringLiteral("id"),
                                                 TableFilterOperator::greaterThan, QStringLiteral("5")}},
                                QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC),
                                QDateTime::fromMSecsSinceEpoch(1700000000001LL, Qt::UTC)};
    }
};

// The four JSON lists behave alike; each is driven through these hooks.
struct JsonList {
    // Settings key of the list; its side copy lives under the same key with ".unreadable"
    // appended.
    const char *key;
    // Gives only the number of loaded elements, so lists with different element types can share
    // one loop.
    std::function<qsizetype(UserDataStore &)> loadCount;
    // Saves exactly one element, so a following loadCount on a readable list must give 1.
    std::function<void(UserDataStore &)> saveOne;
};

const JsonList jsonLists[] = {
    {"savedConnections", [](UserDataStore &s) { return s.loadSavedConnections().size(); },
     [](UserDataStore &s) { s.saveSavedConnections({SavedConnection()}); }},
    {"savedQueries", [](UserDataStore &s) { return s.loadSavedQueries().size(); },
     [](UserDataStore &s) {
         SavedQuery q;
         // A default-constructed QDateTime is invalid, so both times are set to give the element
         // real ones to store.
         q.createdAt = q.updatedAt = QDateTime::currentDateTimeUtc();
         s.saveSavedQueries({q});
     }},
    {"savedTableFilters", [](UserDataStore &s) { return s.loadSavedTableFilters().size(); },
     [](UserDataStore &s) {
         SavedTableFilter f;
         f.createdAt = f.updatedAt = QDateTime::currentDateTimeUtc();
         s.saveSavedTableFilters({f});
     }},
    {"queryHistoryEntries", [](UserDataStore &s) { return s.loadQueryHistory().size(); },
     [](UserDataStore &s) {
         // The optional third value stays empty, so this entry also shows that an element without
         // it loads again.
         s.saveQueryHistory({QueryHistoryEntry{QUuid::createUuid(), "SELECT 1", std::nullopt,
                                               QDateTime::currentDateTimeUtc()}});
     }},
};

} // namespace

TEST_F(UserDataStoreTest, ListsRoundTripThroughTheSettings)
{
    const QList<SavedConnection> connections{connection("a", "Prod"), connection("b", "")};
    const QList<SavedQuery> queries{query("first"), query("second")};
    const QList<SavedTableFilter> filters{tableFilter("big")};
    const QList<QueryHistoryEntry> history{historyEntry("SELECT 1"), historyEntry("SELECT 2")};
    {
        // The writer is gone before the reader exists, so the reader depends on what reached the
        // settings.
        UserDataStore writer;
        writer.saveSavedConnections(connections);
        writer.saveSavedQueries(queries);
        writer.saveSavedTableFilters(filters);
        writer.saveQueryHistory(history);
        writer.saveConnectionGroups({"Prod", "Dev"});
    }
    UserDataStore reader;
    EXPECT_EQ(reader.loadSavedConnections(), connections);
    EXPECT_EQ(reader.loadSavedQueries(), queries);
    EXPECT_EQ(reader.loadSavedTableFilters(), filters);
    EXPECT_EQ(reader.loadQueryHistory(), history);
    // "Prod" is both a stored group and the group of connection "a", yet it is expected once; the
    // blank group of "b" adds nothing.
    EXPECT_EQ(reader.loadConnectionGroups(), (QStringList{"Prod", "Dev"}));
}

TEST_F(UserDataStoreTest, JsonListsAreStoredAsCompactUtf8Json)
{
    SavedQuery q = query("ä/ö");
    // Given in lower case but expected in upper case without braces, which fixes the written form
    // of ids.
    q.id = QUuid::fromString(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e"));
    // Stored times are seconds counted from the 978307200000 ms mark, so 2250 ms after it is
    // written as 2.25.
    q.createdAt = q.updatedAt = QDateTime::fromMSecsSinceEpoch(978307200000LL + 2250, Qt::UTC);
    UserDataStore().saveSavedQueries({q});

    const QVariant value = stored("savedQueries");
    // toByteArray() would also convert a string, so the type is checked first; text under this key
    // would load as an empty list.
    ASSERT_EQ(value.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(value.toByteArray(),
              QByteArray(R"([{"createdAt":2.25,"group":"","id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E",)"
                         R"("name":"ä/ö","sql":"SELECT 1","updatedAt":2.25}])"));
}

TEST_F(UserDataStoreTest, UndecodableStoredListsLoadEmpty)
{
    const struct {
        const char *name;
        QVariant value;
    } storedValues[] = {
        {"invalid JSON", QByteArray("[{")},
        {"not an array", QByteArray("{}")},
        {"element not an object", QByteArray("[1]")},
        {"empty data", QByteArray()},
        {"text instead of data", QStringLiteral("[]")},
        {"number instead of data", 5},
    };
    for (const JsonList &list : jsonLists) {
        for (const auto &value : storedValues) {
            SCOPED_TRACE(testing::Message() << list.key << ": " << value.name);
            storeRaw(list.key, value.value);
            // A new store for each value, so nothing remembered from the previous one can answer
            // the load.
            UserDataStore store;
            EXPECT_EQ(list.loadCount(store), 0);
            // Loading alone never changes what is stored.
            EXPECT_EQ(stored(list.key), value.value);
        }
        SCOPED_TRACE(list.key);
        // Clears the settings again, so the last check meets an absent key instead of the last
        // planted value.
        SetUp();
        UserDataStore store;
        EXPECT_EQ(list.loadCount(store), 0) << "missing key";
    }
}

TEST_F(UserDataStoreTest, OneUnreadableElementEmptiesTheWholeList)
{
    // The second entry lacks "ranAt", and the complete first entry goes with it: a list loads
    // whole or not at all.
    storeRaw("queryHistoryEntries",
             QByteArray(R"([{"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 1","ranAt":3},)"
                        R"({"id":"7FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 2"}])"));
    EXPECT_TRUE(UserDataStore().loadQueryHistory().isEmpty());

    storeRaw("savedConnections", QByteArray(R"([{"name":"ok"},{"colorTag":"teal"}])"));
    EXPECT_TRUE(UserDataStore().loadSavedConnections().isEmpty());
}

TEST_F(UserDataStoreTest, SparseStoredConnectionTakesDefaults)
{
    // "\/" is a valid JSON escape for a plain slash, so the loaded path must contain no
    // backslashes.
    storeRaw("savedConnections", QByteArray(R"([{"name":"Orders","filePath":"\/data\/orders.db"}])"));
    const QList<SavedConnection> connections = UserDataStore().loadSavedConnections();
    ASSERT_EQ(connections.size(), 1);
    SavedConnection expected;
    // The stored object has no id to compare with, so the loaded one is copied over and the
    // comparison covers the remaining fields.
    expected.id = connections[0].id;
    expected.name = QStringLiteral("Orders");
    expected.filePath = QStringLiteral("/data/orders.db");
    EXPECT_EQ(connections[0], expected);
}

TEST_F(UserDataStoreTest, UnreadableValueIsKeptAsideBeforeTheFirstSave)
{
    const QByteArray unreadable("[{\"broken\":");
    for (const JsonList &list : jsonLists) {
        SCOPED_TRACE(list.key);
        // Each list starts from empty settings, without the keys that the previous round left
        // behind.
        SetUp();
        const QString sideKey = QString::fromLatin1(list.key) + QStringLiteral(".unreadable");
        storeRaw(list.key, unreadable);

        UserDataStore store;
        EXPECT_EQ(list.loadCount(store), 0);
        EXPECT_FALSE(QSettings().contains(sideKey)) << "loading alone writes nothing";

        // The save overwrites the unreadable bytes, so the store has to copy them to the side key
        // first or they would be lost.
        list.saveOne(store);
        EXPECT_EQ(stored(sideKey).toByteArray(), unreadable);
        // A second store confirms that the main key now holds a readable list with the one saved
        // element.
        UserDataStore reader;
        EXPECT_EQ(list.loadCount(reader), 1);

        // Later saves leave the copy alone.
        list.saveOne(store);
        EXPECT_EQ(stored(sideKey).toByteArray(), unreadable);
    }
}

TEST_F(UserDataStoreTest, SaveWithoutAnEarlierLoadStillKeepsUnreadableValue)
{
    storeRaw("savedQueries", QStringLiteral("not data"));
    // Nothing was loaded through this store, so the save itself has to inspect the value it is
    // about to replace.
    UserDataStore().saveSavedQueries({query("q")});
    // Compared as a QVariant because the copy keeps the stored type: text stays text and does not
    // become bytes.
    EXPECT_EQ(stored("savedQueries.unreadable"), QVariant(QStringLiteral("not data")));
}

TEST_F(UserDataStoreTest, ExistingSideCopyIsNeverReplaced)
{
    // Neither value is a readable list. The one set aside first stays, even though the save
    // replaces another unreadable value.
    storeRaw("savedQueries.unreadable", QByteArray("older"));
    storeRaw("savedQueries", QByteArray("newer"));
    UserDataStore().saveSavedQueries({query("q")});
    EXPECT_EQ(stored("savedQueries.unreadable").toByteArray(), QByteArray("older"));
}

TEST_F(UserDataStoreTest, ReadableOrMissingListsAreNotCopiedAside)
{
    // The first save meets a missing key and the second a readable list, so one check at the end
    // covers both situations.
    UserDataStore first;
    first.saveSavedQueries({query("a")});
    UserDataStore second;
    second.saveSavedQueries({query("b")});
    EXPECT_FALSE(QSettings().contains("savedQueries.unreadable"));
}

TEST_F(UserDataStoreTest, UnreadableGroupsAreKeptAsideToo)
{
    // Groups are kept as a string list rather than JSON, so a plain byte array is already
    // unreadable here.
    storeRaw("savedConnectionGroups", QByteArray("\x01\x02"));
    UserDataStore store;
    EXPECT_TRUE(store.loadConnectionGroups().isEmpty());
    store.saveConnectionGroups({"Prod"});
    EXPECT_EQ(stored("savedConnectionGroups.unreadable").toByteArray(), QByteArray("\x01\x02"));
    EXPECT_EQ(UserDataStore().loadConnectionGroups(), QStringList{"Prod"});
}

TEST_F(UserDataStoreTest, GroupsNamedByConnectionsFollowTheStoredGroups)
{
    storeRaw("savedConnectionGroups", QStringList{"Prod", "Dev"});
    UserDataStore store;
    // "Dev" is stored already, "Staging" is new and goes to the end, the blank group is skipped,
    // and the second "Staging" is a repeat.
    store.saveSavedConnections({connection("a", "Dev"), connection("b", "Staging"),
                                connection("c", ""), connection("d", "Staging")});
    EXPECT_EQ(store.loadConnectionGroups(), (QStringList{"Prod", "Dev", "Staging"}));
    // The derived groups are not written back.
    EXPECT_EQ(stored("savedConnectionGroups").toStringList(), (QStringList{"Prod", "Dev"}));
}

TEST_F(UserDataStoreTest, GroupNamesAreTrimmedOnlyWhenSaved)
{
    storeRaw("savedConnectionGroups", QStringList{"Dev", " Dev "});
    UserDataStore store;
    EXPECT_EQ(store.loadConnectionGroups(), (QStringList{"Dev", " Dev "}));

    // Trimming turns " Dev " into "Dev", which then repeats the first name and is dropped.
    store.saveConnectionGroups(store.loadConnectionGroups());
    // The saving store must return the cleaned list too, not the list it was handed; the next line
    // checks the same through the settings.
    EXPECT_EQ(store.loadConnectionGroups(), QStringList{"Dev"});
    EXPECT_EQ(UserDataStore().loadConnectionGroups(), QStringList{"Dev"});
}

TEST_F(UserDataStoreTest, SavingGroupsDropsBlanksAndRepeats)
{
    UserDataStore store;
    // The first two names trim to nothing, "A " repeats "A", and "\tB\n" becomes "B", so the final
    // "B" is the repeat. First appearances set the order.
    store.saveConnectionGroups({"", "  ", "A", "A ", "\tB\n", "B"});
    EXPECT_EQ(UserDataStore().loadConnectionGroups(), (QStringList{"A", "B"}));
}

TEST_F(UserDataStoreTest, SingleAndEmptyGroupListsSurviveTheSettingsFile)
{
    // The settings file writes a one-name list as plain text and an empty list as nothing.
    storeRaw("savedConnectionGroups", QStringLiteral("Only"));
    // Plain text therefore counts as a readable group list, unlike in the JSON lists, where text
    // loads as empty.
    EXPECT_EQ(UserDataStore().loadConnectionGroups(), QStringList{"Only"});

    UserDataStore store;
    store.saveConnectionGroups({});
    EXPECT_TRUE(UserDataStore().loadConnectionGroups().isEmpty());
    // The text was readable, so replacing it with an empty list must not leave a side copy.
    EXPECT_FALSE(QSettings().contains("savedConnectionGroups.unreadable"));
}

TEST_F(UserDataStoreTest, SavesEmitTheirListsSignal)
{
    UserDataStore store;
    // One counter per signal, so a save that emitted another list's signal would show up.
    int connections = 0, groups = 0, queries = 0, filters = 0, history = 0;
    QObject::connect(&store, &UserDataStore::savedConnectionsChanged, [&] { ++connections; });
    QObject::connect(&store, &UserDataStore::connectionGroupsChanged, [&] { ++groups; });
    QObject::connect(&store, &UserDataStore::savedQueriesChanged, [&] { ++queries; });
    QObject::connect(&store, &UserDataStore::savedTableFiltersChanged, [&] { ++filters; });
    QObject::connect(&store, &UserDataStore::queryHistoryChanged, [&] { ++history; });

    store.saveSavedQueries({query("q")});
    store.saveQueryHistory({});
    // Saves the same empty list again and still expects a signal: it reports a save, not a change
    // of content.
    store.saveQueryHistory({});
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(groups, 0);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(filters, 0);
    EXPECT_EQ(history, 2);

    store.saveSavedConnections({});
    store.saveConnectionGroups({"x"});
    store.saveSavedTableFilters({});
    EXPECT_EQ(connections, 1);
    // Still 1 although connections were saved as well: that save does not announce groups, even
    // though loadConnectionGroups() also draws on the connections.
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(filters, 1);
}

TEST_F(UserDataStoreTest, SharedStoreIsOneObjectWhoseSavesAreSeenEverywhere)
{
    UserDataStore *shared = UserDataStore::shared();
    ASSERT_EQ(shared, UserDataStore::shared());

    // Two workspace tabs each add an entry to the list they loaded from the shared store: the
    // second save starts from the first tab's result, so nothing is lost.
    QList<QueryHistoryEntry> firstTab = shared->loadQueryHistory();
    firstTab.prepend(historyEntry("SELECT 'first'"));
    shared->saveQueryHistory(firstTab);

    // Loading again just before changing the list is what keeps the first entry, since a save
    // replaces the whole list.
    QList<QueryHistoryEntry> secondTab = shared->loadQueryHistory();
    secondTab.prepend(historyEntry("SELECT 'second'"));
    shared->saveQueryHistory(secondTab);

    const QList<QueryHistoryEntry> history = shared->loadQueryHistory();
    // The count of 2 relies on an empty start: SetUp() cleared the settings, and no other test
    // here uses the shared store.
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].sql, "SELECT 'second'");
    EXPECT_EQ(history[1].sql, "SELECT 'first'");
    EXPECT_EQ(UserDataStore().loadQueryHistory(), history) << "written through to the settings";
}

