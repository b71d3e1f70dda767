/*
 * Runs SQL through AppViewModel against a real SQLite file and checks which statements the
 * production safeguards hold back. A run passes a preflight that counts the rows at risk: within
 * the limit it goes on to a backup and the query, otherwise it ends with a pending warning and
 * leaves the data alone. That warning can then be previewed or confirmed. The fixtures build the
 * file first, then plant connection settings in the model, so connect() has to come before a run
 * that should be guarded. Results are read back from the file itself, while recorded status
 * messages show which stages were passed.
 */
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using Kind = ProductionQueryWarning::Kind;
using Reason = ProductionQueryWarning::Reason;

std::string text(const std::optional<QString> &value)
{
    return value ? value->toStdString() : std::string("<none>");
}

class SafeguardsTest : public TempFolderTest {
protected:
    // The settings are cleared before the model is built, so it starts without what an earlier
    // test stored. No connection is opened here, which lets a test check the unconnected state
    // first.
    void SetUp() override
    {
        QSettings().clear();
        model = std::make_unique<AppViewModel>(&store);
        databasePath = path(QStringLiteral("prod.sqlite"));
        // The recursive query yields 1 to 250, so orders gets ids 1 to 250 with paid = 0. Against
        // the default limit of 100 a statement on the whole table is over it, while one on a few
        // ids is not. Table u stays empty and serves, with view v, as something to drop.
        SqliteFile::run(databasePath,
                        QStringLiteral("CREATE TABLE orders(id INTEGER PRIMARY KEY, paid, note);"
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                                       "INSERT INTO orders SELECT i, 0, NULL FROM n;"
                                       "CREATE TABLE u(x); CREATE VIEW v AS SELECT * FROM u;"));
        // The signal can arrive without a new status text, so a text equal to the last one
        // recorded is skipped. The list then holds the sequence of distinct messages, which tests
        // compare by position.
        QObject::connect(model.get(), &AppViewModel::messagesChanged, [this] {
            if (statuses.isEmpty() || statuses.last() != model->statusMessage())
                statuses.append(model->statusMessage());
        });
    }

    // Opens the file straight on the service and then plants the configuration, schema and tables
    // that the model works from. The open is awaited first, so a query started after this call
    // finds the connection ready. A test can vary the safeguards and the limit without a
    // connection dialog.
    void connect(bool safeguards = true, int rowLimit = 100)
    {
        await(serviceOf(*model).open(databasePath, false));
        SavedConnection connection;
        connection.filePath = databasePath;
        connection.productionSafeguardsEnabled = safeguards;
        connection.productionSafetyRowLimit = rowLimit;
        WorkspaceTestAccess::setCurrentConnectionConfig(*model, connection);
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
        WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {QStringLiteral("orders"), QStringLiteral("u")}}});
    }

    // Waits until the query has finished or has been stopped by a warning, so the checks after it
    // see the final state.
    void run(const QString &sql) { await(model->query().runQuery(sql).future()); }

    // Needs a selected query tab, since the optional index is dereferenced without a check. The
    // result is itself optional: it is empty as long as the tab has shown none.
    std::optional<QueryResult> shownResult() const
    {
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    }

    // Reads the file through the test helper and not through the model, so it sees what was really
    // written. With no row, value(0) gives an empty string instead of failing on an index, and the
    // comparison reports the mismatch.
    QString cell(const QString &sql) const { return SqliteFile::rows(databasePath, sql).value(0).value(0); }
    // Backups are recognised by ".before-" in their name, as in prod.before-query-…, and are
    // looked for in the folder that holds the database.
    int backupCount() const
    {
        return int(QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files).size());
    }

    // Nothing of the run happened: the data, the tab and the history are as they were.
    void expectNothingRan() const
    {
        EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("250"));
        EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM orders WHERE paid = 1")), QStringLiteral("0"));
        // Both names are counted together, so a DROP of either u or v would turn the 2 into 1.
        EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('u', 'v')")),
                  QStringLiteral("2"));
        EXPECT_EQ(backupCount(), 0);
        // Holds only while the tab has not shown a result before, so this helper suits tests in
        // which no earlier query went through.
        EXPECT_FALSE(shownResult());
        EXPECT_TRUE(model->query().queryHistory().isEmpty());
        EXPECT_FALSE(model->isLoading());
        EXPECT_FALSE(model->isRunningQuery());
    }

    // Declared before the model, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the store outlives the model.
    UserDataStore store;
    std::unique_ptr<AppViewModel> model;
    QString databasePath;
    QStringList statuses;
};

TEST_F(SafeguardsTest, StopsAtTheFirstRiskyStatement)
{
    struct Case {
        const char *sql;
        Kind kind;
        Reason reason;
        std::optional<qint64> estimate;
        std::optional<QString> preview;
        int index;
        int total;
        const char *title;
        const char *affectedRows;
    };
    // The preview selects the same rows as the statement at risk, cut to the row limit of 100.
    // Comments that follow the statement do not appear in it.
    const QString allOrders = QStringLiteral("SELECT * FROM orders LIMIT 100;");
    const char *unknown = "SQLite Tindle could not safely estimate the affected row count for this query.";
    // In the three-statement case the DELETE on id = 3 counts 1 row and passes, so the check goes
    // on and stops at DROP TABLE, statement 3 of 3. The unknown column makes the count fail, yet
    // the preview is still built from the text. For the common table "doomed" the ids 121 to 250
    // match, which gives 130.
    const Case cases[] = {
        {"DELETE FROM orders", Kind::delete_, Reason::missingWhere, 250, allOrders, 1, 1, "DELETE Missing WHERE",
         "Query will affect 250 rows."},
        {"UPDATE orders SET paid = 1 WHERE id > 0", Kind::update, Reason::exceedsLimit, 250,
         QStringLiteral("SELECT * FROM orders WHERE id > 0 LIMIT 100;"), 1, 1,
         "Destructive Query Exceeds Safety Limit", "Query will affect 250 rows."},
        // UPDATE … FROM cannot be counted by its target alone.
        {"UPDATE orders SET paid = 1 FROM u WHERE u.x = orders.id", Kind::update, Reason::estimateUnavailable,
         std::nullopt, std::nullopt, 1, 1, "Unable to Verify Destructive Query", unknown},
        {"DELETE FROM \"orders\"", Kind::delete_, Reason::missingWhere, 250,
         QStringLiteral("SELECT * FROM \"orders\" LIMIT 100;"), 1, 1, "DELETE Missing WHERE",
         "Query will affect 250 rows."},
        {"DELETE FROM orders WHERE nosuchcolumn = 1", Kind::delete_, Reason::estimateUnavailable, std::nullopt,
         QStringLiteral("SELECT * FROM orders WHERE nosuchcolumn = 1 LIMIT 100;"), 1, 1,
         "Unable to Verify Destructive Query", unknown},
        {"DROP VIEW v", Kind::dropView, Reason::destructiveDDL, std::nullopt, std::nullopt, 1, 1,
         "High-Risk Production Query", unknown},
        {"SELECT 1; DELETE FROM orders WHERE id = 3; DROP TABLE u", Kind::dropTable, Reason::destructiveDDL,
         std::nullopt, std::nullopt, 3, 3, "High-Risk Production Query", unknown},
        {"UPDATE orders SET paid=1 -- WHERE id=5", Kind::update, Reason::missingWhere, 250, allOrders, 1, 1,
         "UPDATE Missing WHERE", "Query will affect 250 rows."},
        {"DELETE FROM orders WHERE id > 0 -- LIMIT 5", Kind::delete_, Reason::exceedsLimit, 250,
         QStringLiteral("SELECT * FROM orders WHERE id > 0 LIMIT 100;"), 1, 1,
         "Destructive Query Exceeds Safety Limit", "Query will affect 250 rows."},
        // Comments after the last ";" or standing alone between two are no statements to count.
        {"DELETE FROM orders; -- clear them all", Kind::delete_, Reason::missingWhere, 250, allOrders, 1, 1,
         "DELETE Missing WHERE", "Query will affect 250 rows."},
        {"SELECT 1; /* x */ ; DROP VIEW v; -- gone\n/* done */", Kind::dropView, Reason::destructiveDDL,
         std::nullopt, std::nullopt, 2, 2, "High-Risk Production Query", unknown},
        {"-- note\nDELETE FROM orders", Kind::delete_, Reason::missingWhere, 250, allOrders, 1, 1,
         "DELETE Missing WHERE", "Query will affect 250 rows."},
        {"WITH doomed AS (SELECT id FROM orders WHERE id > 120) DELETE FROM orders WHERE id IN doomed",
         Kind::delete_, Reason::exceedsLimit, 130,
         QStringLiteral("WITH doomed AS (SELECT id FROM orders WHERE id > 120) SELECT * FROM orders WHERE id IN "
                        "doomed LIMIT 100;"),
         1, 1, "Destructive Query Exceeds Safety Limit", "Query will affect 130 rows."},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Clears the warning of the case before, which would otherwise satisfy the assertion below
        // even if this statement raised none.
        model->query().setPendingProductionQueryWarning(std::nullopt);
        run(QString::fromUtf8(c.sql));

        const std::optional<ProductionQueryWarning> warning = model->query().pendingProductionQueryWarning();
        ASSERT_TRUE(warning);
        // The warning keeps the whole trimmed text, including statements before and after the
        // risky one, because confirming runs all of it.
        EXPECT_EQ(warning->originalSQL, QString::fromUtf8(c.sql).trimmed());
        EXPECT_EQ(warning->kind, c.kind);
        EXPECT_EQ(warning->reason, c.reason);
        EXPECT_EQ(warning->estimatedAffectedRows, c.estimate);
        EXPECT_EQ(text(warning->previewSQL), text(c.preview));
        EXPECT_EQ(warning->statementIndex, c.index);
        EXPECT_EQ(warning->totalStatements, c.total);
        EXPECT_EQ(warning->rowLimit, 100);
        EXPECT_EQ(warning->title().toStdString(), c.title);
        EXPECT_EQ(warning->affectedRowsText().toStdString(), c.affectedRows);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Review production safeguard warning"));
        // The cases share one database, so this also makes sure that the next one starts again
        // from 250 unpaid rows.
        expectNothingRan();
    }
}

TEST_F(SafeguardsTest, LetsSafeStatementsRun)
{
    struct Case {
        const char *sql;
        const char *check;
        const char *expected;
    };
    // The cases build on each other. The first marks ids 1 to 7. The second deletes 5 rows and
    // leaves 245, and the two SELECTs must keep that number. Their order therefore matters. A
    // LIMIT on UPDATE or DELETE also needs an SQLite library built with
    // SQLITE_ENABLE_UPDATE_DELETE_LIMIT.
    const Case cases[] = {
        {"UPDATE orders SET paid = 1 WHERE id <= 7", "SELECT count(*) FROM orders WHERE paid = 1", "7"},
        // Its own LIMIT caps the count, even though 240 rows match.
        {"DELETE FROM orders WHERE id > 10 LIMIT 5", "SELECT count(*) FROM orders", "245"},
        {"WITH x AS (SELECT 1) SELECT * FROM x", "SELECT count(*) FROM orders", "245"},
        {"SELECT 'DELETE FROM orders'", "SELECT count(*) FROM orders", "245"},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Removes the backups left by the previous case, so each statement starts in a folder
        // without any.
        for (const QString &name : QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files))
            QFile::remove(QDir(folder()).filePath(name));
        run(QString::fromUtf8(c.sql));
        EXPECT_FALSE(model->query().pendingProductionQueryWarning());
        ASSERT_TRUE(shownResult());
        // A failed query also leaves a result in the tab, so its presence alone does not show
        // success.
        EXPECT_FALSE(shownResult()->error) << text(shownResult()->error);
        EXPECT_EQ(cell(QString::fromUtf8(c.check)).toStdString(), c.expected);
    }
}

TEST_F(SafeguardsTest, ShowsThePreflightProgress)
{
    connect();
    run(QStringLiteral("DELETE FROM orders WHERE id = 1"));
    // A single statement gets the text without a position. value() returns an empty string when
    // fewer messages came, so a missing stage fails the comparison instead of crashing.
    EXPECT_EQ(statuses.value(0), QStringLiteral("Preflighting destructive query\u2026"));
    EXPECT_EQ(statuses.value(1), QStringLiteral("Creating backup\u2026"));
    EXPECT_EQ(statuses.value(2), QStringLiteral("Running query\u2026"));

    statuses.clear();
    // Gives the recording a known start: the empty text is the first entry expected below. The
    // SELECT needs no preflight and is not announced, but it still counts, so the UPDATE is
    // statement 2 of 3. That one touches 1 row and lets the check reach the DROP.
    model->setStatusMessage(QString());
    run(QStringLiteral("SELECT 1; UPDATE orders SET paid = 1 WHERE id = 2; DROP VIEW v"));
    EXPECT_EQ(statuses, (QStringList{QString(), QStringLiteral("Preflighting statement 2 of 3\u2026"),
                                     QStringLiteral("Preflighting statement 3 of 3\u2026"),
                                     QStringLiteral("Review production safeguard warning")}));
    EXPECT_EQ(model->query().pendingProductionQueryWarning()->statementPositionText(), QStringLiteral("Statement 3 of 3"));
}

TEST_F(SafeguardsTest, AStoredRowLimitBelowOneWorksAsOne)
{
    // A stored limit of 0 is raised to 1. Changing one row is then still allowed, because 1 does
    // not exceed 1, while id <= 2 matches two rows and is stopped. The warning reports the raised
    // limit, not the stored 0.
    connect(true, 0);
    run(QStringLiteral("UPDATE orders SET paid = 1 WHERE id <= 1"));
    EXPECT_FALSE(model->query().pendingProductionQueryWarning());
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM orders WHERE paid = 1")), QStringLiteral("1"));

    run(QStringLiteral("UPDATE orders SET paid = 1 WHERE id <= 2"));
    ASSERT_TRUE(model->query().pendingProductionQueryWarning());
    EXPECT_EQ(model->query().pendingProductionQueryWarning()->reason, Reason::exceedsLimit);
    EXPECT_EQ(model->query().pendingProductionQueryWarning()->rowLimit, 1);
    EXPECT_EQ(model->query().pendingProductionQueryWarning()->limitText(), QStringLiteral("Production safety limit is 1 rows."));
}

TEST_F(SafeguardsTest, DoesNothingWithoutSafeguards)
{
    // No connection: the preflight answers at once and leaves everything alone.
    model->setStatusMessage(QStringLiteral("untouched"));
    // Calls the preflight directly, with the full text and its list of statements, since connect()
    // has not run yet. Even a DELETE without WHERE gives no warning here.
    const auto none = await(
        model->query().preflightProductionWarning(QStringLiteral("DELETE FROM orders"), {QStringLiteral("DELETE FROM orders")})
            .future());
    EXPECT_FALSE(none);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("untouched"));
    // The single entry comes from the call above, so the preflight did not even set and restore a
    // message in between.
    EXPECT_EQ(statuses, QStringList{QStringLiteral("untouched")});

    connect(/*safeguards=*/false);
    run(QStringLiteral("DELETE FROM orders"));
    EXPECT_FALSE(model->query().pendingProductionQueryWarning());
    // With the safeguards off the counting is skipped altogether, not merely ignored: its message
    // is absent and all 250 rows are deleted.
    EXPECT_FALSE(statuses.contains(QStringLiteral("Preflighting destructive query\u2026")));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("0"));
}

TEST_F(SafeguardsTest, PreviewRunsTheSelectOfTheRowsAtRisk)
{
    connect();
    run(QStringLiteral("UPDATE orders SET paid = 1 WHERE id > 0"));
    ASSERT_TRUE(model->query().pendingProductionQueryWarning());

    // Previewing drops the warning and runs its SELECT as an ordinary query, with a result and a
    // history entry. The limit cuts the 250 matching rows to 100, and the UPDATE itself is not
    // run.
    await(model->query().previewProductionWarning().future());
    EXPECT_FALSE(model->query().pendingProductionQueryWarning());
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->rows.size(), 100);
    EXPECT_EQ(model->query().queryHistory().value(0).sql, QStringLiteral("SELECT * FROM orders WHERE id > 0 LIMIT 100;"));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM orders WHERE paid = 1")), QStringLiteral("0"));
    EXPECT_EQ(backupCount(), 0);

    // Without a preview, previewing changes nothing and the warning stays.
    run(QStringLiteral("DROP VIEW v"));
    // Comparing ids tells the same warning from a new one with equal content. The 100 rows from
    // the earlier preview must also still be in the tab.
    const QUuid pending = model->query().pendingProductionQueryWarning()->id;
    await(model->query().previewProductionWarning().future());
    ASSERT_TRUE(model->query().pendingProductionQueryWarning());
    EXPECT_EQ(model->query().pendingProductionQueryWarning()->id, pending);
    EXPECT_EQ(shownResult()->rows.size(), 100);
}

TEST_F(SafeguardsTest, ConfirmRunsTheWholeTextWithoutASecondPreflight)
{
    connect();
    run(QStringLiteral("DELETE FROM orders; DROP VIEW v; INSERT INTO u VALUES (1)"));
    ASSERT_TRUE(model->query().pendingProductionQueryWarning());
    // The check stops at the first statement, so at this point the DROP has not been looked at.
    EXPECT_EQ(model->query().pendingProductionQueryWarning()->statementIndex, 1);

    statuses.clear();
    await(model->query().confirmProductionWarning().future());
    EXPECT_FALSE(model->query().pendingProductionQueryWarning());
    // A preflight restarted from the beginning would warn about statement 1 again, and one resumed
    // after it would announce statement 2 of 3. Both messages have to be absent.
    EXPECT_FALSE(statuses.contains(QStringLiteral("Preflighting statement 2 of 3\u2026")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Review production safeguard warning")));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("0"));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'v'")), QStringLiteral("0"));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM u")), QStringLiteral("1"));
    // One backup covers the whole text, although two of its three statements are destructive.
    EXPECT_EQ(backupCount(), 1);
    EXPECT_TRUE(model->statusMessage().contains(QStringLiteral(" \u2014 backup: prod.before-query-")));
    EXPECT_EQ(model->query().queryHistory().value(0).sql,
              QStringLiteral("DELETE FROM orders; DROP VIEW v; INSERT INTO u VALUES (1)"));

    // Nothing pending: nothing to confirm.
    statuses.clear();
    await(model->query().confirmProductionWarning().future());
    EXPECT_TRUE(statuses.isEmpty());
}

// A production file with a table of 500 rows: a statement reaching them all is far over the
// limit, so every one that slips through the preflight shows.
class ManyRowsSafeguardsTest : public SafeguardsTest {
protected:
    void SetUp() override
    {
        // Must come first: it sets databasePath and creates the file that the tables below are
        // added to.
        SafeguardsTest::SetUp();
        SqliteFile::run(databasePath,
                        QStringLiteral("CREATE TABLE many(id INTEGER PRIMARY KEY, h, \"where\");"
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                       "INSERT INTO many SELECT i, 'plain', 0 FROM n;"
                                       "CREATE TABLE \"my table\"(id INTEGER PRIMARY KEY, h);"
                                       "INSERT INTO \"my table\" SELECT id, h FROM many;"));
        // Comes last, so the connection opens on a file that already has its tables. It uses the
        // default limit of 100, a fifth of the rows in either new table.
        connect();
    }

    QString manyCell(const char *sql) const { return cell(QString::fromUtf8(sql)); }
};

TEST_F(ManyRowsSafeguardsTest, TextThatOnlyLooksLikeAClauseIsWarnedAbout)
{
    struct Case {
        QString sql;
        Kind kind;
        Reason reason;
        std::optional<qint64> estimate;
    };
    // WHERE appears here inside strings, quoted names or comments, where it filters nothing.
    // SQLite counts the no-break space as part of a name, so the text from "m" to "NULL" is one
    // long alias and all 500 rows are hit. In the UPDATE OR REPLACE case the real clause is the
    // first WHERE; going by the one in the string would count 1 row.
    const Case cases[] = {
        {QStringLiteral("UPDATE many SET h='plain'"), Kind::update, Reason::missingWhere, 500},
        {QStringLiteral("UPDATE many SET h = 'tip: add WHERE id = 1 -- to narrow it'"), Kind::update,
         Reason::missingWhere, 500},
        {QStringLiteral("UPDATE many SET h = \"tip: add WHERE id = 1 --\""), Kind::update, Reason::missingWhere, 500},
        {QStringLiteral("UPDATE many SET [where] = 'WHERE id = 1'"), Kind::update, Reason::missingWhere, 500},
        {QStringLiteral("DELETE FROM many -- WHERE id=1"), Kind::delete_, Reason::missingWhere, 500},
        {QStringLiteral("DELETE FROM many /* WHERE id = 1 */"), Kind::delete_, Reason::missingWhere, 500},
        {QStringLiteral("DELETE FROM main.\"my table\" -- WHERE id = 1"), Kind::delete_, Reason::missingWhere, 500},
        {QStringLiteral("DELETE FROM many AS m\u00a0WHERE\u00a0id\u00a0IS\u00a0NULL"), Kind::delete_,
         Reason::missingWhere, 500},
        {QStringLiteral("WITH replace AS (SELECT 1) DELETE FROM many"), Kind::delete_, Reason::missingWhere, 500},
        {QStringLiteral("WITH x AS (SELECT 1) UPDATE many SET h = 'see WHERE id = 1 --'"), Kind::update,
         Reason::missingWhere, 500},
        {QStringLiteral("UPDATE OR REPLACE many SET h = 'x' WHERE id > 0 OR h = 'WHERE id = 1 --'"), Kind::update,
         Reason::exceedsLimit, 500},
        // Counting a common table of the target's name would count 1 row.
        {QStringLiteral("WITH many AS (SELECT 1 AS id) DELETE FROM many WHERE id > 0"), Kind::delete_,
         Reason::estimateUnavailable, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        model->query().setPendingProductionQueryWarning(std::nullopt);
        run(c.sql);

        const std::optional<ProductionQueryWarning> warning = model->query().pendingProductionQueryWarning();
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->kind, c.kind);
        EXPECT_EQ(warning->reason, c.reason);
        EXPECT_EQ(warning->estimatedAffectedRows, c.estimate);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Review production safeguard warning"));
        EXPECT_EQ(manyCell("SELECT count(*) FROM many WHERE h = 'plain' AND \"where\" = 0"), QStringLiteral("500"));
        EXPECT_EQ(manyCell("SELECT count(*) FROM \"my table\""), QStringLiteral("500"));
        // A destructive run makes a backup first, so 0 also covers the statement that sets h to
        // the value it already has.
        EXPECT_EQ(backupCount(), 0);
    }
}

TEST_F(ManyRowsSafeguardsTest, RealWhereClausesAreFoundAndCounted)
{
    struct Case {
        QString sql;
        const char *check;
        const char *expected;
    };
    // The cases share the data and run in order. Ids 10 to 14 give 5 changed rows, and deleting
    // ids above 490 leaves 490. The last statement matches all of those, but its LIMIT of 7 is
    // what counts against the safeguard. Trailing comments with a WHERE must not replace the real
    // clause.
    const Case cases[] = {
        {QStringLiteral("UPDATE many SET h = 'a WHERE b' WHERE id = 1"),
         "SELECT count(*) FROM many WHERE h = 'a WHERE b'", "1"},
        {QStringLiteral("UPDATE many SET \"where\" = 1 WHERE [where] = 0 AND id <= 3 -- WHERE 1"),
         "SELECT count(*) FROM many WHERE \"where\" = 1", "3"},
        {QStringLiteral("DELETE FROM main.\"my table\" WHERE id <= 3;"), "SELECT count(*) FROM \"my table\"", "497"},
        {QStringLiteral("UPDATE OR REPLACE many SET h = 'replaced' WHERE id BETWEEN 10 AND 14"),
         "SELECT count(*) FROM many WHERE h = 'replaced'", "5"},
        {QStringLiteral("WITH few(id) AS (SELECT 20 UNION ALL SELECT 21) UPDATE many SET h = 'few' WHERE id IN few"),
         "SELECT count(*) FROM many WHERE h = 'few'", "2"},
        {QStringLiteral("WITH x AS (SELECT 1) DELETE FROM many WHERE h = 'WHERE' OR id > 490 /* WHERE 1 */"),
         "SELECT count(*) FROM many", "490"},
        // Its own LIMIT caps the count, though all 500 rows match.
        {QStringLiteral("UPDATE many SET h = 'capped' WHERE h <> '-- WHERE' ORDER BY id LIMIT 7 OFFSET 1"),
         "SELECT count(*) FROM many WHERE h = 'capped'", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        run(c.sql);
        EXPECT_FALSE(model->query().pendingProductionQueryWarning());
        ASSERT_TRUE(shownResult());
        EXPECT_FALSE(shownResult()->error) << text(shownResult()->error);
        EXPECT_EQ(manyCell(c.check).toStdString(), c.expected);
    }
}

} // namespace
