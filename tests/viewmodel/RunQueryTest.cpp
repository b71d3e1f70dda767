/*
 * Runs SQL through a view model against a real SQLite file and checks what a run leaves behind:
 * backups before writes, errors, row limits, history, and results that arrive after a change of
 * tab or connection. The fixture makes the file and the model, connect() opens the file and fills
 * in the workspace state, and run() waits for a query to end. Tests then compare the tab's result,
 * the status messages and the file itself. To catch a run midway they block the service's worker,
 * start the run, change something, release the gate and wait for both futures.
 */
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <future>

namespace {

// Lets a test move the connection on while a run waits, as connect and disconnect do.
class TestViewModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    // Moves the counter and leaves the service's file open. An overtaken run could therefore still
    // write to that file, so the test that finds it unchanged is testing the epoch and not a
    // closed connection.
    void replaceConnection() { ++m_connectionEpoch; }
};

class RunQueryTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // Settings outlive a test: the automatic limit test ends with a safety limit of 20 stored.
        // Clearing them before the model is built keeps such values out of the next test.
        QSettings().clear();
        model = std::make_unique<TestViewModel>(&store);
        databasePath = path(QStringLiteral("shop.sqlite"));
        // The recursive query yields 1 to 20, so t holds twenty rows with a = 1..20 and b = 0, and
        // log is empty. The counts in the tests follow from this: a <= 3 matches three rows, a >
        // 18 matches two.
        SqliteFile::run(databasePath, QStringLiteral("CREATE TABLE t(a, b);"
                                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                     "WHERE i < 20) INSERT INTO t SELECT i, 0 FROM n;"
                                                     "CREATE TABLE log(x);"));
        // The signal can arrive with the status text unchanged, so a repeat of the last text is
        // dropped. A text that comes back after a different one is listed again.
        QObject::connect(model.get(), &AppViewModel::messagesChanged, [this] {
            if (statuses.isEmpty() || statuses.last() != model->statusMessage())
                statuses.append(model->statusMessage());
        });
    }

    // Opens the file on the service directly instead of going through the model's own connect
    // step, so the connection config, the selected schema and the table list have to be set by
    // hand. readOnly goes both to the service and into the config, which keeps the two in
    // agreement.
    void connect(bool readOnly = false)
    {
        await(serviceOf(*model).open(databasePath, readOnly));
        SavedConnection connection;
        connection.filePath = databasePath;
        connection.isReadOnly = readOnly;
        WorkspaceTestAccess::setCurrentConnectionConfig(*model, connection);
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
        WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {QStringLiteral("t"), QStringLiteral("log")}}});
    }

    void run(const QString &sql) { await(model->query().runQuery(sql).future()); }

    // Returns a copy of the selected tab's result, empty while that tab has none. A tab must be
    // selected, since the index is dereferenced. After a switch of tabs this looks at the new tab,
    // so tests that switch look tabs up by id instead.
    std::optional<QueryResult> shownResult() const
    {
        return model->query().queryTabs().at(*model->query().selectedQueryTabIndex()).result;
    }

    // The pattern needs ".before-" in the name, so shop.sqlite itself is not counted.
    QStringList backups() const { return QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files); }
    // Two backups within one second would share a name, and the engine never overwrites one.
    void removeBackups() const
    {
        for (const QString &name : backups())
            QFile::remove(QDir(folder()).filePath(name));
    }

    // Reads the file by its path and not through the model, so it shows what was really written. A
    // query without rows gives an empty string, because value(0) falls back to a default.
    QString cell(const QString &sql) const { return SqliteFile::rows(databasePath, sql).value(0).value(0); }

    // Holds the service's worker until released, so a test can act while a run waits on it.
    QFuture<void> holdWorker()
    {
        // A promise hands out its future once, so a test can call this a single time. The future
        // is shared because a plain std::future cannot be copied, and that would make the lambda
        // move-only too.
        return serviceOf(*model).submit([gate = gate.get_future().share()] { gate.wait(); });
    }

    // Declared before the model, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the store outlives the model.
    UserDataStore store;
    std::unique_ptr<TestViewModel> model;
    QString databasePath;
    QStringList statuses;
    std::promise<void> gate;
};

TEST_F(RunQueryTest, BacksUpOnceBeforeTheFirstWriteAndSumsTheChanges)
{
    connect();
    // The first UPDATE changes rows 1 to 3 and the second rows 19 and 20, so the sum expected
    // below is 3 + 2 = 5. Two writes in one run must still make a single backup.
    run(QStringLiteral("UPDATE t SET b = 1 WHERE a <= 3; UPDATE t SET b = 2 WHERE a > 18"));

    const QStringList made = backups();
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^shop\\.before-query-\\d{8}-\\d{6}\\.sqlite$"))
                    .match(made.first())
                    .hasMatch());
    // The copy was taken before anything changed.
    EXPECT_EQ(SqliteFile::rows(QDir(folder()).filePath(made.first()), QStringLiteral("SELECT sum(b) FROM t")),
              (QList<QStringList>{{"0"}}));

    const std::optional<QueryResult> result = shownResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->affectedRows, 5);
    EXPECT_FALSE(result->isSelect);
    EXPECT_FALSE(result->error);
    EXPECT_EQ(result->sourceItem, (SidebarItem{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table}));
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("5 rows affected in ")));
    EXPECT_TRUE(model->statusMessage().endsWith(QStringLiteral(" \u2014 backup: ") + made.first()));
    // The list starts with the backup message, so the copy is announced before statement 1. The
    // fourth entry is the final summary. With fewer than four entries mid() returns a shorter
    // list, and the comparison fails without reading out of range.
    EXPECT_EQ(statuses.mid(0, 4),
              (QStringList{QStringLiteral("Creating backup\u2026"), QStringLiteral("Running statement 1 of 2\u2026"),
                           QStringLiteral("Running statement 2 of 2\u2026"), model->statusMessage()}));
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isRunningQuery());
}

TEST_F(RunQueryTest, DecidesOnTheBackupByWhatTheEngineSaysWrites)
{
    struct Case {
        const char *sql;
        bool backup;
    };
    // The first word of the text does not settle the matter: the second WITH deletes row 20, a
    // comment stands before the DELETE on log, and the INSERT comes after a harmless SELECT.
    const Case cases[] = {
        {"SELECT * FROM t", false},
        {"SELECT 1; SELECT a FROM t WHERE a = 2", false},
        {"WITH x AS (SELECT 1) SELECT * FROM x", false},
        {"WITH old AS (SELECT a FROM t WHERE a > 19) DELETE FROM t WHERE a IN old", true},
        {"/* tidy up */ DELETE FROM log", true},
        {"SELECT 1; INSERT INTO log VALUES (1)", true},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Clears the previous case's copy, so the count below belongs to this case alone.
        removeBackups();
        run(QString::fromUtf8(c.sql));
        EXPECT_EQ(backups().size(), c.backup ? 1 : 0);
        EXPECT_EQ(model->statusMessage().contains(QStringLiteral("backup:")), c.backup);
    }
    // Of the cases, just the WITH ... DELETE removes rows from t, and a > 19 matches one: 20 - 1 =
    // 19.
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("19"));
}

TEST_F(RunQueryTest, StopsAtTheFirstFailingStatement)
{
    connect();
    const QList<QueryHistoryEntry> historyBefore = model->query().queryHistory();
    // The statements run one by one with no rollback of the earlier ones. The UPDATE is applied,
    // the misspelt second statement fails, and the DELETE is not reached.
    run(QStringLiteral("UPDATE t SET b = 7; SELEC 2; DELETE FROM t"));

    const std::optional<QueryResult> result = shownResult();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->contains(QStringLiteral("syntax error")));
    // The UPDATE before the failure stays: the run says so, and names the copy made before it.
    EXPECT_TRUE(result->error->endsWith(QStringLiteral(". Statement 1 of 3 stayed applied."))) << result->error->toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query failed \u2014 backup: ") + backups().first()
                                          + QStringLiteral(". Statement 1 of 3 stayed applied."));
    // Twenty rows with b = 7 prove two things: the UPDATE was kept, and the DELETE after the
    // failure did not run.
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM t WHERE b = 7")), QStringLiteral("20")); // kept
    // A failed run adds nothing to the history, even though one of its statements was applied.
    EXPECT_EQ(model->query().queryHistory(), historyBefore);
    EXPECT_FALSE(model->isRunningQuery());

    // The failure of the last of several changes is shown, not a summary of the others.
    removeBackups();
    // This time the failing statement is well formed but names a missing table, and it is the last
    // one, so there is nothing after it to skip.
    run(QStringLiteral("UPDATE t SET b = 8; UPDATE nosuch SET b = 1"));
    ASSERT_TRUE(shownResult()->error);
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query failed \u2014 backup: ") + backups().first()
                                          + QStringLiteral(". Statement 1 of 2 stayed applied."));
}

TEST_F(RunQueryTest, ShowsTheLastResultWhenAnyStatementReturnedRows)
{
    connect();
    // Once a statement in the run has returned rows, the last result is shown as it is and nothing
    // is summed. Here that is the UPDATE, with a < 5 matching rows 1 to 4.
    run(QStringLiteral("SELECT 1; UPDATE t SET b = 3 WHERE a < 5"));
    ASSERT_TRUE(shownResult());
    EXPECT_FALSE(shownResult()->isSelect);
    EXPECT_EQ(shownResult()->affectedRows, 4);

    removeBackups();
    // The SELECT finds rows 1 and 2 because the UPDATE before it has already set their b to 4. The
    // change count of 2 gives way to the row result.
    run(QStringLiteral("UPDATE t SET b = 4 WHERE a < 3; SELECT a FROM t WHERE b = 4 ORDER BY a"));
    ASSERT_TRUE(shownResult());
    EXPECT_TRUE(shownResult()->isSelect);
    EXPECT_EQ(shownResult()->rows, (QList<QStringList>{{"1"}, {"2"}}));
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("2 rows in ")));
    EXPECT_EQ(shownResult()->sourceItem,
              (SidebarItem{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table}));
}

TEST_F(RunQueryTest, ACommentAfterTheLastStatementLeavesItsResultShown)
{
    connect();
    // What follows the last semicolon holds no statement: a comment, a comment with a lone
    // semicolon, or two comments. Counting it as one would replace the count of 20 with an empty
    // result.
    for (const char *sql : {"SELECT count(*) AS n FROM t; -- count the rows", "SELECT count(*) AS n FROM t; /* x */ ;",
                            "SELECT count(*) AS n FROM t;\n-- one\n/* two */"}) {
        SCOPED_TRACE(sql);
        // The list gathers messages across the loop, so it is emptied to make the check below look
        // at this text's run.
        statuses.clear();
        run(QString::fromUtf8(sql));
        ASSERT_TRUE(shownResult());
        EXPECT_TRUE(shownResult()->isSelect);
        EXPECT_EQ(shownResult()->columns, QStringList{QStringLiteral("n")});
        EXPECT_EQ(shownResult()->rows, (QList<QStringList>{{"20"}}));
        // This wording is for a single statement. A trailing comment taken as a second one would
        // give "Running statement 1 of 2" instead.
        EXPECT_TRUE(statuses.contains(QStringLiteral("Running query\u2026"))) << statuses.join(u'|').toStdString();
        EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("1 row in "))) << model->statusMessage().toStdString();
        ASSERT_FALSE(model->query().queryHistory().isEmpty());
        // The history keeps the text as typed, trailing comments included.
        EXPECT_EQ(model->query().queryHistory().first().sql, QString::fromUtf8(sql));
    }
}

TEST_F(RunQueryTest, ReportsAServiceWithNothingOpen)
{
    // There is no connect() here, so the service has no file open. The run still starts and
    // announces itself, and the error comes back as the tab's result.
    run(QStringLiteral("SELECT 1"));
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->error, QStringLiteral("Not connected to a SQLite database."));
    EXPECT_EQ(shownResult()->autoAppliedLimit, std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query failed"));
    EXPECT_EQ(statuses.first(), QStringLiteral("Running query\u2026"));
    EXPECT_TRUE(model->query().queryHistory().isEmpty());
}

TEST_F(RunQueryTest, ReadOnlyConnectionMakesNoBackupAndRefusesTheWrite)
{
    connect(/*readOnly=*/true);
    // The write is refused, so there is nothing to protect and no copy is made. The status
    // therefore has no backup part.
    run(QStringLiteral("UPDATE t SET b = 1"));
    EXPECT_TRUE(backups().isEmpty());
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->error, DatabaseService::readOnlyWriteMessage);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query failed"));
}

// The failure is shown once, in the result pane where the run's outcome goes.
TEST_F(RunQueryTest, AFailedBackupRunsNothing)
{
    connect();
    // The backup goes beside the file the service opened; with its folder moved away (the open
    // connection keeps working) the copy cannot be written.
    const QString moved = folder() + QStringLiteral("-moved");
    ASSERT_TRUE(QDir().rename(folder(), moved));
    run(QStringLiteral("UPDATE t SET b = 9"));
    // The folder goes back before the checks, because cell() opens the file by its original path.
    ASSERT_TRUE(QDir().rename(moved, folder()));
    ASSERT_TRUE(shownResult());
    ASSERT_TRUE(shownResult()->error);
    EXPECT_TRUE(shownResult()->error->startsWith(QStringLiteral("Could not create backup before running query: ")));
    // The text must be longer than the fixed prefix, so the reason for the failure has to follow
    // it.
    EXPECT_GT(shownResult()->error->size(), QStringLiteral("Could not create backup before running query: ").size());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Query skipped"));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM t WHERE b = 9")), QStringLiteral("0"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isRunningQuery());
}

TEST_F(RunQueryTest, IgnoresBlankTextButRunsAComment)
{
    connect();
    model->setStatusMessage(QStringLiteral("before"));
    // Blank text is tried both ways: passed in, and taken from the tab by calling runQuery()
    // without an argument. The status "before" acts as a marker that a started run would
    // overwrite.
    run(QStringLiteral("  \n\t "));
    model->query().setSelectedQueryText(QStringLiteral("\n  "));
    await(model->query().runQuery().future());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    EXPECT_FALSE(shownResult());
    EXPECT_TRUE(model->query().queryHistory().isEmpty());

    run(QStringLiteral("-- only a note"));
    EXPECT_NE(model->statusMessage(), QStringLiteral("before"));
    EXPECT_TRUE(shownResult());
}

TEST_F(RunQueryTest, RunsTheSelectedTabsTextWhenGivenNone)
{
    connect();
    model->query().setSelectedQueryText(QStringLiteral("  SELECT a FROM t WHERE a = 3;  "));
    await(model->query().runQuery().future());
    ASSERT_TRUE(shownResult());
    EXPECT_EQ(shownResult()->rows, (QList<QStringList>{{"3"}}));
    ASSERT_FALSE(model->query().queryHistory().isEmpty());
    // The outer spaces are trimmed before the text is recorded, while the closing semicolon stays.
    EXPECT_EQ(model->query().queryHistory().first().sql, QStringLiteral("SELECT a FROM t WHERE a = 3;"));
}

TEST_F(RunQueryTest, AppliesTheTabsAutomaticLimit)
{
    struct Case {
        const char *name;
        // No value means the key is removed from the settings, which differs from storing 0,
        // although both end in the default.
        std::optional<int> setting; // "preferences.querySafetyLimit"
        QuerySafetyMode mode;
        std::optional<int> limit;
    };
    // The stored setting is held between 50 and 100000, with 0 or no value giving 1000: 20 becomes
    // 50, -5 becomes 50, 250000 becomes 100000. A custom limit ignores the setting and is held
    // between 1 and 100000, so 0 becomes 1. Unlimited ignores the setting as well and adds no
    // limit.
    const Case cases[] = {
        {"automatic, unset", std::nullopt, QuerySafetyMode::automatic(), 1000},
        {"automatic, 0 reads as unset", 0, QuerySafetyMode::automatic(), 1000},
        {"automatic, raised to 50", 20, QuerySafetyMode::automatic(), 50},
        {"automatic, negative", -5, QuerySafetyMode::automatic(), 50},
        {"automatic, as set", 300, QuerySafetyMode::automatic(), 300},
        {"automatic, lowered", 250000, QuerySafetyMode::automatic(), 100000},
        {"custom", 20, QuerySafetyMode::custom(7), 7},
        {"custom 0", std::nullopt, QuerySafetyMode::custom(0), 1},
        {"custom too large", std::nullopt, QuerySafetyMode::custom(500000), 100000},
        {"unlimited", 20, QuerySafetyMode::unlimited(), std::nullopt},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QSettings objects within one process see each other's changes at once, so the model
        // picks up the new value without being rebuilt.
        QSettings settings;
        if (c.setting)
            settings.setValue(QStringLiteral("preferences.querySafetyLimit"), *c.setting);
        else
            settings.remove(QStringLiteral("preferences.querySafetyLimit"));
        model->query().setSelectedTabSafetyMode(c.mode);

        // Checks the rewritten text by itself first. The limit has to go in front of the closing
        // semicolon; after it, LIMIT would start a new, invalid statement.
        const LimitedStatement limited = model->query().applySafetyLimit(QStringLiteral("SELECT a FROM t;"));
        EXPECT_EQ(limited.appliedLimit, c.limit);
        EXPECT_EQ(limited.sql, c.limit ? QStringLiteral("SELECT a FROM t LIMIT %1;").arg(*c.limit)
                                       : QStringLiteral("SELECT a FROM t;"));

        run(QStringLiteral("SELECT a FROM t"));
        ASSERT_TRUE(shownResult());
        EXPECT_EQ(shownResult()->autoAppliedLimit, c.limit);
        // The table has 20 rows, so most limits cut nothing off. Custom 7 gives 7 rows and custom
        // 0 gives 1, while the others return the full 20.
        EXPECT_EQ(shownResult()->rows.size(), std::min(20, c.limit.value_or(20)));
    }
}

TEST_F(RunQueryTest, ChangesAndLimitedSelectsAreNotLimited)
{
    connect();
    // A limit of 3 is below the 5 in the first query and the 20 rows of the UPDATE, so applying it
    // to either would show in the counts.
    model->query().setSelectedTabSafetyMode(QuerySafetyMode::custom(3));
    run(QStringLiteral("SELECT a FROM t LIMIT 5"));
    EXPECT_EQ(shownResult()->rows.size(), 5);
    EXPECT_EQ(shownResult()->autoAppliedLimit, std::nullopt);
    run(QStringLiteral("UPDATE t SET b = 1"));
    ASSERT_FALSE(shownResult()->error);
    EXPECT_EQ(shownResult()->autoAppliedLimit, std::nullopt);
    EXPECT_EQ(shownResult()->affectedRows, 20);
    // A trailing comment cannot swallow the limit.
    run(QStringLiteral("SELECT a FROM t -- all of them"));
    EXPECT_EQ(shownResult()->rows.size(), 3);
    EXPECT_EQ(shownResult()->autoAppliedLimit, 3);
}

TEST_F(RunQueryTest, RunWithoutLimitRestoresOnlyAnAutomaticMode)
{
    connect();
    await(model->query().runQueryWithoutLimit(QStringLiteral("SELECT a FROM t")).future());
    EXPECT_EQ(shownResult()->rows.size(), 20);
    // Twenty rows would also fit under the default limit of 1000, so the row count alone proves
    // little. The missing applied limit shows that none was added.
    EXPECT_EQ(shownResult()->autoAppliedLimit, std::nullopt);
    EXPECT_EQ(model->query().queryTabs().first().safetyMode, QuerySafetyMode::automatic());

    model->query().setSelectedTabSafetyMode(QuerySafetyMode::custom(4));
    await(model->query().runQueryWithoutLimit(QStringLiteral("SELECT a FROM t")).future());
    EXPECT_EQ(shownResult()->rows.size(), 20);
    // The custom limit of 4 is not put back: the tab stays unlimited after the run, unlike the
    // automatic tab above.
    EXPECT_EQ(model->query().queryTabs().first().safetyMode, QuerySafetyMode::unlimited());
}

TEST_F(RunQueryTest, RecordsHistoryNewestFirstOncePerTextAndSchema)
{
    connect();
    run(QStringLiteral("SELECT 1"));
    run(QStringLiteral("  SELECT 2  "));
    run(QStringLiteral("SELECT 1"));
    // The third run repeats the first in the same schema, so its entry moves to the front instead
    // of being added. "  SELECT 2  " is stored trimmed.
    ASSERT_EQ(model->query().queryHistory().size(), 2);
    EXPECT_EQ(model->query().queryHistory().at(0).sql, QStringLiteral("SELECT 1"));
    EXPECT_EQ(model->query().queryHistory().at(0).database, QStringLiteral("main"));
    EXPECT_EQ(model->query().queryHistory().at(1).sql, QStringLiteral("SELECT 2"));

    // Another schema is another entry; an empty schema is no schema.
    model->query().recordHistory(QStringLiteral("SELECT 1"), QStringLiteral("aux"));
    model->query().recordHistory(QStringLiteral("SELECT 1"), QString());
    model->query().recordHistory(QStringLiteral(" SELECT 1\n"), std::nullopt);
    model->query().recordHistory(QStringLiteral("  "), std::nullopt);
    // Two entries were there. "aux" adds one and the empty schema another, stored as no schema.
    // The padded text with no schema then matches that last entry, and the blank text is dropped:
    // 2 + 1 + 1 = 4.
    ASSERT_EQ(model->query().queryHistory().size(), 4);
    EXPECT_EQ(model->query().queryHistory().at(0).database, std::nullopt);
    EXPECT_EQ(model->query().queryHistory().at(1).database, QStringLiteral("aux"));
    EXPECT_EQ(model->query().queryHistory().at(2).database, QStringLiteral("main"));

    // Saved through the shared store, which every workspace tab reads.
    EXPECT_EQ(store.loadQueryHistory(), model->query().queryHistory());
}

TEST_F(RunQueryTest, HistoryKeepsTheNewestHundred)
{
    // One more than the list holds. The oldest entry, SELECT 1, falls out, which leaves SELECT 101
    // down to SELECT 2.
    for (int i = 1; i <= 101; ++i)
        model->query().recordHistory(QStringLiteral("SELECT %1").arg(i), QStringLiteral("main"));
    const QList<QueryHistoryEntry> history = model->query().queryHistory();
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.first().sql, QStringLiteral("SELECT 101"));
    EXPECT_EQ(history.last().sql, QStringLiteral("SELECT 2"));
    EXPECT_EQ(store.loadQueryHistory().size(), 100);
}

TEST_F(RunQueryTest, HistoryKeepsWhatOtherWorkspaceTabsRecorded)
{
    AppViewModel other(&store);
    model->query().recordHistory(QStringLiteral("SELECT 'mine'"), std::nullopt);
    other.query().recordHistory(QStringLiteral("SELECT 'theirs'"), std::nullopt);
    // The first model must build on what the store holds now. Saving from the list it had after
    // its own first entry would erase the other model's.
    model->query().recordHistory(QStringLiteral("SELECT 'mine again'"), std::nullopt);
    const QList<QueryHistoryEntry> stored = store.loadQueryHistory();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(1).sql, QStringLiteral("SELECT 'theirs'"));
    // The other model sees the third entry too, although it was recorded through the first one.
    EXPECT_EQ(other.query().queryHistory(), stored);
}

TEST_F(RunQueryTest, ResultGoesToTheTabTheRunStartedIn)
{
    connect();
    const QUuid started = model->query().queryTabs().first().id;
    // The blocker has to be submitted before the run, so that the run's own work queues up behind
    // it and cannot finish before the tab is switched.
    QFuture<void> held = holdWorker();
    QFuture<void> running = model->query().runQuery(QStringLiteral("SELECT a FROM t WHERE a = 4")).future();
    EXPECT_TRUE(model->isRunningQuery());

    model->query().addQueryTab(); // the user moves on to a new tab mid-run
    const QUuid switchedTo = *model->query().selectedQueryTabID();
    gate.set_value();
    awaitFinished(held);
    awaitFinished(running);

    // Looked up by the id saved at the start, since the selected tab is now a different one.
    ASSERT_TRUE(model->query().queryTab(started)->result);
    EXPECT_EQ(model->query().queryTab(started)->result->rows, (QList<QStringList>{{"4"}}));
    EXPECT_FALSE(model->query().queryTab(switchedTo)->result);
    EXPECT_EQ(*model->query().selectedQueryTabID(), switchedTo);
    EXPECT_FALSE(model->isRunningQuery());
}

TEST_F(RunQueryTest, RunWithoutLimitRestoresTheTabItRanIn)
{
    connect();
    const QUuid started = model->query().queryTabs().first().id;
    QFuture<void> held = holdWorker();
    QFuture<void> running = model->query().runQueryWithoutLimit(QStringLiteral("SELECT a FROM t")).future();

    model->query().addQueryTab();
    const QUuid switchedTo = *model->query().selectedQueryTabID();
    // Gives the new tab a mode of its own. A restore aimed at the selected tab, and not at the one
    // the run began in, would replace this custom 5 with automatic.
    model->query().setSelectedTabSafetyMode(QuerySafetyMode::custom(5));
    gate.set_value();
    awaitFinished(held);
    awaitFinished(running);

    EXPECT_EQ(model->query().queryTab(started)->result->rows.size(), 20);
    EXPECT_EQ(model->query().queryTab(started)->safetyMode, QuerySafetyMode::automatic());
    EXPECT_EQ(model->query().queryTab(switchedTo)->safetyMode, QuerySafetyMode::custom(5));
}

TEST_F(RunQueryTest, ARunOvertakenByANewConnectionPublishesNothing)
{
    connect();
    model->setStatusMessage(QStringLiteral("Opened other.sqlite"));
    QFuture<void> held = holdWorker();
    QFuture<void> running = model->query().runQuery(QStringLiteral("UPDATE t SET b = 5")).future();
    EXPECT_TRUE(model->isLoading());

    model->replaceConnection();
    // Set a second time because starting the run may have replaced the text with its own progress
    // message. From here on, a change of status can come just from the overtaken run.
    model->setStatusMessage(QStringLiteral("Opened other.sqlite"));
    gate.set_value();
    awaitFinished(held);
    awaitFinished(running);

    EXPECT_EQ(model->statusMessage(), QStringLiteral("Opened other.sqlite"));
    EXPECT_FALSE(shownResult());
    EXPECT_TRUE(model->query().queryHistory().isEmpty());
    // The run gives up before its first step on the file, so there is neither a backup nor an
    // update.
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM t WHERE b = 5")), QStringLiteral("0"));
    // Publishing nothing still includes ending the busy state. Otherwise the new connection would
    // look as if it were loading.
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isRunningQuery());
}

} // namespace
