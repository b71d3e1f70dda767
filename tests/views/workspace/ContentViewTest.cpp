/*
 * Checks a view that keeps one scene per workspace tab in a stack, with a tab strip, a new-tab
 * button and one wisdom object shared by the tabs. The behaviour tests change the manager by
 * adding, selecting, connecting or closing tabs, then look at what the view shows; one test goes
 * the other way and clicks the view to change the manager. Connections are real SQLite files in
 * the test's temporary folder. The colour tests compare computed colours with fixed values, and a
 * painted pixel with a blend worked out by hand.
 */
#include "ConnectedTab.h"

#include "app/CommandCenter.h"
#include "app/WisdomRotation.h"
#include "app/WorkspaceManager.h"
#include "support/TempFolder.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/TitlebarWindowTabs.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ContentViewTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // Closed tabs finish their disconnects before the manager goes.
        QCoreApplication::processEvents();
    }

    // Looks the tab up anew on each call, so after a close the same index can name another tab.
    // Keep the id when a test must follow one tab.
    WorkspaceTab *tab(int index) const { return workspaces.tabs().at(index); }
    WorkspaceSceneView *sceneOf(int index) const { return view.sceneFor(tab(index)->id()); }
    // Asks isHidden() and not isVisible(): a child of a window that was never shown is not
    // visible, and several tests here never show the view.
    bool stripShown() const { return !view.stripGroup()->isHidden(); }

    // Must stay declared before the view, which takes its address: the manager is then built first
    // and destroyed last.
    WorkspaceManager workspaces;
    ContentView view{&workspaces};
};

TEST_F(ContentViewTest, StartsWithTheFirstTabsSceneAndNoStrip)
{
    ASSERT_EQ(view.sceneCount(), 1);
    WorkspaceSceneView *scene = view.selectedScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->viewModel(), tab(0)->vm());
    EXPECT_FALSE(stripShown());
    EXPECT_FALSE(view.wisdom()->isConnected());
}

TEST_F(ContentViewTest, EveryTabHasItsOwnSceneForItsWholeLife)
{
    workspaces.addTab();
    workspaces.addTab();
    ASSERT_EQ(view.sceneCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(sceneOf(i), nullptr);
        EXPECT_EQ(sceneOf(i)->viewModel(), tab(i)->vm());
    }
    // findChild returns the first stack it meets in the widget tree, so a second QStackedWidget
    // inside the view could be picked up here instead.
    auto *stack = view.findChild<QStackedWidget *>();
    ASSERT_NE(stack, nullptr);
    // addTab selects the tab it makes, so after two calls the third tab's scene is in front.
    EXPECT_EQ(stack->currentWidget(), sceneOf(2));

    // Selecting shows the other tab's scene, not the same scene with another view model.
    WorkspaceSceneView *first = sceneOf(0);
    workspaces.setSelectedTabID(tab(0)->id());
    EXPECT_EQ(stack->currentWidget(), first);
    EXPECT_EQ(view.selectedScene(), first);

    // A closed tab's scene leaves the window at once and is deleted.
    QPointer<WorkspaceSceneView> middle = sceneOf(1);
    // The id is saved before the close, because index 1 then belongs to the former third tab.
    const QUuid middleID = tab(1)->id();
    workspaces.closeTab(middleID);
    EXPECT_EQ(view.sceneCount(), 2);
    EXPECT_EQ(view.sceneFor(middleID), nullptr);
    EXPECT_EQ(stack->indexOf(middle), -1);
    // The pointer turns null only when the scene is really destroyed. spinUntil sends the deferred
    // deletes itself, since processEvents alone would leave them waiting.
    EXPECT_TRUE(spinUntil([&] { return middle.isNull(); }));
    EXPECT_EQ(view.selectedScene(), first);
}

TEST_F(ContentViewTest, CommandsReachOnlyTheSelectedTabsScene)
{
    workspaces.addTab();
    // Both spies listen before the first post, so a command that reached the wrong scene would be
    // counted too.
    QSignalSpy firstSpy(sceneOf(0), &WorkspaceSceneView::commandReceived);
    QSignalSpy secondSpy(sceneOf(1), &WorkspaceSceneView::commandReceived);

    CommandCenter::shared().post(MenuCommand::newQueryTab);
    EXPECT_EQ(firstSpy.count(), 0);
    ASSERT_EQ(secondSpy.count(), 1);
    EXPECT_EQ(secondSpy.at(0).at(0).value<MenuCommand>(), MenuCommand::newQueryTab);

    workspaces.setSelectedTabID(tab(0)->id());
    CommandCenter::shared().post(MenuCommand::runQuery);
    ASSERT_EQ(firstSpy.count(), 1);
    EXPECT_EQ(firstSpy.at(0).at(0).value<MenuCommand>(), MenuCommand::runQuery);
    // Still 1 from the first command: runQuery went to the first scene alone.
    EXPECT_EQ(secondSpy.count(), 1);
}

TEST_F(ContentViewTest, TheStripShowsWhileAnyTabIsConnected)
{
    workspaces.addTab();
    workspaces.addTab();
    // Tab 2 was added last and is therefore selected. An ASSERT that fails inside the helper
    // leaves only the helper, and the test goes on.
    connectToNewFile(tab(2)->vm(), folder());
    EXPECT_TRUE(stripShown());
    // All tabs are in the strip, not only the connected one.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(view.tabStrip()->tabButton(tab(i)->id()), nullptr);
    EXPECT_EQ(view.tabStrip()->selectedTabID(), tab(2)->id());

    // Closing the only connected tab hides the strip at once; the others stay.
    workspaces.closeTab(tab(2)->id());
    EXPECT_FALSE(stripShown());
    EXPECT_EQ(workspaces.tabs().size(), 2);
}

TEST_F(ContentViewTest, DisconnectingTheLastConnectedTabHidesTheStrip)
{
    connectToNewFile(tab(0)->vm(), folder());
    EXPECT_TRUE(stripShown());
    // Closing a lone tab only disconnects it.
    workspaces.closeTab(tab(0)->id());
    // The disconnect may finish later through the event loop, so the test waits for it before it
    // looks at the strip.
    EXPECT_TRUE(spinUntil([&] { return !tab(0)->vm()->isConnected(); }));
    EXPECT_FALSE(stripShown());
    EXPECT_EQ(workspaces.tabs().size(), 1);
}

TEST_F(ContentViewTest, TheSharedWisdomFollowsTheSelectedTabsConnection)
{
    // The new tab is selected, so connecting it must reach the wisdom without any change of
    // selection.
    workspaces.addTab();
    connectToNewFile(tab(1)->vm(), folder());
    EXPECT_TRUE(view.wisdom()->isConnected());
    workspaces.setSelectedTabID(tab(0)->id());
    EXPECT_FALSE(view.wisdom()->isConnected());
    workspaces.setSelectedTabID(tab(1)->id());
    EXPECT_TRUE(view.wisdom()->isConnected());
}

TEST_F(ContentViewTest, StripAndButtonActOnTheManager)
{
    connectToNewFile(tab(0)->vm(), folder());
    // The view gets a real size and is shown so that its buttons are laid out: mouseClick aims at
    // the centre of a widget.
    view.resize(1200, 700);
    view.show();

    QTest::mouseClick(view.addWorkspaceButton(), Qt::LeftButton);
    ASSERT_EQ(workspaces.tabs().size(), 2);
    EXPECT_EQ(tab(1)->fallbackTitle(), "New File 2");
    EXPECT_EQ(workspaces.selectedTabID(), tab(1)->id());

    QTest::mouseClick(view.tabStrip()->tabButton(tab(0)->id()), Qt::LeftButton);
    EXPECT_EQ(workspaces.selectedTabID(), tab(0)->id());

    const QUuid second = tab(1)->id();
    // Selected again before the close, so that closing it must also move the selection back to the
    // first tab.
    workspaces.setSelectedTabID(second);
    QAbstractButton *close = view.tabStrip()->closeButton(second);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_EQ(workspaces.tabs().size(), 1);
    EXPECT_EQ(workspaces.selectedTabID(), tab(0)->id());
}

TEST_F(ContentViewTest, NewTabButtonIsLabelledAndLightsUpUnderThePointer)
{
    QAbstractButton *button = view.addWorkspaceButton();
    EXPECT_EQ(button->toolTip(), "New File Tab");
    EXPECT_EQ(button->accessibleName(), "New File Tab");
    EXPECT_EQ(button->size(), QSize(24, 24));

    // The event is sent straight to the button, so no real pointer is needed. The point (12, 12)
    // is the centre of the 24 by 24 button.
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), QPointF(12, 12));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(view.isHoveringAddWorkspace());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(view.isHoveringAddWorkspace());
}

TEST_F(ContentViewTest, NewTabButtonAndRowColours)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    // The symbol of a button that is not hovered is expected to be the palette's text colour at
    // half opacity.
    QColor secondary(0x20, 0x20, 0x20);
    secondary.setAlphaF(0.5);
    // Colours are compared as QRgb, with eight bits of alpha: 0.72 becomes 184 on both sides, so
    // tiny differences in the fraction do not matter.
    auto rgba = [](int r, int g, int b, qreal a) {
        QColor color(r, g, b);
        color.setAlphaF(a);
        return color.rgba();
    };
    struct Case {
        bool hovered;
        bool dark;
        QRgb symbol;
        QRgb fill;
        QRgb border;
    };
    const Case cases[] = {
        {true, false, rgba(0x15, 0x2A, 0x53, 1), rgba(255, 255, 255, 0.72), rgba(255, 255, 255, 0.28)},
        {true, true, rgba(255, 255, 255, 1), rgba(255, 255, 255, 0.12), rgba(255, 255, 255, 0.16)},
        {false, false, secondary.rgba(), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "hovered " << c.hovered << " dark " << c.dark);
        const ContentView::AddButtonColors colors = ContentView::addWorkspaceButtonColors(c.hovered, c.dark, palette);
        EXPECT_EQ(colors.symbol.rgba(), c.symbol);
        // A fully clear colour may carry any red, green and blue. It is turned into 0 first, so
        // that transparent white, 0x00FFFFFF, also matches the 0 in the table.
        EXPECT_EQ(qAlpha(colors.fill.rgba()) == 0 ? 0u : colors.fill.rgba(), c.fill);
        EXPECT_EQ(qAlpha(colors.border.rgba()) == 0 ? 0u : colors.border.rgba(), c.border);
    }
    // Not hovered in dark: still clear, whatever the appearance.
    EXPECT_EQ(qAlpha(ContentView::addWorkspaceButtonColors(false, true, palette).fill.rgba()), 0);

    EXPECT_EQ(ContentView::stripRowBackground(true).rgba(), rgba(255, 255, 255, 0.05));
    EXPECT_EQ(ContentView::stripRowBackground(false).rgba(), rgba(0x15, 0x2A, 0x53, 0.10));
}

TEST_F(ContentViewTest, TheStripRowIsTintedForTheAppearance)
{
    connectToNewFile(tab(0)->vm(), folder());
    view.resize(1200, 700);
    struct Case {
        const char *name;
        QColor window;
        QColor text;
        QColor tint;
    };
    QColor navy(0x15, 0x2A, 0x53);
    navy.setAlphaF(0.10);
    // The appearance is given only through the palette: a light window with dark text must get the
    // navy tint, a dark window with light text the white one.
    const Case cases[] = {
        {"light", QColor(0xEF, 0xEF, 0xEF), QColor(0x10, 0x10, 0x10), navy},
        {"dark", QColor(0x30, 0x30, 0x30), QColor(0xF0, 0xF0, 0xF0), QColor::fromRgbF(1, 1, 1, 0.05)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.text);
        view.setPalette(palette);
        // Makes the view paint its palette's window colour, which the grabbed image needs below
        // the half-clear tint.
        view.setAutoFillBackground(true);
        const QImage image = view.grab().toImage();
        // The row's left end, clear of the tabs: the window colour under the tint.
        const QColor painted = image.pixelColor(3, image.height() - 3);
        // Plain alpha blending. Light, red: 21 * 0.10 + 239 * 0.90 = 217.2, so 217. Dark, red: 255
        // * 0.05 + 48 * 0.95 = 58.35, so 58. The checks allow a difference of 1 for the painter's
        // own rounding.
        const auto over = [&](int window, int tint) {
            return qRound(tint * c.tint.alphaF() + window * (1 - c.tint.alphaF()));
        };
        EXPECT_NEAR(painted.red(), over(c.window.red(), c.tint.red()), 1);
        EXPECT_NEAR(painted.green(), over(c.window.green(), c.tint.green()), 1);
        EXPECT_NEAR(painted.blue(), over(c.window.blue(), c.tint.blue()), 1);
    }
}

} // namespace
