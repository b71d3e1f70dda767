/*
 * Drops, clears, deletes from and edits tables that foreign keys refer to, then compares the
 * status text with what the keys' actions did to the referring tables. Each looped case calls
 * openWith for a fresh file and workspace, because the change before it has used up its rows. A
 * stored function then makes the change through the model, and fileRows reads the outcome from the
 * file itself, so a wrong status and a wrong write show up separately. Where a backup name may
 * follow, only the status text before the first dash is compared.
 */
#include "ConnectedViewModelFixture.h"
#include "LocalOrRemoteWorkspaceTest.h"
#include "support/ResultRowSave.h"
#include "support/WorkspaceTestAccess.h"

#include "models/CellEditorText.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ViewModelTesting;

// Drops, clears and row deletions of a table that other tables refer to, on a local file and
// on one opened through the helper program behind a real sshd: the foreign keys' actions
// change the other tables' rows, and the status line says so.
class ReachingDeletesTest : public LocalOrRemoteWorkspaceTest {
protected:
    // Only the path is settled here. No database or model exists until a test calls openWith, so
    // nothing may use the model before that.
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("reach.sqlite"));
    }

    // A new file with `schema`, opened in a new workspace.
    void openWith(const QString &schema)
    {
        // The old workspace goes first, so that no connection is still open on the file when it is
        // removed and written anew under the same path.
        if (model)
            dropWorkspace(model);
        QFile::remove(file);
        SqliteFile::run(file, schema);
        model = std::make_unique<AppViewModel>(&store);
        connectFully();
    }

    // Reads the file apart from the model, so a check sees what was really stored and not what the
    // model believes.
    Rows fileRows(const QString &sql) const { return SqliteFile::rows(file, sql); }

    // Deletes a row of the table's first page, the first unless told, as the Content mode does.
    Outcome<> deleteFirstRow(const QString &name, int row = 0)
    {
        // The deletion takes an index into the loaded page, so the table must be selected and its
        // page read before the index means anything. The metadata for editing is awaited next, so
        // the deletion does not start without it.
        await(model->selectItem(table(name)).future(), 60000);
        await(model->structure().ensureEditableMetadata(table(name)).future(), 60000);
        return await(model->content().deleteTableRow(row).future(), 60000);
    }

    // The row of the table's first page, as an editor opened on it holds it.
    ContentModel::RowEditOrigin pageRow(const QString &name, int row)
    {
        await(model->selectItem(table(name)).future(), 60000);
        await(model->structure().ensureEditableMetadata(table(name)).future(), 60000);
        // The row must be on the loaded page: the optional is dereferenced without a check.
        return *model->content().rowEditOrigin(row);
    }
};

// Relays the drop's own outcome type as a plain Outcome, so that drops, clears and row deletions
// fit the same std::function in the case tables.
Outcome<> reachDrop(AppViewModel &model, const QString &name)
{
    return await(model.structure().dropTable(table(name)).future(), 60000).relayedAs<std::monostate>();
}

Outcome<> reachClear(AppViewModel &model, const QString &name)
{
    return await(model.structure().clearTable(table(name)).future(), 60000).relayedAs<std::monostate>();
}

// Both children refer to the primary key of parent, one row for each parent id. The third row of
// kid holds NULL, which refers to nothing, so it must survive a cascade that deletes the other
// two.
const QString reachSchema = QStringLiteral(
    "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
    "INSERT INTO parent VALUES (1), (2);"
    "CREATE TABLE kid(pid REFERENCES parent ON DELETE CASCADE);"
    "INSERT INTO kid VALUES (1), (2), (NULL);"
    "CREATE TABLE ward(pid REFERENCES parent ON DELETE SET NULL);"
    "INSERT INTO ward VALUES (1), (2);");

TEST_P(ReachingDeletesTest, TheStatusNamesWhatTheKeysActionsChanged)
{
    struct Case {
        const char *label;
        std::function<Outcome<>()> change;
        QString status;
        // Holds the expected count of parent's rows, or is empty when the table itself must be
        // gone.
        Rows parentRows;
        Rows kidRows;
        Rows wardRows;
    };
    const QString reached = QStringLiteral(" (referring rows of kid deleted, ward.pid set to NULL)");
    // Dropping or clearing parent removes ids 1 and 2, so kid keeps just its NULL row and ward
    // ends with two NULLs. Deleting the first row removes id 1 alone: one parent row is left, kid
    // keeps 2 and NULL, and ward becomes NULL and 2.
    const Case cases[] = {
        {"drop", [this] { return reachDrop(*model, QStringLiteral("parent")); },
         QStringLiteral("Dropped main.parent") + reached, {}, {{"NULL"}}, {{"NULL"}, {"NULL"}}},
        {"clear", [this] { return reachClear(*model, QStringLiteral("parent")); },
         QStringLiteral("Cleared main.parent") + reached, {{"0"}}, {{"NULL"}}, {{"NULL"}, {"NULL"}}},
        {"row", [this] { return deleteFirstRow(QStringLiteral("parent")); },
         QStringLiteral("Row deleted") + reached, {{"1"}}, {{"2"}, {"NULL"}}, {{"NULL"}, {"2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        openWith(reachSchema);
        const Outcome<> outcome = c.change();
        EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        const QString status = model->statusMessage();
        // Takes the part before the first dash, since the backup's name that follows differs from
        // run to run and is only checked for being there.
        EXPECT_EQ(status.section(QStringLiteral(" \u2014 "), 0, 0), c.status);
        EXPECT_TRUE(status.contains(QStringLiteral(" \u2014 backup: "))) << status.toStdString();
        // Looks the table up in sqlite_master first, because counting the rows of a dropped table
        // would be an error. The count below therefore runs only for the cases that keep parent.
        const Rows tables = fileRows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'parent'"));
        EXPECT_EQ(tables, Rows{{c.parentRows.isEmpty() ? "0" : "1"}});
        if (!c.parentRows.isEmpty()) {
            EXPECT_EQ(fileRows(QStringLiteral("SELECT count(*) FROM parent")), c.parentRows);
        }
        // quote() turns a NULL into the text NULL, and the order by rowid keeps the rows in the
        // order they were inserted, which the expected lists follow.
        EXPECT_EQ(fileRows(QStringLiteral("SELECT quote(pid) FROM kid ORDER BY rowid")), c.kidRows);
        EXPECT_EQ(fileRows(QStringLiteral("SELECT quote(pid) FROM ward ORDER BY rowid")), c.wardRows);
    }
}

// A key without an action refuses the delete while rows refer: the drop's implicit delete, the
// clear and the row deletion fail with the engine's words and change nothing, whether the key
// is checked at once or when the statement commits.
TEST_P(ReachingDeletesTest, AKeyWithoutAnActionRefusesAndNothingChanges)
{
    struct Refusal {
        const char *label;
        std::function<Outcome<>()> change;
        QString status;
    };
    // Only the status differs between the three ways of deleting. The outcome kind and the error
    // text must be the same for each.
    const Refusal refusals[] = {
        {"drop", [this] { return reachDrop(*model, QStringLiteral("held")); },
         QStringLiteral("Drop failed")},
        {"clear", [this] { return reachClear(*model, QStringLiteral("held")); },
         QStringLiteral("Clear table failed")},
        {"row", [this] { return deleteFirstRow(QStringLiteral("held")); },
         QStringLiteral("Delete failed")},
    };
    // The first key is checked when the statement ends, the second only at commit, and RESTRICT as
    // soon as the parent row is deleted. With three changes for each key, the loops below make
    // nine runs.
    const char *keys[] = {"REFERENCES held", "REFERENCES held DEFERRABLE INITIALLY DEFERRED",
                          "REFERENCES held ON DELETE RESTRICT"};
    for (const char *key : keys) {
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(std::string(key) + ", " + r.label);
            // The cascade into kid would run first; the refusal undoes it too.
            openWith(QStringLiteral("CREATE TABLE held(id INTEGER PRIMARY KEY);"
                                    "INSERT INTO held VALUES (1), (2);"
                                    "CREATE TABLE kid(hid REFERENCES held ON DELETE CASCADE);"
                                    "INSERT INTO kid VALUES (1), (2);"
                                    "CREATE TABLE stay(hid ")
                     + QString::fromUtf8(key) + QStringLiteral(");INSERT INTO stay VALUES (1), (2);"));
            const Outcome<> outcome = r.change();
            EXPECT_EQ(outcome.kind, OutcomeKind::failed);
            // The engine's message must arrive word for word. It is the same for the three kinds
            // of key, so it cannot tell at which moment the refusal came.
            EXPECT_EQ(model->errorMessage(), QStringLiteral("FOREIGN KEY constraint failed"));
            EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), r.status);
            // The three tables are checked because each could be left half changed: held by the
            // delete itself, kid by its cascade, and stay by the key that refuses.
            EXPECT_EQ(fileRows(QStringLiteral("SELECT id FROM held ORDER BY id")), (Rows{{"1"}, {"2"}}));
            EXPECT_EQ(fileRows(QStringLiteral("SELECT hid FROM kid ORDER BY hid")), (Rows{{"1"}, {"2"}}));
            EXPECT_EQ(fileRows(QStringLiteral("SELECT hid FROM stay ORDER BY hid")), (Rows{{"1"}, {"2"}}));
            // SQLite keeps a transaction open when a deferred key makes its COMMIT fail, so a
            // refused change has to be rolled back before the workspace can be used again.
            EXPECT_FALSE(model->hasOpenUserTransaction());
        }
    }
}

// A table no key refers to with an action keeps the bare status.
// A page on screen of a table whose rows the drop or clear deleted or changed shows what the
// file holds afterwards, not the rows it read before.
TEST_P(ReachingDeletesTest, APageOfAReachedTableShowsItsRowsAsTheyAreNow)
{
    struct Case {
        const char *label;
        const char *shown;
        std::function<Outcome<>()> change;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"drop, rows deleted", "kid", [this] { return reachDrop(*model, QStringLiteral("parent")); }, {{"NULL"}}},
        {"clear, columns set to NULL", "ward", [this] { return reachClear(*model, QStringLiteral("parent")); },
         {{"NULL"}, {"NULL"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        openWith(reachSchema);
        // The referring table goes on screen before the change, so its page holds rows that the
        // change is about to make stale.
        await(model->selectItem(table(QString::fromLatin1(c.shown))).future(), 60000);
        ASSERT_TRUE(model->content().tableData());
        // Proves that the page had the old rows: kid starts with 1, 2 and NULL, ward with 1 and 2.
        // Without this, a page that was loaded late would pass too.
        ASSERT_EQ(model->content().tableData()->rows.size(), qsizetype(c.shown == QLatin1String("kid") ? 3 : 2));
        const Outcome<> outcome = c.change();
        EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
        // The table is not selected again after the change, so fresh rows can only come from the
        // change having the page read again. The pointer is also fetched anew, as the earlier page
        // may have been replaced.
        ASSERT_TRUE(model->content().tableData());
        EXPECT_EQ(model->content().tableData()->rows, c.rows);
    }
}

// kid refers to parent, but no key refers to kid, so clearing it reaches no other table although
// its own rows do hold references. alone has no part in any key.
TEST_P(ReachingDeletesTest, AChangeThatReachesNothingSaysNothingMore)
{
    openWith(reachSchema + QStringLiteral("CREATE TABLE alone(id INTEGER PRIMARY KEY); INSERT INTO alone VALUES (1);"));
    ASSERT_TRUE(reachClear(*model, QStringLiteral("kid")).ok());
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Cleared main.kid"));
    ASSERT_TRUE(deleteFirstRow(QStringLiteral("alone")).ok());
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Row deleted"));
}

// The status names only the tables whose rows the change reached: a parent row no child
// refers to, or a table whose referring rows hold only NULL, reaches nothing.
TEST_P(ReachingDeletesTest, TheStatusNamesOnlyWhatTheChangeReached)
{
    struct Case {
        const char *label;
        // SQL run after reachSchema in the same new file, to arrange which parent rows are
        // referred to.
        QString more;
        std::function<Outcome<>()> change;
        QString status;
    };
    // Leaves kid with its one NULL row and ward with none, so parent's ids 1 and 2 remain but
    // nothing refers to them.
    const QString empty = QStringLiteral("DELETE FROM kid WHERE pid IS NOT NULL; DELETE FROM ward;");
    // Row index 2 is the third row of the page, the added id 3, so the rows that refer to 1 and 2
    // must not be named. In the last case kid is emptied and ward keeps 1 and 2, which leaves
    // ward.pid as the only thing to report.
    const Case cases[] = {
        {"a row nothing refers to", QStringLiteral("INSERT INTO parent VALUES (3);"),
         [this] { return deleteFirstRow(QStringLiteral("parent"), 2); }, QStringLiteral("Row deleted")},
        {"a row only kid refers to", QStringLiteral("INSERT INTO parent VALUES (3); INSERT INTO kid VALUES (3);"),
         [this] { return deleteFirstRow(QStringLiteral("parent"), 2); },
         QStringLiteral("Row deleted (referring rows of kid deleted)")},
        {"a row only ward refers to", QStringLiteral("INSERT INTO parent VALUES (3); INSERT INTO ward VALUES (3);"),
         [this] { return deleteFirstRow(QStringLiteral("parent"), 2); },
         QStringLiteral("Row deleted (ward.pid set to NULL)")},
        {"a clear of rows nothing refers to", empty, [this] { return reachClear(*model, QStringLiteral("parent")); },
         QStringLiteral("Cleared main.parent")},
        {"a drop of rows nothing refers to", empty, [this] { return reachDrop(*model, QStringLiteral("parent")); },
         QStringLiteral("Dropped main.parent")},
        {"a clear of rows only ward refers to", QStringLiteral("DELETE FROM kid;"),
         [this] { return reachClear(*model, QStringLiteral("parent")); },
         QStringLiteral("Cleared main.parent (ward.pid set to NULL)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        openWith(reachSchema + c.more);
        const Outcome<> outcome = c.change();
        EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
        EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), c.status);
    }
}

// An edit of a key other tables refer to with ON UPDATE actions, in every editor: the status
// counts the one row edited and names what the actions changed, only where rows referred.
TEST_P(ReachingDeletesTest, AnEditOfAReferredKeySaysWhatItsActionsChanged)
{
    // Only id 1 is referred to, once by each child. Id 2 is there for an edit that reaches
    // nothing, and the NULL in ukid must stay untouched.
    const QString schema = QStringLiteral(
        "CREATE TABLE uparent(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO uparent VALUES (1, 'a'), (2, 'b');"
        "CREATE TABLE ukid(pid REFERENCES uparent ON UPDATE CASCADE); INSERT INTO ukid VALUES (1), (NULL);"
        "CREATE TABLE uward(pid REFERENCES uparent ON UPDATE SET NULL); INSERT INTO uward VALUES (1);");
    using Values = QMap<QString, QString>;
    const QString uparent = QStringLiteral("uparent");
    struct Path {
        const char *label;
        // Takes a row index in id order and the new text by column name, and returns whether the
        // save succeeded.
        std::function<bool(int row, const Values &changes)> edit;
        QString status;
    };
    // The lambdas capture the test's locals by reference and run only inside this test, while
    // those locals exist.
    const Path paths[] = {
        {"cell",
         [&](int row, const Values &changes) {
             const ContentModel::RowEditOrigin origin = pageRow(uparent, row);
             // A cell edit writes one column, so it uses just the first entry of the map. The
             // edits below each pass a single entry.
             const int column = int(origin.columns.indexOf(changes.firstKey()));
             return await(model->content().updateTableCell(origin, column, changes.first()).future(), 60000).ok();
         },
         QStringLiteral("1 row updated")},
        {"row editor",
         [&](int row, const Values &changes) {
             const ContentModel::RowEditOrigin origin = pageRow(uparent, row);
             // A row editor submits the whole row. The row's current values come first and the
             // changed ones overwrite them, so columns that are not under test are sent back as
             // they were.
             Values values = CellEditorText::rowValues(origin.columns, origin.row, origin.kinds,
                                                       model->structure().tableStructure());
             values.insert(changes);
             return await(model->content().updateTableRow(origin, values).future(), 60000).ok();
         },
         QStringLiteral("Row updated")},
        {"query result",
         [&](int row, const Values &changes) {
             // Called for its effect, not its result: it selects the table and loads the metadata.
             // The query below sorts by id, so its row indexes match those of the page.
             pageRow(uparent, row);
             model->query().setSelectedQueryText(QStringLiteral("SELECT * FROM uparent ORDER BY id"));
             await(model->query().runQuery().future(), 60000);
             const QueryResult result = model->query()
                                            .queryTabs()
                                            .at(*model->query().selectedQueryTabIndex())
                                            .result.value_or(QueryResult());
             return saveResultRowAsEditor(*model, result, row, changes);
         },
         QStringLiteral("Row updated")},
    };
    // Folds the three tables into one row of three texts. group_concat skips NULLs, so quote() is
    // needed for the NULL in ukid to show up at all.
    const QString check
        = QStringLiteral("SELECT (SELECT group_concat(id, ',') FROM (SELECT id FROM uparent ORDER BY id)),"
                         " (SELECT group_concat(quote(pid), ',') FROM ukid), (SELECT quote(pid) FROM uward)");
    for (const Path &p : paths) {
        SCOPED_TRACE(p.label);
        openWith(schema);
        // As an editor asks, with the table's structure known.
        pageRow(uparent, 0);
        // Asks beforehand what changing the key would do. This sentence describes the keys'
        // actions, whereas the status after the edit tells what was really changed.
        const Outcome<DeleteReach> key
            = await(model->structure().updateReach(table(uparent), {QStringLiteral("id")}).future(), 60000);
        EXPECT_EQ(key.value.sentence(),
                  QStringLiteral("Rows of ukid that refer to it are changed to match; uward.pid is set to NULL."));
        // No key refers to name, so the request succeeds with an empty sentence.
        const Outcome<DeleteReach> name
            = await(model->structure().updateReach(table(uparent), {QStringLiteral("name")}).future(), 60000);
        EXPECT_TRUE(name.ok());
        EXPECT_EQ(name.value.sentence(), QString());

        ASSERT_TRUE(p.edit(0, {{"id", "9"}})) << model->errorMessage().value_or(QString()).toStdString();
        // The whole status is compared here, so an edit must also add no backup name.
        EXPECT_EQ(model->statusMessage(), p.status + " (referring rows of ukid changed, uward.pid set to NULL)");
        // Id 1 became 9 and now sorts after 2. ukid followed it to 9 and kept its NULL, while
        // uward lost its reference.
        EXPECT_EQ(fileRows(check), (Rows{{"2,9", "9,NULL", "NULL"}}));
        // Row 0 is id 2 now, which no row refers to.
        ASSERT_TRUE(p.edit(0, {{"id", "8"}})) << model->errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(model->statusMessage(), p.status);
        // Row 1 is id 9, which ukid still refers to. Changing only its name leaves the key alone,
        // so the bare status is expected even though a referring row exists.
        ASSERT_TRUE(p.edit(1, {{"name", "z"}})) << model->errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(model->statusMessage(), p.status);
        EXPECT_EQ(fileRows(check), (Rows{{"8,9", "9,NULL", "NULL"}}));
        EXPECT_EQ(fileRows(QStringLiteral("SELECT name FROM uparent WHERE id = 9")), Rows{{"z"}});
    }
}

// Runs each TEST_P above twice, with false for the local file and true for the remote one. The
// generator gives the runs readable names in place of indexes.
INSTANTIATE_TEST_SUITE_P(Connections, ReachingDeletesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
