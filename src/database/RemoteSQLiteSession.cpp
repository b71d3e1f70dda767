/*
 * Runs a Python helper on another computer through an ssh child process and talks to it over
 * pipes, one JSON object per line. launch checks the settings, spawns ssh and waits for the
 * helper's ready line; request then writes one line and blocks until its reply has been read. Both
 * directions wait in pump, which drains the child's error output meanwhile. Once the output ends,
 * the reason is stored and later requests fail with it. interrupt and abort may come from other
 * threads, so the input pipe and the child's pid each have a mutex. The destructor ends and reaps
 * the child.
 */
#include "database/RemoteSQLiteSession.h"

#include "models/CellKind.h"

#include "database/RemoteHelperProgram.h"
#include "database/HomePath.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that ssh gets the
// application's own environment, such as HOME and SSH_AUTH_SOCK.
extern char **environ;

namespace {

// Size of the stack buffers that read the pipes; longer output simply takes several reads.
constexpr qsizetype kReadChunk = 64 * 1024;
constexpr qsizetype kErrorOutputLimit = 64 * 1024;
// Login shells may print banners before the helper starts; more than this is not a banner.
constexpr int kMaxSkippedLines = 100;
// Also bounds a single unfinished line before the helper is ready, so a stream without newlines
// cannot grow the buffer without end.
constexpr qsizetype kMaxSkippedBytes = 64 * 1024;

// Used when the child left no error text, or text that is not valid UTF-8.
const QString kClosedUnexpectedly = QStringLiteral("The SSH session closed unexpectedly.");
// The helper's own text for a stopped statement.
const QString kInterrupted = QStringLiteral("interrupted");
// An interrupt line waits this long at most for room in a pipe that the helper does not drain.
constexpr int kInterruptWriteLimitMs = 1000;

// A function-local static is built at first use, thread-safely, so it does not depend on the order
// in which globals are initialised.
std::mutex &overridesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the shared value, so the caller must hold overridesMutex while using it.
RemoteSQLiteSession::LaunchOverrides &overrides()
{
    static RemoteSQLiteSession::LaunchOverrides value;
    return value;
}

// The copy is made before the lock is released, so the caller can use it without seeing a change
// half done.
RemoteSQLiteSession::LaunchOverrides currentOverrides()
{
    std::lock_guard lock(overridesMutex());
    return overrides();
}

// strerror answers in the locale's encoding, which need not be UTF-8.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Directories carry execute permission too, so isExecutable alone would accept them.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Covers Unicode spaces such as the no-break space as well as ASCII ones, and control characters
// such as NUL and escape. An empty text gives false.
bool hasSpaceOrControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Gives nullopt where QString::fromUtf8 would put replacement characters. Stateless makes a
// sequence cut off at the end an error instead of holding it back for a next call, and
// ConvertInitialBom keeps a leading byte order mark as a character.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder call returns a lazy proxy; storing it in a QString is what runs the decoding, so
    // this must come before hasError is asked.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A missing key and an explicit JSON null count alike, as an optional field that was not sent.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Unlike QByteArray::fromHex, which skips characters it does not know, this refuses the whole text
// on an odd length or one bad digit. "4aF0" gives the bytes 0x4A and 0xF0; an empty text gives an
// empty array.
std::optional<QByteArray> strictHex(QStringView hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    const auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = digit(hex[2 * i]);
        const int low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = char(high << 4 | low);
    }
    return bytes;
}

// A cell of a typed query: one letter for the storage class, then the value. "n" NULL,
// "i" and "r" the digits of an INTEGER or REAL (as the helper's language writes them), "t" text
// that is UTF-8 without NUL, "x" any other text as the hexadecimal of its bytes, "b" a BLOB.
std::optional<StoredValue> typedCell(const QJsonValue &cell)
{
    if (!cell.isString())
        return std::nullopt;
    const QString text = cell.toString();
    if (text.isEmpty())
        return std::nullopt;
    // A view into text, without a copy; it is valid only as long as text is.
    const QStringView rest = QStringView(text).mid(1);
    StoredValue value;
    bool ok = false;
    // "i42" becomes the integer 42 and "t" alone an empty text, which stays distinct from "n". An
    // unknown letter makes the cell undecodable.
    switch (text.front().unicode()) {
    case 'n':
        if (!rest.isEmpty())
            return std::nullopt;
        // A default-constructed StoredValue stands for NULL, so no type is set here.
        return value;
    case 'i':
        value.type = StoredValue::Type::integer;
        // Fails on an empty rest and on digits beyond 64 bits, which rejects the cell rather than
        // clamping the value.
        value.integer = rest.toLongLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    case 'r':
        value.type = StoredValue::Type::real;
        // Python writes the doubles that have no digits in these three ways.
        if (rest == QLatin1String("inf") || rest == QLatin1String("-inf") || rest == QLatin1String("nan")) {
            value.real = rest == QLatin1String("nan") ? std::numeric_limits<double>::quiet_NaN()
                : rest.startsWith(QLatin1Char('-'))  ? -std::numeric_limits<double>::infinity()
                                                     : std::numeric_limits<double>::infinity();
            return value;
        }
        value.real = rest.toDouble(&ok);
        return ok ? std::optional(value) : std::nullopt;
    case 't':
        value.type = StoredValue::Type::text;
        value.bytes = rest.toUtf8();
        return value;
    case 'x':
    case 'b': {
        // Both letters share the hexadecimal form and differ only in the type: "x6869" is the text
        // "hi", "b6869" a BLOB of the same two bytes.
        value.type = text.front() == QLatin1Char('x') ? StoredValue::Type::text : StoredValue::Type::blob;
        auto bytes = strictHex(rest);
        if (!bytes)
            return std::nullopt;
        value.bytes = std::move(*bytes);
        return value;
    }
    default:
        return std::nullopt;
    }
}

// Strict decoding: a wrong type anywhere makes the whole line undecodable.
std::optional<RemoteSQLiteSession::Response> decodeResponse(const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    RemoteSQLiteSession::Response response;
    // These two are the only required fields; every other one may be absent and then leaves its
    // optional empty.
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue ok = object.value(QLatin1String("ok"));
    if (!id.isString() || !ok.isBool())
        return std::nullopt;
    response.id = id.toString();
    response.ok = ok.toBool();

    // Returns false only for a wrong type. An absent field succeeds and leaves the optional unset,
    // so callers can tell "not sent" from an empty string.
    const auto text = [&](const char *key, std::optional<QString> &into) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (isAbsent(value))
            return true;
        if (!value.isString())
            return false;
        into = value.toString();
        return true;
    };
    // Every item must be a string, so a JSON null inside the list fails it; a SQL NULL has to
    // arrive as text in this form.
    const auto textList = [](const QJsonValue &value) -> std::optional<QStringList> {
        if (!value.isArray())
            return std::nullopt;
        QStringList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue &item : array) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    };

    if (!text("error", response.error) || !text("sqliteVersion", response.sqliteVersion)
        || !text("backupPath", response.backupPath))
        return std::nullopt;

    const QJsonValue columns = object.value(QLatin1String("columns"));
    if (!isAbsent(columns)) {
        response.columns = textList(columns);
        if (!response.columns)
            return std::nullopt;
    }
    const QJsonValue rows = object.value(QLatin1String("rows"));
    // This flag chooses how rows is decoded: true fills response.values with typed cells, false or
    // absent fills response.rows with plain text. One reply does not fill both.
    const QJsonValue typed = object.value(QLatin1String("typed"));
    if (!isAbsent(typed) && !typed.isBool())
        return std::nullopt;
    if (typed.toBool() && !isAbsent(rows)) {
        if (!rows.isArray())
            return std::nullopt;
        const QJsonArray array = rows.toArray();
        QList<QList<StoredValue>> decoded;
        decoded.reserve(array.size());
        for (const QJsonValue &row : array) {
            if (!row.isArray())
                return std::nullopt;
            const QJsonArray cells = row.toArray();
            QList<StoredValue> values;
            values.reserve(cells.size());
            for (const QJsonValue &cell : cells) {
                auto value = typedCell(cell);
                if (!value)
                    return std::nullopt;
                values.append(std::move(*value));
            }
            decoded.append(std::move(values));
        }
        response.values = std::move(decoded);
    } else if (!isAbsent(rows)) {
        if (!rows.isArray())
            return std::nullopt;
        const QJsonArray array = rows.toArray();
        QList<QStringList> decoded;
        decoded.reserve(array.size());
        for (const QJsonValue &row : array) {
            auto cells = textList(row);
            if (!cells)
                return std::nullopt;
            decoded.append(std::move(*cells));
        }
        response.rows = std::move(decoded);
        // One string of letters for each row, read only for the plain text form. A count that
        // differs from the rows would attach letters to the wrong row, so it makes the line
        // undecodable.
        const QJsonValue kinds = object.value(QLatin1String("kinds"));
        if (!isAbsent(kinds)) {
            const std::optional<QStringList> letters = textList(kinds);
            if (!letters || letters->size() != response.rows->size())
                return std::nullopt;
            QList<QByteArray> decodedKinds;
            decodedKinds.reserve(letters->size());
            for (const QString &row : *letters)
                CellKinds::appendShared(decodedKinds, row.toLatin1());
            response.kinds = std::move(decodedKinds);
        }
    }
    const QJsonValue affected = object.value(QLatin1String("affectedRows"));
    if (!isAbsent(affected)) {
        // toInteger returns this default for a number that is not whole: 3 gives 3, while 1.5
        // gives the default and rejects the line. A value that is not a number takes the same way
        // out.
        constexpr qint64 notAnInteger = std::numeric_limits<qint64>::min();
        const qint64 count = affected.isDouble() ? affected.toInteger(notAnInteger) : notAnInteger;
        if (count == notAnInteger)
            return std::nullopt;
        response.affectedRows = count;
    }
    // Follows the same rule as text above, for booleans.
    const auto flag = [&](const char *key, std::optional<bool> &into) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (isAbsent(value))
            return true;
        if (!value.isBool())
            return false;
        into = value.toBool();
        return true;
    };
    if (!flag("hasActiveWAL", response.hasActiveWAL) || !flag("inTransaction", response.inTransaction))
        return std::nullopt;
    return response;
}

// Only builds the error; the caller throws it. A line that is not UTF-8 is replaced by a
// placeholder in the message.
RemoteSQLiteSessionError undecodable(const QByteArray &line)
{
    return RemoteSQLiteSessionError::protocolFailure(QStringLiteral("Could not decode the remote SQLite response: ")
                                                     + strictUtf8(line).value_or(QStringLiteral("<unreadable response>")));
}

// Tells a reply from banner text by syntax alone: "Welcome" does not parse and "[1]" is no object,
// so both count as banner. An object with wrong fields passes here and fails later in
// decodeResponse.
bool isJsonObjectLine(const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    return parseError.error == QJsonParseError::NoError && document.isObject();
}

// Writing into a pipe whose reader is gone raises SIGPIPE, which would end the whole
// application; blocked for this thread while it writes, and a signal it caused is consumed.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Noted before anything is written, so that the destructor does not swallow a SIGPIPE that
        // was already waiting for someone else.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    }
    ~SigpipeGuard()
    {
        // The signal has to be consumed while it is still blocked; restoring the mask first would
        // deliver it.
        if (m_raised && !m_wasPending) {
            const timespec zero{};
            // With a zero timeout sigtimedwait returns at once when nothing is pending, which ends
            // the loop.
            while (sigtimedwait(&m_set, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    // Must be called after each write that failed with EPIPE, or the destructor leaves the signal
    // pending.
    void noteBrokenPipe() { m_raised = true; }

private:
    sigset_t m_set;
    // The old mask is restored rather than SIGPIPE simply unblocked, because guards nest: request
    // calls sendInterruptLocked while its own guard is alive, and the signal must stay blocked
    // when the inner one ends.
    sigset_t m_previous;
    bool m_wasPending = false;
    bool m_raised = false;
};

// Resets the caller's variable, so a second call does nothing and cannot close an unrelated file
// that has since been given the same number.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Owns both ends, [0] for reading and [1] for writing, and closes whatever has not been taken. A
// throw halfway through launch therefore leaks no descriptor.
struct Pipe {
    int fds[2] = {-1, -1};
    ~Pipe()
    {
        closeFd(fds[0]);
        closeFd(fds[1]);
    }
    // Hands the end over to the caller and leaves -1 behind, which the destructor skips.
    int take(int end) { return std::exchange(fds[end], -1); }
};

// Applied to this side's ends only. The two ends of a pipe have separate status flags, so ssh
// still sees ordinary blocking pipes.
void setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

// ---- Configuration ----

void RemoteSQLiteSession::setLaunchOverridesForTesting(const LaunchOverrides &value)
{
    // Sessions already launched keep what they started with, as the overrides are read only while
    // a launch is being prepared.
    std::lock_guard lock(overridesMutex());
    overrides() = value;
}

QString RemoteSQLiteSession::findSSHExecutable()
{
    // The usual places come before PATH, so the search path matters only when none of them holds
    // ssh.
    for (const char *candidate : {"/usr/bin/ssh", "/opt/homebrew/bin/ssh", "/usr/local/bin/ssh"}) {
        const QString path = QString::fromLatin1(candidate);
        if (isExecutableFile(path))
            return path;
    }
    const QString fromPath = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    if (!fromPath.isEmpty())
        return fromPath;
    throw RemoteSQLiteSessionError::launchFailed(QStringLiteral("Could not find `ssh` on this computer."));
}

QStringList RemoteSQLiteSession::sshArguments(const QString &host, int port, const QString &user,
                                              const QString &expandedIdentityFile, const QString &remotePath,
                                              bool readOnly)
{
    // Standard input carries the requests, so ssh must not prompt: BatchMode makes it fail
    // instead. -T avoids a terminal, which would echo and alter the byte stream. Three unanswered
    // probes 30 seconds apart end a dead link after about 90 seconds. accept-new stores the key of
    // an unknown host but refuses one that has changed.
    QStringList arguments{QStringLiteral("-T"),
                          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10"),
                          QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=30"),
                          QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=3"),
                          QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
                          QStringLiteral("-p"), QString::number(port)};
    if (!expandedIdentityFile.isEmpty())
        arguments << QStringLiteral("-i") << expandedIdentityFile;
    // ssh keeps the first value it is given for an option, so an extra -o cannot replace one set
    // above.
    arguments << currentOverrides().extraOptions;
    // Nothing after "--" is read as an option, whatever the user and host hold.
    arguments << QStringLiteral("--") << user + QLatin1Char('@') + host;
    // The remote login shell parses the command, so program and path travel as base64, whose
    // alphabet has no quotes, spaces or "$". The path "/tmp/a b.db" becomes "L3RtcC9hIGIuZGI=", a
    // single word without quoting. The path must not be empty, or its argument would vanish;
    // launch checks that.
    const QString program = QString::fromLatin1(remoteHelperProgramText().toBase64());
    const QString path = QString::fromLatin1(remotePath.toUtf8().toBase64());
    // Passing the program with -c leaves standard input free for requests, and -u keeps replies
    // from sitting in Python's output buffer.
    arguments << QStringLiteral("python3 -u -c 'import base64;exec(base64.b64decode(\"") + program
                     + QStringLiteral("\"))' ") + path + (readOnly ? QStringLiteral(" 1") : QStringLiteral(" 0"));
    return arguments;
}

// ---- Launch ----

std::unique_ptr<RemoteSQLiteSession> RemoteSQLiteSession::launch(const QString &rawHost, int port,
                                                                  const QString &rawUser,
                                                                  const QString &identityFile,
                                                                  const QString &rawRemotePath, bool readOnly,
                                                                  const std::function<void(std::shared_ptr<AbortHandle>)> &started)
{
    // The settings are checked before any pipe or process exists, so a bad one fails without side
    // effects.
    const QString host = rawHost.trimmed();
    const QString user = rawUser.trimmed();
    const QString remotePath = rawRemotePath.trimmed();
    using Error = RemoteSQLiteSessionError;
    if (host.isEmpty())
        throw Error::invalidConfiguration(QStringLiteral("SSH host is required."));
    if (user.isEmpty())
        throw Error::invalidConfiguration(QStringLiteral("SSH username is required."));
    if (port < 1 || port > 65535)
        throw Error::invalidConfiguration(QStringLiteral("SSH port must be between 1 and 65535."));
    if (remotePath.isEmpty())
        throw Error::invalidConfiguration(QStringLiteral("Remote SQLite path is required."));
    // ssh would read a leading "-" as an option and split the target at "@" or white space.
    if (host.startsWith(QLatin1Char('-')) || hasSpaceOrControl(host) || host.contains(QLatin1Char('@')))
        throw Error::invalidConfiguration(
            QStringLiteral("SSH host must not begin with “-” or contain spaces, control characters or “@”."));
    if (user.startsWith(QLatin1Char('-')) || hasSpaceOrControl(user))
        throw Error::invalidConfiguration(
            QStringLiteral("SSH username must not begin with “-” or contain spaces or control characters."));

    QString executable;
    // An override that is set but not executable fails the launch; it does not fall back to the
    // search.
    const QString overriddenExecutable = currentOverrides().sshExecutable;
    if (overriddenExecutable.isEmpty())
        executable = findSSHExecutable();
    else if (isExecutableFile(overriddenExecutable))
        executable = overriddenExecutable;
    else
        throw Error::launchFailed(QStringLiteral("Could not find `ssh` on this computer."));

    // "~" means nothing to QFileInfo, so it is expanded before the check. An empty setting skips
    // both and leaves the choice of key to ssh.
    QString identity = identityFile.trimmed();
    if (!identity.isEmpty()) {
        identity = HomePath::expandTilde(identity);
        if (!QFileInfo::exists(identity))
            throw Error::invalidConfiguration(QStringLiteral("SSH identity file not found at ") + identity
                                              + QLatin1Char('.'));
    }
    const QStringList arguments = sshArguments(host, port, user, identity, remotePath, readOnly);

    // O_CLOEXEC is set in the same call that creates the pipe, so a process started by another
    // thread at that moment cannot inherit an end and hold the pipe open.
    Pipe input, output, errorOutput;
    if (pipe2(input.fds, O_CLOEXEC) != 0 || pipe2(output.fds, O_CLOEXEC) != 0
        || pipe2(errorOutput.fds, O_CLOEXEC) != 0)
        throw Error::launchFailed(QStringLiteral("Could not start SSH: ") + errnoText(errno));

    QList<QByteArray> argumentBytes{QFile::encodeName(executable)};
    for (const QString &argument : arguments)
        argumentBytes.append(argument.toUtf8());
    // Holds pointers into argumentBytes, which must therefore stay unchanged and alive until
    // posix_spawn has returned.
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so ssh keeps exactly these three while
    // the originals close when it starts.
    posix_spawn_file_actions_adddup2(&actions, input.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorOutput.fds[1], STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors that other code left inheritable must not keep pipes open through the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A child inherits the caller's signal mask and ignored signals. ssh starts with nothing
    // blocked and with the default SIGPIPE, whatever this application or thread has set.
    sigset_t noSignals, defaultSignals;
    sigemptyset(&noSignals);
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Without a controlling terminal ssh can never stop to ask for anything.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);

    // Created before the spawn, so that as soon as a child exists there is an object whose
    // destructor ends it.
    std::unique_ptr<RemoteSQLiteSession> session(new RemoteSQLiteSession);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and it does not search PATH,
    // so argv.front() has to be a usable path.
    const int spawnError = posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0)
        throw Error::launchFailed(QStringLiteral("Could not start SSH: ") + errnoText(spawnError));

    session->m_remotePath = remotePath;
    {
        std::lock_guard lock(session->m_child->mutex);
        session->m_child->pid = pid;
    }
    if (started)
        started(session->m_child);
    // The child's ends belong to the child alone: a write end kept here would hide the end of
    // its output.
    closeFd(input.fds[0]);
    closeFd(output.fds[1]);
    closeFd(errorOutput.fds[1]);
    // Ownership moves from the Pipe objects to the session, whose destructor closes these ends
    // from now on.
    session->m_input = input.take(1);
    session->m_output = output.take(0);
    session->m_errorOutput = errorOutput.take(0);
    setNonBlocking(session->m_input);
    setNonBlocking(session->m_output);
    setNonBlocking(session->m_errorOutput);

    // On failure the session's destructor ends and reaps the child.
    const Response ready = session->readReadyResponse();
    if (ready.id == QLatin1String("ready") && ready.ok) {
        session->m_sqliteVersion = ready.sqliteVersion.value_or(QStringLiteral("unknown"));
        return session;
    }
    session->terminateChild();
    throw Error::protocolFailure(ready.error.value_or(QStringLiteral("The remote SQLite helper did not become ready.")));
}

RemoteSQLiteSession::~RemoteSQLiteSession()
{
    // Sends no close request, so a helper that does not answer cannot hold up destruction. After
    // close has run, the first two calls find nothing left to do.
    closeInput();
    terminateChild();
    closeFd(m_output);
    closeFd(m_errorOutput);
}

// ---- Requests ----

RemoteSQLiteSession::Response RemoteSQLiteSession::request(const QString &action, const std::optional<QString> &sql,
                                                           const std::optional<QString> &name, bool allowClosed,
                                                           bool typedCells)
{
    using Error = RemoteSQLiteSessionError;
    // allowClosed exists for close, which marks the session closed before it sends its own last
    // request.
    if (m_isClosed && !allowClosed)
        throw Error::protocolFailure(QStringLiteral("The remote SQLite session is closed.")).endingSession();
    if (m_outputEndedMessage)
        throw Error::launchFailed(*m_outputEndedMessage).endingSession();
    // The flag stays set until clearInterrupt, so each request up to then fails here before
    // anything is written, with the helper's own wording.
    if (m_interruptRequested.load())
        throw Error::remoteFailure(kInterrupted);

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("action"), action}};
    if (sql)
        object.insert(QStringLiteral("sql"), *sql);
    if (name)
        object.insert(QStringLiteral("name"), *name);
    if (typedCells)
        object.insert(QStringLiteral("typed"), true);
    // Compact JSON escapes line breaks inside strings, so SQL of several lines still makes one
    // line and the newline added below is the only one.
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.append('\n');

    qsizetype written = 0;
    {
        // Held for the whole line, so an interrupt line from another thread cannot land in the
        // middle of it.
        std::lock_guard inputLock(m_inputMutex);
        SigpipeGuard guard;
        while (written < line.size()) {
            if (m_input < 0)
                throw Error::protocolFailure(QStringLiteral("Could not write to the remote SQLite session: ")
                                             + errnoText(EBADF));
            // A pipe may take only part of a long line: of 200000 bytes the first write may accept
            // 65536, and the loop goes on from there once pump reports room.
            const ssize_t count = ::write(m_input, line.constData() + written, static_cast<size_t>(line.size() - written));
            if (count > 0) {
                written += count;
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN) {
                pump(true); // the pipe is full: wait, still draining the child's error output
                continue;
            }
            const int error = count < 0 ? errno : EIO;
            const Error failure = Error::protocolFailure(QStringLiteral("Could not write to the remote SQLite session: ")
                                                         + errnoText(error));
            if (error == EPIPE) {
                // Nobody reads the requests any more: the helper or its link is gone for good.
                guard.noteBrokenPipe();
                m_inputBroken = true;
                throw failure.endingSession();
            }
            throw failure;
        }
        // Set only when the whole line is out, because from here on an interrupt may name this id.
        // The call below sends one that arrived during the write, when interrupt found the lock
        // taken.
        m_requestInFlight = id;
        m_interruptSent = false;
        sendInterruptLocked();
    }
    // An interrupt that found the input busy with this request left the line to this thread.
    if (m_interruptRequested.load()) {
        // Covers an interrupt that came after the check above but before the lock was released;
        // m_interruptSent keeps the line from going out twice.
        std::lock_guard inputLock(m_inputMutex);
        sendInterruptLocked();
    }

    // The reply is awaited without the input lock, so that interrupt can write while the statement
    // runs. Each way out clears m_requestInFlight, or a late interrupt would name a request that
    // has ended.
    Response reply;
    try {
        reply = readResponse();
    } catch (const Error &error) {
        {
            std::lock_guard inputLock(m_inputMutex);
            m_requestInFlight.clear();
        }
        // The helper was ready, so output that ends now ends the session, not its launch.
        if (m_outputEndedMessage)
            throw error.endingSession();
        throw;
    } catch (...) {
        std::lock_guard inputLock(m_inputMutex);
        m_requestInFlight.clear();
        throw;
    }
    {
        std::lock_guard inputLock(m_inputMutex);
        m_requestInFlight.clear();
    }
    if (reply.id != id) {
        // Every later reply would answer an earlier request: the session cannot be trusted.
        m_isClosed = true;
        // Passing true sends SIGKILL at once, without the SIGTERM and its grace period.
        terminateChild(true);
        throw Error::protocolFailure(QStringLiteral("Remote SQLite responses arrived out of order."));
    }
    // Stored before ok is checked, since a failed statement may also have changed the transaction
    // state.
    if (reply.inTransaction)
        m_lastKnownInTransaction = *reply.inTransaction;
    // Thrown without endingSession: the statement failed, but request and reply are still in step
    // and the session can go on.
    if (!reply.ok)
        throw Error::remoteFailure(reply.error.value_or(QStringLiteral("Remote SQLite operation failed.")));
    return reply;
}

QString RemoteSQLiteSession::backup(const QString &name)
{
    const Response reply = request(QStringLiteral("backup"), std::nullopt, name);
    // The caller gets either a path that is not empty or an exception.
    if (!reply.backupPath || reply.backupPath->isEmpty())
        throw RemoteSQLiteSessionError::protocolFailure(QStringLiteral("The remote backup path was not returned."));
    return *reply.backupPath;
}

bool RemoteSQLiteSession::inTransaction()
{
    // Only a request changes the helper's connection, and its reply told the state that
    // request left, so a session that can still take requests need not ask again. One that
    // cannot fails as the request would.
    if (m_lastKnownInTransaction && !hasEnded() && !m_interruptRequested.load())
        return *m_lastKnownInTransaction;
    // Reached while no reply has told the state yet, and also when the session has ended or is
    // interrupted, where request throws. An answer is remembered by request for the next call.
    const Response reply = request(QStringLiteral("transaction"));
    if (!reply.inTransaction)
        throw RemoteSQLiteSessionError::protocolFailure(
            QStringLiteral("The remote transaction state was not returned."));
    return *reply.inTransaction;
}

void RemoteSQLiteSession::close()
{
    if (m_isClosed)
        return;
    // Set before the request, so a second close returns at once even if this request fails.
    m_isClosed = true;
    try {
        request(QStringLiteral("close"), std::nullopt, std::nullopt, true);
    } catch (...) {
        // Closing never fails; the child is ended below in any case.
    }
    closeInput();
    terminateChild();
}

void RemoteSQLiteSession::AbortHandle::abort()
{
    // terminateChild reaps the child under the same mutex, so a positive pid here still belongs to
    // it. A handle that outlives the session finds -1 and does nothing.
    std::lock_guard lock(mutex);
    if (pid > 0)
        ::kill(pid, SIGKILL);
}

void RemoteSQLiteSession::abort()
{
    // A worker blocked in pump wakes when the output of the killed child ends, and fails through
    // failOutputEnded.
    m_child->abort();
}

void RemoteSQLiteSession::interrupt()
{
    // Set before the lock is tried: if the worker holds the lock, it looks at the flag again after
    // its write and finds it.
    m_interruptRequested = true;
    // Never waits for the worker: while it writes a request it holds the input, and it sends
    // the interrupt line itself once the request is out.
    std::unique_lock inputLock(m_inputMutex, std::try_to_lock);
    if (inputLock.owns_lock())
        sendInterruptLocked();
}

void RemoteSQLiteSession::clearInterrupt()
{
    // Clears only the flag and does not recall a line already sent. The next request resets
    // m_interruptSent itself.
    m_interruptRequested = false;
}

void RemoteSQLiteSession::sendInterruptLocked()
{
    // The caller must hold m_inputMutex. Nothing is sent between requests; an interrupt then only
    // leaves the flag, which stops the next request.
    if (!m_interruptRequested.load() || m_requestInFlight.isEmpty() || m_interruptSent || m_input < 0)
        return;
    // Set before the write, so an attempt that is given up is not repeated for this request.
    m_interruptSent = true;
    // Carries the id of the request it is meant to stop. With a 36-character id the whole line is
    // 67 bytes, well below the 512 that POSIX guarantees for PIPE_BUF.
    QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("id"), m_requestInFlight},
                                                {QStringLiteral("action"), QStringLiteral("interrupt")}})
                          .toJson(QJsonDocument::Compact);
    line.append('\n');
    // Shorter than PIPE_BUF, so a write puts the whole line or nothing: the stream never holds
    // half an interrupt line, even when the wait for room is given up.
    SigpipeGuard guard;
    // The wait for room is limited because the input lock is held meanwhile and the caller of
    // interrupt may be the one waiting.
    const QDeadlineTimer deadline(kInterruptWriteLimitMs);
    for (;;) {
        const ssize_t count = ::write(m_input, line.constData(), static_cast<size_t>(line.size()));
        if (count >= 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && !deadline.hasExpired()) {
            pollfd room{m_input, POLLOUT, 0};
            ::poll(&room, 1, static_cast<int>(deadline.remainingTime()));
            continue;
        }
        if (errno == EPIPE)
            guard.noteBrokenPipe();
        return; // the worker's read reports a helper that has gone
    }
}

// ---- Reading ----

RemoteSQLiteSession::Response RemoteSQLiteSession::readResponse(LineLimit limit)
{
    const QByteArray line = readLine(limit);
    auto response = decodeResponse(line);
    if (!response)
        throw undecodable(line);
    return std::move(*response);
}

RemoteSQLiteSession::Response RemoteSQLiteSession::readReadyResponse()
{
    int skippedLines = 0;
    qsizetype skippedBytes = 0;
    for (;;) {
        const QByteArray line = readLine(LineLimit::beforeReady);
        if (isJsonObjectLine(line)) {
            auto response = decodeResponse(line);
            if (!response)
                throw undecodable(line);
            return std::move(*response);
        }
        // A banner or message of the day from the remote login shell.
        ++skippedLines;
        // The extra 1 counts the newline that readLine removed. With the limits above, 100 skipped
        // lines still pass and the 101st throws.
        skippedBytes += line.size() + 1;
        if (skippedLines > kMaxSkippedLines || skippedBytes > kMaxSkippedBytes)
            throw undecodable(line);
    }
}

QByteArray RemoteSQLiteSession::readLine(LineLimit limit)
{
    for (;;) {
        // The search resumes where the last one stopped, so a long reply that arrives in many
        // chunks is scanned once rather than from its start after each read.
        const qsizetype end = m_outputBuffer.indexOf('\n', m_scannedBytes);
        if (end >= 0) {
            QByteArray line = m_outputBuffer.left(end);
            // Removes the newline too; what follows belongs to the next line, so scanning starts
            // at 0 again.
            m_outputBuffer.remove(0, end + 1);
            m_scannedBytes = 0;
            return line;
        }
        m_scannedBytes = m_outputBuffer.size();
        // Applies only before the helper is ready; later replies may be of any length.
        if (limit == LineLimit::beforeReady && m_outputBuffer.size() > kMaxSkippedBytes)
            throw undecodable(m_outputBuffer.left(kMaxSkippedBytes));
        // Asked only after the buffer holds no complete line, so lines that arrived before the end
        // are still delivered.
        if (m_outputEndedMessage)
            throw RemoteSQLiteSessionError::launchFailed(*m_outputEndedMessage);
        pump(false);
    }
}

void RemoteSQLiteSession::pump(bool forWriting)
{
    for (;;) {
        pollfd fds[2] = {};
        // While a request is being written only room in the input matters: no reply is due before
        // its line is complete.
        fds[0].fd = forWriting ? m_input : m_output;
        fds[0].events = forWriting ? POLLOUT : POLLIN;
        fds[1].fd = m_errorOutput; // a negative fd is ignored by poll
        fds[1].events = POLLIN;
        // There is no timeout, so a slow statement is not a failure; the wait ends with data, with
        // the end of the output, or when abort kills ssh.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw RemoteSQLiteSessionError::protocolFailure(QStringLiteral("Could not read the remote SQLite session: ")
                                                            + errnoText(errno));
        }
        // Error output is drained in either mode. Were its pipe to fill up, the child would block
        // on it and neither read nor answer, and both sides would wait for ever.
        if (fds[1].revents)
            drainErrorOutput();
        if (forWriting) {
            if (fds[0].revents)
                return; // writable, or an error that the next write reports
            continue;
        }
        // Only error output woke the poll, so keep waiting for the reply.
        if (!fds[0].revents)
            continue;
        char chunk[kReadChunk];
        const ssize_t count = ::read(m_output, chunk, sizeof chunk);
        if (count > 0) {
            m_outputBuffer.append(chunk, count);
            return;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Reached at the end of the output or on a read error. It throws, so the loop does not go
        // round again.
        failOutputEnded();
    }
}

void RemoteSQLiteSession::drainErrorOutput()
{
    // Reads until the non-blocking pipe is empty, so one call takes everything that is there.
    while (m_errorOutput >= 0) {
        char chunk[kReadChunk];
        const ssize_t count = ::read(m_errorOutput, chunk, sizeof chunk);
        if (count > 0) {
            m_errorBuffer.append(chunk, count);
            if (m_errorBuffer.size() > kErrorOutputLimit) {
                // Keep the end, where ssh puts the reason; never start inside a UTF-8 sequence.
                qsizetype cut = m_errorBuffer.size() - kErrorOutputLimit;
                while (cut < m_errorBuffer.size() && (static_cast<unsigned char>(m_errorBuffer[cut]) & 0xC0) == 0x80)
                    ++cut;
                m_errorBuffer.remove(0, cut);
            }
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Left open, an ended pipe would make every poll return at once and turn the wait in pump
        // into a busy loop.
        if (count == 0 || errno != EAGAIN)
            closeFd(m_errorOutput); // ended: stop polling it
        return;
    }
}

void RemoteSQLiteSession::failOutputEnded()
{
    // The order matters: the child is ended first, so that the drain below finds its last words
    // already in the pipe.
    closeFd(m_output);
    terminateChild();
    drainErrorOutput(); // what the child wrote before it ended; a lingering grandchild is not waited for
    const QString text = strictUtf8(m_errorBuffer).value_or(QString()).trimmed();
    // Kept for the life of the session: readLine and request fail with this same text from now on.
    m_outputEndedMessage = text.isEmpty() ? kClosedUnexpectedly : text;
    throw RemoteSQLiteSessionError::launchFailed(*m_outputEndedMessage);
}

// ---- The child ----

void RemoteSQLiteSession::closeInput()
{
    // The lock keeps interrupt on another thread from writing to the descriptor while it is
    // closed, when its number may already belong to another file.
    std::lock_guard inputLock(m_inputMutex);
    closeFd(m_input);
}

void RemoteSQLiteSession::terminateChild(bool kill)
{
    const pid_t pid = m_child->pid; // only this thread changes it
    if (pid <= 0)
        return;
    // Waits without reaping, so abort() on another thread can never signal a reused pid.
    const auto hasExited = [pid](bool block) {
        // Zeroed because waitid with WNOHANG also succeeds when the child is still running,
        // leaving si_pid at 0; only a match with pid means it has exited.
        siginfo_t info{};
        const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
        int rc;
        do {
            rc = waitid(P_PID, static_cast<id_t>(pid), &info, options);
        } while (rc < 0 && errno == EINTR);
        return rc < 0 || info.si_pid == pid; // an error means there is nothing left to wait for
    };
    // A child that has already exited gets no signal and goes straight to the reaping below.
    if (!hasExited(false)) {
        ::kill(pid, kill ? SIGKILL : SIGTERM);
        bool exited = false;
        // Checks 200 times, 10 milliseconds apart, so a child has about two seconds to end before
        // SIGKILL, which it cannot ignore. That is why the blocking wait after it can be expected
        // to return.
        for (int i = 0; i < 200 && !exited; ++i) {
            exited = hasExited(false);
            if (!exited)
                ::usleep(10000);
        }
        if (!exited) {
            ::kill(pid, SIGKILL);
            hasExited(true);
        }
    }
    // Reaping and setting -1 happen under one lock, so abort sees either a pid not yet reaped or
    // none. The child has exited by now, so WNOHANG still collects it.
    std::lock_guard lock(m_child->mutex);
    ::waitpid(pid, nullptr, WNOHANG);
    m_child->pid = -1;
}
