/*
 * Checks how AppViewModel's query side edits, sorts, deletes and opens saved queries and history
 * entries. The model works on lists held by a UserDataStore, so a change goes through the store to
 * the settings, and a second, independent store can read back what was persisted. The first
 * fixture needs no database and covers the lists, including two models on one store. The second
 * opens a file with an attached schema, because loading an entry may switch the schema before its
 * text reaches a query tab.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A fixed moment in the past, so a time stamp set by the model during a test is later and can be
// compared with EXPECT_GT.
const QDateTime past = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);

// The creation date is the fixed one even when another update time is given. The id is left to the
// default of SavedQuery, and tests read it from the object they built.
SavedQuery savedQuery(const QString &name, const QString &group, const QDateTime &updatedAt = past,
                      const QString &sql = QStringLiteral("SELECT 1"))
{
    SavedQuery query;
    query.name = name;
    query.group = group;
    query.sql = sql;
    query.createdAt = past;
    query.updatedAt = updatedAt;
    return query;
}

// Entries get the same time, so their order in a test comes from their position in the list alone.
QueryHistoryEntry historyEntry(const QString &sql, const std::optional<QString> &database = std::nullopt)
{
    QueryHistoryEntry entry;
    entry.sql = sql;
    entry.database = database;
    entry.ranAt = past;
    return entry;
}

// Joins group and name with a slash, so one comparison checks order and folder together. A query
// without a group shows as "/Loose".
QStringList names(const QList<SavedQuery> &queries)
{
    QStringList out;
    for (const SavedQuery &query : queries)
        out.append(query.group + QLatin1Char('/') + query.name);
    return out;
}

// Counts a signal of the store from now on: a save that should not have happened shows here.
template <typename Signal>
std::shared_ptr<int> countQuerySaves(UserDataStore &store, Signal signal)
{
    // The lambda holds its own share of the counter, so the counter lives as long as the
    // connection, even after the test has dropped its copy. The connection ends with the store.
    // Calling this again in a loop adds a new counter that starts at 0.
    auto count = std::make_shared<int>(0);
    QObject::connect(&store, signal, &store, [count] { ++*count; });
    return count;
}

class SavedQueriesTest : public ::testing::Test {
protected:
    // Clearing comes before the model is built, so no query or history of an earlier test is
    // picked up.
    void SetUp() override
    {
        QSettings().clear();
        vm = std::make_unique<AppViewModel>(&store);
    }

    // What the settings hold, read by a store that shares nothing with the one under test.
    static QList<SavedQuery> persistedQueries() { return UserDataStore().loadSavedQueries(); }
    static QList<QueryHistoryEntry> persistedHistory() { return UserDataStore().loadQueryHistory(); }

    // Declared before the model so that it is destroyed after it, since the model holds a pointer
    // to it.
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm;
};

TEST_F(SavedQueriesTest, SavingTrimsEverythingAndStoresTheQuery)
{
    // Each argument has blanks of another kind around it. A blank group becomes the empty string,
    // while a blank schema becomes no value at all.
    vm->query().saveQuery(QStringLiteral("  Report \t"), QStringLiteral("   "), QStringLiteral("\n\nSELECT * FROM orders\r\n"),
                  QStringLiteral("  "));

    ASSERT_EQ(vm->query().savedQueries().size(), 1);
    const SavedQuery query = vm->query().savedQueries().first();
    EXPECT_EQ(query.name, QStringLiteral("Report"));
    EXPECT_EQ(query.group, QString());
    EXPECT_EQ(query.sql, QStringLiteral("SELECT * FROM orders"));
    EXPECT_EQ(query.database, std::nullopt);
    EXPECT_TRUE(query.createdAt.isValid());
    // Both stamps must come from one reading of the clock; two readings could differ by a moment.
    EXPECT_EQ(query.createdAt, query.updatedAt);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Saved query Report"));

    EXPECT_EQ(store.loadSavedQueries(), vm->query().savedQueries());
    ASSERT_EQ(persistedQueries().size(), 1);
    EXPECT_EQ(persistedQueries().first().id, query.id);

    vm->query().saveQuery(QStringLiteral("Scoped"), QStringLiteral(" Work "), QStringLiteral("SELECT 2"), QStringLiteral(" aux\n"));
    // Looks the query up by name because saving sorts the list and its position is not fixed by
    // the order of saving. Both iterators must belong to the same list, so this relies on
    // savedQueries() returning a reference.
    const auto scoped = std::find_if(vm->query().savedQueries().cbegin(), vm->query().savedQueries().cend(),
                                     [](const SavedQuery &q) { return q.name == QLatin1String("Scoped"); });
    ASSERT_NE(scoped, vm->query().savedQueries().cend());
    EXPECT_EQ(scoped->group, QStringLiteral("Work"));
    EXPECT_EQ(scoped->database, QStringLiteral("aux"));
}

TEST_F(SavedQueriesTest, BlankInputsAndUnknownIdsChangeNothing)
{
    // Saved directly in the store after the model was built; the model still sees it, because it
    // reads the store's list and keeps no older copy.
    store.saveSavedQueries({savedQuery(QStringLiteral("Daily"), QString())});
    const QList<SavedQuery> before = vm->query().savedQueries();
    const QUuid known = before.first().id;
    const QUuid unknown = QUuid::createUuid();
    // Includes the Unicode line separator and the no-break space, so trimming has to know more
    // than the ASCII blanks.
    const QString blanks = QStringLiteral(" \n\t\u2028\u00a0\r\n ");

    const struct {
        const char *name;
        std::function<void()> operation;
    } cases[] = {
        {"save, blank name", [&] { vm->query().saveQuery(blanks, QString(), QStringLiteral("SELECT 1"), std::nullopt); }},
        {"save, SQL of blanks and line breaks", [&] { vm->query().saveQuery(QStringLiteral("X"), QString(), blanks, std::nullopt); }},
        {"update, blank name", [&] { vm->query().updateSavedQuery(known, blanks, QString(), QStringLiteral("SELECT 2"), std::nullopt); }},
        {"update, blank SQL", [&] { vm->query().updateSavedQuery(known, QStringLiteral("Y"), QString(), blanks, std::nullopt); }},
        {"update, unknown id", [&] { vm->query().updateSavedQuery(unknown, QStringLiteral("Y"), QString(), QStringLiteral("SELECT 2"), std::nullopt); }},
        {"replace, blank SQL", [&] { vm->query().replaceSavedQuerySQL(known, blanks, QStringLiteral("main")); }},
        {"replace, unknown id", [&] { vm->query().replaceSavedQuerySQL(unknown, QStringLiteral("SELECT 3"), std::nullopt); }},
        {"delete, unknown id", [&] { vm->query().deleteSavedQuery(unknown); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A known text, so a message set by a rejected operation would show.
        vm->setStatusMessage(QStringLiteral("untouched"));
        const auto saves = countQuerySaves(store, &UserDataStore::savedQueriesChanged);
        c.operation();
        EXPECT_EQ(vm->query().savedQueries(), before);
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("untouched"));
        // Comparing the lists would miss a save that writes the same content back; the counter
        // catches it.
        EXPECT_EQ(*saves, 0);
    }
}

TEST_F(SavedQueriesTest, SortingGroupsFoldersThenNamesThenNewestFirst)
{
    // A minute apart, to tell the two "Daily" queries in one folder from each other by update
    // time.
    const QDateTime older = past;
    const QDateTime newer = past.addSecs(60);
    // Deliberately out of order; equal keys keep this order.
    store.saveSavedQueries({
        savedQuery(QStringLiteral("Loose"), QString()),
        savedQuery(QStringLiteral("Late"), QStringLiteral("zzzzz")),
        savedQuery(QStringLiteral("Banana"), QStringLiteral("Beta")),
        savedQuery(QStringLiteral("Daily"), QStringLiteral("alpha"), older, QStringLiteral("SELECT 'old'")),
        savedQuery(QStringLiteral("apple"), QStringLiteral("Beta")),
        savedQuery(QStringLiteral("Daily"), QStringLiteral("alpha"), newer, QStringLiteral("SELECT 'new'")),
        savedQuery(QStringLiteral("Same"), QStringLiteral("BETA")),
        savedQuery(QStringLiteral("Same"), QStringLiteral("beta")),
    });

    // The store took the list as given, so the order checked below comes from this call.
    vm->query().sortAndSaveSavedQueries();

    // Case is ignored: "apple" precedes "Banana", though a plain comparison of characters would
    // put the capital first. "BETA/Same" and "beta/Same" have equal keys and keep their input
    // order. The query without a group is placed neither first nor last, but between the Beta and
    // zzzzz folders.
    const QStringList expected{"alpha/Daily", "alpha/Daily", "Beta/apple", "Beta/Banana",
                               "BETA/Same",   "beta/Same",   "/Loose",     "zzzzz/Late"};
    EXPECT_EQ(names(vm->query().savedQueries()), expected);
    // Both entries read "alpha/Daily" in the list of names, so the SQL has to show that the newer
    // one comes first.
    EXPECT_EQ(vm->query().savedQueries().at(0).sql, QStringLiteral("SELECT 'new'"));
    EXPECT_EQ(names(persistedQueries()), expected);
}

TEST_F(SavedQueriesTest, EveryChangeLeavesTheListSorted)
{
    vm->query().saveQuery(QStringLiteral("Loose"), QString(), QStringLiteral("SELECT 1"), std::nullopt);
    vm->query().saveQuery(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("SELECT 1"), std::nullopt);
    vm->query().saveQuery(QStringLiteral("a"), QStringLiteral("alpha"), QStringLiteral("SELECT 1"), std::nullopt);
    EXPECT_EQ(names(vm->query().savedQueries()), (QStringList{"alpha/a", "Beta/b", "/Loose"}));

    // Index 2 is the ungrouped query, as the comparison above has just established. Its new folder
    // "Aardvark" moves it from last place to first.
    const QUuid loose = vm->query().savedQueries().at(2).id;
    vm->query().updateSavedQuery(loose, QStringLiteral("Loose"), QStringLiteral("Aardvark"), QStringLiteral("SELECT 1"), std::nullopt);
    EXPECT_EQ(names(vm->query().savedQueries()), (QStringList{"Aardvark/Loose", "alpha/a", "Beta/b"}));
    EXPECT_EQ(names(persistedQueries()), names(vm->query().savedQueries()));
}

TEST_F(SavedQueriesTest, UpdatingKeepsIdentityAndCreationDate)
{
    const SavedQuery original = savedQuery(QStringLiteral("Daily"), QStringLiteral("Work"));
    store.saveSavedQueries({original});

    vm->query().updateSavedQuery(original.id, QStringLiteral(" Weekly "), QStringLiteral(" "), QStringLiteral(" SELECT 7 "),
                         QStringLiteral(" main "));

    ASSERT_EQ(vm->query().savedQueries().size(), 1);
    const SavedQuery updated = vm->query().savedQueries().first();
    EXPECT_EQ(updated.id, original.id);
    EXPECT_EQ(updated.createdAt, original.createdAt);
    // The original carries the fixed past date, so the check holds only if the update sets a new
    // time.
    EXPECT_GT(updated.updatedAt, original.updatedAt);
    EXPECT_EQ(updated.name, QStringLiteral("Weekly"));
    EXPECT_EQ(updated.group, QString());
    EXPECT_EQ(updated.sql, QStringLiteral("SELECT 7"));
    EXPECT_EQ(updated.database, QStringLiteral("main"));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Updated query Weekly"));
    EXPECT_EQ(store.loadSavedQueries(), vm->query().savedQueries());
}

TEST_F(SavedQueriesTest, ReplacingTheSQLKeepsNameAndGroup)
{
    SavedQuery original = savedQuery(QStringLiteral("Daily"), QStringLiteral("Work"));
    original.database = QStringLiteral("aux");
    store.saveSavedQueries({original});

    // The cases run on the same query in turn. The first replaces "aux" with "main" and the second
    // clears it, so the schema given with the new SQL takes the place of the old one, even when it
    // is blank.
    const struct {
        const char *name;
        std::optional<QString> database;
        std::optional<QString> stored;
    } cases[] = {
        {"schema trimmed", QStringLiteral(" main\n"), QStringLiteral("main")},
        {"blank schema is none", QStringLiteral("  "), std::nullopt},
        {"no schema", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vm->query().replaceSavedQuerySQL(original.id, QStringLiteral("\nSELECT 42;\n"), c.database);
        ASSERT_EQ(vm->query().savedQueries().size(), 1);
        const SavedQuery replaced = vm->query().savedQueries().first();
        // Trimming takes the line breaks off both ends but leaves the semicolon, which is part of
        // the text.
        EXPECT_EQ(replaced.sql, QStringLiteral("SELECT 42;"));
        EXPECT_EQ(replaced.database, c.stored);
        EXPECT_EQ(replaced.name, original.name);
        EXPECT_EQ(replaced.group, original.group);
        EXPECT_EQ(replaced.id, original.id);
        EXPECT_EQ(replaced.createdAt, original.createdAt);
        EXPECT_GT(replaced.updatedAt, original.updatedAt);
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("Replaced saved query Daily"));
    }
}

TEST_F(SavedQueriesTest, DeletingRemovesTheQueryAndNamesIt)
{
    const SavedQuery keep = savedQuery(QStringLiteral("Keep"), QString());
    const SavedQuery drop = savedQuery(QStringLiteral("Drop me"), QString());
    // The second query is there to show that the id decides what goes and that the rest is written
    // back.
    store.saveSavedQueries({drop, keep});

    vm->query().deleteSavedQuery(drop.id);

    EXPECT_EQ(names(vm->query().savedQueries()), QStringList{"/Keep"});
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Deleted query Drop me"));
    EXPECT_EQ(names(persistedQueries()), QStringList{"/Keep"});
}

TEST_F(SavedQueriesTest, DeletingAHistoryEntrySavesAndReportsEvenWhenNoneMatches)
{
    const QueryHistoryEntry first = historyEntry(QStringLiteral("SELECT 1"));
    const QueryHistoryEntry second = historyEntry(QStringLiteral("SELECT 2"));
    const QueryHistoryEntry third = historyEntry(QStringLiteral("SELECT 3"));
    store.saveQueryHistory({first, second, third});

    vm->query().deleteHistoryEntry(second.id);
    EXPECT_EQ(vm->query().queryHistory(), (QList<QueryHistoryEntry>{first, third}));
    EXPECT_EQ(persistedHistory().size(), 2);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Deleted history entry"));

    vm->setStatusMessage(QStringLiteral("something else"));
    // Counting starts after the first deletion, so that save is not included.
    const auto saves = countQuerySaves(store, &UserDataStore::queryHistoryChanged);
    // Unlike deleting a saved query, an unknown id is not filtered out here: the unchanged history
    // is saved once and the message appears all the same.
    vm->query().deleteHistoryEntry(QUuid::createUuid());
    EXPECT_EQ(vm->query().queryHistory(), (QList<QueryHistoryEntry>{first, third}));
    EXPECT_EQ(*saves, 1);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Deleted history entry"));
}

TEST_F(SavedQueriesTest, TrimmingDropsTheOldestEntriesWithoutSaving)
{
    // The newest entry comes first in the history, so the ones dropped as oldest are those at the
    // end, here "SELECT 100" to "SELECT 102".
    QList<QueryHistoryEntry> history;
    for (int i = 0; i < 103; ++i)
        history.append(historyEntry(QStringLiteral("SELECT %1").arg(i)));
    store.saveQueryHistory(history);
    vm->setStatusMessage(QStringLiteral("untouched"));
    const auto saves = countQuerySaves(store, &UserDataStore::queryHistoryChanged);

    // The argument is the number of entries to drop from the end, not the number to keep. 0 leaves
    // all 103, 3 leaves the first 100, and 100 then empties the list.
    vm->query().trimHistory(0);
    EXPECT_EQ(vm->query().queryHistory(), history);

    vm->query().trimHistory(3);
    EXPECT_EQ(vm->query().queryHistory(), history.mid(0, 100));
    EXPECT_EQ(*saves, 0);
    // The trimmed list exists in memory alone: loading still gives 103 entries until something
    // saves the history.
    EXPECT_EQ(store.loadQueryHistory().size(), 103);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("untouched"));

    vm->query().trimHistory(100);
    EXPECT_TRUE(vm->query().queryHistory().isEmpty());
}

// Two workspace tabs share the store: neither may save over what the other saved.
TEST_F(SavedQueriesTest, WorkspaceTabsKeepEachOthersSaves)
{
    // A second model on the same store, standing for another workspace tab.
    AppViewModel other(&store);

    vm->query().saveQuery(QStringLiteral("From A"), QString(), QStringLiteral("SELECT 'a'"), std::nullopt);
    other.query().saveQuery(QStringLiteral("From B"), QString(), QStringLiteral("SELECT 'b'"), std::nullopt);
    EXPECT_EQ(names(vm->query().savedQueries()), (QStringList{"/From A", "/From B"}));
    EXPECT_EQ(other.query().savedQueries(), vm->query().savedQueries());

    const QUuid fromA = vm->query().savedQueries().first().id;
    other.query().updateSavedQuery(fromA, QStringLiteral("From A, edited in B"), QString(), QStringLiteral("SELECT 1"), std::nullopt);
    // The edited name still sorts before "From B", which is therefore at index 1. The first model
    // deletes it by an id read from the second. If it worked on a list of its own, its save would
    // undo the rename made there.
    vm->query().deleteSavedQuery(other.query().savedQueries().at(1).id); // "From B"
    EXPECT_EQ(names(other.query().savedQueries()), QStringList{"/From A, edited in B"});
    EXPECT_EQ(names(persistedQueries()), QStringList{"/From A, edited in B"});

    const QueryHistoryEntry a = historyEntry(QStringLiteral("SELECT 'a'"));
    const QueryHistoryEntry b = historyEntry(QStringLiteral("SELECT 'b'"));
    store.saveQueryHistory({a, b});
    vm->query().deleteHistoryEntry(a.id);
    EXPECT_EQ(other.query().queryHistory(), QList<QueryHistoryEntry>{b});
}

using ViewModelTesting::WorkerGate;

// Works with a real connection, because a schema switch has to read tables. The file has the
// schema main with orders, and aux, an attached second file with old_orders.
class OpeningQueriesTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        vm = std::make_unique<AppViewModel>(&store);
        const QString file = path(QStringLiteral("shop.sqlite"));
        const QString other = path(QStringLiteral("archive.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE orders(id INTEGER);"));
        SqliteFile::run(other, QStringLiteral("CREATE TABLE old_orders(id INTEGER);"));
        await(serviceOf(*vm).open(file, false));
        // Needs the connection opened just before, which is why each call is awaited in turn.
        await(serviceOf(*vm).executeQuery(QStringLiteral("ATTACH '%1' AS aux").arg(other)));
        // Tells the model which schemas exist, since ATTACH went past it directly to the service.
        // The tables of aux are not planted, so a test can see that a switch loads them.
        WorkspaceTestAccess::setDatabases(*vm, {QStringLiteral("main"), QStringLiteral("aux")});
        WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("main"));
        WorkspaceTestAccess::setSelectedItem(*vm, orders);
    }

    // Returns a copy, so a tab read before an operation does not change with it. value() throws if
    // no tab is selected.
    QueryTab selectedTab() const { return vm->query().queryTabs().at(vm->query().selectedQueryTabIndex().value()); }

    const SidebarItem orders{QStringLiteral("main"), QStringLiteral("orders"), SidebarItem::Kind::table};
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm;
};

TEST_F(OpeningQueriesTest, SwitchesSchemaOnlyToAnotherListedOne)
{
    const struct {
        const char *name;
        std::optional<QString> database;
        bool switches;
    } cases[] = {
        {"the selected schema", QStringLiteral("main"), false},
        {"a schema the file does not have", QStringLiteral("missing"), false},
        {"no schema", std::nullopt, false},
        {"another schema of the file", QStringLiteral("aux"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave another schema, selection or tab behind, so all three are set again.
        // Starting on the structure tab makes the move to the query tab visible even when the
        // schema stays.
        WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("main"));
        WorkspaceTestAccess::setSelectedItem(*vm, orders);
        vm->setActiveTab(ContentTab::structure);

        await(vm->query().loadHistoryEntry(historyEntry(QStringLiteral("SELECT 1"), c.database), false).future());

        // A schema that is missing, unlisted or already selected leaves "main" in place, and the
        // text is opened nevertheless.
        EXPECT_EQ(vm->selectedDatabase(), c.switches ? *c.database : QStringLiteral("main"));
        EXPECT_EQ(vm->selectedItem().has_value(), !c.switches); // a switch clears the selection
        EXPECT_EQ(vm->activeTab(), ContentTab::query);
        EXPECT_EQ(selectedTab().text, QStringLiteral("SELECT 1"));
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded query from history"));
    }
    // The last case switched to aux, so its table list must have been read from the attached file
    // during that switch.
    EXPECT_EQ(vm->tablesForDatabase().value(QStringLiteral("aux")), QStringList{"old_orders"});
}

TEST_F(OpeningQueriesTest, OpensTheTextOnlyAfterTheSchemaSwitchFinished)
{
    SavedQuery query = savedQuery(QStringLiteral("Old orders"), QString(), past, QStringLiteral("SELECT * FROM old_orders"));
    query.database = QStringLiteral("aux");

    // Holds up the service's work before loading starts, so the switch cannot finish until
    // release(). Created any later, the gate could miss it.
    WorkerGate gate(serviceOf(*vm));
    Task<> opening = vm->query().loadSavedQuery(query, false);
    // Lets waiting events run, so the checks below show that the text is really held back and not
    // merely that the event loop had no turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opening.future().isFinished());
    // Had the text been opened early, a switch that failed or took long would leave SQL on screen
    // next to the wrong schema.
    EXPECT_EQ(vm->activeTab(), ContentTab::content);
    EXPECT_EQ(selectedTab().text, QString());

    gate.release();
    await(opening.future());
    EXPECT_EQ(vm->selectedDatabase(), QStringLiteral("aux"));
    EXPECT_EQ(vm->activeTab(), ContentTab::query);
    EXPECT_EQ(selectedTab().text, query.sql);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded saved query Old orders"));
}

TEST_F(OpeningQueriesTest, OpeningInTheCurrentTabReplacesOnlyItsText)
{
    vm->query().setSelectedQueryText(QStringLiteral("SELECT 'before'"));
    // Fills the tab with a result, a page and a safety mode that differ from a fresh tab, so that
    // a tab rebuilt from scratch would be noticed.
    vm->query().setSelectedTabResult(QueryResult::rowsResult({QStringLiteral("n")}, {{QStringLiteral("1")}}, 0.01));
    vm->query().setSelectedTabResultPage(2);
    vm->query().setSelectedTabSafetyMode(QuerySafetyMode::unlimited());
    const QUuid tabID = selectedTab().id;

    await(vm->query().loadSavedQuery(savedQuery(QStringLiteral("Daily"), QString(), past, QStringLiteral("SELECT 2")), false)
              .future());

    ASSERT_EQ(vm->query().queryTabs().size(), 1);
    const QueryTab tab = selectedTab();
    EXPECT_EQ(tab.id, tabID);
    EXPECT_EQ(tab.text, QStringLiteral("SELECT 2"));
    // The old result stays although it belongs to the replaced text, until a query is run.
    EXPECT_TRUE(tab.result.has_value());
    EXPECT_EQ(tab.resultPage, 2);
    EXPECT_EQ(tab.safetyMode, QuerySafetyMode::unlimited());
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Loaded saved query Daily"));
}

TEST_F(OpeningQueriesTest, OpeningInANewTabAddsAndSelectsIt)
{
    vm->query().setSelectedQueryText(QStringLiteral("SELECT 'kept'"));

    await(vm->query().loadHistoryEntry(historyEntry(QStringLiteral("SELECT 3")), true).future());

    ASSERT_EQ(vm->query().queryTabs().size(), 2);
    EXPECT_EQ(vm->query().queryTabs().at(0).text, QStringLiteral("SELECT 'kept'"));
    // The index counts from 0 and the title from 1, so the second tab has index 1 and is called
    // "Query 2".
    EXPECT_EQ(vm->query().selectedQueryTabIndex(), 1);
    EXPECT_EQ(selectedTab().title, QStringLiteral("Query 2"));
    EXPECT_EQ(selectedTab().text, QStringLiteral("SELECT 3"));
    EXPECT_EQ(vm->activeTab(), ContentTab::query);
}

} // namespace
