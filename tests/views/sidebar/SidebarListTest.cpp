/*
 * Checks what the sidebar lists and how it presents itself: row order, filtering, the panel shown
 * for each state, header texts, stored width and accessible names. Tests on the full pane open a
 * temporary database first, then either act on the widgets or push state into the view model
 * through WorkspaceTestAccess and look at the result. The last test needs no database and drives
 * SidebarObjectModel directly. Several tables of cases run in sequence on one object, so a case
 * can depend on what the previous one left behind.
 */
#include "SidebarFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "models/SettingsService.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace {

using namespace SidebarTesting;

using SidebarListTest = SidebarTest;

// An object without an accessibility interface gives an empty name, so a check for a non-empty
// name fails for it as well.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// Searches all descendants by object name and returns null when there is no match, so callers
// check the pointer before use.
QLabel *label(QWidget *root, const char *name)
{
    return root->findChild<QLabel *>(QString::fromLatin1(name));
}

TEST_F(SidebarListTest, ListsTablesThenViewsUnderTheirHeadingsInStoredOrder)
{
    open();
    // Recorders comes after orders because case is ignored; a plain byte comparison would put the
    // capital letter first.
    EXPECT_EQ(shownRows(), (QStringList{"[Tables]", "customers", "odd name", "orders", "Recorders", "[Views]",
                                        "big_orders", "order_names"}));
    EXPECT_EQ(names(sidebar->listedItems()),
              (QStringList{"customers", "odd name", "orders", "Recorders", "big_orders", "order_names"}));
    const QList<SidebarItem> listed = sidebar->listedItems();
    // Headings are left out of listedItems, so index 3 is the last of the four tables and index 4
    // the first view, while the rows on screen are shifted by the headings.
    EXPECT_EQ(listed.at(3), table("Recorders"));
    EXPECT_EQ(listed.at(4), view("big_orders"));
    EXPECT_EQ(sidebar->contentState(), SidebarView::ContentState::list);
    EXPECT_FALSE(model()->flags(model()->index(0)) & Qt::ItemIsEnabled) << "a heading is not a row to act on";
}

TEST_F(SidebarListTest, FilterKeepsContainingNamesIgnoringCase)
{
    open();
    struct Case {
        const char *filter;
        QStringList tables;
        QStringList views;
        QStringList rows;
        SidebarView::ContentState state;
    };
    // ORD finds lower-case names and the middle of Recorders. A single blank is a real filter, not
    // trimmed away, and leaves just "odd name". A group without matches loses its heading too, as
    // _names shows for the tables.
    const Case cases[] = {
        {"", {"customers", "odd name", "orders", "Recorders"}, {"big_orders", "order_names"},
         {"[Tables]", "customers", "odd name", "orders", "Recorders", "[Views]", "big_orders", "order_names"},
         SidebarView::ContentState::list},
        {"ORD", {"orders", "Recorders"}, {"big_orders", "order_names"},
         {"[Tables]", "orders", "Recorders", "[Views]", "big_orders", "order_names"}, SidebarView::ContentState::list},
        {" ", {"odd name"}, {}, {"[Tables]", "odd name"}, SidebarView::ContentState::list},
        {"_names", {}, {"order_names"}, {"[Views]", "order_names"}, SidebarView::ContentState::list},
        {"zzz", {}, {}, {}, SidebarView::ContentState::empty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        sidebar->filterField()->setText(QString::fromUtf8(c.filter));
        EXPECT_EQ(sidebar->filteredNames(vm->tablesForDatabase()), c.tables);
        EXPECT_EQ(sidebar->filteredNames(vm->viewsForDatabase()), c.views);
        EXPECT_EQ(shownRows(), c.rows);
        EXPECT_EQ(sidebar->contentState(), c.state);
    }
    // A filter that hides everything shows the same panel as a file without objects.
    auto *stack = sidebar->findChild<QStackedWidget *>();
    // This relies on zzz being the last case, since its filter is still in the field.
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("emptyPanel"));
}

TEST_F(SidebarListTest, ContentFollowsSchemaLoadingAndLists)
{
    open();
    auto *stack = sidebar->findChild<QStackedWidget *>();
    auto *filterRow = sidebar->findChild<QWidget *>(QStringLiteral("filterRow"));
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(filterRow, nullptr);

    // Kept so the tables can be put back later; the views stay empty from then on, which shows
    // that tables alone are enough to bring the list back.
    const auto tables = vm->tablesForDatabase();
    WorkspaceTestAccess::setIsLoading(*vm, true);
    EXPECT_EQ(sidebar->contentState(), SidebarView::ContentState::list) << "names known while loading stay listed";

    WorkspaceTestAccess::setTablesForDatabase(*vm, {});
    WorkspaceTestAccess::setViewsForDatabase(*vm, {});
    // With both lists empty the loading flag decides: loading shows the loading panel, and
    // clearing the flag below shows the empty one.
    EXPECT_EQ(sidebar->contentState(), SidebarView::ContentState::loading);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("loadingPanel"));

    WorkspaceTestAccess::setIsLoading(*vm, false);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("emptyPanel"));

    WorkspaceTestAccess::setTablesForDatabase(*vm, tables);
    EXPECT_EQ(stack->currentWidget(), list());
    EXPECT_FALSE(filterRow->isHidden());

    // Without a selected database the tables restored above must not be listed, even though the
    // view model was still given them.
    WorkspaceTestAccess::setSelectedDatabase(*vm, std::nullopt);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("noDatabasePanel"));
    EXPECT_TRUE(filterRow->isHidden());
    EXPECT_FALSE(sidebar->createTableButton()->isVisible());
    EXPECT_TRUE(sidebar->listedItems().isEmpty());
}

TEST_F(SidebarListTest, HeaderNamesTheFileAndShowsBadges)
{
    open();
    struct Case {
        const char *label;
        QString name;
        bool readOnly;
        bool safeguards;
        QString title;
        QString subtitle; // empty: hidden
    };
    // A name of nothing but blanks counts as no name: the file name moves up to the title, and the
    // subtitle is hidden so it is not shown twice.
    const Case cases[] = {
        {"named", "Prod", false, false, "Prod", "shop.sqlite"},
        {"blank name", "   ", false, false, "shop.sqlite", ""},
        {"read-only with safeguards", "", true, true, "shop.sqlite", ""},
        {"markup stays text", "<b>R&D</b>", false, true, "<b>R&D</b>", "shop.sqlite"},
    };
    auto *title = label(sidebar.get(), "sidebarTitle");
    auto *subtitle = label(sidebar.get(), "sidebarSubtitle");
    auto *safe = label(sidebar.get(), "safeBadge");
    auto *readOnly = label(sidebar.get(), "readOnlyBadge");
    ASSERT_TRUE(title && subtitle && safe && readOnly);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Starts from the live configuration, so the file path that supplies shop.sqlite stays in
        // place while three fields change.
        SavedConnection config = *vm->currentConnectionConfig();
        config.name = c.name;
        config.isReadOnly = c.readOnly;
        config.productionSafeguardsEnabled = c.safeguards;
        WorkspaceTestAccess::setCurrentConnectionConfig(*vm, config);
        QCoreApplication::processEvents();
        EXPECT_EQ(title->accessibleName(), c.title);
        EXPECT_EQ(title->text(), c.title);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(subtitle->isVisible(), !c.subtitle.isEmpty());
        if (!c.subtitle.isEmpty()) {
            EXPECT_EQ(subtitle->text(), c.subtitle);
        }
        EXPECT_EQ(safe->isVisible(), c.safeguards);
        EXPECT_EQ(readOnly->isVisible(), c.readOnly);
        // Positions are compared only when both badges are visible.
        if (c.safeguards && c.readOnly) {
            EXPECT_LT(safe->x(), readOnly->x()) << "SAFE comes before RO";
        }
    }

    // The last case left the SAFE badge showing, so its absence after disconnecting proves that
    // the header was really updated.
    await(vm->disconnect().future());
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Disconnected"));
    EXPECT_FALSE(safe->isVisible());
    EXPECT_FALSE(readOnly->isVisible());
    EXPECT_EQ(accessibleName(sidebar->findChild<QLabel *>(QStringLiteral("statusDot"))),
              QStringLiteral("Disconnected"));
}

TEST_F(SidebarListTest, TextsFromDataStayPlain)
{
    open(QStringLiteral("CREATE TABLE \"<b>R&D</b>\"(id INTEGER);"));
    EXPECT_EQ(shownRows(), (QStringList{"[Tables]", "<b>R&D</b>"}));
    // A QLabel detects rich text by default and would draw this table name as bold, so each label
    // with text has to be set to plain text.
    for (QLabel *shown : sidebar->findChildren<QLabel *>()) {
        if (!shown->text().isEmpty()) {
            EXPECT_EQ(shown->textFormat(), Qt::PlainText) << shown->text().toStdString();
        }
    }
}

TEST_F(SidebarListTest, WidthRecorderClampsAndIgnoresNonsense)
{
    open();
    // Removes a width stored earlier, so the first case does not start from a leftover value.
    QSettings().remove(SettingsKeys::sidebarWidth);
    QSignalSpy writes(&SettingsService::shared(), &SettingsService::changed);
    struct Case {
        double reported;
        double stored;
        bool writes;
    };
    // The cases run in order against one stored value. 360 is cut to 340 and 200 raised to 220;
    // 220.4 then differs from 220 by 0.4 and writes nothing. Zero, negative and non-finite widths
    // are dropped rather than clamped, so 300 survives to the end.
    const Case cases[] = {
        {360, 340, true},
        {200, 220, true},
        {220.4, 220, false}, // within half a point of what is stored
        {300, 300, true},
        {0, 300, false},
        {-5, 300, false},
        {std::numeric_limits<double>::infinity(), 300, false},
        {std::numeric_limits<double>::quiet_NaN(), 300, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reported);
        // Cleared for each case, so the count below is the number of writes made by this one
        // report.
        writes.clear();
        SidebarView::recordWidth(c.reported);
        EXPECT_EQ(SettingsService::shared().sidebarWidth(), c.stored);
        EXPECT_EQ(writes.size(), c.writes ? 1 : 0);
    }

    // A real resize of the shown pane goes through the same recorder, within the pane's limits.
    sidebar->resize(400, 640);
    QCoreApplication::processEvents();
    // The pane's own maximum width stops the resize at 340, the same upper bound the recorder
    // uses.
    EXPECT_EQ(sidebar->width(), 340);
    EXPECT_EQ(SettingsService::shared().sidebarWidth(), 340);
    sidebar->resize(250, 640);
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingsService::shared().sidebarWidth(), 250);
    EXPECT_EQ(SidebarView(vm.get()).sizeHint().width(), 250) << "a new pane starts at the stored width";
}

TEST_F(SidebarListTest, ListRowsAndControlsAreAccessible)
{
    open();
    QAccessibleInterface *listFace = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(listFace, nullptr);
    EXPECT_EQ(listFace->text(QAccessible::Name), QStringLiteral("Tables and views"));
    QStringList rowTexts;
    // Collects the name of each child the list exposes; the check below asks whether the objects
    // are among them, so additional children such as headings do no harm.
    for (int i = 0; i < listFace->childCount(); ++i) {
        if (QAccessibleInterface *child = listFace->child(i))
            rowTexts.append(child->text(QAccessible::Name));
    }
    for (const char *name : {"customers", "odd name", "orders", "Recorders", "big_orders", "order_names"})
        EXPECT_TRUE(rowTexts.contains(QString::fromUtf8(name))) << name << " in " << rowTexts.join('|').toStdString();

    EXPECT_EQ(accessibleName(sidebar->filterField()), QStringLiteral("Filter tables"));
    EXPECT_EQ(accessibleName(sidebar->createTableButton()), QStringLiteral("Create table"));
    EXPECT_EQ(sidebar->createTableButton()->toolTip(), QStringLiteral("Create table"));
    EXPECT_EQ(sidebar->filterField()->placeholderText(), QStringLiteral("Filter tables"));

    // Every control of the pane and of its sheets can be named by a screen reader.
    sidebar->showCreateTableSheet();
    sidebar->showRenameSheet(table("orders"));
    sidebar->showTableUtilitySheet({SidebarView::TableUtilitySheet::Kind::duplicate, table("orders")});
    QList<QWidget *> roots{sidebar.get()};
    for (const auto &sheet : std::as_const(prompter.sheets))
        roots.append(sheet.data());
    // The loop above has already copied the sheets opened so far, so this one is appended by hand.
    sidebar->showTableUtilitySheet({SidebarView::TableUtilitySheet::Kind::copyData, table("orders")});
    roots.append(prompter.sheets.last().data());
    for (QWidget *root : std::as_const(roots)) {
        // A sheet that no longer exists would show up here as null.
        ASSERT_NE(root, nullptr);
        QList<QWidget *> controls;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                || qobject_cast<QAbstractItemView *>(w))
                controls.append(w);
        }
        for (QWidget *control : std::as_const(controls)) {
            // The line edit's own clear button is an internal part of the field.
            if (control->parentWidget() && qobject_cast<QLineEdit *>(control->parentWidget()))
                continue;
            // A combo box keeps its drop-down list in a popup container, so the combo box is the
            // list's grandparent. That inner list is skipped, while the combo box itself is still
            // checked.
            if (qobject_cast<QAbstractItemView *>(control) && control->parentWidget()
                && qobject_cast<QComboBox *>(control->parentWidget()->parentWidget()))
                continue;
            EXPECT_FALSE(accessibleName(control).isEmpty())
                << root->objectName().toStdString() << ": " << control->metaObject()->className();
        }
    }
}

TEST(SidebarObjectModel, HighlightsFollowOpenItemAndSelection)
{
    SidebarObjectModel model;
    // Headings take rows too: 0 is Tables, 1 is a, 2 is b, 3 is Views and 4 is v. Ids join the
    // schema and the name with a dot.
    model.setObjects(QStringLiteral("main"), {"a", "b"}, {"v"});
    model.setCurrentID(QStringLiteral("main.b"));
    model.setSelectedIDs({QStringLiteral("main.a"), QStringLiteral("main.b")});
    struct Row {
        int row;
        bool current;
        bool selected;
        const char *description;
    };
    // Row 2 is both open and selected; both roles report true, but the spoken description mentions
    // only that it is open.
    const Row expected[] = {
        {1, false, true, "Table, selected"},
        {2, true, true, "Table, open"},
        {4, false, false, "View"},
    };
    for (const Row &r : expected) {
        SCOPED_TRACE(r.row);
        const QModelIndex index = model.index(r.row);
        EXPECT_EQ(index.data(SidebarObjectModel::IsCurrentRole).toBool(), r.current);
        EXPECT_EQ(index.data(SidebarObjectModel::IsSelectedRole).toBool(), r.selected);
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(), QString::fromUtf8(r.description));
    }
    EXPECT_EQ(model.rowOf(QStringLiteral("main.v")), 4);
    EXPECT_EQ(model.rowOf(QStringLiteral("other.v")), -1);

    // Typing on narrows what was shown; deleting or replacing the text searches all names again.
    const QStringList many{"Order", "orders", "reorder", "border_log", "ordinal", "x"};
    SidebarObjectModel typed;
    typed.setObjects(QStringLiteral("main"), many, {"order_view"});
    // The order of filters matters, because one model keeps its state across them. Going from
    // order back to ord must bring ordinal back, which a search limited to the previous matches
    // would miss. ORD after or changes only case and adds a letter, and der_ follows an empty
    // filter.
    for (const char *filter : {"o", "or", "ORD", "orde", "order", "ord", "r", "rd", "x", "", "der_"}) {
        SCOPED_TRACE(filter);
        typed.setFilterText(QString::fromUtf8(filter));
        // A new model that has seen no earlier filter gives the reference result for the same
        // text.
        SidebarObjectModel fresh;
        fresh.setObjects(QStringLiteral("main"), many, {"order_view"});
        fresh.setFilterText(QString::fromUtf8(filter));
        EXPECT_EQ(typed.listedItems(), fresh.listedItems());
    }

    model.setObjects(std::nullopt, {"a"}, {});
    EXPECT_EQ(model.rowCount(), 0) << "nothing is listed without a schema";
}

} // namespace
