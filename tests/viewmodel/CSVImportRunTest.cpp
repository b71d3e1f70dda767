/*
 * Runs whole CSV imports against real SQLite files and checks the returned outcome, the progress,
 * the status text, the backup files and the rows left in the tables. An import needs a connected
 * model, a selected table and that table's loaded columns, so the tests set these up in that order
 * before they start importCSV and await its future. One group drives a model opened on a local
 * file, the other a model whose service goes through a remote helper. The later case tables are
 * shared by both groups, so the two routes must give the same counts and the same rows. Rows are
 * read back from the database itself, so a wrong count in the result can't hide a wrong write.
 */
#include "ConnectedViewModelFixture.h"
#include "RemoteViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// The status of a failed import that made no backup. A run that did make one appends " — backup: "
// and the file name to this text.
const QString failedStatus = QStringLiteral("CSV import failed \u2014 nothing was written");

// A document of `count` records "<id>,name <id>,<id * 10>" after a header record.
CSVImportDocument peopleDocument(int count, int firstID = 1)
{
    // The header sits at index 0, so record n of the list is data row n counted from 1. A count of
    // 0 leaves the header alone, which is how the tests build a document without rows.
    QList<QStringList> records{{"id", "name", "qty"}};
    for (int id = firstID; id < firstID + count; ++id)
        records.append({QString::number(id), QStringLiteral("name %1").arg(id), QString::number(id * 10)});
    return CSVImportDocument(records, QLatin1Char(','));
}

// Adds no header record. Callers either put one first in `records` or set firstRowIsHeader to
// false; otherwise their first data record would be taken as the header.
CSVImportDocument documentOf(const QList<QStringList> &records)
{
    return CSVImportDocument(records, QLatin1Char(','));
}

// Keys are zero-based CSV column positions and values are target column names. The header texts
// play no part in the mapping, so it also serves documents without a header.
const QMap<int, QString> peopleMapping{{0, "id"}, {1, "name"}, {2, "qty"}};

// Leaves the other options at their defaults. Callers depend on the default that the first record
// is a header: peopleDocument(450) holds 451 records and has to report 450 rows.
CSVImportOptions optionsWith(CSVImportDuplicateHandling handling, int batchSize = 200)
{
    CSVImportOptions options;
    options.duplicateHandling = handling;
    options.batchSize = batchSize;
    return options;
}

class CSVImportRunTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        // The seed gives the tests something to break: three taken ids, a CHECK on qty, a nullable
        // column beside a NOT NULL one, and a view that can be selected but not imported into. The
        // tests call connectFully themselves, so they can change the file first or open it
        // read-only.
        start(QStringLiteral("shop.sqlite"),
              QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                             "  qty INTEGER CHECK (qty >= 0));"
                             "INSERT INTO people VALUES (1, 'Ann', 10), (2, 'Bob', 20), (3, 'Cy', 30);"
                             "CREATE TABLE vals (id INTEGER PRIMARY KEY, opt TEXT, req TEXT NOT NULL, n INTEGER);"
                             "CREATE VIEW people_view AS SELECT * FROM people;"));
    }

    // Selects the table as the sidebar does and loads its columns as the Structure mode does.
    void select(const QString &name)
    {
        await(model->selectItem(table(name)).future());
        // Selecting alone is not enough: the import compares the mapped targets with the loaded
        // columns and refuses when none of them match.
        await(model->structure().loadTableStructure(table(name)).future());
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on and its import then fails too.
        ASSERT_FALSE(model->structure().tableStructure().isEmpty());
    }

    // For imports that must succeed. The function returns a value, so it can't use ASSERT: after a
    // failure it records the error and still returns outcome.value, and the caller's own checks
    // run on that.
    CSVImportResult import(const CSVImportDocument &document, const QMap<int, QString> &mapping,
                           const CSVImportOptions &options)
    {
        const Outcome<CSVImportResult> outcome = await(model->transfer().importCSV(document, mapping, options).future());
        EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
        return outcome.value;
    }

    // The error an import fails with; a test failure when it succeeds or ends another way.
    std::optional<QString> importFailure(const CSVImportDocument &document, const QMap<int, QString> &mapping,
                                         const CSVImportOptions &options)
    {
        // Only the kind `failed` counts. An import ended by a closed session has another kind and
        // is reported as a test failure; the nullopt returned then also differs from whatever text
        // the caller expects.
        const Outcome<CSVImportResult> outcome = await(model->transfer().importCSV(document, mapping, options).future());
        if (outcome.kind != OutcomeKind::failed) {
            ADD_FAILURE() << "the import ended as " << int(outcome.kind);
            return std::nullopt;
        }
        return outcome.error;
    }

    // Holds after success, failure and a closed session alike: a run that left its flag or
    // progress behind would look as if it were still going.
    void expectRunEnded() const
    {
        EXPECT_FALSE(model->transfer().isImportingCSV());
        EXPECT_EQ(model->transfer().csvImportProgress(), std::nullopt);
    }

};

// Gives for example "200/450 Imported 200 of 450 rows". The detail is put in last, so a percent
// marker inside it would not be filled by a later arg call.
QString progressText(const CSVImportProgress &progress)
{
    return QStringLiteral("%1/%2 %3").arg(progress.importedRows).arg(progress.totalRows).arg(progress.detail);
}

// ---- Checks before anything changes ----

TEST_F(CSVImportRunTest, RefusesBadRequestsBeforeChangingAnything)
{
    connectFully();
    select(QStringLiteral("people"));
    const QString statusBefore = model->statusMessage();

    // Each case pairs a state of the model and a bad request with the exact refusal text.
    // `prepare` runs just before the import because the case before may have left another item
    // selected.
    struct Case {
        const char *name;
        std::function<void(AppViewModel &)> prepare;
        CSVImportDocument document;
        QMap<int, QString> mapping;
        bool firstRowIsHeader;
        QString text;
    };
    const SidebarItem people = table(QStringLiteral("people"));
    const auto selectPeople = [people](AppViewModel &vm) { WorkspaceTestAccess::setSelectedItem(vm, people); };
    // The order of the checks is visible here: selection, then mapping, then rows, then columns.
    // Blank targets count as unmapped, and records with only whitespace count as no rows. With
    // `name` and `id` both mapped twice the message names `id`, although the repeat of `name`
    // comes first in CSV order. "ID" does not match the column `id`, so names are compared with
    // their case.
    const Case cases[] = {
        {"nothing selected", [](AppViewModel &vm) { WorkspaceTestAccess::setSelectedItem(vm, std::nullopt); }, peopleDocument(2),
         peopleMapping, true, "Select a table before importing CSV data."},
        {"a view selected",
         [](AppViewModel &vm) { WorkspaceTestAccess::setSelectedItem(vm, view(QStringLiteral("people_view"))); },
         peopleDocument(2), peopleMapping, true, "Select a table before importing CSV data."},
        {"only blank targets", selectPeople, peopleDocument(2), {{0, "  "}, {1, "\n\t"}, {2, ""}}, true,
         "Map at least one CSV column to a table column."},
        {"two targets each mapped twice", selectPeople, peopleDocument(2),
         {{0, "name"}, {1, "id"}, {2, "name"}, {3, "id"}}, true,
         "The target column `id` is mapped more than once."},
        // The mapping is checked before the rows.
        {"duplicate target and no rows", selectPeople, peopleDocument(0), {{0, "qty"}, {1, "qty"}}, true,
         "The target column `qty` is mapped more than once."},
        {"only the header record", selectPeople, peopleDocument(0), peopleMapping, true,
         "There are no CSV rows to import."},
        {"only blank records", selectPeople, documentOf({{"id", "name"}, {" ", "\t"}, {"", ""}}), peopleMapping,
         true, "There are no CSV rows to import."},
        {"no target is a column", selectPeople, peopleDocument(2), {{0, "missing"}, {1, "ID"}}, true,
         "None of the mapped target columns exist on the selected table."},
        {"columns not loaded",
         [](AppViewModel &vm) {
             // A table whose columns nothing has read yet.
             WorkspaceTestAccess::setSelectedItem(vm, table(QStringLiteral("vals")));
             // Nothing in the loop loads the columns again, so this case stays last. Placed
             // earlier, it would let the case with unknown targets pass merely because the
             // structure is empty.
             vm.structure().setTableStructure({});
         },
         peopleDocument(2), {{0, "id"}}, true, "None of the mapped target columns exist on the selected table."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(*model);
        CSVImportOptions options;
        options.firstRowIsHeader = c.firstRowIsHeader;
        EXPECT_EQ(importFailure(c.document, c.mapping, options), c.text);
        // A refusal leaves the old status in place, unlike a run that starts and then fails, which
        // writes the failed status.
        EXPECT_EQ(model->statusMessage(), statusBefore);
        EXPECT_FALSE(model->transfer().isImportingCSV());
        EXPECT_EQ(model->transfer().csvImportProgress(), std::nullopt);
    }
    // Checked once after all nine refusals: had one of them got as far as the backup, a file would
    // be here.
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"3"}}));
}

// ---- A successful run ----

TEST_F(CSVImportRunTest, ImportsInBatchesReportingProgressAndReloadingThePage)
{
    // The seeded ids 1 to 3 would collide with the imported ids 1 to 450, and in abort mode that
    // ends the import.
    SqliteFile::run(file, QStringLiteral("DELETE FROM people"));
    connectFully();
    select(QStringLiteral("people"));
    // The content page has to be loaded before the import, otherwise the check at the end could
    // not tell a reload from a first load.
    await(model->switchContentTab(ContentTab::content).future());
    ASSERT_TRUE(model->content().tableData());

    QStringList progress;
    QStringList statuses;
    // Keeps a text only when it differs from the last one and ignores the cleared progress at the
    // end. The list then shows the steps in order, however often the signal fires for the same
    // step.
    QObject::connect(&model->transfer(), &TransferModel::progressChanged, [&] {
        if (const auto current = model->transfer().csvImportProgress();
            current && (progress.isEmpty() || progress.last() != progressText(*current)))
            progress.append(progressText(*current));
    });
    // The "Importing" message is replaced by the final status, so it can only be seen by recording
    // the messages while the run goes on.
    QObject::connect(model.get(), &AppViewModel::messagesChanged, [&] { statuses.append(model->statusMessage()); });

    // With the default batch size of 200 in optionsWith, 450 rows make three batches of 200, 200
    // and 50.
    const CSVImportResult result = import(peopleDocument(450), peopleMapping, optionsWith(CSVImportDuplicateHandling::abort));

    EXPECT_EQ(result.totalRows, 450);
    EXPECT_EQ(result.insertedRows, 450);
    EXPECT_EQ(result.skippedRows, 0);
    EXPECT_EQ(result.replacedRows, 0);
    ASSERT_TRUE(model->transfer().csvImportResult());
    EXPECT_EQ(model->transfer().csvImportResult()->insertedRows, 450);

    // The row count moves only when a batch is done: it stays 0 while the run prepares and makes
    // the backup, then goes to 200, 400 and 450.
    const QStringList expectedProgress{
        QStringLiteral("0/450 Preparing CSV import\u2026"),
        QStringLiteral("0/450 Creating backup\u2026"),
        QStringLiteral("200/450 Imported 200 of 450 rows"),
        QStringLiteral("400/450 Imported 400 of 450 rows"),
        QStringLiteral("450/450 Imported 450 of 450 rows"),
    };
    EXPECT_EQ(progress, expectedProgress);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Importing CSV into people\u2026")));
    expectRunEnded();

    const QString status = model->statusMessage();
    // Counts of zero are left out of the summary, so neither "skipped" nor "replaced" may appear
    // between the inserted count and the backup name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^CSV import finished: 450 inserted \u2014 backup: "
                                                  "shop\\.before-csv-import-\\d{8}-\\d{6}\\.sqlite$"))
                    .match(status)
                    .hasMatch())
        << status.toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(status.endsWith(backups().first()));
    // The backup holds 0 rows although the table now holds 450, which proves that it was made
    // before the first batch was written.
    EXPECT_EQ(SqliteFile::rows(QDir(folder()).filePath(backups().first()), QStringLiteral("SELECT count(*) FROM people")),
              (QList<QStringList>{{"0"}}));

    // Each qty is ten times its id, so the sum is 10 * (450 * 451 / 2) = 1014750. A row lost,
    // doubled or shifted between batches would change at least one of the four values.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*), min(id), max(id), sum(qty) FROM people")),
              (QList<QStringList>{{"450", "1", "450", "1014750"}}));
    // The page on screen was read again after the rows went in.
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->page, 0);
    EXPECT_EQ(model->content().tableData()->rows.value(0).value(1), QStringLiteral("name 1"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

// Sizes of 0 and -5 must act like 1. Three rows then give three progress steps; a size used as it
// stands could produce no batch at all or never advance.
TEST_F(CSVImportRunTest, ABatchSizeBelowOneImportsRowByRow)
{
    SqliteFile::run(file, QStringLiteral("DELETE FROM people"));
    connectFully();
    select(QStringLiteral("people"));
    for (const int batchSize : {0, -5}) {
        SCOPED_TRACE(batchSize);
        // The pass before left ids 1 to 3 in the table, and these would collide with the same ids
        // in this pass.
        SqliteFile::run(file, QStringLiteral("DELETE FROM people"));
        QStringList details;
        const auto connection = QObject::connect(&model->transfer(), &TransferModel::progressChanged, [&] {
            const auto current = model->transfer().csvImportProgress();
            // Only the texts about finished batches matter here, so the preparing and backup steps
            // are filtered out.
            if (current && current->detail.startsWith("Imported") && (details.isEmpty() || details.last() != current->detail))
                details.append(current->detail);
        });
        import(peopleDocument(3), peopleMapping, optionsWith(CSVImportDuplicateHandling::abort, batchSize));
        // The lambda holds a reference to `details`, which ends with this pass of the loop. Left
        // connected, it would write to a dead list during the next import.
        QObject::disconnect(connection);
        EXPECT_EQ(details, (QStringList{"Imported 1 of 3 rows", "Imported 2 of 3 rows", "Imported 3 of 3 rows"}));
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"3"}}));
    }
}

// ---- What each field becomes ----

TEST_F(CSVImportRunTest, WritesFieldsAsTextNullOrTrimmedByTheOptions)
{
    connectFully();
    select(QStringLiteral("vals"));
    struct Case {
        const char *field;
        bool emptyAsNull;
        bool trim;
        const char *nullableColumn; // quote() of what `opt` holds
        const char *notNullColumn;  // quote() of what `req` holds
    };
    // An empty field becomes NULL only where the column allows it; in the NOT NULL column it stays
    // an empty text, so the row still goes in. Trimming comes before the test for empty: three
    // spaces become NULL with both options on, but stay three spaces without trimming. The word
    // NULL, quotes, backslashes and line breaks are plain text; the doubled quote in the O'Brien
    // case comes from quote(), not from the stored value.
    const Case cases[] = {
        {"", true, false, "NULL", "''"},
        {"", false, false, "''", "''"},
        {"   ", true, false, "'   '", "'   '"},
        {"   ", true, true, "NULL", "''"},
        {" \t x \n", false, true, "'x'", "'x'"},
        {"NULL", true, false, "'NULL'", "'NULL'"},
        {"O'Brien", true, false, "'O''Brien'", "'O''Brien'"},
        {"C:\\new\\table", true, false, "'C:\\new\\table'", "'C:\\new\\table'"},
        {"line one\nline two", true, false, "'line one\nline two'", "'line one\nline two'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Each case writes a row with id 1, so the row of the case before has to go first.
        SqliteFile::run(file, QStringLiteral("DELETE FROM vals"));
        CSVImportOptions options;
        // The document has a single record. Taken as a header, it would leave no rows to import.
        options.firstRowIsHeader = false;
        options.treatEmptyFieldsAsNull = c.emptyAsNull;
        options.trimWhitespace = c.trim;
        const QString field = QString::fromUtf8(c.field);
        import(documentOf({{"1", field, field}}), {{0, "id"}, {1, "opt"}, {2, "req"}}, options);
        // quote() writes NULL without quotes and an empty text as '', two values that could look
        // alike when read back directly.
        EXPECT_EQ(rows(QStringLiteral("SELECT quote(opt), quote(req) FROM vals")),
                  (QList<QStringList>{{QString::fromUtf8(c.nullableColumn), QString::fromUtf8(c.notNullColumn)}}));
    }
}

// The fields go by CSV position: "42" to n, "required" to req, "7" to id and "optional" to opt.
// "skip me" is aimed at `nope`, which is not a column, and is dropped without failing the import.
// An unknown target is refused only when no other target exists.
TEST_F(CSVImportRunTest, FollowsTheCSVColumnOrderAndDropsUnknownTargets)
{
    connectFully();
    select(QStringLiteral("vals"));
    CSVImportOptions options;
    options.firstRowIsHeader = false;
    // Text goes in as a literal would, so the INTEGER column's affinity makes "42" a number.
    const CSVImportResult result = import(documentOf({{"42", "skip me", "required", "7", "optional"}}),
                                          {{4, "opt"}, {3, "id"}, {0, "n"}, {1, "nope"}, {2, "req"}}, options);
    EXPECT_EQ(result.insertedRows, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT id, opt, req, n, typeof(n) FROM vals")),
              (QList<QStringList>{{"7", "optional", "required", "42", "integer"}}));
}

// A backtick inside a name would end the name early in a statement that quotes names with
// backticks, unless it is doubled. The set-up and the read-back use double quotes, where a
// backtick needs no escape.
TEST_F(CSVImportRunTest, QuotesNamesThatHoldBackticks)
{
    SqliteFile::run(file, QStringLiteral("CREATE TABLE \"we`ird\" (\"co`l\" TEXT, plain TEXT);"));
    connectFully();
    select(QStringLiteral("we`ird"));
    CSVImportOptions options;
    options.firstRowIsHeader = false;
    import(documentOf({{"a", "b"}}), {{0, "co`l"}, {1, "plain"}}, options);
    EXPECT_EQ(rows(QStringLiteral("SELECT \"co`l\", plain FROM \"we`ird\"")), (QList<QStringList>{{"a", "b"}}));
}

// ---- Duplicates and failures: all or nothing ----

TEST_F(CSVImportRunTest, CountsSkippedAndReplacedRowsFromTheTablesGrowth)
{
    connectFully();
    select(QStringLiteral("people"));
    // Ids 1-3 exist. Record 4 repeats id 4 within the file.
    const QList<QStringList> records{{"id", "name", "qty"}, {"2", "two", "2"}, {"4", "four", "4"},
                                     {"4", "four again", "44"}, {"5", "five", "5"}, {"3", "three", "3"}};
    // `table` lists id and name only, so the check says which version of a row won but not what
    // became of its qty.
    struct Case {
        CSVImportDuplicateHandling handling;
        int inserted, skipped, replaced;
        QString summary;
        QList<QStringList> table; // id, name afterwards
    };
    // The table grows from 3 to 5 rows, so 2 of the 5 records count as inserted and the other 3 as
    // skipped or replaced. The second record with id 4 is among those 3, although the row it meets
    // came from this same import. Skipping keeps "four"; replacing leaves "four again".
    const Case cases[] = {
        {CSVImportDuplicateHandling::skip, 2, 3, 0, QStringLiteral("2 inserted \u2022 3 skipped"),
         {{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}, {"4", "four"}, {"5", "five"}}},
        {CSVImportDuplicateHandling::replace, 2, 0, 3, QStringLiteral("2 inserted \u2022 3 replaced"),
         {{"1", "Ann"}, {"2", "two"}, {"3", "three"}, {"4", "four again"}, {"5", "five"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.handling).toStdString());
        // Brings back the three seeded names and removes ids 4 and 5, so that both modes start
        // from a table of 3 rows and the growth can be compared.
        SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id > 3;"
                                             "UPDATE people SET name = CASE id WHEN 1 THEN 'Ann' WHEN 2 THEN 'Bob' "
                                             "ELSE 'Cy' END;"));
        // Batches of 2 rows: the conflicts fall into different statements.
        const CSVImportResult result = import(documentOf(records), peopleMapping, optionsWith(c.handling, 2));
        EXPECT_EQ(result.totalRows, 5);
        EXPECT_EQ(result.insertedRows, c.inserted);
        EXPECT_EQ(result.skippedRows, c.skipped);
        EXPECT_EQ(result.replacedRows, c.replaced);
        EXPECT_EQ(result.duplicateHandling, c.handling);
        EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("CSV import finished: ") + c.summary
                                                      + QStringLiteral(" \u2014 backup: ")))
            << model->statusMessage().toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT id, name FROM people ORDER BY id")), c.table);
    }
}

// Abort, skip and replace each meet one bad row after a good batch. In all three the whole import
// must be undone, and the error names the row range of the failing batch rather than the single
// row.
TEST_F(CSVImportRunTest, AFailingBatchRollsBackEveryBatch)
{
    connectFully();
    select(QStringLiteral("people"));
    // 450 new rows with ids 100-549; record 250 breaks a rule of the table, in the second batch.
    struct Case {
        const char *name;
        CSVImportDuplicateHandling handling;
        QStringList badRecord;
        QString error;
    };
    const Case cases[] = {
        {"duplicate key", CSVImportDuplicateHandling::abort, {"2", "dup", "1"}, "UNIQUE constraint failed: people.id"},
        // Skipping duplicates must not skip rows that break other rules.
        {"check constraint while skipping", CSVImportDuplicateHandling::skip, {"9999", "neg", "-1"},
         "CHECK constraint failed: qty >= 0"},
        {"check constraint while replacing", CSVImportDuplicateHandling::replace, {"9999", "neg", "-1"},
         "CHECK constraint failed: qty >= 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QStringList> records{{"id", "name", "qty"}};
        for (int i = 0; i < 450; ++i)
            records.append({QString::number(100 + i), QStringLiteral("n"), QStringLiteral("1")});
        // Index 0 is the header, so index 250 is data row 250, inside the batch of rows 201-400.
        // The 200 rows before that batch have already gone in and must be undone with it.
        records[250] = c.badRecord;
        // Plants an old result, so that the later check for nullopt proves the failing run cleared
        // it.
        model->transfer().setCsvImportResult(CSVImportResult{});
        // Backups of earlier cases stay in the folder. The one made by this run is found by taking
        // these names away from the later list.
        const QStringList backupsBefore = backups();

        EXPECT_EQ(importFailure(documentOf(records), peopleMapping, optionsWith(c.handling, 200)),
                  QStringLiteral("Import failed near rows 201-400: ") + c.error);

        // The good rows start at id 100, so a highest id of 3 shows that nothing from the first
        // batch stayed.
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*), max(id) FROM people")), (QList<QStringList>{{"3", "3"}}));
        // The run made its backup before writing, and the status names it.
        QStringList made = backups();
        for (const QString &earlier : backupsBefore)
            made.removeAll(earlier);
        // An ASSERT, because the next line calls first() on the list and must not do so when it is
        // empty.
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(model->statusMessage(), failedStatus + QStringLiteral(" \u2014 backup: ") + made.first());
        EXPECT_EQ(model->transfer().csvImportResult(), std::nullopt);
        // The failure is reported through the outcome and the status; the separate error message
        // stays unset.
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        expectRunEnded();
    }
    EXPECT_EQ(backups().size(), 3);

    // The connection is usable afterwards and no transaction was left open.
    import(peopleDocument(2, 10), peopleMapping, optionsWith(CSVImportDuplicateHandling::abort));
    // The 3 seeded rows plus ids 10 and 11. A transaction left open by a failed run would get in
    // the way of this import.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"5"}}));
}

// A read-only connection is not among the refusals checked up front: the run starts, fails at its
// first batch and sets the failed status. Both rows fit into one batch, hence the range 1-2. No
// backup exists, so the status has no file name after it.
TEST_F(CSVImportRunTest, AReadOnlyConnectionFailsTheFirstBatchWithoutABackup)
{
    connectFully(/*readOnly=*/true);
    select(QStringLiteral("people"));
    EXPECT_EQ(importFailure(peopleDocument(2, 10), peopleMapping, optionsWith(CSVImportDuplicateHandling::abort)),
              QStringLiteral("Import failed near rows 1-2: ") + DatabaseService::readOnlyWriteMessage);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(model->statusMessage(), failedStatus);
    expectRunEnded();
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"3"}}));
}

// ---- Over ssh: the batches travel as literal statements ----

using RemoteCSVImportTest = RemoteServerTest<>;

TEST_F(RemoteCSVImportTest, ImportsAndRollsBackOverTheHelper)
{
    const QString file = path(QStringLiteral("remote.sqlite"));
    SqliteFile::run(file, QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);"
                                         "INSERT INTO people VALUES (1, 'Ann', 10);"));
    // The model keeps a pointer to the store, so the store is declared first and is destroyed
    // after it.
    UserDataStore store;
    AppViewModel model(&store);
    await(openRemote(serviceOf(model), file, false));
    // This fixture has no select() helper, so the test sets the selected item and the columns by
    // hand. Both are needed before importCSV accepts the request.
    WorkspaceTestAccess::setSelectedItem(model, table(QStringLiteral("people")));
    model.structure().setTableStructure(await(serviceOf(model).columns(QStringLiteral("people"), QStringLiteral("main"))));

    // Batches of 2: the duplicate id 1 in the second batch undoes the first batch too.
    const CSVImportDocument failing = documentOf({{"2", "O'Brien", ""}, {"3", "b", "3"}, {"1", "dup", "1"}});
    CSVImportOptions options = optionsWith(CSVImportDuplicateHandling::abort, 2);
    options.firstRowIsHeader = false;
    const Outcome<CSVImportResult> refused = await(model.transfer().importCSV(failing, peopleMapping, options).future());
    EXPECT_EQ(refused.kind, OutcomeKind::failed);
    EXPECT_EQ(refused.error, QStringLiteral("Import failed near rows 3-3: UNIQUE constraint failed: people.id"));
    // Only the seeded row is left, so the rows with ids 2 and 3 from the first batch were undone
    // on the remote side as well.
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM people")), (QList<QStringList>{{"1"}}));

    // The same document now goes through: id 1 is skipped, and ids 2 and 3 can be inserted because
    // the refused run left nothing behind.
    options.duplicateHandling = CSVImportDuplicateHandling::skip;
    const CSVImportResult result = await(model.transfer().importCSV(failing, peopleMapping, options).future()).value;
    EXPECT_EQ(result.insertedRows, 2);
    EXPECT_EQ(result.skippedRows, 1);
    // The empty qty of row 2 arrives as NULL by the default options, and the quote in O'Brien
    // survives being sent inside a literal statement.
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id, name, quote(qty) FROM people ORDER BY id")),
              (QList<QStringList>{{"1", "Ann", "10"}, {"2", "O'Brien", "NULL"}, {"3", "b", "3"}}));
    await(serviceOf(model).close());
}

} // namespace

// ---- The table's own conflict clauses and triggers decide too ----

namespace {

// Tables holding ids 1 and 2 that ignore or replace rows by themselves, and what importing
// the rows of `records` reports in each duplicate mode.
const QString selfDecidingTables = QStringLiteral(
    "CREATE TABLE ign (id INTEGER PRIMARY KEY ON CONFLICT IGNORE, name TEXT);"
    "CREATE TABLE rep (id INTEGER PRIMARY KEY ON CONFLICT REPLACE, name TEXT);"
    "CREATE TABLE trg (id INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TRIGGER trg_skip BEFORE INSERT ON trg WHEN NEW.name = 'skip' BEGIN SELECT RAISE(IGNORE); END;");

// What one table does in one duplicate mode. The tables start with 2 rows, so rowsAfter is 2 plus
// `inserted`; skipped and replaced rows do not change the size.
struct SelfDecidingCase {
    const char *table;
    CSVImportDuplicateHandling handling;
    int inserted, skipped, replaced;
    int rowsAfter;
};

// Ids 1 and 2 are taken and 3 is new. In batches of 2 the conflicts fall into both statements: {1,
// 3} and {2}.
const QList<QStringList> conflictingRecords{{"1", "x"}, {"3", "y"}, {"2", "z"}};
// None of these ids is taken, so a skipped row can only be the work of the trigger, which ignores
// the two records named 'skip'.
const QList<QStringList> triggerRecords{{"3", "skip"}, {"4", "four"}, {"5", "skip"}};

// Abort mode does not fail on `ign` and `rep`, because their own clauses settle the conflict
// before it becomes an error. The result must then report what the table did: 2 skipped for `ign`,
// 2 replaced for `rep`. For `trg` the table grows by 1 in each mode and the other 2 rows are
// skipped even under replace, so growth and mode together are not enough to tell skipped rows from
// replaced ones.
const SelfDecidingCase selfDecidingCases[] = {
    {"ign", CSVImportDuplicateHandling::abort, 1, 2, 0, 3},
    {"ign", CSVImportDuplicateHandling::skip, 1, 2, 0, 3},
    {"ign", CSVImportDuplicateHandling::replace, 1, 0, 2, 3}, // the upsert overrides the table
    {"rep", CSVImportDuplicateHandling::abort, 1, 0, 2, 3},
    {"rep", CSVImportDuplicateHandling::skip, 1, 2, 0, 3}, // DO NOTHING overrides the table
    {"rep", CSVImportDuplicateHandling::replace, 1, 0, 2, 3},
    {"trg", CSVImportDuplicateHandling::abort, 1, 2, 0, 3},
    {"trg", CSVImportDuplicateHandling::skip, 1, 2, 0, 3},
    {"trg", CSVImportDuplicateHandling::replace, 1, 2, 0, 3},
};

CSVImportOptions headerlessOptions(CSVImportDuplicateHandling handling)
{
    // Batches of 2: the rows of one import fall into more than one statement.
    CSVImportOptions options = optionsWith(handling, 2);
    options.firstRowIsHeader = false;
    return options;
}

// arg() fills both %1 markers with the same table name. The names 'a' and 'b' matter for `trg`: a
// row named 'skip' would be ignored by its trigger and the table would start too small.
void resetSelfDecidingTable(const QString &file, const QString &table)
{
    SqliteFile::run(file, QStringLiteral("DELETE FROM %1; INSERT INTO %1 VALUES (1, 'a'), (2, 'b');").arg(table));
}

// Both record lists have 3 rows, and in each case inserted, skipped and replaced add up to 3, so
// no row is counted twice or left out.
void expectCounts(const CSVImportResult &result, const SelfDecidingCase &c)
{
    EXPECT_EQ(result.totalRows, 3);
    EXPECT_EQ(result.insertedRows, c.inserted);
    EXPECT_EQ(result.skippedRows, c.skipped);
    EXPECT_EQ(result.replacedRows, c.replaced);
}

} // namespace

TEST_F(CSVImportRunTest, CountsWhatTheTablesOwnClausesAndTriggersDid)
{
    SqliteFile::run(file, selfDecidingTables);
    connectFully();
    const QMap<int, QString> mapping{{0, "id"}, {1, "name"}};
    for (const SelfDecidingCase &c : selfDecidingCases) {
        SCOPED_TRACE(std::string(c.table) + " " + rawValue(c.handling).toStdString());
        // Resets through the file, not through the import, since the case before has added a row
        // and may have changed names.
        resetSelfDecidingTable(file, c.table);
        select(c.table);
        // Only `trg` gets the records without conflicts; the other two tables need records that
        // collide with ids 1 and 2.
        const bool trigger = QLatin1String(c.table) == QLatin1String("trg");
        const CSVImportResult result =
            import(documentOf(trigger ? triggerRecords : conflictingRecords), mapping, headerlessOptions(c.handling));
        expectCounts(result, c);
        // The status has to start with the summary of the returned result, so the user reads the
        // same counts that the caller gets.
        EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("CSV import finished: ") + result.summary()));
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM ") + c.table),
                  (QList<QStringList>{{QString::number(c.rowsAfter)}}));
    }
}

// Runs the same cases through the remote helper. The counts have to match the local ones, although
// here the rows travel inside literal statements.
TEST_F(RemoteCSVImportTest, CountsWhatTheTablesOwnClausesAndTriggersDid)
{
    const QString file = path(QStringLiteral("remote.sqlite"));
    SqliteFile::run(file, selfDecidingTables);
    UserDataStore store;
    AppViewModel model(&store);
    await(openRemote(serviceOf(model), file, false));
    const QMap<int, QString> mapping{{0, "id"}, {1, "name"}};
    for (const SelfDecidingCase &c : selfDecidingCases) {
        SCOPED_TRACE(std::string(c.table) + " " + rawValue(c.handling).toStdString());
        resetSelfDecidingTable(file, c.table);
        WorkspaceTestAccess::setSelectedItem(model, table(c.table));
        // The columns are read again for each case because the tables differ, and the mapped
        // targets are checked against the columns set here.
        model.structure().setTableStructure(await(serviceOf(model).columns(c.table, QStringLiteral("main"))));
        const bool trigger = QLatin1String(c.table) == QLatin1String("trg");
        const Outcome<CSVImportResult> imported = await(
            model.transfer().importCSV(documentOf(trigger ? triggerRecords : conflictingRecords), mapping,
                            headerlessOptions(c.handling))
                .future());
        EXPECT_TRUE(imported.ok()) << imported.error.toStdString();
        expectCounts(imported.value, c);
        EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM ") + c.table),
                  (QList<QStringList>{{QString::number(c.rowsAfter)}}));
    }
    await(serviceOf(model).close());
}

// The file is closed while the backup before the import is made: nothing may be written, into it
// or into whatever the workspace holds next.
TEST_F(CSVImportRunTest, AnImportOutlivedByItsFileWritesNothing)
{
    connectFully();
    select(QStringLiteral("people"));
    // Both tasks are declared outside the block so that they can be awaited once the gate is gone.
    Task<Outcome<CSVImportResult>> importing;
    Task<> closing;
    {
        WorkerGate gate(serviceOf(*model));
        // The import is started first and the disconnect follows before either is awaited, so the
        // import is still pending when its file is closed. Awaiting it here would let it finish
        // and the test would prove nothing.
        importing = model->transfer().importCSV(peopleDocument(2, 10), peopleMapping,
                                                optionsWith(CSVImportDuplicateHandling::abort));
        closing = model->disconnect();
    }
    const Outcome<CSVImportResult> outcome = await(importing.future());
    await(closing.future());
    // The kind differs from `failed`: the import broke no rule, its session went away. The running
    // flag and the progress must be cleared on this path too.
    EXPECT_EQ(outcome.kind, OutcomeKind::sessionClosed) << outcome.error.toStdString();
    expectRunEnded();
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), Rows{{"3"}});
}

// ---- "Replace Existing" updates the row in the way ----

namespace {

// Parents with children that a delete would cascade to and a trigger that notes every deleted
// parent, beside tables keyed without a rowid alias and without a rowid.
const QString replaceInPlaceSchema = QStringLiteral(
    "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT, email TEXT UNIQUE, notes TEXT);"
    "CREATE TABLE child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
    "CREATE TABLE removed (parent INTEGER);"
    "CREATE TRIGGER parent_removed AFTER DELETE ON parent BEGIN INSERT INTO removed VALUES (OLD.id); END;"
    "CREATE TABLE codes (code TEXT PRIMARY KEY, label TEXT, notes TEXT);"
    "CREATE TABLE stock (sku TEXT PRIMARY KEY, qty INTEGER, notes TEXT) WITHOUT ROWID;");

// The order matters: deleting parents fires parent_removed, which writes into `removed`, so
// `removed` is emptied after them. Cleared earlier, it would keep the notes of the reset itself
// and the check for 0 notes would fail.
void resetReplaceInPlaceTables(const QString &file)
{
    SqliteFile::run(file, QStringLiteral(
                              "DELETE FROM child; DELETE FROM parent; DELETE FROM codes; DELETE FROM stock;"
                              "DELETE FROM removed;"
                              "INSERT INTO parent VALUES (1, 'Ann', 'ann@x.org', 'vip'), (2, 'Bob', 'bob@x.org', 'new');"
                              "INSERT INTO child VALUES (10, 1), (20, 2);"
                              "INSERT INTO codes VALUES ('a', 'A', 'kept a');"
                              "INSERT INTO stock VALUES ('s1', 5, 'kept s1');"));
}

// A delete runs the table's delete triggers under OR REPLACE only with recursive triggers on,
// which a user may have set on the connection.
const QString recursiveTriggersOn = QStringLiteral("PRAGMA recursive_triggers = ON");

const QString parentRows = QStringLiteral("SELECT id, quote(name), quote(email), quote(notes) FROM parent ORDER BY id");
// The parents as resetReplaceInPlaceTables leaves them, in the form that parentRows reads. A
// failed import must give back exactly these rows.
const Rows parentsBefore{{"1", "'Ann'", "'ann@x.org'", "'vip'"}, {"2", "'Bob'", "'bob@x.org'", "'new'"}};

// One import in replace mode. `readBack` is run after it and has to return `after`, whether the
// import succeeds or fails; an empty `error` means that it must succeed.
struct ReplaceInPlaceCase {
    const char *name;
    const char *table;
    QMap<int, QString> mapping;
    QList<QStringList> records;
    int inserted, replaced;
    QString readBack;
    Rows after;
    QString error; // the import's failure, when it must fail
};

const ReplaceInPlaceCase replaceInPlaceCases[] = {
    {"rowid alias key: the unmapped columns keep their values",
     "parent",
     {{0, "id"}, {1, "name"}},
     {{"1", "Ann B."}, {"3", "Cy"}},
     1,
     1,
     parentRows,
     {{"1", "'Ann B.'", "'ann@x.org'", "'vip'"}, {"2", "'Bob'", "'bob@x.org'", "'new'"}, {"3", "'Cy'", "NULL", "NULL"}},
     {}},
    {"a UNIQUE column other than the key",
     "parent",
     {{0, "email"}, {1, "notes"}},
     {{"bob@x.org", "moved"}, {"dee@x.org", "d"}},
     1,
     1,
     parentRows,
     {{"1", "'Ann'", "'ann@x.org'", "'vip'"}, {"2", "'Bob'", "'bob@x.org'", "'moved'"}, {"3", "NULL", "'dee@x.org'", "'d'"}},
     {}},
    // Updating parent 1 to Bob's address would collide with parent 2: nothing is deleted to
    // make room, the import fails as on any other broken rule.
    {"a row colliding with two rows",
     "parent",
     {{0, "id"}, {1, "email"}},
     {{"1", "bob@x.org"}},
     0,
     0,
     parentRows,
     parentsBefore,
     QStringLiteral("Import failed near rows 1-1: UNIQUE constraint failed: parent.email")},
    {"a primary key that is not a rowid alias",
     "codes",
     {{0, "code"}, {1, "label"}},
     {{"a", "A2"}, {"b", "B"}},
     1,
     1,
     QStringLiteral("SELECT code, label, quote(notes) FROM codes ORDER BY code"),
     {{"a", "A2", "'kept a'"}, {"b", "B", "NULL"}},
     {}},
    {"a WITHOUT ROWID table",
     "stock",
     {{0, "sku"}, {1, "qty"}},
     {{"s1", "7"}},
     0,
     1,
     QStringLiteral("SELECT sku, qty, quote(notes) FROM stock"),
     {{"s1", "7", "'kept s1'"}},
     {}},
};

// Shared by the local and the remote test, so it reads the file directly and knows nothing of the
// model.
void expectReplacedInPlace(const QString &file, const ReplaceInPlaceCase &c, const Outcome<CSVImportResult> &outcome)
{
    if (c.error.isEmpty()) {
        // Stops the helper at a failed import, since the counts of such an outcome mean nothing.
        ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
        EXPECT_EQ(outcome.value.insertedRows, c.inserted);
        EXPECT_EQ(outcome.value.replacedRows, c.replaced);
        EXPECT_EQ(outcome.value.skippedRows, 0);
    } else {
        EXPECT_EQ(outcome.kind, OutcomeKind::failed);
        EXPECT_EQ(outcome.error, c.error);
    }
    // Also runs for the failing case, where it shows that the table is as it was before.
    EXPECT_EQ(SqliteFile::rows(file, c.readBack), c.after);
    // No parent was deleted: its children and the trigger's notes say so.
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT id, parent FROM child ORDER BY id")),
              (Rows{{"10", "1"}, {"20", "2"}}));
    // Deleting parent 1 on the way would take child 10 with it by the cascade and leave a note
    // here. The three tables together rule out a delete followed by an insert, even one that ends
    // with the right parent row.
    EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT count(*) FROM removed")), Rows{{"0"}});
}

} // namespace

TEST_F(CSVImportRunTest, ReplaceExistingUpdatesTheImportedColumnsOfTheRowInTheWay)
{
    SqliteFile::run(file, replaceInPlaceSchema);
    connectFully();
    await(serviceOf(*model).executeQuery(recursiveTriggersOn));
    for (const ReplaceInPlaceCase &c : replaceInPlaceCases) {
        SCOPED_TRACE(c.name);
        resetReplaceInPlaceTables(file);
        select(c.table);
        const Outcome<CSVImportResult> outcome =
            await(model->transfer()
                      .importCSV(documentOf(c.records), c.mapping, headerlessOptions(CSVImportDuplicateHandling::replace))
                      .future());
        expectReplacedInPlace(file, c, outcome);
        // The colliding case ends with the failed status, so the finished text is expected only
        // after a success.
        if (outcome.ok()) {
            EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("CSV import finished: ")
                                                          + outcome.value.summary()))
                << model->statusMessage().toStdString();
        }
    }
}

TEST_F(RemoteCSVImportTest, ReplaceExistingUpdatesTheImportedColumnsOfTheRowInTheWay)
{
    const QString file = path(QStringLiteral("remote.sqlite"));
    SqliteFile::run(file, replaceInPlaceSchema);
    UserDataStore store;
    AppViewModel model(&store);
    await(openRemote(serviceOf(model), file, false));
    // Sent through the remote service for the same reason as in the local test: the setting must
    // hold on the connection that runs the import.
    await(serviceOf(model).executeQuery(recursiveTriggersOn));
    for (const ReplaceInPlaceCase &c : replaceInPlaceCases) {
        SCOPED_TRACE(c.name);
        resetReplaceInPlaceTables(file);
        WorkspaceTestAccess::setSelectedItem(model, table(c.table));
        model.structure().setTableStructure(await(serviceOf(model).columns(c.table, QStringLiteral("main"))));
        const Outcome<CSVImportResult> outcome =
            await(model.transfer()
                      .importCSV(documentOf(c.records), c.mapping, headerlessOptions(CSVImportDuplicateHandling::replace))
                      .future());
        // The helper reads the remote file directly, so the rows are checked without passing
        // through the connection under test.
        expectReplacedInPlace(file, c, outcome);
    }
    await(serviceOf(model).close());
}
