/*
 * Pins how SQL text is read to tell whether a result comes straight from one table: counting
 * references to a table name, spotting compound or WITH queries, and taking apart a plain SELECT.
 * The SQL is passed as text and not run.
 */
#include "sql/ResultSource.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultEditsTextRule, TokensAreReadAsTheEngineReadsThem)
{
    // Names inside strings and comments are no references; quoted names are.
    EXPECT_EQ(ResultSource::tableNameCount(QStringLiteral("SELECT 'people', p.id -- people\nFROM \"people\" p"),
                                           QStringLiteral("People")),
              1);
    // Brackets and backticks quote names too, so the FROM and the JOIN each count once.
    EXPECT_EQ(ResultSource::tableNameCount(QStringLiteral("SELECT * FROM [people] JOIN `people` x"),
                                           QStringLiteral("people")),
              2);
    EXPECT_FALSE(ResultSource::isCompoundOrWith(QStringLiteral("SELECT 'union', \"with\" /* except */ FROM t")));
    EXPECT_TRUE(ResultSource::isCompoundOrWith(QStringLiteral("select a from t intersect select a from u")));

    // The ';' inside the string must not end the statement, and t.* has no single column name, so
    // its item is nullopt.
    const std::optional<ResultSource::PlainSelect> plain = ResultSource::plainSingleTableSelect(
        QStringLiteral("SELECT DISTINCT `id`, t.*, [x y] FROM main.\"t\" t INDEXED BY t_idx WHERE a = ';' LIMIT 3;"));
    // Stops here on failure, because the lines below dereference the optional.
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->schema, QStringLiteral("main"));
    EXPECT_EQ(plain->table, QStringLiteral("t"));
    EXPECT_EQ(plain->items, (QList<std::optional<QString>>{QStringLiteral("id"), std::nullopt, QStringLiteral("x y")}));
    // Each query breaks the plain form once, for example by a foreign qualifier, a subquery, a
    // join or an aliased column.
    for (const char *sql : {"SELECT u.id FROM t", "SELECT id FROM t x WHERE x.id IN (SELECT 1)", "SELECT id FROM f(1)",
                            "SELECT id FROM t NATURAL JOIN u", "SELECT count(*) FROM t", "SELECT id name FROM t",
                            "WITH c AS (SELECT 1) SELECT id FROM t", "SELECT id FROM t WINDOW w AS ()"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(ResultSource::plainSingleTableSelect(QString::fromUtf8(sql)).has_value());
    }
}

} // namespace
