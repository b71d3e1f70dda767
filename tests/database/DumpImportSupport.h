#pragma once

#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSession.h"
#include "support/Await.h"
#include "support/FileBytes.h"
#include "support/SqliteFile.h"
#include "support/SshServerSuite.h"
#include "support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// What the dump and script-import tests share: files, a second writer on the same database
// file, and the same scenarios run against a local and a remote connection.
namespace DumpImport {

// Runs a script with the engine's own sqlite3_exec into `path`, as the sqlite3 shell would
// read it; the engine's message on failure, empty on success.
inline std::string loadWithEngine(const QString &path, const QByteArray &script)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &error);
    std::string message = rc == SQLITE_OK ? std::string() : std::string(error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

// A connection of its own to the file, as another program writing beside the application.
class OtherWriter {
public:
    explicit OtherWriter(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~OtherWriter() { sqlite3_close(m_db); }
    OtherWriter(const OtherWriter &) = delete;
    OtherWriter &operator=(const OtherWriter &) = delete;

    // Empty on success, else the engine's message.
    std::string run(const char *sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
        std::string message = rc == SQLITE_OK ? std::string() : std::string(error ? error : "failed");
        sqlite3_free(error);
        return message;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Starts one sshd for the suite and points remote sessions at it.
class RemoteSuite : public SshServerSuite<TempFolderTest> {
protected:
    static void openRemote(DatabaseService &service, const QString &file, bool readOnly = false)
    {
        await(service.openRemote("127.0.0.1", s_server->port(), s_server->user(), s_server->identityFile(), file,
                                 QString(), readOnly));
    }
};

// ---- A dump is one snapshot ----

inline QList<DatabaseDumpObject> familyObjects()
{
    return {{"parent", DatabaseDumpObject::Kind::table}, {"child", DatabaseDumpObject::Kind::table}};
}

// Parents and their children, more rows than one remote page, in WAL mode so that another
// program can commit while the dump reads.
inline void makeFamily(const QString &file)
{
    SqliteFile::run(file, "PRAGMA journal_mode=WAL;\n"
                          "CREATE TABLE parent(id INTEGER PRIMARY KEY, name TEXT);\n"
                          "CREATE TABLE child(id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL REFERENCES parent(id));\n"
                          "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1500)\n"
                          "  INSERT INTO parent SELECT i, 'p' || i FROM c;\n"
                          "INSERT INTO child SELECT id, id FROM parent;");
}

// Dumps the family while another program adds a parent with its child between the two tables,
// and checks that the dump restores to the state before that write: no orphan, same rows.
inline void expectDumpIsOneSnapshot(DatabaseService &service, const QString &file, const QString &dump,
                                    const QString &restored)
{
    OtherWriter writer(file);
    std::string written = "not run";
    const auto progress = [&](const DatabaseDumpProgress &p) {
        if (p.detail == QStringLiteral("Exported parent"))
            written = writer.run("BEGIN; INSERT INTO parent VALUES (2001, 'late');"
                                 " INSERT INTO child VALUES (2001, 2001); COMMIT;");
    };
    await(service.dumpDatabase("main", familyObjects(), DatabaseDumpOptions{true, true, true, true}, dump, progress));
    ASSERT_EQ(written, "");
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM child"), QList<QStringList>({{"1501"}}));

    ASSERT_EQ(loadWithEngine(restored, readAll(dump)), "");
    EXPECT_EQ(SqliteFile::rows(restored, "PRAGMA foreign_key_check"), QList<QStringList>());
    EXPECT_EQ(SqliteFile::rows(restored, "SELECT count(*), max(id) FROM parent"), QList<QStringList>({{"1500", "1500"}}));
    EXPECT_EQ(SqliteFile::rows(restored, "SELECT count(*), max(id) FROM child"), QList<QStringList>({{"1500", "1500"}}));
}

// The dump's read transaction ends with the dump, on success and on failure, and a
// transaction the user opened before stays open and is seen by the dump.
inline void expectDumpLeavesTransactionsAsFound(DatabaseService &service, const QString &dump)
{
    const auto run = [&service](const char *sql) {
        const QueryResult result = await(service.executeQuery(QString::fromUtf8(sql)));
        return result.error.value_or(QString()).toStdString();
    };
    const DatabaseDumpOptions everything{true, true, true, true};

    await(service.dumpDatabase("main", familyObjects(), everything, dump));
    EXPECT_EQ(run("BEGIN"), "") << "the dump left a transaction open";
    EXPECT_EQ(run("ROLLBACK"), "");

    QList<DatabaseDumpObject> failing = familyObjects();
    failing.append({"missing", DatabaseDumpObject::Kind::table});
    EXPECT_THROW(await(service.dumpDatabase("main", failing, everything, dump)), DescribedError);
    EXPECT_EQ(run("BEGIN"), "") << "a failed dump left a transaction open";
    EXPECT_EQ(run("ROLLBACK"), "");

    ASSERT_EQ(run("BEGIN"), "");
    ASSERT_EQ(run("INSERT INTO parent VALUES (3000, 'mine')"), "");
    await(service.dumpDatabase("main", familyObjects(), everything, dump));
    EXPECT_TRUE(readAll(dump).contains("(3000, 'mine')"));
    EXPECT_EQ(run("ROLLBACK"), "") << "the user's transaction ended with the dump";
    const QueryResult after = await(service.executeQuery("SELECT count(*) FROM parent WHERE id = 3000"));
    EXPECT_EQ(after.rows, QList<QStringList>({{"0"}}));
}

// ---- Line breaks in text survive a dump ----

// Texts by their bytes in hexadecimal, one row each in lines(id, t): line feeds, carriage
// returns (one at the very end too), CR LF, apostrophes beside them, "\r" and "\n" typed as
// text, nothing, and a NUL among them.
inline QList<QByteArray> lineBreakTexts()
{
    return {
        QByteArray("line1\nline2\r\nline3").toHex(),
        QByteArray("a\rb").toHex(),
        QByteArray("end\r").toHex(),
        QByteArray("\r\n\r\n").toHex(),
        QByteArray("it's\n'x'\r\n'").toHex(),
        QByteArray("\\r and \\n\r\n\\015\\012(\\r0)(\\n0)\r").toHex(),
        QByteArray("\\r typed, no break").toHex(),
        QByteArray(),
        QByteArray("a\0\r\nb", 5).toHex(),
    };
}

inline void makeLineBreakTexts(const QString &file)
{
    QByteArray script = "CREATE TABLE lines(id INTEGER PRIMARY KEY, t TEXT);\n";
    const QList<QByteArray> texts = lineBreakTexts();
    for (qsizetype i = 0; i < texts.size(); ++i)
        script += "INSERT INTO lines VALUES (" + QByteArray::number(i + 1) + ", CAST(X'" + texts.at(i) + "' AS TEXT));\n";
    SqliteFile::run(file, QString::fromUtf8(script));
}

inline QList<QStringList> lineBreakRows(const QString &file)
{
    return SqliteFile::rows(file, "SELECT id, typeof(t), hex(t) FROM lines ORDER BY id");
}

// Dumps the lines of `service`'s database (made by makeLineBreakTexts) and restores the dump
// with the engine and with `importer`'s import into `importFile`: every text comes back byte
// for byte. The sqlite3 shell reads a dump line by line and drops a carriage return before a
// line feed, so the dump holds none and keeps each statement on one line.
inline void expectLineBreaksSurviveTheDump(DatabaseService &service, const QString &source, const QString &dump,
                                           const QString &engineCopy, DatabaseService &importer,
                                           const QString &importFile)
{
    const QList<QStringList> expected = lineBreakRows(source);
    ASSERT_EQ(expected.size(), lineBreakTexts().size());
    await(service.dumpDatabase("main", {{"lines", DatabaseDumpObject::Kind::table}},
                               DatabaseDumpOptions{true, true, true, true}, dump));
    const QByteArray text = readAll(dump);
    EXPECT_FALSE(text.contains('\r')) << text.toStdString();
    qsizetype inserts = 0;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith(';')) << "a statement runs over more than one line: " << line.toStdString();
        if (line.startsWith("INSERT INTO"))
            ++inserts;
    }
    EXPECT_EQ(inserts, expected.size()) << text.toStdString();

    ASSERT_EQ(loadWithEngine(engineCopy, text), "");
    EXPECT_EQ(lineBreakRows(engineCopy), expected);

    await(importer.importSQL(dump));
    EXPECT_EQ(lineBreakRows(importFile), expected);
}

// ---- Scripts cut into statements ----

struct SplitCase {
    const char *name;
    QByteArray script;
    QList<QStringList> logged; // SELECT x FROM log ORDER BY rowid afterwards
};

// Scripts whose ";" hide in strings, names, comments and trigger bodies; each runs on a file
// that has an empty table log(x).
inline QList<SplitCase> splitCases()
{
    const QByteArray semicolons(200000, ';');
    return {
        {"strings", "INSERT INTO log VALUES ('a;b'); INSERT INTO log VALUES ('c'';d;');", {{"a;b"}, {"c';d;"}}},
        {"quoted names",
         "CREATE TABLE \"x;y\"(`a;b`, [c;d]); INSERT INTO \"x;y\" VALUES (1, 3);\n"
         "INSERT INTO log SELECT `a;b` || [c;d] FROM \"x;y\"; INSERT INTO log SELECT 'q' AS [it's;];\n"
         "INSERT INTO log SELECT 'r' AS \"a'b;\";",
         {{"13"}, {"q"}, {"r"}}},
        {"comments",
         "-- it's; one\nINSERT INTO log VALUES ('e'); /* ; INSERT INTO log VALUES ('no'); */\n"
         "INSERT INTO log VALUES ('f'); /* it's; */ INSERT INTO log VALUES ('g');-- last;",
         {{"e"}, {"f"}, {"g"}}},
        {"pieces of only comments",
         "INSERT INTO log VALUES ('l'); /* x */ ; -- y\n;\nINSERT INTO log VALUES ('m'); -- last\n/* end */",
         {{"l"}, {"m"}}},
        {"trigger bodies",
         "CREATE TABLE src(v); CREATE TABLE s2(end_ing);\n"
         "CREATE TRIGGER tr AFTER INSERT ON src BEGIN INSERT INTO log VALUES ('t;' || new.v);\n"
         "  INSERT INTO log VALUES (new.v || ';t'); END;\n"
         "create temp trigger tt after insert on src begin insert into log values ('temp;'); end ;\n"
         "CREATE TRIGGER tr2 AFTER INSERT ON s2 BEGIN INSERT INTO log VALUES (new.end_ing); SELECT 1; END;\n"
         "INSERT INTO src VALUES ('h'); INSERT INTO s2 VALUES ('z');",
         {{"temp;"}, {"t;h"}, {"h;t"}, {"z"}}},
        {"line breaks, empty statements, no final semicolon",
         ";;INSERT INTO log VALUES ('i');;\r\nINSERT INTO log VALUES ('j')", {{"i"}, {"j"}}},
        {"names beyond ASCII", "CREATE TABLE \xC3\xBCn\xC3\xAF(\xC3\xA9); INSERT INTO \xC3\xBCn\xC3\xAF VALUES (';');\n"
                               "INSERT INTO log SELECT \xC3\xA9 FROM \xC3\xBCn\xC3\xAF;",
         {{";"}}},
        {"a long value full of semicolons", "INSERT INTO log VALUES ('" + semicolons + "');\nINSERT INTO log VALUES ('k');",
         {{QString::fromLatin1(semicolons)}, {"k"}}},
    };
}

// ---- Scripts that leave a transaction open ----

struct OpenTransactionCase {
    const char *name;
    QByteArray script;
    QList<QStringList> tables; // SELECT name FROM sqlite_master ORDER BY name afterwards
};

inline QList<OpenTransactionCase> openTransactionCases()
{
    return {
        {"BEGIN without COMMIT", "CREATE TABLE kept(a);\nBEGIN;\nINSERT INTO kept VALUES (1);\n", {{"kept"}}},
        {"a dump cut short",
         "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE lost(a);\nINSERT INTO lost VALUES (1);\n",
         {}},
        {"a second transaction left open", "BEGIN; CREATE TABLE kept(a); COMMIT; BEGIN; INSERT INTO kept VALUES (1);",
         {{"kept"}}},
        {"a savepoint never released", "SAVEPOINT s; CREATE TABLE lost(a);", {}},
    };
}

inline const char *openTransactionMessage()
{
    return "The SQL file ends without committing its transaction. The open transaction was rolled back.";
}

inline QList<QStringList> rowsThrough(DatabaseService &service, const QString &sql)
{
    const QueryResult result = await(service.executeQuery(sql));
    EXPECT_FALSE(result.error) << result.error.value_or(QString()).toStdString();
    return result.rows;
}

// `service` is connected to `file`, which has nothing but user_version set.
inline void expectOpenTransactionRolledBack(DatabaseService &service, const QString &file, const QString &scriptPath,
                                            const OpenTransactionCase &c)
{
    writeAll(scriptPath, c.script);
    try {
        await(service.importSQL(scriptPath));
        ADD_FAILURE() << "the import reported success";
    } catch (const DescribedError &error) {
        EXPECT_EQ(error.description().toStdString(), openTransactionMessage());
    }
    EXPECT_EQ(rowsThrough(service, "SELECT name FROM sqlite_master ORDER BY name"), c.tables);
    if (!c.tables.isEmpty()) {
        EXPECT_EQ(rowsThrough(service, "SELECT count(*) FROM kept"), QList<QStringList>({{"0"}}));
    }
    EXPECT_EQ(rowsThrough(service, "PRAGMA foreign_keys"), QList<QStringList>({{"1"}}));

    // The file is not locked: another program writes, and a later edit of ours is kept.
    OtherWriter other(file);
    EXPECT_EQ(other.run("CREATE TABLE other(x)"), "");
    const QueryResult edit = await(service.executeQuery("INSERT INTO other VALUES (1)"));
    EXPECT_FALSE(edit.error) << edit.error.value_or(QString()).toStdString();
    await(service.close());
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM other"), QList<QStringList>({{"1"}}));
}

inline void expectSplitAsTheEngineReads(DatabaseService &service, const QString &scriptPath, const SplitCase &c)
{
    writeAll(scriptPath, c.script);
    await(service.importSQL(scriptPath));
    const QList<QStringList> logged = rowsThrough(service, "SELECT x FROM log ORDER BY rowid");
    const auto shown = [](const QList<QStringList> &rows) {
        QStringList cells;
        for (const QStringList &row : rows)
            cells.append(row.join(QLatin1Char(',')).left(40));
        return cells.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(shown(logged), shown(c.logged));
    EXPECT_TRUE(logged == c.logged);
}

} // namespace DumpImport
