#include "ConnectedTab.h"

#include "app/WorkspaceManager.h"
#include "support/TempFolder.h"
#include "views/HiddenLabelValues.h"
#include "views/ScriptedPrompter.h"
#include "views/TabStops.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/MainWindow.h"
#include "views/workspace/SQLiteTindleApp.h"
#include "views/connection/SavedConnectionList.h"
#include "views/content/TableContentView.h"
#include "views/grid/ContextMenuTableView.h"
#include "views/grid/NativeDataGrid.h"
#include "views/query/QueryEditorView.h"
#include "views/sidebar/SidebarView.h"
#include "views/connection/SavedConnectionRow.h"
#include "views/workspace/SettingsView.h"
#include "views/workspace/SettingsWindow.h"
#include "views/workspace/WorkspaceSceneView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What a screen reader would announce for every control a user can reach: never nothing.
QString unnamedControls(QWidget *root)
{
    QStringList unnamed;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                          || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget);
        if (!control || !widget->isVisibleTo(root))
            continue;
        // Parts of a field (a spin box's or combo box's own line edit, a line edit's icon
        // buttons) are announced through the field itself.
        QWidget *owner = widget->parentWidget();
        if (qobject_cast<QLineEdit *>(owner) || qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                     widget->objectName());
    }
    return unnamed.join(QStringLiteral(", "));
}

// Walks the accessibility tree from `node` down, as a screen reader does, reading every
// node's name, role and state; `visit` sees each node that is on screen.
template <typename Visit>
void walkAccessibleTree(QAccessibleInterface *node, Visit &&visit, QAccessibleInterface *parent = nullptr, int depth = 0)
{
    if (!node || !node->isValid() || depth > 80)
        return;
    const QString name = node->text(QAccessible::Name);
    const QAccessible::Role role = node->role();
    const QAccessible::State state = node->state();
    (void)node->text(QAccessible::Description);
    (void)node->rect();
    if (state.invisible)
        return;
    visit(node, parent, name, role, state);
    const int children = node->childCount();
    for (int i = 0; i < children; ++i)
        walkAccessibleTree(node->child(i), visit, node, depth + 1);
}

QString describe(QAccessibleInterface *node, const QString &name)
{
    QObject *object = node->object();
    return QStringLiteral("%1 \"%2\" (role %3, %4)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString(), QString::number(int(node->role())), name);
}

// What a screen reader gets wrong about a screen: controls with no name, and things a user
// can reach or select (or a window) announced as a mere filler.
QString accessibilityFaults(QWidget *root, bool rootIsWindow = false)
{
    QStringList faults;
    const QList<QAccessible::Role> controls = {
        QAccessible::Button,   QAccessible::CheckBox,   QAccessible::RadioButton,    QAccessible::EditableText,
        QAccessible::ComboBox, QAccessible::SpinBox,    QAccessible::ListItem,       QAccessible::PageTab,
        QAccessible::Slider,   QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::Link};
    walkAccessibleTree(QAccessible::queryAccessibleInterface(root),
                       [&](QAccessibleInterface *node, QAccessibleInterface *parent, const QString &name,
                           QAccessible::Role role, const QAccessible::State &state) {
        // A spin box's or combo box's own line edit and buttons are announced through the field.
        const bool partOfField =
            parent && (parent->role() == QAccessible::ComboBox || parent->role() == QAccessible::SpinBox);
        if (controls.contains(role) && !partOfField && name.trimmed().isEmpty())
            faults << QStringLiteral("no name: ") + describe(node, name);
        auto *widget = qobject_cast<QWidget *>(node->object());
        // A screen the test shows on its own is a window only in the test.
        const bool window = widget && widget->isWindow() && (widget != root || rootIsWindow);
        // Scroll areas are containers a user scrolls, announced through what they hold; a
        // widget with a focus proxy hands its focus to that control.
        const bool container = qobject_cast<QAbstractScrollArea *>(widget) || (widget && widget->focusProxy());
        if (role == QAccessible::Client && (window || (state.focusable && !container) || state.selectable))
            faults << QStringLiteral("filler: ") + describe(node, name);
    });
    return faults.join(QStringLiteral("\n"));
}

class AccessibilityTest : public TempFolderTest {
protected:
    void TearDown() override { QCoreApplication::processEvents(); }

    // Fills the connection screen's list: a group with a saved file, an empty group, and a
    // saved file in no group.
    void saveSampleConnections()
    {
        AppViewModel *vm = workspaces.tabs().first()->vm();
        vm->connections().addConnectionGroup(QStringLiteral("Work"));
        vm->connections().addConnectionGroup(QStringLiteral("Empty"));
        ledger.name = QStringLiteral("Ledger");
        ledger.filePath = path(QStringLiteral("ledger.sqlite"));
        ledger.group = QStringLiteral("Work");
        vm->connections().saveConnection(ledger);
        notes.name = QStringLiteral("Notes");
        notes.filePath = path(QStringLiteral("notes.sqlite"));
        vm->connections().saveConnection(notes);
        QCoreApplication::processEvents();
    }

    SavedConnection ledger;
    SavedConnection notes;

    ScriptedPrompter prompter;
    WorkspaceManager workspaces;
    ContentView view{&workspaces};
};

TEST_F(AccessibilityTest, EveryControlOfTheConnectionScreenHasAName)
{
    view.resize(1200, 760);
    view.show();
    EXPECT_EQ(unnamedControls(&view).toStdString(), "");
}

TEST_F(AccessibilityTest, EveryControlOfAConnectedWorkspaceHasAName)
{
    view.resize(1200, 760);
    view.show();
    connectToNewFile(workspaces.tabs().first()->vm(), folder());
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedControls(&view).toStdString(), "");
}

TEST_F(AccessibilityTest, EveryScreenAnnouncesARoleAndANameForEachControl)
{
    view.resize(1200, 760);
    view.show();
    saveSampleConnections();
    EXPECT_EQ(accessibilityFaults(&view).toStdString(), "") << "connection screen";

    connectToNewFile(workspaces.tabs().first()->vm(), folder());
    QCoreApplication::processEvents();
    // With text in it, the filter shows its clear button too.
    auto *filter = view.selectedScene()->sidebarPane()->findChild<QLineEdit *>(QStringLiteral("filterField"));
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, QStringLiteral("it"));
    QCoreApplication::processEvents();
    for (ContentTab mode : allCases<ContentTab>()) {
        view.selectedScene()->modeButton(mode)->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(accessibilityFaults(&view).toStdString(), "") << "workspace, mode " << int(mode);
    }

    SettingsWindow settings;
    settings.present();
    for (auto tab : {SettingsView::SettingsTab::general, SettingsView::SettingsTab::query}) {
        settings.settingsView()->setSelectedTab(tab);
        EXPECT_EQ(accessibilityFaults(&settings, true).toStdString(), "") << "settings tab " << int(tab);
    }
}

// The modes with a table open, and a query result shown, as a user reaches them: every control
// of the grid, footers, toolbars and panes has its name and true role.
TEST_F(AccessibilityTest, EveryModeWithAnOpenTableAnnouncesItsControls)
{
    view.resize(1200, 760);
    view.show();
    AppViewModel *vm = workspaces.tabs().first()->vm();
    connectToNewFile(vm, folder());
    SqliteFile::run(path(QStringLiteral("shop.sqlite")), "INSERT INTO items(name) VALUES ('pen'), ('ink')");
    await(vm->selectItem({QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table}).future());
    ASSERT_TRUE(spinUntil([&] { return vm->content().tableData().has_value() && !vm->isLoading(); }));
    vm->query().setSelectedQueryText(QStringLiteral("SELECT * FROM items"));
    await(vm->query().runQuery().future());
    for (ContentTab mode : allCases<ContentTab>()) {
        view.selectedScene()->modeButton(mode)->click();
        ASSERT_TRUE(spinUntil([&] { return !vm->isLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(accessibilityFaults(&view).toStdString(), "") << "mode " << int(mode);
        EXPECT_EQ(unnamedControls(&view).toStdString(), "") << "mode " << int(mode);
    }
}

// The Content mode and a query result, with a table of two rows open, as a user reaches them.
class OpenTableAccessibilityTest : public AccessibilityTest {
protected:
    void SetUp() override
    {
        AccessibilityTest::SetUp();
        view.resize(1200, 760);
        view.show();
        vm = workspaces.tabs().first()->vm();
        connectToNewFile(vm, folder());
        SqliteFile::run(path(QStringLiteral("shop.sqlite")), "INSERT INTO items(name) VALUES ('pen'), ('ink')");
        await(vm->selectItem(items).future());
        ASSERT_TRUE(spinUntil([&] { return vm->content().tableData().has_value() && !vm->isLoading(); }));
        vm->query().setSelectedQueryText(QStringLiteral("SELECT * FROM items"));
        await(vm->query().runQuery().future());
    }

    void show(ContentTab mode)
    {
        view.selectedScene()->modeButton(mode)->click();
        ASSERT_TRUE(spinUntil([&] { return !vm->isLoading(); }));
        QCoreApplication::processEvents();
    }

    // The grid of the pane a mode shows.
    NativeDataGrid *grid(ContentTab mode)
    {
        QWidget *pane = mode == ContentTab::query ? view.selectedScene()->queryPane() : view.selectedScene()->contentPane();
        for (NativeDataGrid *grid : pane->findChildren<NativeDataGrid *>()) {
            if (grid->isVisible())
                return grid;
        }
        return nullptr;
    }

    static QString menuName(QMenu *menu)
    {
        QAccessibleInterface *accessible = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(no menu)");
    }

    const SidebarItem items{QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table};
    AppViewModel *vm = nullptr;
};

// The row numbers' column shows no header text, but a screen reader walking either grid's
// headers hears it named, followed by the columns' own names.
TEST_F(OpenTableAccessibilityTest, TheRowNumberColumnIsNamedInBothGrids)
{
    for (ContentTab mode : {ContentTab::content, ContentTab::query}) {
        SCOPED_TRACE(int(mode));
        show(mode);
        NativeDataGrid *shown = grid(mode);
        ASSERT_NE(shown, nullptr);
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(shown->tableView());
        ASSERT_NE(table, nullptr);
        QStringList headers;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface *child = table->child(i);
            if (child && child->role() == QAccessible::ColumnHeader)
                headers.append(child->text(QAccessible::Name));
        }
        ASSERT_GE(headers.size(), 2);
        EXPECT_EQ(headers.at(0), QStringLiteral("Row Number"));
        EXPECT_EQ(headers.at(1), QStringLiteral("id"));
        // On screen the header stays blank.
        EXPECT_EQ(shown->tableView()->model()->headerData(0, Qt::Horizontal).toString(), QString());
    }
}

// Every pop-up menu tells a screen reader what it is the menu of: the button that opens it, or
// the table, rows or cells it acts on.
TEST_F(OpenTableAccessibilityTest, EveryPopupMenuIsNamed)
{
    show(ContentTab::content);
    auto *sidebar = view.selectedScene()->sidebarPane()->findChild<SidebarView *>();
    ASSERT_NE(sidebar, nullptr);
    const std::unique_ptr<QMenu> tableMenu = sidebar->contextMenu(items);
    ASSERT_NE(tableMenu, nullptr);
    QMenu *utilities = tableMenu->findChild<QMenu *>(QStringLiteral("tableUtilitiesMenu"));
    NativeDataGrid *content = grid(ContentTab::content);
    ASSERT_NE(content, nullptr);
    const std::unique_ptr<QMenu> rowMenu = content->buildContextMenu({1}, 1);
    const std::unique_ptr<QMenu> rowsMenu = content->buildContextMenu({0, 1}, 1);
    const auto buttonMenu = [&](QWidget *pane, const QString &button) -> QMenu * {
        for (QToolButton *tool : pane->findChildren<QToolButton *>()) {
            if (tool->accessibleName().startsWith(button))
                return tool->menu();
        }
        return nullptr;
    };
    struct Case {
        const char *what;
        QMenu *menu;
        QString name;
    };
    const Case cases[] = {
        {"sidebar row", tableMenu.get(), QStringLiteral("items")},
        {"table utilities", utilities, QStringLiteral("Table Utilities")},
        {"grid row", rowMenu.get(), QStringLiteral("Row 2")},
        {"grid rows", rowsMenu.get(), QStringLiteral("2 Rows")},
        {"content export", buttonMenu(view.selectedScene()->contentPane(), QStringLiteral("Export results")),
         QStringLiteral("Export results")},
        {"query export", buttonMenu(view.selectedScene()->queryPane(), QStringLiteral("Export")),
         QStringLiteral("Export")},
        // The button's name tells the limit in force; its menu is the limit's.
        {"query row limit", buttonMenu(view.selectedScene()->queryPane(), QStringLiteral("Query row limit: ")),
         QStringLiteral("Query row limit")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuName(c.menu), c.name);
    }
}

// A label named after its title ("Rows shown", a Structure card, the summary) still tells a
// screen reader the text it shows, in every screen a user reaches with a table open.
TEST_F(AccessibilityTest, EveryLabelThatShowsAValueTellsIt)
{
    view.resize(1200, 760);
    view.show();
    saveSampleConnections();
    EXPECT_EQ(hiddenLabelValues(&view).toStdString(), "") << "connection screen";

    AppViewModel *vm = workspaces.tabs().first()->vm();
    connectToNewFile(vm, folder());
    SqliteFile::run(path(QStringLiteral("shop.sqlite")), "INSERT INTO items(name) VALUES ('pen'), ('ink')");
    await(vm->selectItem({QStringLiteral("main"), QStringLiteral("items"), SidebarItem::Kind::table}).future());
    ASSERT_TRUE(spinUntil([&] { return vm->content().tableData().has_value() && !vm->isLoading(); }));
    struct Case {
        const char *name;
        ContentTab mode;
        const char *sql; // run first in the Query mode
    };
    const Case cases[] = {
        {"content", ContentTab::content, nullptr},
        {"structure", ContentTab::structure, nullptr},
        {"query result", ContentTab::query, "SELECT * FROM items"},
        {"query error", ContentTab::query, "SELECT * FROM nowhere"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sql) {
            vm->query().setSelectedQueryText(QString::fromUtf8(c.sql));
            await(vm->query().runQuery().future());
        }
        view.selectedScene()->modeButton(c.mode)->click();
        ASSERT_TRUE(spinUntil([&] { return !vm->isLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(hiddenLabelValues(&view).toStdString(), "");
    }
}

// A screen reader listening for as long as this lives. Like a real one it gets every event
// at once but reads what the event names only later, from its own queue.
class ScreenReaderListening {
public:
    ScreenReaderListening() : m_previous(QAccessible::installUpdateHandler(&ScreenReaderListening::enqueue))
    {
        QAccessible::setActive(true);
    }
    ~ScreenReaderListening()
    {
        QAccessible::installUpdateHandler(m_previous);
        QAccessible::setActive(false);
        s_queue.clear();
    }

    // Reads every queued event's object that is still there.
    static int readQueuedEvents()
    {
        int read = 0;
        for (QAccessible::Id id : std::exchange(s_queue, {})) {
            QAccessibleInterface *node = QAccessible::accessibleInterface(id);
            if (!node || !node->isValid())
                continue;
            (void)node->text(QAccessible::Name);
            (void)node->role();
            (void)node->state();
            ++read;
        }
        return read;
    }

private:
    static void enqueue(QAccessibleEvent *event)
    {
        if (QAccessibleInterface *node = event->accessibleInterface())
            s_queue.append(QAccessible::uniqueId(node));
    }

    static inline QList<QAccessible::Id> s_queue;
    QAccessible::UpdateHandler m_previous;
};

// The whole application window, as a screen reader finds it.
class ScreenReaderTest : public TempFolderTest {
protected:
    void TearDown() override { QCoreApplication::processEvents(); }

    ScreenReaderListening screenReader;
    ScriptedPrompter prompter;
    SQLiteTindleApp app{QVariantMap{}, {}};
};

TEST_F(ScreenReaderTest, ReadingTheWindowWhileAnOpenSwapsItsScreensIsSafe)
{
    app.start();
    QWidget &window = *app.mainWindow();
    ContentView &view = *app.mainWindow()->contentView();
    WorkspaceTab *tab = app.workspaces()->tabs().first();
    AppViewModel *vm = tab->vm();
    const QString file = path(QStringLiteral("shop.sqlite"));
    SqliteFile::run(file, QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"));
    SavedConnection shop;
    shop.name = QStringLiteral("Shop");
    shop.filePath = file;
    vm->connections().saveConnection(shop);
    QCoreApplication::processEvents();

    int nodes = 0;
    const auto readWindow = [&] {
        nodes += ScreenReaderListening::readQueuedEvents();
        walkAccessibleTree(QAccessible::queryAccessibleInterface(&window),
                           [&](QAccessibleInterface *, QAccessibleInterface *, const QString &, QAccessible::Role,
                               const QAccessible::State &) { ++nodes; });
    };
    // Reads the window over and over while the event loop runs, until `done` holds, then a
    // while longer, so deferred deletions happen between two readings too.
    const auto readWhile = [&](auto done) {
        const bool finished = spinUntil([&] {
            readWindow();
            return done();
        });
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            readWindow();
        }
        return finished;
    };

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        auto *list = view.selectedScene()->connectionPane()->findChild<SavedConnectionList *>();
        ASSERT_NE(list, nullptr);
        SavedConnectionRow *row = list->connectionRow(shop.id);
        ASSERT_NE(row, nullptr);
        row->setFocus();
        readWindow();
        if (round % 2 == 0) {
            // Open, as a keyboard user does: Return on the saved file.
            QTest::keyClick(row, Qt::Key_Return);
        } else {
            // Or the form's Open button, with the saved file chosen.
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            readWindow();
            auto *open = view.selectedScene()->connectionPane()->findChild<QPushButton *>(QStringLiteral("openButton"));
            ASSERT_NE(open, nullptr);
            QTest::mouseClick(open, Qt::LeftButton);
        }
        ASSERT_TRUE(readWhile([&] { return vm->isConnected() && !vm->isLoading(); }));

        Task<> closing = vm->disconnect();
        readWindow();
        await(closing.future());
        ASSERT_TRUE(readWhile([&] { return !vm->isConnected(); }));
    }
    EXPECT_GT(nodes, 0);
}

TEST(SettingsAccessibilityTest, TheSettingsWindowIsAWindowNamedSettings)
{
    SettingsWindow settings;
    settings.present();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&settings);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->role() == QAccessible::Dialog || window->role() == QAccessible::Window) << int(window->role());
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Settings"));
}

TEST_F(AccessibilityTest, SavedConnectionRowsAreListItemsThatTellTheirSelection)
{
    view.resize(1200, 760);
    view.show();
    saveSampleConnections();
    auto *list = view.selectedScene()->connectionPane()->findChild<SavedConnectionList *>();
    ASSERT_NE(list, nullptr);
    SavedConnectionRow *ledgerRow = list->connectionRow(ledger.id);
    ASSERT_NE(ledgerRow, nullptr);
    QTest::mouseClick(ledgerRow, Qt::LeftButton, {}, ledgerRow->rect().center());
    QCoreApplication::processEvents();

    struct Expected {
        SavedConnectionRow *row;
        bool selectable;
        bool selected;
    };
    const QList<Expected> cases = {
        {list->groupHeader(QStringLiteral("Work")), false, false},
        {list->groupHeader(QStringLiteral("Empty")), false, false},
        {list->ungroupedHeader(), false, false},
        {list->connectionRow(ledger.id), true, true},
        {list->connectionRow(notes.id), true, false},
    };
    for (const Expected &expected : cases) {
        ASSERT_NE(expected.row, nullptr);
        SCOPED_TRACE(expected.row->title().toStdString());
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(expected.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        QAccessibleInterface *container = row->parent();
        while (container && container->role() != QAccessible::List)
            container = container->parent();
        ASSERT_NE(container, nullptr) << "no list around the row";
        EXPECT_EQ(container->text(QAccessible::Name), QStringLiteral("Saved SQLite files"));
        EXPECT_FALSE(row->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(bool(row->state().selectable), expected.selectable);
        EXPECT_EQ(bool(row->state().selected), expected.selected);
    }
}

TEST(SettingsAccessibilityTest, EveryControlOfBothSettingsTabsHasAName)
{
    SettingsView settings;
    settings.show();
    for (auto tab : {SettingsView::SettingsTab::general, SettingsView::SettingsTab::query}) {
        settings.setSelectedTab(tab);
        EXPECT_EQ(unnamedControls(&settings).toStdString(), "");
    }
}

// Tab goes through either tab of the Settings window stopping only where a screen reader has a
// name to announce.
TEST(SettingsAccessibilityTest, TabStopsOnlyAtNamedControls)
{
    SettingsWindow settings;
    settings.present();
    for (auto tab : {SettingsView::SettingsTab::general, SettingsView::SettingsTab::query}) {
        SCOPED_TRACE(int(tab));
        settings.settingsView()->setSelectedTab(tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(unnamedTabStops(&settings).toStdString(), "");
    }
}

} // namespace
