/*
 * Checks that the source table of a query result is looked up once per result and then answered
 * from memory. Each run() gives a result with its own refreshID, the key for the lookups. The
 * second run replaces the first in the same tab, which is what makes the first answer go away.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

class QueryResultSourceCacheTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("cache.sqlite"),
              QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'a');"));
        connect();
        WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {QStringLiteral("t")}}});
    }

    QueryResult run()
    {
        await(model->query().runQuery(QStringLiteral("SELECT id, name FROM t")).future());
        // Both dereferences rely on the awaited run having left a selected tab with a result.
        return *model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    }
};

// The grid proves a result's source once: asking again for the same result needs no worker
// (held here), a new run's result is proven anew, and a result no tab shows is forgotten.
TEST_F(QueryResultSourceCacheTest, ProvesEachResultOnce)
{
    const QueryResult first = run();
    EXPECT_EQ(model->query().resultEdits().knownQueryResultSource(first.refreshID), std::nullopt);
    const std::optional<ResultSource> proven = await(model->query().resultEdits().provenQueryResultSource(first));
    ASSERT_TRUE(proven);
    EXPECT_EQ(proven->item.name, QStringLiteral("t"));
    // The outer optional says whether an answer is known, the inner one is the answer.
    EXPECT_EQ(model->query().resultEdits().knownQueryResultSource(first.refreshID), std::optional<std::optional<ResultSource>>(proven));

    {
        WorkerGate gate(serviceOf(*model));
        QFuture<std::optional<ResultSource>> again = model->query().resultEdits().provenQueryResultSource(first);
        EXPECT_TRUE(again.isFinished());
        EXPECT_EQ(again.result(), proven);
    }

    const QueryResult second = run();
    // Declared outside the gate's scope because it can only finish once the worker is released;
    // awaiting it inside would never return.
    QFuture<std::optional<ResultSource>> anew;
    {
        WorkerGate gate(serviceOf(*model));
        anew = model->query().resultEdits().provenQueryResultSource(second);
        EXPECT_FALSE(anew.isFinished());
        EXPECT_EQ(model->query().resultEdits().knownQueryResultSource(second.refreshID), std::nullopt);
        EXPECT_EQ(model->query().resultEdits().knownQueryResultSource(first.refreshID), std::nullopt);
    }
    EXPECT_EQ(await(anew), proven);
}

} // namespace
