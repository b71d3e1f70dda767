/*
 * Pins down how query tabs behave in a model without a connection: adding, titling, closing,
 * selecting and changing them. Tests start from cleared settings, mostly swap in their own tabs
 * through makeTabs(), act through vm->query() and read the tabs back. The selection is set as a
 * tab id and its index is derived, with the first tab standing in for a missing or stale id. Some
 * setters aim at the selected tab, others at a tab named by id.
 */
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

class QueryTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing comes first, so that the store and the model built next start without settings
        // left by an earlier test; the first test counts on exactly one tab, Query 1.
        QSettings().clear();
        store = std::make_unique<UserDataStore>();
        vm = std::make_unique<AppViewModel>(store.get());
    }

    // Replaces the tabs by ones with these titles and selects the one at `selected`.
    QList<QUuid> makeTabs(const QStringList &titles, std::optional<int> selected = std::nullopt)
    {
        QList<QueryTab> tabs;
        QList<QUuid> ids;
        for (const QString &title : titles) {
            QueryTab tab;
            tab.title = title;
            tab.text = QStringLiteral("SELECT '%1'").arg(title);
            tabs.append(tab);
            ids.append(tab.id);
        }
        vm->query().setQueryTabs(tabs);
        // A given index must lie inside the list; without one the selection is cleared, not left
        // on an old tab.
        vm->query().setSelectedQueryTabID(selected ? std::optional<QUuid>(ids.at(*selected)) : std::nullopt);
        return ids;
    }

    QStringList titles() const
    {
        QStringList out;
        for (const QueryTab &tab : vm->query().queryTabs())
            out.append(tab.title);
        return out;
    }

    // Returns a copy, so a test must call it again to see a later change. With no tabs the index
    // is empty and value() throws.
    QueryTab selectedTab() const { return vm->query().queryTabs().at(vm->query().selectedQueryTabIndex().value()); }

    static QueryResult someResult()
    {
        return QueryResult::rowsResult({QStringLiteral("n")}, {{QStringLiteral("1")}}, 0.01);
    }

    // Counts queryTabsChanged from now on.
    std::shared_ptr<int> countTabChanges()
    {
        auto count = std::make_shared<int>(0);
        // The lambda shares ownership of the counter, so it stays valid even if the caller drops
        // its pointer; with vm as context the connection ends with the model.
        QObject::connect(&vm->query(), &QueryModel::queryTabsChanged, vm.get(), [count] { ++*count; });
        return count;
    }

    // Declared before vm so that it is destroyed after it: the model was built with a plain
    // pointer to this store.
    std::unique_ptr<UserDataStore> store;
    std::unique_ptr<AppViewModel> vm;
};

TEST_F(QueryTabsTest, AddingATabAppendsAFreshSelectedTab)
{
    ASSERT_EQ(titles(), QStringList{"Query 1"});
    EXPECT_EQ(vm->query().selectedQueryTabIndex(), 0);

    const auto changes = countTabChanges();
    vm->query().addQueryTab(QStringLiteral("  SELECT 1\n"));
    EXPECT_GE(*changes, 1);
    EXPECT_EQ(titles(), (QStringList{"Query 1", "Query 2"}));
    EXPECT_EQ(vm->query().selectedQueryTabIndex(), 1);
    const QueryTab tab = selectedTab();
    EXPECT_EQ(vm->query().selectedQueryTabID(), tab.id);
    EXPECT_NE(tab.id, vm->query().queryTabs().first().id);
    EXPECT_EQ(tab.text, QStringLiteral("  SELECT 1\n")); // kept as given
    EXPECT_EQ(tab.safetyMode, QuerySafetyMode::automatic());
    EXPECT_EQ(tab.resultPage, 0);
    EXPECT_EQ(tab.resultScrollPosition, QPointF(0, 0));
    EXPECT_FALSE(tab.result);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Not connected"));
}

// The next number is the largest one found plus one: Query 2 and Query 10 give 11, where a text
// comparison would rank 2 above 10. A title without a readable number after one single space is
// skipped: Query 7 written with two spaces would otherwise give 8, not 3. When nothing counts,
// numbering starts at 1, while a lone -5 does count and gives -4. The last row holds the largest
// signed 64-bit value, so adding one must not wrap to a negative number.
TEST_F(QueryTabsTest, NextTitleIsOneAboveTheLargestNumberedTitle)
{
    const struct {
        const char *name;
        QStringList titles;
        const char *next;
    } cases[] = {
        {"numeric, not textual", {"Query 2", "Query 10", "Query x", "Query 4 "}, "Query 11"},
        {"gaps are not reused", {"Query 1", "Query 3"}, "Query 4"},
        {"only exact prefixes count", {"Query", "query 5", "Query  7", "Query 2"}, "Query 3"},
        {"signs are read", {"Query +8", "Query -3"}, "Query 9"},
        {"a lone sign or other digits are not numbers", {"Query -", "Query \u0667", "Query 1"}, "Query 2"},
        {"out of range is skipped", {"Query 99999999999999999999", "Query 6"}, "Query 7"},
        {"no numbered title", {"Scratch"}, "Query 1"},
        {"only negative numbers", {"Query -5"}, "Query -4"},
        {"the top of the range", {"Query 9223372036854775807"}, "Query 9223372036854775808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeTabs(c.titles);
        EXPECT_EQ(vm->query().nextQueryTabTitle(), QString::fromUtf8(c.next));
    }
}

// The numbers are positions in A, B, C. Closing B at 1 moves C into that place and selects it;
// closing C at 2 leaves no place 2, so the selection drops to B at 1. When A goes while C is
// selected, C stays selected although its index falls from 2 to 1.
TEST_F(QueryTabsTest, ClosingATabSelectsItsNeighbourOnlyWhenItWasSelected)
{
    const struct {
        const char *name;
        int selected;
        int closed;
        QStringList remaining;
        const char *selectedAfter;
    } cases[] = {
        {"selected middle: the next one", 1, 1, {"A", "C"}, "C"},
        {"selected last: the new last", 2, 2, {"A", "B"}, "B"},
        {"another one: selection stays", 2, 0, {"B", "C"}, "C"},
        {"first selected, last closed", 0, 2, {"A", "B"}, "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QUuid> ids = makeTabs({"A", "B", "C"}, c.selected);
        vm->query().closeQueryTab(ids.at(c.closed));
        EXPECT_EQ(titles(), c.remaining);
        EXPECT_EQ(selectedTab().title, QString::fromUtf8(c.selectedAfter));
    }
}

TEST_F(QueryTabsTest, ClosingTheOnlyTabStartsItOver)
{
    // No tab is selected by id here, so the setters below reach this tab through the fallback to
    // the first one.
    const QUuid id = makeTabs({"Query 5"}).first();
    vm->query().setSelectedTabResult(someResult());
    // The page is set before the scroll position because a page change moves the scroll position
    // back to 0, 0.
    vm->query().setSelectedTabResultPage(3);
    vm->query().setSelectedTabScrollPosition(QPointF(12, 340));
    vm->query().setSelectedTabSafetyMode(QuerySafetyMode::custom(25));
    ASSERT_EQ(vm->query().selectedQueryTabID(), std::nullopt);

    vm->query().closeQueryTab(id);
    ASSERT_EQ(vm->query().queryTabs().size(), 1);
    const QueryTab tab = vm->query().queryTabs().first();
    EXPECT_EQ(tab.id, id);
    EXPECT_EQ(tab.title, QStringLiteral("Query 1"));
    EXPECT_TRUE(tab.text.isEmpty());
    EXPECT_FALSE(tab.result);
    EXPECT_EQ(tab.resultPage, 0);
    // Starting over resets title, text, result and page but keeps id, safety mode and scroll
    // position; the page goes from 3 to 0 here without the jump to the top that
    // setSelectedTabResultPage() makes.
    EXPECT_EQ(tab.resultScrollPosition, QPointF(12, 340));
    EXPECT_EQ(tab.safetyMode, QuerySafetyMode::custom(25));
    EXPECT_EQ(vm->query().selectedQueryTabID(), id);
}

TEST_F(QueryTabsTest, ClosingAnUnknownIdChangesNothing)
{
    // A single tab is the delicate case: closing it by its real id starts it over, so an unknown
    // id must leave Query 4 with its title and text.
    for (const QStringList &titles : {QStringList{"Query 4"}, QStringList{"A", "B"}}) {
        SCOPED_TRACE(titles.join(',').toStdString());
        makeTabs(titles, 0);
        const QList<QueryTab> before = vm->query().queryTabs();
        const auto changes = countTabChanges();
        vm->query().closeQueryTab(QUuid::createUuid());
        EXPECT_EQ(*changes, 0);
        ASSERT_EQ(vm->query().queryTabs().size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            EXPECT_EQ(vm->query().queryTabs().at(i).id, before.at(i).id);
            EXPECT_EQ(vm->query().queryTabs().at(i).title, before.at(i).title);
            EXPECT_EQ(vm->query().queryTabs().at(i).text, before.at(i).text);
        }
        EXPECT_EQ(vm->query().selectedQueryTabID(), before.first().id);
    }
}

TEST_F(QueryTabsTest, WithoutAValidSelectionTheFirstTabIsTheSelectedOne)
{
    for (const std::optional<QUuid> &selection : {std::optional<QUuid>(), std::optional<QUuid>(QUuid::createUuid())}) {
        makeTabs({"A", "B"});
        vm->query().setSelectedQueryTabID(selection);
        EXPECT_EQ(vm->query().selectedQueryTabIndex(), 0);
        vm->query().setSelectedQueryText(QStringLiteral("SELECT 42"));
        EXPECT_EQ(vm->query().queryTabs().at(0).text, QStringLiteral("SELECT 42"));
        EXPECT_EQ(vm->query().queryTabs().at(1).text, QStringLiteral("SELECT 'B'"));
    }

    // With no tabs there is nothing to fall back to: the setters do nothing and closing creates no
    // replacement tab.
    vm->query().setQueryTabs({});
    EXPECT_EQ(vm->query().selectedQueryTabIndex(), std::nullopt);
    vm->query().setSelectedQueryText(QStringLiteral("ignored"));
    vm->query().setSelectedTabResultPage(2);
    vm->query().closeQueryTab(QUuid::createUuid());
    EXPECT_TRUE(vm->query().queryTabs().isEmpty());
}

TEST_F(QueryTabsTest, SettersChangeOnlyTheSelectedTab)
{
    makeTabs({"A", "B"}, 1);
    vm->query().setSelectedQueryText(QStringLiteral("  SELECT 2 "));
    vm->query().setSelectedTabResult(someResult());
    vm->query().setSelectedTabSafetyMode(QuerySafetyMode::unlimited());
    const QueryTab b = vm->query().queryTabs().at(1);
    EXPECT_EQ(b.text, QStringLiteral("  SELECT 2 "));
    ASSERT_TRUE(b.result);
    EXPECT_EQ(b.result->rows, (QList<QStringList>{{"1"}}));
    EXPECT_EQ(b.safetyMode, QuerySafetyMode::unlimited());
    const QueryTab a = vm->query().queryTabs().at(0);
    EXPECT_EQ(a.text, QStringLiteral("SELECT 'A'"));
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.safetyMode, QuerySafetyMode::automatic());

    // Clearing the result leaves page and position alone.
    vm->query().setSelectedTabResultPage(2);
    vm->query().setSelectedTabScrollPosition(QPointF(5, 6));
    vm->query().setSelectedTabResult(std::nullopt);
    EXPECT_FALSE(selectedTab().result);
    EXPECT_EQ(selectedTab().resultPage, 2);
    EXPECT_EQ(selectedTab().resultScrollPosition, QPointF(5, 6));

    // Custom counts are stored as given, clamped only when turned into a limit.
    for (int count : {0, 250000}) {
        vm->query().setSelectedTabSafetyMode(QuerySafetyMode::custom(count));
        EXPECT_EQ(selectedTab().safetyMode.count, count);
    }
}

TEST_F(QueryTabsTest, ChangingThePageScrollsBackToTheTop)
{
    makeTabs({"A"}, 0);
    vm->query().setSelectedTabResultPage(2);
    vm->query().setSelectedTabScrollPosition(QPointF(10, 200));

    vm->query().setSelectedTabResultPage(2);
    EXPECT_EQ(selectedTab().resultScrollPosition, QPointF(10, 200));

    vm->query().setSelectedTabResultPage(3);
    EXPECT_EQ(selectedTab().resultPage, 3);
    EXPECT_EQ(selectedTab().resultScrollPosition, QPointF(0, 0));

    vm->query().setSelectedTabScrollPosition(QPointF(1, 2));
    // A negative page is clamped to 0; as that differs from the current page 3, the position is
    // reset as well.
    vm->query().setSelectedTabResultPage(-4);
    EXPECT_EQ(selectedTab().resultPage, 0);
    EXPECT_EQ(selectedTab().resultScrollPosition, QPointF(0, 0));
}

TEST_F(QueryTabsTest, ChangesAimedAtATabByIdIgnoreTheSelection)
{
    const QList<QUuid> ids = makeTabs({"A", "B"}, 1);
    // B is selected, yet these three calls must reach A and leave the selection on B.
    vm->query().setQueryTabResult(ids.at(0), someResult());
    vm->query().setQueryTabSafetyMode(ids.at(0), QuerySafetyMode::unlimited());
    vm->query().setQueryTabResultPage(ids.at(0), 1);
    EXPECT_TRUE(vm->query().queryTab(ids.at(0))->result);
    EXPECT_EQ(vm->query().queryTab(ids.at(0))->safetyMode, QuerySafetyMode::unlimited());
    EXPECT_EQ(vm->query().queryTab(ids.at(0))->resultPage, 1);
    EXPECT_FALSE(vm->query().queryTab(ids.at(1))->result);
    EXPECT_EQ(vm->query().selectedQueryTabID(), ids.at(1));

    // A tab closed meanwhile: nothing happens.
    const QUuid gone = ids.at(0);
    vm->query().closeQueryTab(gone);
    vm->query().setQueryTabResult(gone, someResult());
    vm->query().setQueryTabScrollPosition(gone, QPointF(1, 1));
    EXPECT_EQ(vm->query().queryTab(gone), std::nullopt);
    ASSERT_EQ(vm->query().queryTabs().size(), 1);
    // The late result for A must not land in B, the one tab left.
    EXPECT_FALSE(vm->query().queryTabs().first().result);
}

} // namespace
