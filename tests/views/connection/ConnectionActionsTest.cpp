/*
 * Drives the connection screen through its buttons and fields and checks what testing, saving,
 * opening and creating a database leave behind. A test reports its outcome on the screen without
 * connecting the tab or saving a record, while opening and creating also save, select and connect.
 * The work runs asynchronously, so tests await the returned future or poll until a flag changes
 * before they look at results. Remote cases use either a real SSH server or a fake ssh program
 * that hangs, which makes time limits and process clean-up observable.
 */
#include "ConnectionViewFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "support/FakeSsh.h"
#include "support/SqliteFile.h"
#include "support/SshServerSuite.h"

#include <QCheckBox>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QPushButton>

namespace {

// Successful outcomes start with this mark and failed ones with the cross, so the expected lines
// below are built from the two.
const QString check = QStringLiteral("\u2713 ");
const QString cross = QStringLiteral("\u2717 ");

// Whether any process still runs with `text` in its command line.
bool processMentions(const QString &text)
{
    // Arguments in /proc/<pid>/cmdline are separated by zero bytes, so the text has to lie within
    // a single argument to be found.
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // /proc also holds folders that are not processes; only names that are numbers are process
        // ids.
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        // A process can end between the listing and this open, in which case the open fails and
        // the entry is passed over.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            return true;
    }
    return false;
}

class ConnectionActionsTest : public ConnectionViewTest {
protected:
    // Starts a test with the form as it stands and returns once it has finished, so testResult()
    // can be read straight afterwards.
    void testForm()
    {
        await(screen().testConnection().future());
        EXPECT_FALSE(screen().isTestingConnection());
    }

    // Switches the form to a remote location and then fills its fields. An empty `identity` leaves
    // the identity field blank.
    void fillRemote(const QString &host, int port, const QString &user, const QString &identity, const QString &file)
    {
        button("remoteLocationButton")->click();
        field("hostField")->setText(host);
        field("portField")->setText(QString::number(port));
        field("userField")->setText(user);
        field("identityField")->setText(identity);
        field("remotePathField")->setText(file);
    }

    // Hidden files are listed too, so a leftover temporary file or journal would show up under any
    // name.
    QStringList folderEntries() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(ConnectionActionsTest, LocalTestShowsTheOutcomeAndLeavesTheTabAlone)
{
    const QString existing = path("shop.db");
    SqliteFile::run(existing, "CREATE TABLE t(x);");
    // Here the parent folder is missing and not just the file, which a read-write test does not
    // create.
    const QString missingFolder = path("nowhere") + "/x.db";
    struct Case {
        QString label;
        QString file;
        bool readOnly;
        QString expected;     // the whole line, or its start when `prefixOnly`
        bool prefixOnly;
        bool fileAfterwards;
    };
    const Case cases[] = {
        {"existing file", existing, false, check + "SQLite file opened", false, true},
        {"existing file read-only", existing, true, check + "SQLite file opened", false, true},
        {"missing file is created", path("new.db"), false, check + "SQLite file opened", false, true},
        {"missing file read-only", path("absent.db"), true, cross + "Connection failed: ", true, false},
        {"missing folder", missingFolder, false,
         cross + "Connection failed: The folder does not exist: " + path("nowhere"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // The screen is shared by all cases, so each starts from a blank form.
        screen().resetToNewConnection();
        field("pathField")->setText(c.file);
        // A click toggles the box, so it is clicked only when its state differs from the one
        // wanted.
        if (find<QCheckBox>("readOnlyCheckBox")->isChecked() != c.readOnly)
            find<QCheckBox>("readOnlyCheckBox")->click();
        // Taken before the test runs, to show later that a read-only test did not write to the
        // file.
        const QDateTime modified = QFileInfo(c.file).lastModified();
        testForm();
        ASSERT_TRUE(screen().testResult());
        if (c.prefixOnly)
            EXPECT_TRUE(screen().testResult()->startsWith(c.expected)) << screen().testResult()->toStdString();
        else
            EXPECT_EQ(*screen().testResult(), c.expected);
        // A read-write test creates a missing file and leaves it there, whereas a read-only one
        // must not create anything.
        EXPECT_EQ(QFileInfo::exists(c.file), c.fileAfterwards);
        if (c.readOnly && c.fileAfterwards) {
            EXPECT_EQ(QFileInfo(c.file).lastModified(), modified);
        }
        EXPECT_TRUE(find("outcomeRow")->isVisible());
        EXPECT_FALSE(vm->isConnected());
        EXPECT_TRUE(vm->connections().savedConnections().isEmpty());
    }
}

// Only truly empty values are filled in: an empty name becomes the file's name, "report.db", and
// an empty database becomes "main". Three spaces as a name are kept as they are, because nothing
// is trimmed.
TEST_F(ConnectionActionsTest, SavingNamesAndNormalisesTheRecord)
{
    struct Case {
        const char *name;
        const char *database;
        const char *storedName;
        const char *storedDatabase;
    };
    const Case cases[] = {
        {"", "", "report.db", "main"},
        {"   ", " ", "   ", " "},
        {"Kept", "aux", "Kept", "aux"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.storedName);
        screen().resetToNewConnection();
        // Taken right after the reset, so it has the new form's id, and selecting it later keeps
        // that id.
        SavedConnection draft = screen().draft();
        field("nameField")->setText(c.name);
        field("pathField")->setText("/tmp/x/report.db");
        // The schema has no field of its own; it comes with the selected record.
        draft.name = c.name;
        draft.filePath = "/tmp/x/report.db";
        draft.database = c.database;
        screen().selectConnection(draft);
        const SavedConnection stored = screen().saveDraft();
        EXPECT_EQ(stored.name, c.storedName);
        EXPECT_EQ(stored.database, c.storedDatabase);
        EXPECT_EQ(vm->connections().savedConnections().last(), stored);
        EXPECT_EQ(screen().selectedSaved(), stored);
        EXPECT_TRUE(list().connectionRow(stored.id)->isSelected());
    }
    // Saving again adds nothing.
    const int count = int(vm->connections().savedConnections().size());
    button("saveButton")->click();
    EXPECT_EQ(vm->connections().savedConnections().size(), count);
}

TEST_F(ConnectionActionsTest, OpenSavesSelectsAndConnects)
{
    const QString file = path("open.db");
    SqliteFile::run(file, "CREATE TABLE items(x);");
    field("pathField")->setText(file);
    button("openButton")->click();
    // The record is saved and selected during the click itself; only the connection comes later.
    ASSERT_EQ(vm->connections().savedConnections().size(), 1);
    EXPECT_EQ(screen().selectedSaved(), vm->connections().savedConnections().first());
    // Both conditions are needed, as the table list is complete only when loading has ended too.
    waitUntil([&] { return vm->isConnected() && !vm->isLoading(); });
    EXPECT_EQ(vm->tablesForDatabase().value("main"), QStringList{"items"});
}

// Saving comes before connecting, so a failed open still leaves the record in place, ready to be
// corrected and tried again.
TEST_F(ConnectionActionsTest, AFailedOpenKeepsTheRecordAndShowsTheError)
{
    field("pathField")->setText(path("missing") + "/x.db");
    button("openButton")->click();
    waitUntil([&] { return !vm->isLoading(); });
    // The error dialog is waited for separately, since loading can end before the question is put.
    waitUntil([&] { return !prompter.questions.isEmpty(); });
    EXPECT_EQ(prompter.questions.last().title, "Error");
    EXPECT_EQ(prompter.questions.last().message, "Connection failed: The folder does not exist: " + path("missing"));
    EXPECT_EQ(vm->connections().savedConnections().size(), 1);
    EXPECT_EQ(screen().selectedSaved(), vm->connections().savedConnections().first());
    EXPECT_FALSE(vm->isConnected());
}

// ---- Remote tests and time limits ----

class RemoteConnectionActionsTest : public SshServerSuite<ConnectionActionsTest> {};

TEST_F(RemoteConnectionActionsTest, RemoteTestOpensAndClosesWithoutConnectingTheTab)
{
    const QString file = path("remote.sqlite");
    SqliteFile::run(file, "CREATE TABLE t(x);");
    // The server runs on this machine, so the "remote" path is simply a file in the test's own
    // folder.
    fillRemote("127.0.0.1", s_server->port(), s_server->user(), s_server->identityFile(), file);
    testForm();
    EXPECT_EQ(screen().testResult(), check + "SSH and remote SQLite file opened");
    EXPECT_FALSE(vm->isConnected());
    EXPECT_TRUE(vm->connections().savedConnections().isEmpty());

    const QString missingKey = path("no-such-key");
    // Only the key path changes, so the new outcome can come from nothing else. It also has to
    // replace the success line of the first run.
    field("identityField")->setText(missingKey);
    testForm();
    EXPECT_EQ(screen().testResult(), cross + "SSH identity file not found at " + missingKey + ".");
}

TEST_F(ConnectionActionsTest, AHangingHostEndsTheTestAtTheTimeLimitAndKillsSsh)
{
    const QString marker = path("started");
    // The fake ssh first creates the marker file and then hangs, so the marker proves that it was
    // really started.
    const QString launcher = FakeSsh::write(folder(), {FakeSsh::step("touch", marker), FakeSsh::step("hang")});
    // Must be set before the test starts, so that the session launches the fake program in place
    // of ssh.
    RemoteSQLiteSession::setLaunchOverridesForTesting({launcher, {}});
    ConnectionView::setTestTimeLimitForTesting(1);
    fillRemote("silent.example", 22, "me", "", "/srv/app.db");

    const auto running = screen().testConnection();
    // The limit's timer runs on this thread and ssh starts on the worker: holding this thread
    // until the host has started keeps a slow machine from ending the test before ssh ran.
    QDeadlineTimer started(30000);
    while (!QFile::exists(marker) && !started.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(marker));
    // These checks are made while the call is still running; the time limit cannot have fired yet
    // because this thread has not returned to its event loop.
    EXPECT_TRUE(screen().isTestingConnection());
    EXPECT_FALSE(button("testButton")->isEnabled());
    EXPECT_TRUE(find("busyIndicator")->isVisible());
    // The form's location changes while the test runs; the outcome is the started test's.
    button("localLocationButton")->click();
    await(running.future());
    // The message names the remote test's limit even though the form now shows a local location.
    EXPECT_EQ(screen().testResult(), cross + "Test file timed out after 1 seconds.");
    EXPECT_FALSE(screen().isTestingConnection());
    EXPECT_FALSE(find("busyIndicator")->isVisible());
    // The fake ssh has this path on its command line, so finding it nowhere means that the process
    // is gone.
    EXPECT_FALSE(processMentions(launcher + ".json"));
}

TEST_F(ConnectionActionsTest, AHangingHostEndsTheOpenAtTheTimeLimit)
{
    const QString launcher = FakeSsh::write(folder(), {FakeSsh::step("hang")});
    RemoteSQLiteSession::setLaunchOverridesForTesting({launcher, {}});
    // The first limit is the one this open runs into, as the message below says "after 1 seconds".
    WorkspaceTestAccess::setConnectionTimeLimits(1, 8);
    fillRemote("silent.example", 22, "me", "", "/srv/app.db");
    button("openButton")->click();
    EXPECT_TRUE(vm->isLoading());
    EXPECT_FALSE(button("openButton")->isEnabled());
    waitUntil([&] { return !vm->isLoading(); });
    waitUntil([&] { return !prompter.questions.isEmpty(); });
    EXPECT_EQ(prompter.questions.last().message, "Open file timed out after 1 seconds.");
    EXPECT_FALSE(vm->isConnected());
    EXPECT_FALSE(processMentions(launcher + ".json"));
}

TEST_F(ConnectionActionsTest, ClosingTheScreenDuringATestCutsTheRemoteWaitShort)
{
    const QString launcher = FakeSsh::write(folder(), {FakeSsh::step("hang")});
    RemoteSQLiteSession::setLaunchOverridesForTesting({launcher, {}});
    fillRemote("silent.example", 22, "me", "", "/srv/app.db");
    // The returned future is dropped on purpose: the screen is destroyed before the test ends, so
    // there is no outcome to await.
    screen().testConnection();
    // Wait until ssh is really running, otherwise its absence later would prove nothing.
    waitUntil([&] { return processMentions(launcher + ".json"); });
    // Destroying the view has to end the ssh process by itself; no time limit is shortened here to
    // do it.
    view.reset(); // the tab connected elsewhere, or closed
    waitUntil([&] { return !processMentions(launcher + ".json"); }, 5000);
}

// ---- Creating databases ----

TEST_F(ConnectionActionsTest, CreateMakesANewDatabaseThroughATemporaryFile)
{
    screen().resize(1000, 1000);
    // The answer is queued before the click, because the save panel is asked for and answered
    // within it.
    prompter.saveAnswers.push_back(path("New Data.sqlite3"));
    button("createDatabaseButton")->click();
    ASSERT_EQ(prompter.savePanels.size(), 1);
    const Prompter::FilePanel panel = prompter.savePanels.first();
    EXPECT_EQ(panel.title, "Create SQLite Database");
    EXPECT_EQ(panel.suggestedName, "Untitled.sqlite");
    EXPECT_EQ(panel.defaultSuffix, "sqlite");
    EXPECT_TRUE(panel.nameFilters.first().contains("*.sqlite *.sqlite3 *.db"));
    // Creation has begun by the time the click returns, and the file button is locked until it
    // ends.
    EXPECT_TRUE(screen().isCreatingDatabase());
    EXPECT_FALSE(button("chooseFileButton")->isEnabled());

    waitUntil([&] { return !screen().isCreatingDatabase(); });
    EXPECT_EQ(screen().testResult(), check + "Created SQLite database");
    const QString file = path("New Data.sqlite3");
    EXPECT_EQ(folderEntries(), QStringList{"New Data.sqlite3"}); // no temporary file left
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    // The length is given because the signature ends in a zero byte, at which a plain C string
    // would stop.
    EXPECT_EQ(created.read(16), QByteArray("SQLite format 3\0", 16));
    // No schema entries: the file is a real database but an empty one.
    EXPECT_TRUE(SqliteFile::rows(file, "SELECT name FROM sqlite_master").isEmpty());

    ASSERT_EQ(vm->connections().savedConnections().size(), 1);
    const SavedConnection record = vm->connections().savedConnections().first();
    // A created database is named after the file without its suffix, unlike a saved draft, which
    // keeps the suffix.
    EXPECT_EQ(record.name, "New Data");
    EXPECT_EQ(record.filePath, file);
    EXPECT_EQ(record.database, "main");
    EXPECT_EQ(screen().selectedSaved(), record);
    EXPECT_EQ(screen().draft(), record);
    waitUntil([&] { return vm->isConnected() && !vm->isLoading(); });
}

// The form starts from an existing record and is then edited, to show which edits carry over. The
// typed name does; the read-only box and the remote location do not, as a new database must be
// local and writable.
TEST_F(ConnectionActionsTest, CreateReplacesAConfirmedFileWithANewLocalReadWriteRecord)
{
    const QString file = path("old.db");
    SqliteFile::run(file, "CREATE TABLE precious(x); INSERT INTO precious VALUES (1);");
    const SavedConnection old = saved("Old", path("other.db"));
    screen().selectConnection(old);
    field("nameField")->setText("Sales");
    find<QCheckBox>("readOnlyCheckBox")->click();
    button("remoteLocationButton")->click(); // edits while creating reach the record, but it stays local

    // Called directly with `true`, as if the panel had already asked about replacing the file.
    await(screen().createDatabase(file, true).future());
    EXPECT_EQ(screen().testResult(), check + "Created SQLite database");
    EXPECT_TRUE(SqliteFile::rows(file, "SELECT name FROM sqlite_master").isEmpty());
    ASSERT_EQ(vm->connections().savedConnections().size(), 2);
    // The record that was selected keeps its values; the edits went into a second one with a new
    // id.
    EXPECT_EQ(vm->connections().savedConnections().first(), old);
    const SavedConnection record = vm->connections().savedConnections().last();
    EXPECT_NE(record.id, old.id);
    EXPECT_EQ(record.name, "Sales");
    EXPECT_FALSE(record.isReadOnly);
    EXPECT_EQ(record.location, SavedConnection::Location::local);
    waitUntil([&] { return vm->isConnected() && !vm->isLoading(); });
}

// Each refusal must leave the old file with its row and add nothing to the folder. The reasons
// differ: the file is open in a tab, replacing it was not confirmed, or a journal lies beside it.
TEST_F(ConnectionActionsTest, CreateNeverDestroysWhatItWasNotAllowedTo)
{
    const QString file = path("keep.db");
    SqliteFile::run(file, "CREATE TABLE precious(x); INSERT INTO precious VALUES (1);");
    const QList<QStringList> contents = {{"1"}};
    screen().setIsPathOpen([&](const QString &candidate) { return candidate == file; });
    const QString refusal = cross + "That SQLite file is open in a workspace tab. Close it there before replacing it.";

    // Open in a tab: refused at the panel, before anything starts.
    prompter.saveAnswers.push_back(file);
    button("createDatabaseButton")->click();
    EXPECT_FALSE(screen().isCreatingDatabase());
    EXPECT_EQ(screen().testResult(), refusal);

    struct Case {
        const char *label;
        bool replaceConfirmed;
        bool openInTab;
        bool journal;
        QString expected;
    };
    const Case cases[] = {
        {"open in a tab", true, true, false, refusal},
        {"appeared without consent", false, false, false, cross + "Could not create that SQLite database."},
        {"journal of its own", true, false, true, cross + "Could not create that SQLite database."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // This check replaces the one set above, so only the first case treats the file as open.
        screen().setIsPathOpen([&](const QString &candidate) { return c.openInTab && candidate == file; });
        QFile journal(file + "-journal");
        // A journal beside a database can hold changes not yet settled, so even a confirmed
        // replacement is refused while one exists. An empty file is enough to trigger that.
        if (c.journal) {
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        }
        journal.close();
        await(screen().createDatabase(file, c.replaceConfirmed).future());
        EXPECT_EQ(screen().testResult(), c.expected);
        // Removed before the checks below, because the folder listing expects the database alone.
        if (c.journal) {
            QFile::remove(file + "-journal");
        }
        EXPECT_EQ(SqliteFile::rows(file, "SELECT x FROM precious"), contents);
        EXPECT_EQ(folderEntries(), QStringList{"keep.db"});
    }

    // A folder that is gone fails without a trace.
    await(screen().createDatabase(path("gone") + "/new.db", false).future());
    EXPECT_EQ(screen().testResult(), cross + "Could not create that SQLite database.");
    EXPECT_TRUE(vm->connections().savedConnections().isEmpty());
    EXPECT_FALSE(vm->isLoading());
    EXPECT_FALSE(vm->isConnected());
}

} // namespace

TEST_F(ConnectionActionsTest, TestingAFileThatIsNoDatabaseFailsWithTheEnginesError)
{
    const QString text = path("notes.sqlite");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Fifteen bytes repeated forty times make 600, more than the 100-byte header of an SQLite
    // file, so the engine has a full header to reject.
    file.write(QByteArray("not a database\n").repeated(40));
    file.close();
    // Both modes must give the same message, since the failure lies in the content and not in the
    // access.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        screen().resetToNewConnection();
        field("pathField")->setText(text);
        if (find<QCheckBox>("readOnlyCheckBox")->isChecked() != readOnly)
            find<QCheckBox>("readOnlyCheckBox")->click();
        testForm();
        EXPECT_EQ(screen().testResult(), cross + "Connection failed: file is not a database");
        EXPECT_FALSE(vm->isConnected());
    }
}

// The same broken file over SSH. The engine's message arrives without the "Connection failed: "
// that the local test puts before it.
TEST_F(RemoteConnectionActionsTest, TestingAFileThatIsNoDatabaseFailsWithTheEnginesError)
{
    const QString text = path("notes.sqlite");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("not a database\n").repeated(40));
    file.close();
    fillRemote("127.0.0.1", s_server->port(), s_server->user(), s_server->identityFile(), text);
    testForm();
    EXPECT_EQ(screen().testResult(), cross + "file is not a database");
}
