/*
 * Checks the SQL that a table export builds, both as one statement for the whole table and as
 * batches that continue after the last row read. A TableExportRequest holds the table, filter,
 * sort, format and known columns, and its methods turn these into text without running anything.
 * The tests fill in a request, compare the text and, for batches, page through a real SQLite
 * table. The rowid and sort value of a batch's last row go into the statement for the next, so
 * they must be carried along in step.
 */
#include "sql/TableExportRequest.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace {

// The other fields keep their defaults: no filter, no sort, no known columns and a text format.
// Each test sets only what it is about.
TableExportRequest exportOf(const QString &database, const QString &table)
{
    TableExportRequest request;
    request.item = SidebarItem{database, table, SidebarItem::Kind::table};
    return request;
}

ColumnInfo exportColumn(const QString &field, const QString &type)
{
    ColumnInfo column;
    column.field = field;
    column.type = type;
    return column;
}

// ---- One statement for the whole export ----

TEST(TableExportStatements, CountAndSelectQuoteNamesAndKeepFilterAndOrder)
{
    struct Case {
        const char *name;
        // Changes the fresh request before either statement is built, so a case states only its
        // difference from a plain export of main.t.
        std::function<void(TableExportRequest &)> setUp;
        QString count;
        QString select;
    };
    const QList<Case> cases = {
        {"odd names, no structure",
         [](TableExportRequest &r) { r.item = SidebarItem{QStringLiteral("we`ird"), QStringLiteral("a b`c"), SidebarItem::Kind::table}; },
         QStringLiteral("SELECT COUNT(*) FROM `we``ird`.`a b``c`"), QStringLiteral("SELECT * FROM `we``ird`.`a b``c`")},
        {"quick filter, descending sort",
         [](TableExportRequest &r) {
             r.filterColumns = {QStringLiteral("name")};
             // The apostrophe has to be doubled inside the LIKE pattern. Both statements carry the
             // same filter, so the count matches the rows read; the order appears only in the
             // SELECT.
             r.filterText = QStringLiteral("it's");
             r.sortColumn = QStringLiteral("n`o");
             r.sortAscending = false;
         },
         QStringLiteral("SELECT COUNT(*) FROM `main`.`t` WHERE (CAST(`name` AS TEXT) LIKE '%it''s%')"),
         QStringLiteral("SELECT * FROM `main`.`t` WHERE (CAST(`name` AS TEXT) LIKE '%it''s%') ORDER BY `n``o` DESC")},
        {"empty sort column orders nothing", [](TableExportRequest &r) { r.sortColumn = QString(); },
         QStringLiteral("SELECT COUNT(*) FROM `main`.`t`"), QStringLiteral("SELECT * FROM `main`.`t`")},
        {"text formats show a binary column's BLOBs as their size",
         [](TableExportRequest &r) {
             // Known columns replace the * with a list, and only the BLOB column gets the CASE.
             // typeof looks at each stored value, so text kept in that column is still exported as
             // it is, and AS `d` keeps the column's name in the result.
             r.structure = {exportColumn(QStringLiteral("id"), QStringLiteral("INTEGER")),
                            exportColumn(QStringLiteral("d"), QStringLiteral("BLOB"))};
             r.sortColumn = QStringLiteral("id");
         },
         QStringLiteral("SELECT COUNT(*) FROM `main`.`t`"),
         QStringLiteral("SELECT `id`, CASE WHEN typeof(`d`) = 'blob' THEN '<BLOB ' || length(`d`) || ' bytes>' ELSE `d` END AS `d` "
                        "FROM `main`.`t` ORDER BY `id` ASC")},
        {"INSERT statements read every stored value of the known columns",
         [](TableExportRequest &r) {
             // INSERT statements must restore the stored value, so the BLOB column is read
             // directly, without the size text.
             r.format = QueryExportFormat::insertStatements;
             r.structure = {exportColumn(QStringLiteral("i`d"), QStringLiteral("INTEGER")),
                            exportColumn(QStringLiteral("d"), QStringLiteral("BLOB"))};
         },
         QStringLiteral("SELECT COUNT(*) FROM `main`.`t`"), QStringLiteral("SELECT `i``d`, `d` FROM `main`.`t`")},
        {"INSERT statements leave generated and hidden columns to the engine, text formats show them",
         [](TableExportRequest &r) {
             r.format = QueryExportFormat::insertStatements;
             // Only the columns with code 0 remain for INSERT statements, since SQLite refuses a
             // value for a generated column. The text formats list all five in their given order.
             for (const auto &[name, code] : {std::pair{"id", 0}, {"dbl", 2}, {"up", 3}, {"rank", 1}, {"name", 0}}) {
                 r.structure.append(exportColumn(QLatin1String(name), QStringLiteral("TEXT")));
                 r.structure.last().hiddenCode = code;
             }
             // exportedNames depends on the format at the time of the call, so the format is
             // switched between the two checks.
             EXPECT_EQ(r.exportedNames(), QStringList({"id", "name"}));
             r.format = QueryExportFormat::csv;
             EXPECT_EQ(r.exportedNames(), QStringList({"id", "dbl", "up", "rank", "name"}));
             // Set back because the loop builds the count and the select after this function
             // returns, and both are expected in the INSERT form.
             r.format = QueryExportFormat::insertStatements;
         },
         QStringLiteral("SELECT COUNT(*) FROM `main`.`t`"), QStringLiteral("SELECT `id`, `name` FROM `main`.`t`")},
        {"INSERT statements without a known structure",
         [](TableExportRequest &r) { r.format = QueryExportFormat::insertStatements; },
         QStringLiteral("SELECT COUNT(*) FROM `main`.`t`"), QStringLiteral("SELECT * FROM `main`.`t`")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableExportRequest request = exportOf(QStringLiteral("main"), QStringLiteral("t"));
        c.setUp(request);
        EXPECT_EQ(request.countStatement(), c.count);
        EXPECT_EQ(request.selectStatement(), c.select);
    }
}

// ---- Remote batches ----

TEST(TableExportStatements, RemoteValuesAreStoredForInsertsAndBlobSafeForText)
{
    TableExportRequest request = exportOf(QStringLiteral("main"), QStringLiteral("t"));
    const QStringList names{QStringLiteral("a"), QStringLiteral("b`")};
    // Only names are passed, without types, so in a text format each value gets the BLOB test. The
    // name b` becomes `b```: an opening backtick, b, the doubled backtick and the closing one.
    EXPECT_EQ(request.remoteValueList(names),
              QStringLiteral("CASE WHEN typeof(`a`) = 'blob' THEN '<BLOB ' || length(`a`) || ' bytes>' ELSE `a` END, "
                             "CASE WHEN typeof(`b```) = 'blob' THEN '<BLOB ' || length(`b```) || ' bytes>' ELSE `b``` END"));
    request.format = QueryExportFormat::insertStatements;
    EXPECT_EQ(request.remoteValueList(names), QStringLiteral("`a`, `b```"));
    request.sortColumn = QStringLiteral("a");
    // The value list goes in as finished SQL, which is why the argument is already quoted.
    EXPECT_EQ(request.remoteSelectStatement(QStringLiteral("`a`")), QStringLiteral("SELECT `a` FROM `main`.`t` ORDER BY `a` ASC"));
    // LIMIT 0 returns the column names without a row. The sort set above is left out, as there is
    // nothing to order.
    EXPECT_EQ(request.probeStatement(), QStringLiteral("SELECT * FROM `main`.`t` LIMIT 0"));
}

// Each batch resumes by a condition on the last row instead of an OFFSET. SQLite puts NULL before
// all values, so ascending batches after a NULL continue with the later NULLs and then everything
// else, while descending batches after a value must also let the NULLs through. The rowid breaks
// ties and ascends in both directions. Behind a filter the condition stands in parentheses, or its
// OR would let in rows that the filter excludes.
TEST(TableExportStatements, BatchesStartAfterTheLastRowInSortAndRowidOrder)
{
    struct Case {
        const char *name;
        std::optional<QString> sortColumn;
        bool ascending;
        bool filtered;
        // Without a value this is the first batch, which has no resume condition.
        std::optional<qint64> lastRowid;
        // A finished SQL literal, put in unchanged. With a last rowid and a sort column, no value
        // here means that the last row's sort value was NULL.
        std::optional<QString> lastSort;
        QString sql;
    };
    const QString head = QStringLiteral("SELECT rowid, `v` FROM `main`.`t`");
    // A sorted batch also reads the sort column, between the rowid and the values, because the
    // next batch needs it.
    const QString sortedHead = QStringLiteral("SELECT rowid, `k`, `v` FROM `main`.`t`");
    const QString filter = QStringLiteral(" WHERE (CAST(`v` AS TEXT) LIKE '%x%')");
    const QList<Case> cases = {
        {"first batch", std::nullopt, true, false, std::nullopt, std::nullopt, head + QStringLiteral(" ORDER BY rowid LIMIT 2")},
        {"next batch", std::nullopt, true, false, 7, std::nullopt,
         head + QStringLiteral(" WHERE rowid > 7 ORDER BY rowid LIMIT 2")},
        {"next batch inside a filter", std::nullopt, true, true, 7, std::nullopt,
         head + filter + QStringLiteral(" AND (rowid > 7) ORDER BY rowid LIMIT 2")},
        {"sorted first batch", QStringLiteral("k"), false, false, std::nullopt, std::nullopt,
         sortedHead + QStringLiteral(" ORDER BY `k` DESC, rowid LIMIT 2")},
        {"ascending after a value", QStringLiteral("k"), true, false, 7, QStringLiteral("'a''b'"),
         sortedHead + QStringLiteral(" WHERE `k` > 'a''b' OR (`k` = 'a''b' AND rowid > 7) ORDER BY `k` ASC, rowid LIMIT 2")},
        {"ascending after NULL", QStringLiteral("k"), true, false, 7, std::nullopt,
         sortedHead + QStringLiteral(" WHERE (`k` IS NULL AND rowid > 7) OR `k` IS NOT NULL ORDER BY `k` ASC, rowid LIMIT 2")},
        {"descending after a value", QStringLiteral("k"), false, true, 7, QStringLiteral("3"),
         sortedHead + filter
             + QStringLiteral(" AND (`k` < 3 OR (`k` = 3 AND rowid > 7) OR `k` IS NULL) ORDER BY `k` DESC, rowid LIMIT 2")},
        {"descending after NULL", QStringLiteral("k"), false, false, 7, std::nullopt,
         sortedHead + QStringLiteral(" WHERE `k` IS NULL AND rowid > 7 ORDER BY `k` DESC, rowid LIMIT 2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableExportRequest request = exportOf(QStringLiteral("main"), QStringLiteral("t"));
        request.sortColumn = c.sortColumn;
        request.sortAscending = c.ascending;
        if (c.filtered) {
            request.filterColumns = {QStringLiteral("v")};
            request.filterText = QStringLiteral("x");
        }
        EXPECT_EQ(request.batchStatement(QStringLiteral("`v`"), QStringLiteral("rowid"), c.lastRowid, c.lastSort, 2), c.sql);
    }
}

// Reads every row the batches reach, as the remote export pages them, against a real engine.
class BatchPaging {
public:
    BatchPaging() { sqlite3_open(":memory:", &m_db); }
    ~BatchPaging() { sqlite3_close(m_db); }

    // ASSERT_EQ needs a function returning void and leaves only this one on failure; the calling
    // test goes on.
    void run(const char *sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK); }

    // The `v` values in the order the batches read them.
    QStringList readInBatches(const TableExportRequest &request)
    {
        QStringList values;
        std::optional<qint64> lastRowid;
        std::optional<QString> lastSort;
        // The bound ends the loop even if a wrong statement kept returning the same full batch.
        for (int guard = 0; guard < 100; ++guard) {
            const QByteArray sql =
                request.batchStatement(QStringLiteral("`v`"), QStringLiteral("rowid"), lastRowid, lastSort, 2).toUtf8();
            sqlite3_stmt *statement = nullptr;
            // readInBatches returns a value, so an ASSERT would not compile here; EXPECT records
            // the failure and prints the statement.
            EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr), SQLITE_OK) << sql.constData();
            int rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                // Overwritten for each row, so after the loop it belongs to the batch's last row,
                // where the next batch resumes.
                lastRowid = sqlite3_column_int64(statement, 0);
                // Column 1 is the sort column only if the request has one; without it the exported
                // value would move here from column 2. NULL has to stay apart from a number, since
                // it selects another resume condition. The value is written as an integer, which
                // fits a table whose k holds only integers and NULL.
                lastSort = sqlite3_column_type(statement, 1) == SQLITE_NULL
                    ? std::nullopt
                    : std::optional<QString>(QString::number(sqlite3_column_int64(statement, 1)));
                values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2))));
            }
            sqlite3_finalize(statement);
            // A batch shorter than the limit of 2 is the last. Seven rows take four batches of 2,
            // 2, 2 and 1; an even number would end with an empty one.
            if (rows < 2)
                break;
        }
        return values;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The rowids run from 1 for a to 7 for g. Descending, the batches are g a, d c, f b and e, so the
// cuts fall inside each group of equal values. After a, with k 2 and rowid 1, the next batch takes
// k < 2, or k = 2 with rowid > 1, or NULL, and so starts at d without repeating a. Ascending, the
// first batch ends on a NULL, which tests the step from NULL to values.
TEST(TableExportStatements, SortedBatchesReadEveryRowOnceWithTiesAndNulls)
{
    BatchPaging paging;
    paging.run("CREATE TABLE t (k, v);"
               "INSERT INTO t VALUES (2, 'a'), (NULL, 'b'), (1, 'c'), (2, 'd'), (NULL, 'e'), (1, 'f'), (3, 'g');");
    const struct {
        bool ascending;
        QStringList expected;
    } cases[] = {
        {true, {"b", "e", "c", "f", "a", "d", "g"}},
        {false, {"g", "a", "d", "c", "f", "b", "e"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ascending ? "ascending" : "descending");
        TableExportRequest request = exportOf(QStringLiteral("main"), QStringLiteral("t"));
        request.sortColumn = QStringLiteral("k");
        request.sortAscending = c.ascending;
        EXPECT_EQ(paging.readInBatches(request), c.expected);
    }
}

// In SQLite a real column with one of these names hides the built-in alias, so reading it would
// give that column's data instead of the row's key. The names are tried in the order rowid,
// _rowid_, oid and compared regardless of case. If the columns take all three, the result is empty
// and no alias is left to page by.
TEST(TableExportStatements, RowidAliasIsTheFirstNameNoColumnTakes)
{
    const struct {
        QStringList columns;
        QString alias;
    } cases[] = {
        {{}, QStringLiteral("rowid")},
        {{QStringLiteral("ROWID")}, QStringLiteral("_rowid_")},
        {{QStringLiteral("rowid"), QStringLiteral("_ROWID_")}, QStringLiteral("oid")},
        {{QStringLiteral("Oid"), QStringLiteral("_rowid_"), QStringLiteral("RowId")}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(TableExportRequest::rowidAlias(c.columns), c.alias);
    }
}

} // namespace
