#include "StatementEngine.h"
#include "sql/PragmaStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(PragmaStatementsText, QuotesTheSchemaAndNamesTheObjectAsAnIdentifier)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    // Within backticks just a backtick needs doubling: t` becomes `t```, while the apostrophe of
    // it's stays single.
    const QList<Case> cases = {
        {"table list, empty schema means main", PragmaStatements::tableList(""), "PRAGMA `main`.table_list"},
        {"table list, odd schema", PragmaStatements::tableList("side `b"), "PRAGMA `side ``b`.table_list"},
        {"table xinfo", PragmaStatements::tableXInfo("main", "t"), "PRAGMA `main`.table_xinfo(`t`)"},
        {"table xinfo, odd names", PragmaStatements::tableXInfo("side `b", "my `tä'ble"),
         "PRAGMA `side ``b`.table_xinfo(`my ``tä'ble`)"},
        {"table info", PragmaStatements::tableInfo("", "a b"), "PRAGMA `main`.table_info(`a b`)"},
        {"index list", PragmaStatements::indexList("side `b", "t`"), "PRAGMA `side ``b`.index_list(`t```)"},
        {"index info", PragmaStatements::indexInfo("", "ïx 1"), "PRAGMA `main`.index_info(`ïx 1`)"},
        {"foreign key list", PragmaStatements::foreignKeyList("s", "it's"), "PRAGMA `s`.foreign_key_list(`it's`)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

TEST(PragmaStatementsEngine, ReadsTheNamedObjectOfTheNamedSchema)
{
    StatementEngine engine;
    const QString schema = StatementEngine::sideSchema;
    const QString table = QStringLiteral("my `tä'ble");
    // A table of the same name in main, shaped otherwise, shows a read that went to the wrong
    // schema.
    ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE `side ``b`.parent(x PRIMARY KEY);"
                                        "CREATE TABLE `side ``b`.`my ``tä'ble`(a INTEGER PRIMARY KEY, b TEXT UNIQUE,"
                                        " c REFERENCES parent(x), g AS (a + 1));"
                                        "CREATE TABLE main.`my ``tä'ble`(z)")),
              QString());

    struct Case {
        const char *label;
        QString sql;
        QString column;
        QStringList expected;
    };
    // An INTEGER PRIMARY KEY is the rowid and gets no index, so the UNIQUE on b makes the table's
    // one index, which SQLite names from sqlite_autoindex_, the table's name and _1. The generated
    // column g is virtual, hidden code 2, so table_xinfo lists it and table_info leaves it out.
    // table_list adds the schema table, sqlite_schema, to the two created here, hence three strict
    // flags.
    const QList<Case> cases = {
        {"table list names the tables of the schema", PragmaStatements::tableList(schema), "name",
         {"parent", table, "sqlite_schema"}},
        {"table list has the flags", PragmaStatements::tableList(schema), "strict", {"0", "0", "0"}},
        {"table xinfo has the generated column", PragmaStatements::tableXInfo(schema, table), "name",
         {"a", "b", "c", "g"}},
        {"table xinfo has the hidden codes", PragmaStatements::tableXInfo(schema, table), "hidden",
         {"0", "0", "0", "2"}},
        {"table info has the stored columns", PragmaStatements::tableInfo(schema, table), "name", {"a", "b", "c"}},
        {"main's table of the same name", PragmaStatements::tableInfo("", table), "name", {"z"}},
        {"index list", PragmaStatements::indexList(schema, table), "name", {"sqlite_autoindex_my `tä'ble_1"}},
        {"index info", PragmaStatements::indexInfo(schema, "sqlite_autoindex_my `tä'ble_1"), "name", {"b"}},
        {"foreign key list", PragmaStatements::foreignKeyList(schema, table), "table", {"parent"}},
        {"main's table has no foreign keys", PragmaStatements::foreignKeyList("", table), "table", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList values = engine.columnNamed(c.sql, c.column);
        // Copied because c is const and the sort below works in place.
        QStringList expected = c.expected;
        // table_list reads in no promised order.
        if (c.sql.endsWith(QLatin1String("table_list"))) {
            // Both sides are sorted, so the comparison still notices a missing, extra or repeated
            // name.
            values.sort();
            expected.sort();
        }
        EXPECT_EQ(values, expected);
    }
}

} // namespace
