#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// The other screens after the Query mode changed the file: what they show was read before.
class QueryWritesReloadTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("shop.sqlite"), QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                                            "INSERT INTO items(name) VALUES ('a'), ('b'), ('c');"));
        storePreviewSizedPages();
    }

    // Runs `sql` in the Query mode, as the user does after leaving the Content mode.
    void runInQueryMode(const QString &sql)
    {
        await(model->switchContentTab(ContentTab::query).future());
        await(model->query().runQuery(sql).future());
        const std::optional<QueryResult> result = model->query().queryTabs().first().result;
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->error) << result->error->toStdString();
    }

    QStringList pageColumns() const
    {
        return model->content().tableData() ? model->content().tableData()->columns : QStringList();
    }
};

// Rows and columns a Query-mode run changed on the shown table are on the page when the Content
// mode shows again, and the new column is in the Structure mode and in completion.
TEST_F(QueryWritesReloadTest, TheContentModeShowsWhatAQueryModeRunChanged)
{
    struct Case {
        const char *sql;
        QStringList columns;
        Rows rows;
    };
    const Case cases[] = {
        {"DELETE FROM items WHERE id = 2", {"id", "name"}, {{"1", "a"}, {"3", "c"}}},
        {"INSERT INTO items(name) VALUES ('d')", {"id", "name"}, {{"1", "a"}, {"3", "c"}, {"4", "d"}}},
        {"ALTER TABLE items ADD COLUMN note TEXT DEFAULT 'n'",
         {"id", "name", "note"},
         {{"1", "a", "n"}, {"3", "c", "n"}, {"4", "d", "n"}}},
    };
    connectFully();
    await(model->selectItem(table(QStringLiteral("items"))).future());
    settle(); // the structure preload of the shown table has stored its columns
    ASSERT_EQ(pageRows(), Rows({{"1", "a"}, {"2", "b"}, {"3", "c"}}));
    ASSERT_EQ(fields(model->structure().tableStructure()), QStringList({"id", "name"}));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        runInQueryMode(QString::fromUtf8(c.sql));
        await(model->switchContentTab(ContentTab::content).future());
        EXPECT_EQ(pageColumns(), c.columns);
        EXPECT_EQ(pageRows(), c.rows);
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
    }

    await(model->switchContentTab(ContentTab::structure).future());
    EXPECT_EQ(fields(model->structure().tableStructure()), QStringList({"id", "name", "note"}));
    runInQueryMode(QStringLiteral("ALTER TABLE items ADD COLUMN price REAL"));
    EXPECT_TRUE(model->structure().autocompleteColumns(table(QStringLiteral("items"))).contains(QStringLiteral("price")));
    await(model->switchContentTab(ContentTab::structure).future());
    EXPECT_EQ(fields(model->structure().tableStructure()), QStringList({"id", "name", "note", "price"}));
}

// The sidebar lists what a Query-mode run created and no longer lists what it dropped; a shown
// table it dropped is shown no more.
TEST_F(QueryWritesReloadTest, TheSidebarListsWhatAQueryModeRunCreatedOrDropped)
{
    connectFully();
    await(model->selectItem(table(QStringLiteral("items"))).future());
    ASSERT_EQ(model->tablesForDatabase().value(QStringLiteral("main")), QStringList({"items"}));

    runInQueryMode(QStringLiteral("CREATE TABLE extra(x); CREATE VIEW names AS SELECT name FROM items"));
    EXPECT_EQ(model->tablesForDatabase().value(QStringLiteral("main")), QStringList({"extra", "items"}));
    EXPECT_EQ(model->viewsForDatabase().value(QStringLiteral("main")), QStringList({"names"}));
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("0 rows affected in "))) << model->statusMessage().toStdString();

    runInQueryMode(QStringLiteral("DROP VIEW names; DROP TABLE items"));
    EXPECT_EQ(model->tablesForDatabase().value(QStringLiteral("main")), QStringList({"extra"}));
    EXPECT_EQ(model->viewsForDatabase().value(QStringLiteral("main")), QStringList());
    EXPECT_FALSE(model->selectedItem().has_value());
    await(model->switchContentTab(ContentTab::content).future());
    EXPECT_FALSE(model->content().tableData().has_value());
    EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
}

} // namespace
