/*
 * Runs table drops and clears against a real SQLite file and compares two things afterwards: what
 * the file holds, read back with SQL, and what the view model shows. A test normally connects,
 * selects a table, awaits the change and then looks at selection, page, structure, caches, lists,
 * backup and messages. The selection has to come before the change, because the state it loads is
 * what the change must clear, refresh or leave alone. The last tests put both changes through one
 * shared set of cases, so that views, failed backups and refused statements are held to the same
 * rules for each.
 */
#include "TableChangeFixture.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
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

// Fills in the field name alone. That is enough here, because the structure is compared through
// fields(), which yields names.
ColumnInfo lifecycleColumn(const QString &field)
{
    ColumnInfo info;
    info.field = field;
    return info;
}

// Adds the schema for these tests and a reader for the file's own table list; connecting,
// selecting and awaiting changes come from the base fixture.
class TableLifecycleTest : public TableChangeTest<PreloadVisibleModel> {
protected:
    // The table items is the usual target and other is the bystander that must survive. The
    // doubled backtick makes a table whose real name is we`ird, with one backtick. The view reads
    // from items, so it serves both as an item that is no table and as a second way to count the
    // rows of items.
    void SetUp() override
    {
        start(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                             "INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                             "CREATE INDEX items_name ON items(name);"
                                             "CREATE TABLE other(k TEXT PRIMARY KEY, v TEXT);"
                                             "INSERT INTO other VALUES ('k1', 'v1');"
                                             "CREATE TABLE `we``ird`(x);"
                                             "INSERT INTO `we``ird` VALUES (1);"
                                             "CREATE VIEW item_names AS SELECT name FROM items;"));
    }

    // Asks sqlite_master instead of the model's list, so a stale sidebar cannot hide a failed
    // drop. The type filter leaves out the index and the view, and the sort gives a fixed order to
    // compare.
    Rows tableNames() const
    {
        return rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    }
};

// ---- Drop ----

TEST_F(TableLifecycleTest, DroppingTheSelectedTableClearsWhatWasShownOfIt)
{
    connect();
    select(table(QStringLiteral("items")));
    // Structure mode is entered so that there are columns on display for the drop to clear.
    await(model->switchContentTab(ContentTab::structure).future());
    model->setSelectedRowIndex(1);
    model->content().setTableFilterText(QStringLiteral("a"));
    // These two checks make the later ones mean something: if nothing had been loaded, the
    // emptiness expected after the drop would hold without any clearing.
    ASSERT_FALSE(model->structure().tableStructure().isEmpty());
    ASSERT_TRUE(model->structure().queryEditableStructuresByItemID().contains(QStringLiteral("main.items")));
    // The test keeps this handle after the map entry is gone, so the entry and the handle have to
    // share one cancel state for the check further down to see the cancel.
    StructureModel::BackgroundTask preload;
    model->preloads().insert(QStringLiteral("main.items"), preload);

    run(model->structure().dropTable(table(QStringLiteral("items"))));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    const QString backup = takeOnlyBackup(QStringLiteral("drop-table"));
    // The status carries the backup's name, so the expected text is built from the copy actually
    // found and not from a fixed string.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Dropped main.items \u2014 backup: ") + backup);
    EXPECT_EQ(tableNames(), (Rows{{"other"}, {"we`ird"}}));
    EXPECT_FALSE(listedTables().contains(QStringLiteral("items")));

    // From here on each part of the view that described the table is checked on its own, since
    // clearing the selection does not by itself prove that page, structure and row index went too.
    EXPECT_EQ(model->selectedItem(), std::nullopt);
    EXPECT_FALSE(model->content().tableData().has_value());
    EXPECT_TRUE(model->structure().tableStructure().isEmpty());
    EXPECT_TRUE(model->structure().tableIndexes().isEmpty());
    EXPECT_TRUE(model->structure().tableForeignKeys().isEmpty());
    EXPECT_FALSE(model->structure().tableDetails().has_value());
    EXPECT_EQ(model->selectedRowIndex(), std::nullopt);
    // The mode and the filter are the workspace's, not the table's.
    EXPECT_EQ(model->activeTab(), ContentTab::structure);
    EXPECT_EQ(model->content().tableFilterText(), QStringLiteral("a"));

    // Later edits or completions must not find the dropped table's columns.
    EXPECT_FALSE(model->structure().queryAutocompleteColumnsByItemID().contains(QStringLiteral("main.items")));
    EXPECT_FALSE(model->structure().queryEditableStructuresByItemID().contains(QStringLiteral("main.items")));
    EXPECT_FALSE(model->structure().queryEditableIndexesByItemID().contains(QStringLiteral("main.items")));
    // Both halves matter. Removing the entry without cancelling would let a running preload store
    // the dropped table's columns again, and cancelling without removing would leave a dead entry
    // under main.items.
    EXPECT_TRUE(preload.isCanceled());
    EXPECT_FALSE(model->preloads().contains(QStringLiteral("main.items")));
    EXPECT_FALSE(model->isLoading());
}

TEST_F(TableLifecycleTest, DroppingAnotherTableLeavesTheSelectionAlone)
{
    connect();
    select(table(QStringLiteral("other")));
    const Rows shown = model->content().tableData()->rows;
    // The real columns of other are k and v. A column named shown can therefore survive only if
    // the drop of items does not read the structure of the selected table again.
    model->structure().setTableStructure({lifecycleColumn(QStringLiteral("shown"))});

    run(model->structure().dropTable(table(QStringLiteral("items"))));

    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Dropped main.items"));
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("other")));
    EXPECT_EQ(model->content().tableData()->rows, shown);
    EXPECT_EQ(fields(model->structure().tableStructure()), QStringList{QStringLiteral("shown")});
    // The list must still be refreshed although the selection is not: items is missing from it.
    EXPECT_EQ(listedTables(), (QStringList{QStringLiteral("other"), QStringLiteral("we`ird")}));
}

// ---- Clear ----

TEST_F(TableLifecycleTest, ClearingTheSelectedTableRefreshesWhatTheModeShows)
{
    struct Case {
        const char *label;
        ContentTab mode;
    };
    const Case cases[] = {{"content", ContentTab::content},
                          {"structure", ContentTab::structure},
                          {"query", ContentTab::query}};
    // The three modes share one file and one model, so each pass refills the table and connects at
    // its start and disconnects at its end.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The DELETE comes first because on the first pass the rows from SetUp are still there,
        // and inserting ids 1 to 3 again would break the primary key. Later passes find the table
        // emptied by the clear before them.
        SqliteFile::run(file, QStringLiteral("DELETE FROM items; INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
        connect();
        select(table(QStringLiteral("items")));
        // Loads a page whatever the mode is going to be, so that there is a page size to read
        // below and an old page for the clear to replace.
        await(model->content().loadTableContent(table(QStringLiteral("items")), 0, false).future());
        await(model->switchContentTab(c.mode).future());
        settle();
        model->setSelectedRowIndex(2);
        // The sort is set after the page was loaded, so the loaded page does not reflect it.
        // Finding name and descending on the page afterwards shows that a new page was made with
        // the model's current sort.
        model->content().setTableSortColumn(QStringLiteral("name"));
        model->content().setTableSortAscending(false);
        // A marker in place of the loaded details tells whether the structure was read again.
        TableDetails marker;
        marker.createStatement = QStringLiteral("marker");
        model->structure().setTableDetails(marker);
        const int pageSize = model->content().tableData()->pageSize;

        run(model->structure().clearTable(table(QStringLiteral("items"))));

        EXPECT_EQ(model->errorMessage(), std::nullopt);
        const QString backup = takeOnlyBackup(QStringLiteral("clear-table"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Cleared main.items \u2014 backup: ") + backup);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"0"}});
        EXPECT_EQ(model->selectedItem(), table(QStringLiteral("items")));
        // Row 2 no longer exists once the table is empty, so the index must go even though the
        // table stays selected.
        EXPECT_EQ(model->selectedRowIndex(), std::nullopt);

        const std::optional<TableData> page = model->content().tableData();
        ASSERT_TRUE(page);
        // The columns must outlast the rows: an emptied table still shows its header.
        EXPECT_EQ(page->columns, (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
        EXPECT_TRUE(page->rows.isEmpty());
        EXPECT_EQ(page->totalRows, 0);
        EXPECT_EQ(page->page, 0);
        EXPECT_EQ(page->pageSize, pageSize);
        EXPECT_EQ(page->sortColumn, QStringLiteral("name"));
        EXPECT_FALSE(page->sortAscending);
        EXPECT_FALSE(page->hasMoreRowsHint);
        ASSERT_TRUE(model->structure().tableDetails());
        // Compares two truth values. In structure mode the marker must be gone, so both sides are
        // false; in content and query mode it must still be there, so both are true.
        EXPECT_EQ(model->structure().tableDetails()->createStatement == QStringLiteral("marker"), c.mode != ContentTab::structure);
        // Exactness of the total is demanded for query mode alone; the other modes are held only
        // to a total of 0.
        if (c.mode == ContentTab::query) {
            EXPECT_TRUE(page->totalRowsExact);
        }
        EXPECT_FALSE(model->isLoading());

        // Closes the file before the next pass writes to it directly and connects anew.
        await(model->disconnect().future());
    }
}

// A file closed while the drop or clear reloads what it changed: the change stands in the
// file, but it writes no status and no state into the closed workspace.
TEST_F(TableLifecycleTest, AFileClosedDuringTheReloadTakesNoWordFromTheChange)
{
    struct Case {
        const char *label;
        std::function<Task<ChangeOutcome>()> change;
        // The expected count of schema entries named items once the change has run: 0 after a
        // drop, 1 after a clear, which keeps the empty table.
        Rows left;
    };
    const Case cases[] = {
        {"drop", [this] { return model->structure().dropTable(table(QStringLiteral("items"))); }, Rows{{"0"}}},
        {"clear", [this] { return model->structure().clearTable(table(QStringLiteral("items"))); }, Rows{{"1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The drop pass removes the table, so the clear pass has to create it again; on the first
        // pass IF NOT EXISTS makes that step do nothing.
        SqliteFile::run(file, QStringLiteral("CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY, name TEXT);"
                                             "DELETE FROM items; INSERT INTO items VALUES (1, 'a'), (2, 'b');"));
        connect();
        select(table(QStringLiteral("items")));
        await(model->content().loadTableContent(table(QStringLiteral("items")), 0, false).future());
        settle();
        model->setSelectedRowIndex(1);

        // The change clears the selection once its statement has run, just before its reloads.
        std::optional<QFuture<void>> closing;
        // Declared before the context object and so destroyed after it. The connections end with
        // the context, which keeps the lambdas from touching these locals once a pass is over.
        QStringList statuses;
        QObject context;
        // Connected only after the table and row were selected above, so that those selections do
        // not start the close; the first signal from the change itself does.
        QObject::connect(model.get(), &AppViewModel::selectionChanged, &context, [&] {
            if (!closing)
                closing = model->disconnect().future();
        });
        // Texts shown before the close began are not collected, because only what is written
        // afterwards could land in a closed workspace.
        QObject::connect(model.get(), &AppViewModel::messagesChanged, &context, [&] {
            if (closing)
                statuses.append(model->statusMessage());
        });
        const ChangeOutcome outcome = run(c.change());
        // Guards the dereference below and also proves that the change did signal a selection
        // change, without which the close would never have started.
        ASSERT_TRUE(closing);
        await(*closing);
        settle();

        // The caller hears that the session closed, not that the change was done, although the
        // statement has already altered the file.
        EXPECT_EQ(outcome.kind, OutcomeKind::sessionClosed);
        for (const QString &status : std::as_const(statuses))
            EXPECT_FALSE(status.startsWith(QStringLiteral("Dropped")) || status.startsWith(QStringLiteral("Cleared")))
                << status.toStdString();
        EXPECT_FALSE(model->isConnected());
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Not connected"));
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(model->selectedItem(), std::nullopt);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'items'")), c.left);
    }
}

TEST_F(TableLifecycleTest, ClearingAnotherTableChangesNoPageButReloadsTheLists)
{
    connect();
    select(table(QStringLiteral("other")));
    const Rows shown = model->content().tableData()->rows;
    // Puts a marker in place of the lists. Seeing the real table names at the end then proves a
    // reload, which an unchanged list of names could not.
    markLists();

    run(model->structure().clearTable(table(QStringLiteral("items"))));

    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Cleared main.items"));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"0"}});
    EXPECT_EQ(model->content().tableData()->rows, shown);
    EXPECT_EQ(listedTables(), (QStringList{QStringLiteral("items"), QStringLiteral("other"), QStringLiteral("we`ird")}));
}

// Inside backtick quotes SQLite reads two backticks as one, so we`ird has to be written we``ird in
// SQL, while the status shows the plain name. The clear runs first because the drop removes the
// table.
TEST_F(TableLifecycleTest, ABacktickInTheNameIsDoubledInTheStatementOnly)
{
    connect();
    run(model->structure().clearTable(table(QStringLiteral("we`ird"))));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Cleared main.we`ird"));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM `we``ird`")), Rows{{"0"}});

    run(model->structure().dropTable(table(QStringLiteral("we`ird"))));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Dropped main.we`ird"));
    EXPECT_EQ(tableNames(), (Rows{{"items"}, {"other"}}));
}

// ---- The frame both share ----

struct LifecycleFrameCase {
    // Shown by SCOPED_TRACE, so a failure tells which change it came from.
    const char *label;
    // Takes the model as an argument, which lets the cases live outside the fixture and serve
    // several tests.
    std::function<Task<ChangeOutcome>(AppViewModel &, const SidebarItem &)> start;
    // Completes "Could not create backup before ...", for example "dropping table".
    QString backupVerb;
    // Status when the backup fails and the statement is therefore not sent.
    QString skipped;
    // Status when the statement itself is refused and there is no backup to name.
    QString failed;
};

const LifecycleFrameCase lifecycleFrameCases[] = {
    {"drop", [](AppViewModel &model, const SidebarItem &item) { return model.structure().dropTable(item); }, "dropping table",
     "Drop skipped", "Drop failed"},
    {"clear", [](AppViewModel &model, const SidebarItem &item) { return model.structure().clearTable(item); },
     "clearing table rows", "Clear table skipped", "Clear table failed"},
};

// Both messages are set beforehand: a change that ignores its item must not even clear them, so
// the old texts have to be found unchanged.
TEST_F(TableLifecycleTest, AViewIsLeftAlone)
{
    connect();
    for (const LifecycleFrameCase &c : lifecycleFrameCases) {
        SCOPED_TRACE(c.label);
        model->setErrorMessage(QStringLiteral("earlier"));
        model->setStatusMessage(QStringLiteral("before"));
        run(c.start(*model, view(QStringLiteral("item_names"))));
        EXPECT_EQ(model->errorMessage(), QStringLiteral("earlier"));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_FALSE(model->isLoading());
        EXPECT_TRUE(takeBackups().isEmpty());
    }
    // Counting through the view shows at once that the view still exists and that the rows of
    // items beneath it were not touched.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM item_names")), Rows{{"3"}});
}

TEST_F(TableLifecycleTest, AFailedBackupRunsNothing)
{
    // The backup's name would be too long for the file system.
    connect(false, QDir(folder()).filePath(QString(250, QLatin1Char('x')) + QStringLiteral(".sqlite")));
    for (const LifecycleFrameCase &c : lifecycleFrameCases) {
        SCOPED_TRACE(c.label);
        markLists();
        run(c.start(*model, table(QStringLiteral("items"))));
        const QString prefix = QStringLiteral("Could not create backup before ") + c.backupVerb + QStringLiteral(": ");
        const QString error = model->errorMessage().value_or(QString());
        // The text after the colon depends on the system, so it is only required to be there: the
        // error must start with the prefix and be longer than it.
        EXPECT_TRUE(error.startsWith(prefix) && error.size() > prefix.size()) << error.toStdString();
        EXPECT_EQ(model->statusMessage(), c.skipped);
        // The marker is still in the list, so no reload took place.
        EXPECT_EQ(listedTables(), QStringList{QStringLiteral("marker")});
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

TEST_F(TableLifecycleTest, AFailedStatementReloadsNothing)
{
    // Describes how the model is prepared: with a file or without one, read-only or not, and the
    // error each state must give.
    struct Setup {
        const char *label;
        bool readOnly;
        bool open;
        QString error;
    };
    const Setup setups[] = {
        {"read-only file", true, true, readOnlyText},
        // No saved connection, so no backup is tried; the service has nothing open.
        {"nothing open", false, false, QStringLiteral("Not connected to a SQLite database.")},
    };
    for (const Setup &setup : setups) {
        SCOPED_TRACE(setup.label);
        if (setup.open)
            connect(setup.readOnly);
        for (const LifecycleFrameCase &c : lifecycleFrameCases) {
            SCOPED_TRACE(c.label);
            // Selected anew for each change, because a failed statement must leave the selection
            // where it was.
            select(table(QStringLiteral("items")));
            markLists();
            run(c.start(*model, table(QStringLiteral("items"))));
            EXPECT_EQ(model->errorMessage(), setup.error);
            EXPECT_EQ(model->statusMessage(), c.failed);
            EXPECT_EQ(listedTables(), QStringList{QStringLiteral("marker")});
            EXPECT_EQ(model->selectedItem(), table(QStringLiteral("items")));
            EXPECT_FALSE(model->isLoading());
            EXPECT_TRUE(takeBackups().isEmpty());
        }
        await(model->disconnect().future());
    }
    // Neither the drop nor the clear got through in either setup, so all three rows remain.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

TEST_F(TableLifecycleTest, WithoutABackupTheStatusIsBare)
{
    // Opens the file on the service directly, past connect(), so the file is usable without a
    // saved connection to take a backup from.
    await(serviceOf(*model).open(file, false));
    WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    run(model->structure().clearTable(table(QStringLiteral("other"))));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Cleared main.other"));
    run(model->structure().dropTable(table(QStringLiteral("other"))));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Dropped main.other"));
}

} // namespace
