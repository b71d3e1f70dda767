/*
 * Exercises the view model's transfer operations on a real SQLite file: listing what a schema can
 * dump, writing a dump, and running an SQL script as an import. The base fixture builds a small
 * orders database but leaves it closed, so a test connects first unless it checks the unconnected
 * case. Calls return a task whose future is awaited, and the tests then compare the outcome, the
 * status message, the files on disk and the rows read back from SQLite. The import fixture adds a
 * seed script and a recorder of progress texts. Import tests also count backup files, since a
 * saved connection gets one before its script runs.
 */
#include "ConnectedViewModelFixture.h"
#include "database/DBError.h"
#include "sql/SqlText.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// Keeps the order of the input, so a comparison with an expected list checks sorting as well as
// membership. An id joins kind and name, as in "table:b".
QStringList objectIDs(const QList<DatabaseDumpObject> &objects)
{
    QStringList ids;
    for (const DatabaseDumpObject &object : objects)
        ids.append(object.id());
    return ids;
}

// A file that cannot be opened gives empty bytes, so a dump that was never written shows up as a
// mismatch with the expected text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The function must return void because ASSERT_TRUE returns from it on failure. That stops this
// helper but not the calling test, which goes on with the failure recorded. The file is closed
// when the helper returns, so its bytes are flushed before an import reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class TransferTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        // The second item is stored as O'Brien's jam, with single quotes, so a dump has to double
        // them again. The index, trigger and view give the dump one object of each kind to place
        // or leave out.
        start(QStringLiteral("shop.sqlite"),
              QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);"
                             "INSERT INTO orders VALUES (1, 'tea'), (2, 'O''Brien''s jam');"
                             "CREATE INDEX orders_item ON orders (item);"
                             "CREATE TRIGGER orders_keep BEFORE DELETE ON orders BEGIN SELECT 1; END;"
                             "CREATE VIEW cheap AS SELECT item FROM orders;"));
    }
};

// ---- Listing the objects a dump can hold ----

TEST_F(TransferTest, ListsTablesThenViewsByNameWithoutTheEnginesTables)
{
    SqliteFile::run(file, QStringLiteral("DROP VIEW cheap; DROP TABLE orders;"
                                         "CREATE TABLE b (x); CREATE TABLE A (x); CREATE TABLE c (x INTEGER PRIMARY KEY AUTOINCREMENT);"
                                         "INSERT INTO c (x) VALUES (NULL);" // creates sqlite_sequence
                                         "CREATE VIEW a_view AS SELECT 1; CREATE VIEW B_view AS SELECT 2;"
                                         "ANALYZE;")); // creates sqlite_stat1
    connectFully();
    // The order ignores case: plain byte order would put B_view before a_view. Table b is created
    // before A, which rules out creation order, and a_view after table c shows that kinds are
    // grouped before names are compared.
    EXPECT_EQ(objectIDs(await(model->transfer().loadDumpObjects(QStringLiteral("main")).future()).value),
              (QStringList{"table:A", "table:b", "table:c", "view:a_view", "view:B_view"}));
}

TEST_F(TransferTest, ListsEveryAttachedSchemaByItsQuotedName)
{
    const QString empty = path(QStringLiteral("empty.sqlite"));
    const QString other = path(QStringLiteral("other.sqlite"));
    SqliteFile::run(empty, QStringLiteral("PRAGMA user_version = 1;"));
    SqliteFile::run(other, QStringLiteral("CREATE TABLE t (x); CREATE VIEW v AS SELECT x FROM t;"));
    connectFully();
    const struct {
        const char *schema;
        const char *file;
        QStringList expected;
    } cases[] = {
        {"we`ird", "other.sqlite", {"table:t", "view:v"}},
        {"nothing", "empty.sqlite", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        const QString schema = QString::fromUtf8(c.schema);
        // The schema name goes between double quotes here, so its backtick needs no escaping in
        // this statement. The listing has to quote the same name in its own SQL, where an
        // undoubled backtick would end a backtick-quoted identifier early.
        const QueryResult attached = await(serviceOf(*model).executeQuery(
            QStringLiteral("ATTACH ") + SqlText::quoteText(path(QString::fromUtf8(c.file))) + QStringLiteral(" AS \"")
            + schema + QStringLiteral("\"")));
        ASSERT_EQ(attached.error, std::nullopt);
        const Outcome<QList<DatabaseDumpObject>> listed = await(model->transfer().loadDumpObjects(schema).future());
        // The kind is checked apart from the list because an empty list alone could not tell a
        // schema with no objects from a listing that failed.
        EXPECT_EQ(listed.kind, OutcomeKind::done);
        EXPECT_EQ(objectIDs(listed.value), c.expected);
    }
}

TEST_F(TransferTest, ListingFailsWithTheServicesError)
{
    // Nothing open.
    EXPECT_EQ(await(model->transfer().loadDumpObjects(QStringLiteral("main")).future()),
              Outcome<QList<DatabaseDumpObject>>::failed(QStringLiteral("Not connected to a SQLite database.")));
    connectFully();
    // With a connection open the message is the engine's own, and it shows that the listing reads
    // sqlite_master of the schema it was given.
    EXPECT_EQ(await(model->transfer().loadDumpObjects(QStringLiteral("absent")).future()),
              Outcome<QList<DatabaseDumpObject>>::failed(QStringLiteral("no such table: absent.sqlite_master")));
}

// ---- Dumping one table or view ----

TEST_F(TransferTest, DumpsOneTableWithEverythingAndReportsIt)
{
    connectFully();
    QList<DatabaseDumpProgress> reports;
    bool allOnGuiThread = true;
    const QString destination = path(QStringLiteral("orders.sql"));
    EXPECT_EQ(await(model->transfer().exportDump(table(QStringLiteral("orders")), destination,
                                      [&](const DatabaseDumpProgress &progress) {
                                          // The flag is and-ed with each call, so a single report
                                          // from another thread leaves it false for good.
                                          allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
                                          reports.append(progress);
                                      })
                        .future()),
              Outcome<>::done());
    // Reports may still be queued for this thread when the future finishes. Running the event loop
    // once delivers them before they are counted.
    QCoreApplication::processEvents();

    EXPECT_EQ(readAll(destination), QByteArray("PRAGMA foreign_keys=OFF;\n"
                                               "BEGIN TRANSACTION;\n"
                                               "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);\n"
                                               "INSERT INTO `orders` (`id`, `item`) VALUES (1, 'tea');\n"
                                               "INSERT INTO `orders` (`id`, `item`) VALUES (2, 'O''Brien''s jam');\n"
                                               "CREATE INDEX orders_item ON orders (item);\n"
                                               "CREATE TRIGGER orders_keep BEFORE DELETE ON orders BEGIN SELECT 1; END;\n"
                                               "COMMIT;"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Dumped orders to orders.sql"));
    // One object gives two reports: one before it is written, with 0 completed, and one after it,
    // with 1 of 1.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].detail, QStringLiteral("Exporting orders"));
    EXPECT_EQ(reports[0].completedObjects, 0);
    EXPECT_EQ(reports[1].detail, QStringLiteral("Exported orders"));
    EXPECT_EQ(reports[1].completedObjects, 1);
    EXPECT_EQ(reports[1].totalObjects, 1);
    EXPECT_EQ(reports[1].currentObject, QStringLiteral("orders"));
    EXPECT_TRUE(allOnGuiThread);
    // A dump only reads.
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(TransferTest, DumpsAViewAsAView)
{
    connectFully();
    const QString destination = path(QStringLiteral("cheap.sql"));
    EXPECT_EQ(await(model->transfer().exportDump(view(QStringLiteral("cheap")), destination).future()), Outcome<>::done());
    // Reading the view would give two rows, yet no INSERT appears: a view is dumped as its
    // definition alone.
    EXPECT_EQ(readAll(destination), QByteArray("PRAGMA foreign_keys=OFF;\n"
                                               "BEGIN TRANSACTION;\n"
                                               "CREATE VIEW cheap AS SELECT item FROM orders;\n"
                                               "COMMIT;"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Dumped cheap to cheap.sql"));
}

TEST_F(TransferTest, AFailedDumpLeavesTheStatusAndWritesNothing)
{
    connectFully();
    // A marker text: had a failed dump written its own status, the comparison at the end would no
    // longer find it.
    model->setStatusMessage(QStringLiteral("before"));
    // The folder does not exist, so opening the destination fails. The message names just the last
    // part of the path. The second call fails earlier in another way, on a table that is not
    // there, and must not leave an empty or partial gone.sql behind.
    const QString destination = path(QStringLiteral("missing-folder/orders.sql"));
    EXPECT_EQ(await(model->transfer().exportDump(table(QStringLiteral("orders")), destination).future()),
              Outcome<>::failed(QStringLiteral("Could not write orders.sql: No such file or directory")));
    EXPECT_EQ(await(model->transfer().exportDump(table(QStringLiteral("gone")), path(QStringLiteral("gone.sql"))).future()),
              Outcome<>::failed(QStringLiteral("no such table: main.gone")));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("gone.sql"))));
}

TEST_F(TransferTest, DumpsChosenObjectsOfTheSelectedSchema)
{
    connectFully();
    const QString destination = path(QStringLiteral("chosen.sql"));
    // Index output is left at its default, which the expected text shows to be on. Turning off
    // data and triggers removes the INSERT lines and orders_keep.
    DatabaseDumpOptions schemaOnly;
    schemaOnly.includeData = false;
    schemaOnly.includeTriggers = false;
    QStringList details;
    EXPECT_EQ(await(model->transfer().dumpDatabase({{QStringLiteral("orders"), DatabaseDumpObject::Kind::table},
                                         {QStringLiteral("cheap"), DatabaseDumpObject::Kind::view}},
                                        schemaOnly, destination,
                                        [&](const DatabaseDumpProgress &progress) { details.append(progress.detail); })
                        .future()),
              Outcome<>::done());
    QCoreApplication::processEvents();
    // The index belongs to orders but comes after the view: the chosen objects are written first,
    // in the order passed, and their indexes follow.
    EXPECT_EQ(readAll(destination), QByteArray("PRAGMA foreign_keys=OFF;\n"
                                               "BEGIN TRANSACTION;\n"
                                               "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);\n"
                                               "CREATE VIEW cheap AS SELECT item FROM orders;\n"
                                               "CREATE INDEX orders_item ON orders (item);\n"
                                               "COMMIT;"));
    EXPECT_EQ(details, (QStringList{"Exporting orders", "Exported orders", "Exporting cheap", "Exported cheap"}));
}

// ---- Importing an SQL file ----

class SQLImportTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        seed = path(QStringLiteral("seed.sql"));
        // Each statement changes something different that the view model may be showing: the table
        // list gains extra, the structure of orders grows from 2 to 3 columns, and its content
        // from 2 to 3 rows. A test can therefore tell which of them was read again.
        writeFile(seed, "CREATE TABLE extra (x);\n"
                        "ALTER TABLE orders ADD COLUMN note TEXT;\n"
                        "INSERT INTO orders (id, item) VALUES (3, 'honey');\n");
    }

    // Records every value importProgress takes.
    void recordProgress()
    {
        QObject::connect(&model->transfer(), &TransferModel::progressChanged, [this] {
            const auto current = model->transfer().importProgress();
            const QString text = current ? QStringLiteral("%1 %2/%3")
                                               .arg(current->detail)
                                               .arg(current->bytesProcessed)
                                               .arg(current->totalBytes)
                                         : QStringLiteral("none");
            // Equal neighbours are merged, so tests fix the sequence of distinct values and not
            // how often the signal fires.
            if (progress.isEmpty() || progress.last() != text)
                progress.append(text);
        });
    }

    QString seed;
    // Texts of the form "detail processed/total", or "none" while there is no progress value. The
    // seed script is 116 bytes long, so its start reads "Reading seed.sql 0/116".
    QStringList progress;
};

TEST_F(SQLImportTest, RunsTheScriptAfterABackupAndReportsIt)
{
    connectFully();
    await(model->selectItem(table(QStringLiteral("orders"))).future());
    recordProgress();
    QStringList forwarded;
    EXPECT_TRUE(await(model->transfer().importSQLFile(QStringLiteral("main"), seed,
                                           [&](const DatabaseImportProgress &report) { forwarded.append(report.detail); })
                          .future())
                    .ok());

    const QString size = QString::number(QFileInfo(seed).size());
    // The leading "none" comes from a signal sent while no progress value is set yet, the closing
    // one from clearing it. The two steps before reading have no byte counts, hence 0/0.
    EXPECT_EQ(progress, (QStringList{"none", "Preparing import\u2026 0/0", "Creating backup\u2026 0/0", "Reading seed.sql 0/" + size,
                                     "Import complete " + size + "/" + size, "none"}));
    // The caller's callback hears of the script itself but not of the preparing and backup steps,
    // which appear in importProgress alone.
    EXPECT_EQ(forwarded, (QStringList{"Reading seed.sql", "Import complete"}));
    EXPECT_FALSE(model->transfer().isImportingDatabase());

    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^shop\\.before-import-\\d{8}-\\d{6}\\.sqlite$"))
                    .match(backups().first())
                    .hasMatch());
    EXPECT_EQ(model->statusMessage(),
              QStringLiteral("Imported seed.sql into main \u2014 backup: ") + backups().first());
    // Two rows show that the copy was taken before the script ran, as the seed inserts a third.
    EXPECT_EQ(SqliteFile::rows(QDir(folder()).filePath(backups().first()), QStringLiteral("SELECT count(*) FROM orders")),
              (QList<QStringList>{{"2"}}));
}

TEST_F(SQLImportTest, ReloadsWhatTheModeShowsOfTheImportedSchema)
{
    struct Case {
        ContentTab tab;
        const char *database;
        bool listsReloaded;
        int pageRows;          // rows of the content page afterwards
        int structureColumns;  // columns of the loaded structure afterwards
    };
    // With the content tab open the page is read again (3 rows) while the structure keeps its 2
    // columns; with the structure tab it is the other way round (2 rows, 3 columns). The query tab
    // refreshes the table lists alone. Importing into a schema that is not the one shown leaves
    // all three as they were.
    const Case cases[] = {
        {ContentTab::content, "main", true, 3, 2},
        {ContentTab::structure, "main", true, 2, 3},
        {ContentTab::query, "main", true, 2, 2},
        {ContentTab::content, "other", false, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 into %2").arg(rawValue(c.tab), QString::fromUtf8(c.database)).toStdString());
        // A fresh file and workspace for each case.
        model.reset();
        // The model goes first so that its connection no longer holds the file. The file has to go
        // too, because SetUp creates orders again and that would fail on a database that already
        // has it.
        QFile::remove(file);
        SetUp();
        connectFully();
        await(model->selectItem(table(QStringLiteral("orders"))).future());
        // Content and structure are both loaded before the tab is switched. Whatever the import
        // does not reload then still holds its old counts, which is what the cases compare.
        await(model->content().loadTableContent(table(QStringLiteral("orders")), 0, false).future());
        await(model->structure().loadTableStructure(table(QStringLiteral("orders"))).future());
        await(model->switchContentTab(c.tab).future());

        EXPECT_TRUE(await(model->transfer().importSQLFile(QString::fromUtf8(c.database), seed).future()).ok());

        EXPECT_EQ(model->tablesForDatabase().value(QStringLiteral("main")).contains(QStringLiteral("extra")),
                  c.listsReloaded);
        // Stops the test here if no page is loaded, since the next line dereferences it.
        ASSERT_TRUE(model->content().tableData());
        EXPECT_EQ(model->content().tableData()->rows.size(), c.pageRows);
        EXPECT_EQ(model->structure().tableStructure().size(), c.structureColumns);
        EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Imported seed.sql into ")
                                                      + QString::fromUtf8(c.database) + QStringLiteral(" \u2014 backup: ")))
            << model->statusMessage().toStdString();
    }
}

TEST_F(SQLImportTest, FailuresLeaveTheStatusAndEndTheImport)
{
    const QString broken = path(QStringLiteral("broken.sql"));
    QByteArray script;
    // Nine inserts succeed before the tenth statement fails. With the two rows from the fixture
    // that makes the 11 counted at the end.
    for (int i = 1; i <= 9; ++i)
        script += "INSERT INTO orders (item) VALUES ('row " + QByteArray::number(i) + "');\n";
    script += "INSERT INTO nowhere VALUES (1);\n";
    writeFile(broken, script);
    const QString binary = path(QStringLiteral("binary.sql"));
    // The explicit length is needed because the bytes contain a NUL, where a length taken from the
    // string would stop after three. It covers the 14 characters written and the literal's
    // terminator.
    writeFile(binary, QByteArray("\x80\x81\xfe\x00\x01 not text", 15));

    struct Case {
        const char *name;
        bool readOnly;
        QString script;
        QString text;
        int backups; // made before the failure, in total so far
        bool statementsRan; // the error then says what stays and names the backup
    };
    // The order of the cases matters because backups add up: a read-only connection is refused
    // before a backup is made (0), the failing statement comes after one (1), and undecodable text
    // is also found after the backup (2). In that last case no statement ran, so the message does
    // not mention the backup.
    const Case cases[] = {
        {"read-only saved connection", true, seed, DatabaseService::readOnlyImportMessage, 0, false},
        {"failing tenth statement", false, broken, "no such table: nowhere", 1, true},
        {"not text", false, binary, "The selected SQL file could not be decoded as text.", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass starts with nothing open. Later ones close the connection so that the
        // next can be opened with its own read-only setting.
        if (model->isConnected())
            await(model->disconnect().future());
        connectFully(c.readOnly);
        model->setStatusMessage(QStringLiteral("before"));
        const QStringList listsBefore = model->tablesForDatabase().value(QStringLiteral("main"));
        const QStringList backupsBefore = backups();
        const Outcome<> outcome = await(model->transfer().importSQLFile(QStringLiteral("main"), c.script).future());
        QString expected = c.text;
        if (c.statementsRan) {
            // Backups from earlier cases stay in the folder, so their names are taken out to find
            // the one this import made and the message must name.
            QStringList made = backups();
            for (const QString &name : backupsBefore)
                made.removeAll(name);
            ASSERT_EQ(made.size(), 1);
            expected += QStringLiteral(". Statements committed before the failure stay applied; the backup made "
                                       "before the import is ")
                      + made.first() + QLatin1Char('.');
        }
        EXPECT_EQ(outcome, Outcome<>::failed(expected));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_FALSE(model->transfer().isImportingDatabase());
        EXPECT_EQ(model->transfer().importProgress(), std::nullopt);
        EXPECT_EQ(model->tablesForDatabase().value(QStringLiteral("main")), listsBefore);
        EXPECT_EQ(backups().size(), c.backups);
    }
    // No transaction is added around a script: what ran before the failing statement stays.
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM orders")), (QList<QStringList>{{"11"}}));
}

TEST_F(SQLImportTest, WithoutASavedConnectionThereIsNoBackup)
{
    // Opening the file directly through the service bypasses the saved connection, so the import
    // has none to make a backup for.
    await(serviceOf(*model).open(file, false));
    EXPECT_TRUE(await(model->transfer().importSQLFile(QStringLiteral("main"), seed).future()).ok());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Imported seed.sql into main"));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM orders")), (QList<QStringList>{{"3"}}));

    // A failing script then names no backup, only what stays.
    const QString broken = path(QStringLiteral("broken.sql"));
    writeFile(broken, "INSERT INTO orders (item) VALUES ('kept');\nINSERT INTO nowhere VALUES (1);\n");
    EXPECT_EQ(await(model->transfer().importSQLFile(QStringLiteral("main"), broken).future()),
              Outcome<>::failed(
                  QStringLiteral("no such table: nowhere. Statements committed before the failure stay applied.")));
    EXPECT_TRUE(backups().isEmpty());
}

// A script that begins a transaction and never commits it (a dump cut short) imports nothing and
// leaves the file free for the edits that follow.
TEST_F(SQLImportTest, AScriptLeavingItsTransactionOpenImportsNothing)
{
    connectFully();
    const QString cut = path(QStringLiteral("cut.sql"));
    // Without a COMMIT the insert is still pending when the script ends, so the import has to
    // report a failure although no statement failed.
    writeFile(cut, "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nINSERT INTO orders (item) VALUES ('lost');\n");
    model->setStatusMessage(QStringLiteral("before"));
    const Outcome<> outcome = await(model->transfer().importSQLFile(QStringLiteral("main"), cut).future());
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(outcome, Outcome<>::failed(QStringLiteral("The SQL file ends without committing its transaction. The "
                                                        "open transaction was rolled back. Statements committed before "
                                                        "the failure stay applied; the backup made before the import is ")
                                         + backups().first() + QLatin1Char('.')));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    EXPECT_FALSE(model->transfer().isImportingDatabase());

    // Had the script's transaction stayed open, this insert would have joined it and been lost on
    // disconnect. Reading the file after closing shows 'kept' committed and 'lost' gone.
    const QueryResult edit = await(serviceOf(*model).executeQuery(QStringLiteral("INSERT INTO orders (item) VALUES ('kept')")));
    EXPECT_FALSE(edit.error);
    await(model->disconnect().future());
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT item FROM orders ORDER BY id")),
              (QList<QStringList>{{"tea"}, {"O'Brien's jam"}, {"kept"}}));
}

} // namespace

// The file is closed while the backup before the import is made: the script runs nowhere.
TEST_F(SQLImportTest, AScriptOutlivedByItsFileRunsNowhere)
{
    connectFully();
    // Both tasks are declared outside the block so that they outlive the gate and can be awaited
    // after it is released.
    Task<Outcome<>> importing;
    Task<> closing;
    {
        WorkerGate gate(serviceOf(*model));
        // The import is requested first and the disconnect second, both while the gate is held, so
        // closing is already asked for when the work proceeds. Awaiting either one inside the
        // block could wait on work the gate holds back.
        importing = model->transfer().importSQLFile(QStringLiteral("main"), seed, {});
        closing = model->disconnect();
    }
    const Outcome<> outcome = await(importing.future());
    await(closing.future());
    // Closing the file is told apart from a failed import by its own outcome kind.
    EXPECT_EQ(outcome.kind, OutcomeKind::sessionClosed) << outcome.error.toStdString();
    EXPECT_FALSE(model->transfer().isImportingDatabase());
    // The seed script's first statement creates extra, so a count of 0 shows that not even its
    // start reached this file.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'extra'")), Rows{{"0"}});
}
