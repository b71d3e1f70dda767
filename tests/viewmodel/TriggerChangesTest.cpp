/*
 * Runs trigger creation, replacement and dropping through the view model on a real SQLite file,
 * then compares the stored triggers, the error text, the status line and the backups. A separate
 * table test covers the check that a definition is one CREATE TRIGGER statement. The fixture
 * prepares a file with two triggers but leaves connecting to each test, so that some can run
 * unconnected, read-only or without a backup. The expectations follow the order of a change: a
 * refused definition leaves no backup, while an SQL failure after the backup keeps it. Cases
 * common to the three operations loop over one shared list.
 */
#include "ConnectedViewModelFixture.h"
#include "sql/TriggerDefinition.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ViewModelTesting;

const QString oneTriggerOnly = QStringLiteral("A trigger definition must be exactly one CREATE TRIGGER statement.");

// The detail field holds the trigger's table, the same form in which loadTriggers reports it.
DatabaseObjectInfo triggerNamed(const QString &name)
{
    DatabaseObjectInfo info;
    info.name = name;
    info.detail = QStringLiteral("items");
    return info;
}

// Both arguments go into the SQL as they are: an unusual name must bring its own quoting, and the
// message may not contain a single quote. The text ends in a semicolon, so more statements can be
// appended to it.
QString insertTrigger(const QString &name, const QString &message)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON items BEGIN INSERT INTO log VALUES ('%2'); END;")
        .arg(name, message);
}

TEST(TriggerDefinitionCheck, AcceptsExactlyOneCreateTrigger)
{
    // The body has a semicolon inside a string and another inside BEGIN and END, so a check that
    // merely split the text at semicolons would miscount.
    const QString body = QStringLiteral(" AFTER INSERT ON items BEGIN SELECT ';'; END");
    // The check is about the number and kind of statements, not about valid syntax. That is why a
    // body without END is accepted here, while a trailing comment or stray semicolon does not
    // count as a second statement.
    struct Case {
        const char *label;
        QString sql;
        bool accepted;
    } cases[] = {
        {"plain", "CREATE TRIGGER t" + body + ";", true},
        {"no final semicolon, lower case", "create trigger t" + body, true},
        {"comments around it", "-- audit\n/* v2 */ CREATE TRIGGER t" + body + "; -- done", true},
        {"temporary, if not exists", "CREATE TEMPORARY TRIGGER IF NOT EXISTS t" + body + ";", true},
        {"temp with a schema name", "CREATE TEMP TRIGGER temp.t" + body + ";", true},
        {"a stray semicolon after it", "CREATE TRIGGER t" + body + ";;", true},
        {"unfinished body still one statement", "CREATE TRIGGER t AFTER INSERT ON items BEGIN SELECT 1;", true},
        {"empty", "", false},
        {"blank", " \n\t ", false},
        {"only a comment", "-- CREATE TRIGGER t" + body, false},
        {"a select", "SELECT 1", false},
        {"another create", "CREATE TABLE t(a)", false},
        {"a view named trigger", "CREATE VIEW [trigger] AS SELECT 1", false},
        {"a drop", "DROP TRIGGER t", false},
        {"trigger then a drop", "CREATE TRIGGER t" + body + "; DROP TABLE items;", false},
        {"a drop then the trigger", "DROP TABLE items; CREATE TRIGGER t" + body + ";", false},
        {"two triggers", "CREATE TRIGGER a" + body + "; CREATE TRIGGER b" + body + ";", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TriggerDefinition::isSingleCreateTrigger(c.sql), c.accepted);
    }
}

// Holds a file with the tables items and log, a trigger trg_ins that logs 'old' on insert, and a
// second trigger whose name contains a backtick, so that names needing quotes are covered too.
class TriggerChangesTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("shop.sqlite"), QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                                            "CREATE TABLE log(msg TEXT);"
                                                            "INSERT INTO items VALUES (1, 'a');")
                                                 + insertTrigger(QStringLiteral("trg_ins"), QStringLiteral("old"))
                                                 + QStringLiteral("CREATE TRIGGER [odd`trg] AFTER DELETE ON items BEGIN "
                                                                  "INSERT INTO log VALUES ('del'); END;"));
    }

    // Taking the task by reference works for temporaries as well: they live until the full
    // expression ends, which is after the wait.
    ChangeOutcome run(const Task<ChangeOutcome> &task) { return await(task.future()); }

    Rows triggers() const
    {
        // The stored SQL is read along with the name, so comparing two results also reveals a
        // changed body. Sorting puts odd`trg before trg_ins, the order the expected lists use.
        return rows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
    }
    // What an insert into items writes to the log: tells which trigger definition is live.
    Rows logAfterInsert()
    {
        // The log is emptied first, so what comes back was written by this one insert. Each call
        // also leaves another 'probe' row in items.
        SqliteFile::run(file, QStringLiteral("DELETE FROM log; INSERT INTO items(name) VALUES ('probe');"));
        return rows(QStringLiteral("SELECT msg FROM log"));
    }
    void removeBackups() const
    {
        // Loops call this between cases because the failure check below wants exactly one backup
        // in the folder.
        for (const QString &made : backups())
            QFile::remove(QDir(folder()).filePath(made));
    }
    // A change refused after its backup: the backup stays and the status names it.
    void expectFailedKeepingTheBackup(const QString &status) const
    {
        const QStringList made = backups();
        // Stops this helper before first() is called on an empty list. It does not stop the
        // calling test, which goes on with its next check.
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(model->statusMessage(), status + QStringLiteral(" \u2014 backup: ") + made.first());
    }
};

TEST_F(TriggerChangesTest, DropsTheNamedTrigger)
{
    connect();
    for (const QString &name : {QStringLiteral("trg_ins"), QStringLiteral("odd`trg")}) {
        SCOPED_TRACE(name.toStdString());
        removeBackups();
        run(model->structure().dropTrigger(triggerNamed(name), QStringLiteral("main")));
        expectSuccessWithBackup(QStringLiteral("drop-trigger"), QStringLiteral("Dropped trigger ") + name);
        EXPECT_TRUE(rows(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = '%1'").arg(name)).isEmpty());
    }
}

TEST_F(TriggerChangesTest, ADropTheDatabaseRefusesKeepsTheBackup)
{
    connect();
    const Rows before = triggers();
    // The backup comes before SQLite finds out that the name is unknown, so one is left behind
    // even though nothing was dropped. The error names main.nope because the drop is qualified
    // with the schema.
    run(model->structure().dropTrigger(triggerNamed(QStringLiteral("nope")), QStringLiteral("main")));
    EXPECT_EQ(error(), QStringLiteral("no such trigger: main.nope"));
    EXPECT_FALSE(model->isLoading());
    expectFailedKeepingTheBackup(QStringLiteral("Drop failed"));
    EXPECT_EQ(triggers(), before);
}

TEST_F(TriggerChangesTest, ReplacesTheTriggerAndNamesTheOneCreated)
{
    // The trigger to replace is always trg_ins, but the status has to use the name in the new
    // definition, which differs in the second case.
    struct Case {
        const char *label;
        QString definition;
        QString status;
        QStringList names; // the triggers afterwards
    } cases[] = {
        {"same name", insertTrigger("trg_ins", "new"), "Updated trigger trg_ins", {"odd`trg", "trg_ins"}},
        {"renamed in the editor", "-- renamed\n" + insertTrigger("trg_renamed", "new"), "Updated trigger trg_renamed",
         {"odd`trg", "trg_renamed"}},
    };
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Restores the starting point, as an earlier round may have changed trg_ins or replaced it
        // by trg_renamed. Either name can be absent, hence IF EXISTS on both.
        SqliteFile::run(file, QStringLiteral("DROP TRIGGER IF EXISTS trg_renamed; DROP TRIGGER IF EXISTS trg_ins;")
                                  + insertTrigger(QStringLiteral("trg_ins"), QStringLiteral("old")));
        run(model->structure().replaceTrigger(triggerNamed(QStringLiteral("trg_ins")), c.definition, QStringLiteral("main")));
        expectSuccessWithBackup(QStringLiteral("update-trigger"), c.status);
        QStringList names;
        for (const QStringList &row : triggers())
            names.append(row.first());
        EXPECT_EQ(names, c.names);
        // A single 'new' row shows that the replacement fires and the old trigger does not; were
        // both live, the log would hold two rows.
        EXPECT_EQ(logAfterInsert(), Rows{{"new"}});
        removeBackups();
    }
}

TEST_F(TriggerChangesTest, AReplacementThatFailsLeavesTheOldTrigger)
{
    connect();
    const Rows before = triggers();
    // A replacement with the same name can be created only once the old trigger is dropped, so a
    // definition that fails must bring the old one back. In the last case SQLite reports no error
    // at all, since IF NOT EXISTS skips a name already taken; the missing creation has to be
    // noticed separately.
    struct Case {
        const char *label;
        QString definition;
        QString error; // empty: any text
    } cases[] = {
        {"syntax error", "CREATE TRIGGER trg_ins AFTER INSERT ON items BEGIN INSRT INTO log VALUES (1); END;", ""},
        {"missing table", "CREATE TRIGGER trg_ins AFTER INSERT ON nope BEGIN SELECT 1; END;",
         "no such table: main.nope"},
        {"name of another trigger", "CREATE TRIGGER [odd`trg] AFTER INSERT ON items BEGIN SELECT 1; END;",
         "trigger [odd`trg] already exists"},
        {"creates nothing", "CREATE TRIGGER IF NOT EXISTS [odd`trg] AFTER INSERT ON items BEGIN SELECT 1; END;",
         "The definition did not create a trigger."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        removeBackups();
        run(model->structure().replaceTrigger(triggerNamed(QStringLiteral("trg_ins")), c.definition, QStringLiteral("main")));
        // The wording of a syntax error is left to SQLite, so the test asks just for some text.
        if (c.error.isEmpty()) {
            EXPECT_FALSE(error().isEmpty());
        } else {
            EXPECT_EQ(error(), c.error);
        }
        EXPECT_FALSE(model->isLoading());
        expectFailedKeepingTheBackup(QStringLiteral("Update failed"));
        EXPECT_EQ(triggers(), before);
        // Fires the trigger as well as comparing its text, to show that the old one still works
        // after the failed change.
        EXPECT_EQ(logAfterInsert(), Rows{{"old"}});
    }
    // The connection is left outside any transaction: another change commits at once.
    run(model->structure().dropTrigger(triggerNamed(QStringLiteral("odd`trg")), QStringLiteral("main")));
    // The last failing case left an error behind, so an empty one also shows that a successful
    // change clears it.
    EXPECT_EQ(error(), QString());
    // Two triggers existed and one was dropped, which leaves trg_ins.
    EXPECT_EQ(triggers().size(), 1);
}

TEST_F(TriggerChangesTest, AReplacementWhoseOldTriggerIsGoneRunsNothing)
{
    connect();
    const Rows before = triggers();
    // A replacement must not turn into a plain create: with nothing to replace, the trigger fresh
    // may not appear in the file.
    run(model->structure().replaceTrigger(triggerNamed(QStringLiteral("nope")), insertTrigger("fresh", "new"), QStringLiteral("main")));
    EXPECT_EQ(error(), QStringLiteral("no such trigger: main.nope"));
    expectFailedKeepingTheBackup(QStringLiteral("Update failed"));
    EXPECT_EQ(triggers(), before);
}

TEST_F(TriggerChangesTest, CreatesTheTriggerTheDefinitionNames)
{
    connect();
    // The editor's name is not the definition's: the status tells what really exists now.
    run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("typed_name"),
                             insertTrigger(QStringLiteral("trg_real"), QStringLiteral("real"))));
    expectSuccessWithBackup(QStringLiteral("create-trigger"), QStringLiteral("Created trigger trg_real"));
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'trg_real'")), Rows{{"trg_real"}});

    // A TEMP trigger lives in another schema of the same connection.
    removeBackups();
    run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("tt"),
                             QStringLiteral("CREATE TEMP TRIGGER tt AFTER INSERT ON items BEGIN SELECT 1; END;")));
    expectSuccessWithBackup(QStringLiteral("create-trigger"), QStringLiteral("Created trigger tt"));
    // The query goes through the model's own service because SQLite shows the temp schema only to
    // the connection that created it. Reading the file from another connection would not find tt.
    const QueryResult temp = await(serviceOf(*model).executeQuery(QStringLiteral("SELECT name FROM temp.sqlite_master")));
    EXPECT_EQ(temp.rows, Rows{{"tt"}});
}

TEST_F(TriggerChangesTest, ACreateTheDatabaseRefusesAddsNothing)
{
    connect();
    const Rows before = triggers();
    // In the second case trg_ins exists before and after the call, so finding the name afterwards
    // is no proof of a creation, and the change has to count as failed.
    struct Case {
        const char *label;
        QString definition;
        QString error;
    } cases[] = {
        {"existing name", insertTrigger("trg_ins", "x"), "trigger trg_ins already exists"},
        {"if not exists over an existing one",
         "CREATE TRIGGER IF NOT EXISTS trg_ins AFTER INSERT ON items BEGIN SELECT 1; END;",
         "The definition did not create a trigger."},
        {"missing table", "CREATE TRIGGER t2 AFTER INSERT ON nope BEGIN SELECT 1; END;", "no such table: main.nope"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        removeBackups();
        run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("t2"), c.definition));
        EXPECT_EQ(error(), c.error);
        expectFailedKeepingTheBackup(QStringLiteral("Create failed"));
        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(triggers(), before);
    }
}

TEST_F(TriggerChangesTest, DefinitionsThatAreNotOneTriggerAreRefusedBeforeAnyBackup)
{
    connect();
    const Rows before = triggers();
    // The last entry starts with a complete valid trigger and then drops a table, so looking at
    // the first statement alone would let the DROP through.
    const QString definitions[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("DROP TABLE items"),
        insertTrigger(QStringLiteral("t2"), QStringLiteral("x")) + QStringLiteral(" DROP TABLE log;"),
    };
    for (const QString &definition : definitions) {
        SCOPED_TRACE(definition.toStdString());
        // Sets a known text first, so that the status checked below must come from this call and
        // not from the previous definition.
        model->setStatusMessage(QStringLiteral("before"));
        run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("t2"), definition));
        EXPECT_EQ(error(), oneTriggerOnly);
        // The status ends without a backup name, unlike failures that happen once the SQL runs.
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Create failed"));
        run(model->structure().replaceTrigger(triggerNamed(QStringLiteral("trg_ins")), definition, QStringLiteral("main")));
        EXPECT_EQ(error(), oneTriggerOnly);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Update failed"));
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(triggers(), before);
    // Both tables must still be there, which shows that neither DROP TABLE from the list was run.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('items', 'log')")),
              Rows{{"2"}});
}

// The three operations, for the cases every one of them goes through the same way.
struct TriggerOperation {
    const char *label;
    // Gets the model as a parameter, so the list needs no fixture. It returns the running task and
    // not its outcome, which lets a test act between the start and the end of a change.
    std::function<Task<ChangeOutcome>(AppViewModel &)> run;
    // Completes the message "Could not create backup before ...", for example with "dropping
    // trigger".
    QString verbPhrase;
    // Starts the status line, so "Drop" becomes "Drop failed" or "Drop skipped".
    QString statusWord;
};

// The order matters when the operations run in turn on one file: replace and drop both need
// trg_ins, so drop comes last. Create adds t2 and can succeed just once per file.
QList<TriggerOperation> triggerOperations()
{
    return {
        {"replace",
         [](AppViewModel &m) { return m.structure().replaceTrigger(triggerNamed("trg_ins"), insertTrigger("trg_ins", "new"), "main"); },
         "updating trigger", "Update"},
        {"create",
         [](AppViewModel &m) {
             return m.structure().createTrigger(DatabaseObjectInfo::Kind::trigger, "t2", insertTrigger("t2", "new"));
         },
         "creating trigger", "Create"},
        {"drop", [](AppViewModel &m) { return m.structure().dropTrigger(triggerNamed("trg_ins"), "main"); }, "dropping trigger", "Drop"},
    };
}

TEST_F(TriggerChangesTest, ReadOnlyFilesGetNoBackupAndNoChange)
{
    connect(/*readOnly=*/true);
    const Rows before = triggers();
    for (const TriggerOperation &operation : triggerOperations()) {
        SCOPED_TRACE(operation.label);
        run(operation.run(*model));
        EXPECT_EQ(error(), DatabaseService::readOnlyWriteMessage);
        // No backup name follows the word failed, as a read-only file is refused before the backup
        // step.
        EXPECT_EQ(model->statusMessage(), operation.statusWord + QStringLiteral(" failed"));
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(triggers(), before);
}

TEST_F(TriggerChangesTest, AFailedBackupLeavesTheTriggersAlone)
{
    // The file name passed for the backup is 250 + 7 = 257 characters long, above the limit of 255
    // that common file systems set, so the backup cannot be written.
    connect(false, QDir(folder()).filePath(QString(250, QLatin1Char('s')) + QStringLiteral(".sqlite")));
    const Rows before = triggers();
    for (const TriggerOperation &operation : triggerOperations()) {
        SCOPED_TRACE(operation.label);
        run(operation.run(*model));
        const QString prefix = QStringLiteral("Could not create backup before ") + operation.verbPhrase
            + QStringLiteral(": ");
        EXPECT_TRUE(error().startsWith(prefix)) << error().toStdString();
        // Something must follow the prefix, so that the user also learns the reason.
        EXPECT_GT(error().size(), prefix.size());
        // Says skipped and not failed, because the change is not attempted without its backup.
        EXPECT_EQ(model->statusMessage(), operation.statusWord + QStringLiteral(" skipped"));
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_EQ(triggers(), before);
}

TEST_F(TriggerChangesTest, WithoutAConnectionEveryOperationFails)
{
    // There is no call to connect in this test, so the operations meet a model that has no
    // session.
    for (const TriggerOperation &operation : triggerOperations()) {
        SCOPED_TRACE(operation.label);
        run(operation.run(*model));
        EXPECT_EQ(error(), QStringLiteral("Not connected to a SQLite database."));
        EXPECT_EQ(model->statusMessage(), operation.statusWord + QStringLiteral(" failed"));
        EXPECT_FALSE(model->isLoading());
    }
}

TEST_F(TriggerChangesTest, WithoutABackupTheStatusEndsWithTheName)
{
    // An empty path turns the backup off. The changes still go ahead, and the status carries no
    // backup suffix.
    connect(false, QString());
    run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("t2"),
                             insertTrigger(QStringLiteral("t2"), QStringLiteral("x"))));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Created trigger t2"));
    run(model->structure().dropTrigger(triggerNamed(QStringLiteral("odd`trg")), QStringLiteral("main")));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Dropped trigger odd`trg"));
    EXPECT_EQ(error(), QString());
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(TriggerChangesTest, NothingShownIsReloaded)
{
    connect();
    const SidebarItem items{QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table};
    await(WorkspaceTestAccess::loadObjects(*model, QStringLiteral("main")).future());
    await(model->selectItem(items).future());
    await(model->structure().loadTableStructure(items).future());
    // Adds a row and a table behind the model's back. A reload by one of the operations would
    // bring them into view and so break the comparisons below.
    SqliteFile::run(file, QStringLiteral("INSERT INTO items(name) VALUES ('unseen'); CREATE TABLE later(x);"));
    // These snapshots come from what the model already holds, so they lack the new row and table
    // although the file has them by now.
    const auto page = shownPage(model->content().tableData());
    const QStringList structure = fields(model->structure().tableStructure());
    const auto tables = model->tablesForDatabase();

    for (const TriggerOperation &operation : triggerOperations()) {
        SCOPED_TRACE(operation.label);
        run(operation.run(*model));
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(shownPage(model->content().tableData()), page);
        EXPECT_EQ(fields(model->structure().tableStructure()), structure);
        EXPECT_EQ(model->tablesForDatabase(), tables);
    }
}

TEST_F(TriggerChangesTest, TheOutcomeNamesTheTriggerTheDefinitionCreated)
{
    connect();
    const ChangeOutcome outcome = run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("typed"),
                                                           insertTrigger(QStringLiteral("real"), QStringLiteral("x"))));
    EXPECT_TRUE(outcome.ok());
    // The value is the name found in the definition, "real", and not the "typed" name passed
    // beside it, so a caller can select the trigger that exists.
    EXPECT_EQ(outcome.value, QStringLiteral("real"));

    // Two statements fail the definition check. The outcome then carries the same text as the
    // model's error, and no name.
    const ChangeOutcome refused = run(model->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, QStringLiteral("two"),
                                                           QStringLiteral("SELECT 1; SELECT 2;")));
    EXPECT_EQ(refused.kind, ChangeOutcome::Kind::failed);
    EXPECT_EQ(refused.error, error());
    EXPECT_TRUE(refused.value.isEmpty());
}

// What the triggers sheet shows: the schema's triggers and their stored texts, or the failure's
// own text. The reads leave the workspace's error and status alone.
TEST_F(TriggerChangesTest, TriggerReadsAnswerWhatTheyFoundOrTheirOwnFailure)
{
    struct Case {
        const char *label;
        bool connected;
        QString database;
        QString error; // empty when the reads succeed
    } cases[] = {
        {"not connected", false, "main", "Not connected to a SQLite database."},
        {"main", true, "main", ""},
        {"a schema the file lacks", true, "nowhere", "no such table: nowhere.sqlite_master"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Connects at the first row that wants it and keeps that session for the next ones, so the
        // unconnected row has to stay first in the table.
        if (c.connected && model->currentConnectionConfig() == std::nullopt)
            connect();
        // Taken after connecting, so that a status set by the connection itself is not blamed on
        // the reads.
        const QString status = model->statusMessage();
        const Outcome<QList<DatabaseObjectInfo>> listing = await(model->structure().loadTriggers(c.database).future());
        const Outcome<QString> definition =
            await(model->structure().loadTriggerDefinition(triggerNamed(QStringLiteral("trg_ins")), c.database).future());
        if (c.error.isEmpty()) {
            ASSERT_TRUE(listing.ok()) << listing.error.toStdString();
            QStringList names;
            for (const DatabaseObjectInfo &trigger : listing.value)
                names.append(trigger.name + QLatin1Char('/') + trigger.detail.value_or(QString()));
            EXPECT_EQ(names, (QStringList{QStringLiteral("odd`trg/items"), QStringLiteral("trg_ins/items")}));
            // The expected text is read from the file, so the definition must come back exactly as
            // SQLite stored it.
            EXPECT_EQ(definition, Outcome<QString>::done(
                                      rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'trg_ins'"))
                                          .first()
                                          .first()));
        } else {
            EXPECT_EQ(listing, Outcome<QList<DatabaseObjectInfo>>::failed(c.error));
            EXPECT_EQ(definition, Outcome<QString>::failed(c.error));
        }
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(model->statusMessage(), status);
    }
    // A trigger dropped since the list was read has no text, and that is no failure.
    EXPECT_EQ(await(model->structure().loadTriggerDefinition(triggerNamed(QStringLiteral("gone")), QStringLiteral("main")).future()),
              Outcome<QString>::done(QString()));
}

// Nothing may reach a file other than the one the change was made for.
TEST_F(TriggerChangesTest, AChangeOutlivedByItsFileIsDroppedAndSaysSo)
{
    // Read once, before the first connection, and compared after the last round: none of the three
    // changes may have reached the file.
    const Rows before = triggers();
    for (const TriggerOperation &operation : triggerOperations()) {
        SCOPED_TRACE(operation.label);
        // Each round ends disconnected, so the next one needs a new session.
        connect();
        // The gate is released only after the disconnect was requested, so the change is still
        // pending when its session starts to close. Without it the change could finish first and
        // the case would not be tested.
        WorkerGate gate(serviceOf(*model));
        Task<ChangeOutcome> change = operation.run(*model);
        Task<> closing = model->disconnect();
        gate.release();
        const ChangeOutcome outcome = run(change);
        await(closing.future());
        // A closed session is an outcome of its own, distinct from failed: the model shows no
        // error and no failed status for it.
        EXPECT_EQ(outcome.kind, ChangeOutcome::Kind::sessionClosed);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_NE(model->statusMessage(), operation.statusWord + QStringLiteral(" failed"));
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_EQ(triggers(), before);
}

} // namespace
