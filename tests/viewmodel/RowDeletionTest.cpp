/*
 * Checks what deleting one row of a table page does to the database, the page, the backup files
 * and the messages shown. A test connects, selects a table so that its page and key metadata are
 * loaded, then deletes by position in that page. Results are read from the file on their own path,
 * which still works after the model's connection is closed. A deletion that goes ahead first makes
 * a backup, so the presence or absence of a backup also shows how far a refused one got.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

class RowDeletionTest : public ConnectedViewModelTest<LimitProbeModel> {
protected:
    void SetUp() override
    {
        // Row positions count from 0, so in items position 1 is id 2. In twins the first two rows
        // are equal in every column and there is no key, while the third holds the text 'NULL',
        // which a page shows just like the real NULL of the others.
        start(QStringLiteral("shop.sqlite"), QStringLiteral(
              "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
              "INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, 'c');"
              "CREATE TABLE twins(a TEXT, b INTEGER, note TEXT);"
              "INSERT INTO twins VALUES ('x', 1, NULL), ('x', 1, NULL), ('y', 2, 'NULL');"
              "CREATE TABLE blobs(data BLOB, raw VARBINARY(4));"
              "INSERT INTO blobs VALUES (X'01', X'02');"
              "CREATE TABLE other(k TEXT PRIMARY KEY, v TEXT);"
              "INSERT INTO other VALUES ('k1', 'v1');"));
        storePreviewSizedPages();
    }

    // Waits for the page first and the key metadata second, so a later delete starts with both in
    // place. A test that needs the metadata to be read during the delete has to clear it after
    // this call.
    void select(const SidebarItem &item)
    {
        await(model->selectItem(item).future());
        await(model->structure().ensureEditableMetadata(item).future());
        settle();
    }

    // An empty index means the model's selected row. The outcome is dropped here, so callers judge
    // by messages and stored rows; a test that needs the outcome calls deleteTableRow itself.
    void deleteRow(std::optional<int> index) { await(model->content().deleteTableRow(index).future()); }
};

TEST_F(RowDeletionTest, DeletesTheChosenRowAfterABackup)
{
    for (const bool engineAsked : {true, false}) {
        SCOPED_TRACE(engineAsked ? "engine asked" : "no LIMIT");
        connect();
        if (!engineAsked)
            model->assumeNoUpdateDeleteLimit();
        select(table(QStringLiteral("items")));
        // Position 1 is id 2, 'b'. The empty index passed below has to pick it up from the
        // selection.
        model->setSelectedRowIndex(1);

        deleteRow(std::nullopt);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), (Rows{{"1"}, {"3"}}));
        // After the reload position 1 shows id 3, so a selection left standing would aim the next
        // delete at a row the user never chose.
        EXPECT_EQ(model->selectedRowIndex(), std::nullopt);
        EXPECT_EQ(model->content().tableData()->rows, (Rows{{"1", "a"}, {"3", "c"}}));
        EXPECT_FALSE(model->isLoading());

        const QStringList made = backups();
        // Stops the test here on a mismatch, because first() on an empty list is undefined.
        ASSERT_EQ(made.size(), 1);
        // The marker and a stamp of eight and six digits go between the database's base name and
        // its extension, so the backup keeps the .sqlite ending.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^shop\\.before-delete-row-\\d{8}-\\d{6}\\.sqlite$"))
                        .match(made.first())
                        .hasMatch())
            << made.first().toStdString();
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Row deleted \u2014 backup: ") + made.first());
        // The backup holds the row that is gone.
        EXPECT_EQ(SqliteFile::rows(QDir(folder()).filePath(made.first()), QStringLiteral("SELECT count(*) FROM items")),
                  Rows{{"3"}});

        // The second pass needs the starting state again: id 2 back in the table, and no old
        // backup, which would break the count of exactly one.
        await(model->disconnect().future());
        SqliteFile::run(file, QStringLiteral("INSERT INTO items VALUES (2, 'b')"));
        QFile::remove(QDir(folder()).filePath(made.first()));
    }
}

TEST_F(RowDeletionTest, WithoutAKeyOneOfTwoIdenticalRowsGoes)
{
    connect();
    model->assumeNoUpdateDeleteLimit();
    select(table(QStringLiteral("twins")));
    deleteRow(1);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Either twin may go, since what remains is the same. Here <null> is a stored NULL and NULL is
    // the four-letter text.
    EXPECT_EQ(rows(QStringLiteral("SELECT a, b, note FROM twins ORDER BY a")),
              (Rows{{"x", "1", "<null>"}, {"y", "2", "NULL"}}));
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Row deleted \u2014 backup: ")));
}

TEST_F(RowDeletionTest, RefusalsLeaveTheDatabaseAsItWas)
{
    struct Case {
        const char *name;
        QString table;
        QString changeBehindThePage; // SQL run after the page was read
        int row;
        QString message;
        // Tells a refusal decided before the backup from one that only the delete itself
        // discovers, when the backup already exists.
        bool backupMade;
    };
    // In the last case both 'x' rows still exist but now hold 5, so the remembered values ('x', 1,
    // NULL) match nothing. The refusal shows that a row must still hold what the page showed, not
    // merely be present.
    const QList<Case> cases{
        {"keys too big to keep with the page, and no rowid", "bigkeys", {}, 0,
         "Cannot delete: this row cannot be located exactly; reload the table and try again.", false},
        {"a row deleted behind the page", "items",
         "DELETE FROM items WHERE id = 1", 0,
         "Cannot delete: row not found; reloaded", true},
        {"a row changed behind the page", "twins",
         "UPDATE twins SET b = 5 WHERE a = 'x'", 0,
         "Cannot delete: row not found; reloaded", true},
    };
    SqliteFile::run(file, QStringLiteral("CREATE TABLE bigkeys(k PRIMARY KEY) WITHOUT ROWID;"
                                         "INSERT INTO bigkeys VALUES (zeroblob(300)), (randomblob(300));"));
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(table(c.table));
        if (!c.changeBehindThePage.isEmpty())
            SqliteFile::run(file, c.changeBehindThePage);
        // Taken after the outside change, so a difference later on can only come from the delete.
        const Rows stored = rows(QStringLiteral("SELECT * FROM ") + c.table);
        model->setStatusMessage(QStringLiteral("before"));
        // The last two cases expect the same message; without this reset the earlier one could
        // satisfy the later check.
        model->setErrorMessage(std::nullopt);
        deleteRow(c.row);
        EXPECT_EQ(error(), c.message);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ") + c.table), stored);
        EXPECT_EQ(!backups().isEmpty(), c.backupMade);
        EXPECT_FALSE(model->isLoading());
        // A backup left by one case would make the next appear to have made its own.
        for (const QString &backup : backups())
            QFile::remove(QDir(folder()).filePath(backup));
    }
}

TEST_F(RowDeletionTest, ARowWhoseTextReadsNullIsFoundWhenItIsTheOnlyOne)
{
    connect();
    select(table(QStringLiteral("twins")));
    deleteRow(2); // y, 2, the text 'NULL'
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT a, b, note FROM twins")), (Rows{{"x", "1", "<null>"}, {"x", "1", "<null>"}}));
}

// The page knows which of the two is the text: exactly the row chosen goes.
TEST_F(RowDeletionTest, TheTextNullBesideARealNullIsToldApart)
{
    SqliteFile::run(file, QStringLiteral("CREATE TABLE nulls(a INTEGER, b TEXT);"
                                         "INSERT INTO nulls VALUES (1, 'NULL'), (1, NULL);"));
    connect();
    select(table(QStringLiteral("nulls")));
    deleteRow(0);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // quote() gives the text with its quotes, 'NULL', and a real NULL without them, so the bare
    // NULL here means the text row went.
    EXPECT_EQ(rows(QStringLiteral("SELECT a, quote(b) FROM nulls")), (Rows{{"1", "NULL"}}));
}

// Rows without a key that read alike but are stored differently are not duplicates; a number
// in a column without type affinity is still found by its text.
TEST_F(RowDeletionTest, LookalikeRowsAreNotDuplicatesAndUntypedNumbersAreFound)
{
    // Columns declared without a type keep each value's storage class, so the integer 1 and the
    // text '1' both stay as inserted and look the same on the page.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE loose(a, b);"
                                         "INSERT INTO loose VALUES (1, 'x'), ('1', 'x'), (2.5, 'y');"));
    connect();
    model->assumeNoUpdateDeleteLimit();
    select(table(QStringLiteral("loose")));
    // The page's rowid tells the integer 1 from the text '1'.
    deleteRow(0);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT typeof(a), b FROM loose ORDER BY rowid")),
              (Rows{{"text", "x"}, {"real", "y"}}));

    // Positions follow the reloaded page: 2.5 was at position 2 and moved to 1 when the first row
    // went.
    deleteRow(1);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT typeof(a), b FROM loose ORDER BY rowid")), (Rows{{"text", "x"}}));
}

TEST_F(RowDeletionTest, NothingHappensWithoutARow)
{
    connect();
    deleteRow(0); // nothing selected
    select(table(QStringLiteral("items")));
    // A marker: if it survives the three calls below, none of them reported anything.
    model->setStatusMessage(QStringLiteral("before"));
    deleteRow(std::nullopt); // no selected row
    deleteRow(3);            // past the end of the page
    // A negative number is an explicit position that does not exist, unlike the empty index, which
    // stands for the selection.
    deleteRow(-1);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

TEST_F(RowDeletionTest, ReadOnlyFilesGetNoBackupAndKeepTheRow)
{
    connect(/*readOnly=*/true);
    select(table(QStringLiteral("items")));
    model->setStatusMessage(QStringLiteral("before"));
    deleteRow(0);
    EXPECT_EQ(error(), DatabaseService::readOnlyWriteMessage);
    // No backup to name: the status only tells the outcome.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Delete failed"));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

TEST_F(RowDeletionTest, AFailedBackupSkipsTheDelete)
{
    // The backup's name would be too long for the file system.
    connect(false, QDir(folder()).filePath(QString(250, QLatin1Char('x')) + QStringLiteral(".sqlite")));
    select(table(QStringLiteral("items")));
    deleteRow(0);
    const QString prefix = QStringLiteral("Could not create backup before deleting row: ");
    // The longer size proves that a cause follows the fixed prefix.
    EXPECT_TRUE(error().startsWith(prefix) && error().size() > prefix.size()) << error().toStdString();
    // "Skipped" is for a delete never tried because its backup failed; a refused or failed one
    // reads "Delete failed".
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Delete skipped"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

// What the deletion would reach through foreign keys is read before anything else: when that
// read fails, nothing is backed up or deleted, and the failure is shown.
TEST_F(RowDeletionTest, AnUnreadSchemaDeletesNothing)
{
    connect();
    select(table(QStringLiteral("items")));
    // Closes the service underneath the model, which keeps its page and selection. The row is
    // therefore still accepted, and the failure comes from the first read.
    await(serviceOf(*model).close());
    deleteRow(0);
    EXPECT_EQ(error(), QStringLiteral("Not connected to a SQLite database."));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Delete failed"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

// The file closed while the backup was made: nothing is written to whatever the workspace holds
// by then, and the dropped delete reports nothing of its own.
TEST_F(RowDeletionTest, ADeleteOutlivedByItsFileIsDropped)
{
    connect();
    select(table(QStringLiteral("items")));
    model->setErrorMessage(std::nullopt);
    // Both tasks are declared outside the block because they are awaited only after the gate has
    // gone out of scope.
    Task<Outcome<>> deletion;
    Task<> closing;
    {
        // Holds the service's worker so that the delete is under way but unfinished when the
        // disconnect is requested.
        WorkerGate gate(serviceOf(*model));
        deletion = model->content().deleteTableRow(0);
        closing = model->disconnect();
    }
    const Outcome<> outcome = await(deletion.future());
    await(closing.future());
    // A closed session is an outcome of its own, which lets the delete end without raising an
    // error over the closed file.
    EXPECT_EQ(outcome.kind, OutcomeKind::sessionClosed);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(model->statusMessage().startsWith(QStringLiteral("Delete failed"))) << model->statusMessage().toStdString();
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM items")), Rows{{"3"}});
}

TEST_F(RowDeletionTest, UsesTheMetadataOfTheTableItStartedOnAndLeavesAnotherTablesPage)
{
    connect();
    select(table(QStringLiteral("items")));
    // Clears the live metadata and the copies kept by item, so the delete has to read that of
    // items again. That read is the moment in which the table can be switched.
    model->structure().setTableStructure({});
    model->structure().setTableIndexes({});
    model->structure().setQueryEditableStructuresByItemID({});
    model->structure().setQueryEditableIndexesByItemID({});

    // Fetched ahead of the gate, so that the switch inside it needs no wait on the service.
    const QList<ColumnInfo> otherColumns = await(serviceOf(*model).columns(QStringLiteral("other"), QStringLiteral("main")));
    const QList<IndexInfo> otherIndexes = await(serviceOf(*model).indexes(QStringLiteral("other"), QStringLiteral("main")));

    Task<Outcome<>> deletion;
    {
        WorkerGate gate(serviceOf(*model));
        // Position 2 is id 3. The key of other is the column k, which items lacks, so a delete
        // built from the live metadata could not find this row.
        deletion = model->content().deleteTableRow(2);
        // The user moves to another table while the metadata of the first is read; its live
        // structure and key are not the first table's.
        WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("other")));
        model->structure().setTableStructure(otherColumns);
        model->structure().setTableIndexes(otherIndexes);
    }
    await(deletion.future());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM other")), Rows{{"1"}});
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Row deleted")));
}

} // namespace
