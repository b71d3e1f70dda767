/*
 * Drives GuardedRowWrite against small SQLite tables and checks when one UPDATE or DELETE may run,
 * must be refused, or finds nothing. A test opens the scratch file through the service, submits a
 * write made of a statement and a row location, and gets back an outcome with the status, the
 * match count and the SQL as run. The file is then read again by its path to see what really
 * changed. Tables are set up before the service opens the file, so a test that skips open() works
 * on a closed service. Cases inside one test share the file and build on each other's changes.
 */
#include "database/DBError.h"
#include "database/DatabaseService.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/GuardedRowWrite.h"

#include <gtest/gtest.h>

namespace {

// ---- The guarded write on a real file ----

class SingleRowWriteTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("rows.sqlite"));
        // Each table poses one difficulty in picking out a row. The two 'x' rows of twins are
        // equal throughout, while those of blobs differ only in the BLOB. keyed has no rowid at
        // all, and the column of that name in shadow hides the built-in one. The untyped keys of
        // loosekey and clash keep the storage class they are given, so integer 1 and text '1' can
        // sit side by side. The trigger on guarded drops a DELETE without raising an error.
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

    void open(bool readOnly = false) { await(service.open(file, readOnly)); }

    // Packs the arguments into a SingleRowWrite and runs it as a job on the service, waiting for
    // the outcome. Failures of the SQL come back inside the outcome, but a closed service makes
    // this call throw DBError.
    RowLocator::SingleRowOutcome run(const QString &table, const QString &statement, const RowLocator::Location &location,
                                     std::optional<bool> limitSupported)
    {
        RowLocator::SingleRowWrite write;
        write.item = {QStringLiteral("main"), table, SidebarItem::Kind::table};
        write.statement = statement;
        write.location = location;
        // The three states choose the form of the SQL: true puts LIMIT 1 straight on the
        // statement, false picks the row through a rowid subquery, and std::nullopt leaves the
        // write to ask the engine.
        write.limitSupported = limitSupported;
        return await(service.submitJob([write](DatabaseJob &job) { return GuardedRowWrite::runSingleRowWrite(job, write); }));
    }

    // Reads by file path instead of through the service, so a check doesn't depend on the code
    // under test.
    QList<QStringList> rows(const QString &sql) const { return SqliteFile::rows(file, sql); }

    // Runs the write on an engine said to lack UPDATE/DELETE LIMIT and checks how it ended,
    // the statement as run (empty when none ran) and what `check` reads afterwards.
    void expectWrite(const QString &table, const QString &statement, const RowLocator::Location &location,
                     RowLocator::SingleRowOutcome::Status status, qint64 matching, const QString &sql,
                     const QString &check, const QList<QStringList> &after)
    {
        const RowLocator::SingleRowOutcome outcome = run(table, statement, location, false);
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.matchingRows, matching);
        EXPECT_EQ(outcome.sql, sql);
        // Finding no row or too many is an outcome, not an error, so this holds for the refused
        // cases as well.
        EXPECT_EQ(outcome.result.error, std::nullopt);
        EXPECT_EQ(rows(check), after);
    }

    QString file;
    DatabaseService service;
};

// One match always suffices; several matches are accepted only if the location says its conditions
// cover the whole row. Both twins rows match and the flag is true, so one of them is deleted and
// ('x', 1) remains once. The two blobs rows also match, but the flag is false because the BLOB
// isn't compared, so nothing runs and both stay.
TEST_F(SingleRowWriteTest, RunsOnlyWhenTheRowIsUniqueOrAWholeRowDuplicate)
{
    open();
    using Status = RowLocator::SingleRowOutcome::Status;
    struct Case {
        const char *name;
        QString table;
        QString statement;
        // The literals below give the conditions, then the wider conditions to use when a shown
        // NULL may also be the text 'NULL', then whether the conditions cover the whole row.
        RowLocator::Location location;
        Status status;
        // Rows the conditions match, not rows changed: the twins delete reports 2 and removes one,
        // and the guarded delete reports 1 and removes none.
        qint64 matching;
        QString sql; // as run with the engine told it has no UPDATE/DELETE LIMIT
        QString check;
        QList<QStringList> after;
    };
    // The NULL cases show why the wider conditions decide. In nulls, `b` IS NULL alone matches one
    // row, but the wider form also matches the text, giving 2 and a refusal. In words, the strict
    // form matches nothing for `a` = 1, while the wider form matches exactly the row holding the
    // text, so the write runs with it. For keyed there is no rowid to select, so the plain WHERE
    // on the key stands alone. For shadow, `rowid` means the user's column, so the subquery has to
    // use _rowid_ instead.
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
    // A number's text is compared both ways, as in `k` IN ('1', 1), because an untyped column
    // never equates integer 1 with text '1'. '07' is compared only as text, since no stored number
    // is shown that way. The pair can match too much: in clash it finds both keys, hence 2 and a
    // refusal. The three loosekey cases must stay in this order, as each check expects the rows
    // left by the one before: three, then two, then one.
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
        // The indexes let a unique key stand for the row: loosekey is located by `k` alone.
        // lookalikes has no key, so both of its columns become conditions.
        const QList<ColumnInfo> structure = await(service.columns(c.table, QStringLiteral("main")));
        const std::optional<RowLocator::Location> location = RowLocator::locateRow(
            fieldNames(structure), c.row, await(service.indexes(c.table, QStringLiteral("main"))), structure);
        // Stops the test here, because dereferencing an empty optional below would be undefined
        // behaviour.
        ASSERT_TRUE(location);
        expectWrite(c.table, c.statement, *location, c.status, c.matching, c.sql, c.check, c.after);
    }
}

TEST_F(SingleRowWriteTest, AsksTheEngineOnceUnlessToldAndUsesItsLimitClause)
{
    open();
    // Whether the clause exists depends on how the SQLite library was built, so the expectations
    // follow the engine's own answer instead of a fixed value.
    const bool engineHasLimit = await(service.submitJob([](DatabaseJob &job) { return GuardedRowWrite::supportsUpdateDeleteLimit(job); }));

    const RowLocator::SingleRowOutcome asked = run(QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"),
                                                   {{"`id` IN ('2', 2)"}, {}, false}, std::nullopt);
    // The answer found is handed back in the outcome, so a later write can pass it in, as the
    // second run does with true.
    EXPECT_EQ(asked.limitSupported, engineHasLimit);
    EXPECT_EQ(asked.status, RowLocator::SingleRowOutcome::Status::ran);
    // The direct form ends in " LIMIT 1", while the subquery form ends in "LIMIT 1)", so the
    // ending tells which one ran.
    EXPECT_EQ(asked.sql.endsWith(QLatin1String(" LIMIT 1")), engineHasLimit);
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM people")), (QList<QStringList>{{"1"}}));

    // Without the clause, the direct form would be a syntax error, so it is tried only where the
    // engine accepts it.
    if (engineHasLimit) {
        const RowLocator::SingleRowOutcome told = run(QStringLiteral("twins"), QStringLiteral("DELETE FROM `main`.`twins`"),
                                                      {{"`a` = 'x'", "`b` IN ('1', 1)"}, {}, true}, true);
        EXPECT_EQ(told.sql, QStringLiteral("DELETE FROM `main`.`twins` WHERE `a` = 'x' AND `b` IN ('1', 1) LIMIT 1"));
        // Two rows match, but the clause stops after one, leaving two of the three twins rows.
        EXPECT_EQ(told.result.affectedRows, 1);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM twins")), (QList<QStringList>{{"2"}}));
    }
}

// A write can fail at two points: while counting the matches, before the statement is run, or in
// the statement itself. Both are reported through result.error and neither throws.
TEST_F(SingleRowWriteTest, ReportsFailuresOfTheCountAndTheStatement)
{
    open();
    const RowLocator::SingleRowOutcome badColumn = run(
        QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"), {{"`ghost` IN ('1', 1)"}, {}, false}, false);
    ASSERT_TRUE(badColumn.result.error);
    EXPECT_TRUE(badColumn.result.error->contains(QLatin1String("ghost"))) << badColumn.result.error->toStdString();
    // The count failed on the unknown column, so no statement was run and none is reported.
    EXPECT_TRUE(badColumn.sql.isEmpty());

    // Row 1 is found and unique, so the count passes. The UPDATE then fails because id 2 already
    // belongs to 'Bo'.
    const RowLocator::SingleRowOutcome badValue
        = run(QStringLiteral("people"), QStringLiteral("UPDATE `main`.`people` SET `id` = '2'"),
              {{"`id` IN ('1', 1)"}, {}, false}, false);
    ASSERT_TRUE(badValue.result.error);
    EXPECT_TRUE(badValue.result.error->contains(QLatin1String("UNIQUE"))) << badValue.result.error->toStdString();
}

TEST_F(SingleRowWriteTest, ReadOnlyFilesRefuseWithoutCountingAndClosedOnesThrow)
{
    // The service hasn't been opened yet, so this has to come before open() below.
    EXPECT_THROW_DESCRIPTION(run(QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"),
                                 {{"`id` IN ('1', 1)"}, {}, false}, false),
                             DBError, "Not connected to a SQLite database.");

    open(/*readOnly=*/true);
    const RowLocator::SingleRowOutcome outcome = run(
        QStringLiteral("people"), QStringLiteral("DELETE FROM `main`.`people`"), {{"`id` IN ('1', 1)"}, {}, false}, std::nullopt);
    EXPECT_EQ(outcome.result.error, DatabaseService::readOnlyWriteMessage);
    // Still empty although the write was left to ask the engine: the refusal comes before that
    // question.
    EXPECT_EQ(outcome.limitSupported, std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"2"}}));
}

} // namespace
