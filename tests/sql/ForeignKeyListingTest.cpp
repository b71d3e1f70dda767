/*
 * Checks the SQL that lists a schema's foreign keys and the SQL that tells whether rows refer to
 * picked ones, first as text and then by running it in SQLite. The engine tests build their tables
 * with run, which gives an empty string on success, and read results back as lists of strings
 * through column and columnNamed. The listing also needs foreign_keys switched on beforehand,
 * since its text filters on that setting.
 */
#include "StatementEngine.h"
#include "sql/ForeignKeyListing.h"

#include <gtest/gtest.h>

namespace {

TEST(ForeignKeyListingText, QuotesTheSchemaAsANameAndAsText)
{
    EXPECT_EQ(ForeignKeyListing::schemaReferences(QString()),
              QStringLiteral("SELECT m.name, k.id, k.seq, k.\"table\", k.\"from\", k.on_delete, k.\"to\", k.on_update\n"
                             "FROM `main`.sqlite_master "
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
    // The reference to pä RENT differs in case from the table created, which shows that the
    // listing gives a parent's name as the key spells it. The view and main's table must stay out
    // of the side schema's result.
    ASSERT_EQ(engine.run(QStringLiteral(
                  "PRAGMA foreign_keys = ON;"
                  "CREATE TABLE `side ``b`.`pä rent`(id INTEGER PRIMARY KEY, a, b, UNIQUE(a, b));"
                  "CREATE TABLE `side ``b`.`kid \"x\"`(pid REFERENCES `pä rent` ON DELETE CASCADE);"
                  "CREATE TABLE `side ``b`.ward(z REFERENCES `pä rent`, x, y,"
                  " FOREIGN KEY(x, y) REFERENCES `pä RENT`(a, b) ON DELETE SET NULL ON UPDATE CASCADE);"
                  "CREATE TABLE `side ``b`.tree(id INTEGER PRIMARY KEY, up REFERENCES tree ON DELETE SET DEFAULT);"
                  "CREATE VIEW `side ``b`.v AS SELECT 1;"
                  "CREATE TABLE main.other(pid REFERENCES parent ON DELETE CASCADE)")),
              QString());

    const QString side = ForeignKeyListing::schemaReferences(StatementEngine::sideSchema);
    EXPECT_EQ(engine.columnNames(side), (QStringList{"name", "id", "seq", "table", "from", "on_delete", "to", "on_update"}));
    // SQLite numbers a table's keys from the last one declared, so ward's two-column key has id 0
    // and gives x and y with seq 0 and 1, and the key on z follows with id 1.
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("name")),
              (QStringList{"kid \"x\"", "tree", "ward", "ward", "ward"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("table")),
              (QStringList{"pä rent", "tree", "pä RENT", "pä RENT", "pä rent"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("from")), (QStringList{"pid", "up", "x", "y", "z"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("seq")), (QStringList{"0", "0", "0", "1", "0"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("on_delete")),
              (QStringList{"CASCADE", "SET DEFAULT", "SET NULL", "SET NULL", "NO ACTION"}));
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("on_update")),
              (QStringList{"NO ACTION", "NO ACTION", "CASCADE", "CASCADE", "NO ACTION"}));
    // A key that names no columns refers to the primary key, and says so with NULL.
    EXPECT_EQ(engine.columnNamed(side, QStringLiteral("to")), (QStringList{"<null>", "<null>", "a", "b", "<null>"}));
    EXPECT_EQ(engine.column(ForeignKeyListing::schemaReferences(QString())), QStringList{"other"});

    // Without enforcement no action fires, so nothing is reached.
    ASSERT_EQ(engine.run(QStringLiteral("PRAGMA foreign_keys = OFF")), QString());
    EXPECT_EQ(engine.column(side), QStringList());
}

// Whether rows refer, step by step, to the rows a change picks: a row with children, one
// without, a chain through a second table, a key of two columns and a NULL key.
TEST(ForeignKeyListingEngine, TellsWhetherRowsReferToThePickedRows)
{
    StatementEngine engine;
    ASSERT_EQ(engine.run(QStringLiteral(
                  "CREATE TABLE parent(id INTEGER PRIMARY KEY, a, b, UNIQUE(a, b));"
                  "INSERT INTO parent VALUES (1, 'x', 'y'), (2, 'x', 'z'), (3, NULL, NULL);"
                  "CREATE TABLE kid(k INTEGER PRIMARY KEY, pid REFERENCES parent);"
                  "INSERT INTO kid VALUES (10, 1), (11, NULL);"
                  "CREATE TABLE grandkid(kid REFERENCES kid);"
                  "INSERT INTO grandkid VALUES (10);"
                  "CREATE TABLE pair(a, b, FOREIGN KEY (a, b) REFERENCES parent(a, b));"
                  "INSERT INTO pair VALUES ('x', 'z'), ('x', NULL);")),
              QString());
    // A key such as kid's names no parent column and lists NULL for it, so the parent's primary
    // key has to be looked up before a link can be filled in.
    EXPECT_EQ(engine.column(ForeignKeyListing::primaryKeyColumns(QString(), QStringLiteral("parent"))),
              QStringList{"id"});
    using Link = ForeignKeyListing::Link;
    // A link names the referring table, its key columns and the columns they refer to in the step
    // before, paired by position: kid.pid to parent.id, then grandkid.kid to kid.k.
    const Link kid{"kid", {"pid"}, {"id"}};
    const Link grandkid{"grandkid", {"kid"}, {"k"}};
    const Link pair{"pair", {"a", "b"}, {"a", "b"}};
    struct Case {
        const char *label;
        QStringList conditions;
        QList<Link> chain;
        QString found;
    };
    // Parent 2 holds ('x', 'z'), which the first row of pair matches, hence 1. Parent 1 holds
    // ('x', 'y'): the first row differs in b and the second has NULL there, which equals nothing,
    // hence 0. An empty list of conditions picks every parent row.
    const Case cases[] = {
        {"a row with a child", {"`id` = 1"}, {kid}, "1"},
        {"a row without", {"`id` = 2"}, {kid}, "0"},
        {"every row", {}, {kid}, "1"},
        {"through a child to a grandchild", {"`id` = 1"}, {kid, grandkid}, "1"},
        {"no grandchild of that child", {"`id` = 2"}, {kid, grandkid}, "0"},
        {"a key of two columns", {"`id` = 2"}, {pair}, "1"},
        {"a NULL in the key refers to nothing", {"`id` = 1"}, {pair}, "0"},
        {"NULL keys of the picked row", {"`id` = 3"}, {pair}, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine.column(ForeignKeyListing::referringRowsExist(QString(), QStringLiteral("parent"),
                                                                      c.conditions, c.chain)),
                  QStringList{c.found});
    }
}

} // namespace
