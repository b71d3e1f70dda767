#include "ConnectedTab.h"

#include "app/CommandCenter.h"
#include "models/UserDataStore.h"
#include "support/TempFolder.h"
#include "views/query/QueryEditorView.h"
#include "views/query/SQLEditor.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

class QueryPaneTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        connectToNewFile(&vm, folder());
        SqliteFile::run(path(QStringLiteral("shop.sqlite")),
                        QStringLiteral("INSERT INTO items(name) VALUES ('tea'), ('milk');"));
        scene = std::make_unique<WorkspaceSceneView>(&vm, nullptr);
        scene->resize(1000, 700);
        scene->show();
        vm.setActiveTab(ContentTab::query);
        query = scene->findChild<QueryEditorView *>();
        ASSERT_NE(query, nullptr);
    }

    QueryTab selectedTab() const { return vm.queryTabs().at(*vm.selectedQueryTabIndex()); }

    UserDataStore store;
    AppViewModel vm{&store};
    std::unique_ptr<WorkspaceSceneView> scene;
    QueryEditorView *query = nullptr;
};

// Ctrl+R in the Query mode runs the whole text the editor shows, committed first, whatever part
// of it is selected; the menus read the same live text.
TEST_F(QueryPaneTest, RefreshRunsTheWholeLiveText)
{
    EXPECT_EQ(scene->queryPane()->findChild<QueryEditorView *>(), query);
    query->editor()->textView()->insertPlainText(QStringLiteral("SELECT 'first';\nSELECT count(*) FROM items"));
    EXPECT_EQ(scene->liveQueryText(), QStringLiteral("SELECT 'first';\nSELECT count(*) FROM items"));
    EXPECT_EQ(selectedTab().text, QString());

    struct Case {
        const char *name;
        int start, end;
        const char *expected;
    } cases[] = {
        {"nothing selected", 0, 0, "2"},
        {"the first statement selected", 0, 14, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm.setSelectedTabResult(std::nullopt);
        QTextCursor cursor(query->editor()->document());
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        query->editor()->textView()->setTextCursor(cursor);
        scene->handleCommand(CommandNames::refreshCurrent);
        ASSERT_TRUE(spinUntil([this] { return !vm.isRunningQuery() && selectedTab().result.has_value(); }));
        ASSERT_FALSE(selectedTab().result->rows.isEmpty());
        EXPECT_EQ(selectedTab().result->rows.first().first(), QLatin1String(c.expected));
        EXPECT_EQ(selectedTab().text, QStringLiteral("SELECT 'first';\nSELECT count(*) FROM items"));
    }
}

} // namespace
