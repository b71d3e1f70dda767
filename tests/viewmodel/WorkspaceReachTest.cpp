#include "support/WorkspaceTestAccess.h"
#include "viewmodel/AppViewModel.h"

#include <gtest/gtest.h>

namespace {

// What code outside the workspace and its screen models might call on it, as the type offers it.
template <typename T>
concept writesConnectionState = requires(T &t) { t.setIsConnected(true); };
template <typename T>
concept writesObjectLists = requires(T &t) { t.setTablesForDatabase(QHash<QString, QStringList>()); };
template <typename T>
concept writesSelectionUnasked = requires(T &t) { t.setSelectedItem(std::nullopt); };
template <typename T>
concept writesActivity = requires(T &t) { t.setIsLoading(true); };
template <typename T>
concept opensBesideConnect = requires(T &t) { t.openConnection(SavedConnection()); };
template <typename T>
concept makesBackups = requires(T &t) { t.createBackup(QString()); };
template <typename T>
concept reloadsAfterRuns = requires(T &t) { t.reloadAfterQueryChanges(); };
template <typename T>
concept closesEndedSessions = requires(T &t) { t.closeEndedSession(QString()); };
template <typename T>
concept selectsItems = requires(T &t) { t.selectItem(SidebarItem()); };
template <typename T>
concept refreshesTheView = requires(T &t) { t.refreshCurrentView(); };
template <typename T>
concept writesTheStatusLine = requires(T &t) { t.setStatusMessage(QString()); };

} // namespace

// The workspace's header tells a view what it may call: the operations a user asks for and the
// properties a view writes, and none of the steps its screen models take on their own.
TEST(WorkspaceReach, AViewCallsOnlyWhatAUserAsksFor)
{
    struct Reach {
        const char *what;
        bool fromAView;
    };
    const Reach hidden[] = {
        {"write the connection state", writesConnectionState<AppViewModel>},
        {"write the object lists", writesObjectLists<AppViewModel>},
        {"select an item without loading it", writesSelectionUnasked<AppViewModel>},
        {"write the activity flags", writesActivity<AppViewModel>},
        {"open a file beside connectTo", opensBesideConnect<AppViewModel>},
        {"make a backup", makesBackups<AppViewModel>},
        {"reload after a run", reloadsAfterRuns<AppViewModel>},
        {"close an ended session", closesEndedSessions<AppViewModel>},
    };
    for (const Reach &reach : hidden) {
        SCOPED_TRACE(reach.what);
        EXPECT_FALSE(reach.fromAView);
    }
    EXPECT_TRUE(selectsItems<AppViewModel>);
    EXPECT_TRUE(refreshesTheView<AppViewModel>);
    EXPECT_TRUE(writesTheStatusLine<AppViewModel>);
}
