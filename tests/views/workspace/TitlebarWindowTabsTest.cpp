/*
 * Drives the strip of workspace tabs on its own, outside a workspace window. Tabs and a selected
 * id go in through setTabs and setSelectedTabID; clicks, keys and accessible presses come back as
 * ids handed to two callbacks, while the strip's own selection stays as it was set. Connection,
 * title and file changes made on a tab's view model must reach the strip with no further setTabs
 * call, so several tests change the model after the strip is shown. The colour tests give the
 * strip its palette directly and so don't depend on the desktop's appearance.
 */
#include "app/WorkspaceTab.h"
#include "support/WorkspaceTestAccess.h"
#include "viewmodel/AppViewModel.h"
#include "views/workspace/TitlebarWindowTabs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLayout>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets the two roles the colour test depends on; the other roles keep their defaults. With this
// palette the strip must report isDark().
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    return palette;
}

// The WindowText given here, 0x11 in each channel, comes back in the test below as the secondary
// colour: the same channels at half opacity.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xF2, 0xF2, 0xF2));
    palette.setColor(QPalette::WindowText, QColor(0x11, 0x11, 0x11));
    return palette;
}

// A strip over real workspace tabs, recording what it asks for.
class TitlebarWindowTabsTest : public ::testing::Test {
protected:
    // The tab becomes a child of `owner`, so tests hold plain pointers and delete nothing. It is
    // only added to the list here; the strip learns of it in show() or through setTabs.
    WorkspaceTab *addTab(const QString &title)
    {
        auto *tab = new WorkspaceTab(QUuid::createUuid(), title, new AppViewModel(), &owner);
        tabs.append(tab);
        return tab;
    }

    // The first title has no number and the others count from two: makeTabs(3) gives "New File",
    // "New File 2" and "New File 3".
    void makeTabs(int count)
    {
        for (int i = 0; i < count; ++i)
            addTab(i == 0 ? QStringLiteral("New File") : QStringLiteral("New File %1").arg(i + 1));
    }

    // Call this after the tabs are added, because the strip is handed the list as it stands now.
    // No layout surrounds the strip, so it is given its preferred size by hand; without a size the
    // items would have no proper place to be clicked or measured.
    void show()
    {
        strip.setOnSelect([this](const QUuid &id) { selected.append(id); });
        strip.setOnClose([this](const QUuid &id) { closed.append(id); });
        strip.setTabs(tabs);
        strip.resize(strip.sizeHint());
        strip.show();
    }

    // Declared before the strip and so destroyed after it: the strip goes while the tabs it lists
    // are still alive, then the owner deletes them.
    QObject owner;
    QList<WorkspaceTab *> tabs;
    TitlebarWindowTabs strip;
    // The ids the strip reported, in order and with repeats, so a test can tell two clicks from
    // one. Nothing empties the lists between the steps of a test.
    QList<QUuid> selected;
    QList<QUuid> closed;
};

// The rule behind the table: a selected tab has the button when there are at least two tabs, or
// when it is alone and connected. Another tab's connection changes nothing, and without a listed
// selection no tab has it.
TEST_F(TitlebarWindowTabsTest, ShowsTheCloseButtonOnTheSelectedTabOnlyWhenClosingMeansSomething)
{
    struct Case {
        const char *name;
        int tabCount;
        int selectedIndex; // -1: none selected, -2: an id no tab has
        int connectedIndex; // -1: none connected
        int closeOn; // -1: no close button anywhere
    };
    const Case cases[] = {
        {"one connected tab", 1, 0, 0, 0},
        {"one disconnected tab", 1, 0, -1, -1},
        {"two tabs, none connected", 2, 1, -1, 1},
        {"three tabs, another one connected", 3, 0, 2, 0},
        {"nothing selected", 3, -1, 0, -1},
        {"selection names no listed tab", 2, -2, 0, -1},
    };
    // Each case builds its own strip, which hides the fixture's, so no item or selection of the
    // case before can leak in.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TitlebarWindowTabs strip;
        QObject owner;
        QList<WorkspaceTab *> list;
        for (int i = 0; i < c.tabCount; ++i)
            list.append(new WorkspaceTab(QUuid::createUuid(), QStringLiteral("Tab %1").arg(i), new AppViewModel(), &owner));
        // Connected before the strip gets the list, so this covers the state read when tabs are
        // set; the next test covers a change that comes later.
        if (c.connectedIndex >= 0)
            WorkspaceTestAccess::setIsConnected(*list[c.connectedIndex]->vm(), true);
        strip.setTabs(list);
        // An index of -1 enters neither branch and leaves the strip as new, with nothing selected.
        // For -2 a fresh id stands for a selection whose tab is not in the list.
        if (c.selectedIndex >= 0)
            strip.setSelectedTabID(list[c.selectedIndex]->id());
        else if (c.selectedIndex == -2)
            strip.setSelectedTabID(QUuid::createUuid());

        for (int i = 0; i < c.tabCount; ++i) {
            SCOPED_TRACE(i);
            // The button that exists and the rule that decides on it must agree for every tab,
            // which also proves that a second button appears nowhere.
            EXPECT_EQ(strip.closeButton(list[i]->id()) != nullptr, i == c.closeOn);
            EXPECT_EQ(strip.showsClose(list[i]), i == c.closeOn);
            // Trailing margin 10 beside the 18-point button, 12 without it; titles this
            // short get the 120-point minimum.
            const int expectedWidth = i == c.closeOn ? 12 + 120 + 8 + 18 + 10 : 12 + 120 + 12;
            // With the button that is 168 by 24, without it 144 by 24, so a tab grows by 24 when
            // its button comes.
            EXPECT_EQ(strip.tabButton(list[i]->id())->sizeHint(), QSize(expectedWidth, 24));
        }
    }
}

// The strip already holds the tab when its connection changes, so the button can only come and go
// if the strip listens to the tab's view model.
TEST_F(TitlebarWindowTabsTest, ConnectingTheLoneTabBringsItsCloseButton)
{
    WorkspaceTab *tab = addTab(QStringLiteral("New File"));
    show();
    strip.setSelectedTabID(tab->id());
    EXPECT_EQ(strip.closeButton(tab->id()), nullptr);

    WorkspaceTestAccess::setIsConnected(*tab->vm(), true);
    EXPECT_NE(strip.closeButton(tab->id()), nullptr);
    WorkspaceTestAccess::setIsConnected(*tab->vm(), false);
    EXPECT_EQ(strip.closeButton(tab->id()), nullptr);
}

// With three tabs the selected one has a close button whether connected or not, so no connection
// is needed here.
TEST_F(TitlebarWindowTabsTest, ClickingSelectsAndTheCloseButtonOnlyCloses)
{
    makeTabs(3);
    show();
    strip.setSelectedTabID(tabs[1]->id());

    QTest::mouseClick(strip.tabButton(tabs[0]->id()), Qt::LeftButton);
    // The strip only reports: the selection stays until its owner changes it.
    QTest::mouseClick(strip.tabButton(tabs[1]->id()), Qt::LeftButton);
    // The second click hit the tab that was selected already and is reported all the same; the
    // strip does not filter it out.
    EXPECT_EQ(selected, (QList<QUuid>{tabs[0]->id(), tabs[1]->id()}));
    EXPECT_EQ(strip.selectedTabID(), tabs[1]->id());

    // Emptied so that the last check speaks of the close click alone: a click on the button must
    // not also count as a click on the tab below it.
    selected.clear();
    QAbstractButton *close = strip.closeButton(tabs[1]->id());
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closed, QList<QUuid>{tabs[1]->id()});
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(TitlebarWindowTabsTest, KeyboardUsersReachAndSelectTabs)
{
    makeTabs(2);
    show();
    QAbstractButton *second = strip.tabButton(tabs[1]->id());
    // Tested as a bit, since a policy such as StrongFocus includes TabFocus together with focus by
    // click.
    EXPECT_TRUE(second->focusPolicy() & Qt::TabFocus);
    second->setFocus();
    // Space presses a focused button in Qt, so the key takes the same way to the select callback
    // as a mouse click.
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(selected, QList<QUuid>{tabs[1]->id()});
}

// A leave clears the hover only when it names the tab that is hovered now. Entering A then B and
// leaving A therefore keeps B; only B's own leave empties it.
TEST_F(TitlebarWindowTabsTest, HoverFollowsTheLastEnteredTab)
{
    makeTabs(2);
    show();
    const QUuid a = tabs[0]->id();
    const QUuid b = tabs[1]->id();

    strip.handleHover(a, true);
    strip.handleHover(b, true);
    strip.handleHover(a, false); // A's leave arriving after B's enter
    EXPECT_EQ(strip.hoveredTabID(), b);
    strip.handleHover(b, false);
    EXPECT_EQ(strip.hoveredTabID(), std::nullopt);

    // The pointer events of the tab items drive the same rule.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent straight to the item, so the result does not depend on where the real pointer stands.
    QCoreApplication::sendEvent(strip.tabButton(a), &enter);
    EXPECT_TRUE(strip.isHovered(tabs[0]));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(strip.tabButton(a), &leave);
    EXPECT_FALSE(strip.isHovered(tabs[0]));

    // A hovered tab that leaves the list keeps its id, which then marks nothing.
    strip.handleHover(b, true);
    // B is hovered when it drops out of the list. The id stays, but it must not pass to the tab
    // that remains.
    strip.setTabs({tabs[0]});
    EXPECT_EQ(strip.hoveredTabID(), b);
    EXPECT_FALSE(strip.isHovered(tabs[0]));
    EXPECT_EQ(strip.tabButton(b), nullptr);
}

TEST_F(TitlebarWindowTabsTest, TitlesFromDataStayPlainText)
{
    WorkspaceTab *tab = addTab(QStringLiteral("New File"));
    WorkspaceTestAccess::setIsConnected(*tab->vm(), true);
    // A connected tab is titled by its selected database here, which is how text from outside gets
    // into the title. The name holds both a mnemonic sign and markup to catch either being
    // interpreted.
    WorkspaceTestAccess::setSelectedDatabase(*tab->vm(), QStringLiteral("Sales & <b>Returns</b>"));
    show();
    strip.setSelectedTabID(tab->id());

    QAbstractButton *item = strip.tabButton(tab->id());
    EXPECT_EQ(item->accessibleName(), "Sales & <b>Returns</b>");
    // No button text: a "&" there would become a mnemonic and vanish from the title.
    EXPECT_TRUE(item->text().isEmpty());
    // Qt shows a tooltip that looks like markup as rich text, so the title must be escaped in it;
    // unescaped, "Returns" would turn bold and its tags would vanish.
    EXPECT_TRUE(item->toolTip().contains("Sales &amp; &lt;b&gt;Returns&lt;/b&gt;"));
    QAbstractButton *close = strip.closeButton(tab->id());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), "Close Sales & <b>Returns</b>");
    EXPECT_TRUE(close->toolTip().contains("Close Sales &amp;"));
    // What a screen reader reads: the tooltip's text as shown, never its markup.
    const auto described = [](QAbstractButton *button) {
        // Converted to a standard string so that it compares with plain literals and a failure
        // prints readable text.
        return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description).toStdString();
    };
    EXPECT_EQ(described(item), "Sales & <b>Returns</b>");
    EXPECT_EQ(described(close), "Close Sales & <b>Returns</b>");

    // Renaming follows the tab's title signal.
    WorkspaceTestAccess::setSelectedDatabase(*tab->vm(), QStringLiteral("archive"));
    // Read through the pointers taken before the rename, so the items are updated in place and not
    // replaced.
    EXPECT_EQ(item->accessibleName(), "archive");
    EXPECT_EQ(described(item), "archive");
    EXPECT_EQ(described(close), "Close archive");
}

// A screen reader meets a list of page tabs and reads which one is selected, also after the
// selection moves; two tabs of files named alike are told apart by their files' paths, local or
// over SSH, and a tab that opens another file is described by the new path.
TEST_F(TitlebarWindowTabsTest, TabsAreSelectablePageTabsDescribedByTheirFiles)
{
    // One file and the description expected for it. With a user the remote form is user@host:path;
    // an empty user drops the "@" as well.
    struct Place {
        SavedConnection::Location location;
        const char *path;
        const char *user;
        const char *description;
    };
    const Place places[] = {
        {SavedConnection::Location::local, "/data/north/shop.sqlite", "", "/data/north/shop.sqlite"},
        {SavedConnection::Location::remoteSSH, "/srv/south/shop.sqlite", "ann", "ann@db.example:/srv/south/shop.sqlite"},
        {SavedConnection::Location::remoteSSH, "/srv/shop.sqlite", "", "db.example:/srv/shop.sqlite"},
    };
    for (const Place &place : places) {
        WorkspaceTab *tab = addTab(QStringLiteral("New File"));
        SavedConnection connection;
        connection.name = QStringLiteral("shop");
        connection.location = place.location;
        connection.filePath = QString::fromUtf8(place.path);
        // Set for the local file too, whose description must still be the bare path.
        connection.sshHost = QStringLiteral("db.example");
        connection.sshUser = QString::fromUtf8(place.user);
        WorkspaceTestAccess::setCurrentConnectionConfig(*tab->vm(), connection);
        WorkspaceTestAccess::setIsConnected(*tab->vm(), true);
    }
    show();
    strip.setSelectedTabID(tabs[0]->id());

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    // Asks for the interface anew at each use, so the states read after a selection change are
    // current ones.
    const auto tabOf = [&](int i) { return QAccessible::queryAccessibleInterface(strip.tabButton(tabs[i]->id())); };
    for (int i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface *tab = tabOf(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(list->indexOfChild(tab), i);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), QStringLiteral("shop"));
        EXPECT_EQ(tab->text(QAccessible::Description), QString::fromUtf8(places[i].description));
        EXPECT_TRUE(tab->state().selectable);
        // The state flags are bit-fields; the cast makes this a comparison of two bools.
        EXPECT_EQ(bool(tab->state().selected), i == 0);
    }

    strip.setSelectedTabID(tabs[2]->id());
    EXPECT_FALSE(tabOf(0)->state().selected);
    EXPECT_TRUE(tabOf(2)->state().selected);
    // Pressing a tab through the accessible interface selects it, as a click does.
    ASSERT_TRUE(tabOf(1)->actionInterface());
    // Only this press may be in the list: the two setSelectedTabID calls above ran with the
    // callback installed and must not have reported anything.
    tabOf(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selected, QList<QUuid>{tabs[1]->id()});

    // Changes the path in a copy of the current configuration, so the name and the location stay
    // the same and only the description can differ.
    SavedConnection moved = *tabs[0]->vm()->currentConnectionConfig();
    moved.filePath = QStringLiteral("/data/east/shop.sqlite");
    WorkspaceTestAccess::setCurrentConnectionConfig(*tabs[0]->vm(), moved);
    EXPECT_EQ(tabOf(0)->text(QAccessible::Description), moved.filePath);
}

// Title widths are held between 120 and 180. The long one gives 12 + 180 + 8 + 18 + 10 = 228 with
// its close button, the "x" gives 144 without.
TEST_F(TitlebarWindowTabsTest, LongTitlesAreCutAtTheMaximumWidth)
{
    WorkspaceTab *tab = addTab(QString(200, QLatin1Char('W')));
    addTab(QStringLiteral("x"));
    show();
    strip.setSelectedTabID(tab->id());
    EXPECT_EQ(strip.tabButton(tab->id())->width(), 12 + 180 + 8 + 18 + 10);
    EXPECT_EQ(strip.tabButton(tabs[1]->id())->width(), 12 + 120 + 12);
}

// Selection wins over hover: the selected rows have the same colours whether hovered or not, in
// both appearances. Hover only strengthens the white of unselected tabs.
TEST_F(TitlebarWindowTabsTest, ColoursFollowSelectionHoverAndAppearance)
{
    struct Case {
        bool selected;
        bool hovered;
        bool dark;
        QColor fill;
        QColor stroke;
    };
    auto rgba = [](int r, int g, int b, qreal a) {
        QColor color(r, g, b);
        color.setAlphaF(a);
        return color;
    };
    const Case cases[] = {
        {true, false, true, rgba(0x15, 0x73, 0x47, 0.34), rgba(0x3D, 0xD0, 0x6D, 0.55)},
        {true, true, true, rgba(0x15, 0x73, 0x47, 0.34), rgba(0x3D, 0xD0, 0x6D, 0.55)},
        {false, true, true, rgba(255, 255, 255, 0.10), rgba(255, 255, 255, 0.16)},
        {false, false, true, rgba(255, 255, 255, 0.05), rgba(255, 255, 255, 0.10)},
        {true, false, false, rgba(0xDF, 0xF5, 0xE6, 1.0), rgba(0x56, 0xB8, 0x70, 0.9)},
        {true, true, false, rgba(0xDF, 0xF5, 0xE6, 1.0), rgba(0x56, 0xB8, 0x70, 0.9)},
        {false, true, false, rgba(255, 255, 255, 0.60), rgba(255, 255, 255, 0.30)},
        {false, false, false, rgba(255, 255, 255, 0.42), rgba(255, 255, 255, 0.16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " hovered " << c.hovered << " dark " << c.dark);
        // Compared as eight-bit channels, so the finer precision a QColor keeps inside cannot make
        // equal colours differ.
        EXPECT_EQ(TitlebarWindowTabs::tabFill(c.selected, c.hovered, c.dark).rgba(), c.fill.rgba());
        EXPECT_EQ(TitlebarWindowTabs::tabStroke(c.selected, c.hovered, c.dark).rgba(), c.stroke.rgba());
    }
}

TEST_F(TitlebarWindowTabsTest, TitleAndGlyphColoursSwitchWithThePalette)
{
    makeTabs(2);
    show();
    strip.setSelectedTabID(tabs[0]->id());

    strip.setPalette(lightPalette());
    EXPECT_FALSE(strip.isDark());
    EXPECT_EQ(strip.titleColor(tabs[0]), QColor(0x15, 0x73, 0x47));
    QColor secondary(0x11, 0x11, 0x11);
    secondary.setAlphaF(0.5);
    // An unselected title and the close glyph share one colour, the palette's text at half
    // opacity.
    EXPECT_EQ(strip.titleColor(tabs[1]).rgba(), secondary.rgba());
    EXPECT_EQ(TitlebarWindowTabs::closeGlyphColor(strip.palette(), false).rgba(), secondary.rgba());

    strip.setPalette(darkPalette());
    EXPECT_TRUE(strip.isDark());
    EXPECT_EQ(strip.titleColor(tabs[0]), QColor(0xA7, 0xF3, 0xB5));
    EXPECT_EQ(TitlebarWindowTabs::closeGlyphColor(strip.palette(), true).rgba(), QColor::fromRgbF(1, 1, 1, 0.72).rgba());

    // With nothing selected every title takes the secondary colour.
    strip.setSelectedTabID(std::nullopt);
    // This tab had the selected green just before, with the same palette, so only the lost
    // selection can have changed it.
    EXPECT_NE(strip.titleColor(tabs[0]), QColor(0xA7, 0xF3, 0xB5));
}

// An item belongs to its tab's id, not to a position. Moving the first tab behind the third must
// reuse the same widget, since a new one would lose state such as keyboard focus.
TEST_F(TitlebarWindowTabsTest, KeepsTheItemsOfTabsThatStay)
{
    makeTabs(3);
    show();
    QAbstractButton *first = strip.tabButton(tabs[0]->id());
    strip.setTabs({tabs[2], tabs[0]});
    EXPECT_EQ(strip.tabButton(tabs[0]->id()), first);
    EXPECT_EQ(strip.tabButton(tabs[1]->id()), nullptr);
    // Display order follows the list.
    strip.layout()->activate();
    // The positions are those the layout has just worked out; before it was activated they could
    // still be the old ones.
    EXPECT_LT(strip.tabButton(tabs[2]->id())->x(), first->x());
}

} // namespace
