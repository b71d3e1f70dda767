/*
 * Takes rows of a table with two generated columns, has the application write them as INSERT
 * statements by export and by copy, and runs the result against a new file with the same schema.
 * Comparing the quoted contents of both files shows whether anything was lost or changed. Further
 * tests cover query columns that match generated ones by name, and a target whose columns cannot
 * be read. The suite is parameterised by a bool, so every test runs once locally and once
 * remotely.
 */
#include "LocalOrRemoteWorkspaceTest.h"
#include "RecordingClipboard.h"
#include "support/SqliteFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <exception>
#include <functional>

// Every way the application writes INSERT statements for rows of a table with generated columns
// leaves those columns to the engine, so the statements load into a fresh file of the same
// schema and give back every row as it was: on a local file and on one opened through the
// helper program.

namespace {

using GeneratedRows = QList<QStringList>;

// Ends with a semicolon so that INSERT statements can be appended directly. SQLite rejects an
// INSERT that names a generated column, so statements that list dbl or up fail to load into this
// schema.
const QString generatedSchema = QStringLiteral(
    "CREATE TABLE g(id INTEGER PRIMARY KEY, a INTEGER, dbl INTEGER GENERATED ALWAYS AS (a*2) VIRTUAL, name TEXT,"
    " up TEXT GENERATED ALWAYS AS (upper(name)) STORED);");
// quote() keeps NULL and the empty text distinct and shows the type of each value, so a lost type
// or a NULL turned into text makes the rows differ.
const QString generatedStored = QStringLiteral(
    "SELECT quote(id), quote(a), quote(dbl), quote(name), quote(up) FROM g ORDER BY id");
const SidebarItem generatedTable{QStringLiteral("main"), QStringLiteral("g"), SidebarItem::Kind::table};

// A file that cannot be opened reads as empty text. Loading that gives a table without rows, so
// the case still fails at its comparison.
QString generatedFileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class GeneratedColumnInsertsTest : public LocalOrRemoteWorkspaceTest {
protected:
    void SetUp() override
    {
        // Runs before path() is used and the workspace is built; the rest of this method then
        // supplies its own file and model.
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("generated.sqlite"));
        // The rows cover a plain case (2 gives 4, 'ann' gives 'ANN'), a NULL number with an
        // apostrophe in the name, a negative number with a NULL name, and an empty name. NULL
        // inputs give NULL in the generated columns.
        SqliteFile::run(file, generatedSchema
                                  + QStringLiteral("INSERT INTO g(id, a, name) VALUES (1, 2, 'ann'), (2, NULL, 'O''Brien'),"
                                                   " (3, -7, NULL), (4, 5, '');"));
        model = std::make_unique<AppViewModel>(&store);
        model->setClipboard(&clipboard);
    }

    // The rows of g in a fresh file of the same schema once `statements` ran there.
    GeneratedRows loaded(const QString &name, const QString &statements) const
    {
        // Every caller has to pass a different name, because the schema's CREATE TABLE would fail
        // on a file that already has the table.
        const QString copy = path(name + QStringLiteral(".sqlite"));
        try {
            SqliteFile::run(copy, generatedSchema + statements);
        } catch (const std::exception &failure) {
            // Prints the statements with the engine's message and returns no rows, so the test
            // goes on to its next case instead of ending on the exception.
            ADD_FAILURE() << failure.what() << "\n" << statements.toStdString();
            return {};
        }
        return SqliteFile::rows(copy, generatedStored);
    }

    QueryResult queryResult(const QString &sql)
    {
        run(sql);
        const std::optional<int> index = model->query().selectedQueryTabIndex();
        // Falls back to an empty result when no tab is selected or the tab has no result, so
        // callers check the columns or row count before relying on it.
        return index ? model->query().queryTabs().at(*index).result.value_or(QueryResult()) : QueryResult();
    }

    // kinds and inexact run parallel to rows, so a caller exporting a selection must pick all
    // three with the same row numbers.
    Outcome<> exportRows(const QStringList &columns, const GeneratedRows &rows, const QList<QByteArray> &kinds,
                         const QList<QHash<int, InexactCell>> &inexact, const QString &out)
    {
        return await(model->transfer()
                         .exportQueryRows(columns, rows, QueryExportFormat::insertStatements, generatedTable, out, kinds,
                                          inexact)
                         .future());
    }

    QString copiedText(const QStringList &columns, const GeneratedRows &rows, const QList<QByteArray> &kinds,
                       const QList<QHash<int, InexactCell>> &inexact = {})
    {
        // Cleared first so that the text returned comes from this copy. If nothing was copied,
        // value(0) gives an empty string instead of reading past the end.
        clipboard.texts.clear();
        const Outcome<> copied = await(model->copyRowsAsInsert(columns, rows, generatedTable, kinds, inexact).future());
        EXPECT_TRUE(copied.ok()) << copied.error.toStdString();
        return clipboard.texts.value(0);
    }

    RecordingClipboard clipboard;
};

TEST_P(GeneratedColumnInsertsTest, EveryInsertOutputLoadsIntoTheSameSchema)
{
    connectFully();
    await(model->selectItem(generatedTable).future());
    await(model->structure().ensureEditableMetadata(generatedTable).future());
    ASSERT_TRUE(model->content().tableData().has_value());
    const TableData page = *model->content().tableData();
    // The page does show the generated columns, so each output below is handed them and has to
    // drop them itself.
    ASSERT_EQ(page.columns, QStringList({"id", "a", "dbl", "name", "up"}));
    ASSERT_EQ(page.rows.size(), 4);
    const GeneratedRows stored = SqliteFile::rows(file, generatedStored);
    // Positions on the page, not ids: they pick ids 2 and 4, the rows with the NULL and apostrophe
    // and with the empty name.
    const QList<int> selected{1, 3};
    const GeneratedRows selectedRows{page.rows.at(1), page.rows.at(3)};
    const QueryResult result = queryResult(QStringLiteral("SELECT * FROM g ORDER BY id"));
    ASSERT_EQ(result.columns, page.columns);

    struct Case {
        const char *name;
        // Run inside the loop, so a failure in producing the statements is reported under that
        // case's trace.
        std::function<QString()> statements;
        GeneratedRows expected;
    };
    const QList<Case> cases{
        {"all rows",
         [&] {
             const QString out = path(QStringLiteral("all.sql"));
             // Takes no table argument: it exports the table selected at the start of the test,
             // whereas the other cases pass generatedTable as the target.
             const Outcome<> exported =
                 await(model->transfer().exportTableContent(out, QueryExportFormat::insertStatements).future());
             EXPECT_TRUE(exported.ok()) << exported.error.toStdString();
             return generatedFileText(out);
         },
         stored},
        {"the current page",
         [&] {
             const QString out = path(QStringLiteral("page.sql"));
             EXPECT_TRUE(exportRows(page.columns, page.rows, page.cellKinds, page.inexactCells, out).ok());
             return generatedFileText(out);
         },
         stored},
        {"the selected rows",
         [&] {
             const QString out = path(QStringLiteral("selected.sql"));
             EXPECT_TRUE(exportRows(page.columns, selectedRows, page.cellKindsOf(selected), page.inexactCellsOf(selected), out)
                             .ok());
             return generatedFileText(out);
         },
         {stored.at(1), stored.at(3)}},
        {"rows copied from the page",
         [&] { return copiedText(page.columns, selectedRows, page.cellKindsOf(selected), page.inexactCellsOf(selected)); },
         {stored.at(1), stored.at(3)}},
        {"a query result exported",
         [&] {
             const QString out = path(QStringLiteral("result.sql"));
             // A query result is passed without inexact cells; its cell kinds alone have to keep
             // numbers, texts and NULLs apart.
             EXPECT_TRUE(exportRows(result.columns, result.rows, result.cellKinds, {}, out).ok());
             return generatedFileText(out);
         },
         stored},
        {"a query result copied", [&] { return copiedText(result.columns, result.rows, result.cellKinds); }, stored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString statements = c.statements();
        // Checks the quoted column names directly, so a wrong column list is reported as such and
        // not just as a load failure.
        EXPECT_FALSE(statements.contains(QStringLiteral("`dbl`")) || statements.contains(QStringLiteral("`up`")))
            << statements.toStdString();
        EXPECT_EQ(loaded(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')), statements), c.expected);
    }
}

// A query's columns meet the chosen target by name: the ones that are the target's generated
// columns are left out, whatever the query computed for them, and the others stay.
TEST_P(GeneratedColumnInsertsTest, AQueryResultLeavesOutTheTargetsGeneratedColumnsByName)
{
    connectFully();
    // DBL matches dbl despite its case, and 'x' AS up matches though it is a plain constant. Both
    // are dropped, which leaves ID, name and a in the query's order and spelling, with the values
    // 1, 'ann' and 2.
    const QueryResult result = queryResult(QStringLiteral("SELECT id AS ID, a * 10 AS DBL, name, 'x' AS up, a FROM g"
                                                          " WHERE id = 1"));
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(copiedText(result.columns, result.rows, result.cellKinds),
              QStringLiteral("INSERT INTO `main`.`g` (`ID`, `name`, `a`) VALUES (1, 'ann', 2);"));
}

// The target's columns are read before anything is rendered; a target the file does not hold
// refuses the copy and the export with the engine's reason, and nothing is copied or written.
TEST_P(GeneratedColumnInsertsTest, ATargetWhoseColumnsCannotBeReadRefusesTheStatements)
{
    connectFully();
    // No database named nowhere is attached, so looking up the columns of g there fails.
    const SidebarItem missing{QStringLiteral("nowhere"), QStringLiteral("g"), SidebarItem::Kind::table};
    model->setStatusMessage(QStringLiteral("before"));
    const Outcome<> copied = await(model->copyRowsAsInsert({"id"}, {{"1"}}, missing).future());
    EXPECT_EQ(copied.kind, OutcomeKind::failed);
    EXPECT_FALSE(copied.error.isEmpty());
    const QString out = path(QStringLiteral("missing.sql"));
    const Outcome<> exported = await(
        model->transfer().exportQueryRows({"id"}, {{"1"}}, QueryExportFormat::insertStatements, missing, out).future());
    EXPECT_EQ(exported.kind, OutcomeKind::failed);
    // Copy and export must report the same reason for the same missing target.
    EXPECT_EQ(exported.error, copied.error);
    EXPECT_TRUE(clipboard.texts.isEmpty());
    // The export must fail before it creates its output file, so that no empty or partial file is
    // left behind.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
}

// false opens the file locally and true through the helper program; the function below turns the
// value into a readable test name.
INSTANTIATE_TEST_SUITE_P(Connections, GeneratedColumnInsertsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
