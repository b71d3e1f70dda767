/*
 * Checks the text analysis of SQL: splitting a script, adding and reading a LIMIT, normalizing,
 * and telling what a statement writes or which table it reads. The tests are tables of inputs and
 * expected results, walked in a loop that names the failing row through SCOPED_TRACE. Where the
 * result has to be runnable SQL, a second test hands it to a real in-memory SQLite connection and
 * judges it by errors and row counts. splitStatements yields plain texts, while parseStatements
 * also yields the range each piece covers in the source.
 */
#include "sql/SQLAnalysis.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using namespace SQLAnalysis;

// An in-memory database through the raw C API: the engine itself judges what the analysis
// produced.
class Engine {
public:
    Engine()
    {
        sqlite3_open(":memory:", &m_db);
        // Tables a and b start empty for the trigger script; the five rows of t are the count the
        // LIMIT tests compare against.
        exec("CREATE TABLE a(x); CREATE TABLE b(c); CREATE TABLE t(n);"
             "INSERT INTO t VALUES (1), (2), (3), (4), (5);");
    }
    ~Engine() { sqlite3_close(m_db); }

    // Empty when it ran; the engine's message otherwise.
    QString exec(const QString &sql)
    {
        // SQLite leaves this null on success. On failure it allocates the message, which has to be
        // copied before sqlite3_free releases it.
        char *error = nullptr;
        sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        return message;
    }

    // Rows of the one statement `sql`; -1 when it does not compile or is more than one.
    int rowCount(const QString &sql)
    {
        // The buffer needs a name of its own because tail points into it and is read after the
        // statement is finalized.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        // Blank or comment-only text prepares without an error but yields a null statement, so
        // both conditions are needed to report -1.
        if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &statement, &tail) != SQLITE_OK || !statement)
            return -1;
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
        // Prepare compiles just the first statement and leaves tail behind its semicolon. Anything
        // but white space there means a second piece, which must not pass for a single statement.
        return QString::fromUtf8(tail).trimmed().isEmpty() ? rows : -1;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Its body holds a semicolon of its own, so a splitter that cuts at each semicolon would break it
// in two. Two tables of cases use it as a prefix.
const QString trigger = QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = 1; END");

// Pieces come back trimmed and without the semicolon that ended them. A semicolon separates only
// outside quotes, brackets, comments and trigger bodies, and an unclosed quote or body takes the
// rest of the text. In the CASE example the first END; closes the expression and the second END
// closes the trigger. Text holding nothing but semicolons is returned trimmed as one piece, so ' ;
// ' gives ';', while blank text gives an empty list.
TEST(SQLAnalysis, SplitsStatementsTheWayTheEngineReadsThem)
{
    const struct {
        const char *name;
        QString sql;
        QStringList statements;
    } cases[] = {
        {"two statements", "SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"a trailing ; adds nothing", "SELECT 1; SELECT 2;\n", {"SELECT 1", "SELECT 2"}},
        {"; in apostrophes", "SELECT ';'; SELECT 2", {"SELECT ';'", "SELECT 2"}},
        {"; in double quotes", "SELECT \"a;b\" FROM t; SELECT 2", {"SELECT \"a;b\" FROM t", "SELECT 2"}},
        {"; in backticks", "SELECT `a;b` FROM t; SELECT 2", {"SELECT `a;b` FROM t", "SELECT 2"}},
        {"; in brackets", "SELECT [a;b] FROM t; SELECT 2", {"SELECT [a;b] FROM t", "SELECT 2"}},
        {"; in a -- comment", "SELECT 1 -- a; b\n; SELECT 2", {"SELECT 1 -- a; b", "SELECT 2"}},
        {"a -- comment ends at LF only", "SELECT 1 -- a\r\n; SELECT 2", {"SELECT 1 -- a", "SELECT 2"}},
        {"; in a block comment", "SELECT 1 /* ; */; SELECT 2", {"SELECT 1 /* ; */", "SELECT 2"}},
        {"doubled apostrophes", "SELECT 'it''s'; SELECT 2", {"SELECT 'it''s'", "SELECT 2"}},
        {"a leading comment stays", "-- note\nSELECT 1", {"-- note\nSELECT 1"}},
        {"a backslash is no escape", "SELECT 'C:\\'; SELECT 2", {"SELECT 'C:\\'", "SELECT 2"}},
        {"a backslash is no escape in double quotes", "SELECT \"C:\\\"; SELECT 2", {"SELECT \"C:\\\"", "SELECT 2"}},
        {"# is no comment", "SELECT 1 # a; b", {"SELECT 1 # a", "b"}},
        {"a trigger body", trigger + "; SELECT 1", {trigger, "SELECT 1"}},
        {"a temporary trigger body",
         "CREATE TEMP TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = 1; END; SELECT 1",
         {"CREATE TEMP TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = 1; END", "SELECT 1"}},
        {"CASE … END; inside a trigger body",
         "CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = CASE WHEN 1 THEN 2 END; END; SELECT 1",
         {"CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = CASE WHEN 1 THEN 2 END; END", "SELECT 1"}},
        {"a trigger without END takes the rest",
         "CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = 1; SELECT 2; SELECT 3",
         {"CREATE TRIGGER tr AFTER INSERT ON a BEGIN UPDATE b SET c = 1; SELECT 2; SELECT 3"}},
        {"quoted 'create trigger' glues nothing", "SELECT 'create trigger'; SELECT 2",
         {"SELECT 'create trigger'", "SELECT 2"}},
        {"a comment naming CREATE TRIGGER glues nothing", "-- create trigger x\nSELECT 1; SELECT 2",
         {"-- create trigger x\nSELECT 1", "SELECT 2"}},
        {"an open quote keeps the rest", "SELECT 'abc; SELECT 2; SELECT 3", {"SELECT 'abc; SELECT 2; SELECT 3"}},
        {"non-ASCII text", QString::fromUtf8("SELECT '😀;é'; SELECT 'ü'"),
         {QString::fromUtf8("SELECT '😀;é'"), QString::fromUtf8("SELECT 'ü'")}},
        {"only semicolons", ";;", {";;"}},
        {"one semicolon in blanks", " ; ", {";"}},
        {"empty", "", {}},
        {"blanks", "  \n\t ", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitStatements(c.sql), c.statements);
    }
}

// The engine runs nothing for a piece of only comments; as a statement of its own its empty
// outcome would replace the result of the statement before it.
TEST(SQLAnalysis, PiecesOfOnlyCommentsAreNoStatements)
{
    // A piece is dropped when only comments and blanks lie between its semicolons; comments that
    // share a piece with code stay in its text. If no piece at all has code, the whole text comes
    // back as one, as the last case shows.
    const struct {
        const char *name;
        QString sql;
        QStringList statements;
    } cases[] = {
        {"a line comment after the last ;", "SELECT count(*) AS n FROM t; -- count the rows",
         {"SELECT count(*) AS n FROM t"}},
        {"a block comment after the last ;", "SELECT 1; /* done */", {"SELECT 1"}},
        {"comments on lines after the last ;", "SELECT 1;\n-- one\n/* two\n three */\n-- four", {"SELECT 1"}},
        {"a block comment between statements", "SELECT 1; /* x */ ; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"line comments between statements", "SELECT 1; -- a\n-- b\n; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"a line comment swallows what follows on its line", "SELECT 1; -- x; SELECT 2", {"SELECT 1"}},
        {"an open block comment after the last ;", "SELECT 1; /* open", {"SELECT 1"}},
        {"a comment before code stays with it", "SELECT 1; -- next\nSELECT 2", {"SELECT 1", "-- next\nSELECT 2"}},
        {"a comment inside a statement stays", "SELECT 1 /* c */; -- d", {"SELECT 1 /* c */"}},
        {"a comment after a trigger body", trigger + "; -- made", {trigger}},
        {"a comment marker inside quotes is text", "SELECT 1; '-- x'", {"SELECT 1", "'-- x'"}},
        {"a lone minus is code", "SELECT 1; -", {"SELECT 1", "-"}},
        {"a text of only comments still runs", "-- only a note\n/* and this */", {"-- only a note\n/* and this */"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitStatements(c.sql), c.statements);
    }
    // A dropped piece still moves the start on.
    EXPECT_EQ(parseStatements(QStringLiteral("SELECT 1; /* x */ ; SELECT 2 -- y")),
              (QList<ParsedSQLStatement>{{{0, 9}, "SELECT 1"}, {{19, 14}, "SELECT 2 -- y"}}));
    // Unlike splitStatements, parseStatements has no fallback to the whole text: with no code
    // there is no entry.
    EXPECT_TRUE(parseStatements(QStringLiteral("-- only\n/* comments */")).isEmpty());
}

TEST(SQLAnalysis, SplitTriggerScriptsRunInTheEngine)
{
    // A CASE … END; inside the body does not end the trigger, so each piece compiles alone.
    const QString script = QStringLiteral(
        "CREATE TRIGGER tr AFTER INSERT ON a BEGIN\n"
        "  UPDATE b SET c = CASE WHEN new.x > 1 THEN 2 END;\n"
        "  INSERT INTO b VALUES (new.x);\n"
        "END;\n"
        "INSERT INTO b VALUES (0);\n"
        "INSERT INTO a VALUES (5)");
    const QStringList statements = splitStatements(script);
    // The trigger and the two inserts make three; a cut inside the body would give more, and the
    // loop below would then run fragments.
    ASSERT_EQ(statements.size(), 3);
    Engine engine;
    // The pieces run in script order, which matters: the trigger must exist and b must hold 0
    // before the insert into a fires it.
    for (const QString &statement : statements)
        EXPECT_EQ(engine.exec(statement), QString()) << statement.toStdString();
    // Inserting 5 into a fires the trigger: since 5 > 1, the 0 in b becomes 2, and then 5 is
    // added. One row with 2 and one with 5 show that both statements of the body ran.
    EXPECT_EQ(engine.rowCount(QStringLiteral("SELECT * FROM b WHERE c = 2")), 1);
    EXPECT_EQ(engine.rowCount(QStringLiteral("SELECT * FROM b WHERE c = 5")), 1);
}

// A range is start and length, and it covers the blanks before a statement and the semicolon after
// it, although the text is trimmed. In the first example 'SELECT 1;' takes units 0 to 8, so the
// next range starts at 9 and is 10 long: two blanks plus eight characters. In the emoji example
// the first range is 12 long because the emoji counts as two.
TEST(SQLAnalysis, ParsedStatementsCarryTheirRangeInUtf16Units)
{
    EXPECT_EQ(parseStatements(QStringLiteral("SELECT 1;  SELECT 2")),
              (QList<ParsedSQLStatement>{{{0, 9}, "SELECT 1"}, {{9, 10}, "SELECT 2"}}));
    // Empty statements still move the start on.
    EXPECT_EQ(parseStatements(QStringLiteral(";; SELECT 1;")), (QList<ParsedSQLStatement>{{{2, 10}, "SELECT 1"}}));
    // A character outside the BMP is two units, whatever its UTF-8 length.
    EXPECT_EQ(parseStatements(QString::fromUtf8("SELECT '😀'; SELECT 2")),
              (QList<ParsedSQLStatement>{{{0, 12}, QString::fromUtf8("SELECT '😀'")}, {{12, 9}, "SELECT 2"}}));
    EXPECT_TRUE(parseStatements(QStringLiteral(";;")).isEmpty());
    EXPECT_TRUE(parseStatements(QStringLiteral(" ; ")).isEmpty());
}

// A limit is added only to text that starts with SELECT and has no LIMIT as a separate word. That
// word test also sees quoted text, so ' limit ' in a literal leaves the statement unchanged, while
// the name limits does not. One trailing semicolon is dropped after trimming and a new one ends
// the result. Custom limits are held between 1 and 100000.
TEST(SQLAnalysis, AppendsTheAutomaticLimitToPlainSelectsOnly)
{
    const auto automatic = QuerySafetyMode::automatic();
    const struct {
        const char *name;
        QString sql;
        QuerySafetyMode mode;
        QString result; // empty: unchanged
        // Without a value no limit was added, which goes together with an unchanged statement.
        std::optional<int> limit;
    } cases[] = {
        {"plain select", "select * from t", automatic, "select * from t LIMIT 1000;", 1000},
        {"the ; is not doubled", "SELECT * FROM t;", automatic, "SELECT * FROM t LIMIT 1000;", 1000},
        {"trimmed", "  SELECT *\nFROM t ;\n", automatic, "SELECT *\nFROM t  LIMIT 1000;", 1000},
        {"has a LIMIT", "SELECT * FROM t LIMIT 5", automatic, {}, {}},
        {"LIMIT on the next line", "SELECT * FROM t\nLIMIT 5", automatic, {}, {}},
        {"a CTE", "WITH x AS (SELECT 1) SELECT * FROM x", automatic, {}, {}},
        {"limit inside a name", "SELECT * FROM limits", automatic, "SELECT * FROM limits LIMIT 1000;", 1000},
        {"limit in quotes", "SELECT * FROM t WHERE a = ' limit '", automatic, {}, {}},
        {"not a select", "UPDATE t SET n = 1", automatic, {}, {}},
        {"blank", "  \n", automatic, {}, {}},
        {"custom 0 is 1", "SELECT * FROM t", QuerySafetyMode::custom(0), "SELECT * FROM t LIMIT 1;", 1},
        {"custom above the cap", "SELECT * FROM t", QuerySafetyMode::custom(250000),
         "SELECT * FROM t LIMIT 100000;", 100000},
        {"custom", "SELECT * FROM t", QuerySafetyMode::custom(42), "SELECT * FROM t LIMIT 42;", 42},
        {"unlimited", "SELECT * FROM t", QuerySafetyMode::unlimited(), {}, {}},
        {"a trailing -- comment", "SELECT * FROM t -- newest first", automatic,
         "SELECT * FROM t -- newest first\n LIMIT 1000;", 1000},
        {"a ; inside the trailing comment", "SELECT * FROM t -- note;", automatic,
         "SELECT * FROM t -- note\n LIMIT 1000;", 1000},
        {"-- in quotes is no comment", "SELECT '--' FROM t", automatic, "SELECT '--' FROM t LIMIT 1000;", 1000},
        {"a closed block comment", "SELECT * FROM t /* c */", automatic, "SELECT * FROM t /* c */ LIMIT 1000;",
         1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the limit automatic mode applies; a custom mode brings its own
        // number and unlimited adds none.
        const LimitedStatement limited = appendSelectLimit(c.sql, c.mode, 1000);
        // Unchanged means the input exactly as given, with its outer blanks, as the blank case
        // shows.
        EXPECT_EQ(limited.sql, c.result.isEmpty() ? c.sql : c.result);
        EXPECT_EQ(limited.appliedLimit, c.limit);
    }
}

// A LIMIT written on the same line as a trailing -- comment would be part of the comment, and the
// engine would still return all rows. A line feed has to come before it; a carriage return does
// not end a comment, which the input ending in one covers.
TEST(SQLAnalysis, AppendedLimitRunsAndHoldsAfterATrailingComment)
{
    Engine engine;
    const QString sqls[] = {
        QStringLiteral("SELECT * FROM t -- newest first"),
        QStringLiteral("SELECT * FROM t ORDER BY n DESC -- c;"),
        QStringLiteral("SELECT * FROM t\n-- a whole line of comment"),
        QStringLiteral("SELECT * FROM t -- a\r\n-- b\r"),
        QStringLiteral("SELECT * FROM t;"),
    };
    for (const QString &sql : sqls) {
        SCOPED_TRACE(sql.toStdString());
        // Proves first that the unlimited input compiles and returns the whole table, so the 2
        // further down can come only from the added limit.
        ASSERT_EQ(engine.rowCount(sql), 5);
        // The custom 2 is below the five rows; with the automatic 1000 the count would be 5
        // whether or not the limit took effect.
        const LimitedStatement limited = appendSelectLimit(sql, QuerySafetyMode::custom(2), 1000);
        EXPECT_EQ(engine.rowCount(limited.sql), 2) << limited.sql.toStdString();
    }
}

// The first LIMIT in the text counts, even inside a subquery: the DELETE yields 3, not 10. Any
// white space may stand before the number, and LIMIT has to be a whole word, so the table name
// unlimited is passed over. The largest 64-bit value is still read; a longer number or a
// placeholder gives no limit.
TEST(SQLAnalysis, StatementLimitReadsTheFirstLimit)
{
    const struct {
        const char *sql;
        std::optional<qint64> limit;
    } cases[] = {
        {"DELETE FROM t WHERE a IN (SELECT a FROM u LIMIT 3) LIMIT 10", 3},
        {"select * from t limit 20", 20},
        {"SELECT * FROM t LIMIT\n  7", 7},
        {"SELECT * FROM t LIMIT 9223372036854775807", 9223372036854775807LL},
        {"SELECT * FROM t LIMIT 1234567890123456789012345", std::nullopt},
        {"SELECT * FROM unlimited LIMIT 5", 5},
        {"SELECT * FROM t", std::nullopt},
        {"SELECT * FROM t LIMIT ?", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(statementLimit(QString::fromUtf8(c.sql)), c.limit);
    }
}

// Each run of white space becomes one blank and the ends are trimmed. Unicode blanks count too:
// the no-break space and the em space between a and b collapse to one. Upper case follows Unicode
// as well, so ß turns into SS and the result can be longer than the input.
TEST(SQLAnalysis, NormalizedSQLCollapsesWhiteSpaceAndUppercases)
{
    EXPECT_EQ(normalizedSQL(QStringLiteral("  select\n\t*   from t \r\n")), QStringLiteral("SELECT * FROM T"));
    EXPECT_EQ(normalizedSQL(QString::fromUtf8("a\u00a0\u2003b straße")), QStringLiteral("A B STRASSE"));
    EXPECT_EQ(normalizedSQL(QStringLiteral(" \n ")), QString());
}

// Counts grapheme clusters rather than UTF-16 units: e with a combining accent is one, and so is a
// flag built of two code points. Dropping 2 from 'a🇩🇪b' therefore removes b and the whole flag. A
// count beyond the length gives an empty string.
TEST(SQLAnalysis, DropLastCharactersCountsWhatTheUserSees)
{
    const struct {
        const char *text;
        qsizetype count;
        const char *result;
    } cases[] = {
        {"SELECT 1;", 1, "SELECT 1"}, {"abc", 0, "abc"},          {"abc", 3, ""},
        {"abc", 7, ""},               {"", 1, ""},               {"xe\u0301", 1, "x"},
        {"a😀", 1, "a"},              {"a🇩🇪b", 2, "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dropLastCharacters(QString::fromUtf8(c.text), c.count), QString::fromUtf8(c.result));
    }
}

TEST(SQLAnalysis, StatementWritesIsTheReadOnlyGuardsTextTest)
{
    const struct {
        const char *sql;
        bool writes;
    } cases[] = {
        {"/* c */ DELETE FROM t", false},
        {"-- note\nDELETE FROM t", true},
        {"  insert into t values (1)", true},
        {"PRAGMA foreign_keys = ON", true},
        {"PRAGMA table_info(t)", false},
        {"SELECT 1", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(statementWrites(QString::fromUtf8(c.sql)), c.writes);
    }
}

// An item is found only when the known tables named in the text come down to one; naming it twice
// still counts as one, and two different tables give none. A bare name is looked up in the current
// database, so it needs one, while a qualified name works without. INSERT and UPDATE targets are
// found like those of a SELECT.
TEST(SQLAnalysis, ResultSourceItemFindsTheOneTableOfAResult)
{
    // Names match regardless of case, but the item carries the spelling stored here: users finds
    // Users and LOGS finds logs.
    const QHash<QString, QStringList> tables{{"main", {"Users", "orders"}}, {"aux", {"logs"}}};
    const SidebarItem users{"main", "Users", SidebarItem::Kind::table};
    const std::optional<QString> main = QStringLiteral("main");
    const struct {
        const char *sql;
        std::optional<QString> database;
        std::optional<SidebarItem> item;
    } cases[] = {
        {"SELECT * FROM users", main, users},
        {"SELECT * FROM `main`.`orders` o JOIN users u", main, std::nullopt},
        {"SELECT * FROM users WHERE id IN (SELECT id FROM main.users)", main, users},
        {"SELECT * FROM v", main, std::nullopt},
        {"SELECT * FROM users", std::nullopt, std::nullopt},
        {"SELECT * FROM users", QString(), std::nullopt},
        {"SELECT * FROM main.users", std::nullopt, users},
        {"insert into aux.LOGS values (1)", main, SidebarItem{"aux", "logs", SidebarItem::Kind::table}},
        {"UPDATE orders SET a = 1", main, SidebarItem{"main", "orders", SidebarItem::Kind::table}},
        {"SELECT * FROM other.users", main, std::nullopt},
        {"SELECT 1", main, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(resultSourceItem(QString::fromUtf8(c.sql), c.database, tables), c.item);
    }
}

} // namespace
