#include "AppTestSupport.h"

#include "app/CommandCenter.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace AppTestSupport;

namespace {

TEST(CommandCenter, PostDeliversTheNameAtOnceOnTheSharedCenter)
{
    CommandCenter &center = CommandCenter::shared();
    EXPECT_EQ(&center, &CommandCenter::shared());
    SignalCounter posted(&center, &CommandCenter::commandPosted);

    center.post(CommandNames::runQuery);
    center.post(CommandNames::dumpSelectedTable);

    EXPECT_EQ(posted.count(), 2);
    EXPECT_EQ(posted.arguments(), (QVariantList{"sqliteTindleRunQuery", "sqliteTindleDumpSelectedTable"}));
}

TEST(CommandCenter, SeparateCentersDoNotHearEachOther)
{
    CommandCenter mine;
    SignalCounter shared(&CommandCenter::shared(), &CommandCenter::commandPosted);
    mine.post(CommandNames::addRow);
    EXPECT_EQ(shared.count(), 0);
}

TEST(CommandNames, TheSeventeenNames)
{
    const QStringList expected = {
        "sqliteTindleNewQueryTab",       "sqliteTindleRunQuery",           "sqliteTindleFindInQuery",
        "sqliteTindleReplaceInQuery",    "sqliteTindleSaveQuery",          "sqliteTindleShowSavedQueries",
        "sqliteTindleShowQueryHistory",  "sqliteTindleDumpDatabase",       "sqliteTindleImportDatabase",
        "sqliteTindleRefreshCurrent",    "sqliteTindleCreateTable",        "sqliteTindleAddRow",
        "sqliteTindleEditSelectedRow",   "sqliteTindleDeleteSelectedRow",  "sqliteTindleShowTableFilters",
        "sqliteTindleDumpSelectedTable", "sqliteTindleClearSelectedTableRows",
    };
    EXPECT_EQ(CommandNames::all(), expected);
}

} // namespace
