/*
 * Checks the wording a production query warning shows: its title, its place in a run, the affected
 * row count and the safety limit. Each test fills in a warning's fields directly and compares the
 * text built from them, so no database or query takes part. The fixture sets the default locale to
 * US English because the row counts are grouped by it, and puts the earlier locale back
 * afterwards.
 */
#include "viewmodel/ProductionQueryWarning.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Kind = ProductionQueryWarning::Kind;
using Reason = ProductionQueryWarning::Reason;

class ProductionQueryWarningTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

    static ProductionQueryWarning warning(Kind kind, Reason reason)
    {
        ProductionQueryWarning w;
        w.kind = kind;
        w.reason = reason;
        return w;
    }

private:
    // Filled by QLocale's default constructor, which takes the default locale in force when the
    // fixture is built. That happens before SetUp changes it, so TearDown has the earlier locale
    // to restore.
    QLocale m_saved;
};

TEST_F(ProductionQueryWarningTest, TitleNamesTheKindOnlyForAMissingWhere)
{
    // The reason decides the form of the title, and the kind adds a statement name only under
    // missingWhere. So dropTable gives "DROP TABLE Missing WHERE" there, but shares one title with
    // dropView and dropColumn under destructiveDDL.
    const struct {
        Kind kind;
        Reason reason;
        const char *title;
    } cases[] = {
        {Kind::update, Reason::missingWhere, "UPDATE Missing WHERE"},
        {Kind::delete_, Reason::missingWhere, "DELETE Missing WHERE"},
        {Kind::dropTable, Reason::missingWhere, "DROP TABLE Missing WHERE"},
        {Kind::dropView, Reason::missingWhere, "DROP VIEW Missing WHERE"},
        {Kind::delete_, Reason::exceedsLimit, "Destructive Query Exceeds Safety Limit"},
        {Kind::update, Reason::estimateUnavailable, "Unable to Verify Destructive Query"},
        {Kind::dropTable, Reason::destructiveDDL, "High-Risk Production Query"},
        {Kind::dropView, Reason::destructiveDDL, "High-Risk Production Query"},
        {Kind::dropColumn, Reason::destructiveDDL, "High-Risk Production Query"},
        {Kind::replace, Reason::overwritesRows, "Query May Overwrite Existing Rows"},
        {Kind::upsert, Reason::overwritesRows, "Query May Overwrite Existing Rows"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(warning(c.kind, c.reason).title(), QString::fromUtf8(c.title));
    }
}

TEST_F(ProductionQueryWarningTest, PositionTextOnlyForRunsOfSeveralStatements)
{
    ProductionQueryWarning w;
    w.statementIndex = 1;
    w.totalStatements = 1;
    EXPECT_EQ(w.statementPositionText(), std::nullopt);
    // A total of zero counts as no run, just like a total of one.
    w.totalStatements = 0;
    EXPECT_EQ(w.statementPositionText(), std::nullopt);
    w.statementIndex = 3;
    w.totalStatements = 3;
    EXPECT_EQ(w.statementPositionText(), QStringLiteral("Statement 3 of 3"));
    w.statementIndex = 2;
    w.totalStatements = 12000; // plain decimal, never grouped
    EXPECT_EQ(w.statementPositionText(), QStringLiteral("Statement 2 of 12000"));
}

TEST_F(ProductionQueryWarningTest, AffectedRowsTextCountsInTheCurrentLocale)
{
    // Only an estimate of exactly 1 takes the singular; 0 is a known count and reads "0 rows",
    // unlike a missing estimate, which gets its own sentence.
    const struct {
        std::optional<qint64> estimate;
        const char *text;
    } cases[] = {
        {1, "Query will affect 1 row."},
        {0, "Query will affect 0 rows."},
        {2, "Query will affect 2 rows."},
        {1234567, "Query will affect 1,234,567 rows."},
        {std::nullopt, "SQLite Tindle could not safely estimate the affected row count for this query."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ProductionQueryWarning w;
        w.estimatedAffectedRows = c.estimate;
        EXPECT_EQ(w.affectedRowsText(), QString::fromUtf8(c.text));
    }

    // The locale is read when the text is built: the grouping changes to 25.000 while the sentence
    // stays English. TearDown undoes this change too.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ProductionQueryWarning w;
    w.estimatedAffectedRows = 25000;
    EXPECT_EQ(w.affectedRowsText(), QStringLiteral("Query will affect 25.000 rows."));
}

TEST_F(ProductionQueryWarningTest, LimitTextIsAlwaysPlural)
{
    ProductionQueryWarning w;
    // One is the value where a singular would show, as it does in affectedRowsText.
    w.rowLimit = 1;
    EXPECT_EQ(w.limitText(), QStringLiteral("Production safety limit is 1 rows."));
    w.rowLimit = 50000;
    EXPECT_EQ(w.limitText(), QStringLiteral("Production safety limit is 50,000 rows."));
}

TEST_F(ProductionQueryWarningTest, EveryWarningGetsItsOwnId)
{
    // The id is set on construction, so two default-built warnings already differ.
    EXPECT_NE(ProductionQueryWarning().id, ProductionQueryWarning().id);
}

} // namespace
