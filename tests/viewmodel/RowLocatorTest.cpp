/*
 * Checks how a grid row, known only by its shown texts, becomes SQL conditions, and how an UPDATE
 * or DELETE guarded by those conditions behaves. The first tests call static helpers with tables
 * of inputs and expected SQL, so they need no database. The later ones build a SQLite file before
 * each test, send a write through the service, then compare the outcome, the statement as run and
 * the rows read back. Cases inside one such test share that file, so a later case sees what an
 * earlier one changed and their order matters.
 */
#include "database/DBError.h"
#include "database/DatabaseService.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/RowLocator.h"

#include <gtest/gtest.h>

namespace {

// Nullability is passed on as the text YES or NO, which is what the literal rules read to choose
// between NULL and a quoted text. Fields not set here keep their defaults.
ColumnInfo column(const QString &field, const QString &type, bool nullable = true)
{
    ColumnInfo info;
    info.field = field;
    info.type = type;
    info.null = nullable ? QStringLiteral("YES") : QStringLiteral("NO");
    return info;
}

// The initializer is positional, so it depends on the member order of IndexInfo. The unique and
// primary flags are independent arguments: a primary key in these tests passes true for both.
IndexInfo index(const QString &name, const QStringList &columns, bool unique, bool primary = false)
{
    return {name, name, columns, unique, QStringLiteral("INDEX"), primary};
}

const SidebarItem people{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table};

// ---- Names and literals ----

TEST(RowLocatorLiterals, WriteTextsAsQuotedLiteralsAndOnlyExactNullAsNull)
{
    struct Case {
        QString text;
        QString literal;
    };
    // NULL counts only in capitals; any other text is quoted with its single quotes doubled. Two
    // quotes therefore become six: each is doubled to make four, plus the outer pair. Backslashes
    // stay single because SQLite gives them no special meaning inside a string literal.
    const Case cases[] = {
        {"NULL", "NULL"},
        {"null", "'null'"},
        {"", "''"},
        {"5", "'5'"},
        {"it's C:\\dir\\", "'it''s C:\\dir\\'"},
        {"''", "''''''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RowLocator::sqlValueLiteral(c.text), c.literal);
        // The view model offers the same helper under its own name, and both entry points must
        // give the same SQL.
        EXPECT_EQ(AppViewModel::sqlValueLiteral(c.text), c.literal);
    }
    // A backtick inside a name is doubled, so the name cannot end its own quoting early. Database
    // and table are quoted separately, which leaves the dot between them as a real separator.
    EXPECT_EQ(RowLocator::quotedIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    EXPECT_EQ(RowLocator::tableReference({QStringLiteral("main"), QStringLiteral("t`1"), SidebarItem::Kind::table}),
              QStringLiteral("`main`.`t``1`"));
}

// Which literal each edit path writes, per column kind: the update literal treats a blank as
// empty, the insert literal only a text without characters; a null the validator accepted on a
// nullable column that does not hold text is NULL in both, never the word 'null'.
TEST(RowLocatorLiterals, UpdateAndInsertLiteralsPerColumnKind)
{
    const ColumnInfo nullableInt = column(QStringLiteral("n"), QStringLiteral("INTEGER"));
    const ColumnInfo requiredInt = column(QStringLiteral("n"), QStringLiteral("INTEGER"), false);
    const ColumnInfo nullableText = column(QStringLiteral("t"), QStringLiteral("varchar(20)"));
    const ColumnInfo requiredText = column(QStringLiteral("t"), QStringLiteral("TEXT"), false);
    const ColumnInfo nullableDate = column(QStringLiteral("d"), QStringLiteral("date"));

    struct Case {
        const char *name;
        ColumnInfo column;
        QString value;
        QString update;
        QString insert;
    };
    // Two spaces show the difference between the paths: on a nullable text column an update writes
    // NULL while an insert keeps the spaces. On a required column both keep them. The exact text
    // NULL becomes NULL even on a required column, while the lower-case word does so only on a
    // nullable column that does not hold text.
    const Case cases[] = {
        {"empty, nullable", nullableInt, "", "NULL", "NULL"},
        {"spaces, nullable", nullableText, "  ", "NULL", "'  '"},
        {"spaces, not null", requiredText, "  ", "'  '", "'  '"},
        {"empty, not null", requiredText, "", "''", "''"},
        {"exact NULL, not null", requiredText, "NULL", "NULL", "NULL"},
        {"typed null, nullable integer", nullableInt, "null", "NULL", "NULL"},
        {"typed null with spaces, nullable date", nullableDate, " Null ", "NULL", "NULL"},
        {"typed null, nullable text keeps the word", nullableText, "null", "'null'", "'null'"},
        {"typed null, not null integer", requiredInt, "null", "'null'", "'null'"},
        {"plain value", nullableInt, "42", "'42'", "'42'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLocator::updateLiteral(c.value, c.column), c.update);
        EXPECT_EQ(RowLocator::insertLiteral(c.value, c.column), c.insert);
        // The yes/no answer must agree with the literal really written, so the expected value is
        // derived from the update literal instead of being listed a second time.
        EXPECT_EQ(RowLocator::updateWritesNull(c.value, c.column), c.update == QLatin1String("NULL"));
    }
    // The column-aware literal of the design itself has no typed-null rule.
    EXPECT_EQ(RowLocator::sqlValueLiteral(QStringLiteral("null"), nullableInt), QStringLiteral("'null'"));
    // An empty value on a nullable column is NULL once the column is known. Without column
    // information the same helper writes an empty quoted text, as the first test shows.
    EXPECT_EQ(AppViewModel::sqlValueLiteral(QString(), nullableInt), QStringLiteral("NULL"));
}

// ---- Conditions ----

// A numeric cell is compared with the text and the number, so a column without affinity finds
// a stored number too; only a text the grid would show for that very number counts.
TEST(RowLocatorConditions, NumericCellsMatchTheTextAndTheNumber)
{
    struct Case {
        QString text;
        std::optional<QString> literal;
    };
    // A text counts as a number only in the spelling SQLite's values are shown in. So 2.5 passes
    // but 1.50 does not, and 1e+16 passes but 1e16 does not. 9223372036854775807 is the largest
    // 64-bit integer; one more no longer fits and is refused. Infinity has no literal in SQL, so
    // it is written as 9e999, which overflows to infinity when SQLite reads it.
    const Case cases[] = {
        {"1", "1"},
        {"-42", "-42"},
        {"9223372036854775807", "9223372036854775807"},
        {"2.5", "2.5"},
        {"1.0", "1.0"},
        {"-0.0", "-0.0"},
        {"1e+16", "1e+16"},
        {"1.5e-07", "1.5e-07"},
        {"inf", "9e999"},
        {"01", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1.50", std::nullopt},
        {"1e16", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"NULL", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RowLocator::numericLiteral(c.text), c.literal);
        // Builds the expected condition from the expected number: 2.5 gives an IN list holding
        // '2.5' and 2.5, while 01 gives a plain comparison with '01'.
        const QString condition = c.literal ? "`k` IN (" + RowLocator::sqlValueLiteral(c.text) + ", " + *c.literal + ")"
                                            : "`k` = " + RowLocator::sqlValueLiteral(c.text);
        // NULL is left out here because a key with a NULL cell is not usable and yields no
        // conditions at all. The comparison over all columns below does accept it, as IS NULL.
        if (c.text != QLatin1String("NULL")) {
            EXPECT_EQ(RowLocator::rowLocatorConditions({"k"}, {c.text}, {index("PRIMARY", {"k"}, true, true)}),
                      QStringList{condition});
        }
        // The column is declared without a type, the case where SQLite converts neither side and
        // the text '1' would not equal a stored integer 1.
        EXPECT_EQ(RowLocator::rowLocatorConditionsUsingAllColumns({"k"}, {c.text}, {column("k", "")}),
                  QStringList{c.text == QLatin1String("NULL") ? QStringLiteral("`k` IS NULL") : condition});
    }
}

TEST(RowLocatorConditions, UseTheFirstUsableKeyInDisplayOrder)
{
    const QStringList columns{"a", "b", "c", "d"};
    // The list is not in order of preference: the primary key stands second and still wins. The
    // index without columns must never be chosen, since it would give no conditions and so would
    // not narrow the write to a row.
    const QList<IndexInfo> keys{
        index("z_unique_c", {"c"}, true),
        index("PRIMARY", {"a", "b"}, true, true),
        index("a_unique_cd", {"c", "d"}, true),
        index("plain_d", {"d"}, false),
        index("empty", {}, true),
    };

    struct Case {
        const char *name;
        QStringList columns;
        QStringList row;
        QList<IndexInfo> indexes;
        std::optional<QStringList> conditions;
    };
    // A NULL part rules a key out because SQLite lets a unique index hold several NULLs, so the
    // key would not name one row. With b shown as NULL the primary key falls away and the
    // one-column index on c is used. In the case with the shown column C, the key column c counts
    // as not shown: the names are matched with regard to case.
    const QList<Case> cases{
        {"primary key first", columns, {"1", "2", "3", "4"}, keys, QStringList{"`a` IN ('1', 1)", "`b` IN ('2', 2)"}},
        {"primary key with a NULL part gives way to the unique index", columns, {"1", "NULL", "3", "4"}, keys,
         QStringList{"`c` IN ('3', 3)"}},
        {"fewer columns before more", columns, {"NULL", "2", "3", "4"}, keys, QStringList{"`c` IN ('3', 3)"}},
        {"the text 'null' is a value", columns, {"null", "2", "3", "4"}, keys, QStringList{"`a` = 'null'", "`b` IN ('2', 2)"}},
        {"a key column not shown passes the index over", {"a", "b", "C"}, {"1", "NULL", "3"}, keys, std::nullopt},
        {"a row too short passes the index over", columns, {"1"}, keys, std::nullopt},
        {"plain indexes do not count", columns, {"1", "2", "3", "4"}, {index("plain_d", {"d"}, false)}, std::nullopt},
        {"no indexes", columns, {"1", "2", "3", "4"}, {}, std::nullopt},
        {"no shown columns", {}, {}, keys, std::nullopt},
        {"value quoted", {"id"}, {"it's"}, {index("PRIMARY", {"id"}, true, true)}, QStringList{"`id` = 'it''s'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLocator::rowLocatorConditions(c.columns, c.row, c.indexes), c.conditions);
        EXPECT_EQ(AppViewModel::rowLocatorConditions(c.columns, c.row, c.indexes), c.conditions);
    }
}

TEST(RowLocatorConditions, AllColumnsSkipBinaryColumnsAndCompareNullWithIsNull)
{
    const QList<ColumnInfo> structure{column("id", "INTEGER"), column("data", "BLOB"), column("note", "TEXT"),
                                      column("raw", "varbinary(8)"), column("NOTE", "INTEGER")};
    struct Case {
        const char *name;
        QStringList columns;
        QStringList row;
        std::optional<QStringList> conditions;
    };
    // A binary cell shows a placeholder such as <BLOB 3 bytes>, which is not the stored value, so
    // comparing with it would miss the row. If skipping leaves no condition, the result is nullopt
    // and not an empty list, so a caller cannot mistake it for a usable location.
    const QList<Case> cases{
        {"blob skipped, NULL as IS NULL", {"id", "data", "note"}, {"7", "<BLOB 3 bytes>", "NULL"},
         QStringList{"`id` IN ('7', 7)", "`note` IS NULL"}},
        {"columns the structure lacks are kept", {"extra", "raw"}, {"x", "y"}, QStringList{"`extra` = 'x'"}},
        {"missing cells are skipped", {"id", "note"}, {"7"}, QStringList{"`id` IN ('7', 7)"}},
        {"only binary columns", {"data", "raw"}, {"a", "b"}, std::nullopt},
        {"nothing shown", {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLocator::rowLocatorConditionsUsingAllColumns(c.columns, c.row, structure), c.conditions);
    }
}

TEST(RowLocatorConditions, LocationTellsWholeRowCoverageAndWidensNullCells)
{
    // A Location holds the conditions, a wider set used when a cell is shown as NULL, and a flag
    // telling that the conditions cover every column of the table. The flag decides later whether
    // several matches may be treated as duplicates.
    const QList<ColumnInfo> plain{column("a", "TEXT"), column("b", "INTEGER")};
    const QList<ColumnInfo> withBlob{column("a", "TEXT"), column("b", "INTEGER"), column("data", "BLOB")};
    // The key covers only column a. When that cell is shown as NULL the key is unusable, and
    // passing nullopt for the structure then leaves nothing to locate the row by.
    const QList<IndexInfo> primary{index("PRIMARY", {"a"}, true, true)};

    // By key: no widening and no duplicate allowance.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"x", "NULL"}, primary, plain),
              (RowLocator::Location{{"`a` = 'x'"}, {}, false}));
    // The fallback is only taken when asked for.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"NULL", "1"}, primary, std::nullopt), std::nullopt);

    // The grid shows a real NULL and the text 'NULL' alike. The wider set accepts both for that
    // cell and repeats the other conditions unchanged, so a count over it finds each row the user
    // could have meant.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"NULL", "1"}, {}, plain),
              (RowLocator::Location{{"`a` IS NULL", "`b` IN ('1', 1)"}, {"(`a` IS NULL OR `a` = 'NULL')", "`b` IN ('1', 1)"}, true}));
    // With no NULL cell there is nothing to widen, so the second list stays empty and the first
    // one is used as it stands.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"x", "1"}, {}, plain),
              (RowLocator::Location{{"`a` = 'x'", "`b` IN ('1', 1)"}, {}, true}));
    // A skipped blob or an unshown column means rows may differ where the user cannot see.
    EXPECT_FALSE(RowLocator::locateRow({"a", "b", "data"}, {"x", "1", "<BLOB 1 bytes>"}, {}, withBlob)->coversWholeRow);
    EXPECT_FALSE(RowLocator::locateRow({"a"}, {"x"}, {}, plain)->coversWholeRow);
}

// ---- Statement forms ----

TEST(RowLocatorStatements, BuildEachLimitForm)
{
    // Callers pass the statement without a WHERE; the helper joins the conditions with AND and
    // adds the row limit.
    const QString update = QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo'");
    const QStringList conditions{"`id` IN ('1', 1)", "`x` IS NULL"};
    EXPECT_EQ(RowLocator::singleRowStatement(update, people, conditions, RowLocator::LimitForm::limitClause),
              QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo' WHERE `id` IN ('1', 1) AND `x` IS NULL LIMIT 1"));
    // UPDATE and DELETE accept LIMIT only in SQLite builds compiled with that option. A SELECT
    // always accepts it, so the subquery picks one rowid and the outer statement touches just that
    // row.
    EXPECT_EQ(RowLocator::singleRowStatement(update, people, conditions, RowLocator::LimitForm::rowidSubquery),
              QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo' WHERE rowid IN (SELECT rowid FROM "
                             "`main`.`people` WHERE `id` IN ('1', 1) AND `x` IS NULL LIMIT 1)"));
    EXPECT_EQ(RowLocator::singleRowStatement(QStringLiteral("DELETE FROM `main`.`people`"), people, conditions,
                                             RowLocator::LimitForm::rowidSubquery, QStringLiteral("_rowid_")),
              QStringLiteral("DELETE FROM `main`.`people` WHERE _rowid_ IN (SELECT _rowid_ FROM `main`.`people` "
                             "WHERE `id` IN ('1', 1) AND `x` IS NULL LIMIT 1)"));
    // Without a limit nothing but the conditions holds the write to one row, so this form suits
    // only conditions that match a single row.
    EXPECT_EQ(RowLocator::singleRowStatement(update, people, conditions, RowLocator::LimitForm::none),
              QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo' WHERE `id` IN ('1', 1) AND `x` IS NULL"));
    // The count has the same WHERE but no limit, because it has to reveal that more than one row
    // matches.
    EXPECT_EQ(RowLocator::countStatement(people, conditions),
              QStringLiteral("SELECT COUNT(*) FROM `main`.`people` WHERE `id` IN ('1', 1) AND `x` IS NULL"));

    // SQLite offers three names for the hidden row number, and a real column with one of those
    // names hides it, whatever the letter case. The first free name is taken; when all three are
    // used by columns there is none, and the subquery form is not possible.
    EXPECT_EQ(RowLocator::rowidName({"id", "name"}), QStringLiteral("rowid"));
    EXPECT_EQ(RowLocator::rowidName({"ROWID", "name"}), QStringLiteral("_rowid_"));
    EXPECT_EQ(RowLocator::rowidName({"rowid", "_ROWID_"}), QStringLiteral("oid"));
    EXPECT_EQ(RowLocator::rowidName({"rowid", "_rowid_", "Oid"}), std::nullopt);
}

// ---- The guarded write on a real file ----

class SingleRowWriteTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("rows.sqlite"));
        // Each table sets up one situation. The rows in blobs differ only in the binary column.
        // keyed has no rowid, and shadow has a column that hides it. The key columns of loosekey
        // and clash have no type, so the integer 1 and the text '1' are different values and can
        // coexist in a unique key. The trigger on guarded uses RAISE(IGNORE), which drops the
        // delete without raising an error.
        SqliteFile::run(file, QStringLiteral(
                                  "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT);"
                                  "INSERT INTO people VALUES (1, 'Ada'), (2, 'Bo');"
                                  "CREATE TABLE twins(a TEXT, b INTEGER);"
                                  "INSERT INTO twins VALUES ('x', 1), ('x', 1), ('y', 2);"
                                  "CREATE TABLE blobs(a TEXT, data BLOB);"
                                  "INSERT INTO blobs VALUES ('x', X'01'), ('x', X'02');"
                                  "CREATE TABLE nulls(a INTEGER, b TEXT);"
                                  "INSERT INTO nulls VALUES (1, 'NULL'), (1, NULL);"
                                  "CREATE TABLE words(a INTEGER, b TEXT);"
                                  "INSERT INTO words VALUES (1, 'NULL'), (2, NULL);"
                                  "CREATE TABLE keyed(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;"
                                  "INSERT INTO keyed VALUES ('a', '1'), ('b', '2');"
                                  "CREATE TABLE shadow(rowid TEXT, v TEXT);"
                                  "INSERT INTO shadow VALUES ('r', 'same'), ('r', 'same');"
                                  "CREATE TABLE loosekey(k PRIMARY KEY, v TEXT);"
                                  "INSERT INTO loosekey VALUES (1, 'int'), (2.5, 'real'), ('07', 'padded');"
                                  "CREATE TABLE clash(k PRIMARY KEY, v TEXT);"
                                  "INSERT INTO clash VALUES (1, 'int'), ('1', 'text');"
                                  "CREATE TABLE lookalikes(a, b TEXT COLLATE NOCASE);"
                                  "INSERT INTO lookalikes VALUES (1, 'x'), ('1', 'x'), (2, 'A'), (2, 'a'), (3, 'y'),"
                                  " (3, 'y');"
                                  "CREATE TABLE guarded(id INTEGER PRIMARY KEY);"
                                  "INSERT INTO guarded VALUES (1);"
                                  "CREATE TRIGGER keep BEFORE DELETE ON guarded BEGIN SELECT RAISE(IGNORE); END;"));
    }

    // Opening is left to each test and not done in SetUp, because one test needs the service
    // closed first and then opened read-only.
    void open(bool readOnly = false) { await(service.open(file, readOnly)); }

    // Passing nullopt for limitSupported makes the write ask the engine itself; true or false is
    // taken as given.
    RowLocator::SingleRowOutcome run(const QString &table, const QString &statement, const RowLocator::Location &location,
                                     std::optional<bool> limitSupported)
    {
        RowLocator::SingleRowWrite write;
        write.item = {QStringLiteral("main"), table, SidebarItem::Kind::table};
        write.statement = statement;
        write.location = location;
        write.limitSupported = limitSupported;
        // The closure keeps its own copy of the write, so it does not depend on this function's
        // local variable.
        return await(service.submit([this, write] { return RowLocator::runSingleRowWrite(service, write); }));
    }

    // Reads the file by its path and not through the service under test, so a check shows what
    // really reached the file. A stored NULL comes back as <null>, which keeps it apart from the
    // text NULL.
    QList<QStringList> rows(const QString &sql) const { return SqliteFile::rows(file, sql); }

    // Runs the write on an engine said to lack UPDATE/DELETE LIMIT and checks how it ended,
    // the statement as run (empty when none ran) and what `check` reads afterwards.
    void expectWrite(const QString &table, const QString &statement, const RowLocator::Location &location,
                     RowLocator::SingleRowOutcome::Status status, qint64 matching, const QString &sql,
                     const QString &check, const QList<QStringList> &after)
    {
        // Passing false fixes the statement form, so the expected SQL does not vary with how the
        // local SQLite was built.
        const RowLocator::SingleRowOutcome outcome = run(table, statement, location, false);
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.matchingRows, matching);
        EXPECT_EQ(outcome.sql, sql);
        // Finding no row or too many is reported by the status alone; the error stays unset in
        // those cases.
        EXPECT_EQ(outcome.result.error, std::nullopt);
        EXPECT_EQ(rows(check), after);
    }

    QString file;
    DatabaseService service;
};

TEST_F(SingleRowWriteTest, RunsOnlyWhenTheRowIsUniqueOrAWholeRowDuplicate)
{
    open();
    using Status = RowLocator::SingleRowOutcome::Status;
    struct Case {
        const char *name;
        QString table;
        QString statement;
        RowLocator::Location location;
        Status status;
        qint64 matching;
        QString sql; // as run with the engine told it has no UPDATE/DELETE LIMIT
        QString check;
        QList<QStringList> after;
    };
    // One match runs, none gives notFound, and two run only if they are whole-row duplicates. In
    // nulls the strict conditions match one row but the wider ones match two, so the write is
    // refused although every column is covered. In words the strict conditions match nothing; the
    // wider ones find the text 'NULL', and the statement runs with them. The guarded delete
    // matches one row and is sent, yet changes nothing, so it also ends as notFound while keeping
    // its count and SQL.
    const QList<Case> cases{
        {"key match", "people", "UPDATE `main`.`people` SET `name` = 'Al'", {{"`id` IN ('1', 1)"}, {}, false}, Status::ran, 1,
         "UPDATE `main`.`people` SET `name` = 'Al' WHERE rowid IN (SELECT rowid FROM `main`.`people` WHERE `id` IN ('1', 1) "
         "LIMIT 1)",
         "SELECT id, name FROM people ORDER BY id", {{"1", "Al"}, {"2", "Bo"}}},
        {"no row matches", "people", "DELETE FROM `main`.`people`", {{"`id` IN ('9', 9)"}, {}, false}, Status::notFound, 0,
         "", "SELECT id FROM people ORDER BY id", {{"1"}, {"2"}}},
        {"whole-row duplicates: one goes", "twins", "DELETE FROM `main`.`twins`",
         {{"`a` = 'x'", "`b` IN ('1', 1)"}, {}, true}, Status::ran, 2,
         "DELETE FROM `main`.`twins` WHERE rowid IN (SELECT rowid FROM `main`.`twins` WHERE `a` = 'x' AND `b` IN ('1', 1) "
         "LIMIT 1)",
         "SELECT a, b FROM twins ORDER BY a", {{"x", "1"}, {"y", "2"}}},
        {"rows differing in a hidden blob", "blobs", "DELETE FROM `main`.`blobs`", {{"`a` = 'x'"}, {}, false},
         Status::ambiguous, 2, "", "SELECT count(*) FROM blobs", {{"2"}}},
        {"the text 'NULL' beside a real NULL", "nulls", "UPDATE `main`.`nulls` SET `a` = '5'",
         {{"`a` IN ('1', 1)", "`b` IS NULL"}, {"`a` IN ('1', 1)", "(`b` IS NULL OR `b` = 'NULL')"}, true}, Status::ambiguous, 2, "",
         "SELECT a FROM nulls", {{"1"}, {"1"}}},
        {"only the text 'NULL' reads so: the wider conditions name the row", "words",
         "UPDATE `main`.`words` SET `a` = '5'",
         {{"`a` IN ('1', 1)", "`b` IS NULL"}, {"`a` IN ('1', 1)", "(`b` IS NULL OR `b` = 'NULL')"}, true}, Status::ran, 1,
         "UPDATE `main`.`words` SET `a` = '5' WHERE rowid IN (SELECT rowid FROM `main`.`words` WHERE `a` IN ('1', 1) AND "
         "(`b` IS NULL OR `b` = 'NULL') LIMIT 1)",
         "SELECT a, b FROM words ORDER BY rowid", {{"5", "NULL"}, {"2", "<null>"}}},
        {"without rowid: the key keeps it to one row", "keyed", "UPDATE `main`.`keyed` SET `v` = 'z'",
         {{"`k` = 'a'"}, {}, false}, Status::ran, 1, "UPDATE `main`.`keyed` SET `v` = 'z' WHERE `k` = 'a'",
         "SELECT k, v FROM keyed ORDER BY k", {{"a", "z"}, {"b", "2"}}},
        {"a column called rowid", "shadow", "DELETE FROM `main`.`shadow`",
         {{"`rowid` = 'r'", "`v` = 'same'"}, {}, true}, Status::ran, 2,
         "DELETE FROM `main`.`shadow` WHERE _rowid_ IN (SELECT _rowid_ FROM `main`.`shadow` WHERE `rowid` = 'r' AND "
         "`v` = 'same' LIMIT 1)",
         "SELECT count(*) FROM shadow", {{"1"}}},
        {"a trigger that keeps the row: nothing changed", "guarded", "DELETE FROM `main`.`guarded`",
         {{"`id` IN ('1', 1)"}, {}, false}, Status::notFound, 1,
         "DELETE FROM `main`.`guarded` WHERE rowid IN (SELECT rowid FROM `main`.`guarded` WHERE `id` IN ('1', 1) LIMIT 1)",
         "SELECT id FROM guarded", {{"1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectWrite(c.table, c.statement, c.location, c.status, c.matching, c.sql, c.check, c.after);
    }
}

// The row is located from its shown texts as the editors do, with the table's own metadata.
// Rows that only read alike (the integer 1 and the text '1'; 'A' and 'a' under NOCASE) are
// not duplicates, so writing to one of them is refused; true duplicates still lose just one.
TEST_F(SingleRowWriteTest, ShownNumbersFindStoredNumbersButNotLookalikes)
{
    open();
    using Status = RowLocator::SingleRowOutcome::Status;
    struct Case {
        const char *name;
        QString table;
        QStringList row; // as shown, in table column order
        QString statement;
        Status status;
        qint64 matching;
        QString sql;
        QString check;
        QList<QStringList> after;
    };
    // With the text alone, '1' would not find the integer in loosekey; the added number does, and
    // typeof confirms the key is still an integer. 07 is not how a number is shown, so it is
    // compared as text only. In clash the same pair of values matches both keys, so even a key
    // lookup can be ambiguous. lookalikes has no index, so its rows are found by all columns: 2
    // and 'A' also match 'a', because the column's collation ignores case.
    const QList<Case> cases{
        {"an integer in an untyped key", "loosekey", {"1", "int"}, "UPDATE `main`.`loosekey` SET `v` = 'one'",
         Status::ran, 1,
         "UPDATE `main`.`loosekey` SET `v` = 'one' WHERE rowid IN (SELECT rowid FROM `main`.`loosekey` WHERE "
         "`k` IN ('1', 1) LIMIT 1)",
         "SELECT typeof(k), v FROM loosekey ORDER BY rowid", {{"integer", "one"}, {"real", "real"}, {"text", "padded"}}},
        {"a real in an untyped key", "loosekey", {"2.5", "real"}, "DELETE FROM `main`.`loosekey`", Status::ran, 1,
         "DELETE FROM `main`.`loosekey` WHERE rowid IN (SELECT rowid FROM `main`.`loosekey` WHERE `k` IN ('2.5', 2.5) "
         "LIMIT 1)",
         "SELECT v FROM loosekey ORDER BY rowid", {{"one"}, {"padded"}}},
        {"digits that are no number's text", "loosekey", {"07", "padded"}, "DELETE FROM `main`.`loosekey`",
         Status::ran, 1,
         "DELETE FROM `main`.`loosekey` WHERE rowid IN (SELECT rowid FROM `main`.`loosekey` WHERE `k` = '07' LIMIT 1)",
         "SELECT v FROM loosekey ORDER BY rowid", {{"one"}}},
        {"the integer 1 beside the text '1' in a key", "clash", {"1", "int"}, "UPDATE `main`.`clash` SET `v` = 'z'",
         Status::ambiguous, 2, "", "SELECT typeof(k), v FROM clash ORDER BY rowid",
         {{"integer", "int"}, {"text", "text"}}},
        {"the integer 1 beside the text '1' in whole rows", "lookalikes", {"1", "x"},
         "DELETE FROM `main`.`lookalikes`", Status::ambiguous, 2, "", "SELECT count(*) FROM lookalikes", {{"6"}}},
        {"letter case under NOCASE", "lookalikes", {"2", "A"}, "DELETE FROM `main`.`lookalikes`", Status::ambiguous, 2,
         "", "SELECT count(*) FROM lookalikes", {{"6"}}},
        {"true duplicates", "lookalikes", {"3", "y"}, "DELETE FROM `main`.`lookalikes`", Status::ran, 2,
         "DELETE FROM `main`.`lookalikes` WHERE rowid IN (SELECT rowid FROM `main`.`lookalikes` WHERE `a` IN ('3', 3) "
         "AND `b` = 'y' LIMIT 1)",
         "SELECT a, b FROM lookalikes WHERE a = 3", {{"3", "y"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Columns and indexes are read anew for each case, so the key or whole-row choice comes
        // from the real table and is not written into the case.
        const QList<ColumnInfo> structure = await(service.columns(c.table, QStringLiteral("main")));
        const std::optional<RowLocator::Location> location = RowLocator::locateRow(
            fieldNames(structure), c.row, await(service.indexes(c.table, QStringLiteral("main"))), structure);
        // Stops the test before the dereference below if no location was found; the remaining
        // cases are then not run.
        ASSERT_TRUE(location);
        expectWrite(c.table, c.statement, *location, c.status, c.matching, c.sql, c.check, c.after);
    }
}

TEST_F(SingleRowWriteTest, AsksTheEngineOnceUnlessToldAndUsesItsLimitClause)
{
    open();
    // The answer depends on how SQLite was built, so the test takes it from the engine and
    // compares against it instead of assuming a value.
    const bool engineHasLimit = await(service.submit([this] { return RowLocator::supportsUpdateDeleteLimit(service); }));

    const RowLocator::SingleRowOutcome asked = run(QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"),
                                                   {{"`id` IN ('2', 2)"}, {}, false}, std::nullopt);
    // The outcome hands back what was learned, so a caller can pass it to the next write and spare
    // the engine the question.
    EXPECT_EQ(asked.limitSupported, engineHasLimit);
    EXPECT_EQ(asked.status, RowLocator::SingleRowOutcome::Status::ran);
    // The subquery form ends with a bracket after LIMIT 1, so this ending is found only when the
    // engine's own clause was used.
    EXPECT_EQ(asked.sql.endsWith(QLatin1String(" LIMIT 1")), engineHasLimit);
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM people")), (QList<QStringList>{{"1"}}));

    // An engine without the clause would reject the statement as a syntax error, so being told
    // true can only be tried where it holds.
    if (engineHasLimit) {
        const RowLocator::SingleRowOutcome told = run(QStringLiteral("twins"), QStringLiteral("DELETE FROM `main`.`twins`"),
                                                      {{"`a` = 'x'", "`b` IN ('1', 1)"}, {}, true}, true);
        EXPECT_EQ(told.sql, QStringLiteral("DELETE FROM `main`.`twins` WHERE `a` = 'x' AND `b` IN ('1', 1) LIMIT 1"));
        // Two rows match but just one is deleted, which leaves two of the three rows in twins.
        EXPECT_EQ(told.result.affectedRows, 1);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM twins")), (QList<QStringList>{{"2"}}));
    }
}

TEST_F(SingleRowWriteTest, ReportsFailuresOfTheCountAndTheStatement)
{
    open();
    // The unknown column already makes the count fail. The write is never sent, which is why the
    // recorded SQL stays empty.
    const RowLocator::SingleRowOutcome badColumn = run(
        QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"), {{"`ghost` IN ('1', 1)"}, {}, false}, false);
    ASSERT_TRUE(badColumn.result.error);
    EXPECT_TRUE(badColumn.result.error->contains(QLatin1String("ghost"))) << badColumn.result.error->toStdString();
    EXPECT_TRUE(badColumn.sql.isEmpty());

    // Here the count succeeds with one row, and the failure comes from the statement itself: id 2
    // already belongs to another row, so SQLite reports a broken UNIQUE constraint.
    const RowLocator::SingleRowOutcome badValue
        = run(QStringLiteral("people"), QStringLiteral("UPDATE `main`.`people` SET `id` = '2'"),
              {{"`id` IN ('1', 1)"}, {}, false}, false);
    ASSERT_TRUE(badValue.result.error);
    EXPECT_TRUE(badValue.result.error->contains(QLatin1String("UNIQUE"))) << badValue.result.error->toStdString();
}

TEST_F(SingleRowWriteTest, ReadOnlyFilesRefuseWithoutCountingAndClosedOnesThrow)
{
    // The service has not been opened yet in this test. That case throws, unlike the failures
    // above, which come back inside the outcome.
    EXPECT_THROW_DESCRIPTION(run(QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"),
                                 {{"`id` IN ('1', 1)"}, {}, false}, false),
                             DBError, "Not connected to a SQLite database.");

    open(/*readOnly=*/true);
    const RowLocator::SingleRowOutcome outcome = run(
        QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"), {{"`id` IN ('1', 1)"}, {}, false}, std::nullopt);
    EXPECT_EQ(outcome.result.error, DatabaseService::readOnlyWriteMessage);
    // The value is still unset, so the refusal came before the engine was asked about its LIMIT
    // support.
    EXPECT_EQ(outcome.limitSupported, std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"2"}}));
}

} // namespace
