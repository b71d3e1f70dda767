/*
 * Checks which words the query editor offers for completion in a connected SQLite workspace. The
 * test fills the model's column cache for two tables and a view, adds a column of another database
 * by hand, and compares the sorted words with a fixed list. Deselecting the database must then
 * leave no words.
 */
#include "viewmodel/ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"
#include "views/query/QueryCompletionWords.h"

namespace {

using namespace ViewModelTesting;

class QueryCompletionWordsTest : public ConnectedViewModelTest<> {};

QStringList sorted(QStringList words)
{
    // Sorts the by-value copy, so the comparison doesn't depend on the order in which the words
    // come.
    words.sort();
    return words;
}

// The names of the selected database's tables, views and known columns, each once; the
// columns of another database (even one whose name starts the same) are not offered.
TEST_F(QueryCompletionWordsTest, namesOfTheSelectedDatabaseEachOnce)
{
    start(QStringLiteral("words.sqlite"),
          QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);"
                         "CREATE TABLE \"order items\" (id INTEGER, \"group\" TEXT, note TEXT);"
                         "CREATE VIEW recent AS SELECT id, name AS who FROM users;"));
    connectFully();
    model->setActiveTab(ContentTab::query);
    await(model->structure().warmAutocompleteColumns(QStringLiteral("main"),
                                         {table(QStringLiteral("users")), table(QStringLiteral("order items")),
                                          view(QStringLiteral("recent"))})
              .future());
    QHash<QString, QStringList> columns = model->structure().queryAutocompleteColumnsByItemID();
    // This key begins with the letters "main", so matching on the bare database name would let
    // "stranger" in.
    columns.insert(QStringLiteral("mainly.elsewhere"), {QStringLiteral("stranger")});
    model->structure().setQueryAutocompleteColumnsByItemID(columns);

    // "id" is a column of all three items but is expected once.
    EXPECT_EQ(sorted(queryCompletionWords(*model)),
              (QStringList{QStringLiteral("group"), QStringLiteral("id"), QStringLiteral("name"),
                           QStringLiteral("note"), QStringLiteral("order items"), QStringLiteral("recent"),
                           QStringLiteral("users"), QStringLiteral("who")}));

    WorkspaceTestAccess::setSelectedDatabase(*model, std::nullopt);
    EXPECT_TRUE(queryCompletionWords(*model).isEmpty());
}

} // namespace
