/*
 * Checks where a dump puts the ";" after stored statements that end in comments. The first test
 * feeds single statements to SqlText::terminatedStatement and compares the exact text. The second
 * builds a source database full of such statements, dumps it, loads the dump once with the engine
 * and once with importSQL, and compares both copies with the source.
 */
#include "DumpImportSupport.h"

#include "sql/SqlText.h"

#include <gtest/gtest.h>

using namespace DumpImport;

// The engine keeps a comment that stands between a statement's last token and its ";" as part
// of the stored text of views, indexes and triggers; the ";" a script appends must not end up
// inside it.
TEST(DumpTerminator, StatementEndsOutsideAnyTrailingComment)
{
    // A line comment runs to the next line feed, so "-- note" gets a line feed before its ";",
    // even where the note itself ends in ";". No line feed is added when the text already ends in
    // one, after a closed block comment, or for "--" inside a string. A block comment left open is
    // closed first.
    const struct {
        const char *stored;
        const char *written;
    } cases[] = {
        {"CREATE TABLE t(a)", "CREATE TABLE t(a);"},
        {"CREATE TABLE t(a);", "CREATE TABLE t(a);"},
        {"CREATE VIEW v AS SELECT 'a -- b'", "CREATE VIEW v AS SELECT 'a -- b';"},
        {"CREATE VIEW v AS SELECT 1 -- note", "CREATE VIEW v AS SELECT 1 -- note\n;"},
        {"CREATE VIEW v AS SELECT 1 -- note;", "CREATE VIEW v AS SELECT 1 -- note;\n;"},
        {"CREATE INDEX i ON t(a) /* c */ -- x\n", "CREATE INDEX i ON t(a) /* c */ -- x\n;"},
        {"CREATE INDEX i ON t(a) /* c; */", "CREATE INDEX i ON t(a) /* c; */;"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END -- done",
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END -- done\n;"},
        {"CREATE VIEW v AS SELECT 1 /* never closed", "CREATE VIEW v AS SELECT 1 /* never closed*/\n;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QString written = SqlText::terminatedStatement(QString::fromUtf8(c.stored));
        EXPECT_EQ(written.toStdString(), c.written);
        // Whatever follows is a statement of its own.
        EXPECT_TRUE(sqlite3_complete((written + QStringLiteral("\nSELECT 1;")).toUtf8().constData()));
    }
}

namespace {

class DumpTerminatorTest : public TempFolderTest {
protected:
    // Objects whose stored statements end in comments, the way users write them.
    void makeSource()
    {
        // The ";" stands on a line of its own after each line comment; on the same line it would
        // belong to the comment and the statement would run on into the next one.
        SqliteFile::run(path("source.db"),
                        "CREATE TABLE t(a -- the only column\n);\n"
                        "INSERT INTO t VALUES (1), (2);\n"
                        "CREATE TABLE log(x);\n"
                        "CREATE VIEW v_line AS SELECT a FROM t -- trailing note\n;\n"
                        "CREATE VIEW v_semi AS SELECT a FROM t -- note with a semicolon;\n;\n"
                        "CREATE INDEX t_a ON t(a) /* block */ -- and a line comment\n;\n"
                        "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.a); END -- after\n;");
        // Without a terminator the comment is never closed and the engine keeps it open.
        SqliteFile::run(path("source.db"), "CREATE VIEW v_open AS SELECT a FROM t /* never closed");
    }

    QString dumpSource(DatabaseService &service)
    {
        // The index t_a and the trigger t_ins are not listed, yet expectSameObjects compares the
        // whole of sqlite_master, so the dump has to bring them along with t.
        const QList<DatabaseDumpObject> objects{{"t", DatabaseDumpObject::Kind::table},
                                                {"log", DatabaseDumpObject::Kind::table},
                                                {"v_line", DatabaseDumpObject::Kind::view},
                                                {"v_semi", DatabaseDumpObject::Kind::view},
                                                {"v_open", DatabaseDumpObject::Kind::view}};
        await(service.dumpDatabase("main", objects, DatabaseDumpOptions{true, true, true, true}, path("dump.sql")));
        return path("dump.sql");
    }

    // Querying the views matters as much as listing them, since it makes the engine parse the
    // restored text. The source got its two rows before t_ins existed, so its log counts 0; a
    // trigger restored ahead of the rows would make that 2.
    void expectSameObjects(const QString &target)
    {
        const char *const checks[] = {
            "SELECT type, name, tbl_name FROM sqlite_master ORDER BY name",
            "SELECT a FROM v_line ORDER BY a",
            "SELECT a FROM v_semi ORDER BY a",
            "SELECT a FROM v_open ORDER BY a",
            "SELECT count(*) FROM log", // loading the rows fired no trigger
        };
        for (const char *sql : checks) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(SqliteFile::rows(target, sql), SqliteFile::rows(path("source.db"), sql));
        }
    }
};

} // namespace

TEST_F(DumpTerminatorTest, DumpOfStatementsEndingInCommentsLoadsInTheEngineAndInOurImport)
{
    makeSource();
    DatabaseService service;
    await(service.open(path("source.db"), true));
    const QString dump = dumpSource(service);
    const QByteArray text = readAll(dump);
    EXPECT_TRUE(text.endsWith("\nCOMMIT;")) << text.toStdString();

    EXPECT_EQ(loadWithEngine(path("engine.db"), text), "") << text.toStdString();
    expectSameObjects(path("engine.db"));

    // The same service moves from the source to a new file, so the import cannot lean on objects
    // of the source. It is closed before the copy is read through other connections.
    await(service.open(path("imported.db"), false));
    await(service.importSQL(dump));
    await(service.close());
    expectSameObjects(path("imported.db"));
}
