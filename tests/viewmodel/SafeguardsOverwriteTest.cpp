/*
 * Checks that statements which can overwrite rows or drop columns are held back on a connection
 * with safeguards until the user confirms them. Each case goes through the same stages: run, look
 * at the pending warning, ask for a preview, confirm. A count read straight from the file shows
 * after these stages whether the statement has taken effect. The cases share one connection and
 * one table, so each uses its own marker value or column. The whole test runs twice, once with a
 * local file and once over SSH.
 */
#include "LocalOrRemoteWorkspaceTest.h"
#include "support/SqliteFile.h"

#include <gtest/gtest.h>

namespace {

using OverwriteKind = ProductionQueryWarning::Kind;
using OverwriteReason = ProductionQueryWarning::Reason;

// A production file of 2,000 rows with two columns that can be dropped, opened locally or over
// SSH with safeguards on.
class SafeguardsOverwriteTest : public LocalOrRemoteWorkspaceTest {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        file = path(QStringLiteral("overwrite.sqlite"));
        // The ids run from 1 to 2000, so the inserts for ids 1 to 4 hit existing rows. w and x are
        // neither keys nor indexed, because SQLite refuses to drop a column that is.
        SqliteFile::run(file, QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v, w, x);"
                                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                             "WHERE i < 2000) INSERT INTO t SELECT i, 'kept', i, i FROM n;"));
        model = std::make_unique<AppViewModel>(&store);
    }

    void connectWithSafeguards()
    {
        SavedConnection connection = remoteConnection(file);
        if (!remote()) {
            // Starts again from an empty connection, so that no remote field is left in the local
            // one.
            connection = SavedConnection();
            connection.filePath = file;
        }
        connection.productionSafeguardsEnabled = true;
        // Far below the table's 2,000 rows. The cases that touch a single row must stop too, so
        // the warning cannot depend on this limit.
        connection.productionSafetyRowLimit = 100;
        await(model->connectTo(connection).future());
        ASSERT_TRUE(model->isConnected()) << model->errorMessage().value_or(QString()).toStdString();
    }

    QString overwriteCell(const char *sql) const { return SqliteFile::rows(file, QString::fromUtf8(sql)).value(0).value(0); }
};

// Each statement once ran unasked; now it stops the run with nothing to count or preview, and
// only "Run Anyway" runs it.
TEST_P(SafeguardsOverwriteTest, DroppedColumnsAndOverwritingInsertsWaitForConfirmation)
{
    struct Case {
        const char *sql;
        OverwriteKind kind;
        OverwriteReason reason;
        const char *title;
        int index;
        int total;
        const char *check;
        const char *before;
        const char *after;
    };
    // Several texts are built to mislead a simple word search: 'DO NOTHING' appears inside a
    // comment, and the second DROP leaves out COLUMN, is in lower case and quotes its column. The
    // "WHERE true" is there for SQLite, which could otherwise read ON CONFLICT after a SELECT as a
    // join condition.
    const Case cases[] = {
        {"INSERT OR REPLACE INTO t(id, v) VALUES (1, 'r1')", OverwriteKind::replace, OverwriteReason::overwritesRows,
         "Query May Overwrite Existing Rows", 1, 1, "SELECT count(*) FROM t WHERE v = 'r1'", "0", "1"},
        {"INSERT INTO t(id, v) VALUES (2, 'x') ON CONFLICT(id) DO UPDATE SET v = 'r2'", OverwriteKind::upsert,
         OverwriteReason::overwritesRows, "Query May Overwrite Existing Rows", 1, 1,
         "SELECT count(*) FROM t WHERE v = 'r2'", "0", "1"},
        {"WITH s(id) AS (SELECT 3) INSERT INTO t(id, v) SELECT id, 'r3' FROM s WHERE true "
         "ON CONFLICT(id) DO UPDATE SET v = excluded.v -- 'DO NOTHING'",
         OverwriteKind::upsert, OverwriteReason::overwritesRows, "Query May Overwrite Existing Rows", 1, 1,
         "SELECT count(*) FROM t WHERE v = 'r3'", "0", "1"},
        {"SELECT 1; /* one row */ REPLACE INTO t(id, v) VALUES (4, 'r4')", OverwriteKind::replace,
         OverwriteReason::overwritesRows, "Query May Overwrite Existing Rows", 2, 2,
         "SELECT count(*) FROM t WHERE v = 'r4'", "0", "1"},
        {"REPLACE INTO t(id, v) SELECT id, 'r5' FROM t", OverwriteKind::replace, OverwriteReason::overwritesRows,
         "Query May Overwrite Existing Rows", 1, 1, "SELECT count(*) FROM t WHERE v = 'r5'", "0", "2000"},
        {"ALTER TABLE t DROP COLUMN w", OverwriteKind::dropColumn, OverwriteReason::destructiveDDL,
         "High-Risk Production Query", 1, 1, "SELECT count(*) FROM pragma_table_info('t') WHERE name = 'w'", "1",
         "0"},
        {"-- tidy up\nalter table main.t drop \"x\"", OverwriteKind::dropColumn, OverwriteReason::destructiveDDL,
         "High-Risk Production Query", 1, 1, "SELECT count(*) FROM pragma_table_info('t') WHERE name = 'x'", "1",
         "0"},
    };
    connectWithSafeguards();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        // The run's future finishes with the warning pending, so this returns although the
        // statement has not been executed.
        run(sql);

        const std::optional<ProductionQueryWarning> warning = model->query().pendingProductionQueryWarning();
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->originalSQL, sql);
        EXPECT_EQ(warning->kind, c.kind);
        EXPECT_EQ(warning->reason, c.reason);
        EXPECT_EQ(warning->title().toStdString(), c.title);
        EXPECT_EQ(warning->statementIndex, c.index);
        EXPECT_EQ(warning->totalStatements, c.total);
        EXPECT_FALSE(warning->estimatedAffectedRows);
        EXPECT_EQ(warning->affectedRowsText(),
                  QStringLiteral("SQLite Tindle could not safely estimate the affected row count for this query."));
        EXPECT_FALSE(warning->previewSQL);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Review production safeguard warning"));
        EXPECT_EQ(overwriteCell(c.check).toStdString(), c.before);

        // Nothing to preview: the warning stays as it was.
        await(model->query().previewProductionWarning().future());
        ASSERT_TRUE(model->query().pendingProductionQueryWarning());
        // The same id means the warning was left in place and not replaced by a new one with equal
        // text.
        EXPECT_EQ(model->query().pendingProductionQueryWarning()->id, warning->id);
        EXPECT_EQ(overwriteCell(c.check).toStdString(), c.before);

        // Runs the held text and clears the warning. The count below then changes from before to
        // after, for example from 0 to 2000 for the REPLACE that rewrites the whole table.
        await(model->query().confirmProductionWarning().future());
        EXPECT_FALSE(model->query().pendingProductionQueryWarning());
        const std::optional<QueryResult> result =
            model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->error) << result->error.value_or(QString()).toStdString();
        EXPECT_EQ(overwriteCell(c.check).toStdString(), c.after);
        EXPECT_EQ(model->query().queryHistory().value(0).sql, sql);
    }
    // The inserts replaced or updated existing ids and the drops removed columns, so the number of
    // rows is the same as at the start.
    EXPECT_EQ(overwriteCell("SELECT count(*) FROM t"), QStringLiteral("2000"));
}

INSTANTIATE_TEST_SUITE_P(Connections, SafeguardsOverwriteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // The names become part of the test names, where googletest accepts
                             // letters, digits and underscores, and they must differ from each
                             // other.
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
