/*
 * Exercises copying SQLite tables: the parser that cuts the column list out of a stored CREATE
 * TABLE text, the builder of the row-copying statement, and the view model's duplicateTable() and
 * copyTableData() run against a database file. The plain TEST cases need no database; the TEST_F
 * cases begin with the schema from SetUp() and open it themselves before running a change. run()
 * waits for the change and settles the model, after which a test compares the stored data, the
 * model's messages and selection, and the backups in the folder. Backups have to be taken away
 * between steps, because takeOnlyBackup() and expectRefusedAfterBackup() demand exactly one. The
 * last tests send the same three changes through copyFrameCases to check how they treat the backup
 * step.
 */
#include "TableChangeFixture.h"
#include "sql/SqlText.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "sql/TableStatements.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace TableChangeTesting;

// Gives every test a fresh file with the same tables, so the expected row counts and stored texts
// below all depend on the schema in SetUp().
class TableCopiesTest : public TableChangeTest<AppViewModel> {
protected:
    // Writes the file but leaves it unopened, so each test can choose how to connect: writable,
    // read-only, under another path or through the service directly.
    void SetUp() override
    {
        // The tables are chosen for their differences. keyed and strict_t carry clauses after the
        // column list, and two names need quoting. The row in orphans points to a parent 5 that
        // does not exist. archive shares id and note with items, in another order. guarded accepts
        // the name 'a' but refuses 'b', so copying items into it fails on the second row.
        start(QStringLiteral(
            "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT NOT NULL, note TEXT);"
            "INSERT INTO items VALUES (1, 'a', 'x'), (2, 'b', NULL);"
            "CREATE INDEX items_name ON items(name);"
            "CREATE TABLE keyed(code TEXT PRIMARY KEY, qty INTEGER) WITHOUT ROWID;"
            "INSERT INTO keyed VALUES ('k', 5);"
            "CREATE TABLE strict_t(n INTEGER) STRICT;"
            "CREATE TABLE \"odd (name\" (a, b);"
            "INSERT INTO \"odd (name\" VALUES (1, 2);"
            "CREATE TABLE `we``ird`(`c``ol`);"
            "INSERT INTO `we``ird` VALUES (7);"
            "CREATE TABLE parents(id INTEGER PRIMARY KEY);"
            "CREATE TABLE orphans(pid INTEGER REFERENCES parents(id));"
            "INSERT INTO orphans VALUES (5);"
            "CREATE VIRTUAL TABLE search USING rtree(id, x0, x1);"
            "CREATE TABLE archive(note TEXT, id INTEGER, created TEXT DEFAULT 'then');"
            "INSERT INTO archive VALUES ('old', 100, 'long ago');"
            "CREATE TABLE caps(Id INTEGER, NAME TEXT);"
            "CREATE TABLE unrelated(z);"
            "CREATE TABLE guarded(id INTEGER PRIMARY KEY, name TEXT CHECK (name <> 'b'));"
            "CREATE VIEW item_names AS SELECT name FROM items;"));
    }

    // Returns the CREATE text exactly as SQLite keeps it, which lets tests compare spelling,
    // quoting and trailing clauses. A name without an entry gives an empty string, and exists()
    // relies on that.
    QString storedSQL(const QString &name) const
    {
        // The comparison is case-sensitive here, although SQLite itself treats table names that
        // differ in ASCII case as the same.
        const Rows found = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") + name + "'");
        return found.isEmpty() ? QString() : found.first().first();
    }
    bool exists(const QString &name) const { return !storedSQL(name).isEmpty(); }
};

// ---- Reading the stored definition ----

TEST(StoredTableDefinition, FindsTheColumnListPastNamesAndComments)
{
    // `body` is the expected rest of the statement from the opening parenthesis of the column list
    // to the end of the text, not just the parenthesised part.
    struct Case {
        const char *label;
        QString sql;
        QString body;
    };
    // Most cases place a parenthesis where a plain search for the first one would go wrong. In
    // `CREATE TABLE "odd (name" (a)` such a search would return `(name" (a)` instead of `(a)`. The
    // last case shows that WITHOUT ROWID and STRICT stay in the body, so a copy built from it can
    // keep them.
    const Case cases[] = {
        {"plain", "CREATE TABLE t(a, b)", "(a, b)"},
        {"blank before the list", "CREATE TABLE t \n (a)", "(a)"},
        {"double quotes", "CREATE TABLE \"odd (name\" (a)", "(a)"},
        {"doubled double quote", "CREATE TABLE \"a\"\"(b\"(c)", "(c)"},
        {"backticks", "CREATE TABLE `we``ird (x`(c)", "(c)"},
        {"brackets", "CREATE TABLE [x(y] (c)", "(c)"},
        {"apostrophes", "CREATE TABLE 'v_content'(docid INTEGER PRIMARY KEY, 'c0a')",
         "(docid INTEGER PRIMARY KEY, 'c0a')"},
        {"schema", "CREATE TABLE main.\"t(\" (c)", "(c)"},
        {"temporary, if not exists", "create temp table if not exists t (c)", "(c)"},
        {"comments", "CREATE TABLE /* (not this) */ t -- nor (this\n (c)", "(c)"},
        {"non-ASCII name", "CREATE TABLE Bestellübersicht(c)", "(c)"},
        {"clauses after the list", "CREATE TABLE t(c PRIMARY KEY) WITHOUT ROWID, STRICT",
         "(c PRIMARY KEY) WITHOUT ROWID, STRICT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto definition = StructureModel::parseStoredTableDefinition(c.sql);
        // Stops the test before an empty optional is dereferenced below; the remaining cases are
        // then not run.
        ASSERT_TRUE(definition);
        EXPECT_FALSE(definition->isVirtual);
        EXPECT_EQ(definition->body, c.body);
    }
}

// A virtual table is a successful parse with its flag set, while a text without a usable column
// list gives no definition at all. Callers can therefore tell the two apart.
TEST(StoredTableDefinition, TellsVirtualTablesAndRefusesOtherTexts)
{
    const auto rtree = StructureModel::parseStoredTableDefinition("CREATE VIRTUAL TABLE search USING rtree(id, x0, x1)");
    ASSERT_TRUE(rtree);
    EXPECT_TRUE(rtree->isVirtual);
    // The arguments after USING are for the module and are not a column list, so they must not end
    // up in the body.
    EXPECT_TRUE(rtree->body.isEmpty());

    // These have no column list to copy: another kind of object, a table made by AS SELECT, a
    // missing name, a missing list, or a quote or comment that never closes and so swallows the
    // parenthesis after it.
    for (const char *sql : {"", "NULL", "CREATE VIEW v AS SELECT 1", "CREATE TABLE t AS SELECT 1",
                            "CREATE TABLE \"never closed (a)", "CREATE TABLE /* never closed (a)", "CREATE TABLE (a)",
                            "CREATE TABLE t"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(StructureModel::parseStoredTableDefinition(QString::fromUtf8(sql)), std::nullopt);
    }
}

// ---- Duplicate and copy structure ----

TEST_F(TableCopiesTest, DuplicatesStructureAndRowsAndSelectsTheCopy)
{
    connect();
    // Another table is selected first, so the check of the selection further down proves that
    // duplicating moved it to the copy.
    select(table(QStringLiteral("keyed")));

    // The blanks around the new name must be trimmed: the status, the stored text and the
    // selection are all expected to say items_copy. The last argument asks for the rows as well.
    run(model->structure().duplicateTable(table(QStringLiteral("items")), QStringLiteral("  items_copy "), true));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Taken before the status is checked, because the file name contains a time and can't be
    // written into the expected text beforehand.
    const QString backup = takeOnlyBackup(QStringLiteral("duplicate-table"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Duplicated table to items_copy \u2014 backup: ") + backup);
    // The new name is put in backticks while the column list keeps the source's own wording, so
    // types and constraints such as NOT NULL survive unchanged.
    EXPECT_EQ(storedSQL(QStringLiteral("items_copy")),
              QStringLiteral("CREATE TABLE `items_copy` (id INTEGER PRIMARY KEY, name TEXT NOT NULL, note TEXT)"));
    // rows() shows a NULL as the text <null>, which keeps it distinct from an empty string.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM items_copy ORDER BY id")), (Rows{{"1", "a", "x"}, {"2", "b", "<null>"}}));
    // Indexes are not part of the stored table text.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE tbl_name = 'items_copy' AND type = 'index'")),
              Rows{{"0"}});

    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("items_copy")));
    EXPECT_TRUE(listedTables().contains(QStringLiteral("items_copy")));
    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{"id", "name", "note"}));
    // The Content mode is showing, so selecting the copy must also load its page; the assertion
    // guards the dereference on the next line.
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->rows.size(), 2);
    EXPECT_FALSE(model->isLoading());
}

TEST_F(TableCopiesTest, CopiesTheStructureAloneWithItsClauses)
{
    connect();
    // Leaving the Content mode first is what makes the missing page at the end of each round
    // meaningful.
    await(model->switchContentTab(ContentTab::structure).future());
    struct Case {
        const char *source;
        const char *copy;
        QString expected;
    };
    // Each expected text joins the quoted new name to the source's body with one space. For
    // we`ird, stored as `we``ird`(`c``ol`), the copy str`ange becomes `str``ange` (`c``ol`): the
    // backtick in the new name is doubled, and the column is taken over as it was written.
    const Case cases[] = {
        {"keyed", "keyed2", "CREATE TABLE `keyed2` (code TEXT PRIMARY KEY, qty INTEGER) WITHOUT ROWID"},
        {"strict_t", "strict2", "CREATE TABLE `strict2` (n INTEGER) STRICT"},
        {"odd (name", "odd2", "CREATE TABLE `odd2` (a, b)"},
        {"we`ird", "str`ange", "CREATE TABLE `str``ange` (`c``ol`)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        run(model->structure().duplicateTable(table(QString::fromUtf8(c.source)), QString::fromUtf8(c.copy), false));
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        // Also deletes the backup, so that the next round again finds exactly one.
        const QString backup = takeOnlyBackup(QStringLiteral("copy-table-structure"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Copied structure to ") + c.copy + QStringLiteral(" \u2014 backup: ") + backup);
        EXPECT_EQ(storedSQL(QString::fromUtf8(c.copy)), c.expected);
        // The name has to be quoted here too, as str`ange would otherwise break the query. Zero
        // rows prove that the structure was copied without data.
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM ") + SqlText::quoteIdentifier(QString::fromUtf8(c.copy))),
                  Rows{{"0"}});
        EXPECT_EQ(model->selectedItem(), table(QString::fromUtf8(c.copy)));
        // Outside the Content mode no page is loaded.
        EXPECT_FALSE(model->content().tableData().has_value());
    }
}

TEST_F(TableCopiesTest, AFailedRowCopyTakesTheNewTableWithIt)
{
    connect();
    // The marker replaces the real table list; if it is still there afterwards, the failed change
    // did not read the lists again.
    markLists();
    // The row was written while foreign keys were off; the workspace's connection checks them,
    // so the INSERT fails after the CREATE succeeded.
    run(model->structure().duplicateTable(table(QStringLiteral("orphans")), QStringLiteral("orphans2"), true));

    EXPECT_TRUE(model->errorMessage().value_or(QString()).contains(QStringLiteral("FOREIGN KEY constraint failed")))
        << model->errorMessage().value_or(QString()).toStdString();
    // CREATE and INSERT have to succeed or fail together. Without a shared transaction an empty
    // orphans2 would stay behind.
    EXPECT_FALSE(exists(QStringLiteral("orphans2")));
    EXPECT_EQ(listedTables(), QStringList{QStringLiteral("marker")});
    const QString backup = takeOnlyBackup(QStringLiteral("duplicate-table"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Duplicate failed \u2014 backup: ") + backup);
    EXPECT_FALSE(model->isLoading());

    // The connection is left outside any transaction: a later change commits on its own.
    run(model->structure().duplicateTable(table(QStringLiteral("items")), QStringLiteral("later"), true));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM later")), Rows{{"2"}});
}

TEST_F(TableCopiesTest, RefusesWhatItCannotCopy)
{
    connect();
    struct Case {
        const char *label;
        QString source;
        QString newName;
        bool includeData;
        QString error; // the whole text, or a part of the database's message
        QString status;
    };
    // Items passes the check for an unchanged name, because that check respects letter case, but
    // SQLite ignores case in table names and refuses the CREATE. The flag for the rows also
    // decides which of the two status texts appears.
    const Case cases[] = {
        {"a virtual table", "search", "search2", true,
         "search is a virtual table; SQLite Tindle copies only ordinary tables.", "Duplicate failed"},
        {"a virtual table's structure", "search", "search2", false,
         "search is a virtual table; SQLite Tindle copies only ordinary tables.", "Copy structure failed"},
        {"a table that does not exist", "missing", "missing2", false,
         "Could not read the CREATE TABLE statement for missing.", "Copy structure failed"},
        {"a name differing in case only", "items", "Items", true, "already exists", "Duplicate failed"},
        {"a taken name", "items", "keyed", false, "already exists", "Copy structure failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Set again in each round, so every refusal is checked on its own for leaving the lists
        // alone.
        markLists();
        run(model->structure().duplicateTable(table(c.source), c.newName, c.includeData));
        EXPECT_TRUE(model->errorMessage().value_or(QString()).contains(c.error))
            << model->errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(listedTables(), QStringList{QStringLiteral("marker")});
        // The backup comes first and stays, named in the status.
        expectRefusedAfterBackup(c.status);
        EXPECT_FALSE(model->isLoading());
    }
    // Looks at the file after all the refusals: no partial copy exists and the source still has
    // its two rows.
    EXPECT_FALSE(exists(QStringLiteral("search2")));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"2"}});
}

TEST_F(TableCopiesTest, DuplicateIgnoresViewsAndUnchangedNames)
{
    connect();
    struct Case {
        const char *label;
        SidebarItem item;
        QString newName;
    };
    // Names are trimmed before they are compared, so " items " equals the source and counts as
    // unchanged, and " \n\t" counts as blank.
    const Case cases[] = {
        {"a view", view(QStringLiteral("item_names")), "names"},
        {"a blank name", table(QStringLiteral("items")), " \n\t"},
        {"the same name", table(QStringLiteral("items")), " items "},
    };
    for (const Case &c : cases) {
        for (const bool includeData : {true, false}) {
            SCOPED_TRACE(c.label);
            // Both messages are filled beforehand. Finding them untouched shows that the call
            // returned before it cleared an old error or wrote a status, which a check for empty
            // messages could not show.
            model->setErrorMessage(QStringLiteral("earlier"));
            model->setStatusMessage(QStringLiteral("before"));
            run(model->structure().duplicateTable(c.item, c.newName, includeData));
            EXPECT_EQ(model->errorMessage(), QStringLiteral("earlier"));
            EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
            EXPECT_FALSE(model->isLoading());
            // The request must be dropped before the backup step, or every ignored call would
            // leave a file behind.
            EXPECT_TRUE(takeBackups().isEmpty());
        }
    }
}

// ---- Copy data ----

TEST(CopyTableDataStatement, ListsTheColumnsOnThreeLines)
{
    // The source comes before the target in the arguments, although the target comes first in the
    // SQL. The same column list appears in INSERT and SELECT, which pairs values by name whatever
    // order either table declares them in.
    EXPECT_EQ(TableStatements::copyColumns("main", "items", "archive", {"id", "note"}),
              "INSERT INTO `main`.`archive` (`id`, `note`)\nSELECT `id`, `note`\nFROM `main`.`items`");
    EXPECT_EQ(TableStatements::copyColumns("main", "we`ird", "t`2", {"c`ol"}),
              "INSERT INTO `main`.`t``2` (`c``ol`)\nSELECT `c``ol`\nFROM `main`.`we``ird`");
}

TEST_F(TableCopiesTest, AppendsRowsOverTheCommonColumnsInTheSourceOrder)
{
    connect();
    select(table(QStringLiteral("items")));
    // A copy of the page from before the change, to compare with what is shown afterwards.
    const Rows shown = model->content().tableData()->rows;

    // items has id, name and note; archive has note, id and created. The shared columns are id and
    // note, so name is left out and created falls back to its default 'then'.
    run(model->structure().copyTableData(table(QStringLiteral("items")), QStringLiteral(" archive ")));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    const QString backup = takeOnlyBackup(QStringLiteral("copy-table-data"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Copied data to archive \u2014 backup: ") + backup);
    // The target keeps its row; its own column gets its default; values land by name.
    EXPECT_EQ(rows(QStringLiteral("SELECT note, id, created FROM archive ORDER BY id")),
              (Rows{{"x", "1", "then"}, {"<null>", "2", "then"}, {"old", "100", "long ago"}}));
    // The source was selected: nothing of it is reloaded.
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("items")));
    EXPECT_EQ(model->content().tableData()->rows, shown);
    EXPECT_FALSE(model->isLoading());
}

TEST_F(TableCopiesTest, ASelectedTargetIsShownAgainInItsMode)
{
    struct Case {
        const char *label;
        ContentTab mode;
        bool pageReloaded;
        bool structureReloaded;
    };
    // The page is read again in the Content mode and the details in the Structure mode; in the
    // Query mode neither is.
    const Case cases[] = {{"content", ContentTab::content, true, false},
                          {"structure", ContentTab::structure, false, true},
                          {"query", ContentTab::query, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the target while the model is disconnected, so each round starts from zero rows
        // and a reloaded page shows exactly the two copied ones.
        SqliteFile::run(file, QStringLiteral("DELETE FROM archive"));
        connect();
        select(table(QStringLiteral("archive")));
        // Loads the page explicitly, so there is one to compare in every round, even when the mode
        // set afterwards would not load any.
        await(model->content().loadTableContent(table(QStringLiteral("archive")), 0, false).future());
        await(model->switchContentTab(c.mode).future());
        settle();
        // A marker in place of the loaded details tells whether the structure was read again.
        TableDetails marker;
        marker.createStatement = QStringLiteral("marker");
        // Must come after the switch of mode has settled, since loading the structure would
        // replace the marker.
        model->structure().setTableDetails(marker);
        ASSERT_TRUE(model->content().tableData());
        ASSERT_TRUE(model->content().tableData()->rows.isEmpty());

        run(model->structure().copyTableData(table(QStringLiteral("items")), QStringLiteral("archive")));

        EXPECT_EQ(model->errorMessage(), std::nullopt);
        // Two rows mean the page was read again after the copy; zero means the empty page loaded
        // earlier is still shown.
        EXPECT_EQ(model->content().tableData()->rows.size(), c.pageReloaded ? 2 : 0);
        EXPECT_EQ(model->structure().tableDetails()->createStatement == QStringLiteral("marker"), !c.structureReloaded);
        // Keeps the part before the dash, so the backup's changing file name does not matter.
        EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Copied data to archive"));
        takeBackups();
        // The next round writes to the file directly and then connects anew.
        await(model->disconnect().future());
    }
}

TEST_F(TableCopiesTest, CopyDataFailuresNameTheCause)
{
    connect();
    struct Case {
        const char *label;
        QString source;
        QString target;
        QString error; // the whole text, or a part of the database's message
    };
    // A target that does not exist has no columns, so it ends in the same message as a target that
    // shares none. guarded does share columns and gets as far as the INSERT, where the row with
    // name 'b' breaks its CHECK.
    const Case cases[] = {
        // Letter case counts: Id and NAME match neither id nor name.
        {"no name in common", "items", "caps", "No compatible columns found between items and caps."},
        {"a missing target", "items", "nowhere", "No compatible columns found between items and nowhere."},
        {"a constraint of the target", "items", "guarded", "CHECK constraint failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        run(model->structure().copyTableData(table(c.source), c.target));
        EXPECT_TRUE(model->errorMessage().value_or(QString()).contains(c.error))
            << model->errorMessage().value_or(QString()).toStdString();
        EXPECT_FALSE(model->isLoading());
        // The backup is made before the columns are read, and it stays, named in the status.
        expectRefusedAfterBackup(QStringLiteral("Copy data failed"));
    }
    // One statement: the row that passed the check is not kept either.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM guarded")), Rows{{"0"}});
}

TEST_F(TableCopiesTest, CopyDataIgnoresViewsAndUnchangedTargets)
{
    connect();
    struct Case {
        const char *label;
        SidebarItem source;
        QString target;
    };
    const Case cases[] = {
        {"a view", view(QStringLiteral("item_names")), "archive"},
        {"a blank target", table(QStringLiteral("items")), "  "},
        {"the source itself", table(QStringLiteral("items")), "\titems\n"},
    };
    // As with duplicating, "\titems\n" is trimmed to the source's own name. The prepared messages
    // and the absence of a backup show that nothing was started.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        model->setErrorMessage(QStringLiteral("earlier"));
        model->setStatusMessage(QStringLiteral("before"));
        run(model->structure().copyTableData(c.source, c.target));
        EXPECT_EQ(model->errorMessage(), QStringLiteral("earlier"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_FALSE(model->isLoading());
        EXPECT_TRUE(takeBackups().isEmpty());
    }
    // archive still has just its original row, so the view's rows were not copied into it either.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM archive")), Rows{{"1"}});
}

// ---- The frame the three share ----

struct CopyFrameCase {
    // One change together with the texts expected at each possible end, so that every test below
    // can run all three through the same checks.
    const char *label;
    // Takes the model as an argument because the table of cases outlives the single tests, each of
    // which has its own model.
    std::function<Task<ChangeOutcome>(AppViewModel &)> start;
    // Completes the sentence "Could not create backup before ...", so it is worded to fit in the
    // middle of it.
    QString backupVerb;
    QString skipped;
    QString failed;
    QString succeeded;
};

// All three read from items. The first two would create c and the last adds to archive, which is
// why the tests that expect no change look at both tables at the end.
const CopyFrameCase copyFrameCases[] = {
    {"duplicate",
     [](AppViewModel &model) { return model.structure().duplicateTable(table(QStringLiteral("items")), QStringLiteral("c"), true); },
     "duplicating table", "Duplicate skipped", "Duplicate failed", "Duplicated table to c"},
    {"copy structure",
     [](AppViewModel &model) { return model.structure().duplicateTable(table(QStringLiteral("items")), QStringLiteral("c"), false); },
     "copying table structure", "Copy structure skipped", "Copy structure failed", "Copied structure to c"},
    {"copy data",
     [](AppViewModel &model) { return model.structure().copyTableData(table(QStringLiteral("items")), QStringLiteral("archive")); },
     "copying table data", "Copy data skipped", "Copy data failed", "Copied data to archive"},
};

TEST_F(TableCopiesTest, AFailedBackupRunsNothing)
{
    // The backup's name would be too long for the file system.
    connect(false, QDir(folder()).filePath(QString(250, QLatin1Char('x')) + QStringLiteral(".sqlite")));
    for (const CopyFrameCase &c : copyFrameCases) {
        SCOPED_TRACE(c.label);
        run(c.start(*model));
        const QString prefix = QStringLiteral("Could not create backup before ") + c.backupVerb + QStringLiteral(": ");
        const QString error = model->errorMessage().value_or(QString());
        // The text must go on after the prefix, so an error that gives no cause fails the test.
        EXPECT_TRUE(error.startsWith(prefix) && error.size() > prefix.size()) << error.toStdString();
        // "Skipped" means that the change was never tried, unlike "failed", and no backup is named
        // because none was made.
        EXPECT_EQ(model->statusMessage(), c.skipped);
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_FALSE(exists(QStringLiteral("c")));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM archive")), Rows{{"1"}});
}

TEST_F(TableCopiesTest, AReadOnlyFileGetsNoBackupAndChangesNothing)
{
    connect(/*readOnly=*/true);
    for (const CopyFrameCase &c : copyFrameCases) {
        SCOPED_TRACE(c.label);
        run(c.start(*model));
        // The refusal is compared as a whole, so it has to be the model's own text and not a
        // message from the database.
        EXPECT_EQ(model->errorMessage(), readOnlyText);
        // The status has no backup suffix: the read-only check comes before the backup, and the
        // empty list below confirms it.
        EXPECT_EQ(model->statusMessage(), c.failed);
        EXPECT_FALSE(model->isLoading());
        EXPECT_TRUE(takeBackups().isEmpty());
    }
    EXPECT_FALSE(exists(QStringLiteral("c")));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM archive")), Rows{{"1"}});
}

TEST_F(TableCopiesTest, WithoutABackupTheStatusIsBare)
{
    // Opens the file through the service instead of connect(), and the next line selects the
    // database by hand. In this state the changes go ahead without making a backup.
    await(serviceOf(*model).open(file, false));
    WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    for (const CopyFrameCase &c : copyFrameCases) {
        SCOPED_TRACE(c.label);
        run(c.start(*model));
        // Compared in full, so a dash or an empty backup name after the text would fail the test.
        EXPECT_EQ(model->statusMessage(), c.succeeded);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        // The second duplicate needs the name free again.
        SqliteFile::run(file, QStringLiteral("DROP TABLE IF EXISTS c"));
    }
}

} // namespace
