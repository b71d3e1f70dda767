/*
 * Exercises creating and renaming tables, and the outcome values that these and the drop, clear,
 * duplicate and copy changes give their callers. One test needs no database and compares the SQL
 * built for a new table; the others work on a small SQLite file and set what it stored against
 * selection, lists, caches, backups and messages. Three endings are kept apart: input that is
 * ignored leaves earlier messages standing, a refused statement keeps its backup but reloads
 * nothing, and a closed file is reported only to the caller. Some tests run their cases in
 * sequence on one file, so a case may need the tables left by those before it.
 */
#include "TableChangeFixture.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "sql/TableStatements.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace TableChangeTesting;

// Adds the schema, a way to make backups fail and helpers for the caches that are keyed by item
// identity, such as main.items.
class TableOperationsTest : public TableChangeTest<PreloadVisibleModel> {
protected:
    // The table items is the one to rename, and its name is also the taken one for a create. The
    // table other is the bystander and the taken name for a rename. The view is there to be
    // refused.
    void SetUp() override
    {
        start(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                             "INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                             "CREATE TABLE other(k TEXT PRIMARY KEY, v TEXT);"
                                             "INSERT INTO other VALUES ('k1', 'v1');"
                                             "CREATE VIEW item_names AS SELECT name FROM items;"));
    }

    // A saved path whose backup name is too long for any file system, so the copy fails.
    void connectWithFailingBackups()
    {
        // The file name alone has 250 + 7 = 257 characters. Common file systems stop at 255 bytes
        // for one name, so a copy named after it cannot be created.
        connect(false, QDir(folder()).filePath(QString(250, QLatin1Char('x')) + QStringLiteral(".sqlite")));
    }

    // Reads the statement as SQLite keeps it, which is without the schema: `main`.`orders` in the
    // command becomes `orders` here. The name is placed between single quotes as it is, so it must
    // not contain one; a backtick needs no care. An unknown table gives an empty string.
    QString storedSQL(const QString &name) const
    {
        const Rows found = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") + name + "'");
        return found.isEmpty() ? QString() : found.first().first();
    }

    // Puts something under the identity in every per-item cache.
    void seedCaches(const QString &id)
    {
        // Changes a copy of the whole map and sets it back, so entries under other identities stay
        // and two identities can be seeded one after the other.
        auto names = model->structure().queryAutocompleteColumnsByItemID();
        names.insert(id, {QStringLiteral("stale")});
        model->structure().setQueryAutocompleteColumnsByItemID(names);
        ColumnInfo stale;
        // No table in these tests has a column called stale, so finding it later would mean that
        // an old entry was kept.
        stale.field = QStringLiteral("stale");
        auto structures = model->structure().queryEditableStructuresByItemID();
        structures.insert(id, {stale});
        model->structure().setQueryEditableStructuresByItemID(structures);
        auto indexes = model->structure().queryEditableIndexesByItemID();
        // An empty list is enough, because the checks ask whether the key is present and not what
        // it holds.
        indexes.insert(id, {});
        model->structure().setQueryEditableIndexesByItemID(indexes);
    }

    // Looks at all three maps that seedCaches() fills and prints the identity, so a failure shows
    // which name was left behind.
    void expectNoCaches(const QString &id)
    {
        EXPECT_FALSE(model->structure().queryAutocompleteColumnsByItemID().contains(id)) << id.toStdString();
        EXPECT_FALSE(model->structure().queryEditableStructuresByItemID().contains(id)) << id.toStdString();
        EXPECT_FALSE(model->structure().queryEditableIndexesByItemID().contains(id)) << id.toStdString();
    }
};

// ---- Create ----

TEST(CreateTableStatement, BuildsOneOfThreeShapes)
{
    // One column definition and the exact statement expected for it; schema, table and column name
    // are the same throughout.
    struct Case {
        const char *label;
        QString type;
        bool primaryKey;
        bool autoIncrement;
        QString expected;
    };
    // The shape depends on the two flags. Key and autoincrement together give the inline INTEGER
    // PRIMARY KEY AUTOINCREMENT, whatever type was passed, since SQLite allows AUTOINCREMENT on no
    // other type. A key alone gives NOT NULL and a separate PRIMARY KEY clause. Without a key
    // there is only NOT NULL, and the autoincrement flag has no effect.
    const Case cases[] = {
        {"the sheet's defaults", "INTEGER", true, true,
         "CREATE TABLE `main`.`orders` (`id` INTEGER PRIMARY KEY AUTOINCREMENT)"},
        {"autoincrement replaces the type", "TEXT", true, true,
         "CREATE TABLE `main`.`orders` (`id` INTEGER PRIMARY KEY AUTOINCREMENT)"},
        {"a key of another type", "TEXT", true, false,
         "CREATE TABLE `main`.`orders` (`id` TEXT NOT NULL, PRIMARY KEY (`id`))"},
        {"autoincrement without a key is ignored", "TEXT", false, true,
         "CREATE TABLE `main`.`orders` (`id` TEXT NOT NULL)"},
        {"no key", "varchar(20)", false, false, "CREATE TABLE `main`.`orders` (`id` varchar(20) NOT NULL)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TableStatements::create("main", "orders", "id", c.type, c.primaryKey, c.autoIncrement),
                  c.expected);
    }
    // The column name appears twice in this shape, and its backtick has to be doubled in the
    // PRIMARY KEY clause as well as in the definition.
    EXPECT_EQ(TableStatements::create("main", "we`ird", "c`ol", "TEXT", true, false),
              "CREATE TABLE `main`.`we``ird` (`c``ol` TEXT NOT NULL, PRIMARY KEY (`c``ol`))");
}

TEST_F(TableOperationsTest, CreatesSelectsAndShowsTheNewTable)
{
    connect();
    // Another table is selected first, so that the selection has to move to the new one and is not
    // merely filled in.
    select(table(QStringLiteral("items")));

    // All three texts carry surrounding white space. The stored statement, the status and the
    // selection below must show them trimmed.
    run(model->structure().createTable(QStringLiteral("  orders \n"), QStringLiteral(" id "), QStringLiteral(" TEXT "), true, false));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(storedSQL(QStringLiteral("orders")), QStringLiteral("CREATE TABLE `orders` (`id` TEXT NOT NULL, PRIMARY KEY (`id`))"));
    const QString backup = takeOnlyBackup(QStringLiteral("create-table"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Created table main.orders \u2014 backup: ") + backup);
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("orders")));
    EXPECT_TRUE(listedTables().contains(QStringLiteral("orders")));
    // Structure and page must belong to the new table: one column called id and no rows, where
    // items had two columns and three rows.
    EXPECT_EQ(fields(model->structure().tableStructure()), QStringList{QStringLiteral("id")});
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->columns, QStringList{QStringLiteral("id")});
    EXPECT_TRUE(model->content().tableData()->rows.isEmpty());
    EXPECT_FALSE(model->isLoading());
}

TEST_F(TableOperationsTest, CreatingOutsideTheContentModeLoadsNoPage)
{
    connect();
    // The mode is chosen before the create, because it decides what is loaded for the new table
    // afterwards.
    await(model->switchContentTab(ContentTab::structure).future());
    run(model->structure().createTable(QStringLiteral("orders"), QStringLiteral("id"), QStringLiteral("INTEGER"), true, true));

    EXPECT_EQ(storedSQL(QStringLiteral("orders")), QStringLiteral("CREATE TABLE `orders` (`id` INTEGER PRIMARY KEY AUTOINCREMENT)"));
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("orders")));
    EXPECT_EQ(fields(model->structure().tableStructure()), QStringList{QStringLiteral("id")});
    // No table was selected earlier in this test, so a page here could only have come from the
    // create.
    EXPECT_EQ(model->content().tableData(), std::nullopt);
    EXPECT_EQ(model->activeTab(), ContentTab::structure);
}

TEST_F(TableOperationsTest, CreateIgnoresIncompleteInput)
{
    connect();
    struct Case {
        const char *label;
        // Separates a missing schema from an empty one; both must stop the create.
        std::optional<QString> schema;
        QString name, column, type;
    };
    // Each case spoils one input and leaves the rest valid, so a create that ran could be blamed
    // on that input alone.
    const Case cases[] = {
        {"no schema", std::nullopt, "orders", "id", "INTEGER"},
        {"empty schema", QString(), "orders", "id", "INTEGER"},
        {"blank name", "main", " \n\t", "id", "INTEGER"},
        {"blank column", "main", "orders", "  ", "INTEGER"},
        {"blank type", "main", "orders", "id", "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // createTable() has no schema parameter, so the schema is varied through the model's
        // selected database.
        WorkspaceTestAccess::setSelectedDatabase(*model, c.schema);
        model->setErrorMessage(QStringLiteral("earlier"));
        model->setStatusMessage(QStringLiteral("before"));
        run(model->structure().createTable(c.name, c.column, c.type, true, true));
        // An ignored create must not clear messages either, so the texts set just before have to
        // be found as they were.
        EXPECT_EQ(model->errorMessage(), QStringLiteral("earlier"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_FALSE(model->isLoading());
        EXPECT_TRUE(takeBackups().isEmpty());
        EXPECT_TRUE(storedSQL(QStringLiteral("orders")).isEmpty());
    }
}

// The name items is taken, so the input passes the checks and it is SQLite that refuses it, after
// the backup has been made.
TEST_F(TableOperationsTest, ACreateTheDatabaseRefusesReloadsNothing)
{
    connect();
    select(table(QStringLiteral("other")));
    markLists();

    run(model->structure().createTable(QStringLiteral("items"), QStringLiteral("id"), QStringLiteral("INTEGER"), false, false));

    // Only a fragment is compared, because the sentence around it is worded by SQLite.
    EXPECT_TRUE(model->errorMessage().value_or(QString()).contains(QStringLiteral("already exists")))
        << model->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(listedTables(), QStringList{QStringLiteral("marker")});
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("other")));
    // The copy made before the attempt is kept, and the status names it.
    const QString backup = takeOnlyBackup(QStringLiteral("create-table"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Create table failed \u2014 backup: ") + backup);
    EXPECT_FALSE(model->isLoading());
}

// ---- Rename ----

TEST_F(TableOperationsTest, ARenamedSelectedTableStaysSelectedWithItsFirstPage)
{
    connect();
    select(table(QStringLiteral("items")));
    seedCaches(QStringLiteral("main.items"));
    // The new name gets stale entries too. They could remain from an earlier table called goods,
    // and the rename has to replace them with what it reads now.
    seedCaches(QStringLiteral("main.goods"));
    // Stands for a preload still running for the old name; the rename must cancel it and take it
    // out of the map.
    StructureModel::BackgroundTask preload;
    model->preloads().insert(QStringLiteral("main.items"), preload);

    // The new name is padded, yet status, selection and file must all show goods.
    run(model->structure().renameTable(table(QStringLiteral("items")), QStringLiteral(" goods ")));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    const QString backup = takeOnlyBackup(QStringLiteral("rename-table"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Renamed table to goods \u2014 backup: ") + backup);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM goods")), Rows{{"3"}});
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("goods")));
    EXPECT_TRUE(listedTables().contains(QStringLiteral("goods")));
    EXPECT_FALSE(listedTables().contains(QStringLiteral("items")));
    ASSERT_TRUE(model->content().tableData());
    // The page must be there again with its three rows, since the renamed table has the same
    // content under another identity.
    EXPECT_EQ(model->content().tableData()->rows.size(), 3);
    EXPECT_EQ(fields(model->structure().tableStructure()), (QStringList{QStringLiteral("id"), QStringLiteral("name")}));

    // Nothing known of the old name survives, and the new name holds what was read now.
    expectNoCaches(QStringLiteral("main.items"));
    EXPECT_TRUE(preload.isCanceled());
    EXPECT_FALSE(model->preloads().contains(QStringLiteral("main.items")));
    // The seeded entry held the column stale, so finding id and name proves that the structure was
    // read again after the rename.
    EXPECT_EQ(fields(model->structure().queryEditableStructuresByItemID().value(QStringLiteral("main.goods"))),
              (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_FALSE(model->isLoading());
}

TEST_F(TableOperationsTest, RenamingAnotherTableLeavesTheSelectionAlone)
{
    connect();
    select(table(QStringLiteral("other")));
    const Rows shown = model->content().tableData()->rows;
    // Seeds the renamed table and the selected one, to show that just the entries of the old name
    // are thrown away.
    seedCaches(QStringLiteral("main.items"));
    seedCaches(QStringLiteral("main.other"));

    run(model->structure().renameTable(table(QStringLiteral("items")), QStringLiteral("goods")));

    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Renamed table to goods"));
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("other")));
    EXPECT_EQ(model->content().tableData()->rows, shown);
    EXPECT_TRUE(listedTables().contains(QStringLiteral("goods")));
    expectNoCaches(QStringLiteral("main.items"));
    EXPECT_TRUE(model->structure().queryEditableStructuresByItemID().contains(QStringLiteral("main.other")));
}

TEST_F(TableOperationsTest, RenameIgnoresViewsAndUnchangedNames)
{
    connect();
    struct Case {
        const char *label;
        SidebarItem item;
        QString newName;
    };
    // The last case equals the old name once trimmed, so there is nothing to rename. The blank one
    // becomes empty in the same way.
    const Case cases[] = {
        {"a view", {QStringLiteral("main"), QStringLiteral("item_names"), SidebarItem::Kind::view}, "names"},
        {"a blank name", table(QStringLiteral("items")), " \n "},
        {"the same name", table(QStringLiteral("items")), " items "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        model->setErrorMessage(QStringLiteral("earlier"));
        model->setStatusMessage(QStringLiteral("before"));
        // No backup may be made for these cases, so the decision to ignore them has to come before
        // the copy.
        run(model->structure().renameTable(c.item, c.newName));
        EXPECT_EQ(model->errorMessage(), QStringLiteral("earlier"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_FALSE(model->isLoading());
        EXPECT_TRUE(takeBackups().isEmpty());
    }
}

TEST_F(TableOperationsTest, ARenameTheDatabaseRefusesReloadsNothing)
{
    connect();
    // Both names pass the model's own checks and fail only in the database, so the backup has
    // already been made in each case.
    struct Case {
        const char *label;
        QString newName;
    };
    // A change of letter case alone reaches the database, which counts it as a clash.
    const Case cases[] = {{"a name taken", "other"}, {"letter case only", "Items"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Marked again in each pass, so that a reload in either case would be noticed.
        markLists();
        run(model->structure().renameTable(table(QStringLiteral("items")), c.newName));
        // The same fragment fits both cases, because SQLite compares table names without regard to
        // letter case and so finds Items already taken by items.
        EXPECT_TRUE(model->errorMessage().value_or(QString()).contains(QStringLiteral("already another table")))
            << model->errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(listedTables(), QStringList{QStringLiteral("marker")});
        const QString backup = takeOnlyBackup(QStringLiteral("rename-table"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Rename failed \u2014 backup: ") + backup);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

TEST_F(TableOperationsTest, NamesWithBackticksAreQuoted)
{
    connect();
    run(model->structure().createTable(QStringLiteral("we`ird"), QStringLiteral("c`ol"), QStringLiteral("TEXT"), false, false));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Here the statement went through SQLite and back, so the doubled backticks are shown to be
    // valid SQL and not just the expected text.
    EXPECT_EQ(storedSQL(QStringLiteral("we`ird")), QStringLiteral("CREATE TABLE `we``ird` (`c``ol` TEXT NOT NULL)"));
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Created table main.we`ird"));

    // Relies on the create having selected the new table: the selection can follow the rename only
    // if we`ird was selected before it.
    run(model->structure().renameTable(table(QStringLiteral("we`ird")), QStringLiteral("str`ange")));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // LIKE finds the table without spelling the backtick in the query, and the result shows that
    // the stored name has a single one.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'str%'")), Rows{{"str`ange"}});
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("str`ange")));
}

// ---- The frame both share ----

struct FrameCase {
    // Names the change in the trace of a failing check.
    const char *label;
    // Receives the model when called, so the cases can be built before a fixture exists.
    std::function<Task<ChangeOutcome>(AppViewModel &)> start;
    // The words that follow "Could not create backup before " in the error.
    QString backupVerb;
    // Status for a change not attempted because its backup failed.
    QString skipped;
    // Status for a change the database refused, as it reads with no backup to add.
    QString failed;
};

// The two changes do not depend on each other: create adds orders and rename needs items. In the
// tests that use them neither gets through, so the second always finds the file as it was.
const FrameCase frameCases[] = {
    {"create",
     [](AppViewModel &model) {
         return model.structure().createTable(QStringLiteral("orders"), QStringLiteral("id"), QStringLiteral("INTEGER"), true, true);
     },
     "creating table", "Create table skipped", "Create table failed"},
    {"rename", [](AppViewModel &model) { return model.structure().renameTable(table(QStringLiteral("items")), QStringLiteral("goods")); },
     "renaming table", "Rename skipped", "Rename failed"},
};

TEST_F(TableOperationsTest, AFailedBackupRunsNothing)
{
    connectWithFailingBackups();
    for (const FrameCase &c : frameCases) {
        SCOPED_TRACE(c.label);
        run(c.start(*model));
        const QString error = model->errorMessage().value_or(QString());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Could not create backup before ") + c.backupVerb + QStringLiteral(": ")))
            << error.toStdString();
        // The error must be longer than its fixed beginning, which means that a reason follows the
        // colon.
        EXPECT_GT(error.size(), (QStringLiteral("Could not create backup before ") + c.backupVerb + ": ").size());
        EXPECT_EQ(model->statusMessage(), c.skipped);
        EXPECT_FALSE(model->isLoading());
    }
    // Neither orders nor goods may appear, so a failed backup has to stop the statement and not
    // just change the message.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              (Rows{{"items"}, {"other"}}));
}

TEST_F(TableOperationsTest, AReadOnlyFileGetsNoBackupAndChangesNothing)
{
    // The error is that of a read-only file and the status says failed, not skipped: the missing
    // backup does not count as a failed one.
    connect(/*readOnly=*/true);
    for (const FrameCase &c : frameCases) {
        SCOPED_TRACE(c.label);
        run(c.start(*model));
        EXPECT_EQ(model->errorMessage(), readOnlyText);
        EXPECT_EQ(model->statusMessage(), c.failed);
        EXPECT_FALSE(model->isLoading());
        EXPECT_TRUE(takeBackups().isEmpty());
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              (Rows{{"items"}, {"other"}}));
}

TEST_F(TableOperationsTest, WithoutABackupTheStatusIsBare)
{
    // No saved connection: nothing to back up, yet the file is open.
    await(serviceOf(*model).open(file, false));
    // connect() was not used, so the schema that createTable() needs has to be set by hand.
    WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    run(model->structure().createTable(QStringLiteral("orders"), QStringLiteral("id"), QStringLiteral("INTEGER"), true, true));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Created table main.orders"));
    // Renames the table created just above, so the two steps cannot change places.
    run(model->structure().renameTable(table(QStringLiteral("orders")), QStringLiteral("sales")));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Renamed table to sales"));
    EXPECT_TRUE(takeBackups().isEmpty());
}

// ---- Outcomes ----

TEST_F(TableOperationsTest, EachOperationAnswersWhatItDid)
{
    connect();
    // Pairs a change with the kind and value its caller must receive. The value is the name of the
    // created table and is empty for the other cases.
    struct Case {
        const char *label;
        std::function<Task<ChangeOutcome>(AppViewModel &)> start;
        ChangeOutcome::Kind kind;
        QString created;
    };
    // The order counts: orders is created, then renamed to sales, and sales is then refused the
    // taken name other. Autoincrement stays off, because SQLite would otherwise add its own
    // sqlite_sequence table to the list compared at the end.
    const Case cases[] = {
        {"create names the table, trimmed",
         [](AppViewModel &m) { return m.structure().createTable(" orders ", "id", "INTEGER", true, false); },
         ChangeOutcome::Kind::done, "orders"},
        {"create refused by the database",
         [](AppViewModel &m) { return m.structure().createTable("items", "id", "INTEGER", true, false); },
         ChangeOutcome::Kind::failed, ""},
        {"create with a blank column", [](AppViewModel &m) { return m.structure().createTable("t", " ", "INTEGER", true, false); },
         ChangeOutcome::Kind::notRun, ""},
        {"rename", [](AppViewModel &m) { return m.structure().renameTable(table("orders"), "sales"); }, ChangeOutcome::Kind::done,
         ""},
        {"rename onto a taken name", [](AppViewModel &m) { return m.structure().renameTable(table("sales"), "other"); },
         ChangeOutcome::Kind::failed, ""},
        {"rename a view", [](AppViewModel &m) { return m.structure().renameTable(view("item_names"), "x"); },
         ChangeOutcome::Kind::notRun, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ChangeOutcome outcome = run(c.start(*model));
        EXPECT_EQ(outcome.kind, c.kind);
        // Only done counts as ok. A change that was not run is neither ok nor failed, and it
        // carries no error text.
        EXPECT_EQ(outcome.ok(), c.kind == ChangeOutcome::Kind::done);
        EXPECT_EQ(outcome.value, c.created);
        // A failure tells its caller the text the status line shows.
        EXPECT_EQ(outcome.error, c.kind == ChangeOutcome::Kind::failed ? model->errorMessage().value_or(QString())
                                                                         : QString());
        // Holds in both directions: a failure has a text, and the other kinds in this test have
        // none.
        EXPECT_EQ(outcome.kind == ChangeOutcome::Kind::failed, !outcome.error.isEmpty());
    }
    // The refused and ignored cases must leave no trace: the only new table is sales, the renamed
    // orders.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              (Rows{{"items"}, {"other"}, {"sales"}}));
}

// A change still waiting when its file closes sends nothing to it and shows nothing, so the
// shared error text stays empty; its caller must still learn that the change was not made.
TEST_F(TableOperationsTest, AChangeOutlivedByItsFileIsDroppedAndSaysSo)
{
    struct Case {
        const char *label;
        std::function<Task<ChangeOutcome>(AppViewModel &)> start;
    };
    // All six changes start from the table items or the unused name orders. Since none of them may
    // reach the file, each pass finds the same tables and the order is free.
    const Case cases[] = {
        {"create", [](AppViewModel &m) { return m.structure().createTable("orders", "id", "INTEGER", true, false); }},
        {"rename", [](AppViewModel &m) { return m.structure().renameTable(table("items"), "goods"); }},
        {"drop", [](AppViewModel &m) { return m.structure().dropTable(table("items")); }},
        {"clear", [](AppViewModel &m) { return m.structure().clearTable(table("items")); }},
        {"duplicate", [](AppViewModel &m) { return m.structure().duplicateTable(table("items"), "items_copy", true); }},
        {"copy data", [](AppViewModel &m) { return m.structure().copyTableData(table("items"), "other"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        connect();
        // Set before the change starts and released only after disconnect() has been called, so
        // the change is still waiting when the close begins. Without it the change might finish
        // first and report done.
        ViewModelTesting::WorkerGate gate(serviceOf(*model));
        // Started but not awaited here; awaiting it before the gate is released would wait for
        // work that cannot proceed.
        Task<ChangeOutcome> change = c.start(*model);
        Task<> closing = model->disconnect();
        gate.release();
        const ChangeOutcome outcome = run(change);
        await(closing.future());
        // Not failed but sessionClosed, so a caller can tell a refused change from one whose file
        // went away.
        EXPECT_EQ(outcome.kind, ChangeOutcome::Kind::sessionClosed);
        EXPECT_FALSE(outcome.ok());
        // The outcome has a text while the model's error stays empty, so the outcome is the
        // caller's only way to learn why nothing was done.
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_FALSE(model->isLoading());
        // The result is not looked at, because this test leaves open whether a copy was made
        // before the close.
        takeBackups();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              (Rows{{"items"}, {"other"}}));
    // The table list alone would not reveal a clear that got through, so the rows are counted as
    // well.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

} // namespace
