/*
 * Checks the sheet that edits a table's filter rules: what it starts with, what each column type
 * offers, which rules it hands on, and how saved filters load and change. make() builds and shows
 * a sheet whose callbacks write into the fixture's shared calls, so a test works the sheet through
 * its widgets or methods and then compares calls with the sheet's own state. One test opens the
 * sheet from the content screen over a real table, and others read its controls as a screen reader
 * would.
 */
#include "views/ShownToolTip.h"
#include "ContentViewFixture.h"
#include "views/AccessibleEntry.h"
#include "views/TabStops.h"

#include "views/content/TableFilterSheet.h"

#include <QAccessible>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace ContentViewTesting;

// The declared type matters as much as the name: the sheet picks its operators and its value input
// by it, so TEXT starts with contains, INTEGER with equals, and DATE can get a picker.
ColumnInfo columnOf(const QString &field, const QString &type)
{
    ColumnInfo column;
    column.field = field;
    column.type = type;
    return column;
}

TableFilterRule ruleOf(const QString &column, TableFilterOperator op, const QString &value)
{
    TableFilterRule rule;
    rule.column = column;
    rule.operator_ = op;
    rule.value = value;
    return rule;
}

// The database and table match the fixture's people, the table the sheet is opened for. The id is
// not set here; tests read it back from the returned filter to name it in load and delete calls.
SavedTableFilter savedOf(const QString &name, QList<TableFilterRule> rules, TableFilterJoinMode mode)
{
    SavedTableFilter filter;
    filter.name = name;
    filter.database = QStringLiteral("main");
    filter.table = QStringLiteral("people");
    filter.rules = std::move(rules);
    filter.joinMode = mode;
    // One day back, so that the sheet's list of saved filters shows the date as "yesterday".
    filter.createdAt = filter.updatedAt = QDateTime::currentDateTime().addDays(-1);
    return filter;
}

// What the sheet handed to its owner.
struct Calls {
    // One entry per onApply call, the rules first and the join mode second, so its size also tells
    // that the owner was called exactly once.
    QList<std::pair<QList<TableFilterRule>, TableFilterJoinMode>> applied;
    QStringList saved;
    QList<QUuid> updated;
    QList<QUuid> deleted;
};

class TableFilterSheetTest : public ::testing::Test {
protected:
    const SidebarItem people{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table};
    // name is listed twice on purpose, to show that the sheet offers it once. make() reads this
    // list when called, so a test that wants other columns changes it first.
    QList<ColumnInfo> columns{columnOf(QStringLiteral("name"), QStringLiteral("TEXT")),
                              columnOf(QStringLiteral("age"), QStringLiteral("INTEGER")),
                              columnOf(QStringLiteral("active"), QStringLiteral("BOOLEAN")),
                              columnOf(QStringLiteral("born"), QStringLiteral("DATE")),
                              columnOf(QStringLiteral("seen"), QStringLiteral("DATETIME")),
                              columnOf(QStringLiteral("name"), QStringLiteral("TEXT"))};
    // Shared by the sheets a test makes, so a test that makes several and counts calls has to
    // reset it in between.
    Calls calls;

    std::unique_ptr<TableFilterSheet> make(QList<TableFilterRule> rules = {},
                                           TableFilterJoinMode mode = TableFilterJoinMode::and_,
                                           QList<SavedTableFilter> saved = {})
    {
        TableFilterSheet::Callbacks callbacks;
        callbacks.onApply = [this](const QList<TableFilterRule> &r, TableFilterJoinMode m) { calls.applied.append({r, m}); };
        callbacks.onSaveFilter = [this](const QString &name, const QList<TableFilterRule> &, TableFilterJoinMode) {
            calls.saved.append(name);
        };
        callbacks.onUpdateSavedFilter = [this](const QUuid &id, const QString &, const QList<TableFilterRule> &,
                                               TableFilterJoinMode) { calls.updated.append(id); };
        callbacks.onDeleteSavedFilter = [this](const QUuid &id) { calls.deleted.append(id); };
        auto sheet = std::make_unique<TableFilterSheet>(people, columns, rules, mode, saved, std::move(callbacks));
        // Shown at once, because tests take a hidden sheet after Apply or Clear as the sign that
        // it closed.
        sheet->show();
        return sheet;
    }

    // The rule cards in the order of the host's children, which tests use as the rule's index.
    // Tests call this again after a change instead of keeping a card, so they look at what is
    // shown now.
    static QList<QWidget *> cards(TableFilterSheet *sheet)
    {
        QList<QWidget *> found;
        for (QWidget *card : sheet->rulesHost()->findChildren<QWidget *>(QStringLiteral("ruleCard"),
                                                                           Qt::FindDirectChildrenOnly)) {
            // isVisibleTo asks about the card's state up to the sheet, so a hidden card still held
            // by the host is left out whether or not the window itself is on screen.
            if (card->isVisibleTo(sheet))
                found.append(card);
        }
        return found;
    }

    static QStringList operatorTitles(QWidget *card)
    {
        QStringList titles;
        for (const QAction *action : card->findChild<QToolButton *>(QStringLiteral("operatorMenu"))->menu()->actions())
            titles.append(action->text());
        return titles;
    }
};

TEST_F(TableFilterSheetTest, OpensWithOneBlankRuleOnTheFirstColumn)
{
    // No rules are passed in, yet the sheet starts with one, on the first column and with an
    // operator that suits its TEXT type.
    auto sheet = make();
    ASSERT_EQ(sheet->rules().size(), 1);
    EXPECT_EQ(sheet->rules().first().column, QStringLiteral("name"));
    EXPECT_EQ(sheet->rules().first().operator_, TableFilterOperator::contains);
    EXPECT_TRUE(sheet->rules().first().value.isEmpty());
    EXPECT_TRUE(sheet->clearButton()->isEnabled());
    // Match all or any makes no difference to a single rule, so the choice is hidden here; a later
    // test with five rules sees it.
    EXPECT_FALSE(sheet->ruleMatchingCard()->isVisibleTo(sheet.get()));
    // The twice-listed column is offered once.
    QWidget *card = cards(sheet.get()).value(0);
    ASSERT_NE(card, nullptr);
    // Six columns were passed and name came twice, so five entries remain.
    EXPECT_EQ(card->findChild<QToolButton *>(QStringLiteral("columnMenu"))->menu()->actions().size(), 5);

    // The new first column must be in place before make(); an INTEGER column starts with equals
    // where TEXT started with contains.
    columns = {columnOf(QStringLiteral("age"), QStringLiteral("INTEGER"))};
    EXPECT_EQ(make()->rules().first().operator_, TableFilterOperator::equals);
}

TEST_F(TableFilterSheetTest, WithoutColumnsItShowsTheEmptyStateAndAppliesNothing)
{
    columns.clear();
    auto sheet = make();
    EXPECT_TRUE(sheet->rules().isEmpty());
    EXPECT_TRUE(sheet->emptyState()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->addRuleButton()->isEnabled());
    // Apply still works with nothing to choose from: the owner hears of it once, with an empty
    // list.
    sheet->applyButton()->click();
    ASSERT_EQ(calls.applied.size(), 1);
    EXPECT_TRUE(calls.applied.first().first.isEmpty());
}

TEST_F(TableFilterSheetTest, OnlyActiveRulesAreAppliedAndTheyKeepTheirText)
{
    // An active rule has a column and, if its operator needs a value, one that is not blank. So
    // the first falls out for its three spaces and the third for its missing column. isNull stays
    // without a value, the padded text keeps its two leading spaces, and gone stays although the
    // sheet has no such column.
    const QList<TableFilterRule> rules{
        ruleOf(QStringLiteral("age"), TableFilterOperator::equals, QStringLiteral("   ")),
        ruleOf(QStringLiteral("name"), TableFilterOperator::isNull, QString()),
        ruleOf(QString(), TableFilterOperator::equals, QStringLiteral("x")),
        ruleOf(QStringLiteral("name"), TableFilterOperator::contains, QStringLiteral("  padded")),
        ruleOf(QStringLiteral("gone"), TableFilterOperator::equals, QStringLiteral("old")),
    };
    auto sheet = make(rules, TableFilterJoinMode::or_);
    EXPECT_TRUE(sheet->ruleMatchingCard()->isVisibleTo(sheet.get()));
    sheet->applyButton()->click();
    ASSERT_EQ(calls.applied.size(), 1);
    EXPECT_EQ(calls.applied.first().first, (QList<TableFilterRule>{rules.at(1), rules.at(3), rules.at(4)}));
    EXPECT_EQ(calls.applied.first().second, TableFilterJoinMode::or_);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(TableFilterSheetTest, ColumnAndOperatorChangesKeepTheValue)
{
    // Rule 0 carries contains, which gives way to equals on the INTEGER column, while rule 1
    // already has equals and keeps it. The value 7 comes through the change.
    auto sheet = make({ruleOf(QStringLiteral("name"), TableFilterOperator::contains, QStringLiteral("7")),
                       ruleOf(QStringLiteral("name"), TableFilterOperator::equals, QStringLiteral("8"))});
    sheet->chooseColumn(0, QStringLiteral("age"));
    sheet->chooseColumn(1, QStringLiteral("age"));
    EXPECT_EQ(sheet->rules().at(0).operator_, TableFilterOperator::equals);
    EXPECT_EQ(sheet->rules().at(0).value, QStringLiteral("7"));
    EXPECT_EQ(sheet->rules().at(1).operator_, TableFilterOperator::equals);
    sheet->chooseColumn(1, QStringLiteral("active"));
    EXPECT_EQ(operatorTitles(cards(sheet.get()).at(1)),
              (QStringList{QStringLiteral("Equals"), QStringLiteral("Does Not Equal"), QStringLiteral("Is Null"),
                           QStringLiteral("Is Not Null")}));

    // Is Not Null takes no value, so the field goes away, but the rule keeps its 7 and shows it
    // again once equals is back.
    sheet->chooseOperator(0, TableFilterOperator::isNotNull);
    EXPECT_EQ(cards(sheet.get()).at(0)->findChild<QLineEdit *>(QStringLiteral("valueField")), nullptr);
    sheet->chooseOperator(0, TableFilterOperator::equals);
    auto *field = cards(sheet.get()).at(0)->findChild<QLineEdit *>(QStringLiteral("valueField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("7"));
}

TEST_F(TableFilterSheetTest, ColumnAndOperatorButtonsTellTheChosenValue)
{
    struct Case {
        const char *button;
        QString name;
        QString before;
        std::function<void(TableFilterSheet *)> choose;
        QString after;
    };
    const QList<Case> cases{
        {"columnMenu", QStringLiteral("Column"), QStringLiteral("name"),
         [](TableFilterSheet *sheet) { sheet->chooseColumn(0, QStringLiteral("age")); }, QStringLiteral("age")},
        {"operatorMenu", QStringLiteral("Operator"), QStringLiteral("Contains"),
         [](TableFilterSheet *sheet) { sheet->chooseOperator(0, TableFilterOperator::startsWith); },
         QStringLiteral("Starts With")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        auto sheet = make({ruleOf(QStringLiteral("name"), TableFilterOperator::contains, QString())});
        // Asks anew on each call, so the check after the choice does not depend on the first
        // button or its interface having outlived the change.
        const auto accessibleOf = [&sheet, &c] {
            return QAccessible::queryAccessibleInterface(
                cards(sheet.get()).at(0)->findChild<QToolButton *>(QString::fromLatin1(c.button)));
        };
        QAccessibleInterface *accessible = accessibleOf();
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        EXPECT_EQ(accessible->text(QAccessible::Value), c.before);
        c.choose(sheet.get());
        accessible = accessibleOf();
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        EXPECT_EQ(accessible->text(QAccessible::Value), c.after);
    }
}

TEST_F(TableFilterSheetTest, DateFieldsShowOnlyValuesThePickerReads)
{
    const QString now = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        const char *name;
        QString column;
        QString value;
        bool picker;
    };
    // The picker is expected for the plain forms 2024-01-05 and 2024-01-05 10:30:00. The T, the
    // fraction and the number would not come back from it as they were written, and an empty value
    // would turn into some date, so these get a text field that holds the value unchanged.
    const Case cases[] = {
        {"a date", QStringLiteral("born"), QStringLiteral("2024-01-05"), true},
        {"a date and time", QStringLiteral("seen"), QStringLiteral("2024-01-05 10:30:00"), true},
        {"a T between date and time", QStringLiteral("seen"), QStringLiteral("2024-01-05T10:30:00"), false},
        {"fractions of a second", QStringLiteral("seen"), QStringLiteral("2024-01-05 10:30:00.250"), false},
        {"a unix time", QStringLiteral("born"), QStringLiteral("1704412800"), false},
        {"no value yet", QStringLiteral("born"), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = make({ruleOf(c.column, TableFilterOperator::equals, c.value)});
        QWidget *card = cards(sheet.get()).value(0);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChild<QDateTimeEdit *>() != nullptr, c.picker);
        if (!c.picker) {
            auto *field = card->findChild<QLineEdit *>(QStringLiteral("valueField"));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), c.value);
            EXPECT_FALSE(field->isReadOnly());
        }
        // Showing the sheet wrote nothing.
        EXPECT_EQ(sheet->rules().first().value, c.value);
    }
    // Even a value the picker does not read is replaced by today's date on request, written as
    // yyyy-MM-dd for the DATE column.
    auto sheet = make({ruleOf(QStringLiteral("born"), TableFilterOperator::equals, QStringLiteral("1704412800"))});
    sheet->setValueToNow(0);
    EXPECT_EQ(sheet->rules().first().value, now);
}

TEST_F(TableFilterSheetTest, SavedFiltersLoadSaveUpdateAndDelete)
{
    auto empty = make();
    EXPECT_FALSE(empty->savedFiltersNote()->isVisibleTo(empty.get()));

    // The first name looks like markup and must appear letter for letter. One rule with or_ and
    // three with and_ cover the singular and plural wording and both match texts.
    const QList<SavedTableFilter> saved{
        savedOf(QStringLiteral("<b>adults</b> & co"), {ruleOf(QStringLiteral("age"), TableFilterOperator::greaterThan,
                                                               QStringLiteral("17"))},
                TableFilterJoinMode::or_),
        savedOf(QStringLiteral("three"), {ruleOf(QStringLiteral("name"), TableFilterOperator::isNull, QString()),
                                          ruleOf(QStringLiteral("age"), TableFilterOperator::isNull, QString()),
                                          ruleOf(QStringLiteral("born"), TableFilterOperator::isNull, QString())},
                TableFilterJoinMode::and_)};
    auto sheet = make({}, TableFilterJoinMode::and_, saved);
    const QString scope = QStringLiteral("Saved filters are scoped to this table only.");
    const QString loadedNote =
        QStringLiteral("Loaded filter selected. Edit the rules or name, then click Update to rename or replace it.");
    EXPECT_EQ(sheet->savedFiltersNote()->text(), scope);
    QStringList shown;
    // A label left to guess its format could take the b tags for bold and drop them, so each label
    // in the list has to be plain text.
    for (QLabel *label : sheet->savedFiltersHost()->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        shown.append(label->text());
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>adults</b> & co")));
    EXPECT_TRUE(shown.contains(QStringLiteral("1 rule \u00B7 Match Any")));
    EXPECT_TRUE(shown.contains(QStringLiteral("3 rules \u00B7 Match All")));
    EXPECT_TRUE(shown.contains(QStringLiteral("yesterday")));
    for (QPushButton *button : sheet->savedFiltersHost()->findChildren<QPushButton *>()) {
        if (button->accessibleName() == QStringLiteral("Delete <b>adults</b> & co")) {
            EXPECT_EQ(shownToolTip(button->toolTip()), QStringLiteral("Delete <b>adults</b> & co"));
        }
    }

    // Save New needs a name that is not blank and an active rule.
    sheet->saveNameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveNewButton()->isEnabled());
    EXPECT_FALSE(sheet->updateButton()->isEnabled());

    // Loading replaces name, rules and join mode together and enables Update. After Update the
    // filter stays selected, so it can be updated again.
    sheet->loadSavedFilter(saved.at(0).id);
    EXPECT_EQ(sheet->saveNameField()->text(), saved.at(0).name);
    EXPECT_EQ(sheet->rules(), saved.at(0).rules);
    EXPECT_EQ(sheet->joinMode(), TableFilterJoinMode::or_);
    EXPECT_EQ(sheet->savedFiltersNote()->text(), loadedNote);
    EXPECT_TRUE(sheet->updateButton()->isEnabled());
    sheet->updateButton()->click();
    EXPECT_EQ(calls.updated, QList<QUuid>{saved.at(0).id});
    EXPECT_EQ(sheet->selectedSavedFilterID(), saved.at(0).id);

    // Saving as new ends the link to the loaded filter: the selection goes, the note returns to
    // its first text and Update is disabled, so a later edit cannot replace the old filter by
    // mistake.
    sheet->saveNameField()->setText(QStringLiteral("grown-ups"));
    sheet->saveNewButton()->click();
    EXPECT_EQ(calls.saved, QStringList{QStringLiteral("grown-ups")});
    EXPECT_EQ(sheet->selectedSavedFilterID(), std::nullopt);
    EXPECT_EQ(sheet->savedFiltersNote()->text(), scope);
    EXPECT_FALSE(sheet->updateButton()->isEnabled());

    // Deleting a filter other than the loaded one leaves the selection alone; deleting the loaded
    // one also empties the name field.
    sheet->loadSavedFilter(saved.at(1).id);
    sheet->deleteSavedFilter(saved.at(0).id);
    EXPECT_EQ(sheet->selectedSavedFilterID(), saved.at(1).id);
    sheet->deleteSavedFilter(saved.at(1).id);
    EXPECT_EQ(sheet->selectedSavedFilterID(), std::nullopt);
    EXPECT_TRUE(sheet->saveNameField()->text().isEmpty());
    EXPECT_EQ(calls.deleted, (QList<QUuid>{saved.at(0).id, saved.at(1).id}));
    EXPECT_TRUE(calls.applied.isEmpty()) << "nothing is applied before Apply";
}

// Text a screen reader or voice control sets in the value or name field, with no keystroke,
// counts as typed text does: Save New needs both, and Apply hands the value on.
TEST_F(TableFilterSheetTest, ValueAndNameFieldsTakeTextSetThroughTheAccessibleInterface)
{
    struct Case {
        bool valueAccessibly; // else the name is set accessibly and the value typed
        AccessibleEntry entry;
    };
    const Case cases[] = {{true, AccessibleEntry::replaceText},
                          {true, AccessibleEntry::setValue},
                          {false, AccessibleEntry::replaceText},
                          {false, AccessibleEntry::setValue}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.valueAccessibly ? "value " : "name ") + entryName(c.entry));
        // Without this reset the second case would find two applied entries and fail the size
        // check.
        calls = {};
        auto sheet = make();
        auto *value = cards(sheet.get()).value(0)->findChild<QLineEdit *>(QStringLiteral("valueField"));
        ASSERT_NE(value, nullptr);
        QLineEdit *typed = c.valueAccessibly ? sheet->saveNameField() : value;
        QLineEdit *entered = c.valueAccessibly ? value : sheet->saveNameField();
        QTest::keyClicks(typed, QStringLiteral("ann"));
        // One of the two is still empty here: either the name, or the value, without which the
        // blank rule is not active.
        EXPECT_FALSE(sheet->saveNewButton()->isEnabled());

        enterAccessibly(entered, QStringLiteral("ann"), c.entry);
        EXPECT_TRUE(sheet->saveNewButton()->isEnabled());
        sheet->applyButton()->click();
        ASSERT_EQ(calls.applied.size(), 1);
        QStringList values;
        for (const TableFilterRule &rule : calls.applied.first().first)
            values.append(rule.value);
        EXPECT_EQ(values, QStringList{QStringLiteral("ann")});
    }
}

TEST_F(TableFilterSheetTest, ClearAppliesNoRulesWithMatchAll)
{
    // Two rules and or_ are set so that both resets can be seen: the list becomes empty and the
    // mode goes back to and_. Clear also closes the sheet, with no need for Apply.
    auto sheet = make({ruleOf(QStringLiteral("name"), TableFilterOperator::contains, QStringLiteral("a")),
                       ruleOf(QStringLiteral("age"), TableFilterOperator::equals, QStringLiteral("3"))},
                      TableFilterJoinMode::or_);
    sheet->clearButton()->click();
    ASSERT_EQ(calls.applied.size(), 1);
    EXPECT_TRUE(calls.applied.first().first.isEmpty());
    EXPECT_EQ(calls.applied.first().second, TableFilterJoinMode::and_);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(TableFilterSheetTest, RelativeDatesUseWords)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    struct Case {
        QDateTime then;
        QString text;
    };
    // Larger single steps get a word and others a count: one day is "yesterday", while 14 days are
    // "2 weeks ago". 400 days reach back into 2025, the year before, hence "last year". The
    // current time is passed in, so the clock plays no part.
    const Case cases[] = {
        {now.addSecs(-20), QStringLiteral("now")},
        {now.addSecs(-60 * 5), QStringLiteral("5 minutes ago")},
        {now.addSecs(-3600 * 2), QStringLiteral("2 hours ago")},
        {now.addDays(-1), QStringLiteral("yesterday")},
        {now.addDays(-3), QStringLiteral("3 days ago")},
        {now.addDays(-14), QStringLiteral("2 weeks ago")},
        {now.addDays(-400), QStringLiteral("last year")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TableFilterSheet::relativeDateText(c.then, now), c.text);
}

// The sheet as the Content mode presents it: its saved filters come from the view model and
// follow every change there.
class ContentFilterTest : public ContentViewTest {};

TEST_F(ContentFilterTest, SavedFiltersFollowTheStoreAndApplyReloadsTheFirstPage)
{
    open(QStringLiteral("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT);"
                        "INSERT INTO people VALUES (1, 'ann'), (2, 'bob'), (3, 'anna');"));
    select(table("people"));
    screen->showFilterSheet();
    TableFilterSheet *sheet = prompter.lastSheet<TableFilterSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->chooseColumn(0, QStringLiteral("name"));
    sheet->chooseOperator(0, TableFilterOperator::contains);
    sheet->setRuleValue(0, QStringLiteral("ann"));
    sheet->saveNameField()->setText(QStringLiteral("anns"));
    sheet->saveNewButton()->click();
    // Checked without waiting: as soon as the click returns, the view model holds the filter and
    // the open sheet already lists it.
    ASSERT_EQ(model->content().savedFilters(table("people")).size(), 1);
    EXPECT_EQ(sheet->savedFiltersHost()->findChildren<QFrame *>(QStringLiteral("savedFilterRow")).size(), 1);
    sheet->applyButton()->click();
    waitIdle();
    // Of the three names, ann and anna contain the text and bob does not.
    EXPECT_EQ(model->content().tableData()->rows.size(), 2);
    EXPECT_EQ(model->content().tableFilters().size(), 1);
    EXPECT_EQ(screen->filterChip()->text(), QStringLiteral("1 filter \u00B7 Match All"));
}

// Tab goes through the rules and the saved filters, stopping only where a screen reader has a
// name to announce: never at the area that scrolls them.
TEST_F(TableFilterSheetTest, TabStopsOnlyAtNamedControls)
{
    // The text rule, the date rule with its picker and one saved filter bring different kinds of
    // controls into the tab order.
    auto sheet = make({ruleOf(QStringLiteral("name"), TableFilterOperator::contains, QStringLiteral("a")),
                       ruleOf(QStringLiteral("born"), TableFilterOperator::equals, QStringLiteral("2024-01-02"))},
                      TableFilterJoinMode::and_,
                      {savedOf(QStringLiteral("Adults"), {ruleOf(QStringLiteral("age"), TableFilterOperator::greaterThan,
                                                                 QStringLiteral("17"))},
                               TableFilterJoinMode::and_)});
    QCoreApplication::processEvents();
    // An empty result means no stop lacks a name; compared as a std::string, a failure prints the
    // stops found.
    EXPECT_EQ(unnamedTabStops(sheet.get()).toStdString(), "");
}

// The remove button reads as its name alone: its tooltip's markup stays out of its description.
TEST_F(TableFilterSheetTest, TheRemoveButtonIsDescribedWithoutMarkup)
{
    auto sheet = make();
    QPushButton *found = nullptr;
    for (QPushButton *button : cards(sheet.get()).first()->findChildren<QPushButton *>()) {
        if (button->accessibleName() == QStringLiteral("Remove rule"))
            found = button;
    }
    ASSERT_NE(found, nullptr);
    // Qt takes the description from the tooltip when none is set, which would carry the tooltip's
    // markup along.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(found)->text(QAccessible::Description), QStringLiteral("Remove rule"));
    EXPECT_EQ(shownToolTip(found->toolTip()), QStringLiteral("Remove rule"));
}

// Each menu of a rule is named after its caption and checks the choice its face shows, so a
// screen reader hears which entry is current; choosing another moves the check.
TEST_F(TableFilterSheetTest, RuleMenusAreNamedAndCheckTheCurrentChoice)
{
    // age is the second column entry, so a check that merely sat on the first entry would be
    // noticed.
    auto sheet = make({ruleOf(QStringLiteral("age"), TableFilterOperator::greaterThan, QStringLiteral("3"))});
    // Gives the names of the checked entries as the accessible interface tells them. It returns a
    // list so that a missing check or a second one shows up, and it fetches the menu on each call
    // in case the choice has rebuilt it.
    const auto checkedEntries = [&](const char *menuName) {
        QStringList checked;
        QMenu *menu = cards(sheet.get()).first()->findChild<QToolButton *>(QString::fromLatin1(menuName))->menu();
        for (int i = 0; i < menu->actions().size(); ++i) {
            QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(menu)->child(i);
            if (entry && entry->state().checkable && entry->state().checked)
                checked.append(entry->text(QAccessible::Name));
        }
        return checked;
    };
    struct Case {
        const char *menu;
        const char *name;
    };
    for (const Case &c : {Case{"columnMenu", "Column"}, Case{"operatorMenu", "Operator"}}) {
        QMenu *menu = cards(sheet.get()).first()->findChild<QToolButton *>(QString::fromLatin1(c.menu))->menu();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(checkedEntries("columnMenu"), QStringList{QStringLiteral("age")});
    EXPECT_EQ(checkedEntries("operatorMenu"), QStringList{title(TableFilterOperator::greaterThan)});

    const QList<QAction *> columns =
        cards(sheet.get()).first()->findChild<QToolButton *>(QStringLiteral("columnMenu"))->menu()->actions();
    columns.at(0)->trigger(); // "name"
    // Anything the choice has queued runs first, so the menus are read in their new state.
    QCoreApplication::processEvents();
    EXPECT_EQ(checkedEntries("columnMenu"), QStringList{QStringLiteral("name")});
    // The column is TEXT now and the operator may have changed with it, so the check is compared
    // with the rule's own operator, not with a fixed one.
    EXPECT_EQ(checkedEntries("operatorMenu"), QStringList{title(sheet->rules().first().operator_)});
}

} // namespace
