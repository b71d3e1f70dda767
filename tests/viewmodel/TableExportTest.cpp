/*
 * Runs table exports on real SQLite files and checks the written bytes, the progress and status
 * reports, the errors and the row count. The fixture creates a database, opens it in an
 * AppViewModel and records what the model signals; a test then selects an item, may set filter or
 * sort, awaits the export and reads the file back. Selection, filter, sort and column cache live
 * in the model and the page size in QSettings, so they carry over between the cases of a loop. The
 * remote fixture opens the same file over ssh in a second model and compares results.
 */
#include "ConnectedViewModelFixture.h"
#include "RemoteViewModelFixture.h"
#include "models/TindleError.h"
#include "sql/ExportWriter.h"
#include "support/FileSizeLimit.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>


namespace {

using Phase = TableExportProgress::Phase;

using ViewModelTesting::storePageSize;
using ViewModelTesting::table;
using ViewModelTesting::view;

// A file that cannot be opened reads as "<missing>", so a failed comparison tells it from an empty
// file. Without the Text flag Qt leaves line endings as they are, which the byte-for-byte checks
// need.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// ASSERT_TRUE needs a function that returns void. On failure it leaves this helper but not the
// calling test, which goes on with the failure recorded.
void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Gives n the values 1 to count and label the texts 'row 1', 'row 2' and so on. The recursion adds
// x + 1 while x < count, so 5200 ends exactly at 5200; the seed row 1 is there even for a count of
// 0. The closing semicolon lets callers append more SQL.
QString numbersSQL(const QString &table, int count)
{
    return QStringLiteral("CREATE TABLE %2 (n INTEGER, label TEXT);"
                          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "INSERT INTO %2 SELECT x, 'row ' || x FROM c;")
        .arg(count)
        .arg(table);
}

// The typed values that a faithful export must keep apart: a text 'NULL' beside a real NULL,
// BLOBs (one empty), numbers in an untyped column, reals, quotes, commas and line breaks.
const char *const itemsSQL =
    "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL, photo BLOB, note);"
    "INSERT INTO items VALUES (1, 'Widget', 2.5, X'DEADBEEF', 'NULL');"
    "INSERT INTO items VALUES (2, 'O''Brien, \"Q\"', NULL, NULL, NULL);"
    "INSERT INTO items VALUES (3, 'line' || char(10) || 'break', 1e16, X'', 42);"
    "INSERT INTO items VALUES (4, NULL, 0.1, 'text in blob col', 'x');"
    "CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 3;";

// In CSV all cells are quoted, numbers too, and a quote inside a cell is doubled. The format shows
// values rather than storing them: a real NULL and the text 'NULL' both become "NULL", and a BLOB
// becomes its size.
const char *const itemsHeader = "\"id\",\"name\",\"price\",\"photo\",\"note\"";
const char *const itemsCSVRow1 = "\"1\",\"Widget\",\"2.5\",\"<BLOB 4 bytes>\",\"NULL\"";
const char *const itemsCSVRow2 = "\"2\",\"O'Brien, \"\"Q\"\"\",\"NULL\",\"NULL\",\"NULL\"";
const char *const itemsCSVRow3 = "\"3\",\"line\nbreak\",\"1e+16\",\"<BLOB 0 bytes>\",\"42\"";
// The text in the photo column is written as it is: SQLite stores a type per value, so a column
// declared BLOB can hold text, and the BLOB placeholder depends on the value and not on the
// declaration.
const char *const itemsCSVRow4 = "\"4\",\"NULL\",\"0.1\",\"text in blob col\",\"x\"";

// Here the types survive: NULL is bare while the text is 'NULL', and BLOBs are hex literals, X''
// for the empty one. The line break in row 3 is written as backslash and n inside replace(), which
// turns it back into char(10) on loading, so a statement stays on one line. The last statement has
// no newline after it.
const char *const itemsInsert =
    "INSERT INTO `main`.`items` (`id`, `name`, `price`, `photo`, `note`) VALUES (1, 'Widget', 2.5, X'DEADBEEF', 'NULL');\n"
    "INSERT INTO `main`.`items` (`id`, `name`, `price`, `photo`, `note`) VALUES (2, 'O''Brien, \"Q\"', NULL, NULL, NULL);\n"
    "INSERT INTO `main`.`items` (`id`, `name`, `price`, `photo`, `note`) VALUES (3, replace('line\\nbreak','\\n',char(10)), 1e+16, X'', 42);\n"
    "INSERT INTO `main`.`items` (`id`, `name`, `price`, `photo`, `note`) VALUES (4, NULL, 0.1, 'text in blob col', 'x');";

// Puts a newline between the parts and none after the last, which is how the exports end too.
QString lines(std::initializer_list<const char *> parts)
{
    QStringList list;
    for (const char *part : parts)
        list.append(QString::fromUtf8(part));
    return list.join(QLatin1Char('\n'));
}

// Members are destroyed in reverse order, so the model goes before the store whose raw pointer it
// was given.
class TableExportTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // A page size left in the settings by an earlier test would change the batch sizes that
        // the progress tests count.
        QSettings().clear();
        m_file = path(QStringLiteral("shop.sqlite"));
        // The two tables differ in how they divide into batches of 1000: 5200 rows end with a
        // short batch of 200, while 2000 rows end exactly on a boundary.
        SqliteFile::run(m_file, QString::fromUtf8(itemsSQL) + numbersSQL(QStringLiteral("numbers"), 5200)
                                    + numbersSQL(QStringLiteral("exact"), 2000));
        store = std::make_unique<UserDataStore>();
        vm = std::make_unique<AppViewModel>(store.get());
        await(serviceOf(*vm).open(m_file, false));
        WorkspaceTestAccess::setSelectedDatabase(*vm, QStringLiteral("main"));
        // Stores the value as it is when the signal arrives, including the empty one that marks
        // the end of an export, so the list holds the whole sequence and not just the final state.
        QObject::connect(&vm->transfer(), &TransferModel::progressChanged, vm.get(),
                         [this] { progress.append(vm->transfer().tableExportProgress()); });
        // Consecutive equal texts are stored once, because a messagesChanged signal need not mean
        // that the status text itself is different.
        QObject::connect(vm.get(), &AppViewModel::messagesChanged, vm.get(), [this] {
            if (statuses.isEmpty() || statuses.last() != vm->statusMessage())
                statuses.append(vm->statusMessage());
        });
    }

    void TearDown() override
    {
        // Waits for an empty job submitted after the test's own work, then delivers pending events
        // while the model and the lists its handlers append to still exist. The check covers a
        // SetUp that stopped before it made the model.
        if (vm)
            await(serviceOf(*vm).submit([] {}));
        QCoreApplication::processEvents();
    }

    // Selects the item and makes its columns known, as a visit of its content does.
    void select(const SidebarItem &item, bool withStructure = true)
    {
        WorkspaceTestAccess::setSelectedItem(*vm, item);
        if (withStructure) {
            // Takes a copy of the cache, adds this item and sets the whole map again, so the
            // entries of other items stay. With withStructure false the cache is left as it is; a
            // case that needs unknown columns has to clear it first.
            auto cache = vm->structure().queryEditableStructuresByItemID();
            cache.insert(item.id(), await(serviceOf(*vm).columns(item.name, item.database)));
            vm->structure().setQueryEditableStructuresByItemID(cache);
        }
    }

    // The export's error, or none when it succeeded.
    std::optional<QString> exportTo(const QString &file, QueryExportFormat format,
                                    std::optional<qint64> total = std::nullopt)
    {
        // Blocks until the export has ended. A result that is not ok must be of the kind failed;
        // another kind is recorded as a test failure here, and its error text is still returned
        // for the caller to compare.
        const Outcome<> exported = await(vm->transfer().exportTableContent(file, format, total).future());
        if (exported.ok())
            return std::nullopt;
        EXPECT_EQ(exported.kind, OutcomeKind::failed);
        return exported.error;
    }

    QString m_file;
    std::unique_ptr<UserDataStore> store;
    std::unique_ptr<AppViewModel> vm;
    QList<std::optional<TableExportProgress>> progress;
    QStringList statuses;
};

} // namespace

// ---- What is written ----

TEST_F(TableExportTest, WritesEveryFormatByteForByte)
{
    // The cases with unknown columns expect the same bytes as those with known ones, so the column
    // cache must not influence an unfiltered export. JSON has its keys in alphabetical order, with
    // note before photo and price, while CSV and INSERT keep the order of the table's columns.
    const struct {
        const char *name;
        QueryExportFormat format;
        bool structureKnown;
        QString expected;
    } cases[] = {
        {"csv", QueryExportFormat::csv, true,
         lines({itemsHeader, itemsCSVRow1, itemsCSVRow2, itemsCSVRow3, itemsCSVRow4})},
        {"csv without known columns", QueryExportFormat::csv, false,
         lines({itemsHeader, itemsCSVRow1, itemsCSVRow2, itemsCSVRow3, itemsCSVRow4})},
        {"insert statements keep the stored values", QueryExportFormat::insertStatements, true,
         QString::fromUtf8(itemsInsert)},
        {"insert statements without known columns", QueryExportFormat::insertStatements, false,
         QString::fromUtf8(itemsInsert)},
        {"json", QueryExportFormat::json, true,
         "[\n"
         "  {\n    \"id\" : \"1\",\n    \"name\" : \"Widget\",\n    \"note\" : \"NULL\",\n"
         "    \"photo\" : \"<BLOB 4 bytes>\",\n    \"price\" : \"2.5\"\n  },\n"
         "  {\n    \"id\" : \"2\",\n    \"name\" : \"O'Brien, \\\"Q\\\"\",\n    \"note\" : \"NULL\",\n"
         "    \"photo\" : \"NULL\",\n    \"price\" : \"NULL\"\n  },\n"
         "  {\n    \"id\" : \"3\",\n    \"name\" : \"line\\nbreak\",\n    \"note\" : \"42\",\n"
         "    \"photo\" : \"<BLOB 0 bytes>\",\n    \"price\" : \"1e+16\"\n  },\n"
         "  {\n    \"id\" : \"4\",\n    \"name\" : \"NULL\",\n    \"note\" : \"x\",\n"
         "    \"photo\" : \"text in blob col\",\n    \"price\" : \"0.1\"\n  }\n"
         "]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case has cached the structure of items, and select() does not remove it, so
        // without this the cases named "without known columns" would run with known ones.
        vm->structure().setQueryEditableStructuresByItemID({});
        select(table(QStringLiteral("items")), c.structureKnown);
        const QString out = path(QStringLiteral("items.out"));
        // All cases write to the same path, so an export also has to replace the complete file of
        // the case before it.
        EXPECT_EQ(exportTo(out, c.format), std::nullopt);
        EXPECT_EQ(readText(out).toStdString(), c.expected.toStdString());
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("Exported results to items.out"));
        EXPECT_EQ(vm->transfer().tableExportProgress(), std::nullopt);
    }
}

// Loads the exported script into a fresh database and compares both tables by value and storage
// type. The statements name the schema `main`, which is also the name of the main database in the
// copy, so the script runs there unchanged.
TEST_F(TableExportTest, InsertStatementsLoadBackToTheSameTypedRows)
{
    select(table(QStringLiteral("items")));
    const QString script = path(QStringLiteral("items.sql"));
    ASSERT_EQ(exportTo(script, QueryExportFormat::insertStatements), std::nullopt);

    const QString copy = path(QStringLiteral("copy.sqlite"));
    SqliteFile::run(copy, QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL, "
                                         "photo BLOB, note);")
                              + readText(script));
    // typeof() is needed beside the values: hex() gives an empty text for NULL as well as for X'',
    // and a NULL note must not pass for the text 'NULL'.
    const QString typed = QStringLiteral("SELECT id, typeof(name), name, typeof(price), price, typeof(photo), hex(photo), "
                                         "typeof(note), note FROM items ORDER BY id");
    EXPECT_EQ(SqliteFile::rows(copy, typed), SqliteFile::rows(m_file, typed));
}

TEST_F(TableExportTest, UsesTheFilterAndSortOfTheMomentItStarts)
{
    select(table(QStringLiteral("items")));
    // The quick filter searches the text of the non-binary columns only: row 4's 'i' sits in
    // its BLOB column.
    vm->content().setTableFilterText(QStringLiteral("i"));
    // Of the three rows that contain an 'i', the prices are 2.5, NULL and 1e16, so descending
    // order gives rows 3, 1, 2.
    vm->content().setTableSortColumn(QStringLiteral("price"));
    vm->content().setTableSortAscending(false);

    // Hold the worker so the filter and sort change after the export started but before it
    // reads anything.
    std::promise<void> gate;
    QFuture<void> held = serviceOf(*vm).submit([opened = gate.get_future().share()] { opened.wait(); });
    const QString out = path(QStringLiteral("filtered.csv"));
    Task<Outcome<>> exporting = vm->transfer().exportTableContent(out, QueryExportFormat::csv);
    // An export that read these settings late would write all four rows in id order, which differs
    // from the expected text in both the row count and the order.
    vm->content().setTableFilterText(QString());
    vm->content().setTableSortColumn(QStringLiteral("id"));
    vm->content().setTableSortAscending(true);
    // The gate has to open before the export is awaited: the export waits behind the held job, so
    // awaiting it first would never return.
    gate.set_value();
    EXPECT_EQ(await(exporting.future()).kind, OutcomeKind::done);

    // price DESC puts NULL last.
    EXPECT_EQ(readText(out).toStdString(), lines({itemsHeader, itemsCSVRow3, itemsCSVRow1, itemsCSVRow2}).toStdString());
}

TEST_F(TableExportTest, AnEmptySortColumnAddsNoOrder)
{
    select(table(QStringLiteral("items")));
    // This sets a sort column whose name is empty, which is not the same as having no sort column.
    // The export has to treat it as unsorted instead of ordering by an empty name.
    vm->content().setTableSortColumn(QString());
    const QString out = path(QStringLiteral("unsorted.csv"));
    ASSERT_EQ(exportTo(out, QueryExportFormat::csv), std::nullopt);
    EXPECT_EQ(readText(out), lines({itemsHeader, itemsCSVRow1, itemsCSVRow2, itemsCSVRow3, itemsCSVRow4}));
}

TEST_F(TableExportTest, ExportsViewsAsText)
{
    // The view keeps prices below 3, so rows 1 (2.5) and 4 (0.1) remain. Row 2 drops out because
    // comparing its NULL price with 3 does not give true.
    select(view(QStringLiteral("cheap")));
    const QString out = path(QStringLiteral("cheap.csv"));
    ASSERT_EQ(exportTo(out, QueryExportFormat::csv), std::nullopt);
    EXPECT_EQ(readText(out), QStringLiteral("\"id\",\"name\"\n\"1\",\"Widget\"\n\"4\",\"NULL\""));
}

// With x % 3 as the sort value, 3000 rows fall into three groups of 1000 equal values. The sort
// column alone therefore does not settle the order of rows, and reading in batches could repeat or
// lose some of them.
TEST_F(TableExportTest, SortingByAColumnWithTiesWritesEachRowOnce)
{
    SqliteFile::run(m_file, QStringLiteral("CREATE TABLE ties (id INTEGER PRIMARY KEY, grp INTEGER);"
                                           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                                           "INSERT INTO ties SELECT x, x % 3 FROM c;"));
    select(table(QStringLiteral("ties")));
    vm->content().setTableSortColumn(QStringLiteral("grp"));
    const QString out = path(QStringLiteral("ties.csv"));
    ASSERT_EQ(exportTo(out, QueryExportFormat::csv), std::nullopt);

    QStringList rows = readText(out).split(QLatin1Char('\n'));
    ASSERT_EQ(rows.takeFirst(), QStringLiteral("\"id\",\"grp\""));
    QSet<int> ids;
    // Starts below the smallest group, 0, so the first row passes the order check.
    int lastGroup = -1;
    for (const QString &row : std::as_const(rows)) {
        // Splitting at commas is enough because both columns hold integers, so no cell contains a
        // comma or a line break.
        const QStringList cells = row.split(QLatin1Char(','));
        ids.insert(cells.value(0).remove(QLatin1Char('"')).toInt());
        const int group = cells.value(1).remove(QLatin1Char('"')).toInt();
        EXPECT_GE(group, lastGroup);
        lastGroup = group;
    }
    // The two sizes work together: 3000 lines rule out extra or missing rows, and 3000 distinct
    // ids rule out one row written twice in place of another.
    EXPECT_EQ(rows.size(), 3000);
    EXPECT_EQ(ids.size(), 3000);
}

// ---- Progress ----

TEST_F(TableExportTest, ReportsProgressPerBatchOfThePageSizeSetting)
{
    // The batch is the page size kept between 1000 and 5000: 100 gives 1000, 2500 stays, 9000
    // gives 5000. The loaded counts are running sums, so 5200 rows at 2500 report 2500, 5000 and
    // 5200. The 2000 rows of "exact" end after the second batch, with no further report for an
    // empty third one.
    const struct {
        const char *name;
        QVariant pageSize; // invalid: not set
        const char *table;
        std::optional<qint64> total;
        QList<qint64> loaded;
    } cases[] = {
        {"unset reads as the smallest batch", QVariant(), "numbers", std::nullopt,
         {1000, 2000, 3000, 4000, 5000, 5200}},
        {"a page of 100 still gives batches of 1000", 100, "numbers", 5200, {1000, 2000, 3000, 4000, 5000, 5200}},
        {"a page size between the bounds is the batch", 2500, "numbers", std::nullopt, {2500, 5000, 5200}},
        {"the largest page size", 5000, "numbers", 6000, {5000, 5200}},
        {"beyond the largest page size", 9000, "numbers", std::nullopt, {5000, 5200}},
        {"an exact multiple ends without a short batch", 100, "exact", std::nullopt, {1000, 2000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The setting outlasts a case, so the unset case has to remove the key explicitly.
        if (c.pageSize.isValid())
            storePageSize(c.pageSize);
        else
            QSettings().remove(QStringLiteral("preferences.tablePageSize"));
        const QString name = QString::fromUtf8(c.table);
        select(table(name));
        progress.clear();
        const QString out = path(name + QStringLiteral(".csv"));
        ASSERT_EQ(exportTo(out, QueryExportFormat::csv, c.total), std::nullopt);

        // One export reports preparing, then loadingRows per batch, then writingFile, and at last
        // no progress. A total given by the caller is passed through even when it is wrong, as
        // with 6000 for 5200 rows; without one, the writing phase uses the number of rows actually
        // read.
        QList<std::optional<TableExportProgress>> expected{
            TableExportProgress{name, name + QStringLiteral(".csv"), Phase::preparing, 0, c.total}};
        for (const qint64 loaded : c.loaded)
            expected.append(TableExportProgress{name, name + QStringLiteral(".csv"), Phase::loadingRows, loaded, c.total});
        expected.append(TableExportProgress{name, name + QStringLiteral(".csv"), Phase::writingFile, c.loaded.last(),
                                            c.total.value_or(c.loaded.last())});
        expected.append(std::nullopt);
        EXPECT_EQ(progress, expected);
        // The header and N rows joined without a final newline contain exactly N newlines, as the
        // labels contain none.
        EXPECT_EQ(readText(out).count(QLatin1Char('\n')), c.loaded.last());
    }
}

TEST_F(TableExportTest, StatusFollowsTheRowsRead)
{
    storePageSize(2500);
    select(table(QStringLiteral("numbers")));
    // Drops the texts from opening the file, so the comparison starts with the export's own first
    // status.
    statuses.clear();
    ASSERT_EQ(exportTo(path(QStringLiteral("n.csv")), QueryExportFormat::csv), std::nullopt);
    // The status line shows the running count without digit grouping, "2500" and not "2,500" as in
    // the progress text, and writing the file adds no entry between the last batch and the final
    // message.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Preparing export from numbers…"),
                                     QStringLiteral("Preparing export: 2500 rows loaded…"),
                                     QStringLiteral("Preparing export: 5000 rows loaded…"),
                                     QStringLiteral("Preparing export: 5200 rows loaded…"),
                                     QStringLiteral("Exported results to n.csv")}));
}

TEST_F(TableExportTest, NoMatchingRowsWritesTheHeaderAndReportsZero)
{
    select(table(QStringLiteral("numbers")));
    vm->content().setTableFilterText(QStringLiteral("no such row"));
    const QString out = path(QStringLiteral("none.csv"));
    ASSERT_EQ(exportTo(out, QueryExportFormat::csv), std::nullopt);
    EXPECT_EQ(readText(out), QStringLiteral("\"n\",\"label\""));
    // The four entries are preparing, loading, writing and the closing empty one. A result without
    // rows still reports one batch of 0, and the total becomes a known 0 in the writing phase. The
    // assertion also protects the indexed reads below.
    ASSERT_EQ(progress.size(), 4);
    EXPECT_EQ(progress.at(1), (TableExportProgress{"numbers", "none.csv", Phase::loadingRows, 0, std::nullopt}));
    EXPECT_EQ(progress.at(2), (TableExportProgress{"numbers", "none.csv", Phase::writingFile, 0, 0}));
}

// ---- Failures ----

TEST_F(TableExportTest, FailuresClearTheProgressAndLeaveAnEarlierFileAlone)
{
    // The first case is refused because a view is no target for INSERT statements; the second
    // fails with SQLite's own message for an unknown column.
    const struct {
        const char *name;
        SidebarItem item;
        QueryExportFormat format;
        std::optional<QString> sortColumn;
        QString error;
    } cases[] = {
        {"insert statements of a view", view(QStringLiteral("cheap")), QueryExportFormat::insertStatements,
         std::nullopt, QStringLiteral("Select a table target before exporting INSERT statements.")},
        {"a sort column the table lacks", table(QStringLiteral("items")), QueryExportFormat::csv,
         QStringLiteral("gone"), QStringLiteral("no such column: gone")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.item);
        vm->content().setTableSortColumn(c.sortColumn);
        const QString out = path(QStringLiteral("kept.txt"));
        // Written again for each case, so that the check below shows the failed export of this
        // case left the content alone.
        writeText(out, QStringLiteral("earlier export"));
        progress.clear();

        EXPECT_EQ(exportTo(out, c.format), c.error);
        EXPECT_EQ(readText(out), QStringLiteral("earlier export"));
        // A non-empty list that ends with the empty value shows that progress was visible and then
        // removed, not that it never appeared.
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), std::nullopt);
        EXPECT_EQ(vm->transfer().tableExportProgress(), std::nullopt);
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("Export failed"));
        // The cause travels in the outcome of the export; the model's own error message stays
        // unset and only the status says that it failed.
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
    }
}

// An export the file system or another program stops ends with a status that says so, and with
// the cause named: the engine's lock, or what the file system told of the failed write.
TEST_F(TableExportTest, AnExportStoppedByTheLockOrAFullFileSystemSaysWhy)
{
    const struct {
        const char *name;
        bool locked;
        QString error;
    } cases[] = {
        {"another connection holds the file", true, QStringLiteral("database is locked")},
        // The size limit stands in for a full disk: both fail the write with the system's reason.
        {"the file cannot grow", false, QStringLiteral("Could not write out.csv: ") + QString::fromLocal8Bit(strerror(EFBIG))},
    };
    // Keeps the locked case short, since SQLite retries until the busy timeout runs out before it
    // reports the lock. The destructor sets the value to 0 on leaving the test, also when an
    // ASSERT returns early.
    struct ShortExportLockWait {
        ShortExportLockWait() { DatabaseService::setBusyTimeoutForTesting(100); }
        ~ShortExportLockWait() { DatabaseService::setBusyTimeoutForTesting(0); }
    } shortWait;
    // Reopened under the short wait.
    await(serviceOf(*vm).open(m_file, false));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        select(table(QStringLiteral("numbers")));
        const QString out = path(QStringLiteral("out.csv"));
        std::optional<QString> error;
        if (c.locked) {
            sqlite3 *holder = nullptr;
            sqlite3_open(m_file.toUtf8().constData(), &holder);
            // A second connection in the same process takes the exclusive lock, and the CREATE
            // TABLE makes it a transaction with a real change. The ROLLBACK after the export
            // removes the table again, so the next case finds the file as before.
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; CREATE TABLE later(a);", nullptr, nullptr, nullptr), SQLITE_OK);
            error = exportTo(out, QueryExportFormat::csv);
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        } else {
            // The CSV of 5200 rows has at least 12 bytes per row and so goes far beyond 4096
            // bytes. The block ends the limit before the checks run, so it affects nothing but
            // this export.
            const FileSizeLimit limit(4096);
            error = exportTo(out, QueryExportFormat::csv);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("Export failed"));
        EXPECT_EQ(vm->transfer().tableExportProgress(), std::nullopt);
        // Neither failure may leave a partial file at the destination.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(TableExportTest, AnUnwritableDestinationIsReported)
{
    select(table(QStringLiteral("items")));
    const auto error = exportTo(path(QStringLiteral("missing/folder/out.csv")), QueryExportFormat::csv);
    ASSERT_TRUE(error.has_value());
    // Only the beginning is compared, because the reason after the colon is the system's own
    // wording. The message names the file without its folder.
    EXPECT_TRUE(error->startsWith(QStringLiteral("Could not write out.csv: "))) << error->toStdString();
    EXPECT_EQ(vm->transfer().tableExportProgress(), std::nullopt);
}

TEST_F(TableExportTest, NothingSelectedFailsBeforeAnythingChanges)
{
    vm->setStatusMessage(QStringLiteral("before"));
    // Counting and exporting must refuse in the same way. The count's outcome is reduced to kind
    // and error so that both share the checks below.
    for (const bool counting : {false, true}) {
        SCOPED_TRACE(counting ? "count" : "export");
        Outcome<> answer;
        if (counting) {
            const Outcome<qint64> counted = await(vm->transfer().countTableRowsForExport().future());
            answer = {counted.kind, counted.error};
        } else {
            answer = await(vm->transfer().exportTableContent(path(QStringLiteral("x.csv")), QueryExportFormat::csv).future());
        }
        EXPECT_EQ(answer.kind, OutcomeKind::failed);
        EXPECT_EQ(answer.error, QStringLiteral("There is no table data to export."));
    }
    // The refusal comes before the preparing report, so there is no progress entry, no change of
    // status and no file.
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.csv"))));
}

// ---- Row count ----

TEST_F(TableExportTest, CountsTheRowsUnderTheCurrentFilter)
{
    // The quick filter 'i' matches items 1, 2 and 3, which gives 3. Without known columns there is
    // nothing for it to search, so the same text leaves all 4 rows in the count instead of giving
    // 0.
    const struct {
        const char *name;
        SidebarItem item;
        bool structureKnown;
        QString filterText;
        qint64 count;
    } cases[] = {
        {"whole table", table(QStringLiteral("numbers")), true, QString(), 5200},
        {"quick filter over the text columns", table(QStringLiteral("items")), true, QStringLiteral("i"), 3},
        {"a view", view(QStringLiteral("cheap")), true, QString(), 2},
        {"no known columns: the filter has nothing to search", table(QStringLiteral("items")), false,
         QStringLiteral("i"), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The items table was cached by an earlier case; clearing makes its columns unknown again
        // for the last one.
        vm->structure().setQueryEditableStructuresByItemID({});
        select(c.item, c.structureKnown);
        vm->content().setTableFilterText(c.filterText);
        EXPECT_EQ(await(vm->transfer().countTableRowsForExport().future()), Outcome<qint64>::done(c.count));
    }
}

// ---- Remote files ----

namespace {

// The same exports over ssh, read in rowid batches: they must match a local export of the same
// file byte for byte, across batch boundaries, ties and NULLs of the sort column.
class RemoteTableExportTest : public RemoteServerTest<TableExportTest> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so it has to be
        // checked here before the steps that depend on it.
        if (HasFatalFailure())
            return;
        // Multiples of 5 get a NULL group, and the other rows spread over 0 to 3, which makes five
        // blocks of 520 rows. With batches of 1000, the ascending order puts row 1000 inside group
        // 0 (521 to 1040) and row 2000 inside group 2 (1561 to 2080), so both boundaries cut
        // through ties. The text 'NULL' in data stands beside real BLOBs.
        SqliteFile::run(m_file,
                        QStringLiteral("CREATE TABLE grouped (id INTEGER PRIMARY KEY, grp INTEGER, data BLOB);"
                                       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2600) "
                                       "INSERT INTO grouped SELECT x, CASE WHEN x % 5 = 0 THEN NULL ELSE x % 4 END, "
                                       "CASE WHEN x % 7 = 0 THEN randomblob(3) ELSE 'NULL' END FROM c;"));
        remote = std::make_unique<AppViewModel>(store.get());
        await(openRemote(serviceOf(*remote), m_file, true));
        WorkspaceTestAccess::setSelectedDatabase(*remote, QStringLiteral("main"));
    }
    void TearDown() override
    {
        // The remote model is released first, while the base fixture whose store it uses is still
        // set up.
        remote.reset();
        RemoteServerTest::TearDown();
    }

    // The expected text of `grouped` in the order (grp, rowid), built from the file itself.
    QString expectedGrouped(const QString &order)
    {
        // The query produces the display form of NULL and BLOB itself, and renderExport adds the
        // CSV quoting. The comparison therefore tests the rows, their order and these
        // placeholders. Reading the file is also necessary because randomblob() gives different
        // bytes on each run.
        const QList<QStringList> rows = SqliteFile::rows(
            m_file, QStringLiteral("SELECT id, ifnull(grp, 'NULL'), CASE WHEN typeof(data) = 'blob' THEN '<BLOB ' || "
                                   "length(data) || ' bytes>' ELSE data END FROM grouped ORDER BY ")
                        + order);
        return renderExport({"id", "grp", "data"}, rows, QueryExportFormat::csv, std::nullopt);
    }

    std::unique_ptr<AppViewModel> remote;
};

} // namespace

// The id column is an INTEGER PRIMARY KEY and thus the rowid. It breaks ties in ascending order in
// both directions, also when grp is descending. SQLite sorts NULL below all other values, which
// puts that block first when ascending and last when descending.
TEST_F(RemoteTableExportTest, PagesByRowidThroughTiesAndNulls)
{
    const struct {
        const char *name;
        std::optional<QString> sortColumn;
        bool ascending;
        QString order;
    } cases[] = {
        {"unsorted", std::nullopt, true, QStringLiteral("id")},
        {"ascending, NULL first", QStringLiteral("grp"), true, QStringLiteral("grp ASC, id")},
        {"descending, NULL last", QStringLiteral("grp"), false, QStringLiteral("grp DESC, id")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceTestAccess::setSelectedItem(*remote, table(QStringLiteral("grouped")));
        remote->content().setTableSortColumn(c.sortColumn);
        remote->content().setTableSortAscending(c.ascending);
        const QString out = path(QStringLiteral("grouped.csv"));
        EXPECT_EQ(await(remote->transfer().exportTableContent(out, QueryExportFormat::csv).future()), Outcome<>::done());
        EXPECT_EQ(readText(out).toStdString(), expectedGrouped(c.order).toStdString());
        EXPECT_EQ(remote->transfer().tableExportProgress(), std::nullopt);
    }
}

TEST_F(RemoteTableExportTest, MatchesLocalExportsByteForByte)
{
    const struct {
        const char *name;
        SidebarItem item;
        QueryExportFormat format;
        QString filterText;
    } cases[] = {
        {"insert statements with BLOBs and a text NULL", table(QStringLiteral("items")),
         QueryExportFormat::insertStatements, QString()},
        {"filtered rows", table(QStringLiteral("items")), QueryExportFormat::json, QStringLiteral("i")},
        {"insert statements across batches", table(QStringLiteral("grouped")), QueryExportFormat::insertStatements,
         QString()},
        {"a view, read in one statement", view(QStringLiteral("cheap")), QueryExportFormat::csv, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both models must start from the same state, or a difference in the files would say
        // nothing about the transport. The filter is also set when it is empty, since the "i" of
        // one case would otherwise stay for the next.
        for (AppViewModel *model : {vm.get(), remote.get()}) {
            WorkspaceTestAccess::setSelectedItem(*model, c.item);
            model->content().setTableFilterText(c.filterText);
            auto cache = model->structure().queryEditableStructuresByItemID();
            // Both caches take the columns from the local service, so the quick filter searches
            // the same columns on both sides.
            cache.insert(c.item.id(), await(serviceOf(*vm).columns(c.item.name, c.item.database)));
            model->structure().setQueryEditableStructuresByItemID(cache);
        }
        const QString local = path(QStringLiteral("local.out"));
        const QString remoteOut = path(QStringLiteral("remote.out"));
        EXPECT_EQ(await(vm->transfer().exportTableContent(local, c.format).future()), Outcome<>::done());
        EXPECT_EQ(await(remote->transfer().exportTableContent(remoteOut, c.format).future()), Outcome<>::done());
        EXPECT_EQ(readText(remoteOut).toStdString(), readText(local).toStdString());
    }
}

// Texts holding a NUL or bytes that are not UTF-8 travel as their bytes: the remote INSERT
// export writes the local literals, and sorting by such a text pages through its ties without
// skipping or repeating a row.
TEST_F(RemoteTableExportTest, InsertStatementsKeepTheBytesOfEveryText)
{
    // The t column holds just four different texts, the bytes FF 61 and "a", NUL and a digit from
    // 0 to 2, so 2500 rows contain long runs of ties. The u column has no declared type and
    // alternates between integers for odd x and text for even x.
    SqliteFile::run(m_file, QStringLiteral(
                                "CREATE TABLE odd (id INTEGER PRIMARY KEY, t TEXT, u);"
                                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2500) "
                                "INSERT INTO odd SELECT x, CASE WHEN x % 7 = 0 THEN CAST(X'FF61' AS TEXT) "
                                "ELSE CAST(X'6100' AS TEXT) || (x % 3) END, "
                                "CASE WHEN x % 2 = 0 THEN CAST(X'C0AF00' AS TEXT) ELSE x END FROM c;"));
    for (AppViewModel *model : {vm.get(), remote.get()}) {
        WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("odd")));
        model->content().setTableSortColumn(QStringLiteral("t"));
    }
    const QString local = path(QStringLiteral("local.sql"));
    const QString remoteOut = path(QStringLiteral("remote.sql"));
    ASSERT_EQ(exportTo(local, QueryExportFormat::insertStatements), std::nullopt);
    EXPECT_EQ(await(remote->transfer().exportTableContent(remoteOut, QueryExportFormat::insertStatements).future()), Outcome<>::done());
    const QString written = readText(remoteOut);
    // The count shows that no row was skipped or repeated in number, and the comparison with the
    // local file below covers which rows they are and their order.
    EXPECT_EQ(written.count(QStringLiteral("INSERT INTO")), 2500);
    // Row 2 traced: 2 % 7 is not 0, so t is 61 00 followed by the digit 2, byte 32; 2 is even, so
    // u is C0 AF 00. Such texts are written as hex with a cast to TEXT, which also keeps the
    // script readable as UTF-8 here.
    EXPECT_TRUE(written.contains(QStringLiteral("(2, CAST(X'610032' AS TEXT), CAST(X'C0AF00' AS TEXT));")))
        << written.left(400).toStdString();
    EXPECT_EQ(written.toStdString(), readText(local).toStdString());
}
