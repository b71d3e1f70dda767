/*
 * Checks the SQL text that SqlText builds and the judgments it makes about SQL it is given. The
 * first tests compare exact strings, words and tokens without a database; the SqlTextEngineTest
 * tests then run such text on a real SQLite file through DatabaseService. sharedWriteCases links
 * the two halves: looksLikeWrite and the engine-backed statementWrites must both give the answer
 * in its rows, while textOnly and engineOnly hold cases checked on one side.
 */
#include "database/DatabaseService.h"
#include "sql/SqlText.h"

#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/StdText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {


std::string s(const std::optional<QString> &text) { return text ? "<" + text->toStdString() + ">" : "<none>"; }

TableFilterRule rule(const QString &column, TableFilterOperator op, const QString &value)
{
    TableFilterRule r;
    r.column = column;
    r.operator_ = op;
    r.value = value;
    return r;
}

ColumnInfo column(const QString &field, const QString &type)
{
    ColumnInfo c;
    c.field = field;
    c.type = type;
    return c;
}

// Statement words that both isModifyingStatement and looksLikeWrite must treat as writes. The two
// tests loop over this list, so a word added here is checked against both.
const QStringList writeWords = {"ALTER",   "ANALYZE", "ATTACH",   "BEGIN",     "COMMIT",   "CREATE", "DELETE",
                                "DETACH",  "DROP",    "END",      "INSERT",    "REINDEX",  "RELEASE", "REPLACE",
                                "ROLLBACK", "SAVEPOINT", "TRUNCATE", "UPDATE", "VACUUM"};

} // namespace

// ---- Quoting ----

TEST(SqlTextQuoting, IdentifiersTextsAndQualifiedNames)
{
    EXPECT_EQ(s(SqlText::quoteIdentifier("plain")), "`plain`");
    EXPECT_EQ(s(SqlText::quoteIdentifier("we`ird")), "`we``ird`");
    // Both backticks are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(s(SqlText::quoteIdentifier("``")), "``````");
    EXPECT_EQ(s(SqlText::quoteIdentifier(" spaced ")), "` spaced `"); // never trimmed
    EXPECT_EQ(s(SqlText::quoteIdentifier("")), "``");

    EXPECT_EQ(s(SqlText::quoteText("O'Brien")), "'O''Brien'");
    EXPECT_EQ(s(SqlText::quoteText("50%_\"`")), "'50%_\"`'"); // nothing else is escaped
    EXPECT_EQ(s(SqlText::quoteText("")), "''");

    // An empty schema name becomes main, so the result is qualified even when the caller names no
    // schema.
    EXPECT_EQ(s(SqlText::qualifiedTableName("", "t")), "`main`.`t`");
    EXPECT_EQ(s(SqlText::qualifiedTableName("temp", "a`b")), "`temp`.`a``b`");
    EXPECT_EQ(s(SqlText::qualifiedTableName("my db", "t")), "`my db`.`t`");
}

// ---- Filter rules ----

TEST(SqlTextFilter, ConditionOfEveryOperator)
{
    using Op = TableFilterOperator;
    // The three pattern operators cast the column to TEXT and put % on the open sides of the
    // value. The comparisons use the bare column with a quoted value, and the two null tests leave
    // the value out although one is passed.
    const struct {
        Op op;
        const char *expected;
    } cases[] = {
        {Op::contains, "CAST(`name` AS TEXT) LIKE '%x y%'"},
        {Op::equals, "`name` = 'x y'"},
        {Op::notEquals, "`name` <> 'x y'"},
        {Op::startsWith, "CAST(`name` AS TEXT) LIKE 'x y%'"},
        {Op::endsWith, "CAST(`name` AS TEXT) LIKE '%x y'"},
        {Op::greaterThan, "`name` > 'x y'"},
        {Op::greaterThanOrEqual, "`name` >= 'x y'"},
        {Op::lessThan, "`name` < 'x y'"},
        {Op::lessThanOrEqual, "`name` <= 'x y'"},
        {Op::isNull, "`name` IS NULL"},
        {Op::isNotNull, "`name` IS NOT NULL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(rawValue(c.op)));
        // Column and value are both trimmed before use.
        EXPECT_EQ(s(SqlText::sqlCondition(rule(" name\n", c.op, "\t x y  "))), s(std::optional<QString>(c.expected)));
    }
}

TEST(SqlTextFilter, IncompleteRulesAndQuoting)
{
    using Op = TableFilterOperator;
    // A rule without a column, or without a value where the operator needs one, gives no condition
    // at all instead of an empty string. A missing column wins over isNull, which otherwise needs
    // no value. A % typed by the user stays a wildcard: 50% under contains becomes '%50%%'.
    const struct {
        const char *what;
        TableFilterRule rule;
        std::optional<QString> expected;
    } cases[] = {
        {"blank column", rule("  ", Op::equals, "1"), std::nullopt},
        {"blank column, isNull", rule("", Op::isNull, ""), std::nullopt},
        {"isNull ignores an empty value", rule("a", Op::isNull, ""), "`a` IS NULL"},
        {"isNotNull ignores any value", rule("a", Op::isNotNull, "junk"), "`a` IS NOT NULL"},
        {"spaces-only value", rule("a", Op::greaterThan, "   "), std::nullopt},
        {"empty contains", rule("a", Op::contains, ""), std::nullopt},
        {"apostrophe doubled", rule("last", Op::equals, "O'Brien"), "`last` = 'O''Brien'"},
        {"wildcard kept, no ESCAPE", rule("a", Op::contains, "50%"), "CAST(`a` AS TEXT) LIKE '%50%%'"},
        {"apostrophe in a pattern", rule("a", Op::startsWith, "it's"), "CAST(`a` AS TEXT) LIKE 'it''s%'"},
        {"backtick in the column", rule("a`b", Op::equals, "1"), "`a``b` = '1'"},
        {"numbers stay quoted", rule("id", Op::lessThan, "5"), "`id` < '5'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s(SqlText::sqlCondition(c.rule)), s(c.expected));
    }
}

TEST(SqlTextFilter, WhereClauses)
{
    using Op = TableFilterOperator;
    // One pattern rule and one comparison, used with both join modes, so that the cases differ in
    // the word between the two conditions.
    const QList<TableFilterRule> twoRules = {rule("name", Op::contains, "x"), rule("id", Op::greaterThan, "5")};
    // The clause starts with a space and WHERE, or is empty, so it can be appended straight to a
    // table name. The filter text is trimmed and tried on the columns with OR; the rules form a
    // second group in parentheses. Those parentheses keep an OR inside one group from mixing with
    // the AND between the groups.
    const struct {
        const char *what;
        QString filterText;
        QStringList columns;
        QList<TableFilterRule> rules;
        // Joins the rules with each other. The text group and the rule group are joined by AND
        // whatever the mode is.
        TableFilterJoinMode mode;
        const char *expected;
    } cases[] = {
        {"nothing", "", {"id"}, {}, TableFilterJoinMode::and_, ""},
        {"spaces and no usable rule", "   ", {"id"}, {rule("", Op::equals, "1")}, TableFilterJoinMode::and_, ""},
        {"text without columns", "ab", {}, {}, TableFilterJoinMode::and_, ""},
        {"text only", " ab ", {"id", "na`me"}, {}, TableFilterJoinMode::and_,
         " WHERE (CAST(`id` AS TEXT) LIKE '%ab%' OR CAST(`na``me` AS TEXT) LIKE '%ab%')"},
        {"text columns are not trimmed", "ab", {" id"}, {}, TableFilterJoinMode::and_,
         " WHERE (CAST(` id` AS TEXT) LIKE '%ab%')"},
        {"rules joined by or", "", {"id"}, twoRules, TableFilterJoinMode::or_,
         " WHERE (CAST(`name` AS TEXT) LIKE '%x%' OR `id` > '5')"},
        {"incomplete rules dropped", "", {}, {rule("a", Op::equals, ""), rule("b", Op::isNull, "")},
         TableFilterJoinMode::and_, " WHERE (`b` IS NULL)"},
        {"text and rules", "ab", {"id", "name"}, twoRules, TableFilterJoinMode::and_,
         " WHERE (CAST(`id` AS TEXT) LIKE '%ab%' OR CAST(`name` AS TEXT) LIKE '%ab%')"
         " AND (CAST(`name` AS TEXT) LIKE '%x%' AND `id` > '5')"},
        {"apostrophe in the filter text", "it's", {"a"}, {}, TableFilterJoinMode::and_,
         " WHERE (CAST(`a` AS TEXT) LIKE '%it''s%')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s(SqlText::tableFilterWhereClause(c.filterText, c.columns, c.rules, c.mode)), c.expected);
    }
}

// ---- Select list ----

TEST(SqlTextSelectList, BinaryDeclaredColumnsGoThroughTheCase)
{
    // With no columns known, the list falls back to a star, which keeps the SELECT valid.
    EXPECT_EQ(s(SqlText::displaySelectList({})), "*");

    // Builds the expected item from an already quoted name. A single arg call replaces all four %1
    // markers: the type test, the length, the plain value and the alias.
    const auto blobItem = [](const char *q) {
        return QStringLiteral("CASE WHEN typeof(%1) = 'blob' THEN '<BLOB ' || length(%1) || ' bytes>' ELSE %1 END AS %1")
            .arg(QLatin1String(q));
    };
    // A type counts as binary when blob, binary or bytea occurs in it, in upper or lower case and
    // with other text around it, as in VARBINARY(16). BLO B does not match, because the letters
    // must be adjacent.
    const struct {
        const char *type;
        bool binary;
    } cases[] = {
        {"BLOB", true},  {"blob", true},         {"VARBINARY(16)", true}, {"BYTEA", true},
        {"LongBlob", true}, {"binary large", true}, {"", false},          {"TEXT", false},
        {"INTEGER", false}, {"BLO B", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The column name holds a backtick, so this also checks that the quoted form `c``1` is
        // used in both the plain item and the CASE.
        EXPECT_EQ(s(SqlText::displaySelectList({column("c`1", c.type)})),
                  c.binary ? s(blobItem("`c``1`")) : "`c``1`");
    }
    EXPECT_EQ(s(SqlText::displaySelectList({column("id", "INTEGER"), column("data", "BLOB")})),
              "`id`, " + s(blobItem("`data`")));
}

// ---- Words and the read-only guard ----

TEST(SqlTextWords, SplitSQLWords)
{
    // White space, an opening parenthesis and a semicolon separate words and vanish, and a run of
    // them leaves no empty word. A closing parenthesis and a comma are ordinary characters:
    // count(*) ,x gives count, then *) and then ,x.
    const struct {
        QString sql;
        QStringList words;
    } cases[] = {
        {"", {}},
        {" \n\t ", {}},
        {"SELECT * FROM t", {"SELECT", "*", "FROM", "t"}},
        {"  (DELETE;FROM\tt\r\n)", {"DELETE", "FROM", "t", ")"}},
        {"a((b;;c", {"a", "b", "c"}},
        {"count(*) ,x", {"count", "*)", ",x"}},
        {QStringLiteral("a\u00a0b\u2003c"), {"a", "b", "c"}}, // every white space character separates
        {"'a b'", {"'a", "b'"}},                              // quotes mean nothing here
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(c.sql));
        EXPECT_EQ(SqlText::splitSQLWords(c.sql), c.words);
    }
}

TEST(SqlTextWords, IsModifyingStatement)
{
    const struct {
        const char *sql;
        bool writes;
    } cases[] = {
        {"", false},
        {"  \n \r\n ", false},
        {"-- only a comment", false},
        {"SELECT * FROM t", false},
        {"  select 1", false},
        {"-- note\nDELETE FROM t", true},
        {"\n\n   UPDATE t SET a = 1", true},
        // Block comments are not removed: the first word is "/*".
        {"/* note */ DELETE FROM t", false},
        {"pragma journal_mode", false},
        {"PRAGMA user_version = 3", true},
        {"pragma journal_mode=WAL", true},
        {"PRAGMA table_info(t)", false},
        {"PRAGMA user_version(3)", false}, // no "=": the guard lets it pass, the engine decides
        {"(DELETE FROM t)", true},
        {"WITH x AS (SELECT 1) DELETE FROM t", false},
        {"insert into t values (1)", true},
        // With CR LF line ends the whole text is one line that begins with "--".
        {"-- note\r\nDELETE FROM t", false},
        {"-- note\r\n-- more\nDELETE FROM t", true},
        {"EXPLAIN DELETE FROM t", false},
        {"VALUES (1)", false},
        {"SELECT 'a = b'", false}, // "=" matters only after PRAGMA
        {"DELETE;", true},
        {"CREATEX TABLE t(a)", false},
        {"replace into t values (1)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqlText::isModifyingStatement(QString::fromUtf8(c.sql)), c.writes);
    }
    for (const QString &word : writeWords) {
        SCOPED_TRACE(s(word));
        EXPECT_TRUE(SqlText::isModifyingStatement(word + " x"));
        // Lower case with the parenthesis directly behind checks two things at once: matching
        // ignores case, and the word ends at the parenthesis, so alter(x) still starts with alter.
        EXPECT_TRUE(SqlText::isModifyingStatement(word.toLower() + "(x)"));
    }
}

// ---- Tokens ----

TEST(SqlTextTokens, FollowTheEnginesTokenizer)
{
    // Each token as the text it covers and where that starts; its own text is that text, with
    // words upper-cased.
    const auto shown = [](const QString &sql) {
        QStringList tokens;
        for (const SqlToken &token : SqlText::tokenize(sql)) {
            // Position and length must count QString's UTF-16 units, since they index the original
            // text. Any drift would show up as a wrong slice in the result.
            const QString covered = sql.mid(token.position, token.length);
            EXPECT_EQ(token.text, token.kind == SqlToken::Kind::word ? covered.toUpper() : covered);
            tokens.append(covered + u'@' + QString::number(token.position));
        }
        return tokens.join(u' ').toStdString();
    };
    // Comments give no token but still advance the position: in the second case the comment fills
    // 2 to 11 and the newline 12, so z is at 13. An unclosed quote runs to the end as one token,
    // while an unclosed comment gives none. Doubled quotes stay inside their token, but a bracket
    // name ends at its first closing bracket, which leaves the extra one at 31.
    const struct {
        QString sql;
        const char *tokens;
    } cases[] = {
        {QStringLiteral("update t set a=1;"), "update@0 t@7 set@9 a@13 =@14 1@15 ;@16"},
        {QStringLiteral("x -- WHERE y\nz"), "x@0 z@13"},
        {QStringLiteral("x /* WHERE\n y */ z /* open"), "x@0 z@17"},
        {QStringLiteral("'it''s WHERE' \"a\"\"b\" `c``d` [e]]"), "'it''s WHERE'@0 \"a\"\"b\"@14 `c``d`@21 [e]@28 ]@31"},
        {QStringLiteral("'open -- WHERE"), "'open -- WHERE@0"},
        {QStringLiteral("a.b(c)"), "a@0 .@1 b@2 (@3 c@4 )@5"},
        // As in the engine, a no-break space inside a name belongs to it.
        {QStringLiteral("m\u00a0WHERE\tid\r\n\fx"), "m\u00a0WHERE@0 id@8 x@13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(shown(c.sql), QString::fromUtf8(c.tokens).toStdString());
    }
}

// ---- The write test for backups ----

namespace {

// One statement or script with the expected answer. Tables of this type serve both the text test
// and the engine test.
struct WriteCase {
    const char *sql;
    bool writes;
};

// Cases on which the text test and the engine (sqlite3_stmt_readonly) agree.
const WriteCase sharedWriteCases[] = {
    {"", false},
    {"-- only a comment", false},
    {"SELECT * FROM t", false},
    {"VALUES (1)", false},
    {"pragma table_info(t)", false},
    {"PRAGMA main.table_info('t')", false},
    {"PRAGMA user_version", false},
    {"WITH x AS (SELECT 1) DELETE FROM t", true},
    {"WITH x(n) AS (SELECT 1) SELECT n FROM x", false},
    {"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3) SELECT * FROM c", false},
    {"WITH a AS (SELECT 1), b(x) AS MATERIALIZED (SELECT 2) INSERT INTO t SELECT * FROM b", true},
    {"WITH x AS (SELECT 'DELETE') SELECT * FROM x", false},
    {"WITH x AS (SELECT 1) UPDATE t SET a = 2", true},
    {"/* note */ DELETE FROM t", true},
    {"/* multi\nline */\n  /* two */ UPDATE t SET a = 1", true},
    {"-- note\r\nDELETE FROM t", true},
    {"-- note\r\n-- more\r\n\r\ninsert into t values (1)", true},
    {"PRAGMA user_version(3)", true},
    {"PRAGMA user_version = 3", true},
    {"pragma main.user_version=4", true},
    {"SELECT 1; DELETE FROM t", true},
    {"SELECT 1; -- DELETE FROM t\nSELECT 2", false},
    {"SELECT 1 /* ; DELETE FROM t */", false},
    {"SELECT '--'; DELETE FROM t", true},
    {"SELECT ';DELETE FROM t' AS x", false},
    {"SELECT \"a;DELETE\" FROM (SELECT 1 AS \"a;DELETE\")", false},
    {"SELECT 1 -- note\r\n; UPDATE t SET a = 1", true},
    {"CREATE TABLE u(a)", true},
    {"DROP TABLE t", true},
    {"REPLACE INTO t VALUES (1)", true},
};

} // namespace

// Unlike isModifyingStatement, looksLikeWrite looks past block comments, finds the main verb after
// WITH and goes on to later statements in the same text. Verbs inside quotes and comments must not
// count.
TEST(SqlTextLooksLikeWrite, TextCases)
{
    for (const auto &c : sharedWriteCases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqlText::looksLikeWrite(QString::fromUtf8(c.sql)), c.writes);
    }
    // Answers that come from the text alone. Doubt is settled as a write, as for the misspelt
    // SELEC or a WITH with no statement after it. EXPLAIN is a read whatever verb follows. An
    // unclosed comment or quote swallows the DELETE behind it, so those rows are false.
    const WriteCase textOnly[] = {
        {";;  ;", false},
        {"PRAGMA journal_mode", false}, // the engine counts this one as a write
        {"EXPLAIN DELETE FROM t", false},
        {"EXPLAIN QUERY PLAN UPDATE t SET a = 1", false},
        {"PRAGMA x = 1", true},
        {"PRAGMA optimize", true},
        {"PRAGMA wal_checkpoint(TRUNCATE)", true}, // an argument that is unclear counts as a write
        {"(DELETE FROM t)", true},
        {"SELECT x FROM [weird;DELETE]", false},
        {"WITH x AS (SELECT 1)", true}, // no main verb: unclear
        {"SELEC * FROM t", true},       // not a known read
        {"/* unterminated DELETE", false},
        {"SELECT 'unterminated; DELETE", false},
        {"CREATE TRIGGER g AFTER INSERT ON t BEGIN DELETE FROM t; END;", true},
    };
    for (const auto &c : textOnly) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqlText::looksLikeWrite(QString::fromUtf8(c.sql)), c.writes);
    }
    for (const QString &word : writeWords) {
        SCOPED_TRACE(s(word));
        EXPECT_TRUE(SqlText::looksLikeWrite("/* c */ " + word.toLower() + " x"));
    }
}

// ---- Against the engine ----

class SqlTextEngineTest : public TempFolderTest {
protected:
    // Builds the file before the service opens it. Table t with its two rows is the baseline that
    // later tests rely on, both for the row count and for the list of table names.
    void SetUp() override
    {
        file = path("t.db");
        SqliteFile::run(file, "CREATE TABLE t(a);"
                              "INSERT INTO t VALUES (1), (2);");
        await(service.open(file, false));
    }

    // Runs a query through the service and returns its rows as text. The collector lives inside
    // the submitted work, so the rows are the one thing handed back.
    QList<QStringList> rows(const QString &sql)
    {
        return await(service.submit([this, sql] {
            RowCollector collector;
            service.collectRows(sql, collector);
            return collector.rows;
        }));
    }

    QString file;
    DatabaseService service;
};

TEST_F(SqlTextEngineTest, StatementWritesAsksTheEngine)
{
    for (const auto &c : sharedWriteCases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        // Capturing sql by reference works because await returns with the result, so the work has
        // finished before the string goes out of scope.
        EXPECT_EQ(await(service.submit([&] { return service.statementWrites(sql); })), c.writes);
    }
    // SQLite looks up tables when it prepares a statement, so a missing table makes preparing fail
    // before the engine can say whether the statement writes.
    const WriteCase engineOnly[] = {
        // Unprepareable text falls back to the text test.
        {"SELECT * FROM missing", false},
        {"DELETE FROM missing", true},
        {"SELECT 1; INSERT INTO missing VALUES (1)", true},
    };
    for (const auto &c : engineOnly) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(await(service.submit([&] { return service.statementWrites(sql); })), c.writes);
    }
    // Asking never runs anything.
    EXPECT_EQ(SqliteFile::rows(file, "SELECT count(*) FROM t"), QList<QStringList>{{"2"}});
    // The cases above included DELETE FROM t and several settings of user_version. Two rows and a
    // version still at 0 show that none of them was executed.
    EXPECT_EQ(SqliteFile::rows(file, "PRAGMA user_version"), QList<QStringList>{{"0"}});
}

TEST_F(SqlTextEngineTest, StatementWritesWhenClosedUsesTheTextTest)
{
    await(service.close());
    // This statement tells the two text tests apart: looksLikeWrite calls it a write, while
    // isModifyingStatement lets it pass for lack of an equals sign. A true answer therefore shows
    // which one is used after closing.
    EXPECT_TRUE(await(service.submit([this] { return service.statementWrites("PRAGMA user_version(3)"); })));
    EXPECT_FALSE(await(service.submit([this] { return service.statementWrites("SELECT 1"); })));
}

TEST_F(SqlTextEngineTest, FilterClauseRunsAndLikeKeepsWildcards)
{
    // The names are chosen so that near misses show: '5 0' has a space between the digits, 150x
    // has the 50 in the middle, and row 5 has no name at all.
    SqliteFile::run(file, "CREATE TABLE p(id INTEGER, name TEXT);"
                          "INSERT INTO p VALUES (1, '50'), (2, '150x'), (3, '5 0'), (4, 'O''Brien'), (5, NULL),"
                          " (6, 'it''s 50%');");
    using Op = TableFilterOperator;
    // Contains 50% turns into '%50%%', which matches rows 1, 2 and 6 but not '5 0'. For id > '4'
    // the INTEGER column turns the quoted text into a number, which leaves 5 and 6. The text
    // filter 5 finds row 5 by its id, since a NULL name does not spoil an OR that is already true.
    // In the last case the text 0 matches rows 1, 2, 3 and 6, and the rules then remove row 3.
    const struct {
        const char *what;
        QString filterText;
        QList<TableFilterRule> rules;
        TableFilterJoinMode mode;
        QList<QStringList> ids;
    } cases[] = {
        {"contains 50% is contains 50", "", {rule("name", Op::contains, "50%")}, TableFilterJoinMode::and_,
         {{"1"}, {"2"}, {"6"}}},
        {"equals with an apostrophe", "", {rule("name", Op::equals, "O'Brien")}, TableFilterJoinMode::and_, {{"4"}}},
        {"isNull", "", {rule("name", Op::isNull, "")}, TableFilterJoinMode::and_, {{"5"}}},
        {"quoted number compares by affinity", "", {rule("id", Op::greaterThan, "4")}, TableFilterJoinMode::and_,
         {{"5"}, {"6"}}},
        {"text filter over every column", "5", {}, TableFilterJoinMode::and_,
         {{"1"}, {"2"}, {"3"}, {"5"}, {"6"}}},
        {"text and rules", "0", {rule("id", Op::lessThan, "3"), rule("id", Op::equals, "6")},
         TableFilterJoinMode::or_, {{"1"}, {"2"}, {"6"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString where = SqlText::tableFilterWhereClause(c.filterText, {"id", "name"}, c.rules, c.mode);
        // The clause brings its own leading space, so plain concatenation is enough, also when it
        // is empty.
        EXPECT_EQ(rows("SELECT id FROM " + SqlText::qualifiedTableName("", "p") + where + " ORDER BY id"), c.ids);
    }
}

TEST_F(SqlTextEngineTest, BlobPlaceholdersOnlyForBlobValues)
{
    // The column is declared binary but holds other kinds of value too, because SQLite types
    // values and not columns. The CASE must therefore decide row by row with typeof.
    SqliteFile::run(file, "CREATE TABLE b(id INTEGER, data VARBINARY);"
                          "INSERT INTO b VALUES (1, x'00ff00'), (2, zeroblob(0)), (3, NULL), (4, 'h\xc3\xa9llo'),"
                          " (5, 42), (6, 0.5), (7, 'NULL');");
    const QString sql = "SELECT " + SqlText::displaySelectList({column("id", "INTEGER"), column("data", "VARBINARY")})
        + " FROM " + SqlText::qualifiedTableName("main", "b") + " ORDER BY id";
    // A zero-length blob is still a blob and gets its placeholder. Rows 3 and 7 look alike: a real
    // NULL and the text 'NULL' both arrive as NULL in the collected rows.
    const QList<QStringList> expected = {
        {"1", "<BLOB 3 bytes>"}, {"2", "<BLOB 0 bytes>"}, {"3", "NULL"}, {"4", QStringLiteral("h\u00e9llo")},
        {"5", "42"},             {"6", "0.5"},            {"7", "NULL"},
    };
    EXPECT_EQ(rows(sql), expected);
    // The column keeps its name.
    const QStringList names = await(service.submit([&] {
        RowCollector collector;
        service.collectRows(sql, collector);
        return collector.columnNames;
    }));
    // The alias at the end of the CASE item does this. Without it SQLite guarantees no particular
    // name for the column, and readers that go by column name would lose data.
    EXPECT_EQ(names, (QStringList{"id", "data"}));
}

TEST_F(SqlTextEngineTest, SystemTableFilterKeepsLookalikes)
{
    // AUTOINCREMENT makes SQLite create its own table sqlite_sequence. The other two names begin
    // like system tables but lack the underscore.
    SqliteFile::run(file, "CREATE TABLE sqlite1(a); CREATE TABLE SqliteLog(a);"
                          "CREATE TABLE counter(id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO counter DEFAULT VALUES;");
    // In LIKE a bare underscore matches any single character, and ASCII letters match in either
    // case. Without the escape, sqlite1 and SqliteLog would both fit the pattern and be hidden.
    EXPECT_EQ(s(SqlText::notSystemTable("name")), "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    const QList<QStringList> all = rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    // Makes sure there is a system table to filter out; otherwise the comparison below could pass
    // without the filter removing anything.
    ASSERT_TRUE(all.contains(QStringList{"sqlite_sequence"}));
    const QList<QStringList> names = rows("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                          + SqlText::notSystemTable("name") + " ORDER BY name");
    // The default order compares bytes, so the capital S sorts before the lower-case names. Table
    // t comes from SetUp.
    EXPECT_EQ(names, (QList<QStringList>{{"SqliteLog"}, {"counter"}, {"sqlite1"}, {"t"}}));
}
