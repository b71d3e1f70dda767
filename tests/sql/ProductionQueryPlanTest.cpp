/*
 * Checks how ProductionQueryPlan::forStatement reads a statement: whether it is one to ask about,
 * whether it has a WHERE clause, and which SELECTs count and preview the rows it would reach. Text
 * cases go through expectPlans, which compares a plan field by field with an expected one. No plan
 * means the statement is not guarded; a plan without SQL means it is guarded but its rows are not
 * counted. The last test runs statements in PlanEngine, an in-memory database, and holds the count
 * against the rows SQLite changes.
 */
#include "sql/ProductionQueryPlan.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using PlanKind = ProductionQueryPlan::Kind;

// Gives a missing query a text of its own, so that it differs from an empty one and a failure
// prints readable SQL on both sides.
std::string shownSQL(const std::optional<QString> &sql)
{
    return sql ? sql->toStdString() : std::string("<none>");
}

// A limit left out means the statement sets no cap that the plan takes up; it has nothing to do
// with the LIMIT 100 of the preview.
std::optional<ProductionQueryPlan> countedPlan(PlanKind kind, bool where, const QString &count, const QString &preview,
                                               std::optional<qint64> limit = std::nullopt)
{
    return ProductionQueryPlan{kind, where, count, preview, limit};
}

// A plan that the preflight can only warn about: nothing to count or preview.
std::optional<ProductionQueryPlan> uncountedPlan(PlanKind kind, bool where)
{
    return ProductionQueryPlan{kind, where, std::nullopt, std::nullopt, std::nullopt};
}

struct PlanCase {
    QString sql;
    std::optional<ProductionQueryPlan> plan;
};

// A mismatch in whether a plan exists ends the helper, and with it the remaining cases, since one
// side could not be dereferenced after it. A mismatch in a field is noted and the next case still
// runs.
void expectPlans(std::initializer_list<PlanCase> cases)
{
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const std::optional<ProductionQueryPlan> actual = ProductionQueryPlan::forStatement(c.sql);
        ASSERT_EQ(actual.has_value(), c.plan.has_value());
        if (!actual)
            continue;
        EXPECT_EQ(actual->kind, c.plan->kind);
        EXPECT_EQ(actual->hasWhereClause, c.plan->hasWhereClause);
        EXPECT_EQ(shownSQL(actual->countSQL), shownSQL(c.plan->countSQL));
        EXPECT_EQ(shownSQL(actual->previewSQL), shownSQL(c.plan->previewSQL));
        EXPECT_EQ(actual->statementLimit, c.plan->statementLimit);
    }
}

// The count and the preview of the whole table `name`, as the plan spells them.
std::optional<ProductionQueryPlan> wholeTable(PlanKind kind, const QString &name, const QString &with = {})
{
    // The text in with is put in front unchanged, so it has to bring its own trailing space. The
    // name may be more than a name: an alias or index hint belongs to it, as in orders not
    // indexed.
    return countedPlan(kind, false, with + QStringLiteral("SELECT COUNT(*) AS n FROM ") + name + u';',
                       with + QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" LIMIT 100;"));
}

TEST(ProductionQueryPlan, AnalysesTheStatementsItGuards)
{
    // The plan's limit is the statement's own cap: limit 3 gives 3, and LIMIT 4 OFFSET 2 gives 4.
    // LIMIT -1 sets no bound in SQLite, and LIMIT 2, 3 puts the offset first, so both leave the
    // limit empty and the count stays at the full number of matching rows. ORDER BY is dropped,
    // since it does not change how many rows match.
    expectPlans({
        {QStringLiteral("SELECT * FROM orders"), std::nullopt},
        {QStringLiteral("INSERT INTO orders VALUES (1)"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("-- DELETE FROM orders"), std::nullopt},
        {QStringLiteral("EXPLAIN DELETE FROM orders"), std::nullopt},
        {QStringLiteral("DROP TABLE IF EXISTS orders;"), uncountedPlan(PlanKind::dropTable, false)},
        {QStringLiteral("drop   view\nv"), uncountedPlan(PlanKind::dropView, false)},
        {QStringLiteral("/* old */ DROP TABLE t"), uncountedPlan(PlanKind::dropTable, false)},
        {QStringLiteral("DROP INDEX i"), std::nullopt},
        {QStringLiteral("DELETE FROM orders;"), wholeTable(PlanKind::delete_, QStringLiteral("orders"))},
        {QStringLiteral("update main.orders set paid = 1 where id = 1 order by id limit 3"),
         countedPlan(PlanKind::update, true, QStringLiteral("SELECT COUNT(*) AS n FROM main.orders WHERE id = 1;"),
                     QStringLiteral("SELECT * FROM main.orders WHERE id = 1 LIMIT 100;"), 3)},
        // Quoted and schema-qualified names are counted as typed.
        {QStringLiteral("DELETE FROM `order items` WHERE id > 2"),
         countedPlan(PlanKind::delete_, true, QStringLiteral("SELECT COUNT(*) AS n FROM `order items` WHERE id > 2;"),
                     QStringLiteral("SELECT * FROM `order items` WHERE id > 2 LIMIT 100;"))},
        {QStringLiteral("DELETE FROM \"orders\" WHERE id = 1"),
         countedPlan(PlanKind::delete_, true, QStringLiteral("SELECT COUNT(*) AS n FROM \"orders\" WHERE id = 1;"),
                     QStringLiteral("SELECT * FROM \"orders\" WHERE id = 1 LIMIT 100;"))},
        {QStringLiteral("DELETE FROM main.\"my table\" WHERE id <= 3;"),
         countedPlan(PlanKind::delete_, true,
                     QStringLiteral("SELECT COUNT(*) AS n FROM main.\"my table\" WHERE id <= 3;"),
                     QStringLiteral("SELECT * FROM main.\"my table\" WHERE id <= 3 LIMIT 100;"))},
        {QStringLiteral("UPDATE OR REPLACE [my table] AS t INDEXED BY i SET h = 1 WHERE t.id = 1"),
         countedPlan(PlanKind::update, true,
                     QStringLiteral("SELECT COUNT(*) AS n FROM [my table] AS t INDEXED BY i WHERE t.id = 1;"),
                     QStringLiteral("SELECT * FROM [my table] AS t INDEXED BY i WHERE t.id = 1 LIMIT 100;"))},
        {QStringLiteral("update or ignore orders not indexed set paid = 1"),
         wholeTable(PlanKind::update, QStringLiteral("orders not indexed"))},
        // Comments never count: a commented-out WHERE or LIMIT is no WHERE or LIMIT.
        {QStringLiteral("UPDATE orders SET paid=1 -- WHERE id=5"), wholeTable(PlanKind::update, QStringLiteral("orders"))},
        {QStringLiteral("DELETE FROM orders /* WHERE id = 5 */"), wholeTable(PlanKind::delete_, QStringLiteral("orders"))},
        {QStringLiteral("DELETE FROM orders WHERE note = '-- kept' -- dropped"),
         countedPlan(PlanKind::delete_, true, QStringLiteral("SELECT COUNT(*) AS n FROM orders WHERE note = '-- kept';"),
                     QStringLiteral("SELECT * FROM orders WHERE note = '-- kept' LIMIT 100;"))},
        {QStringLiteral("-- tidy up\nDELETE FROM orders WHERE id > 3 LIMIT 2"),
         countedPlan(PlanKind::delete_, true, QStringLiteral("SELECT COUNT(*) AS n FROM orders WHERE id > 3;"),
                     QStringLiteral("SELECT * FROM orders WHERE id > 3 LIMIT 100;"), 2)},
        // A comment inside the condition stays, closed by its line break.
        {QStringLiteral("DELETE FROM orders WHERE id > 3 -- old ones\n   OR paid = 0"),
         countedPlan(PlanKind::delete_, true,
                     QStringLiteral("SELECT COUNT(*) AS n FROM orders WHERE id > 3 -- old ones\n   OR paid = 0;"),
                     QStringLiteral("SELECT * FROM orders WHERE id > 3 -- old ones\n   OR paid = 0 LIMIT 100;"))},
        // RETURNING, ORDER BY and OFFSET are no part of the condition; only a plain count caps it.
        {QStringLiteral("DELETE FROM orders WHERE paid = 0 RETURNING id ORDER BY id LIMIT 4 OFFSET 2"),
         countedPlan(PlanKind::delete_, true, QStringLiteral("SELECT COUNT(*) AS n FROM orders WHERE paid = 0;"),
                     QStringLiteral("SELECT * FROM orders WHERE paid = 0 LIMIT 100;"), 4)},
        {QStringLiteral("DELETE FROM orders LIMIT -1"), wholeTable(PlanKind::delete_, QStringLiteral("orders"))},
        {QStringLiteral("DELETE FROM orders LIMIT 2, 3"), wholeTable(PlanKind::delete_, QStringLiteral("orders"))},
        // The statement proper behind a WITH clause, which the count and preview keep.
        {QStringLiteral("WITH old AS (SELECT id FROM orders WHERE id < 5) DELETE FROM orders WHERE id IN old"),
         countedPlan(PlanKind::delete_, true,
                     QStringLiteral("WITH old AS (SELECT id FROM orders WHERE id < 5) SELECT COUNT(*) AS n FROM orders "
                                    "WHERE id IN old;"),
                     QStringLiteral("WITH old AS (SELECT id FROM orders WHERE id < 5) SELECT * FROM orders WHERE id IN "
                                    "old LIMIT 100;"))},
        {QStringLiteral("WITH RECURSIVE a(n) AS MATERIALIZED (SELECT 1), b AS NOT MATERIALIZED (SELECT 2) "
                        "UPDATE orders SET paid = 1 WHERE id IN a"),
         countedPlan(PlanKind::update, true,
                     QStringLiteral("WITH RECURSIVE a(n) AS MATERIALIZED (SELECT 1), b AS NOT MATERIALIZED (SELECT 2) "
                                    "SELECT COUNT(*) AS n FROM orders WHERE id IN a;"),
                     QStringLiteral("WITH RECURSIVE a(n) AS MATERIALIZED (SELECT 1), b AS NOT MATERIALIZED (SELECT 2) "
                                    "SELECT * FROM orders WHERE id IN a LIMIT 100;"))},
        {QStringLiteral("WITH x(n) AS (SELECT 1) SELECT * FROM x"), std::nullopt},
        {QStringLiteral("WITH x AS (SELECT 1) INSERT INTO orders SELECT * FROM x"), std::nullopt},
    });
}

// The engine reads a no-break space as part of a name: the alias takes in "WHERE id IS NULL",
// and the statement empties the table.
const QString swallowingAlias = QStringLiteral("DELETE FROM many AS m\u00a0WHERE\u00a0id\u00a0IS\u00a0NULL");

// Each of these once let a statement that reaches every row pass for a narrow one, or kept it
// from being examined at all.
TEST(ProductionQueryPlan, QuotedTextAndCommentsNeverActAsAClause)
{
    // Where WHERE stands only in a string, a quoted name or a comment, the plan must say there is
    // none and count the whole table. In h = 'a WHERE b' WHERE id = 1 the second one is the
    // clause, and the condition is id = 1. For swallowingAlias, mid(12) drops the twelve
    // characters of DELETE FROM and its space, which leaves the table with its long alias.
    expectPlans({
        {QStringLiteral("UPDATE many SET h = 'tip: add WHERE id = 1 -- to narrow it'"),
         wholeTable(PlanKind::update, QStringLiteral("many"))},
        {QStringLiteral("UPDATE many SET h = \"x WHERE id = 1 --\""), wholeTable(PlanKind::update, QStringLiteral("many"))},
        {QStringLiteral("UPDATE many SET [a where b] = 1"), wholeTable(PlanKind::update, QStringLiteral("many"))},
        {QStringLiteral("UPDATE many SET `where` = 'WHERE', \"WHERE\" = 2"),
         wholeTable(PlanKind::update, QStringLiteral("many"))},
        {QStringLiteral("DELETE FROM \"WHERE\""), wholeTable(PlanKind::delete_, QStringLiteral("\"WHERE\""))},
        {QStringLiteral("DELETE FROM [where] -- WHERE id=1"), wholeTable(PlanKind::delete_, QStringLiteral("[where]"))},
        {QStringLiteral("DELETE FROM main.`x where y` /* WHERE id = 1 */;"),
         wholeTable(PlanKind::delete_, QStringLiteral("main.`x where y`"))},
        {QStringLiteral("DELETE FROM many -- WHERE id=1"), wholeTable(PlanKind::delete_, QStringLiteral("many"))},
        {QStringLiteral("DELETE FROM many /* WHERE id = 1 */"), wholeTable(PlanKind::delete_, QStringLiteral("many"))},
        {swallowingAlias, wholeTable(PlanKind::delete_, swallowingAlias.mid(12))},
        {QStringLiteral("WITH x AS (SELECT ' WHERE id = 1') UPDATE many SET h = 'see WHERE id = 1 --'"),
         wholeTable(PlanKind::update, QStringLiteral("many"), QStringLiteral("WITH x AS (SELECT ' WHERE id = 1') "))},
        // REPLACE may name a common table; the statement proper is still the DELETE.
        {QStringLiteral("WITH replace AS (SELECT 1) DELETE FROM many"),
         wholeTable(PlanKind::delete_, QStringLiteral("many"), QStringLiteral("WITH replace AS (SELECT 1) "))},
        // A real WHERE after quoted text that holds one is found, and only it counts.
        {QStringLiteral("UPDATE many SET h = 'a WHERE b' WHERE id = 1"),
         countedPlan(PlanKind::update, true, QStringLiteral("SELECT COUNT(*) AS n FROM many WHERE id = 1;"),
                     QStringLiteral("SELECT * FROM many WHERE id = 1 LIMIT 100;"))},
        {QStringLiteral("DELETE FROM many WHERE h = 'it''s WHERE id = 1 --' LIMIT 5 -- LIMIT 0"),
         countedPlan(PlanKind::delete_, true,
                     QStringLiteral("SELECT COUNT(*) AS n FROM many WHERE h = 'it''s WHERE id = 1 --';"),
                     QStringLiteral("SELECT * FROM many WHERE h = 'it''s WHERE id = 1 --' LIMIT 100;"), 5)},
    });
}

TEST(ProductionQueryPlan, StatementsItCannotReadAreNeverCounted)
{
    // When the target or the condition cannot be carried over into a SELECT, the kind and the
    // WHERE flag are what is left. The flag ignores words inside brackets: the WHERE in (SELECT x
    // FROM u WHERE u.id = 1) does not set it, but the one in a second statement after a semicolon
    // does. Names of common tables compare ignoring case and quotes, so "MANY" stands in the way
    // of many.
    expectPlans({
        // A common table of the target's name would be counted in its place.
        {QStringLiteral("WITH many AS (SELECT 1 AS id) DELETE FROM many WHERE id > 0"),
         uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("WITH \"MANY\"(id) AS (SELECT 1) UPDATE many SET h = 1 WHERE id > 0"),
         uncountedPlan(PlanKind::update, true)},
        // UPDATE … FROM reaches the target rows through a join.
        {QStringLiteral("UPDATE many SET h = u.x FROM u WHERE u.id = many.id"), uncountedPlan(PlanKind::update, true)},
        {QStringLiteral("UPDATE many SET h = (SELECT x FROM u WHERE u.id = 1) FROM u"),
         uncountedPlan(PlanKind::update, false)},
        {QStringLiteral("DELETE FROM many WHERE"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE FROM many WHERE (id = 1"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE FROM many WHERE id = 1) OR (1"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE FROM many WHERE id = 1 GROUP BY id"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE FROM many WHERE id = 1 UNION SELECT 1"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE FROM many m WHERE m.id = 1"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE FROM many; DELETE FROM u WHERE id = 1"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("DELETE many"), uncountedPlan(PlanKind::delete_, false)},
        {QStringLiteral("UPDATE OR ELSE many SET h = 1"), uncountedPlan(PlanKind::update, false)},
        {QStringLiteral("UPDATE many SET WHERE id = 1"), uncountedPlan(PlanKind::update, true)},
        // A WITH clause that does not read: judged by the verb after it.
        {QStringLiteral("WITH x AS SELECT 1 DELETE FROM many WHERE id = 1"), uncountedPlan(PlanKind::delete_, true)},
        {QStringLiteral("WITH x AS (SELECT 1) x UPDATE many SET h = 1"), uncountedPlan(PlanKind::update, false)},
        {QStringLiteral("WITH x AS SELECT 1 SELECT * FROM x"), std::nullopt},
    });
}

// Dropping a column and overwriting rows through a conflict are always asked about, with
// nothing counted: the words decide, never quoted text or comments that hold them.
TEST(ProductionQueryPlan, AsksAboutDroppedColumnsAndOverwritingInserts)
{
    const auto asked = [](PlanKind kind) { return uncountedPlan(kind, false); };
    // OR REPLACE wins over a later ON CONFLICT DO UPDATE, and one DO UPDATE is enough after a DO
    // NOTHING. DO NOTHING and OR IGNORE overwrite nothing, so they get no plan. The WHERE true
    // before ON CONFLICT is there for SQLite's parser, which could otherwise take ON for a join
    // condition after a SELECT; it does not set the plan's WHERE flag. When the WITH clause does
    // not read, the verb behind it is judged the same way.
    expectPlans({
        {QStringLiteral("ALTER TABLE t DROP COLUMN w"), asked(PlanKind::dropColumn)},
        {QStringLiteral("alter table main.\"t\" drop w;"), asked(PlanKind::dropColumn)},
        {QStringLiteral("/* old */ ALTER TABLE [t] DROP COLUMN \"w\" -- gone"), asked(PlanKind::dropColumn)},
        {QStringLiteral("-- tidy\nALTER TABLE t DROP COLUMN w"), asked(PlanKind::dropColumn)},
        {QStringLiteral("ALTER/* a */TABLE t/* b */DROP/* c */w"), asked(PlanKind::dropColumn)},
        {QStringLiteral("ALTER TABLE t ADD COLUMN dropped TEXT DEFAULT 'DROP COLUMN w'"), std::nullopt},
        {QStringLiteral("ALTER TABLE t RENAME COLUMN a TO b -- DROP COLUMN a"), std::nullopt},
        {QStringLiteral("ALTER TABLE \"drop\" RENAME TO t2 /* DROP COLUMN w */"), std::nullopt},
        {QStringLiteral("REPLACE INTO t(id, v) SELECT id, 'replaced' FROM t"), asked(PlanKind::replace)},
        {QStringLiteral("replace into t values (1, 'a')"), asked(PlanKind::replace)},
        {QStringLiteral("INSERT OR REPLACE INTO t VALUES (1)"), asked(PlanKind::replace)},
        {QStringLiteral("INSERT/* a */OR -- b\nREPLACE INTO t VALUES (1)"), asked(PlanKind::replace)},
        {QStringLiteral("/* load */ insert or replace into main.t(id) select id from u;"), asked(PlanKind::replace)},
        {QStringLiteral("INSERT OR REPLACE INTO t VALUES (1) ON CONFLICT DO UPDATE SET v = 2"),
         asked(PlanKind::replace)},
        {QStringLiteral("INSERT INTO t VALUES (1) ON CONFLICT(id) DO UPDATE SET v = excluded.v"),
         asked(PlanKind::upsert)},
        {QStringLiteral("INSERT INTO t SELECT * FROM u WHERE true ON CONFLICT (id) DO NOTHING "
                        "ON CONFLICT DO UPDATE SET v = 1 WHERE v <> 1"),
         asked(PlanKind::upsert)},
        {QStringLiteral("INSERT INTO t VALUES (1) ON CONFLICT DO NOTHING"), std::nullopt},
        {QStringLiteral("INSERT OR IGNORE INTO t VALUES (1)"), std::nullopt},
        {QStringLiteral("INSERT INTO t VALUES ('ON CONFLICT DO UPDATE SET v = 1') -- OR REPLACE"), std::nullopt},
        {QStringLiteral("INSERT INTO t VALUES (1) /* ON CONFLICT DO UPDATE SET v = 2 */"), std::nullopt},
        {QStringLiteral("INSERT INTO [replace] SELECT replace(v, 'a', 'b') FROM \"replace\""), std::nullopt},
        {QStringLiteral("SELECT replace('REPLACE INTO t', 'a', 'b')"), std::nullopt},
        {QStringLiteral("EXPLAIN REPLACE INTO t VALUES (1)"), std::nullopt},
        // Behind a WITH clause, whose common tables may even be called REPLACE.
        {QStringLiteral("WITH src AS (SELECT 1 AS id) REPLACE INTO t SELECT id FROM src"), asked(PlanKind::replace)},
        {QStringLiteral("WITH x AS (SELECT 'REPLACE INTO t') INSERT OR REPLACE INTO t SELECT * FROM x"),
         asked(PlanKind::replace)},
        {QStringLiteral("WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x WHERE true "
                        "ON CONFLICT(id) DO UPDATE SET v = 2"),
         asked(PlanKind::upsert)},
        {QStringLiteral("WITH replace AS (SELECT 1) INSERT INTO t SELECT * FROM replace"), std::nullopt},
        {QStringLiteral("WITH x AS SELECT 1 REPLACE INTO t VALUES (1)"), asked(PlanKind::replace)},
        {QStringLiteral("WITH x AS SELECT 1 INSERT INTO t VALUES (1) ON CONFLICT DO UPDATE SET v = 2"),
         asked(PlanKind::upsert)},
        {QStringLiteral("WITH x AS SELECT 1 INSERT INTO t VALUES (1)"), std::nullopt},
    });
}

// An in-memory file with a 500-row table: the engine checks that a count reaches exactly the
// rows its statement changes.
class PlanEngine {
public:
    PlanEngine()
    {
        sqlite3_open(":memory:", &m_db);
        // The ids run from 1 to 500 and the column "where" holds i % 7, so "where" = 3 picks 3, 10
        // and so on to 500, which is 72 rows. The index many_h has to exist for the INDEXED BY
        // case, and u gives the ids 4 and 9 for x = 'WHERE'. Tables of 500 and of 3 rows lie on
        // both sides of the preview's 100.
        exec(QStringLiteral("CREATE TABLE many(id INTEGER PRIMARY KEY, h, \"where\");"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                            "INSERT INTO many SELECT i, 'x', i % 7 FROM n;"
                            "CREATE INDEX many_h ON many(h);"
                            "CREATE TABLE \"my table\"(id INTEGER PRIMARY KEY, h);"
                            "INSERT INTO \"my table\" SELECT id, h FROM many;"
                            "CREATE TABLE \"WHERE\"(id); INSERT INTO \"WHERE\" VALUES (1), (2), (3);"
                            "CREATE TABLE u(id, x); INSERT INTO u VALUES (4, 'WHERE'), (9, 'WHERE'), (10, 'other');"));
    }
    // sqlite3_close refuses while a statement is still open, so number has to finalize its own
    // before it returns.
    ~PlanEngine() { sqlite3_close(m_db); }

    // sqlite3_exec runs the statements in the text one after the other and stops at the first that
    // fails. An error is recorded as a test failure here, with the SQL beside it, so callers need
    // not report it again.
    bool exec(const QString &sql)
    {
        char *error = nullptr;
        // The UTF-8 bytes are a temporary that lives until the call ends, which is long enough, as
        // sqlite3_exec is done with them by then.
        const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (error)
            ADD_FAILURE() << sql.toStdString() << ": " << error;
        // The message belongs to the caller and may be freed only after it has been streamed
        // above. On success it stays null, which sqlite3_free accepts.
        sqlite3_free(error);
        return code == SQLITE_OK;
    }

    // The one integer that `sql` answers; -1 when it does not run.
    qint64 number(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        // A failed prepare leaves statement null, so there is nothing to finalize on this path.
        // The length -1 makes SQLite read up to the terminating zero.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return -1;
        // The value has to be taken before sqlite3_finalize, which ends access to the row. A query
        // that gives no row also answers -1, which no count can be.
        const qint64 value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }

    // The rows `sql` changes, which it is made to leave as they were.
    qint64 changes(const QString &sql)
    {
        exec(QStringLiteral("SAVEPOINT probe"));
        // The number is read before the rollback, straight after the statement it belongs to. A
        // failed statement gives -1, which cannot pass for a match, since the test asserts first
        // that its count is at least 0.
        const qint64 changed = exec(sql) ? sqlite3_changes64(m_db) : -1;
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        // Without that, each call would nest one deeper in a transaction that stays open.
        exec(QStringLiteral("ROLLBACK TO probe; RELEASE probe"));
        return changed;
    }

private:
    sqlite3 *m_db = nullptr;
};

TEST(ProductionQueryPlan, CountsTheRowsTheEngineChanges)
{
    // These really run, so they depend on how SQLite was built: ORDER BY and LIMIT on a DELETE
    // need SQLITE_ENABLE_UPDATE_DELETE_LIMIT, and "x WHERE id = 1 --" counts as text because a
    // double-quoted word that names no column falls back to a string. The DELETE from main.many
    // beside a common table many can be counted, as the schema prefix keeps the name from meaning
    // the common table.
    const QString statements[] = {
        QStringLiteral("UPDATE many SET h = 'tip: add WHERE id = 1 -- to narrow it'"),
        QStringLiteral("UPDATE many SET h = \"x WHERE id = 1 --\""),
        swallowingAlias,
        QStringLiteral("WITH replace AS (SELECT 1) DELETE FROM many"),
        QStringLiteral("WITH x AS (SELECT 1) UPDATE many SET h = 'see WHERE id = 1 --'"),
        QStringLiteral("DELETE FROM \"WHERE\" -- WHERE id = 1"),
        QStringLiteral("DELETE FROM [WHERE] /* WHERE id = 1 */"),
        QStringLiteral("UPDATE many SET \"where\" = 1, [h] = 'WHERE id = 1'"),
        QStringLiteral("UPDATE many SET h = 'a WHERE b' WHERE id = 1"),
        QStringLiteral("UPDATE many SET h = 'WHERE' WHERE \"where\" = 3 -- WHERE id = 1"),
        QStringLiteral("DELETE FROM main.\"my table\" WHERE id <= 3;"),
        QStringLiteral("UPDATE OR REPLACE many SET h = 'y' WHERE `where` = 3"),
        QStringLiteral("DELETE FROM many WHERE id > 10 ORDER BY id LIMIT 5 OFFSET 2"),
        QStringLiteral("UPDATE many AS m INDEXED BY many_h SET h = 'z' WHERE m.h = 'x' AND m.id < 20 RETURNING id"),
        QStringLiteral("WITH small(id) AS (SELECT 1 UNION ALL SELECT 2) UPDATE many SET h = 'w' WHERE id IN small"),
        QStringLiteral("WITH many AS (SELECT 1 AS id) DELETE FROM main.many WHERE id > 0"),
        QStringLiteral("DELETE FROM many WHERE id IN (SELECT id FROM u WHERE x = 'WHERE') /* WHERE 0 */"),
    };
    // One database serves all the statements, which works because changes rolls each one back, so
    // the next meets full tables again.
    PlanEngine engine;
    for (const QString &statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        const std::optional<ProductionQueryPlan> plan = ProductionQueryPlan::forStatement(statement);
        // Stops before anything is dereferenced, and demands that each statement listed here be
        // countable.
        ASSERT_TRUE(plan && plan->countSQL && plan->previewSQL);
        const qint64 matching = engine.number(*plan->countSQL);
        // A -1 means that SQLite does not accept the count itself, so a plan with unusable SQL
        // fails here, with its text, and not in the comparison below.
        ASSERT_GE(matching, 0) << plan->countSQL->toStdString();
        // For the DELETE with a limit, id > 10 matches 490 rows and LIMIT 5 brings that down to 5,
        // the number deleted. Its OFFSET 2 skips two rows, but the 488 left are still enough for
        // five.
        const qint64 counted = plan->statementLimit ? std::min(matching, *plan->statementLimit) : matching;
        EXPECT_EQ(counted, engine.changes(statement));
        // chopped(1) takes off the closing semicolon, so that the preview can stand as a subquery.
        // A count of 500 gives 100 here, and the three rows of the table "WHERE" give 3.
        EXPECT_EQ(engine.number(QStringLiteral("SELECT count(*) FROM (") + plan->previewSQL->chopped(1) + u')'),
                  std::min<qint64>(matching, 100));
    }
}

} // namespace
