/*
 * Opens history entries and saved queries into query tabs while the schema switch they need is
 * held back, and checks where the SQL lands. One parameter picks the way of opening, so each
 * scenario runs for all three. The tests start an open under a worker gate, change the tabs,
 * release the gate and only then await the result. A separate fixture checks that clearing the
 * query history reaches the store as well as the list shown.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace ViewModelTesting;

enum class Open { historyHere, historyIntoTab, savedIntoTab };

struct OpenCase {
    const char *name;
    Open open;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const OpenCase &value, std::ostream *out)
{
    *out << value.name;
}

const OpenCase openCases[] = {
    {"HistoryOpenHere", Open::historyHere},
    {"HistoryIntoTab", Open::historyIntoTab},
    {"SavedQueryIntoTab", Open::savedIntoTab},
};

// An open that names another schema waits for the switch; what the user does meanwhile must
// not move the SQL into another tab.
class QueryOpensTest : public ConnectedViewModelTest<>, public ::testing::WithParamInterface<OpenCase> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("opens.sqlite"), QStringLiteral("CREATE TABLE t(a);"));
        connect();
        // The entries opened later name "other", so that schema has to be listed beside "main".
        WorkspaceTestAccess::setDatabases(*model, {QStringLiteral("main"), QStringLiteral("other")});
        // Starting from no tabs leaves exactly A and B, which the tab count in the closing test
        // relies on. Each new tab becomes the selected one, and that is how its id is read.
        model->query().setQueryTabs({});
        model->query().addQueryTab(QStringLiteral("typed in A"));
        tabA = *model->query().selectedQueryTabID();
        model->query().addQueryTab(QStringLiteral("typed in B"));
        tabB = *model->query().selectedQueryTabID();
        model->query().setSelectedQueryTabID(tabA);
    }

    // Starts opening "SELECT opened" (of the schema "other") into tab A, the tab selected now.
    QFuture<void> startOpen()
    {
        QueryHistoryEntry entry;
        entry.sql = QStringLiteral("SELECT opened");
        entry.database = QStringLiteral("other");
        SavedQuery saved;
        saved.name = QStringLiteral("q");
        saved.sql = entry.sql;
        saved.database = entry.database;
        switch (GetParam().open) {
        // This way of opening receives no tab id, so it has to take the target from the selection
        // at the time of the call. The other two are given tab A explicitly.
        case Open::historyHere:
            return model->query().loadHistoryEntry(entry, false).future();
        case Open::historyIntoTab:
            return model->query().loadHistoryEntryIntoTab(entry, tabA).future();
        case Open::savedIntoTab:
            return model->query().loadSavedQueryIntoTab(saved, tabA).future();
        }
        return {};
    }

    QString textOf(const QUuid &id) const { return model->query().queryTab(id).value_or(QueryTab()).text; }

    QUuid tabA;
    QUuid tabB;
};

TEST_P(QueryOpensTest, OpensIntoTheTabOfTheClickWhateverIsSelectedWhenItLands)
{
    QFuture<void> opening;
    {
        // With the worker held, the switch to "other" cannot finish before the selection moves to
        // B. The future is declared outside the block so that it can be awaited after the gate is
        // released; awaiting inside would wait on the held worker.
        WorkerGate gate(serviceOf(*model));
        opening = startOpen();
        model->query().setSelectedQueryTabID(tabB);
    }
    await(opening);

    EXPECT_EQ(textOf(tabA), QStringLiteral("SELECT opened"));
    EXPECT_EQ(textOf(tabB), QStringLiteral("typed in B"));
    // Landing also brings the selection back to A, although B was selected in the meantime.
    EXPECT_EQ(model->query().selectedQueryTabID(), tabA);
    EXPECT_EQ(model->activeTab(), ContentTab::query);
}

TEST_P(QueryOpensTest, ATabClosedBeforeTheOpenLandsGetsANewTab)
{
    QFuture<void> opening;
    {
        WorkerGate gate(serviceOf(*model));
        opening = startOpen();
        // The target goes away while the open is pending, so the SQL must not fall into B, the
        // only tab left.
        model->query().closeQueryTab(tabA);
    }
    await(opening);

    // B and the new tab make two. The new one is last and selected, and B keeps its typed text.
    ASSERT_EQ(model->query().queryTabs().size(), 2);
    EXPECT_EQ(textOf(tabB), QStringLiteral("typed in B"));
    EXPECT_EQ(model->query().queryTabs().last().text, QStringLiteral("SELECT opened"));
    EXPECT_EQ(model->query().selectedQueryTabID(), model->query().queryTabs().last().id);
}

INSTANTIATE_TEST_SUITE_P(Opens, QueryOpensTest, ::testing::ValuesIn(openCases),
                         [](const ::testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

class ClearQueryHistoryTest : public ConnectedViewModelTest<> {};

// "Clear All" empties the list shown and the shared store, so another workspace tab's next
// record starts from an empty history too.
TEST_F(ClearQueryHistoryTest, EmptiesTheHistoryAndTheStore)
{
    start(QStringLiteral("history.sqlite"), QStringLiteral("CREATE TABLE t(a);"));
    model->query().recordHistory(QStringLiteral("SELECT 1"), QStringLiteral("main"));
    model->query().recordHistory(QStringLiteral("SELECT 2"), std::nullopt);
    // Makes sure both records reached the store; otherwise the emptiness checked below would prove
    // nothing.
    ASSERT_EQ(store.loadQueryHistory().size(), 2);

    model->query().clearQueryHistory();

    EXPECT_TRUE(model->query().queryHistory().isEmpty());
    EXPECT_TRUE(store.loadQueryHistory().isEmpty());
    // A separately built store is asked too, so the result does not rest on what this fixture's
    // store object holds.
    EXPECT_TRUE(UserDataStore().loadQueryHistory().isEmpty());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Cleared query history"));
}

} // namespace
