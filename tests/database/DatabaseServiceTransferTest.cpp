/*
 * Moves whole databases in and out through DatabaseService and checks that nothing is lost,
 * changed or left behind: SQL literals, the script reader, imports, backups, dumps and table
 * exports. Most tests build a file with SqliteFile, open it in the fixture's service, run one job
 * and await it, then compare rows, bytes or progress reports. Round trips write dump.sql, load it
 * into a second file and compare the two databases. The remote fixture runs the same jobs over ssh
 * and keeps the local helpers, so a file dumped remotely can be loaded locally.
 */
#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSession.h"
#include "sql/SqlLiteral.h"
#include "sql/SqlScriptReader.h"

#include "support/Await.h"
#include "support/FileBytes.h"
#include "support/SqliteFile.h"
#include "support/SshServerSuite.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <sys/stat.h>

namespace {

// The mask drops the file type bits: a regular file's 0100640 becomes 0640. If stat fails, the
// zeroed struct gives 0, which equals none of the modes the tests expect.
mode_t permissionsOf(const QString &path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

// Progress arrives on the service's worker; the test reads it after the job finished.
template <typename P>
struct ProgressLog {
    std::mutex mutex;
    QList<P> reports;
    // The returned function points back at this log, so the log must outlive the job. The tests
    // declare it before starting the job and await the job in the same scope.
    std::function<void(const P &)> callback()
    {
        return [this](const P &progress) {
            std::lock_guard lock(mutex);
            reports.append(progress);
        };
    }
};

// Leaves out the busy flag; tests that care about it check it separately.
QString importText(const DatabaseImportProgress &p)
{
    return QStringLiteral("%1 %2/%3").arg(p.detail).arg(p.bytesProcessed).arg(p.totalBytes);
}

// A report without a current object shows "-" in its place.
QString dumpText(const DatabaseDumpProgress &p)
{
    return QStringLiteral("%1 %2/%3 %4").arg(p.detail).arg(p.completedObjects).arg(p.totalObjects).arg(p.currentObject.value_or("-"));
}

class TransferTest : public TempFolderTest {
protected:
    // The copy as the change runner takes it, on the worker.
    QFuture<QString> backup(const QString &destination)
    {
        // The destination is captured by copy, since the job may run after this function has
        // returned its future.
        return service.submit([this, destination] { return service.backupNow(destination); });
    }

    // The name is relative to the temporary folder. A writable open creates a missing file, which
    // is how tests get an empty target, and it may follow an earlier open without a close between
    // them.
    void openLocal(const QString &file, bool readOnly = false) { await(service.open(path(file), readOnly)); }

    QList<QStringList> query(const QString &sql)
    {
        const QueryResult result = await(service.executeQuery(sql));
        // A failed statement is recorded as a test failure but the rows are still returned, so the
        // caller's own comparison runs as well.
        EXPECT_FALSE(result.error) << result.error.value_or(QString()).toStdString();
        return result.rows;
    }

    QString dump(const QList<DatabaseDumpObject> &objects, const DatabaseDumpOptions &options = {},
                 ProgressLog<DatabaseDumpProgress> *log = nullptr)
    {
        // Each call writes the same dump.sql, replacing the last one. An import of that path
        // afterwards loads the most recent dump. Without a log the service gets a null callback.
        await(service.dumpDatabase(QStringLiteral("main"), objects, options, path("dump.sql"),
                                   log ? log->callback() : nullptr));
        return QString::fromUtf8(readAll(path("dump.sql")));
    }

    // Every row of g and docs exported as INSERT statements, whatever the caller knew of g
    // (nothing, or columns without their generated ones), loads into a fresh file of the same
    // schema and gives back the same rows: the export reads which columns take a value itself.
    void tableExportInsertsLoadBack(const std::function<void(const QString &)> &open)
    {
        // The table has one generated column of each kind, dbl computed on reading and up stored
        // in the file. The engine refuses an INSERT that names either. An fts5 table has hidden
        // columns besides body, which must not appear in the export either.
        const QString schema = QStringLiteral(
            "CREATE TABLE g(id INTEGER PRIMARY KEY, a INTEGER, dbl INTEGER GENERATED ALWAYS AS (a*2) VIRTUAL,"
            " name TEXT, up TEXT GENERATED ALWAYS AS (upper(name)) STORED);"
            "CREATE VIRTUAL TABLE docs USING fts5(body);");
        SqliteFile::run(path("generated.db"), schema + "INSERT INTO g(id, a, name) VALUES (1, 2, 'ann'), (2, NULL, 'O''Brien');"
                                                       "INSERT INTO docs VALUES ('hello world'), ('second doc');");
        open("generated.db");
        // Only the names are filled in, so nothing in this list tells that dbl and up are
        // generated. An export that trusted the caller would write them and fail to load.
        QList<ColumnInfo> stale;
        for (const char *name : {"id", "a", "dbl", "name", "up"}) {
            stale.append(ColumnInfo());
            stale.last().field = QLatin1String(name);
        }
        const struct {
            const char *name;
            QString table;
            QList<ColumnInfo> known;
            QString rows;
        } cases[] = {
            {"nothing known of the table", "g", {}, "SELECT quote(id), quote(a), quote(dbl), quote(name), quote(up) FROM g"},
            {"its generated columns taken for ordinary ones", "g", stale,
             "SELECT quote(id), quote(a), quote(dbl), quote(name), quote(up) FROM g"},
            {"a virtual table's hidden columns", "docs", {}, "SELECT rowid, body FROM docs WHERE docs MATCH 'hello OR doc'"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            TableExportRequest request;
            request.item = SidebarItem{QStringLiteral("main"), c.table, SidebarItem::Kind::table};
            request.format = QueryExportFormat::insertStatements;
            request.destinationPath = path("export.sql");
            request.structure = c.known;
            // The job's result is the number of rows written, two for both tables.
            EXPECT_EQ(await(service.exportTable(request, [](qint64, bool) {})), 2);
            const QString statements = QString::fromUtf8(readAll(path("export.sql")));
            // The schema is created anew for each case, which would fail if the tables of the last
            // case were still there.
            QFile::remove(path("loaded.db"));
            try {
                SqliteFile::run(path("loaded.db"), schema + statements);
            } catch (const std::exception &failure) {
                ADD_FAILURE() << failure.what() << "\n" << statements.toStdString();
            }
            const QList<QStringList> expected = SqliteFile::rows(path("generated.db"), c.rows);
            // Two empty results would also be equal, so the size is checked first. For docs,
            // 'hello OR doc' finds one word in each row, and it finds them in the loaded file only
            // if its full-text index was filled.
            EXPECT_EQ(expected.size(), 2);
            EXPECT_EQ(SqliteFile::rows(path("loaded.db"), c.rows), expected);
        }
    }

    DatabaseService service;
};

DatabaseDumpObject table(const QString &name)
{
    return {name, DatabaseDumpObject::Kind::table};
}

DatabaseDumpObject view(const QString &name)
{
    return {name, DatabaseDumpObject::Kind::view};
}

} // namespace

// ---------------------------------------------------------------- literals

TEST(TransferSqlLiteral, RealsReadBackAsTheSameDouble)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The values cover both ends of the range: 5e-324 is the smallest double above zero and
    // 2.2250738585072014e-308 the smallest with full precision. 3.0 and -7.0 would turn into
    // integers if written without a point.
    const double values[] = {0.1, 2.5, 3.0, -7.0, 1e16, 1.2345678901234568e17, 1e300, 5e-324, 2.2250738585072014e-308,
                             -1.5e-7, 8.436588432885235e-308, 3.62550816590386e-300, 123456.789,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        for (const bool exact : {false, true}) {
            // Infinity is tested in the plain form only.
            if (exact && std::isinf(value))
                continue;
            QByteArray literal;
            exact ? SqlLiteral::appendExactReal(literal, value) : SqlLiteral::appendReal(literal, value);
            SCOPED_TRACE(literal.toStdString());
            sqlite3_stmt *statement = nullptr;
            // The inner SELECT evaluates the literal once under a name, so the type and the value
            // come from the same reading. A literal such as 3 would report "integer" here.
            ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT typeof(x), x FROM (SELECT " + literal + " AS x)").constData(),
                                         -1, &statement, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "real");
            // The value has to be fetched before the statement is finalized, which frees the row.
            const double back = sqlite3_column_double(statement, 1);
            sqlite3_finalize(statement);
            // The plain digits are the shortest ones; only this engine's reading of a few of them
            // is off, which is what the exact form is for.
            if (exact || !(value == 8.436588432885235e-308 || value == 3.62550816590386e-300)) {
                // Comparing the bytes is stricter than ==, under which -0.0 and 0.0 are equal.
                EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << back;
            }
        }
    }
    sqlite3_close(db);
}

TEST(TransferSqlLiteral, WritesEachKindAsQuoteWould)
{
    struct Case {
        const char *name;
        QByteArray literal;
        const char *expected;
    };
    // The length is passed along with the pointer, so a NUL inside the text does not end it.
    const auto text = [](const QByteArray &bytes) {
        QByteArray out;
        SqlLiteral::appendText(out, bytes.constData(), bytes.size());
        return out;
    };
    const auto real = [](double v) {
        QByteArray out;
        SqlLiteral::appendReal(out, v);
        return out;
    };
    const auto integer = [](qint64 v) {
        QByteArray out;
        SqlLiteral::appendInteger(out, v);
        return out;
    };
    QByteArray blob;
    SqlLiteral::appendBlob(blob, "\x01\xAB\xFF", 3);
    // Text with a NUL or with invalid UTF-8 goes out in hexadecimal: the bytes 61 00 62 become
    // X'610062', and the CAST makes them text again instead of a blob. 9e999 is too large for a
    // double and is read as infinity. SQLite stores NaN as NULL, so that is what is written.
    const Case cases[] = {
        {"apostrophes doubled", text("it's 'quoted'"), "'it''s ''quoted'''"},
        {"text NULL stays text", text("NULL"), "'NULL'"},
        {"empty text", text(""), "''"},
        {"non-ASCII kept", text("h\xC3\xA9llo"), "'h\xC3\xA9llo'"},
        {"NUL inside text", text(QByteArray("a\0b", 3)), "CAST(X'610062' AS TEXT)"},
        {"invalid UTF-8", text("\xFF"), "CAST(X'FF' AS TEXT)"},
        {"blob", blob, "X'01ABFF'"},
        {"integral real keeps a point", real(3.0), "3.0"},
        {"large real", real(1e16), "1e+16"},
        {"infinity", real(std::numeric_limits<double>::infinity()), "9e999"},
        {"minus infinity", real(-std::numeric_limits<double>::infinity()), "-9e999"},
        {"nan", real(std::nan("")), "NULL"},
        {"smallest integer", integer(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.literal.toStdString(), std::string(c.expected));
    }
    // A bare Inf is no number in SQL and would be read as a name, so it is replaced. In quotes it
    // is a text that happens to spell Inf, and it must stay as it is.
    EXPECT_EQ(SqlLiteral::fromQuoted("Inf"), "9e999");
    EXPECT_EQ(SqlLiteral::fromQuoted("-Inf"), "-9e999");
    EXPECT_EQ(SqlLiteral::fromQuoted("'Inf'"), "'Inf'");
}

// The expected literals are what the sqlite3 shell's .dump writes for the same texts: no line
// break stands raw, where the shell would drop a carriage return before a line feed.
TEST(TransferSqlLiteral, LineBreaksInTextAreWrittenAsTheShellsDumpWritesThem)
{
    // A line break is written as an escape, and replace() puts the real character back. The escape
    // must not occur in the text itself, or that text would be changed too. If \r is present, \015
    // is tried, then (\r0), then (\r1): the case with every plain escape taken ends at (\r1) for
    // the carriage return, while the line feed already finds (\n0) free.
    const struct {
        const char *name;
        QByteArray text;
        const char *expected;
    } cases[] = {
        {"line feed only", "a\nb", R"(replace('a\nb','\n',char(10)))"},
        {"carriage return only", "\r", R"(replace('\r','\r',char(13)))"},
        {"a carriage return at the end", "end\r", R"(replace('end\r','\r',char(13)))"},
        {"CR LF", "line1\nline2\r\nline3", R"(replace(replace('line1\nline2\r\nline3','\r',char(13)),'\n',char(10)))"},
        {"only line breaks", "\r\n\r\n", R"(replace(replace('\r\n\r\n','\r',char(13)),'\n',char(10)))"},
        {"apostrophes beside a line feed", "it's\n'x'", R"(replace('it''s\n''x''','\n',char(10)))"},
        {"backslash-r and backslash-n as text", "\\r and \\n\r\n",
         R"(replace(replace('\r and \n\015\012','\015',char(13)),'\012',char(10)))"},
        {"every plain escape taken", "\\r\\015(\\r0)\\n\\012\r\n",
         R"(replace(replace('\r\015(\r0)\n\012(\r1)(\n0)','(\r1)',char(13)),'(\n0)',char(10)))"},
        {"backslash-r text without a line break", "\\r", R"('\r')"},
        {"NUL beside a line break stays hexadecimal", QByteArray("a\0\n", 3), "CAST(X'61000A' AS TEXT)"},
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray literal;
        SqlLiteral::appendText(literal, c.text.constData(), c.text.size());
        EXPECT_EQ(literal.toStdString(), std::string(c.expected));
        // The engine reads the very bytes back, as text.
        sqlite3_stmt *statement = nullptr;
        // hex() makes every byte visible, including a NUL at which a C string would end.
        ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT typeof(x), hex(x) FROM (SELECT " + literal + " AS x)").constData(),
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "text");
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))),
                  c.text.toHex().toUpper());
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// ---------------------------------------------------------------- script reader

TEST(TransferSqlScriptReader, CutsWhereTheEngineSeesCompleteStatements)
{
    // Each entry hides semicolons where a plain search would cut wrongly: in a trigger body, in
    // strings, in four kinds of quoted names or texts and in both kinds of comment. White space
    // and comments after a semicolon belong to the next entry, so the joined entries are exactly
    // the script.
    const QStringList statements = {
        QStringLiteral("CREATE TABLE t(a, b, c, d);"),
        QStringLiteral("\nCREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN\n  INSERT INTO log VALUES ('a;b');\n"
                       "  UPDATE t SET a = CASE WHEN 1 THEN 2 END;\nEND;"),
        QStringLiteral("\n-- note; not a statement\nINSERT INTO t VALUES ('it''s; fine', \"x;y\", [z;w], `q;r`);"),
        QStringLiteral("\n/* block; comment **/ SELECT 1 - 2 / 3;"),
        QStringLiteral(";"),
        QStringLiteral("\n  SELECT 'caf\u00e9' -- no semicolon at the end"),
    };
    const QByteArray script = statements.join(QString()).toUtf8();

    // One-byte chunks hand out every statement as soon as its end is read.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(7)}) {
        SCOPED_TRACE(chunk);
        QBuffer device;
        device.setData(script);
        device.open(QIODevice::ReadOnly);
        SqlScriptReader reader(device, chunk);
        QStringList runs;
        QByteArrayView run;
        while (reader.next(run)) {
            // The byte after the run must be NUL, so the run can be handed to a C function that
            // expects a terminated string.
            EXPECT_EQ(run.data()[run.size()], '\0');
            runs.append(QString::fromUtf8(run));
            // The count covers what has been handed out so far, not what was read ahead from the
            // device.
            EXPECT_EQ(reader.consumedBytes(), runs.join(QString()).toUtf8().size());
        }
        EXPECT_FALSE(reader.hasReadError());
        // Larger chunks may return several statements in one run: with two bytes, the end of "/
        // 3;" and the lone semicolon after it can arrive together. Only the joined text is
        // compared for those.
        if (chunk == 1) {
            EXPECT_EQ(runs, statements);
        }
        EXPECT_EQ(runs.join(QString()).toUtf8(), script);
        // The last run is left out because the script ends without a semicolon, which
        // sqlite3_complete does not accept as complete.
        for (int i = 0; i + 1 < runs.size(); ++i)
            EXPECT_TRUE(sqlite3_complete(runs.at(i).toUtf8().constData())) << runs.at(i).toStdString();
    }

    // A large chunk hands out every complete statement at once, then the unfinished rest.
    QBuffer device;
    device.setData(script);
    device.open(QIODevice::ReadOnly);
    // The whole script fits into 4096 bytes, so the first run is the five finished statements
    // together and the second is the SELECT without its semicolon.
    SqlScriptReader reader(device, 4096);
    QByteArrayView run;
    ASSERT_TRUE(reader.next(run));
    EXPECT_EQ(QString::fromUtf8(run), statements.mid(0, 5).join(QString()));
    ASSERT_TRUE(reader.next(run));
    EXPECT_EQ(QString::fromUtf8(run), statements.last());
    EXPECT_FALSE(reader.next(run));
}

// ---------------------------------------------------------------- import

TEST_F(TransferTest, ImportOnReadOnlyConnectionIsRefusedBeforeReading)
{
    SqliteFile::run(path("ro.db"), "CREATE TABLE t(a);");
    openLocal("ro.db", true);
    ProgressLog<DatabaseImportProgress> log;
    // The script does not exist either. Getting the read-only message instead of a read error
    // shows which check comes first.
    EXPECT_THROW_DESCRIPTION(await(service.importSQL(path("missing.sql"), log.callback())), DBError,
                             "This file is open read-only. Reopen it with write access before importing SQL.");
    EXPECT_TRUE(log.reports.isEmpty());
}

TEST_F(TransferTest, ImportOnClosedServiceReadsTheFileFirst)
{
    writeAll(path("s.sql"), "CREATE TABLE t(a);");
    ProgressLog<DatabaseImportProgress> log;
    // Here the order is the other way round: the script is read and reported before the missing
    // connection is noticed. 18 is the length of "CREATE TABLE t(a);" in bytes.
    EXPECT_THROW_DESCRIPTION(await(service.importSQL(path("s.sql"), log.callback())), DBError,
                             "Not connected to a SQLite database.");
    ASSERT_EQ(log.reports.size(), 1);
    EXPECT_EQ(importText(log.reports.first()), "Reading s.sql 0/18");
}

TEST_F(TransferTest, ImportOfUnreadableFileNamesTheFileAndTheReason)
{
    openLocal("a.db");
    ProgressLog<DatabaseImportProgress> log;
    try {
        await(service.importSQL(path("missing.sql"), log.callback()));
        ADD_FAILURE() << "expected a read failure";
    } catch (const DBError &error) {
        EXPECT_EQ(error.kind(), DBError::Kind::queryFailed);
        EXPECT_EQ(error.description().toStdString(), "Could not read missing.sql: No such file or directory");
    }
    // The "Reading" report gives the file's size, so it can come only after the file was read.
    EXPECT_TRUE(log.reports.isEmpty());
}

TEST_F(TransferTest, ImportDecodesUtf8AndUtf16WithEvidenceOnly)
{
    // The text needs two, three and four bytes per character in UTF-8 and a surrogate pair in
    // UTF-16, so a wrong decoding cannot give the same row.
    const QString script = QStringLiteral("CREATE TABLE t(a);\nINSERT INTO t VALUES ('h\u00e9llo \u2713 \U0001F600');");
    const auto utf16 = [&](QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(script));
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        bool decodes;
    };
    // Without a BOM, UTF-16LE shows itself by the NUL after each ASCII letter. In the Latin-1
    // bytes, E9 would have to start a longer UTF-8 sequence but is followed by a plain letter. The
    // last case is given its length explicitly, or the bytes after the NUL would be lost.
    const Case cases[] = {
        {"UTF-8", script.toUtf8(), true},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + script.toUtf8(), true},
        {"UTF-16LE with BOM", utf16(QStringConverter::Utf16LE, true), true},
        {"UTF-16BE with BOM", utf16(QStringConverter::Utf16BE, true), true},
        {"UTF-16LE by its NUL bytes", utf16(QStringConverter::Utf16LE, false), true},
        {"Latin-1", QByteArray("CREATE TABLE t(a); INSERT INTO t VALUES ('h\xE9llo');"), false},
        {"UTF-8 with a NUL", QByteArray("CREATE TABLE t(a);\0 DROP TABLE t;", 34), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the array names the file, so each case gets a database of its own and
        // CREATE TABLE t does not meet the table of the case before.
        const QString db = QStringLiteral("%1.db").arg(&c - cases);
        openLocal(db);
        writeAll(path("s.sql"), c.bytes);
        ProgressLog<DatabaseImportProgress> log;
        if (c.decodes) {
            await(service.importSQL(path("s.sql"), log.callback()));
            EXPECT_EQ(query("SELECT a FROM t"), QList<QStringList>({{QStringLiteral("h\u00e9llo \u2713 \U0001F600")}}));
            ASSERT_EQ(log.reports.size(), 2);
            // Progress counts the bytes of the file as it lies on disk, BOM included, and not
            // those of the decoded text.
            EXPECT_EQ(importText(log.reports.last()), QStringLiteral("Import complete %1/%1").arg(c.bytes.size()));
        } else {
            EXPECT_THROW_DESCRIPTION(await(service.importSQL(path("s.sql"), log.callback())), DBError,
                                     "The selected SQL file could not be decoded as text.");
            EXPECT_TRUE(query("SELECT name FROM sqlite_master").isEmpty()) << "nothing may run";
        }
    }
}

TEST_F(TransferTest, EmptyScriptReportsReadingAndCompleteOfZero)
{
    openLocal("a.db");
    writeAll(path("empty.sql"), "");
    ProgressLog<DatabaseImportProgress> log;
    await(service.importSQL(path("empty.sql"), log.callback()));
    QStringList texts;
    for (const auto &p : log.reports)
        texts.append(importText(p));
    // A size of zero is no error and skips neither report.
    EXPECT_EQ(texts, QStringList({"Reading empty.sql 0/0", "Import complete 0/0"}));
}

TEST_F(TransferTest, LargeImportReportsGrowingProgressInBytes)
{
    openLocal("a.db");
    // Each INSERT line has 114 bytes, so 40,000 of them make about 4.5 MB, enough for reports in
    // the middle. The transaction spares the engine a commit for each row.
    QByteArray script = "CREATE TABLE t(id INTEGER PRIMARY KEY, note TEXT);\nBEGIN;\n";
    const QByteArray padding(80, 'x');
    for (int i = 0; i < 40000; ++i)
        script += "INSERT INTO t (note) VALUES ('" + padding + "');\n";
    script += "COMMIT;";
    writeAll(path("big.sql"), script);
    const qint64 total = script.size();

    ProgressLog<DatabaseImportProgress> log;
    await(service.importSQL(path("big.sql"), log.callback()));
    EXPECT_EQ(query("SELECT count(*) FROM t"), QList<QStringList>({{"40000"}}));

    // Four reports are the first, the last and at least two between them, so growth can be
    // compared at all.
    ASSERT_GE(log.reports.size(), 4);
    EXPECT_EQ(importText(log.reports.first()), QStringLiteral("Reading big.sql 0/%1").arg(total));
    EXPECT_EQ(importText(log.reports.last()), QStringLiteral("Import complete %1/%1").arg(total));
    qint64 previous = 0;
    // The loop leaves out the first and last report. Those between must rise strictly and stay
    // below the total, so the full count is shown by "Import complete" alone.
    for (int i = 1; i + 1 < log.reports.size(); ++i) {
        const auto &p = log.reports.at(i);
        EXPECT_EQ(p.detail, "Importing big.sql");
        EXPECT_EQ(p.totalBytes, total);
        EXPECT_GT(p.bytesProcessed, previous);
        EXPECT_LT(p.bytesProcessed, total);
        previous = p.bytesProcessed;
    }
}

// A statement long enough to hold the byte counts still is announced as running, busy, before it
// runs; the bytes follow once it has finished. Short statements around it are not announced.
TEST_F(TransferTest, ALongStatementIsShownRunningUntilItsBytesCount)
{
    openLocal("a.db");
    // The text is 5 MiB divided by 4, or 1,310,720 characters, in the second of three statements.
    const QByteArray script = "CREATE TABLE t(note TEXT);\nINSERT INTO t VALUES ('" + QByteArray((5 << 20) / 4, 'x')
        + "');\nSELECT 1;";
    writeAll(path("long.sql"), script);
    const qint64 total = script.size();

    ProgressLog<DatabaseImportProgress> log;
    await(service.importSQL(path("long.sql"), log.callback()));
    EXPECT_EQ(query("SELECT length(note) FROM t"), QList<QStringList>({{QString::number((5 << 20) / 4)}}));

    QStringList texts;
    QList<bool> busy;
    for (const auto &p : log.reports) {
        texts.append(importText(p));
        busy.append(p.busy);
    }
    // 26 is the length of "CREATE TABLE t(note TEXT);", the bytes finished when statement 2
    // starts. The line feed after it is not counted, as it belongs to the next statement.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Reading long.sql 0/%1").arg(total),
                                  QStringLiteral("Running statement 2\u2026 26/%1").arg(total),
                                  QStringLiteral("Import complete %1/%1").arg(total)}));
    EXPECT_EQ(busy, QList<bool>({false, true, false}));
}

TEST_F(TransferTest, FailedImportRollsBackItsTransactionAndRestoresForeignKeys)
{
    struct Case {
        const char *name;
        const char *script;
        const char *error;
        bool keepsFirstTable;
    };
    // The first and third scripts fail inside BEGIN, so the table they created has to vanish with
    // the rollback. The second has no transaction: what ran before the error stays, and the table
    // "later" is missing because the import stops at the first error.
    const Case cases[] = {
        {"inside a transaction",
         "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE kept(a);\nINSERT INTO missing VALUES (1);\nCOMMIT;",
         "no such table: missing. The open transaction was rolled back.", false},
        {"without a transaction",
         "PRAGMA foreign_keys=OFF;\nCREATE TABLE kept(a);\nINSERT INTO missing VALUES (1);\nCREATE TABLE later(a);",
         "no such table: missing", true},
        {"syntax error while preparing", "PRAGMA foreign_keys=OFF; BEGIN; CREATE TABLE kept(a); SELEC 1; COMMIT;",
         "near \"SELEC\": syntax error. The open transaction was rolled back.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openLocal(QStringLiteral("%1.db").arg(&c - cases));
        writeAll(path("s.sql"), c.script);
        ProgressLog<DatabaseImportProgress> log;
        EXPECT_THROW_DESCRIPTION(await(service.importSQL(path("s.sql"), log.callback())), DBError, c.error);
        // The one report is "Reading".
        EXPECT_EQ(log.reports.size(), 1) << "no progress after a failure";
        EXPECT_EQ(query("SELECT name FROM sqlite_master ORDER BY name"),
                  c.keepsFirstTable ? QList<QStringList>({{"kept"}}) : QList<QStringList>());
        EXPECT_EQ(query("PRAGMA foreign_keys"), QList<QStringList>({{"1"}}));
        // The connection is back in autocommit: a new transaction can start.
        EXPECT_FALSE(await(service.executeQuery("BEGIN")).error);
        EXPECT_FALSE(await(service.executeQuery("ROLLBACK")).error);
    }
}

TEST_F(TransferTest, SuccessfulImportRunsTriggersAndRestoresForeignKeys)
{
    openLocal("a.db");
    // Covers what a real script may hold besides inserts: a trigger with semicolons in its body, a
    // SELECT whose rows nobody wants, and a comment at the end without a statement.
    writeAll(path("s.sql"), "PRAGMA foreign_keys=OFF;\nCREATE TABLE t(a);\nCREATE TABLE log(x);\n"
                            "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('a;' || new.a); END;\n"
                            "INSERT INTO t VALUES (1);\nSELECT * FROM t;\n-- trailing comment");
    await(service.importSQL(path("s.sql")));
    // The trigger fires during an import as it would in any other session: inserting 1 leaves
    // 'a;1' in the log.
    EXPECT_EQ(query("SELECT x FROM log"), QList<QStringList>({{"a;1"}}));
    EXPECT_EQ(query("PRAGMA foreign_keys"), QList<QStringList>({{"1"}}));
}

// ---------------------------------------------------------------- backups

TEST_F(TransferTest, BackupKeepsTheSourcePermissions)
{
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        // The mode is written in base 8, so 0640 gives source-640.db.
        const QString source = QStringLiteral("source-%1.db").arg(mode, 0, 8);
        SqliteFile::run(path(source), "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);");
        // The mode is set after creation because the process's umask may take bits away from a new
        // file. For the same reason the copy needs its mode set explicitly: under a umask of 022,
        // a new file could not have the group write bit of 0664.
        ASSERT_EQ(::chmod(QFile::encodeName(path(source)).constData(), mode), 0);
        openLocal(source);
        const QString copy = path(QStringLiteral("copy-%1.db").arg(mode, 0, 8));
        await(backup(copy));
        EXPECT_EQ(permissionsOf(copy), mode);
        EXPECT_EQ(SqliteFile::rows(copy, "SELECT count(*) FROM t"), QList<QStringList>({{"2"}}));
    }
}

TEST_F(TransferTest, BackupWorksOnReadOnlyConnection)
{
    SqliteFile::run(path("ro.db"), "CREATE TABLE t(a); INSERT INTO t VALUES ('x');");
    // A copy writes to the new file alone, so the source needs no write access.
    openLocal("ro.db", true);
    await(backup(path("copy.db")));
    EXPECT_EQ(SqliteFile::rows(path("copy.db"), "SELECT a FROM t"), QList<QStringList>({{"x"}}));
}

TEST_F(TransferTest, BackupNeverOverwritesAnExistingFile)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a);");
    SqliteFile::run(path("taken.db"), "CREATE TABLE precious(a);");
    openLocal("a.db");
    // The bytes are kept to show that the refusal came before anything was written into the
    // existing database.
    const QByteArray before = readAll(path("taken.db"));
    try {
        await(backup(path("taken.db")));
        ADD_FAILURE() << "expected the engine's refusal";
    } catch (const DBError &error) {
        EXPECT_EQ(error.kind(), DBError::Kind::queryFailed);
        EXPECT_EQ(error.description().toStdString(), "output file already exists");
    }
    EXPECT_EQ(readAll(path("taken.db")), before);
}

TEST_F(TransferTest, BackupNeverWritesThroughALinkAtItsName)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    ASSERT_TRUE(QDir(folder()).mkdir("elsewhere"));
    writeAll(path("elsewhere/empty.db"), "");
    struct Case {
        const char *what;
        QString target; // where the link points
    };
    // A check for an existing file that follows links would find nothing behind the first two, and
    // a write through the first would create a file in another folder. The third leads to a file
    // of zero bytes, which the engine takes for a fresh database.
    const Case cases[] = {
        {"dangling link", path("elsewhere/missing.db")},
        {"dangling link into a missing folder", path("nowhere/missing.db")},
        // The engine would fill an empty file it finds.
        {"link to an empty file", path("elsewhere/empty.db")},
    };
    openLocal("a.db");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = path(QStringLiteral("link-%1.db").arg(++n));
        ASSERT_TRUE(QFile::link(c.target, link));
        // False for the two dangling links and true for the empty file. The same answer is
        // expected after the attempt, so neither a new target nor a lost one goes unnoticed.
        const bool existed = QFileInfo::exists(c.target);
        try {
            await(backup(link));
            ADD_FAILURE() << "the copy was written";
        } catch (const DBError &error) {
            EXPECT_EQ(error.description().toStdString(), "output file already exists");
        }
        EXPECT_EQ(QFileInfo::exists(c.target), existed);
        if (existed) {
            EXPECT_EQ(readAll(c.target), QByteArray());
        }
        // The link itself must survive too: replacing it with a regular file would also be a kind
        // of overwriting.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.target);
    }
}

TEST_F(TransferTest, BackupQuotesSchemaAndPathWithBacktickAndApostrophe)
{
    SqliteFile::run(path("main.db"), "CREATE TABLE only_main(a);");
    SqliteFile::run(path("other.db"), "CREATE TABLE only_other(a); INSERT INTO only_other VALUES (42);");
    openLocal("main.db");
    // Inside backticks a backtick is doubled, so `we``ird` names the schema we`ird. useDatabase
    // then takes the plain name, and the quoting is left to the service.
    EXPECT_FALSE(await(service.executeQuery("ATTACH DATABASE '" + path("other.db") + "' AS `we``ird`")).error);
    await(service.useDatabase("we`ird"));
    const QString copy = path("it's a `copy`.db");
    await(backup(copy));
    // Finding only_other and not only_main shows that the attached database was copied and not the
    // main one.
    EXPECT_EQ(SqliteFile::rows(copy, "SELECT name FROM sqlite_master"), QList<QStringList>({{"only_other"}}));
}

TEST_F(TransferTest, BackupOnClosedServiceFailsNotConnected)
{
    EXPECT_THROW_DESCRIPTION(await(backup(path("copy.db"))), DBError, "Not connected to a SQLite database.");
    // The refusal must not leave an empty file at the destination.
    EXPECT_FALSE(QFileInfo::exists(path("copy.db")));
}

// ---------------------------------------------------------------- WAL detection

TEST_F(TransferTest, WalCompanionsEitherOneCounts)
{
    struct Case {
        const char *name;
        QStringList companions;
        bool expected;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"-wal alone", {"-wal"}, true},
        {"-shm alone", {"-shm"}, true},
        {"both", {"-wal", "-shm"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = QStringLiteral("w%1.db").arg(&c - cases);
        SqliteFile::run(path(db), "CREATE TABLE t(a);");
        openLocal(db);
        // The companions are empty files made after the open, so the answer depends on their
        // presence beside the database and not on their content or on the journal mode.
        for (const QString &suffix : c.companions)
            writeAll(path(db) + suffix, "");
        EXPECT_EQ(await(service.hasActiveWAL()), c.expected);
    }
    await(service.close());
    EXPECT_FALSE(await(service.hasActiveWAL())) << "a closed service has no file";
}

TEST_F(TransferTest, WalOfARealWalDatabase)
{
    openLocal("wal.db");
    EXPECT_EQ(query("PRAGMA journal_mode = WAL"), QList<QStringList>({{"wal"}}));
    // A write puts the log file in use. The check runs while the connection is open, since SQLite
    // normally removes the companions when the last connection closes.
    query("CREATE TABLE t(a)");
    EXPECT_TRUE(await(service.hasActiveWAL()));
}

// ---------------------------------------------------------------- dumps

TEST_F(TransferTest, DumpRejectsEmptyChoicesBeforeAnythingElse)
{
    // Both schema and data are off. The service stays closed through all three calls, so the
    // messages show the order of the checks: first the options, then the list of objects, then the
    // connection.
    const DatabaseDumpOptions nothing{false, false, true, true};
    EXPECT_THROW_DESCRIPTION(await(service.dumpDatabase("main", {table("t")}, nothing, path("d.sql"))), DBError,
                             "Choose at least schema or data for the dump.");
    EXPECT_THROW_DESCRIPTION(await(service.dumpDatabase("main", {}, DatabaseDumpOptions{}, path("d.sql"))), DBError,
                             "Choose at least one table or view to export.");
    EXPECT_THROW_DESCRIPTION(await(service.dumpDatabase("main", {table("t")}, DatabaseDumpOptions{}, path("d.sql"))),
                             DBError, "Not connected to a SQLite database.");
    EXPECT_FALSE(QFileInfo::exists(path("d.sql")));
}

TEST_F(TransferTest, DumpWritesSchemaDataIndexesAndTriggersInOrder)
{
    // The values test column affinity: the text '8' becomes the integer 8 in column b and 3
    // becomes 3.0 in column c, while 'NULL' stays text and the blob column keeps its text as text.
    // One trigger names its table as T, so table names have to be matched without regard to case.
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a, b INTEGER, c REAL, d TEXT, e BLOB);\n"
                                  "INSERT INTO t VALUES (NULL, 7, 2.5, 'it''s', X'DEADBEEF');\n"
                                  "INSERT INTO t VALUES ('NULL', '8', 3, NULL, 'text in blob');\n"
                                  "CREATE INDEX t_b ON t(b);\n"
                                  "CREATE VIEW v AS SELECT a FROM t;\n"
                                  "CREATE TABLE log(x);\n"
                                  "CREATE TRIGGER t_ins AFTER INSERT ON T BEGIN INSERT INTO log VALUES (1); END;\n"
                                  "CREATE TRIGGER log_ins AFTER INSERT ON log BEGIN SELECT 1; END");
    openLocal("a.db");
    const QString text = dump({table("t"), view("v")});
    // Triggers come after the rows, or loading the dump would fire them and add rows to log. The
    // trigger log_ins is absent because its table was not chosen.
    EXPECT_EQ(text.toStdString(),
              "PRAGMA foreign_keys=OFF;\n"
              "BEGIN TRANSACTION;\n"
              "CREATE TABLE t(a, b INTEGER, c REAL, d TEXT, e BLOB);\n"
              "INSERT INTO `t` (`a`, `b`, `c`, `d`, `e`) VALUES (NULL, 7, 2.5, 'it''s', X'DEADBEEF');\n"
              "INSERT INTO `t` (`a`, `b`, `c`, `d`, `e`) VALUES ('NULL', 8, 3.0, NULL, 'text in blob');\n"
              "CREATE VIEW v AS SELECT a FROM t;\n"
              "CREATE INDEX t_b ON t(b);\n"
              "CREATE TRIGGER t_ins AFTER INSERT ON T BEGIN INSERT INTO log VALUES (1); END;\n"
              "COMMIT;");
}

TEST_F(TransferTest, DumpOptionsChooseTheLines)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a);\nINSERT INTO t VALUES (1);\nCREATE TABLE empty(a);\n"
                                  "CREATE INDEX t_a ON t(a);\n"
                                  "CREATE VIEW v AS SELECT a FROM t;\n"
                                  "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END");
    openLocal("a.db");
    struct Case {
        const char *name;
        QList<DatabaseDumpObject> objects;
        DatabaseDumpOptions options;
        QStringList body;
    };
    // The four flags are, in order, schema, data, indexes and triggers. The last two count only
    // together with the schema: with data alone they are on, yet neither an index nor a trigger is
    // written.
    const Case cases[] = {
        {"data only: no CREATE, index or trigger", {table("t"), view("v")}, {false, true, true, true},
         {"INSERT INTO `t` (`a`) VALUES (1);"}},
        {"schema only", {table("t")}, {true, false, true, false},
         {"CREATE TABLE t(a);", "CREATE INDEX t_a ON t(a);"}},
        {"empty table: CREATE alone", {table("empty")}, {true, true, true, true}, {"CREATE TABLE empty(a);"}},
        {"view with data only: nothing", {view("v")}, {false, true, true, true}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = dump(c.objects, c.options);
        // The frame is written even around an empty body, so each dump is a script that can run.
        const QStringList expected = QStringList{"PRAGMA foreign_keys=OFF;", "BEGIN TRANSACTION;"} + c.body
            + QStringList{"COMMIT;"};
        EXPECT_EQ(text, expected.join('\n'));
    }
}

TEST_F(TransferTest, DumpReportsEachObjectTwice)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE first(a); CREATE VIEW second AS SELECT 1;");
    openLocal("a.db");
    ProgressLog<DatabaseDumpProgress> log;
    // With data alone the view writes nothing, but it still counts as an object and gets both of
    // its reports.
    dump({table("first"), view("second")}, DatabaseDumpOptions{false, true, true, true}, &log);
    QStringList texts;
    for (const auto &p : log.reports)
        texts.append(dumpText(p));
    // The first report for an object gives the number finished before it and the second counts it
    // in, so the last one reads 2/2.
    EXPECT_EQ(texts, QStringList({"Exporting first 0/2 first", "Exported first 1/2 first",
                                  "Exporting second 1/2 second", "Exported second 2/2 second"}));
}

TEST_F(TransferTest, DumpQuotesNamesWithBackticks)
{
    // Both the table name and the column name contain a backtick, which has to be doubled in each.
    SqliteFile::run(path("a.db"), "CREATE TABLE `we``ird` (`co``l` TEXT); INSERT INTO `we``ird` VALUES ('x');");
    openLocal("a.db");
    const QString text = dump({table("we`ird")}, DatabaseDumpOptions{false, true, true, true});
    EXPECT_TRUE(text.contains("INSERT INTO `we``ird` (`co``l`) VALUES ('x');")) << text.toStdString();
}

TEST_F(TransferTest, DumpLeavesOutGeneratedColumnsAndShadowTables)
{
    // The column v leaves out the keywords and the storage kind, which makes it a virtual
    // generated column; twice is a stored one.
    SqliteFile::run(path("a.db"), "CREATE TABLE g(a INTEGER, twice INTEGER GENERATED ALWAYS AS (a * 2) STORED,"
                                  " v TEXT AS ('v' || a));\nINSERT INTO g (a) VALUES (21);\n"
                                  "CREATE VIRTUAL TABLE docs USING fts5(body);\n"
                                  "INSERT INTO docs VALUES ('hello world'), ('second doc');");
    openLocal("a.db");
    // The caller lists every table, the virtual table's own ones included.
    const QList<QStringList> names = query(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    QList<DatabaseDumpObject> objects;
    for (const auto &row : names)
        objects.append(table(row.first()));
    // g and docs are only two, so more than three names prove that the tables fts5 keeps for
    // itself are in the list.
    ASSERT_GT(objects.size(), 3);
    const QString text = dump(objects);
    EXPECT_TRUE(text.contains("INSERT INTO `g` (`a`) VALUES (21);")) << text.toStdString();
    // CREATE VIRTUAL TABLE makes those tables itself on loading, so writing them too would clash
    // with it.
    EXPECT_FALSE(text.contains("docs_")) << text.toStdString();
    EXPECT_TRUE(text.contains("INSERT INTO `docs` (`body`) VALUES ('hello world');")) << text.toStdString();

    openLocal("copy.db");
    await(service.importSQL(path("dump.sql")));
    // 42 and v21 are computed anew from the 21, the only value the dump holds for this row.
    EXPECT_EQ(query("SELECT a, twice, v FROM g"), QList<QStringList>({{"21", "42", "v21"}}));
    // MATCH finds the row only if the inserts went through the virtual table and filled its index.
    EXPECT_EQ(query("SELECT body FROM docs WHERE docs MATCH 'hello'"), QList<QStringList>({{"hello world"}}));
}

TEST_F(TransferTest, TableExportInsertsLeaveOutGeneratedAndHiddenColumns)
{
    tableExportInsertsLoadBack([this](const QString &file) { openLocal(file); });
}

TEST_F(TransferTest, FailedDumpLeavesTheDestinationUntouched)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    openLocal("a.db");
    writeAll(path("dump.sql"), "old dump");
    const QStringList before = QDir(folder()).entryList(QDir::Files);
    // The first table exists and the second does not, so the dump fails on a list that is good at
    // its start. The old file must survive that.
    EXPECT_THROW_DESCRIPTION(
        await(service.dumpDatabase("main", {table("t"), table("gone")}, DatabaseDumpOptions{}, path("dump.sql"))),
        DBError, "no such table: main.gone");
    EXPECT_EQ(readAll(path("dump.sql")), "old dump");
    // The folder's list is compared as a whole, so a temporary file would be noticed whatever its
    // name.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), before) << "no temporary file is left behind";
}

TEST_F(TransferTest, DumpIntoMissingFolderFailsWithTheSystemsReason)
{
    SqliteFile::run(path("a.db"), "CREATE TABLE t(a);");
    openLocal("a.db");
    try {
        await(service.dumpDatabase("main", {table("t")}, DatabaseDumpOptions{}, path("nope/dump.sql")));
        ADD_FAILURE() << "expected a write failure";
    } catch (const DBError &error) {
        // Only the start is compared, as the rest is the system's own wording. The message names
        // the file without its folder.
        EXPECT_TRUE(error.description().startsWith("Could not write dump.sql: ")) << error.description().toStdString();
    }
}

// Every value, index, trigger and sequence comes back exactly: same storage class, same bytes.
TEST_F(TransferTest, DumpAndImportRoundTripEveryCell)
{
    // The untyped column holds 42, '42' and 4.0, which a careless dump would make alike. Texts
    // include one with a NUL, one with invalid UTF-8 and one with a line break. Deleting item 'f'
    // leaves the sequence at 6 with 5 as the highest id, and deleting an audit row would show a
    // trigger fired by the load, since it would bring that row back.
    SqliteFile::run(path("source.db"),
                    "CREATE TABLE item(id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, untyped,"
                    " price REAL, data BLOB, label TEXT COLLATE NOCASE,"
                    " total REAL GENERATED ALWAYS AS (price * 2) VIRTUAL);\n"
                    "CREATE INDEX item_label ON item(label DESC);\n"
                    "CREATE TABLE audit(item_id INTEGER, note TEXT);\n"
                    "CREATE TRIGGER item_audit AFTER INSERT ON item BEGIN\n"
                    "  INSERT INTO audit VALUES (new.id, 'added; ' || new.code);\nEND;\n"
                    "CREATE TABLE \"odd 'name`\"(x);\n"
                    "INSERT INTO \"odd 'name`\" VALUES (1e300), (-0.0), (5e-324), (9e999), (-9e999);\n"
                    "INSERT INTO item (code, untyped, price, data, label) VALUES\n"
                    "  ('a', 42, 0.1, X'00FF10', 'NULL'),\n"
                    "  ('b', '42', 2.5, zeroblob(0), NULL),\n"
                    "  ('c', 4.0, 8.436588432885235e-308, 'text, not blob', 'it''s'),\n"
                    "  ('d', -9223372036854775808, 3.62550816590386e-300, NULL, CAST(X'410042' AS TEXT)),\n"
                    "  ('e', CAST(X'C328' AS TEXT), 123456.789, X'', 'line\nbreak'),\n"
                    "  ('f', NULL, 1.7976931348623157e308, 1, '');\n"
                    "DELETE FROM item WHERE code = 'f';\n"
                    "DELETE FROM audit WHERE item_id = 2;");
    {
        // Doubles exactly as stored, some of which this engine's decimal reading gets wrong.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path("source.db")).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE reals(x REAL); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        // Binding the doubles passes them in binary, without the engine reading any digits.
        sqlite3_prepare_v2(db, "INSERT INTO reals VALUES (?1)", -1, &insert, nullptr);
        // The fixed seed makes each run test the same numbers.
        std::mt19937_64 random(20240611);
        for (int i = 0; i < 3000; ++i) {
            double value = 0;
            if (i == 0) {
                value = 8.436588432885235e-308;
            } else if (i == 1) {
                value = 3.62550816590386e-300;
            } else {
                // Random bits reach all exponents, unlike random decimal numbers. Infinities and
                // NaN are skipped without a replacement, so the table may have fewer than 3000
                // rows.
                const quint64 bits = random();
                std::memcpy(&value, &bits, sizeof value);
                if (!std::isfinite(value))
                    continue;
            }
            sqlite3_bind_double(insert, 1, value);
            sqlite3_step(insert);
            // A statement has to be reset before it can take its next value and run again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    openLocal("source.db");
    const QList<DatabaseDumpObject> objects = {table("audit"), table("item"), table("odd 'name`"), table("reals")};
    // Makes sure the data contains doubles whose plain digits this engine reads wrongly; otherwise
    // the exact form would go untested.
    EXPECT_TRUE(dump(objects).contains(" AS REAL) / ")) << "the exact form of a double was needed";
    openLocal("target.db");
    await(service.importSQL(path("dump.sql")));
    // Closed first, so the comparison below opens two finished files that no other connection is
    // using.
    await(service.close());

    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path("source.db")).constData(), &source), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path("target.db")).constData(), &target), SQLITE_OK);
    // Reads through the C interface because rows of plain strings would hide the differences
    // looked for here, such as 42 against '42' or the last bit of a double.
    const auto rowsOf = [](sqlite3 *db, const char *sql) {
        QList<QList<QByteArray>> rows;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QList<QByteArray> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The storage class and the exact bytes of the value.
                const int type = sqlite3_column_type(statement, i);
                // The type number goes in front, so the integer 6 becomes "1:6", and an empty
                // text, an empty blob and NULL remain distinct.
                QByteArray value = QByteArray::number(type) + ':';
                if (type == SQLITE_INTEGER) {
                    value += QByteArray::number(sqlite3_column_int64(statement, i));
                } else if (type == SQLITE_FLOAT) {
                    const double d = sqlite3_column_double(statement, i);
                    value += QByteArray(reinterpret_cast<const char *>(&d), sizeof d).toHex();
                } else if (type != SQLITE_NULL) {
                    const void *data = type == SQLITE_BLOB ? sqlite3_column_blob(statement, i)
                                                           : static_cast<const void *>(sqlite3_column_text(statement, i));
                    // The length comes from the engine since a text may contain a NUL. For an
                    // empty blob the pointer may be null, which with length 0 gives an empty
                    // array.
                    value += QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, i)).toHex();
                }
                row.append(value);
            }
            rows.append(row);
        }
        sqlite3_finalize(statement);
        return rows;
    };
    // SELECT * includes the generated total. The order by rowid also checks that the rows were
    // loaded in the order in which they were stored.
    const char *const comparisons[] = {
        "SELECT *, typeof(untyped), quote(untyped), quote(price), quote(data), quote(label) FROM item ORDER BY id",
        "SELECT *, typeof(item_id), quote(note) FROM audit ORDER BY rowid",
        "SELECT x, typeof(x), quote(x) FROM \"odd 'name`\" ORDER BY rowid",
        "SELECT x, typeof(x), quote(x) FROM reals ORDER BY rowid",
        "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name",
        "SELECT name, seq FROM sqlite_sequence ORDER BY name",
    };
    for (const char *sql : comparisons) {
        SCOPED_TRACE(sql);
        const auto expected = rowsOf(source, sql);
        // An empty result would match another empty one and prove nothing.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(rowsOf(target, sql), expected);
    }
    // The trigger was not fired by loading the rows.
    EXPECT_EQ(rowsOf(target, "SELECT count(*) FROM audit"), rowsOf(source, "SELECT count(*) FROM audit"));
    // The deleted last row's id is not handed out again.
    EXPECT_EQ(rowsOf(target, "SELECT seq FROM sqlite_sequence WHERE name = 'item'"),
              QList<QList<QByteArray>>({{"1:6"}}));
    sqlite3_close(source);
    sqlite3_close(target);
}

// ---------------------------------------------------------------- remote files

namespace {

class TransferRemoteTest : public SshServerSuite<TransferTest> {
protected:
    void openRemote(const QString &file)
    {
        // The last argument asks for a writable session, which the import into the remote file
        // needs.
        await(service.openRemote("127.0.0.1", s_server->port(), s_server->user(), s_server->identityFile(), path(file),
                                 QString(), false));
    }
};

} // namespace

TEST_F(TransferRemoteTest, TableExportInsertsLeaveOutGeneratedAndHiddenColumns)
{
    // The same three cases as in the local test; only the way of opening differs, so both must
    // produce statements that load.
    tableExportInsertsLoadBack([this](const QString &file) { openRemote(file); });
}

// Typed values cannot cross the protocol; the remote engine's quote() carries them instead,
// in batches, by rowid where there is one and by position where there is none.
TEST_F(TransferRemoteTest, RemoteDumpReproducesEveryCell)
{
    // The rowids of many run from -1249 to 1250, so reading in batches has to begin below zero.
    // The table keyed has no rowid and needs the other way of reading. 2500 rows each are meant to
    // need more than one batch, and a batch limit must neither drop nor repeat a row.
    SqliteFile::run(path("source.db"),
                    "CREATE TABLE item(id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, untyped, price REAL,"
                    " data BLOB, label TEXT, total REAL GENERATED ALWAYS AS (price * 2) VIRTUAL);\n"
                    "CREATE INDEX item_label ON item(label);\n"
                    "CREATE TRIGGER item_touch AFTER UPDATE ON item BEGIN SELECT 1; END;\n"
                    "INSERT INTO item (code, untyped, price, data, label) VALUES\n"
                    "  ('a', 42, 0.1, X'00FF10', 'NULL'), ('b', '42', 9e999, zeroblob(0), NULL),\n"
                    "  ('c', -7, 2.5, 'it''s', 'line\nbreak'), ('d', NULL, NULL, NULL, 'gone');\n"
                    "DELETE FROM item WHERE code = 'd';\n"
                    "CREATE TABLE keyed(k TEXT PRIMARY KEY, n INTEGER) WITHOUT ROWID;\n"
                    "CREATE TABLE many(n INTEGER, s TEXT);\n"
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2500)\n"
                    "  INSERT INTO keyed SELECT printf('k%05d', i), i FROM c;\n"
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2500)\n"
                    "  INSERT INTO many (rowid, n, s) SELECT i - 1250, i, 'row ' || i FROM c;");
    openRemote("source.db");
    const QString text = dump({table("item"), table("keyed"), table("many")});
    // The generated column total is left out here too, and the blob arrives as the same literal
    // that a local dump writes.
    EXPECT_TRUE(text.contains("INSERT INTO `item` (`id`, `code`, `untyped`, `price`, `data`, `label`) VALUES "
                              "(1, 'a', 42, 0.1, X'00FF10', 'NULL');"))
        << text.left(2000).toStdString();

    // The target is opened locally, so a mistake in the remote import could not cancel out one in
    // the remote dump.
    openLocal("target.db");
    await(service.importSQL(path("dump.sql")));
    // The rowids of many are not part of the dump, so the copy has new ones. Comparing n and s in
    // rowid order still shows whether the rows came in order.
    const char *const comparisons[] = {
        "SELECT *, typeof(untyped), typeof(price), quote(data) FROM item ORDER BY id",
        "SELECT * FROM keyed ORDER BY k",
        "SELECT n, s FROM many ORDER BY rowid", // loaded in the order read
        "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name",
        "SELECT name, seq FROM sqlite_sequence",
    };
    await(service.close());
    for (const char *sql : comparisons) {
        SCOPED_TRACE(sql);
        const auto expected = SqliteFile::rows(path("source.db"), sql);
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(SqliteFile::rows(path("target.db"), sql), expected);
    }
}

TEST_F(TransferRemoteTest, RemoteImportBackupAndWal)
{
    SqliteFile::run(path("remote.db"), "CREATE TABLE t(a);");
    openRemote("remote.db");
    // collectRows is called inside submit, so it runs where the session is used. The collector
    // lives in the job and only its rows are handed back.
    const auto rows = [this](const QString &sql) {
        return await(service.submit([this, sql] {
            RowCollector collector;
            service.collectRows(sql, collector);
            return collector.rows;
        }));
    };

    // A failed script: the helper rolls back and says so; foreign keys are on again.
    writeAll(path("bad.sql"), "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE kept(a);\n"
                              "INSERT INTO missing VALUES (1);\nCOMMIT;");
    ProgressLog<DatabaseImportProgress> failed;
    // The message is the same as for a local import, but the error has the session's type.
    EXPECT_THROW_DESCRIPTION(await(service.importSQL(path("bad.sql"), failed.callback())), RemoteSQLiteSessionError,
                             "no such table: missing. The open transaction was rolled back.");
    // Read, then busy while the helper runs the whole script, which it answers at once.
    ASSERT_EQ(failed.reports.size(), 2);
    // The script goes over as a whole, so there is no count of finished bytes while it runs and
    // the report stays at 0.
    EXPECT_EQ(importText(failed.reports.last()), QStringLiteral("Importing bad.sql\u2026 0/%1").arg(QFileInfo(path("bad.sql")).size()));
    EXPECT_TRUE(failed.reports.last().busy);
    EXPECT_EQ(rows("PRAGMA foreign_keys"), QList<QStringList>({{"1"}}));
    // Only t is left, so the table created before the error was rolled back on the remote side.
    EXPECT_EQ(rows("SELECT name FROM sqlite_master"), QList<QStringList>({{"t"}}));

    // A UTF-16 script runs as its UTF-8 equivalent would.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray good = encoder(QStringLiteral("PRAGMA foreign_keys=OFF; INSERT INTO t VALUES ('\u00e9t\u00e9');"));
    writeAll(path("good.sql"), good);
    ProgressLog<DatabaseImportProgress> done;
    await(service.importSQL(path("good.sql"), done.callback()));
    EXPECT_EQ(rows("SELECT a FROM t"), QList<QStringList>({{QStringLiteral("\u00e9t\u00e9")}}));
    EXPECT_EQ(rows("PRAGMA foreign_keys"), QList<QStringList>({{"1"}}));
    ASSERT_EQ(done.reports.size(), 3);
    EXPECT_TRUE(done.reports.at(1).busy);
    // The total is the size of the UTF-16 file, not of the UTF-8 text that was run.
    EXPECT_EQ(importText(done.reports.last()), QStringLiteral("Import complete %1/%1").arg(good.size()));
    EXPECT_FALSE(done.reports.last().busy);

    // The copy goes beside the remote file under the destination's last component.
    await(backup(path("elsewhere/copy.db")));
    // The folder "elsewhere" was not created, and the copy works all the same, since only the name
    // copy.db is taken from the path.
    EXPECT_EQ(SqliteFile::rows(path(".sqlite-tindle-backups/copy.db"), "SELECT a FROM t"),
              QList<QStringList>({{QStringLiteral("\u00e9t\u00e9")}}));

    EXPECT_FALSE(await(service.hasActiveWAL()));
    // An empty companion is enough here as well: the remote check, too, looks for the file and not
    // at its content.
    writeAll(path("remote.db-shm"), "");
    EXPECT_TRUE(await(service.hasActiveWAL()));
    // A session that is gone answers false rather than failing.
    service.abort();
    EXPECT_FALSE(await(service.hasActiveWAL()));
}

// Text that is not clean UTF-8 crosses the protocol as its bytes, so the remote dump writes the
// literals a local dump writes and loading it back gives the very same bytes.
TEST_F(TransferRemoteTest, RemoteDumpKeepsTheBytesOfEveryText)
{
    // The last row of odd is ordinary UTF-8 with a real number beside it, so the special treatment
    // must leave normal values alone. The keyed table sends the same kind of bytes through the
    // reading by position, even in its key.
    SqliteFile::run(path("source.db"),
                    "CREATE TABLE odd(id INTEGER PRIMARY KEY, t TEXT, u);\n"
                    "INSERT INTO odd (t, u) VALUES\n"
                    "  (CAST(X'610062' AS TEXT), CAST(X'00' AS TEXT)),\n"       // a NUL inside and alone
                    "  (CAST(X'FF41' AS TEXT), CAST(X'C0AF' AS TEXT)),\n"       // bytes that are not UTF-8
                    "  (CAST(X'F09F98' AS TEXT), CAST(X'27FE00' AS TEXT)),\n"   // a cut sequence; quote, byte, NUL
                    "  ('caf' || char(233), 1.5);\n"
                    "CREATE TABLE oddkeyed(k TEXT PRIMARY KEY, v) WITHOUT ROWID;\n"
                    "INSERT INTO oddkeyed VALUES (CAST(X'6B00' AS TEXT), CAST(X'80' AS TEXT)), ('k', X'00');");
    // hex() keeps bytes after a NUL in the comparison, and typeof() tells a text from a blob with
    // the same bytes.
    const char *const check = "SELECT hex(t), typeof(t), hex(u), typeof(u) FROM odd ORDER BY id";
    const char *const checkKeyed = "SELECT hex(k), typeof(k), hex(v), typeof(v) FROM oddkeyed ORDER BY k";

    openLocal("source.db");
    // The text is kept in a variable because the remote dump below writes to the same file.
    const QString local = dump({table("odd"), table("oddkeyed")});
    await(service.close());
    openRemote("source.db");
    const QString remote = dump({table("odd"), table("oddkeyed")});
    EXPECT_TRUE(remote.contains("VALUES (1, CAST(X'610062' AS TEXT), CAST(X'00' AS TEXT));")) << remote.toStdString();
    // Only the INSERT lines are compared, as the equality asked for concerns the literals. No text
    // here contains a line feed, so each statement is one line.
    const auto inserts = [](const QString &text) {
        return text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^INSERT ")));
    };
    EXPECT_EQ(inserts(remote), inserts(local));

    await(service.close());
    openLocal("target.db");
    // The file now holds the remote dump, so this loads what crossed the protocol.
    await(service.importSQL(path("dump.sql")));
    await(service.close());
    for (const char *sql : {check, checkKeyed}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(SqliteFile::rows(path("target.db"), sql), SqliteFile::rows(path("source.db"), sql));
    }
}

namespace {

// A close that comes once the export has read its last row, as it is about to put its file in
// place, finds no statement left to interrupt; the export still writes no file.
TEST_F(TransferTest, AnExportStoppedForACloseAfterItsLastRowLeavesNoFile)
{
    SqliteFile::run(path(QStringLiteral("rows.sqlite")),
                    QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);"));
    openLocal(QStringLiteral("rows.sqlite"));
    TableExportRequest request;
    request.item = SidebarItem{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};
    request.destinationPath = path(QStringLiteral("rows.csv"));
    // The report runs on the worker, between the last row and the file's commit.
    QFuture<qint64> exporting = service.exportTable(request, [this](qint64, bool allRead) {
        // Stopping on the last report, when all rows are read, hits the moment after which no
        // further row can notice the stop. The export has to check once more before it puts the
        // file in place.
        if (allRead)
            service.stopForClose();
    });
    try {
        await(exporting);
        ADD_FAILURE() << "the export was not stopped";
    } catch (const DBError &error) {
        // The kind tells a stopped job from one that failed by itself, for which the tests above
        // expect queryFailed.
        EXPECT_EQ(error.kind(), DBError::Kind::interrupted);
    }
    // The stars and the hidden flag also catch a temporary file whose name is built around
    // rows.csv, so neither the result nor a partial file may remain.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*rows.csv*")}, QDir::Files | QDir::Hidden), QStringList());
    // The service can still be closed normally after the stop.
    await(service.close());
}

} // namespace
