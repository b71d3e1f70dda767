/*
 * Checks RemoteSQLiteSession in layers: first the ssh argument list as plain data, then settings
 * and reply framing against a scripted ssh, and at last whole sessions through a real sshd on the
 * loopback interface. The scripted ssh is put in place through launch overrides, which are static
 * state shared by the whole process, so they must be set before a launch and cleared after the
 * test. Failures arrive as RemoteSQLiteSessionError exceptions, which errorOf turns into values so
 * that kind and text can be compared. The sshd tests often look at the database file directly as
 * well, since a reply alone does not show what was committed.
 */
#include "database/RemoteHelperProgram.h"
#include "database/RemoteSQLiteSession.h"
#include "support/FakeSsh.h"
#include "support/SqliteFile.h"
#include "support/SshServerSuite.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Kind = RemoteSQLiteSessionError::Kind;

namespace {

// Runs the work and hands back a copy of the session error it throws, or nothing when it succeeds.
// Exceptions of other types pass through and fail the test by themselves.
template <typename F>
std::optional<RemoteSQLiteSessionError> errorOf(F &&work)
{
    try {
        work();
    } catch (const RemoteSQLiteSessionError &error) {
        return error;
    }
    return std::nullopt;
}

// ASSERT_TRUE leaves the enclosing function when no error came, before error__ is dereferenced, so
// the macro fits only in functions that return void. The preprocessor does not group by braces:
// commas in expr must stand inside parentheses, as they do in a call such as launchWith({a, b}).
// Texts are compared as std::string so that a failure prints them legibly.
#define EXPECT_SESSION_ERROR(expr, expectedKind, expectedMessage)                              \
    do {                                                                                       \
        const auto error__ = errorOf([&] { expr; });                                           \
        ASSERT_TRUE(error__.has_value()) << "no error; expected: "                             \
                                         << QString(expectedMessage).toStdString();            \
        EXPECT_EQ(error__->kind(), expectedKind) << error__->message().toStdString();          \
        EXPECT_EQ(error__->message().toStdString(), QString(expectedMessage).toStdString());   \
    } while (0)

// Returns the permission bits along with set-user-ID, set-group-ID and sticky bit. A failed stat
// gives -1, which equals no mode, so a missing file fails the comparison instead of passing by
// chance.
int permissionBits(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Clears the launch overrides after each test, whether it passed or not. A derived fixture that
// overrides TearDown has to call this one, or its scripted ssh would leak into later tests.
class OverridesReset : public TempFolderTest {
protected:
    void TearDown() override { RemoteSQLiteSession::setLaunchOverridesForTesting({}); }
};

} // namespace

// ---- The ssh argument list ----

TEST(RemoteSessionArgumentsTest, BuildsTheFixedListWithTheHelperAndPathInBase64)
{
    // This test has no fixture to clean up for it, so it clears the overrides here and again at
    // its end.
    RemoteSQLiteSession::setLaunchOverridesForTesting({});
    // The space and the umlauts would need quoting in the remote shell. Base64 text has no blanks
    // or quotes, so the path can stand bare at the end of the command.
    const QString path = QStringLiteral("/data/dätä base.db");
    const QString command = QStringLiteral("python3 -u -c 'import base64;exec(base64.b64decode(\"")
                            + QString::fromLatin1(remoteHelperProgramText().toBase64()) + QStringLiteral("\"))' ")
                            + base64(path);
    // These options come first in each variant below. BatchMode keeps ssh from waiting for a
    // password nobody can type, and an unanswered connection is given up after about 3 × 30 = 90
    // seconds.
    const QStringList fixed{"-T", "-o", "BatchMode=yes", "-o", "ConnectTimeout=10", "-o", "ServerAliveInterval=30",
                            "-o", "ServerAliveCountMax=3", "-o", "StrictHostKeyChecking=accept-new", "-p", "2222"};

    // The word after the path carries the read-only flag, "1" here and "0" below. "--" ends ssh's
    // options, so what follows it is taken as the destination and the command.
    EXPECT_EQ(RemoteSQLiteSession::sshArguments("db.example", 2222, "me", "/keys/id", path, true),
              (fixed + QStringList{"-i", "/keys/id", "--", "me@db.example", command + " 1"}));
    EXPECT_EQ(RemoteSQLiteSession::sshArguments("db.example", 2222, "me", "", path, false),
              (fixed + QStringList{"--", "me@db.example", command + " 0"}));

    // The second member of the overrides holds extra ssh arguments. They must land before "--",
    // since after it they would no longer be read as options.
    RemoteSQLiteSession::setLaunchOverridesForTesting({{}, {"-F", "/dev/null"}});
    EXPECT_EQ(RemoteSQLiteSession::sshArguments("db.example", 2222, "me", "", path, false),
              (fixed + QStringList{"-F", "/dev/null", "--", "me@db.example", command + " 0"}));
    RemoteSQLiteSession::setLaunchOverridesForTesting({});
}

TEST(RemoteSessionArgumentsTest, CarriesTheRealHelperProgram)
{
    // The remote command is a single argument, the last of the list, because the remote shell is
    // what splits it again.
    const QString command = RemoteSQLiteSession::sshArguments("h", 22, "u", "", "/x.db", false).last();
    // Captures the encoded program and the encoded path. The "0$" ties the match to the end, so
    // anything added after the read-only flag makes it fail.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("b64decode\\(\"([A-Za-z0-9+/=]+)\"\\)\\)' ([A-Za-z0-9+/=]+) 0$")).match(command);
    ASSERT_TRUE(match.hasMatch()) << command.toStdString();
    const QByteArray program = QByteArray::fromBase64(match.captured(1).toLatin1());
    EXPECT_EQ(program, remoteHelperProgramText());
    // The comparison above has remoteHelperProgramText() on both sides and would hold for a wrong
    // text too, so this looks for something the real helper must contain.
    EXPECT_TRUE(program.contains("sqlite3")) << "the embedded text is not the helper";
    EXPECT_EQ(QByteArray::fromBase64(match.captured(2).toLatin1()), QByteArray("/x.db"));
}

// ---- Configuration checks (a scripted ssh stands in, so valid settings really launch) ----

class RemoteSessionConfigTest : public OverridesReset {
protected:
    void SetUp() override
    {
        // The script does nothing but announce itself ready. That is enough for a launch to
        // succeed, so a case with valid settings can be told from a refused one.
        m_fake = FakeSsh::write(folder(), {FakeSsh::readyLine()});
        ASSERT_FALSE(m_fake.isEmpty());
        RemoteSQLiteSession::setLaunchOverridesForTesting({m_fake, {}});
    }
    QString m_fake;
};

TEST_F(RemoteSessionConfigTest, ChecksSettingsInOrder)
{
    // A random name makes it practically certain that no such file exists in the home folder of
    // whoever runs the test.
    const QString missingKey = QStringLiteral("tindle-missing-key-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString existingKey = path("id_test");
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // all the existence check asks for.
    QFile(existingKey).open(QIODevice::WriteOnly);
    const QString hostText = QStringLiteral("SSH host must not begin with “-” or contain spaces, control characters or “@”.");
    const QString userText = QStringLiteral("SSH username must not begin with “-” or contain spaces or control characters.");
    const QString portText = QStringLiteral("SSH port must be between 1 and 65535.");

    struct Case {
        const char *label;
        QString host;
        int port;
        QString user;
        QString identity;
        QString remotePath;
        QString message; // empty: the launch succeeds
    };
    // Cases with two faults pin the order of the checks. Port 0 together with an empty user
    // reports the user, port 0 together with an empty path reports the port, so the order is host,
    // user, port, path. The port limits are tried on both sides: 0 and 65536 fail, 1 and 65535
    // launch.
    const Case cases[] = {
        {"port 0", "db.example", 0, "me", "", "/x.db", portText},
        {"port 65536", "db.example", 65536, "me", "", "/x.db", portText},
        {"port 1", "db.example", 1, "me", "", "/x.db", ""},
        {"port 65535", "db.example", 65535, "me", "", "/x.db", ""},
        {"blank host", "   ", 22, "me", "", "/x.db", "SSH host is required."},
        {"host wins over user", "", 22, "", "", "/x.db", "SSH host is required."},
        {"blank user", "db.example", 22, " \n", "", "/x.db", "SSH username is required."},
        {"user before port", "db.example", 0, "", "", "/x.db", "SSH username is required."},
        {"port before path", "db.example", 0, "me", "", "", portText},
        {"blank path", "db.example", 22, "me", "", " \t", "Remote SQLite path is required."},
        {"host as option", "-oProxyCommand=touch /tmp/x", 22, "me", "", "/x.db", hostText},
        {"space in host", "db example", 22, "me", "", "/x.db", hostText},
        {"at sign in host", "me@db.example", 22, "me", "", "/x.db", hostText},
        {"control character in host", "db\x01.example", 22, "me", "", "/x.db", hostText},
        {"user as option", "db.example", 22, "-lroot", "", "/x.db", userText},
        {"space in user", "db.example", 22, "me you", "", "/x.db", userText},
        {"control character in user", "db.example", 22, "me\x7f", "", "/x.db", userText},
        {"trimmed settings", "  db.example \n", 22, " me ", "", " /x.db ", ""},
        {"missing identity, tilde expanded", "db.example", 22, "me", "~/" + missingKey, "/x.db",
         "SSH identity file not found at " + QDir::homePath() + "/" + missingKey + "."},
        {"existing identity", "db.example", 22, "me", " " + existingKey + " ", "/x.db", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto error = errorOf([&] {
            auto session = RemoteSQLiteSession::launch(c.host, c.port, c.user, c.identity, c.remotePath, false);
            EXPECT_EQ(session->sqliteVersion(), QStringLiteral("fake"));
            session->close();
        });
        if (c.message.isEmpty()) {
            // The message is streamed only when the expectation fails, and then error holds a
            // value, so the dereference is sound.
            EXPECT_FALSE(error) << error->message().toStdString();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), Kind::invalidConfiguration);
            EXPECT_EQ(error->message().toStdString(), c.message.toStdString());
        }
    }
}

TEST_F(RemoteSessionConfigTest, PassesTheTrimmedSettingsToSsh)
{
    const QString key = path("id_test");
    QFile(key).open(QIODevice::WriteOnly);
    const QString argsFile = path("args.json");
    // The script records its arguments before it prints the ready line. Once launch has returned,
    // the ready line has been read and the file with the arguments is there.
    RemoteSQLiteSession::setLaunchOverridesForTesting(
        {FakeSsh::write(folder(), {FakeSsh::step("args", argsFile), FakeSsh::readyLine()}), {"-F", "/dev/null"}});

    auto session = RemoteSQLiteSession::launch(" db.example ", 2200, " me ", " " + key, " /srv/ä.db\n", true);
    EXPECT_EQ(session->remotePath(), QStringLiteral("/srv/ä.db"));
    session->close();

    QFile recorded(argsFile);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    QStringList arguments;
    for (const QJsonValue &argument : QJsonDocument::fromJson(recorded.readAll()).array())
        arguments.append(argument.toString());
    // The expected list is built from the trimmed values by the function tested above. It has to
    // be computed while the same overrides are in force, because "-F /dev/null" is part of both
    // lists.
    EXPECT_EQ(arguments, RemoteSQLiteSession::sshArguments("db.example", 2200, "me", key, "/srv/ä.db", true));
}

TEST_F(RemoteSessionConfigTest, LookupFailureComesBeforeTheIdentityCheck)
{
    // Two things are wrong at once, the ssh program and the identity file, and the error must name
    // the program.
    RemoteSQLiteSession::setLaunchOverridesForTesting({path("no-ssh-here"), {}});
    EXPECT_SESSION_ERROR(RemoteSQLiteSession::launch("db.example", 22, "me", "~/tindle-no-such-key", "/x.db", false),
                         Kind::launchFailed, "Could not find `ssh` on this computer.");
}

TEST_F(RemoteSessionConfigTest, ReportsAnSshThatCannotStart)
{
    const QString broken = path("broken-ssh");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Neither a binary nor a script with an interpreter line: the file has the right to execute,
    // yet the system refuses it, so the failure comes from the start itself and not from the
    // lookup.
    file.write("not a program\n");
    // Closing writes out the buffered text and must come before the launch, since Linux does not
    // execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    RemoteSQLiteSession::setLaunchOverridesForTesting({broken, {}});
    EXPECT_SESSION_ERROR(RemoteSQLiteSession::launch("db.example", 22, "me", "", "/x.db", false), Kind::launchFailed,
                         "Could not start SSH: Exec format error");
}

TEST(RemoteSessionLookupTest, FindsAnExecutableSsh)
{
    // This test needs a real ssh installed on the machine that runs it.
    const QFileInfo found(RemoteSQLiteSession::findSSHExecutable());
    EXPECT_TRUE(found.isFile() && found.isExecutable()) << found.filePath().toStdString();
}

// ---- Framing, with a scripted ssh ----

class RemoteSessionFramingTest : public OverridesReset {
protected:
    // Writes the steps into a scripted ssh, which plays them in order, and launches a session
    // against it. A "read" step takes one request from the session, and "@ID@" in later output
    // stands for that request's id. Steps before the ready line act on the launch, so a script
    // that breaks off there makes this method throw.
    std::unique_ptr<RemoteSQLiteSession> launchWith(const QList<QJsonArray> &steps)
    {
        RemoteSQLiteSession::setLaunchOverridesForTesting({FakeSsh::write(folder(), steps), {}});
        return RemoteSQLiteSession::launch("fake.example", 22, "me", "", "/data/x.db", false);
    }
    static QJsonArray out(const QString &text) { return FakeSsh::step("out", text); }
    static QJsonArray read() { return FakeSsh::step("read"); }
};

TEST_F(RemoteSessionFramingTest, SkipsShellBannersBeforeReady)
{
    // Banner lines and the ready line arrive in one read; the rest of the buffer is kept.
    auto session = launchWith({out("Welcome to db.example\n\n[motd] {not json\n[1,2]\n"
                                   "{\"id\":\"ready\",\"ok\":true,\"sqliteVersion\":\"3.45.0\"}\n"),
                               read(), out("{\"id\":\"@ID@\",\"ok\":true,\"rows\":[[\"1\"]]}\n")});
    // The skipped lines cover plain text, an empty line, text with a stray brace, and "[1,2]",
    // which is valid JSON but not an object. The request afterwards shows that reading goes on at
    // the right place.
    EXPECT_EQ(session->sqliteVersion(), QStringLiteral("3.45.0"));
    EXPECT_EQ(session->request("query", QStringLiteral("SELECT 1")).rows, QList<QStringList>{{"1"}});
}

TEST_F(RemoteSessionFramingTest, GivesUpOnEndlessOutputBeforeReady)
{
    QString banner;
    for (int i = 1; i <= 101; ++i)
        banner += QStringLiteral("motd line %1\n").arg(i);
    EXPECT_SESSION_ERROR(launchWith({out(banner), FakeSsh::readyLine()}), Kind::protocolFailure,
                         "Could not decode the remote SQLite response: motd line 101");
}

TEST_F(RemoteSessionFramingTest, JoinsAReplySplitAcrossReads)
{
    // The split falls inside the two bytes of "é".
    auto session = launchWith({FakeSsh::readyLine(), read(),
                               out("{\"id\":\"@ID@\",\"ok\":true,\"columns\":[\"a\"],\"rows\":[[\"caf"),
                               FakeSsh::step("outhex", "c3"), FakeSsh::step("pause", 0.2),
                               FakeSsh::step("outhex", "a9"), FakeSsh::step("pause", 0.2),
                               out("\"]],\"affectedRows\":0}\n")});
    // The pauses make the bytes c3 and a9 arrive in separate reads. Decoding each read by itself
    // would turn the "é" into replacement characters, so bytes have to be collected up to the line
    // end before they are decoded.
    const auto reply = session->request("query", QStringLiteral("SELECT 'café'"));
    EXPECT_EQ(reply.columns, QStringList{"a"});
    EXPECT_EQ(reply.rows, QList<QStringList>{{QStringLiteral("café")}});
    EXPECT_EQ(reply.affectedRows, 0);
}

TEST_F(RemoteSessionFramingTest, ClosesTheSessionAfterAReplyWithAnotherId)
{
    // Two lines in one read: the first answers, the second waits in the buffer and is stale.
    auto session = launchWith({FakeSsh::readyLine(), read(),
                               out("{\"id\":\"@ID@\",\"ok\":true,\"affectedRows\":4}\n{\"id\":\"stale\",\"ok\":true}\n")});
    // Takes just its own line from the buffer and leaves the stale one for the next request to
    // find.
    EXPECT_EQ(session->request("execute", QStringLiteral("DELETE FROM t")).affectedRows, 4);
    // Once a reply has the wrong id, no later reply can be matched to its request with confidence,
    // so the session closes instead of skipping the line.
    EXPECT_SESSION_ERROR(session->request("wal"), Kind::protocolFailure,
                         "Remote SQLite responses arrived out of order.");
    EXPECT_TRUE(session->isClosed());
    EXPECT_SESSION_ERROR(session->request("wal"), Kind::protocolFailure, "The remote SQLite session is closed.");
    session->close(); // already closed: nothing happens
}

// A session that has ended is told apart by its error's type, whatever ssh wrote: a launch
// that fails never ended a session.
TEST_F(RemoteSessionFramingTest, ErrorsOfAnEndedSessionSaySo)
{
    const auto launchError = errorOf([&] { launchWith({FakeSsh::step("err", "Connection closed by host\n"),
                                                       FakeSsh::step("exit", 255)}); });
    ASSERT_TRUE(launchError);
    EXPECT_FALSE(launchError->isSessionEnded());

    auto dropped = launchWith({FakeSsh::readyLine(), read(), FakeSsh::step("err", "client_loop: send disconnect\n"),
                               FakeSsh::step("exit", 255)});
    // The second attempt finds ssh long gone and must still give the same reason. The kind is
    // launchFailed although the launch had succeeded, so callers have to ask isSessionEnded() to
    // tell the two situations apart.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto error = errorOf([&] { dropped->request("wal"); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::launchFailed);
        EXPECT_EQ(error->message(), QStringLiteral("client_loop: send disconnect"));
        EXPECT_TRUE(error->isSessionEnded());
    }

    // A reply to another request closes the session: that failure is its own, later ones find
    // the session ended.
    auto closed = launchWith({FakeSsh::readyLine(), read(), out("{\"id\":\"stale\",\"ok\":true}\n")});
    const auto outOfOrder = errorOf([&] { closed->request("wal"); });
    ASSERT_TRUE(outOfOrder);
    EXPECT_FALSE(outOfOrder->isSessionEnded());
    const auto closedError = errorOf([&] { closed->request("wal"); });
    ASSERT_TRUE(closedError);
    EXPECT_EQ(closedError->kind(), Kind::protocolFailure);
    EXPECT_TRUE(closedError->isSessionEnded());
}

TEST_F(RemoteSessionFramingTest, DrainsLargeErrorOutputAndReportsItsEnd)
{
    // 100 KiB is more than a pipe holds by default on Linux (64 KiB). If the session did not keep
    // reading standard error, the script would block in its first step and never reach its exit.
    const auto error = errorOf([&] {
        launchWith({FakeSsh::step("errbytes", 100 * 1024), FakeSsh::step("err", "ssh: the final reason\n"),
                    FakeSsh::step("exit", 255)});
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::launchFailed);
    // What is kept is the end of the output, where ssh puts its reason: the last filler character,
    // then the final line without its line break. The length stays within 64 × 1024 = 65536
    // characters.
    EXPECT_TRUE(error->message().endsWith(QLatin1String("x\nssh: the final reason"))) << error->message().right(80).toStdString();
    EXPECT_LE(error->message().size(), 64 * 1024);
}

TEST_F(RemoteSessionFramingTest, OutputEndWithoutReadableErrorText)
{
    // In each case no usable text remains once white space is trimmed and the bytes are decoded,
    // so the fixed sentence takes its place and the user never sees an empty message.
    const struct {
        const char *label;
        QList<QJsonArray> steps;
    } cases[] = {
        {"nothing on standard error", {FakeSsh::step("exit", 1)}},
        {"only white space", {FakeSsh::step("err", " \n\t\n"), FakeSsh::step("exit", 1)}},
        {"invalid UTF-8", {FakeSsh::step("errhex", "fffe0a"), FakeSsh::step("exit", 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_SESSION_ERROR(launchWith(c.steps), Kind::launchFailed, "The SSH session closed unexpectedly.");
    }
}

TEST_F(RemoteSessionFramingTest, ReportsBadStartUpLines)
{
    // A well-formed refusal shows the helper's own text if it has one and a fixed sentence if not.
    // A line without "ok" is no valid reply at all and is quoted as undecodable.
    const struct {
        const char *line;
        QString message;
    } cases[] = {
        {"{\"id\":\"ready\",\"ok\":false}", "The remote SQLite helper did not become ready."},
        {"{\"id\":\"other\",\"ok\":true}", "The remote SQLite helper did not become ready."},
        {"{\"id\":\"ready\",\"ok\":false,\"error\":\"Remote SQLite file does not exist: /x\"}",
         "Remote SQLite file does not exist: /x"},
        {"{\"id\":\"ready\"}", "Could not decode the remote SQLite response: {\"id\":\"ready\"}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_SESSION_ERROR(launchWith({out(QString::fromUtf8(c.line) + "\n")}), Kind::protocolFailure, c.message);
    }
    // A null version does not spoil the launch, it is merely reported as "unknown".
    EXPECT_EQ(launchWith({out("{\"id\":\"ready\",\"ok\":true,\"sqliteVersion\":null}\n")})->sqliteVersion(),
              QStringLiteral("unknown"));
}

TEST_F(RemoteSessionFramingTest, DecodesRepliesStrictly)
{
    const QString decode = QStringLiteral("Could not decode the remote SQLite response: ");
    // The kind separates two situations. A line that breaks the format is a protocolFailure and is
    // quoted in the message, while a well-formed reply with "ok" false is a remoteFailure that
    // carries the helper's text or a fixed sentence. Bytes that are not UTF-8 cannot be quoted,
    // hence the placeholder.
    const struct {
        const char *label;
        QJsonArray reply;
        QString action;
        Kind kind;
        QString message; // "@ID@" stands for the request's id
    } cases[] = {
        {"number among the cells", out("{\"id\":\"@ID@\",\"ok\":true,\"rows\":[[1]]}\n"), "query",
         Kind::protocolFailure, decode + "{\"id\":\"@ID@\",\"ok\":true,\"rows\":[[1]]}"},
        {"ok as text", out("{\"id\":\"@ID@\",\"ok\":\"yes\"}\n"), "query", Kind::protocolFailure,
         decode + "{\"id\":\"@ID@\",\"ok\":\"yes\"}"},
        {"id missing", out("{\"ok\":true}\n"), "query", Kind::protocolFailure, decode + "{\"ok\":true}"},
        {"fractional count", out("{\"id\":\"@ID@\",\"ok\":true,\"affectedRows\":1.5}\n"), "execute",
         Kind::protocolFailure, decode + "{\"id\":\"@ID@\",\"ok\":true,\"affectedRows\":1.5}"},
        {"not JSON", out("Traceback (most recent call last):\n"), "query", Kind::protocolFailure,
         decode + "Traceback (most recent call last):"},
        {"invalid UTF-8", FakeSsh::step("outhex", "7bff7d0a"), "query", Kind::protocolFailure,
         decode + "<unreadable response>"},
        {"failure without text", out("{\"id\":\"@ID@\",\"ok\":false}\n"), "query", Kind::remoteFailure,
         "Remote SQLite operation failed."},
        {"failure with text", out("{\"id\":\"@ID@\",\"ok\":false,\"error\":\"no such table: t\"}\n"), "query",
         Kind::remoteFailure, "no such table: t"},
        {"backup without path", out("{\"id\":\"@ID@\",\"ok\":true,\"backupPath\":\"\"}\n"), "backup",
         Kind::protocolFailure, "The remote backup path was not returned."},
    };
    // Each request has a fresh id, and a quoted reply contains it. Replacing it by "@ID@" makes
    // the message comparable with the table. The pattern accepts upper-case digits alone, so ids
    // written in lower case would make these cases fail.
    const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto session = launchWith({FakeSsh::readyLine(), read(), c.reply});
        const auto error = errorOf([&] {
            // The missing path is noticed by backup(), so this case has to go through that method
            // and not through a plain request.
            if (c.action == QLatin1String("backup"))
                session->backup(QStringLiteral("b.sqlite"));
            else
                session->request(c.action, QStringLiteral("SELECT 1"));
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(QString(error->message()).replace(uuid, QStringLiteral("@ID@")).toStdString(), c.message.toStdString());
    }
}

TEST_F(RemoteSessionFramingTest, NullAndUnknownKeysCountAsAbsent)
{
    auto session = launchWith({FakeSsh::readyLine(), read(),
                               out("{\"id\":\"@ID@\",\"ok\":true,\"columns\":null,\"rows\":null,\"error\":null,"
                                   "\"hasActiveWAL\":true,\"future\":{\"x\":[1]}}\n")});
    // Absent is not the same as empty: a null "rows" leaves the field without a value, whereas a
    // query without a result, tested further down, has a value that is an empty list. The unknown
    // key "future" is passed over without an error.
    const auto reply = session->request("wal");
    EXPECT_FALSE(reply.columns);
    EXPECT_FALSE(reply.rows);
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(reply.hasActiveWAL, true);
}

TEST_F(RemoteSessionFramingTest, RequestsAfterCloseFail)
{
    auto session = launchWith({FakeSsh::readyLine()});
    // Closing twice is allowed, and the second call changes nothing.
    session->close();
    session->close();
    EXPECT_TRUE(session->isClosed());
    EXPECT_SESSION_ERROR(session->request("query", QStringLiteral("SELECT 1")), Kind::protocolFailure,
                         "The remote SQLite session is closed.");
}

// ---- A real sshd on the loopback interface ----

class RemoteSessionSshTest : public SshServerSuite<OverridesReset> {
protected:
    // Logs in to the suite's shared server with the identity it accepts. The path is passed on as
    // given, so tests can try surrounding blanks, and a failed launch throws from here.
    std::unique_ptr<RemoteSQLiteSession> connect(const QString &remotePath, bool readOnly = false)
    {
        return RemoteSQLiteSession::launch("127.0.0.1", s_server->port(), s_server->user(),
                                           s_server->identityFile(), remotePath, readOnly);
    }
    // The table starts with the rows 1 and 2, so a count of 2 in the tests below means that
    // nothing was added or removed for good.
    QString makeDatabase(const QString &name = QStringLiteral("remote.db"))
    {
        const QString file = path(name);
        SqliteFile::run(file, "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);");
        return file;
    }
    // Reads the file through a connection of its own, not through the session, and thus sees only
    // committed rows. value(0) yields an empty default when there is no row, so the result is then
    // 0 and not a crash.
    static qint64 count(const QString &file)
    {
        return SqliteFile::rows(file, "SELECT count(*) FROM t").value(0).value(0).toLongLong();
    }
};

TEST_F(RemoteSessionSshTest, HandshakeReportsTheRemoteEngineVersion)
{
    const QString file = makeDatabase();
    // The blanks and the line break around the path must be gone before it reaches the helper, or
    // the file would not be found.
    auto session = connect("  " + file + "\n");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^3\\.\\d+\\.\\d+$")).match(session->sqliteVersion()).hasMatch())
        << session->sqliteVersion().toStdString();
    EXPECT_EQ(session->remotePath(), file);
    session->close();
    EXPECT_TRUE(session->isClosed());
}

TEST_F(RemoteSessionSshTest, TextTravelsUnchangedOverAnAwkwardPath)
{
    // Non-ASCII, a space and URI characters in the path: the read-only URI must encode them.
    const QString file = makeDatabase(QStringLiteral("dätä 100%?#.db"));
    // Contains no single quote, because the text is pasted unescaped into an SQL literal below.
    const QString text = QStringLiteral("zeile 1\nzeile 2 – ü 日本 \"quoted\" \\ \t");
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        auto session = connect(file, readOnly);
        const auto reply = session->request("query", "SELECT '" + text + "' AS \"ä\", count(*) FROM t");
        EXPECT_EQ(reply.columns, (QStringList{QStringLiteral("ä"), "count(*)"}));
        EXPECT_EQ(reply.rows, (QList<QStringList>{{text, "2"}}));
        session->close();
    }
}

TEST_F(RemoteSessionSshTest, CountsChangedRowsPerRequest)
{
    auto session = connect(makeDatabase());
    // The statement goes through "query", which reports the changed rows of a write as well.
    EXPECT_EQ(session->request("query", QStringLiteral("INSERT INTO t VALUES (3), (4), (5)")).affectedRows, 3);
    // DDL after a write changes no rows: never an earlier statement's count.
    EXPECT_EQ(session->request("query", QStringLiteral("CREATE TABLE u(x)")).affectedRows, 0);
    EXPECT_EQ(session->request("query", QStringLiteral("SELECT a FROM t WHERE a > 100")).affectedRows, 0);
    // The count is the sum over the script: of the values 1 to 5 the DELETE removes 4 and 5, and
    // the INSERT adds one row to u, which makes 3.
    EXPECT_EQ(session->request("execute", QStringLiteral("DELETE FROM t WHERE a > 3; INSERT INTO u VALUES (1);"))
                  .affectedRows,
              3);
    // Text without a statement is no error. Columns and rows are present but empty.
    const auto empty = session->request("query", QStringLiteral("-- only a comment"));
    EXPECT_EQ(empty.columns, QStringList());
    EXPECT_EQ(empty.rows, QList<QStringList>());
}

TEST_F(RemoteSessionSshTest, QueryRunsExactlyOneStatement)
{
    const QString file = makeDatabase();
    auto session = connect(file);
    // The refusal must come before the first statement takes effect, and the count below shows
    // that the DELETE did not run either.
    EXPECT_SESSION_ERROR(session->request("query", QStringLiteral("SELECT 1; DELETE FROM t")), Kind::remoteFailure,
                         "You can only execute one statement at a time.");
    EXPECT_EQ(count(file), 2);
    EXPECT_SESSION_ERROR(session->request("query", QStringLiteral("SELECT * FROM nope")), Kind::remoteFailure,
                         "no such table: nope");
    EXPECT_SESSION_ERROR(session->request("dance"), Kind::remoteFailure, "Unsupported remote SQLite action: dance");
    // The helper goes on after failures.
    EXPECT_EQ(session->request("query", QStringLiteral("SELECT count(*) FROM t")).rows, QList<QStringList>{{"2"}});
}

TEST_F(RemoteSessionSshTest, ReadOnlySessionIsRefusedByTheEngine)
{
    const QString file = makeDatabase();
    auto session = connect(file, true);
    // Two of the three do not begin with DELETE. The refusal carries the engine's own message, so
    // it does not hang on recognising the first word of the statement.
    for (const QString &sql : {QStringLiteral("DELETE FROM t"), QStringLiteral("/* note */ DELETE FROM t"),
                              QStringLiteral("WITH x AS (SELECT 1) DELETE FROM t")}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_SESSION_ERROR(session->request("execute", sql), Kind::remoteFailure,
                             "attempt to write a readonly database");
    }
    EXPECT_EQ(count(file), 2);
}

TEST_F(RemoteSessionSshTest, MissingFileIsNeverCreated)
{
    const QString file = path("missing.db");
    // An ordinary read-write open in SQLite would create the file, so both modes are tried. The
    // error comes from the launch already, as the helper's text in place of its ready line.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        EXPECT_SESSION_ERROR(connect(file, readOnly), Kind::protocolFailure,
                             "Remote SQLite file does not exist: " + file);
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(RemoteSessionSshTest, FailedScriptLeavesNoTransactionOpen)
{
    const QString file = makeDatabase();
    // The parent table stays empty, so any non-null p in child violates the reference as soon as
    // foreign keys are enforced.
    SqliteFile::run(file, "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                          "CREATE TABLE child(p REFERENCES parent(id));");
    auto session = connect(file);
    EXPECT_SESSION_ERROR(session->request("execute", QStringLiteral("PRAGMA foreign_keys = OFF; BEGIN;\n"
                                                                    "INSERT INTO t VALUES (10);\n"
                                                                    "INSERT INTO nope VALUES (1);")),
                         Kind::remoteFailure, "no such table: nope. The open transaction was rolled back.");
    // A new transaction can begin, the failed one's insert is gone and foreign keys are on again.
    session->request("execute", QStringLiteral("BEGIN; INSERT INTO t VALUES (11); COMMIT;"));
    EXPECT_EQ(SqliteFile::rows(file, "SELECT a FROM t ORDER BY a"), (QList<QStringList>{{"1"}, {"2"}, {"11"}}));
    EXPECT_EQ(session->request("query", QStringLiteral("PRAGMA foreign_keys")).rows, QList<QStringList>{{"1"}});
    EXPECT_SESSION_ERROR(session->request("query", QStringLiteral("INSERT INTO child VALUES (99)")),
                         Kind::remoteFailure, "FOREIGN KEY constraint failed");

    // Without an open transaction the text is the engine's alone.
    EXPECT_SESSION_ERROR(session->request("execute", QStringLiteral("INSERT INTO t VALUES (12); bogus;")),
                         Kind::remoteFailure, "near \"bogus\": syntax error");
    // The rows are 1, 2, 11 and 12. No transaction was open, so the insert of 12 had committed by
    // itself before "bogus" failed, and it stays.
    EXPECT_EQ(count(file), 4);
}

TEST_F(RemoteSessionSshTest, ScriptsNeverCommitTheUsersTransaction)
{
    const QString file = makeDatabase();
    auto session = connect(file);
    // The transaction has to outlive this request and the next two, each of which is a script of
    // its own.
    session->request("execute", QStringLiteral("BEGIN"));
    session->request("execute", QStringLiteral("INSERT INTO t VALUES (3); INSERT INTO t VALUES ('a;b');"));
    // The semicolon inside the trigger body does not end the statement, and the script has no
    // final one.
    session->request("execute", QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"));
    // An execute that committed first, as Python's executescript() does, would make the inserts
    // visible here and the count 4.
    EXPECT_EQ(count(file), 2) << "the open transaction was committed";
    session->request("execute", QStringLiteral("ROLLBACK"));
    // SQLite rolls back schema changes together with rows, so the trigger has to be gone too.
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
              QList<QStringList>{{"0"}});
    EXPECT_EQ(count(file), 2);
}

TEST_F(RemoteSessionSshTest, BackupGoesIntoAPrivateFolderWithTheSourcePermissions)
{
    const QString file = makeDatabase();
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    // The session is read-only on purpose: a backup writes a new file beside the database and must
    // work without write access through the connection.
    auto session = connect(file, true);

    // Of the requested name only the last part counts, so "../../elsewhere/remote.before-edit.db"
    // becomes "remote.before-edit.db" in the backup folder. The check for "elsewhere" below
    // confirms that no folder was made from the rest.
    const QString backupPath = session->backup(QStringLiteral("../../elsewhere/remote.before-edit.db"));
    const QString folderPath = path(".sqlite-tindle-backups");
    EXPECT_EQ(backupPath, folderPath + "/remote.before-edit.db");
    EXPECT_EQ(permissionBits(folderPath), 0700);
    EXPECT_EQ(permissionBits(backupPath), 0600);
    EXPECT_EQ(SqliteFile::rows(backupPath, "SELECT a FROM t ORDER BY a"), (QList<QStringList>{{"1"}, {"2"}}));
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere")));

    // The mode changes while the session is open. The second copy must follow it, so the
    // permissions are read at each backup and not remembered from the launch.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    EXPECT_EQ(permissionBits(session->backup(QStringLiteral("second.db"))), 0640);
}

TEST_F(RemoteSessionSshTest, BackupRefusesASymbolicLinkFolder)
{
    const QString file = makeDatabase();
    QDir(folder()).mkdir("target");
    // With this link in place, a backup that followed it would end up in "target", which is why
    // the folder is checked for being empty afterwards.
    ASSERT_TRUE(QFile::link(path("target"), path(".sqlite-tindle-backups")));
    auto session = connect(file);
    EXPECT_SESSION_ERROR(session->backup(QStringLiteral("b.db")), Kind::remoteFailure,
                         "The backup folder is a symbolic link: " + path(".sqlite-tindle-backups"));
    EXPECT_TRUE(QDir(path("target")).isEmpty());
}

TEST_F(RemoteSessionSshTest, DetectsWalCompanions)
{
    const QString file = makeDatabase();
    auto session = connect(file, true);
    EXPECT_EQ(session->request("wal").hasActiveWAL, false);
    // Either companion alone is enough, and an empty file counts, since it is the presence that is
    // asked about. Each one is removed at the end of its pass, so the second suffix is not covered
    // by the first.
    for (const QString &suffix : {QStringLiteral("-shm"), QStringLiteral("-wal")}) {
        SCOPED_TRACE(suffix.toStdString());
        QFile(file + suffix).open(QIODevice::WriteOnly);
        EXPECT_EQ(session->request("wal").hasActiveWAL, true);
        QFile::remove(file + suffix);
    }
}

TEST_F(RemoteSessionSshTest, UnacceptedKeyReportsSshsText)
{
    // A key the server does not know. With BatchMode set, ssh fails at once instead of falling
    // back to a password prompt.
    const QString otherKey = s_server->makeUnacceptedKey();
    ASSERT_FALSE(otherKey.isEmpty());
    const auto error = errorOf([&] {
        RemoteSQLiteSession::launch("127.0.0.1", s_server->port(), s_server->user(), otherKey, makeDatabase(), false);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::launchFailed);
    // The rest of the line is ssh's and names user and host, so only the fixed part is compared.
    EXPECT_TRUE(error->message().contains(QLatin1String("Permission denied (publickey)"))) << error->message().toStdString();
}

TEST_F(RemoteSessionSshTest, ClosedPortReportsSshsText)
{
    // No server is started on this port, so the connection is refused before any login, and the
    // text again comes from ssh's standard error.
    const int port = SshServer::freePort();
    const auto error = errorOf([&] {
        RemoteSQLiteSession::launch("127.0.0.1", port, s_server->user(), s_server->identityFile(), makeDatabase(),
                                    false);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::launchFailed);
    EXPECT_TRUE(error->message().contains(QLatin1String("Connection refused"))) << error->message().toStdString();
}
