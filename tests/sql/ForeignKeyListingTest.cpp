#include "StatementEngine.h"
#include "sql/ForeignKeyListing.h"

#include <gtest/gtest.h>

namespace {

TEST(ForeignKeyListingText, QuotesTheSchemaAsANameAndAsText)
{
    EXPECT_EQ(ForeignKeyListing::schemaReferences(QString()),
              QStringLiteral("SELECT m.name, k.id, k.seq, k.\"table\", k.\"from\", k.on_delete\nFROM `main`.sqlite_master "
                             "AS m\nJOIN pragma_foreign_key_list(m.name, 'main') AS k\nWHERE m.type = 'table' AND "
                             "(SELECT foreign_keys FROM pragma_foreign_keys) = 1\nORDER BY m.name, k.id, k.seq"));
    EXPECT_TRUE(ForeignKeyListing::schemaReferences(QStringLiteral("o'd `s"))
                    .contains(QStringLiteral("FROM `o'd ``s`.sqlite_master AS m\nJOIN pragma_foreign_key_list(m.name, "
                                             "'o''d `s') AS k")));
}

// Every key of the quoted schema, one row per column, and none of another schema's.
TEST(ForeignKeyListingEngine, ListsEveryKeyOfOneSchema)
{
    StatementEngine engine;
    ASSERT_EQ(engine.run(QStringLiteral(
                  "PRAGMA foreign_keys = ON;"
                  "CREATE TABLE `side ``b`.`pä rent`(id INTEGER PRIMARY KEY, a, b, UNIQUE(a, b));"
                  "CREATE TABLE `side ``b`.`kid \"x\"`(pid REFERENCES `pä rent` ON DELETE CASCADE);"
                  "CREATE TABLE `side ``b`.ward(z REFERENCES `pä rent`, x, y,"
                  " FOREIGN KEY(x, y) REFERENCES `pä RENT`(a, b) ON DELETE SET NULL);"
                  "CREATE TABLE `side ``b`.tree(id INTEGER PRIMARY KEY, up REFERENCES tree ON DELETE SET DEFAULT);"
                  "CREATE VIEW `side ``b`.v AS SELECT 1;"
                  "CREATE TABLE main.other(pid REFERENCES parent ON DELETE CASCADE)")),
              QString());

    const QString side = ForeignKeyListing::schemaReferences(StatementEngine::sideSchema);
    EXPECT_EQ(engine.columnNames(side), (QStringList{"name", "id", "seq", "table", "from", "on_delete"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("name")),
              (QStringList{"kid \"x\"", "tree", "ward", "ward", "ward"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("table")),
              (QStringList{"pä rent", "tree", "pä RENT", "pä RENT", "pä rent"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("from")), (QStringList{"pid", "up", "x", "y", "z"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("seq")), (QStringList{"0", "0", "0", "1", "0"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("on_delete")),
              (QStringList{"CASCADE", "SET DEFAULT", "SET NULL", "SET NULL", "NO ACTION"}));
    EXPECT_EQ(engine.column(ForeignKeyListing::schemaReferences(QString())), QStringList{"other"});

    // Without enforcement no action fires, so nothing is reached.
    ASSERT_EQ(engine.run(QStringLiteral("PRAGMA foreign_keys = OFF")), QString());
    EXPECT_EQ(engine.column(side), QStringList());
}

} // namespace
