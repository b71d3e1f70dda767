/*
 * Runs SELECTs through the view model's query tab on a local SQLite file, edits a row of the shown
 * result and checks what was stored, what is shown and which message appears. SetUp fills the
 * file, connect opens it and loads the objects of main, run puts a text in the selected tab and
 * returns its result, sourceOf asks which table that result comes from, and edit writes changed
 * values back to it. A result is told from another with equal rows by its refreshID, which the
 * tests replace to imitate a result that was swapped. Tests that need something to happen between
 * the start of an edit and its write hold the service's worker with a WorkerGate until the change
 * is in place.
 */
#include "ConnectedViewModelFixture.h"
#include "models/CellEditorText.h"
#include "sql/ResultSource.h"
#include "support/WorkspaceTestAccess.h"
#include "support/ResultRowSave.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// Lets a test prove results as a remote file is proven: by the text rule alone.
class ResultEditModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    // Puts a local file through the rule for sources without column metadata, so the tests need no
    // server for it. The switch belongs to the model's result editor, so other tests, with models
    // of their own, keep the metadata rule.
    void proveByTextOnly() { query().resultEdits().setResultSourceByTextOnly(true); }
};

using Values = QMap<QString, QString>;

// Expected when no table is proven for the result. The texts here are compared whole with the
// model's error, so a change of wording there must be repeated here.
const QString unproven = QStringLiteral("Cannot edit: query result does not come straight from one table");
// Expected when the table is proven but the row cannot be located: the key is not among the
// columns, or its shown value is NULL, which may stand for the text or for a real NULL.
const QString noKey = QStringLiteral("Cannot edit: query result does not include a usable primary key or unique index");
// Expected when the edit started on a result the tab no longer shows, or when the table behind the
// statement changed before the write.
const QString changed = QStringLiteral("Cannot edit: query result changed. Run the query again and try again.");
// Expected when the statement matched no row; the tab's result has then been read again, so the
// missing row is gone from it.
const QString notFound = QStringLiteral("Cannot edit: row not found; reloaded");

// Starts with a DELETE so that the same text serves as the first fill and as the reset between
// cases. The ids are written out, so a reset also restores a key that a case has changed.
const QString peopleAsCreated = QStringLiteral(
    "DELETE FROM people; INSERT INTO people VALUES (1, 'Ada', 36, 'NULL', NULL), (2, 'Bo', NULL, NULL, 'b'), "
    "(3, 'Cy', 50, 'x', 'c');");

// The tables differ in their keys, since the key decides whether a row can be written: people has
// an integer primary key, codes a unique text column that admits NULL, untyped a key without a
// declared type, counters an autoincrement key and log none. The view adults shows Ada and Cy,
// because Bo's NULL age fails the comparison.
class ResultEditsTest : public ConnectedViewModelTest<ResultEditModel> {
protected:
    // Leaves connecting to the tests, as some must first add tables, switch the proof rule or ask
    // for a read-only connection.
    void SetUp() override
    {
        // pets has owners 1 and 2 and none for 3, so joining people with pets gives two rows,
        // Ada's and Bo's. The CREATE statements leave people empty; the appended text fills it.
        start(QStringLiteral("results.sqlite"), QStringLiteral(
              // note holds the text 'NULL' in row 1, nick a real NULL
              "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT NOT NULL, age INTEGER, "
              "note TEXT, nick TEXT);"
              "CREATE TABLE pets(pid INTEGER PRIMARY KEY, owner INTEGER, pet TEXT);"
              "INSERT INTO pets VALUES (10, 1, 'cat'), (11, 2, 'dog');"
              "CREATE TABLE others(id INTEGER PRIMARY KEY, name TEXT);"
              "INSERT INTO others VALUES (1, 'other one');"
              "CREATE TABLE codes(code TEXT UNIQUE, label TEXT);"
              "INSERT INTO codes VALUES ('a', 'A'), ('NULL', 'text null'), (NULL, 'real null');"
              "CREATE TABLE untyped(id PRIMARY KEY, v);"
              "INSERT INTO untyped VALUES (1, 'one');"
              "CREATE TABLE counters(id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER);"
              "INSERT INTO counters (n) VALUES (5);"
              "CREATE TABLE log(entry TEXT);"
              "CREATE VIEW adults AS SELECT id, name FROM people WHERE age >= 18;")
              + peopleAsCreated);
        storePreviewSizedPages();
    }

    // Hides the base's connect to load the objects of main as well, and waits for them, so they
    // are known before a test runs its first query.
    void connect(bool readOnly = false)
    {
        ConnectedViewModelTest::connect(readOnly);
        await(WorkspaceTestAccess::loadObjects(*model, QStringLiteral("main")).future());
    }

    // Runs the text in the selected query tab, as the run button does, and returns its result.
    QueryResult run(const QString &sql)
    {
        model->query().setSelectedQueryText(sql);
        // The run is asynchronous; without waiting for it, shown() could still return the tab's
        // previous result.
        await(model->query().runQuery().future());
        return shown();
    }

    // Needs a selected tab, as the index is dereferenced unchecked. The tab is returned by value,
    // so a copy kept by a test does not follow later changes.
    QueryTab selectedTab() const { return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()); }
    // A tab without a result gives an empty QueryResult, so a test comparing rows fails with a
    // readable difference instead of reading an empty optional.
    QueryResult shown() const { return selectedTab().result.value_or(QueryResult()); }

    // Gives nullopt when no table is proven, so callers check the optional before using the
    // source.
    std::optional<ResultSource> sourceOf(const QueryResult &result)
    {
        return await(model->query().resultEdits().queryResultSource(result).future());
    }

    // Keeps the order in which the columns are returned, so the tests compare order as well as
    // names.
    QStringList editableNames(const QueryResult &result, const ResultSource &source) const
    {
        return fields(model->query().resultEdits().editableResultColumns(result.columns, source));
    }

    // Edits row `index` of the result as the row editor does: the editor's starting values with
    // the given ones put in.
    bool edit(const QueryResult &result, int index, const Values &changes)
    {
        return saveResultRowAsEditor(*model, result, index, changes);
    }

};

// ---- Which results prove their source ----

TEST_F(ResultEditsTest, OnlyColumnsStraightFromOneTableAreEditable)
{
    // Editable columns and editable rows are separate answers. SELECT name, age has two editable
    // columns, yet none of its rows can be written, because no key locates them.
    struct Case {
        const char *name;
        QString sql;
        QString source;       // the table written to; empty when nothing is proven
        QStringList editable; // its columns the editor may change
        QList<bool> rowEditable; // canEditQueryResult, row by row
    };
    // The expected row flags follow from the data. The joins have two rows since Cy has no pet. In
    // codes, 'a' locates its row, while the text 'NULL' and the real NULL both read as NULL in a
    // result, which gives true, false, false.
    const Case cases[] = {
        {"every column of one table", "SELECT * FROM people", "people", {"id", "name", "age", "note", "nick"},
         {true, true, true}},
        {"a column under another name is not its column", "SELECT id, name AS title FROM people", "people",
         {"id"}, {true, true, true}},
        {"an alias that takes another column's name proves neither", "SELECT id, note AS name FROM people",
         "people", {"id"}, {true, true, true}},
        {"an expression is not a column", "SELECT id, upper(name) AS name, age + 0 AS age FROM people", "people",
         {"id"}, {true, true, true}},
        {"the key under another name locates nothing", "SELECT id AS key, name FROM people", "people", {"name"},
         {false, false, false}},
        {"without the key the row cannot be written", "SELECT name, age FROM people", "people", {"name", "age"},
         {false, false, false}},
        {"a join writes the table whose key it shows",
         "SELECT p.id, p.name, pets.pet FROM people p JOIN pets ON pets.owner = p.id ORDER BY p.id", "people",
         {"id", "name"}, {true, true}},
        {"of two keyed tables, the first one's",
         "SELECT pets.pid, pets.pet, people.name FROM pets JOIN people ON people.id = pets.owner ORDER BY pid",
         "pets", {"pid", "pet"}, {true, true}},
        {"a name shown twice from two tables is neither's",
         "SELECT people.id, pets.pid AS id, pets.pet FROM people JOIN pets ON pets.owner = people.id", "pets",
         {"pet"}, {false, false}},
        {"a view hides where its rows come from", "SELECT * FROM adults", "", {}, {}},
        {"a table joined with a view over itself",
         "SELECT people.id, people.name FROM people JOIN adults ON adults.id = people.id", "", {}, {}},
        {"a self-join pairs the key of one row with another row's value",
         "SELECT a.id, b.name FROM people a JOIN people b ON b.id = a.id + 1", "", {}, {}},
        {"a subquery on the same table", "SELECT id, (SELECT name FROM people WHERE id = 3) AS name FROM people",
         "", {}, {}},
        {"a compound SELECT names one arm's origin",
         "SELECT id, name FROM people UNION ALL SELECT pid, pet FROM pets", "", {}, {}},
        {"a WITH query", "WITH c AS (SELECT * FROM people) SELECT * FROM c", "", {}, {}},
        {"no table at all", "SELECT 1 AS id, 'x' AS name", "", {}, {}},
        {"a unique key holding NULL or the text NULL locates nothing", "SELECT code, label FROM codes", "codes",
         {"code", "label"}, {true, false, false}},
        {"an untyped key", "SELECT * FROM untyped", "untyped", {"id", "v"}, {true}},
    };
    // One connection serves the whole table of cases; they only read, so nothing is reset between
    // them.
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = run(c.sql);
        // Without this check a mistyped SELECT would give an empty result that proves no table,
        // and the cases expecting exactly that would pass for the wrong reason.
        ASSERT_FALSE(result.error.has_value()) << result.error->toStdString();
        const std::optional<ResultSource> source = sourceOf(result);
        if (c.source.isEmpty()) {
            EXPECT_FALSE(source.has_value());
            continue;
        }
        ASSERT_TRUE(source.has_value());
        // Tells which rule gave the proof; the test of the text rule expects false at this point.
        EXPECT_TRUE(source->byColumnMetadata);
        EXPECT_EQ(source->item, (SidebarItem{"main", c.source, SidebarItem::Kind::table}));
        EXPECT_EQ(editableNames(result, *source), c.editable);
        // The sizes must agree before the loop, which counts over the result's rows but also
        // indexes the expected flags.
        ASSERT_EQ(result.rows.size(), c.rowEditable.size());
        for (qsizetype i = 0; i < result.rows.size(); ++i)
            EXPECT_EQ(model->query().resultEdits().canEditQueryResult(result.rows.at(i), result.columns, *source), c.rowEditable.at(i))
                << "row " << i;
    }
}

// A remote file, or an engine without column metadata: only a plain SELECT from one table.
TEST_F(ResultEditsTest, WithoutColumnMetadataOnlyPlainSingleTableSelectsAreEditable)
{
    struct Case {
        const char *name;
        QString sql;
        QStringList editable; // empty: nothing proven
    };
    // Some of these are accepted with column metadata and refused here. SELECT id, note AS name
    // proves people with id editable there, but from the text alone a single alias, expression or
    // join leaves the whole result unproven.
    const Case cases[] = {
        {"all columns", "SELECT * FROM people", {"id", "name", "age", "note", "nick"}},
        {"named columns, filtered and sorted",
         "SELECT id, \"name\" FROM people WHERE age > 1 ORDER BY name, id LIMIT 5", {"id", "name"}},
        {"qualified by an alias", "SELECT p.id, p.name FROM main.people AS p", {"id", "name"}},
        {"an alias", "SELECT id, note AS name FROM people", {}},
        {"an expression", "SELECT id, upper(name) FROM people", {}},
        {"a join", "SELECT people.id, people.name FROM people JOIN pets ON pets.owner = people.id", {}},
        {"a comma join", "SELECT people.id, name FROM people, pets WHERE pets.owner = people.id", {}},
        {"a subquery", "SELECT id, name FROM people WHERE id IN (SELECT owner FROM pets)", {}},
        {"a view", "SELECT * FROM adults", {}},
        {"grouped", "SELECT id, name FROM people GROUP BY name", {}},
        {"a compound", "SELECT id, name FROM people UNION SELECT id, name FROM others", {}},
    };
    // Switched on before the first result exists, so no source in this test is proven by metadata.
    model->proveByTextOnly();
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = run(c.sql);
        ASSERT_FALSE(result.error.has_value()) << result.error->toStdString();
        const std::optional<ResultSource> source = sourceOf(result);
        if (c.editable.isEmpty()) {
            EXPECT_FALSE(source.has_value());
            continue;
        }
        ASSERT_TRUE(source.has_value());
        // Shows that the switch took effect; the three accepted SELECTs would be proven by
        // metadata as well.
        EXPECT_FALSE(source->byColumnMetadata);
        EXPECT_EQ(source->item.name, QStringLiteral("people"));
        EXPECT_EQ(editableNames(result, *source), c.editable);
    }

    // And such a result is written like any other.
    const QueryResult result = run(QStringLiteral("SELECT id, name FROM people"));
    // Index 1 is the second row of the result, Bo with id 2, which is why the stored name is
    // looked up by that id.
    EXPECT_TRUE(edit(result, 1, {{"name", "Bea"}}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 2")), Rows{{"Bea"}});
}

// ---- Writing a row ----

TEST_F(ResultEditsTest, WritesExactlyTheChangedProvenColumns)
{
    struct Case {
        const char *name;
        QString sql;
        int row;
        Values changes;
        Rows stored; // people afterwards, as "id|name|age|note|nick" with typeof(note)
        QStringList patched; // the result's row afterwards
    };
    // quote() keeps apart what a result shows alike: the text comes back as 'NULL' with its
    // quotes, a real NULL as the bare word. A write that turned one into the other would go unseen
    // without it.
    const QString check = QStringLiteral("SELECT id, name, quote(age), quote(note), quote(nick) FROM people ORDER BY id");
    const Rows original{{"1", "Ada", "36", "'NULL'", "NULL"}, {"2", "Bo", "NULL", "NULL", "'b'"},
                        {"3", "Cy", "50", "'x'", "'c'"}};
    // Builds the expected table from the original with one cell replaced. The column counts as in
    // the check query, and the value must be in quote() form from column 2 on: with(2, 3,
    // "'null'") is Cy's note holding the word null.
    const auto with = [&](int row, int column, const QString &value) {
        Rows changed = original;
        changed[row][column] = value;
        return changed;
    };
    // Stored and shown values are listed separately because they can differ in form and order.
    // After id 2 becomes 20, Bo comes last in the table sorted by id, but keeps index 1 in the
    // patched result.
    const Case cases[] = {
        // The text 'NULL' in note and the real NULL in nick both show as NULL: left alone, both
        // stay what they are.
        {"one column of a row holding the text NULL beside a real NULL", "SELECT * FROM people", 0,
         {{"name", "Ann"}}, with(0, 1, "Ann"), {"1", "Ann", "36", "NULL", "NULL"}},
        {"clearing a nullable column writes NULL", "SELECT * FROM people", 2, {{"age", ""}}, with(2, 2, "NULL"),
         {"3", "Cy", "NULL", "x", "c"}},
        {"a lower-case null on a nullable integer column is NULL", "SELECT * FROM people", 2, {{"age", "null"}},
         with(2, 2, "NULL"), {"3", "Cy", "NULL", "x", "c"}},
        {"a lower-case null on a text column is the word", "SELECT * FROM people", 2, {{"note", "null"}},
         with(2, 3, "'null'"), {"3", "Cy", "50", "null", "c"}},
        {"the joined table's column is left out", "SELECT p.id, p.name, pets.pet FROM people p JOIN pets ON "
         "pets.owner = p.id ORDER BY p.id", 1, {{"name", "Bea"}, {"pet", "eel"}}, with(1, 1, "Bea"),
         {"2", "Bea", "dog"}},
        {"a value shown under another column's name is not written there", "SELECT id, note AS name, age FROM people",
         0, {{"name", "Zed"}, {"age", "37"}}, with(0, 2, "37"), {"1", "NULL", "37"}},
        {"the key itself", "SELECT id, name FROM people", 1, {{"id", "20"}},
         Rows{original.at(0), {"3", "Cy", "50", "'x'", "'c'"}, {"20", "Bo", "NULL", "NULL", "'b'"}}, {"20", "Bo"}},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = run(c.sql);
        // Clears what an earlier case may have left, so the error checked below belongs to this
        // edit.
        model->setErrorMessage(std::nullopt);
        EXPECT_TRUE(edit(result, c.row, c.changes));
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
        EXPECT_EQ(rows(check), c.stored);
        // Patched in place: same rows but the one, under a new refreshID.
        const QueryResult after = shown();
        EXPECT_NE(after.refreshID, result.refreshID);
        // The expectation starts from the result before the edit and replaces one row, so
        // comparing the whole list also shows that no other row changed and that nothing was
        // sorted anew.
        QList<QStringList> expected = result.rows;
        expected[c.row] = c.patched;
        EXPECT_EQ(after.rows, expected);
        // Each expected table assumes the original rows, so the changes of this case are undone in
        // the file before the next one runs its SELECT.
        SqliteFile::run(file, peopleAsCreated);
    }
    // The join case also passed pet = eel, which had to be dropped. The reset between cases does
    // not touch pets, so a stray write would still be visible here.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM pets ORDER BY pid")), (Rows{{"10", "1", "cat"}, {"11", "2", "dog"}}));
}

TEST_F(ResultEditsTest, RefusalsLeaveTheDatabaseAsItWas)
{
    struct Case {
        const char *name;
        QString sql;
        int row;
        Values changes;
        QString message;
        QString checkSQL;
        Rows check;
    };
    // The cases fail at different stages: the first two have no proven table, the next two have a
    // table but no key that locates the row, and the last has both but a value that an integer
    // column does not take.
    const Case cases[] = {
        {"a view", "SELECT * FROM adults", 0, {{"name", "Zed"}}, unproven, "SELECT name FROM people WHERE id = 1",
         Rows{{"Ada"}}},
        {"a join with a view over the same table",
         "SELECT people.id, people.name FROM people JOIN adults ON adults.id = people.id", 0, {{"name", "Zed"}},
         unproven, "SELECT name FROM people WHERE id = 1", Rows{{"Ada"}}},
        {"no key among the columns", "SELECT name, age FROM people", 0, {{"age", "40"}}, noKey,
         "SELECT age FROM people WHERE id = 1", Rows{{"36"}}},
        {"a unique key holding the text NULL", "SELECT code, label FROM codes", 1, {{"label", "changed"}}, noKey,
         "SELECT label FROM codes ORDER BY rowid", Rows{{"A"}, {"text null"}, {"real null"}}},
        {"a value the column refuses", "SELECT * FROM people", 0, {{"age", "old"}}, "age expects an integer.",
         "SELECT age FROM people WHERE id = 1", Rows{{"36"}}},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = run(c.sql);
        // A marker no edit would set: finding it again afterwards shows that the refused edit did
        // not write to the status line.
        model->setStatusMessage(QStringLiteral("before"));
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(edit(result, c.row, c.changes));
        EXPECT_EQ(error(), c.message);
        // A failure leaves the status line alone.
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_EQ(rows(c.checkSQL), c.check);
    }
}

// The key holds the integer 1, which a text literal alone would miss in a column without type
// affinity.
TEST_F(ResultEditsTest, AnUntypedKeyFindsTheNumberItHolds)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT * FROM untyped"));
    EXPECT_TRUE(edit(result, 0, {{"v", "uno"}}));
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    // The type is read along with the value to show that the key is still the integer 1 and was
    // not rewritten as text on the way.
    EXPECT_EQ(rows(QStringLiteral("SELECT typeof(id), v FROM untyped")), (Rows{{"integer", "uno"}}));
}

TEST_F(ResultEditsTest, AnAutoincrementColumnIsNeverWritten)
{
    connect();
    // The structure as a loader that marks autoincrement columns would give it.
    const SidebarItem counters{"main", "counters", SidebarItem::Kind::table};
    // Nullability is given as the text YES or NO, and the extra text is what marks a column as
    // autoincrement.
    const auto column = [](const QString &field, const QString &null, const QString &extra) {
        ColumnInfo info;
        info.field = field;
        info.type = QStringLiteral("INTEGER");
        info.null = null;
        info.extra = extra;
        return info;
    };
    // The structure alone would not locate a row, so the primary key over id is supplied with it.
    IndexInfo key;
    key.name = QStringLiteral("PRIMARY");
    key.columns = {QStringLiteral("id")};
    key.isUnique = true;
    key.isPrimary = true;
    // Set under the table's item id before the query runs, so the editor finds this description of
    // counters when it proves the result.
    model->structure().setQueryEditableStructuresByItemID(
        {{counters.id(), {column("id", "NO", "auto_increment"), column("n", "YES", "")}}});
    model->structure().setQueryEditableIndexesByItemID({{counters.id(), {key}}});

    const QueryResult result = run(QStringLiteral("SELECT * FROM counters"));
    const std::optional<ResultSource> source = sourceOf(result);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(editableNames(result, *source), QStringList{"n"});
    // The new id is dropped without an error and the rest is written: the row is still located by
    // id 1, and n goes from 5 to 6.
    EXPECT_TRUE(edit(result, 0, {{"id", "9"}, {"n", "6"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, n FROM counters")), (Rows{{"1", "6"}}));
    // The patched row must follow what was stored, so it shows 1 and not the 9 that was entered.
    EXPECT_EQ(shown().rows, (Rows{{"1", "6"}}));
}

TEST_F(ResultEditsTest, NothingChangedRunsNothing)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT * FROM people"));
    // Deleted behind the result: a statement would have found no row.
    SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id = 1"));
    // An edit without changes succeeds, although its row no longer exists.
    EXPECT_TRUE(edit(result, 0, {}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("No row changes"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The same refreshID means that the result was neither patched nor read again, so it still
    // shows the deleted row.
    EXPECT_EQ(shown().refreshID, result.refreshID);
}

TEST_F(ResultEditsTest, ARowGoneSinceTheResultIsNotFoundAndTheResultIsRead)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT id, name FROM people"));
    // Deleted directly in the file, so the view model still shows Bo at index 1 when the edit
    // starts.
    SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id = 2"));
    EXPECT_FALSE(edit(result, 1, {{"name", "Bea"}}));
    EXPECT_EQ(error(), notFound);
    // The edit fails, yet the shown result is replaced: the SELECT ran again and returned the two
    // rows that are left.
    EXPECT_EQ(shown().rows, (Rows{{"1", "Ada"}, {"3", "Cy"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), Rows{{"2"}});
}

TEST_F(ResultEditsTest, AReadOnlyFileRefusesTheWrite)
{
    // Opens the connection read-only; the SELECT still works, so the refusal comes with the edit.
    connect(true);
    const QueryResult result = run(QStringLiteral("SELECT * FROM people"));
    EXPECT_FALSE(edit(result, 0, {{"name", "Ann"}}));
    EXPECT_EQ(error(), DatabaseService::readOnlyWriteMessage);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Ada"}});
}

TEST_F(ResultEditsTest, AClosedConnectionReportsTheService)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT * FROM people"));
    // Closes the service underneath the model, which keeps its shown result, so the edit gets as
    // far as asking the service and passes its message on.
    await(serviceOf(*model).close());
    EXPECT_FALSE(edit(result, 0, {{"name", "Ann"}}));
    EXPECT_EQ(error(), QStringLiteral("Not connected to a SQLite database."));
}

// ---- Bound to the result the edit started on ----

TEST_F(ResultEditsTest, AResultNoLongerShownIsNotEdited)
{
    connect();
    // Kept while a second run replaces it in the tab. Both hold the same rows, so a comparison by
    // content would wrongly let the edit through.
    const QueryResult first = run(QStringLiteral("SELECT * FROM people"));
    run(QStringLiteral("SELECT * FROM people")); // the same rows, another result
    EXPECT_FALSE(edit(first, 0, {{"name", "Ann"}}));
    EXPECT_EQ(error(), changed);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Ada"}});
}

TEST_F(ResultEditsTest, AResultReplacedDuringTheWriteIsNotPatchedButRead)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT id, name FROM people"));
    const QUuid tabID = selectedTab().id;
    // Another result holding the very same rows: patching it would pass for the edited one.
    QueryResult other = result;
    // Only the identity differs, which is what the editor has to compare before it patches.
    other.refreshID = QUuid::createUuid();

    // Holds the worker so that the write cannot finish before the tab's result has been replaced.
    WorkerGate gate(serviceOf(*model));
    const QStringList row = result.rows.at(0);
    // Calls the editor directly because edit() returns only when the write is over, while this
    // test needs the task still pending. The unchanged id is passed along, as an editor holding
    // the whole row would do.
    Task<Outcome<>> editing = model->query().resultEdits().updateQueryResultRow(result, result.columns, row,
                                                            {{"id", "1"}, {"name", "Ann"}});
    // Must come after the edit has started; earlier, the edit would be refused because its result
    // is no longer shown.
    model->query().setQueryTabResult(tabID, other);
    // Has to precede the await, since the held worker would otherwise keep the edit from ever
    // completing.
    gate.release();
    EXPECT_TRUE(await(editing.future()).ok());

    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Ann"}});
    const QueryResult after = model->query().queryTab(tabID)->result.value();
    // A third identity: the replacement was not left as it was but read again, which is how Ann
    // gets into the rows below.
    EXPECT_NE(after.refreshID, other.refreshID);
    EXPECT_EQ(after.rows, (Rows{{"1", "Ann"}, {"2", "Bo"}, {"3", "Cy"}}));
}

TEST_F(ResultEditsTest, ASourceChangedBeforeTheWriteIsNotWritten)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT id, name FROM people"));
    // Shows that the table is proven while nothing has changed, so the refusal below is due to the
    // rename.
    ASSERT_TRUE(sourceOf(result).has_value());

    WorkerGate gate(serviceOf(*model));
    Task<Outcome<>> editing = model->query().resultEdits().updateQueryResultRow(result, result.columns, result.rows.at(0),
                                                            {{"id", "1"}, {"name", "Ann"}});
    // Runs after the proof and before the write: the statement now reads another table.
    serviceOf(*model).submit([svc = &serviceOf(*model)] {
        // Queued while the gate is closed, so it runs on the service's worker in its turn, between
        // steps of the edit.
        svc->execute(QStringLiteral("ALTER TABLE people RENAME TO folks"), false);
    });
    gate.release();
    EXPECT_FALSE(await(editing.future()).ok());
    EXPECT_EQ(error(), changed);
    // The table is read under its new name, to show that the write did not follow the rename.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM folks WHERE id = 1")), Rows{{"Ada"}});
}

// ---- Running the result again ----

TEST_F(ResultEditsTest, RunningAgainRepeatsNoWrite)
{
    connect();
    // The tab's text writes before it reads; only its last statement may run again.
    const QueryResult result
        = run(QStringLiteral("INSERT INTO log VALUES ('ran'); SELECT id, name FROM people WHERE id > 1"));
    // The starting count: the run itself has inserted one entry.
    ASSERT_EQ(rows(QStringLiteral("SELECT count(*) FROM log")), Rows{{"1"}});
    const QUuid tabID = selectedTab().id;

    // Gone since the result: the result is read again.
    SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id = 3"));
    // The filter id > 1 leaves Bo at index 0 and Cy at index 1, so this edits the row just
    // deleted.
    EXPECT_FALSE(edit(result, 1, {{"name", "Cyd"}}));
    EXPECT_EQ(error(), notFound);
    EXPECT_EQ(shown().rows, (Rows{{"2", "Bo"}}));

    // A result that can no longer be patched is read again after the write.
    const QueryResult reread = shown();
    // The same swap as in the test of a replaced result, here to force a second reading of a tab
    // whose text also writes.
    WorkerGate gate(serviceOf(*model));
    Task<Outcome<>> editing = model->query().resultEdits().updateQueryResultRow(reread, reread.columns, reread.rows.at(0),
                                                            {{"id", "2"}, {"name", "Bea"}});
    QueryResult other = reread;
    other.refreshID = QUuid::createUuid();
    model->query().setQueryTabResult(tabID, other);
    gate.release();
    EXPECT_TRUE(await(editing.future()).ok());
    EXPECT_EQ(shown().rows, (Rows{{"2", "Bea"}}));

    // The result has been read again twice by now; running the whole text each time would have
    // left three entries.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM log")), Rows{{"1"}});

    // A result whose statement is unknown (not made by a run) runs the last statement of its
    // tab's text, which now writes: nothing runs.
    model->query().addQueryTab();
    QueryResult unrecorded = run(QStringLiteral("SELECT 1"));
    // A fresh identity has no statement noted for it, which leaves the tab's text as the only
    // thing to go by.
    unrecorded.refreshID = QUuid::createUuid();
    model->query().setQueryTabResult(selectedTab().id, unrecorded);
    model->query().setSelectedQueryText(QStringLiteral("SELECT 1; DELETE FROM people"));
    EXPECT_FALSE(await(model->query().resultEdits().refreshQueryTabResult(selectedTab().id).future()));
    // Ids 1 and 2 are left after the deletion above, so the DELETE at the end of the text did not
    // run.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), Rows{{"2"}});
}

TEST_F(ResultEditsTest, RunningAgainKeepsThePageWhileTheResultHasIt)
{
    // With 25 rows to a page, the 60 rows below make pages 0, 1 and 2, the last one holding 10.
    QSettings().setValue(QStringLiteral("preferences.tablePageSize"), 25);
    SqliteFile::run(file, QStringLiteral("CREATE TABLE numbers(n INTEGER PRIMARY KEY);"
                                         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60) "
                                         "INSERT INTO numbers SELECT x FROM c;"));
    connect();
    run(QStringLiteral("SELECT n FROM numbers"));
    const QUuid tabID = selectedTab().id;
    struct Case {
        int page;
        int expected;
    };
    // Page 7 does not exist and ends up as 2, the last one; pages 1 and 0 exist and are kept.
    for (const Case c : {Case{7, 2}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.page);
        model->query().setQueryTabResultPage(tabID, c.page);
        EXPECT_TRUE(await(model->query().resultEdits().refreshQueryTabResult(tabID).future()));
        EXPECT_EQ(model->query().queryTab(tabID)->resultPage, c.expected);
        // The result holds all 60 rows whichever page is shown, so reading it again is not limited
        // to one page.
        EXPECT_EQ(shown().rows.size(), 60);
    }
}

TEST_F(ResultEditsTest, TheNotedStatementProvesTheResultRatherThanTheTabText)
{
    connect();
    const QueryResult result = run(QStringLiteral("SELECT id, name FROM people"));
    // The note is filed under the refreshID, which ties the statement to this one result and not
    // to the tab.
    model->query().resultEdits().noteResultStatement(result.refreshID, QStringLiteral("SELECT id, name FROM people"));
    // The text now reads a table with the same columns and a row with the same key.
    model->query().setSelectedQueryText(QStringLiteral("SELECT id, name FROM others"));

    const std::optional<ResultSource> source = sourceOf(result);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->item.name, QStringLiteral("people"));
    EXPECT_TRUE(edit(result, 0, {{"name", "Ann"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Ann"}});
    // Both tables have a row with id 1, so a proof by the tab's text would have changed this one
    // without any error.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM others")), Rows{{"other one"}});

    // The patched result keeps its statement: the next edit is proven the same way.
    EXPECT_TRUE(edit(shown(), 0, {{"name", "Anna"}}));
    // This second edit started from the patched result, which has a new refreshID, so the note
    // must have moved to it; going by the text, Anna would have been written to others.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Anna"}});
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM others")), Rows{{"other one"}});
}

TEST_F(ResultEditsTest, StatementsOfTheTextThatDisagreeProveNothing)
{
    connect();
    // A run records the statement behind its result, so that one decides.
    const QueryResult ran = run(QStringLiteral("SELECT id, name FROM others; SELECT id, name FROM people"));
    ASSERT_TRUE(sourceOf(ran).has_value());
    // Both statements return id and name, so the columns cannot decide; the recorded statement is
    // the last one, which reads people.
    EXPECT_EQ(sourceOf(ran)->item.name, QStringLiteral("people"));

    // Without that record either statement of the text may have given the result (a selection
    // runs one of them): nothing is proven.
    QueryResult result = ran;
    // Drops the link to the recorded statement while rows and columns stay the same.
    result.refreshID = QUuid::createUuid();
    // Put in the tab so that it counts as the shown result; otherwise the edit would be refused as
    // changed and not as unproven.
    model->query().setQueryTabResult(selectedTab().id, result);
    EXPECT_FALSE(sourceOf(result).has_value());
    EXPECT_FALSE(edit(result, 0, {{"name", "Ann"}}));
    EXPECT_EQ(error(), unproven);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM others")), Rows{{"other one"}});
}

} // namespace

namespace {

// Results hold texts only. A key that reads like another row's (cut at a NUL, a BLOB's
// placeholder) must not send the write to that other row; a key shown with U+FFFD names no
// bytes at all.
TEST_F(ResultEditsTest, KeysThatReadLikeAnotherRowsNeverReachIt)
{
    // Each table holds keys that a result cannot show faithfully: in nul two keys both read as a,
    // in blobkey a text equals the placeholder of a three-byte BLOB, and the key in bad is not
    // valid UTF-8. In alone the cut key has no rival.
    SqliteFile::run(file, QStringLiteral(
                              "CREATE TABLE nul(k TEXT PRIMARY KEY, v TEXT);"
                              "INSERT INTO nul VALUES ('a', 'plain'), (CAST(X'610078' AS TEXT), 'cut');"
                              "CREATE TABLE blobkey(k PRIMARY KEY, v TEXT);"
                              "INSERT INTO blobkey VALUES (X'010203', 'blob'), ('<BLOB 3 bytes>', 'text');"
                              "CREATE TABLE bad(k TEXT PRIMARY KEY, v TEXT);"
                              "INSERT INTO bad VALUES (CAST(X'FF' AS TEXT), 'bytes');"
                              "CREATE TABLE alone(k TEXT PRIMARY KEY, v TEXT);"
                              "INSERT INTO alone VALUES (CAST(X'610078' AS TEXT), 'cut');"));
    // The count is part of the text: in both nul and blobkey, two rows read like the shown key.
    const QString ambiguous = QStringLiteral("Cannot edit: 2 rows match the shown values; nothing was changed");
    // An empty error marks the one case whose edit must succeed.
    const struct {
        const char *name;
        QString table;
        int row; // in the result ordered by rowid
        QString error;
        Rows after; // hex(k), v by rowid
    } cases[] = {
        {"the text the other one reads as", "nul", 0, ambiguous, Rows{{"61", "plain"}, {"610078", "cut"}}},
        {"the text cut at its NUL", "nul", 1, ambiguous, Rows{{"61", "plain"}, {"610078", "cut"}}},
        {"a text that reads like a BLOB", "blobkey", 1, ambiguous,
         Rows{{"010203", "blob"}, {"3C424C4F4220332062797465733E", "text"}}},
        {"bytes shown as U+FFFD", "bad", 0,
         QStringLiteral("Cannot edit: the key of this row is not shown exactly, so the row cannot be located exactly."),
         Rows{{"FF", "bytes"}}},
        {"the only row reading so is the one shown", "alone", 0, QString(), Rows{{"610078", "edited"}}},
    };
    connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = run(QStringLiteral("SELECT k, v FROM %1 ORDER BY rowid").arg(c.table));
        // Guards the row index used by the edit below.
        ASSERT_GT(result.rows.size(), c.row);
        model->setErrorMessage(std::nullopt);
        EXPECT_EQ(edit(result, c.row, {{"v", "edited"}}), c.error.isEmpty());
        EXPECT_EQ(error(), c.error);
        // The keys are compared as hex because their texts look alike. For alone it also shows
        // that the full key 610078 survived the edit and was not replaced by its shortened form.
        EXPECT_EQ(rows(QStringLiteral("SELECT hex(k), v FROM %1 ORDER BY rowid").arg(c.table)), c.after);
    }
}

} // namespace
