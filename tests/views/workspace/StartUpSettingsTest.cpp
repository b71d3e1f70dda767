#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "views/workspace/SQLiteTindleApp.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class StartUpSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        QSettings().clear();
    }
};

// Stored values from older versions are brought up to date when the application starts, so
// no reader has to remember to do it first.
TEST_F(StartUpSettingsTest, TheOldDefaultPageSizeIsMigratedWhenTheApplicationStarts)
{
    QSettings().setValue(SettingsKeys::tablePageSize, 500);
    {
        SQLiteTindleApp app{QVariantMap{}, {}};
        EXPECT_EQ(SettingsService::shared().tablePageSize(), 100);
        EXPECT_EQ(ContentModel::tablePageSizes(), std::make_pair(100, 50));
    }
    // The user's own 500 survives the next start.
    SettingsService::shared().setTablePageSize(500);
    SQLiteTindleApp app{QVariantMap{}, {}};
    EXPECT_EQ(SettingsService::shared().tablePageSize(), 500);
}

} // namespace
