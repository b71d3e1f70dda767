/*
 * Checks the statements that read a table for a dump and the lines written into it, first as text
 * and then on an engine. The fixture fills a source database with oddly named objects and a table
 * of the same name in main, so that a wrong schema or a missed quote changes the result. The last
 * test puts the pieces together in dump order, from foreign keys off and BEGIN through table,
 * rows, counter and indexes to COMMIT, and runs the script on a second engine.
 */
#include "StatementEngine.h"
#include "sql/DumpStatements.h"

#include <QList>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(DumpStatementsText, QuotesEveryNameAsToday)
{
    struct Case {
        const char *label;
        QString sql;
        QString expected;
    };
    // The second name ends in a backtick, so it is written `na me```: the doubled one, then the
    // closing quote.
    const QStringList columns = {"id", "na me`"};
    // A table's name appears in two forms: in backticks where SQL expects a name, and in single
    // quotes where it is an argument or is compared with a stored name. The rowid aliases are
    // tried until one is not a column's name, so RowID and _ROWID_ leave oid, and with the three
    // taken the answer is empty. A first page has no lower bound and thus no WHERE; later ones
    // start strictly after the last rowid, which may be negative.
    const QList<Case> cases = {
        {"table xinfo names the table as text", DumpStatements::tableXInfo("", "t"), "PRAGMA `main`.table_xinfo('t')"},
        {"table xinfo, odd names", DumpStatements::tableXInfo("side `b", "my `tä'ble"),
         "PRAGMA `side ``b`.table_xinfo('my `tä''ble')"},
        {"table info", DumpStatements::tableInfo("side `b", "my `tä'ble"),
         "PRAGMA `side ``b`.table_info('my `tä''ble')"},
        {"probe", DumpStatements::probeTable("side `b", "my `tä'ble"),
         "SELECT * FROM `side ``b`.`my ``tä'ble` LIMIT 0"},
        {"virtual tables", DumpStatements::virtualTableNames("main"),
         "SELECT name FROM `main`.sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'"},
        {"sequence table", DumpStatements::sequenceTable("side `b"),
         "SELECT name FROM `side ``b`.sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"},
        {"sequence value", DumpStatements::sequenceValue("side `b", "my `tä'ble"),
         "SELECT quote(seq) FROM `side ``b`.sqlite_sequence WHERE name = 'my `tä''ble' COLLATE NOCASE LIMIT 1"},
        {"index definitions", DumpStatements::indexDefinitions("", "my `tä'ble"),
         "SELECT sql FROM `main`.sqlite_master WHERE type = 'index' AND tbl_name = 'my `tä''ble' COLLATE NOCASE AND "
         "sql IS NOT NULL ORDER BY rowid"},
        {"rows", DumpStatements::rows("side `b", "my `tä'ble", columns),
         "SELECT `id`, `na me``` FROM `side ``b`.`my ``tä'ble`"},
        {"rowid alias, no column takes it", DumpStatements::rowidAlias(columns), "rowid"},
        {"rowid alias, ASCII case ignored", DumpStatements::rowidAlias({"RowID", "_ROWID_"}), "oid"},
        {"rowid alias, all three taken", DumpStatements::rowidAlias({"oid", "rowid", "_rowid_"}), ""},
        {"first page by rowid", DumpStatements::rowsAfterRowid("", "t", columns, "_rowid_", std::nullopt, 1000),
         "SELECT _rowid_, `id`, `na me``` FROM `main`.`t` ORDER BY _rowid_ LIMIT 1000"},
        {"later page by rowid", DumpStatements::rowsAfterRowid("side `b", "t", columns, "oid", -7, 10),
         "SELECT oid, `id`, `na me``` FROM `side ``b`.`t` WHERE oid > -7 ORDER BY oid LIMIT 10"},
        {"page by position", DumpStatements::rowsAtOffset("side `b", "t", columns, 1000, 3000),
         "SELECT `id`, `na me``` FROM `side ``b`.`t` LIMIT 1000 OFFSET 3000"},
        {"foreign keys off", DumpStatements::foreignKeysOffLine(), "PRAGMA foreign_keys=OFF;"},
        {"begin", DumpStatements::beginLine(), "BEGIN TRANSACTION;"},
        {"commit", DumpStatements::commitLine(), "COMMIT;"},
        {"insert prefix names the table without its schema", DumpStatements::insertPrefix("my `tä'ble", columns),
         "INSERT INTO `my ``tä'ble` (`id`, `na me```) VALUES ("},
        {"sequence lines", DumpStatements::sequenceLines("my `tä'ble", "42").join('\n'),
         "DELETE FROM sqlite_sequence WHERE name = 'my `tä''ble';\n"
         "INSERT INTO sqlite_sequence (name, seq) VALUES ('my `tä''ble', 42);"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.sql, c.expected);
    }
}

// The source of a dump: an odd table in the oddly named schema, and a table of the same name in
// main that a read of the wrong schema would find instead.
class DumpStatementsEngine : public testing::Test {
protected:
    void SetUp() override
    {
        // Three inserts take the ids 1 to 3 and the delete removes 3, so two rows remain while the
        // AUTOINCREMENT counter stays at 3. That difference is what the sequence statements have
        // to carry over. The column g is generated, which table_xinfo reports and table_info
        // leaves out. The table in main has a single column z, so a read that strays there is
        // noticed at once.
        ASSERT_EQ(source.run(QStringLiteral(
                      "CREATE TABLE `side ``b`.`my ``tä'ble`(id INTEGER PRIMARY KEY AUTOINCREMENT, `na me` TEXT,"
                      " g AS (id * 2));"
                      "CREATE INDEX `side ``b`.`by name` ON `my ``tä'ble`(`na me`);"
                      "INSERT INTO `side ``b`.`my ``tä'ble`(`na me`) VALUES ('one'), ('it''s two'), (NULL);"
                      "DELETE FROM `side ``b`.`my ``tä'ble` WHERE id = 3;"
                      "CREATE VIRTUAL TABLE `side ``b`.docs USING fts5(body);"
                      "CREATE TABLE main.`my ``tä'ble`(z);"
                      "INSERT INTO main.`my ``tä'ble` VALUES ('main')")),
                  QString());
    }

    StatementEngine source;
    // The statements take the bare name and quote it themselves, while the SQL written out in
    // these tests needs the quoted form.
    const QString schema = StatementEngine::sideSchema;
    const QString table = QStringLiteral("my `tä'ble");
    // Only the columns an INSERT may give a value for; g is computed by the engine.
    const QStringList written = {QStringLiteral("id"), QStringLiteral("na me")};
};

TEST_F(DumpStatementsEngine, ReadsTheTableOfTheNamedSchema)
{
    // An empty column means the first one; reads without ORDER BY are compared in sorted order.
    struct Case {
        const char *label;
        QString sql;
        QString column;
        QStringList expected;
    };
    // Expected lists without ORDER BY are in sorted order, hence g, id, na me rather than the
    // table's own order. FTS5 keeps ordinary tables of its own beside docs, and the virtual table
    // query must not list them. The mixed-case name keeps its ä in lower case because NOCASE folds
    // ASCII letters only. A statement that fails shows up as the single value <error>, which tells
    // it apart from one without rows.
    const QList<Case> cases = {
        {"table xinfo", DumpStatements::tableXInfo(schema, table), "name", {"g", "id", "na me"}},
        {"table xinfo's hidden codes", DumpStatements::tableXInfo(schema, table), "hidden", {"0", "0", "2"}},
        {"table info", DumpStatements::tableInfo(schema, table), "name", {"id", "na me"}},
        {"main's table info", DumpStatements::tableInfo("", table), "name", {"z"}},
        {"probe reads no rows", DumpStatements::probeTable(schema, table), "id", {}},
        {"probe fails for a missing table", DumpStatements::probeTable(schema, "missing"), "", {"<error>"}},
        {"virtual tables", DumpStatements::virtualTableNames(schema), "name", {"docs"}},
        {"main has no virtual tables", DumpStatements::virtualTableNames(""), "name", {}},
        {"sequence table", DumpStatements::sequenceTable(schema), "name", {"sqlite_sequence"}},
        {"main has no sequence table", DumpStatements::sequenceTable(""), "name", {}},
        {"sequence value, ASCII case ignored", DumpStatements::sequenceValue(schema, "MY `tä'BLE"), "", {"3"}},
        {"index definitions", DumpStatements::indexDefinitions(schema, table), "sql",
         {"CREATE INDEX `by name` ON `my ``tä'ble`(`na me`)"}},
        {"main's table has no index", DumpStatements::indexDefinitions("", table), "sql", {}},
        {"rows", DumpStatements::rows(schema, table, written), "na me", {"it's two", "one"}},
        {"first page by rowid", DumpStatements::rowsAfterRowid(schema, table, written, "rowid", std::nullopt, 1), "",
         {"1"}},
        {"next page by rowid", DumpStatements::rowsAfterRowid(schema, table, written, "rowid", 1, 5), "na me",
         {"it's two"}},
        {"past the last page", DumpStatements::rowsAtOffset(schema, table, written, 5, 2), "id", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList values = c.column.isEmpty() ? source.column(c.sql) : source.columnNamed(c.sql, c.column);
        // SQL promises no order without ORDER BY. Where the statement has one, the values stay as
        // they came, so a wrong order fails.
        if (!c.sql.contains(QLatin1String("ORDER BY")))
            values.sort();
        EXPECT_EQ(values, c.expected);
    }

    // Which row a page by position starts with is the engine's choice; two pages of one row
    // hold both rows.
    const QStringList pages = source.column(DumpStatements::rowsAtOffset(schema, table, written, 1, 0))
                              + source.column(DumpStatements::rowsAtOffset(schema, table, written, 1, 1));
    // As sets, the two pages match in either order; a page that repeated a row would leave one id
    // out.
    EXPECT_EQ(QSet<QString>(pages.cbegin(), pages.cend()), (QSet<QString>{"1", "2"}));
}

TEST_F(DumpStatementsEngine, LinesRestoreTheTableInAnotherDatabase)
{
    // The order of the script counts: foreign_keys has no effect once a transaction is open, so
    // that line comes before BEGIN.
    QStringList script = {DumpStatements::foreignKeysOffLine(), DumpStatements::beginLine()};
    // SQLite stores the definition without the schema's name, so the same text creates the table
    // in main of the other database.
    script += source.column(
        QStringLiteral("SELECT sql || ';' FROM `side ``b`.sqlite_master WHERE name = 'my `tä''ble'"));
    // The prefix ends with an open VALUES parenthesis, which each row below closes.
    const QString prefix = DumpStatements::insertPrefix(table, written);
    // quote() turns each value into an SQL literal, so a row arrives as 1, 'one' and the
    // apostrophe in it's two is doubled. The rows statement serves as a subquery, which also shows
    // that its quoted column names can be selected from outside.
    const QStringList values = source.column(QStringLiteral("SELECT quote(`id`) || ', ' || quote(`na me`) FROM (")
                                             + DumpStatements::rows(schema, table, written) + QLatin1Char(')'));
    for (const QString &row : values)
        script.append(prefix + row + QStringLiteral(");"));
    const QStringList sequence = source.column(DumpStatements::sequenceValue(schema, table));
    ASSERT_EQ(sequence, QStringList{"3"});
    // Inserting the ids 1 and 2 leaves the new counter at 2. The first line deletes that entry and
    // the second writes 3; without the delete the table would have two entries, since
    // sqlite_sequence has no unique key.
    script += DumpStatements::sequenceLines(table, sequence.first());
    // The stored index text names its table without a schema and lacks the semicolon, which has to
    // be added before the next line of the script.
    for (const QString &index : source.column(DumpStatements::indexDefinitions(schema, table)))
        script.append(index + QLatin1Char(';'));
    script.append(DumpStatements::commitLine());

    StatementEngine restored;
    ASSERT_EQ(restored.run(script.join(QLatin1Char('\n'))), QString());
    // Autocommit is back on only if the script's COMMIT closed its BEGIN.
    EXPECT_TRUE(restored.isAutocommit());
    // The values 2 and 4 of g are computed anew from the ids. The ifnull keeps a missing text
    // visible, because joining with NULL would make the whole line NULL.
    EXPECT_EQ(restored.column(QStringLiteral("SELECT id || ' ' || ifnull(`na me`, '-') || ' ' || g FROM "
                                             "`my ``tä'ble` ORDER BY id")),
              (QStringList{"1 one 2", "2 it's two 4"}));
    // Exactly one entry is expected, so a counter added beside the old one would fail here.
    EXPECT_EQ(restored.column(QStringLiteral("SELECT name || ' ' || seq FROM sqlite_sequence")),
              QStringList{"my `tä'ble 3"});
    EXPECT_EQ(restored.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")),
              QStringList{"by name"});
    // The next row continues the counter instead of reusing the deleted row's number.
    ASSERT_EQ(restored.run(QStringLiteral("INSERT INTO `my ``tä'ble`(`na me`) VALUES ('four')")), QString());
    EXPECT_EQ(restored.column(QStringLiteral("SELECT max(id) FROM `my ``tä'ble`")), QStringList{"4"});
}

} // namespace
