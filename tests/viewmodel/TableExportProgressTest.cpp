/*
 * Checks the value type that describes a running table export: the status text derived from its
 * phase, names and row counts, its equality, and its fixed id. The tests build values directly,
 * with no export behind them, and compare whole strings. Number grouping comes from Qt's default
 * locale, which is process-wide state, so the fixture pins it to US English before a test and puts
 * the earlier one back afterwards.
 */
#include "viewmodel/TableExportProgress.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Phase = TableExportProgress::Phase;

// A default-constructed QLocale copies the default of that moment. GoogleTest constructs the
// fixture before it calls SetUp, so m_saved holds the locale from before the switch.
class TableExportProgressTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_F(TableExportProgressTest, StatusTextFollowsThePhase)
{
    const struct {
        Phase phase;
        qint64 loaded;
        std::optional<qint64> total;
        QString text;
    } cases[] = {
        {Phase::preparing, 0, std::nullopt, QStringLiteral("Preparing export from orders") + QChar(0x2026)},
        {Phase::preparing, 0, 10000, QStringLiteral("Preparing export from orders") + QChar(0x2026)},
        {Phase::loadingRows, 2500, 10000, QStringLiteral("Loaded 2,500 of 10,000 rows")},
        {Phase::loadingRows, 2500, std::nullopt, QStringLiteral("Loaded 2,500 rows")},
        {Phase::loadingRows, 1, std::nullopt, QStringLiteral("Loaded 1 rows")},
        {Phase::loadingRows, 0, 0, QStringLiteral("Loaded 0 of 0 rows")},
        {Phase::writingFile, 10000, 10000, QStringLiteral("Writing orders.csv") + QChar(0x2026)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TableExportProgress progress{QStringLiteral("orders"), QStringLiteral("orders.csv"), c.phase, c.loaded,
                                           c.total};
        EXPECT_EQ(progress.statusText(), c.text);
    }
}

TEST_F(TableExportProgressTest, NamesAppearAsStoredAndCountsUseTheCurrentLocale)
{
    TableExportProgress progress{QStringLiteral("my \"odd\" table"), QStringLiteral("a b.json"), Phase::preparing, 0,
                                 std::nullopt};
    EXPECT_EQ(progress.statusText(), QStringLiteral("Preparing export from my \"odd\" table") + QChar(0x2026));
    progress.phase = Phase::writingFile;
    EXPECT_EQ(progress.statusText(), QStringLiteral("Writing a b.json") + QChar(0x2026));

    // The same object now gives "2.500" where US English gives "2,500": the text uses the locale
    // in force when it is asked for, not when the value was made.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    progress.phase = Phase::loadingRows;
    progress.loadedRows = 2500;
    progress.totalRows = 10000;
    EXPECT_EQ(progress.statusText(), QStringLiteral("Loaded 2.500 of 10.000 rows"));
}

TEST_F(TableExportProgressTest, EqualityComparesEveryFieldAndTheIdNeverChanges)
{
    const TableExportProgress base{QStringLiteral("orders"), QStringLiteral("orders.csv"), Phase::loadingRows, 10,
                                   100};
    TableExportProgress same = base;
    EXPECT_EQ(same, base);

    TableExportProgress moreRows = base;
    moreRows.loadedRows = 11;
    EXPECT_NE(moreRows, base);
    TableExportProgress noTotal = base;
    noTotal.totalRows.reset();
    EXPECT_NE(noTotal, base);
    // A total of 0 and an unknown total must stay different states: with 0, the text has an "of 0"
    // part, and without a total that part is left out.
    TableExportProgress zeroTotal = base;
    zeroTotal.totalRows = 0;
    noTotal.totalRows.reset();
    EXPECT_NE(zeroTotal, noTotal);
    TableExportProgress writing = base;
    writing.phase = Phase::writingFile;
    EXPECT_NE(writing, base);

    EXPECT_EQ(TableExportProgress::id(), QStringLiteral("table-export-progress"));
}

} // namespace
