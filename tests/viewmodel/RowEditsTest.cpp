#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

class RowEditsTest : public ConnectedViewModelTest<LimitProbeModel> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("edits.sqlite"), QStringLiteral(
              "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT NOT NULL, age INTEGER, "
              "note TEXT, born DATE);"
              "INSERT INTO people VALUES (1, 'Ada', 36, 'first', NULL), (2, 'Bo', NULL, NULL, "
              "'1990-01-02'), (3, 'Cy', 50, 'x', NULL);"
              "CREATE TABLE loose(a TEXT, b INTEGER);"
              "INSERT INTO loose VALUES ('x', 1), ('y', 2), ('y', 2);"
              "CREATE TABLE blobs(a TEXT, data BLOB);"
              "INSERT INTO blobs VALUES ('x', X'01'), ('x', X'02');"
              "CREATE TABLE nulls(a INTEGER, b TEXT);"
              "INSERT INTO nulls VALUES (1, 'NULL'), (1, NULL);"
              "CREATE TABLE untyped(id PRIMARY KEY, v);"
              "INSERT INTO untyped VALUES (1, 'one'), (2.5, 'two and a half'), ('07', 'seven');"
              "CREATE TABLE clash(id PRIMARY KEY, v);"
              "INSERT INTO clash VALUES (1, 'int'), ('1', 'text');"
              "CREATE TABLE codes(code TEXT PRIMARY KEY, label TEXT);"
              "INSERT INTO codes VALUES ('a', 'A');"
              "CREATE VIEW grown AS SELECT id, name FROM people;"));
        storePreviewSizedPages();
    }

    // Selects the item in the Content mode and lets its page and structure finish loading.
    void select(const SidebarItem &item)
    {
        await(model->selectItem(item).future());
        await(model->structure().ensureEditableMetadata(item).future());
        settle();
    }

    bool editCell(int row, int column, const QString &value)
    {
        return await(model->content().updateTableCell(row, column, value).future()).ok();
    }
};

// ---- Cell edits ----

// Each case runs on an engine asked for its LIMIT support and on one said to lack it, whose
// statements are held to one row by rowid instead.
TEST_F(RowEditsTest, CellEditsWriteTheValueAndPatchThePage)
{
    struct Case {
        const char *name;
        int row;
        int column;
        QString value;
        QString stored; // as the engine reads it back, NULL as <null>
        QString shown;  // the page's cell afterwards
    };
    // people: id, name, age, note, born
    const Case cases[] = {
        {"clearing a nullable column writes NULL", 0, 3, "", "<null>", "NULL"},
        {"clearing a NOT NULL text column writes empty text", 0, 1, "", "", ""},
        {"typing NULL writes NULL", 2, 3, "NULL", "<null>", "NULL"},
        {"a quote is doubled, a backslash stays", 0, 3, "it's C:\\x", "it's C:\\x", "it's C:\\x"},
        {"spaces on a NOT NULL text column stay text", 1, 1, "  ", "  ", "  "},
        {"a lower-case null on a nullable integer is NULL", 0, 2, "null", "<null>", "NULL"},
        {"a lower-case null on a nullable text column is the word", 2, 3, "null", "null", "null"},
        {"a valid date", 1, 4, "2001-02-03", "2001-02-03", "2001-02-03"},
    };
    const QStringList names{"id", "name", "age", "note", "born"};
    for (const bool engineAsked : {true, false}) {
        connect();
        if (!engineAsked)
            model->assumeNoUpdateDeleteLimit();
        select(table(QStringLiteral("people")));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (engineAsked ? " (engine asked)" : " (no LIMIT)"));
            model->setErrorMessage(std::nullopt);
            EXPECT_TRUE(editCell(c.row, c.column, c.value));
            EXPECT_EQ(error(), QString());
            EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
            const QString id = QString::number(c.row + 1);
            EXPECT_EQ(rows(QStringLiteral("SELECT ") + names.at(c.column) + QStringLiteral(" FROM people WHERE id = ")
                           + id),
                      Rows{{c.stored}});
            EXPECT_EQ(pageRows().at(c.row).at(c.column), c.shown);
        }
        if (engineAsked) {
            EXPECT_TRUE(model->knownUpdateDeleteLimit().has_value()); // learnt once for this connection
        }
        await(model->disconnect().future());
        SqliteFile::run(file, QStringLiteral("UPDATE people SET name = 'Ada', age = 36, note = 'first', born = NULL "
                                             "WHERE id = 1; UPDATE people SET name = 'Bo', born = '1990-01-02' WHERE "
                                             "id = 2; UPDATE people SET note = 'x' WHERE id = 3;"));
    }
}

TEST_F(RowEditsTest, TheSameTextRunsNothing)
{
    connect();
    select(table(QStringLiteral("people")));
    model->setStatusMessage(QStringLiteral("before"));
    // Changed behind the page: an UPDATE would have been refused as "row not found".
    SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id = 1"));
    EXPECT_TRUE(editCell(0, 1, QStringLiteral("Ada")));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(RowEditsTest, CellEditRefusalsAndFailures)
{
    struct Case {
        const char *name;
        QString table;
        int row;
        int column;
        QString value;
        QString message;
        Rows check; // the table afterwards
        QString checkSQL;
    };
    const QList<Case> cases{
        {"a value the validator rejects", "people", 0, 2, "old", "age expects an integer.", Rows{{"36"}},
         "SELECT age FROM people WHERE id = 1"},
        {"NULL on a NOT NULL column", "people", 0, 1, " null ", "name does not allow NULL.", Rows{{"Ada"}},
         "SELECT name FROM people WHERE id = 1"},
        {"an SQL error", "people", 0, 0, "2", "UNIQUE constraint failed: people.id", Rows{{"1"}, {"2"}, {"3"}},
         "SELECT id FROM people ORDER BY id"},
        // Both read "1" in the grid, and the key keeps them apart.
        {"an untyped key holding the integer 1 beside the text '1'", "clash", 0, 1, "uno",
         "Cannot edit: 2 rows match the shown values; nothing was changed", Rows{{"int"}, {"text"}},
         "SELECT v FROM clash ORDER BY rowid"},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(table(c.table));
        const Rows before = pageRows();
        model->setStatusMessage(QStringLiteral("before"));
        EXPECT_FALSE(editCell(c.row, c.column, c.value));
        EXPECT_EQ(error(), c.message);
        EXPECT_EQ(rows(c.checkSQL), c.check);
        // The page is read again, so the grid drops the rejected text.
        EXPECT_EQ(pageRows(), before);
        EXPECT_NE(model->statusMessage(), QStringLiteral("before"));
    }
}

// Rows that read alike in the grid are told apart by what the page knows exactly (the rowid, a
// small BLOB's bytes, the text 'NULL'): the edit changes exactly the row chosen.
TEST_F(RowEditsTest, LookalikeRowsAreToldApartByTheirStoredValues)
{
    const struct {
        const char *name;
        QString table;
        int row;
        int column;
        QString value;
        QString checkSQL;
        Rows check;
    } cases[] = {
        {"rows told apart only by a blob", "blobs", 0, 0, "z", "SELECT a, hex(data) FROM blobs ORDER BY rowid",
         Rows{{"z", "01"}, {"x", "02"}}},
        {"the text 'NULL' beside a real NULL", "nulls", 1, 0, "5", "SELECT a, quote(b) FROM nulls ORDER BY rowid",
         Rows{{"1", "'NULL'"}, {"5", "NULL"}}},
    };
    connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        select(table(c.table));
        model->setErrorMessage(std::nullopt);
        EXPECT_TRUE(editCell(c.row, c.column, c.value));
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(rows(c.checkSQL), c.check);
    }
}

// A column without type affinity keeps the number a row holds; the shown text still finds it.
TEST_F(RowEditsTest, AnUntypedKeyFindsTheNumberItHolds)
{
    connect();
    select(table(QStringLiteral("untyped")));
    ASSERT_EQ(pageRows(), (Rows{{"1", "one"}, {"2.5", "two and a half"}, {"07", "seven"}}));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        model->setErrorMessage(std::nullopt);
        EXPECT_TRUE(editCell(row, 1, QStringLiteral("cell %1").arg(row)));
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
    }

    const auto origin = model->content().rowEditOrigin(1);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(await(model->content().updateTableRow(*origin, {{"v", "saved"}}).future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    // The keys keep their storage classes.
    EXPECT_EQ(rows(QStringLiteral("SELECT typeof(id), v FROM untyped ORDER BY rowid")),
              (Rows{{"integer", "cell 0"}, {"real", "saved"}, {"text", "cell 2"}}));
}

TEST_F(RowEditsTest, ARowChangedBehindThePageIsNotFoundAndThePageIsReloaded)
{
    connect();
    select(table(QStringLiteral("loose")));
    SqliteFile::run(file, QStringLiteral("UPDATE loose SET b = 9 WHERE a = 'x'"));
    EXPECT_FALSE(editCell(0, 0, QStringLiteral("z")));
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: row not found; reloaded"));
    EXPECT_EQ(pageRows().at(0), (QStringList{"x", "9"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT a FROM loose WHERE b = 9")), Rows{{"x"}});
}

TEST_F(RowEditsTest, WithoutAKeyACellIsLocatedByAllColumnsAndOneOfTwoDuplicatesChanges)
{
    connect();
    select(table(QStringLiteral("loose")));
    EXPECT_TRUE(editCell(0, 1, QStringLiteral("5")));
    EXPECT_EQ(rows(QStringLiteral("SELECT a, b FROM loose ORDER BY rowid")), (Rows{{"x", "5"}, {"y", "2"}, {"y", "2"}}));
    EXPECT_TRUE(editCell(2, 1, QStringLiteral("3")));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
    EXPECT_EQ(rows(QStringLiteral("SELECT a, b FROM loose ORDER BY b")), (Rows{{"y", "2"}, {"y", "3"}, {"x", "5"}}));
}

TEST_F(RowEditsTest, CellEditPreconditions)
{
    connect();
    EXPECT_FALSE(editCell(0, 0, QStringLiteral("x")));
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: only table rows can be edited"));

    select({QStringLiteral("main"), QStringLiteral("grown"), SidebarItem::Kind::view});
    EXPECT_FALSE(editCell(0, 1, QStringLiteral("x")));
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: only table rows can be edited"));

    select(table(QStringLiteral("people")));
    EXPECT_FALSE(editCell(7, 1, QStringLiteral("x")));
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: table data changed. Reload the table and try again."));
    EXPECT_FALSE(editCell(0, 9, QStringLiteral("x")));
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: table data changed. Reload the table and try again."));

    // A header the structure does not know.
    const TableData loaded = *model->content().tableData();
    TableData data = loaded;
    data.columns[4] = QStringLiteral("ghost");
    model->content().setTableData(data);
    EXPECT_FALSE(editCell(0, 4, QStringLiteral("x")));
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: column metadata is unavailable for ghost"));

    // Headers spelt in another letter case: the key is not found among them, so the row is
    // located by all its columns, and the SET uses the header's spelling.
    data = loaded;
    data.columns[0] = QStringLiteral("ID");
    data.columns[1] = QStringLiteral("NAME");
    model->content().setTableData(data);
    model->setErrorMessage(std::nullopt);
    EXPECT_TRUE(editCell(0, 1, QStringLiteral("Ann")));
    EXPECT_EQ(pageRows().at(0).at(1), QStringLiteral("Ann"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Ann"}});
}

TEST_F(RowEditsTest, ReadOnlyFilesRefuseEveryWrite)
{
    connect(/*readOnly=*/true);
    select(table(QStringLiteral("people")));
    const QString readOnly = DatabaseService::readOnlyWriteMessage;

    EXPECT_FALSE(editCell(0, 1, QStringLiteral("Zed")));
    EXPECT_EQ(error(), readOnly);
    EXPECT_EQ(pageRows().at(0).at(1), QStringLiteral("Ada"));

    EXPECT_FALSE(await(model->content().insertTableRow({{"id", "4"}, {"name", "Dee"}}).future()).ok());
    EXPECT_EQ(error(), readOnly);

    const auto origin = model->content().rowEditOrigin(1);
    ASSERT_TRUE(origin);
    EXPECT_FALSE(await(model->content().updateTableRow(*origin, {{"id", "2"}, {"name", "Bea"}}).future()).ok());
    EXPECT_EQ(error(), readOnly);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people ORDER BY id")), (Rows{{"Ada"}, {"Bo"}, {"Cy"}}));
}

TEST_F(RowEditsTest, SwitchingTablesWhileTheMetadataLoadsEndsTheEdit)
{
    connect();
    select(table(QStringLiteral("people")));
    model->structure().setTableStructure({});
    model->structure().setTableIndexes({});
    model->structure().setQueryEditableStructuresByItemID({});
    model->structure().setQueryEditableIndexesByItemID({});

    Task<Outcome<>> edit;
    {
        WorkerGate gate(serviceOf(*model));
        edit = model->content().updateTableCell(0, 1, QStringLiteral("Zed"));
        WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("loose")));
    }
    EXPECT_FALSE(await(edit.future()).ok());
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: table data changed. Reload the table and try again."));
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM people WHERE id = 1")), Rows{{"Ada"}});
}

TEST_F(RowEditsTest, APageReplacedDuringTheWriteIsReadAgainInsteadOfPatched)
{
    connect();
    select(table(QStringLiteral("people")));
    const TableData original = *model->content().tableData();

    Task<Outcome<>> edit;
    {
        WorkerGate gate(serviceOf(*model));
        edit = model->content().updateTableCell(0, 1, QStringLiteral("Zed"));
        // Another load put the rows in a different order meanwhile.
        TableData reordered = original;
        std::reverse(reordered.rows.begin(), reordered.rows.end());
        model->content().setTableData(reordered);
    }
    EXPECT_TRUE(await(edit.future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
    // Row 0 of the reordered page was Cy: patching by position would have shown Zed there.
    EXPECT_EQ(pageRows(), (Rows{{"1", "Zed", "36", "first", "NULL"},
                                {"2", "Bo", "NULL", "NULL", "1990-01-02"},
                                {"3", "Cy", "50", "x", "NULL"}}));
}

// A close that comes while the edit waits stops its write: the failure belongs to the closed
// file, so nothing is raised over the connection screen the tab shows next, and nothing lands.
TEST_F(RowEditsTest, AnEditStoppedByTheCloseIsTheClosedFilesAndRaisesNoAlert)
{
    struct Case {
        const char *name;
        std::function<Task<Outcome<>>(ContentModel &)> edit;
    };
    const Case cases[] = {
        {"cell edit", [](ContentModel &content) { return content.updateTableCell(0, 1, QStringLiteral("Zed")); }},
        {"row save",
         [](ContentModel &content) {
             return content.updateTableRow(*content.rowEditOrigin(0), {{QStringLiteral("name"), QStringLiteral("Zed")}});
         }},
        {"insert",
         [](ContentModel &content) { return content.insertTableRow({{QStringLiteral("name"), QStringLiteral("Zed")}}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connectFully();
        select(table(QStringLiteral("people")));
        Task<Outcome<>> edit;
        Task<> closing;
        {
            WorkerGate gate(serviceOf(*model));
            edit = c.edit(model->content());
            closing = model->disconnect();
        }
        const Outcome<> outcome = await(edit.future());
        await(closing.future());
        settle();
        EXPECT_EQ(outcome.kind, OutcomeKind::sessionClosed) << outcome.error.toStdString();
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        EXPECT_FALSE(model->isConnected());
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people WHERE name = 'Zed'")), Rows{{"0"}});
    }
}

// ---- Inserts ----

TEST_F(RowEditsTest, InsertsWriteTheGivenColumnsAndReload)
{
    connect();
    select(table(QStringLiteral("people")));
    EXPECT_TRUE(await(model->content().insertTableRow({{"id", "4"}, {"name", "Dee"}, {"age", "null"}, {"note", "  "}}).future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row inserted"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The typed null is NULL on the integer column; spaces stay text even where NULL is allowed.
    EXPECT_EQ(rows(QStringLiteral("SELECT id, name, age, note, born FROM people WHERE id = 4")),
              (Rows{{"4", "Dee", "<null>", "  ", "<null>"}}));
    EXPECT_EQ(pageRows().size(), 4);
}

// The rowid under another name, left empty, takes the engine's next number; a typed one is
// kept. A key that only looks like it still needs a value.
TEST_F(RowEditsTest, AnEmptyRowidKeyIsNumberedByTheEngine)
{
    SqliteFile::run(file, QStringLiteral("CREATE TABLE keyed(id INTEGER PRIMARY KEY, v TEXT) WITHOUT ROWID;"));
    connect();
    select(table(QStringLiteral("people")));
    const struct {
        const char *name;
        std::optional<QString> id; // none: the editor sent no id at all
        const char *stored;
    } cases[] = {
        {"Dee", QStringLiteral(""), "4"},
        {"Eve", QStringLiteral(" \n"), "5"},
        {"Fay", QStringLiteral("10"), "10"},
        {"Gus", std::nullopt, "11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> values{{"name", QString::fromLatin1(c.name)}};
        if (c.id)
            values.insert(QStringLiteral("id"), *c.id);
        model->setErrorMessage(std::nullopt);
        EXPECT_TRUE(await(model->content().insertTableRow(values).future()).ok());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Row inserted"));
        EXPECT_EQ(rows(QStringLiteral("SELECT id FROM people WHERE name = '%1'").arg(QLatin1String(c.name))),
                  Rows{{c.stored}});
    }

    select(table(QStringLiteral("keyed")));
    EXPECT_FALSE(await(model->content().insertTableRow({{"id", ""}, {"v", "x"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("id requires an integer value."));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM keyed")), Rows{{"0"}});
}

TEST_F(RowEditsTest, InsertRefusals)
{
    connect();
    EXPECT_FALSE(await(model->content().insertTableRow({{"name", "x"}}).future()).ok());
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    select(table(QStringLiteral("people")));
    model->setStatusMessage(QStringLiteral("before"));

    // The first message by column name: age before born before name.
    EXPECT_FALSE(await(model->content().insertTableRow({{"name", "null"}, {"age", "x"}, {"born", "y"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("age expects an integer."));

    select(table(QStringLiteral("codes")));
    model->setStatusMessage(QStringLiteral("before"));
    EXPECT_FALSE(await(model->content().insertTableRow({{"code", "a"}, {"label", "Dup"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("UNIQUE constraint failed: codes.code"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));

    // Only an autoincrement column given: nothing to insert, nothing said.
    select(table(QStringLiteral("people")));
    QList<ColumnInfo> structure = model->structure().tableStructure();
    structure[0].extra = QStringLiteral("auto_increment");
    model->structure().setTableStructure(structure);
    model->setErrorMessage(std::nullopt);
    EXPECT_FALSE(await(model->content().insertTableRow({{"id", "9"}}).future()).ok());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), Rows{{"3"}});

    await(serviceOf(*model).close());
    EXPECT_FALSE(await(model->content().insertTableRow({{"name", "Eve"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("Not connected to a SQLite database."));
}

// ---- Row saves ----

TEST_F(RowEditsTest, RowSaveSetsOnlyChangedColumnsOfTheRowItStartedOn)
{
    connect();
    select(table(QStringLiteral("people")));
    const auto origin = model->content().rowEditOrigin(1); // Bo
    ASSERT_TRUE(origin);
    // Changed behind the editor: a column the user did not touch is not written back.
    SqliteFile::run(file, QStringLiteral("UPDATE people SET note = 'fresh' WHERE id = 2"));
    // The user moved on; the save still goes to the row the editor was opened on.
    model->setSelectedRowIndex(0);
    select(table(QStringLiteral("loose")));

    const QMap<QString, QString> values{{"id", "2"}, {"name", "Bea"}, {"age", "  "}, {"note", ""}, {"born", "1990-01-02"}};
    EXPECT_TRUE(await(model->content().updateTableRow(*origin, values).future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, name, age, note, born FROM people ORDER BY id")),
              (Rows{{"1", "Ada", "36", "first", "<null>"},
                    {"2", "Bea", "<null>", "fresh", "1990-01-02"},
                    {"3", "Cy", "50", "x", "<null>"}}));
    // The loose table's page was not replaced by a page of people.
    EXPECT_EQ(model->content().tableData()->columns, (QStringList{"a", "b"}));
}

// The rowid alias is an ordinary column to a row save: it may be renumbered, but never cleared,
// since a rowid cannot be NULL.
TEST_F(RowEditsTest, RowSaveChangesTheRowidKeyButNeverClearsIt)
{
    connect();
    select(table(QStringLiteral("people")));
    const auto bo = model->content().rowEditOrigin(1);
    ASSERT_TRUE(bo);

    for (const char *cleared : {"", "  "}) {
        SCOPED_TRACE(testing::Message() << "'" << cleared << "'");
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(await(model->content().updateTableRow(*bo, {{"id", QString::fromLatin1(cleared)}}).future()).ok());
        EXPECT_EQ(error(), QStringLiteral("id requires an integer value."));
    }

    EXPECT_TRUE(await(model->content().updateTableRow(*bo, {{"id", "20"}, {"name", "Bea"}}).future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, name FROM people ORDER BY id")),
              (Rows{{"1", "Ada"}, {"3", "Cy"}, {"20", "Bea"}}));
}

TEST_F(RowEditsTest, RowSaveRefusals)
{
    connect();
    select(table(QStringLiteral("people")));
    const auto bo = model->content().rowEditOrigin(1);
    ASSERT_TRUE(bo);

    // Left as shown (a NULL cell left empty included): nothing runs.
    model->setErrorMessage(std::nullopt);
    EXPECT_TRUE(await(model->content().updateTableRow(*bo, {{"id", "2"}, {"name", "Bo"}, {"age", ""}, {"note", ""}}).future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("No row changes"));

    model->setStatusMessage(QStringLiteral("before"));
    EXPECT_FALSE(await(model->content().updateTableRow(*bo, {{"age", "x"}, {"born", "y"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("age expects an integer."));

    // The key column is not part of the row the editor saw.
    ContentModel::RowEditOrigin withoutKey = *bo;
    withoutKey.columns[0] = QStringLiteral("other");
    EXPECT_FALSE(await(model->content().updateTableRow(withoutKey, {{"id", "2"}, {"name", "Bea"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: table has no primary key or usable unique index"));

    SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id = 2"));
    EXPECT_FALSE(await(model->content().updateTableRow(*bo, {{"id", "2"}, {"name", "Bea"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: row not found; reloaded"));
    EXPECT_EQ(pageRows().size(), 2);

    select(table(QStringLiteral("loose")));
    const auto looseRow = model->content().rowEditOrigin(0);
    ASSERT_TRUE(looseRow);
    model->setStatusMessage(QStringLiteral("before"));
    EXPECT_FALSE(await(model->content().updateTableRow(*looseRow, {{"a", "z"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("Cannot edit: table has no primary key or usable unique index"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    EXPECT_EQ(rows(QStringLiteral("SELECT a FROM loose WHERE a = 'z'")), Rows());
}

} // namespace

namespace {

// An editor hands back the fields the user did not change as it loaded them, or leaves them
// out of a new row: a stored value of an unusual form does not block a save of another column,
// and a column left out takes the engine's default, even where it is NOT NULL.
TEST_F(RowEditsTest, UntouchedColumnsAreNeitherCheckedNorWritten)
{
    SqliteFile::run(file, QStringLiteral(
        "CREATE TABLE stock(id INTEGER PRIMARY KEY, qty INTEGER NOT NULL DEFAULT 0, status TEXT DEFAULT 'new',"
        " seen DATETIME, note TEXT);"
        "INSERT INTO stock VALUES (1, 5, 'open', '2024-02-03T10:00:00', 'a');"));
    connect();
    select(table(QStringLiteral("stock")));
    const auto first = model->content().rowEditOrigin(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(await(model->content().updateTableRow(*first, {{"qty", "5"}, {"status", "open"}, {"seen", "2024-02-03T10:00:00"},
                                                     {"note", "b"}})
                          .future()).ok())
        << error().toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT seen, note FROM stock WHERE id = 1")), (Rows{{"2024-02-03T10:00:00", "b"}}));

    // A changed value is still checked.
    const auto again = model->content().rowEditOrigin(0);
    ASSERT_TRUE(again);
    EXPECT_FALSE(await(model->content().updateTableRow(*again, {{"seen", "2024-02-03T11:00:00"}}).future()).ok());
    EXPECT_EQ(error(), QStringLiteral("seen expects a datetime like YYYY-MM-DD HH:MM:SS."));

    model->setErrorMessage(std::nullopt);
    EXPECT_TRUE(await(model->content().insertTableRow({{"note", "c"}}).future()).ok()) << error().toStdString();
    EXPECT_TRUE(await(model->content().insertTableRow({}).future()).ok()) << error().toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT id, qty, status, note FROM stock WHERE id > 1 ORDER BY id")),
              (Rows{{"2", "0", "new", "c"}, {"3", "0", "new", "<null>"}}));
}

} // namespace
