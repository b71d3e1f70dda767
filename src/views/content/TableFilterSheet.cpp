/*
 * Edits the filter rules of one table and hands them to the owner through callbacks. The working
 * state is m_rules and m_joinMode; adding, removing or changing a rule's column or operator
 * updates m_rules and then rebuilds the rule cards from it, because their controls refer to rules
 * by index. Typing a value only stores the text and refreshes the buttons. Saved filters are a
 * copy of the owner's list, replaced through setSavedFilters(), and loading one overwrites the
 * working state. Saving, updating and applying pass on just the rules that activeRules() finds
 * complete.
 */
#include "views/content/TableFilterSheet.h"

#include "views/common/AccessibleValue.h"
#include "views/common/Icons.h"
#include "views/common/MenuTitle.h"
#include "views/common/PlainTexts.h"
#include "views/common/SheetParts.h"
#include "views/common/TableColumnKind.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    // The background role is painted only when the widget fills its own background.
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    return frame;
}

// A menu button whose face shows the current choice.
QToolButton *menuFace(const QString &face, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // Before the face is set: setting it may fix the button's accessible kind for good.
    AccessibleValue::titleButton(button, accessibleName);
    button->setText(PlainTexts::buttonText(face));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *menu = new QMenu(button);
    MenuTitle::set(menu, accessibleName);
    // The current choice is checked, so a screen reader hears which entry the face shows.
    auto *choices = new QActionGroup(menu);
    choices->setExclusive(true);
    button->setMenu(menu);
    return button;
}

// One entry of a menu face's menu, checked when it is the current choice.
void offerChoice(QToolButton *face, QAction *action, bool current)
{
    action->setCheckable(true);
    action->setChecked(current);
    // Relies on the group menuFace() puts inside the menu; a button made in another way has none,
    // and the lookup would give null.
    face->menu()->findChild<QActionGroup *>()->addAction(action);
}

QPushButton *trashButton(const QString &accessibleName, QWidget *parent)
{
    auto *button = SheetParts::button(QString(), parent);
    button->setIcon(themeIcon(QStringLiteral("trash")));
    button->setFixedSize(28, 28);
    button->setMinimumWidth(28);
    button->setFlat(true);
    button->setAccessibleName(accessibleName);
    // The name may be a saved filter's: shown as the text it is.
    PlainTexts::setToolTip(button, accessibleName);
    return button;
}

// The first column of each name, in order.
QList<ColumnInfo> firstOfEachName(const QList<ColumnInfo> &columns)
{
    QList<ColumnInfo> unique;
    QSet<QString> seen;
    for (const ColumnInfo &column : columns) {
        // Names are compared exactly, case included: "id", "name", "id" gives "id", "name", while
        // "ID" would be kept beside "id".
        if (seen.contains(column.field))
            continue;
        seen.insert(column.field);
        unique.append(column);
    }
    return unique;
}

// Counts the stored rules and names the join mode even for a single rule, as in "1 rule · Match
// All".
QString rulesSummary(const SavedTableFilter &filter)
{
    const qsizetype count = filter.rules.size();
    return QString::number(count) + (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"))
           + QStringLiteral(" \u00B7 ")
           + (filter.joinMode == TableFilterJoinMode::or_ ? QStringLiteral("Match Any") : QStringLiteral("Match All"));
}

} // namespace

// Builds the fixed widgets first and fills in the rules and saved filters last, since the rebuild
// methods touch the cards, the note and the buttons made along the way. Columns that share a name
// are reduced to the first one, so a name stands for one type throughout the sheet.
TableFilterSheet::TableFilterSheet(const SidebarItem &table, const QList<ColumnInfo> &columns,
                                   const QList<TableFilterRule> &initialFilters, TableFilterJoinMode initialJoinMode,
                                   const QList<SavedTableFilter> &savedFilters, Callbacks callbacks, QWidget *parent)
    : QDialog(parent), m_table(table), m_columns(firstOfEachName(columns)), m_savedFilters(savedFilters),
      m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("tableFilterSheet"));
    setWindowTitle(QStringLiteral("Filter Rows"));
    setFixedSize(560, 420);

    SheetParts::Layout parts = SheetParts::layout(
        this, QStringLiteral("Filter Rows"),
        QStringLiteral("Build column-specific filters for ") + table.database + QLatin1Char('.') + table.name
            + QLatin1Char('.'),
        QStringLiteral("Apply"));
    m_cancel = parts.header.cancel;
    m_apply = parts.header.confirm;
    m_clear = SheetParts::button(QStringLiteral("Clear"), parts.header.bar);
    // The cast needs the header bar to have a horizontal layout; looking up the position of Cancel
    // puts Clear right before it.
    auto *headerRow = static_cast<QHBoxLayout *>(parts.header.bar->layout());
    headerRow->insertWidget(headerRow->indexOf(m_cancel), m_clear);
    connect(m_clear, &QPushButton::clicked, this, &TableFilterSheet::clearFilters);
    connect(m_apply, &QPushButton::clicked, this, &TableFilterSheet::applyFilters);

    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area and grow in height as cards are added.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab moves between the fields inside; the area that scrolls them is no stop of its own,
    // which a screen reader would announce with no name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setSpacing(12);
    buildSavedFiltersCard(stack);
    buildMatchingCard(stack);

    // Shares its place with the rules host below: rebuildRuleCards() shows one of the two and
    // hides the other.
    m_emptyState = new QWidget(content);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 28, 0, 28);
    empty->setSpacing(10);
    auto *emptyTitle = PlainTexts::label(QStringLiteral("No filters yet"), m_emptyState);
    QFont headline = emptyTitle->font();
    headline.setBold(true);
    emptyTitle->setFont(headline);
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyText = PlainTexts::label(QStringLiteral("Add one or more rules to narrow the table results."), m_emptyState);
    emptyText->setForegroundRole(QPalette::PlaceholderText);
    emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    empty->addWidget(emptyText);
    stack->addWidget(m_emptyState);

    m_rulesHost = new QWidget(content);
    auto *rulesColumn = new QVBoxLayout(m_rulesHost);
    rulesColumn->setContentsMargins(0, 0, 0, 0);
    rulesColumn->setSpacing(12);
    stack->addWidget(m_rulesHost);
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    stack->addStretch(1);
    scroll->setWidget(content);
    parts.column->addWidget(scroll, 1);

    parts.column->addWidget(SheetParts::divider(this));
    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    m_addRule = SheetParts::button(QStringLiteral("Add Rule"), bottom);
    m_addRule->setIcon(QIcon(QStringLiteral(":/icons/plus.svg")));
    connect(m_addRule, &QPushButton::clicked, this, &TableFilterSheet::addRule);
    bottomRow->addWidget(m_addRule);
    bottomRow->addStretch(1);
    parts.column->addWidget(bottom);

    // The state each showing starts from: the applied rules, or one blank rule to begin with.
    m_rules = initialFilters;
    m_joinMode = initialJoinMode;
    // addRule() rebuilds the cards itself, so the other branch has to do it. With neither rules
    // nor columns, no blank rule can be made and the empty state shows.
    if (m_rules.isEmpty() && !uniqueColumns().isEmpty()) {
        addRule();
    } else {
        rebuildRuleCards();
    }
    rebuildSavedFilterRows();
}

// Makes the parts that stay for the life of the sheet. The rows inside m_savedHost come and go
// with rebuildSavedFilterRows(), which expects the vertical layout set here.
void TableFilterSheet::buildSavedFiltersCard(QVBoxLayout *column)
{
    QFrame *frame = card(column->parentWidget());
    auto *stack = new QVBoxLayout(frame);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    stack->addWidget(SheetParts::caption(QStringLiteral("Saved Filters"), frame, true));
    m_noSavedFilters = PlainTexts::label(QStringLiteral("No saved filters for this table yet."), frame);
    m_noSavedFilters->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(m_noSavedFilters);
    m_savedHost = new QWidget(frame);
    auto *rows = new QVBoxLayout(m_savedHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    stack->addWidget(m_savedHost);

    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(10);
    m_saveNameField = new QLineEdit(frame);
    m_saveNameField->setPlaceholderText(QStringLiteral("Filter name"));
    m_saveNameField->setAccessibleName(QStringLiteral("Filter name"));
    // Also fires when the name is set from code, as on loading or deleting a saved filter, so Save
    // New and Update follow the field in those cases too.
    connect(m_saveNameField, &QLineEdit::textChanged, this, &TableFilterSheet::refreshButtons);
    saveRow->addWidget(m_saveNameField, 1);
    m_saveNew = SheetParts::button(QStringLiteral("Save New"), frame);
    connect(m_saveNew, &QPushButton::clicked, this, &TableFilterSheet::saveNewFilter);
    saveRow->addWidget(m_saveNew);
    m_update = SheetParts::button(QStringLiteral("Update"), frame);
    connect(m_update, &QPushButton::clicked, this, &TableFilterSheet::updateLoadedFilter);
    saveRow->addWidget(m_update);
    stack->addLayout(saveRow);

    m_note = SheetParts::caption(QString(), frame);
    m_note->setWordWrap(true);
    stack->addWidget(m_note);
    column->addWidget(frame);
}

// Lets the user choose whether all rules must match or any one of them. The frame is kept in
// m_matchingCard because rebuildRuleCards() hides it while there are fewer than two rules.
void TableFilterSheet::buildMatchingCard(QVBoxLayout *column)
{
    QFrame *frame = card(column->parentWidget());
    m_matchingCard = frame;
    auto *stack = new QVBoxLayout(frame);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(5);
    stack->addWidget(SheetParts::caption(QStringLiteral("Rule Matching"), frame, true));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_joinButtons = new QButtonGroup(frame);
    m_joinButtons->setExclusive(true);
    const QList<std::pair<TableFilterJoinMode, QString>> modes{{TableFilterJoinMode::and_, QStringLiteral("Match All")},
                                                                {TableFilterJoinMode::or_, QStringLiteral("Match Any")}};
    for (const auto &[mode, title] : modes) {
        auto *button = new QToolButton(frame);
        button->setText(title);
        button->setCheckable(true);
        button->setAccessibleName(title);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The enum value serves as the button id: setJoinMode() finds the button by it, and the
        // click handler below turns it back into a mode.
        m_joinButtons->addButton(button, int(mode));
        segments->addWidget(button);
    }
    // Only a click emits idClicked, so the setChecked() in setJoinMode() does not come back here.
    connect(m_joinButtons, &QButtonGroup::idClicked, this,
            [this](int id) { setJoinMode(TableFilterJoinMode(id)); });
    stack->addLayout(segments);
    column->addWidget(frame);
}

// ---- Derived values ----

QList<ColumnInfo> TableFilterSheet::uniqueColumns() const
{
    return m_columns;
}

// Finds a column by its exact name. A rule may name a column that is not in the list, for example
// one from a saved filter, so callers must handle an empty result.
std::optional<ColumnInfo> TableFilterSheet::column(const QString &name) const
{
    for (const ColumnInfo &column : m_columns) {
        if (column.field == name)
            return column;
    }
    return std::nullopt;
}

// An unknown column gives an empty type, which the operator list and the value editor then work
// from.
QString TableFilterSheet::columnType(const TableFilterRule &rule) const
{
    const std::optional<ColumnInfo> found = column(rule.column);
    return found ? found->type : QString();
}

// Picks the rules that are complete enough to use, in their order: the column must be named, and
// there must be a value unless the operator tests for null. With name contains "ann", age equals
// "" and email is null, the first and third are returned. Trimming is only for the test; a value
// keeps its outer spaces.
QList<TableFilterRule> TableFilterSheet::activeRules() const
{
    QList<TableFilterRule> active;
    for (const TableFilterRule &rule : m_rules) {
        if (rule.column.trimmed().isEmpty())
            continue;
        // A null test needs no value. One typed earlier may still be in the rule, since
        // chooseOperator() leaves it there.
        const bool noValue =
            rule.operator_ == TableFilterOperator::isNull || rule.operator_ == TableFilterOperator::isNotNull;
        if (noValue || !rule.value.trimmed().isEmpty())
            active.append(rule);
    }
    return active;
}

// A name of spaces alone does not count, and neither do rules that are all incomplete. The name
// itself is passed on untrimmed.
bool TableFilterSheet::canSaveFilter() const { return !saveName().trimmed().isEmpty() && !activeRules().isEmpty(); }

// Looks the selected id up again on each call, because the list may have been replaced since it
// was chosen. An id that is no longer listed counts as nothing selected, which turns Update off.
std::optional<SavedTableFilter> TableFilterSheet::selectedSavedFilter() const
{
    if (!m_selectedSavedFilterID)
        return std::nullopt;
    for (const SavedTableFilter &filter : m_savedFilters) {
        if (filter.id == *m_selectedSavedFilterID)
            return filter;
    }
    return std::nullopt;
}

QString TableFilterSheet::saveName() const { return m_saveNameField->text(); }

// ---- Actions ----

void TableFilterSheet::addRule()
{
    const QList<ColumnInfo> columns = uniqueColumns();
    if (columns.isEmpty())
        return;
    TableFilterRule rule;
    // removeRule() finds the rule by this id, so each new rule needs its own.
    rule.id = QUuid::createUuid();
    rule.column = columns.first().field;
    const QList<TableFilterOperator> offered = operatorsForColumnType(columns.first().type);
    // Starts with the first operator the column's type offers, or contains if it offers none, so
    // the menu face always has something to show.
    rule.operator_ = offered.isEmpty() ? TableFilterOperator::contains : offered.first();
    m_rules.append(rule);
    rebuildRuleCards();
}

// Points a rule at another column. The value stays, and so does the operator if the new column's
// type offers it; otherwise the first one offered takes its place. The rebuild is needed because
// the operator menu, the value editor and the type line all depend on the column.
void TableFilterSheet::chooseColumn(int ruleIndex, const QString &field)
{
    if (ruleIndex < 0 || ruleIndex >= m_rules.size())
        return;
    TableFilterRule &rule = m_rules[ruleIndex];
    rule.column = field;
    const QList<TableFilterOperator> offered = operatorsForColumnType(columnType(rule));
    // If the new type offers no operators at all, the old one stays.
    if (!offered.contains(rule.operator_) && !offered.isEmpty())
        rule.operator_ = offered.first();
    rebuildRuleCards();
}

// The card is rebuilt not only for the menu face: the value editor is left out for null tests and
// comes back for other operators, still holding the old value.
void TableFilterSheet::chooseOperator(int ruleIndex, TableFilterOperator op)
{
    if (ruleIndex < 0 || ruleIndex >= m_rules.size())
        return;
    m_rules[ruleIndex].operator_ = op;
    rebuildRuleCards();
}

void TableFilterSheet::setRuleValue(int ruleIndex, const QString &value)
{
    if (ruleIndex < 0 || ruleIndex >= m_rules.size())
        return;
    m_rules[ruleIndex].value = value;
    // No rebuild here, since that would replace the very field being typed in and lose its focus
    // and cursor. The buttons do need a refresh, because the first character can make a rule
    // complete and the last one deleted can undo that.
    refreshButtons();
}

void TableFilterSheet::removeRule(int ruleIndex)
{
    if (ruleIndex < 0 || ruleIndex >= m_rules.size())
        return;
    // A copy, because removeIf() moves and destroys list elements while the id is still being
    // compared.
    const QUuid id = m_rules.at(ruleIndex).id;
    m_rules.removeIf([&id](const TableFilterRule &rule) { return rule.id == id; });
    // Later rules move down by one: after removing index 1 of three, the old index 2 is 1. The
    // remaining cards must be made anew to hold the right index.
    rebuildRuleCards();
}

// Stores the mode and checks the matching button. It serves both a click and rebuildRuleCards(),
// which calls it with the current mode to bring the buttons in line.
void TableFilterSheet::setJoinMode(TableFilterJoinMode mode)
{
    m_joinMode = mode;
    if (QAbstractButton *button = m_joinButtons->button(int(mode)))
        button->setChecked(true);
}

// Replaces the rules being edited, the join mode and the name with those of the saved filter;
// edits not saved are gone. An id that is not in the list changes nothing.
void TableFilterSheet::loadSavedFilter(const QUuid &id)
{
    for (const SavedTableFilter &filter : std::as_const(m_savedFilters)) {
        if (filter.id != id)
            continue;
        // Must be set before the saved rows are rebuilt, since they mark the loaded filter and
        // choose the note from it.
        m_selectedSavedFilterID = filter.id;
        m_saveNameField->setText(filter.name);
        m_rules = filter.rules;
        m_joinMode = filter.joinMode;
        rebuildRuleCards();
        rebuildSavedFilterRows();
        return;
    }
}

// Hands the name and the complete rules to the owner as a new filter. The list shown here does not
// change by itself; it takes the new entry when setSavedFilters() is called.
void TableFilterSheet::saveNewFilter()
{
    if (!canSaveFilter())
        return;
    if (m_callbacks.onSaveFilter)
        m_callbacks.onSaveFilter(saveName(), activeRules(), m_joinMode);
    // The new filter is not selected, and one loaded before is let go, so Update turns off. The
    // name and the rules stay as they are.
    m_selectedSavedFilterID.reset();
    rebuildSavedFilterRows();
}

// Passes the loaded filter's id along with the current name and rules, so one step can both rename
// and replace it. The selection stays, and further edits can be sent to the same filter.
void TableFilterSheet::updateLoadedFilter()
{
    const std::optional<SavedTableFilter> loaded = selectedSavedFilter();
    if (!loaded || !canSaveFilter())
        return;
    if (m_callbacks.onUpdateSavedFilter)
        m_callbacks.onUpdateSavedFilter(loaded->id, saveName(), activeRules(), m_joinMode);
}

void TableFilterSheet::deleteSavedFilter(const QUuid &id)
{
    if (m_callbacks.onDeleteSavedFilter)
        m_callbacks.onDeleteSavedFilter(id);
    // False when nothing is selected. Deleting another filter leaves the selection and the name
    // alone, and in either case the rules on the cards stay.
    if (m_selectedSavedFilterID == id) {
        m_selectedSavedFilterID.reset();
        m_saveNameField->clear();
    }
    rebuildSavedFilterRows();
}

void TableFilterSheet::applyFilters()
{
    // The owner gets the rules before the dialog closes. Incomplete rules are dropped without a
    // message; if none is complete, the list is empty, just as Clear sends it.
    if (m_callbacks.onApply)
        m_callbacks.onApply(activeRules(), m_joinMode);
    accept();
}

// Applies an empty rule list at once and closes with the accepted result, so unlike Cancel it
// changes the table's filter.
void TableFilterSheet::clearFilters()
{
    m_rules.clear();
    m_joinMode = TableFilterJoinMode::and_;
    if (m_callbacks.onApply)
        m_callbacks.onApply({}, TableFilterJoinMode::and_);
    accept();
}

// Replaces the whole list and redraws its rows without touching the rules being edited. The
// selected id is kept: if the filter is still listed its row stays marked, if not the sheet acts
// as if none were loaded.
void TableFilterSheet::setSavedFilters(const QList<SavedTableFilter> &savedFilters)
{
    m_savedFilters = savedFilters;
    rebuildSavedFilterRows();
}

// ---- Building ----

void TableFilterSheet::rebuildSavedFilterRows()
{
    auto *rows = static_cast<QVBoxLayout *>(m_savedHost->layout());
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A null id when no listed filter is loaded.
    const QUuid loaded = selectedSavedFilter() ? *m_selectedSavedFilterID : QUuid();
    for (const SavedTableFilter &filter : std::as_const(m_savedFilters)) {
        auto *row = new QFrame(m_savedHost);
        row->setObjectName(QStringLiteral("savedFilterRow"));
        row->setFrameShape(QFrame::StyledPanel);
        row->setAutoFillBackground(true);
        // The loaded filter's row has a different background, and the property below carries the
        // same state.
        row->setBackgroundRole(loaded == filter.id ? QPalette::AlternateBase : QPalette::Window);
        row->setProperty("loaded", loaded == filter.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *name = PlainTexts::label(filter.name, row);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        texts->addWidget(name);
        texts->addWidget(SheetParts::caption(rulesSummary(filter), row));
        line->addLayout(texts, 1);
        // Worked out once, when the row is built; the text does not move on while the sheet stays
        // open.
        line->addWidget(SheetParts::caption(relativeDateText(filter.updatedAt, QDateTime::currentDateTime()), row));
        auto *load = SheetParts::button(QStringLiteral("Load"), row);
        load->setAccessibleName(QStringLiteral("Load ") + filter.name);
        // The handlers outlive this loop, so they hold a copy of the id and not a reference to the
        // filter.
        const QUuid id = filter.id;
        connect(load, &QPushButton::clicked, this, [this, id] { loadSavedFilter(id); });
        line->addWidget(load);
        auto *remove = trashButton(QStringLiteral("Delete ") + filter.name, row);
        connect(remove, &QPushButton::clicked, this, [this, id] { deleteSavedFilter(id); });
        line->addWidget(remove);
        rows->addWidget(row);
        // A child made after its parent is already on screen starts hidden, so it is shown
        // explicitly.
        row->show();
    }
    m_noSavedFilters->setVisible(m_savedFilters.isEmpty());
    m_savedHost->setVisible(!m_savedFilters.isEmpty());
    m_note->setVisible(!m_savedFilters.isEmpty());
    m_note->setText(!loaded.isNull() ? QStringLiteral("Loaded filter selected. Edit the rules or name, then click Update to rename "
                                            "or replace it.")
                           : QStringLiteral("Saved filters are scoped to this table only."));
    refreshButtons();
}

// Makes all rule cards anew from m_rules. It has to run after each change to the number, order,
// column or operator of the rules, because the handlers on a card keep the index it was built
// with.
void TableFilterSheet::rebuildRuleCards()
{
    auto *cards = static_cast<QVBoxLayout *>(m_rulesHost->layout());
    while (QLayoutItem *item = cards->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The rebuild often starts from a control on one of these cards, such as its menu or
            // its remove button, which must live until its signal has been handled. Deletion
            // therefore waits for the event loop, and hiding keeps the old card from showing in
            // the meantime.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int index = 0; index < m_rules.size(); ++index) {
        QWidget *card = ruleCard(index);
        cards->addWidget(card);
        card->show();
    }
    m_emptyState->setVisible(m_rules.isEmpty());
    m_rulesHost->setVisible(!m_rules.isEmpty());
    // How rules combine matters only from the second one on. While hidden, the mode is still kept
    // and still passed on when saving or applying.
    m_matchingCard->setVisible(m_rules.size() >= 2);
    // The mode may have been changed directly, as when a saved filter is loaded, so the buttons
    // are brought in line here.
    setJoinMode(m_joinMode);
    refreshButtons();
}

// Builds the card for one rule: column and operator menus, a remove button, a value editor unless
// the operator tests for null, and a type line. It only reads the rule; changes go through the
// choose, set and remove methods, which check the index again.
QWidget *TableFilterSheet::ruleCard(int index)
{
    const TableFilterRule rule = m_rules.at(index);
    QFrame *frame = card(m_rulesHost);
    frame->setObjectName(QStringLiteral("ruleCard"));
    auto *stack = new QVBoxLayout(frame);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    auto *captions = new QHBoxLayout;
    captions->setSpacing(10);
    captions->addWidget(SheetParts::caption(QStringLiteral("Column"), frame), 1);
    captions->addWidget(SheetParts::caption(QStringLiteral("Operator"), frame), 1);
    // As wide as the remove button in the row below, so the two captions stand over their menus.
    captions->addSpacing(28);
    stack->addLayout(captions);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    // The face shows the rule's column even if the table does not list it; then no menu entry is
    // checked.
    QToolButton *columnMenu = menuFace(rule.column, QStringLiteral("Column"), frame);
    columnMenu->setObjectName(QStringLiteral("columnMenu"));
    for (const ColumnInfo &column : uniqueColumns()) {
        const QString field = column.field;
        QAction *action = columnMenu->menu()->addAction(PlainTexts::buttonText(field));
        offerChoice(columnMenu, action, field == rule.column);
        connect(action, &QAction::triggered, this, [this, index, field] { chooseColumn(index, field); });
    }
    controls->addWidget(columnMenu, 1);
    QToolButton *operatorMenu = menuFace(title(rule.operator_), QStringLiteral("Operator"), frame);
    operatorMenu->setObjectName(QStringLiteral("operatorMenu"));
    // Only operators that suit the column's type are offered. A stored operator outside that set
    // still shows on the face, with no entry checked.
    for (TableFilterOperator op : operatorsForColumnType(columnType(rule))) {
        QAction *action = operatorMenu->menu()->addAction(PlainTexts::buttonText(title(op)));
        offerChoice(operatorMenu, action, op == rule.operator_);
        connect(action, &QAction::triggered, this, [this, index, op] { chooseOperator(index, op); });
    }
    controls->addWidget(operatorMenu, 1);
    auto *remove = trashButton(QStringLiteral("Remove rule"), frame);
    connect(remove, &QPushButton::clicked, this, [this, index] { removeRule(index); });
    controls->addWidget(remove);
    stack->addLayout(controls);

    if (rule.operator_ != TableFilterOperator::isNull && rule.operator_ != TableFilterOperator::isNotNull) {
        auto *valueStack = new QVBoxLayout;
        valueStack->setSpacing(5);
        QLabel *caption = SheetParts::caption(QStringLiteral("Value"), frame);
        valueStack->addWidget(caption);
        QWidget *editor = valueEditor(index);
        // valueEditor() returns a widget without a parent; the card takes ownership of it here.
        editor->setParent(frame);
        // A date row is only a container, so the caption is tied to the picker or field inside it;
        // a plain field is used directly.
        caption->setBuddy(editor->focusProxy() ? editor->focusProxy() : editor);
        valueStack->addWidget(editor);
        stack->addLayout(valueStack);
    }
    // A column that is not in the list has no known type, so the line is left out.
    if (const std::optional<ColumnInfo> column = this->column(rule.column)) {
        QLabel *type = SheetParts::caption(QStringLiteral("Type: ") + column->type.toUpper(), frame);
        type->setObjectName(QStringLiteral("typeLine"));
        stack->addWidget(type);
    }
    return frame;
}

// Returns a plain text field for ordinary columns, or a row with a picker or field and a Now
// button for date and time columns. The row passes focus to its input, which ruleCard() uses for
// the caption. The result has no parent yet, so the caller has to give it one.
QWidget *TableFilterSheet::valueEditor(int index)
{
    const TableFilterRule &rule = m_rules.at(index);
    const QString type = columnType(rule);
    const TableColumnKind::Kind kind = TableColumnKind::kind(type);
    auto *field = new QLineEdit(rule.value);
    field->setObjectName(QStringLiteral("valueField"));
    field->setPlaceholderText(QStringLiteral("Enter value"));
    field->setAccessibleName(QStringLiteral("Value"));
    // Typed or set from outside (a screen reader, voice control): the rule takes the text either way.
    connect(field, &QLineEdit::textChanged, this, [this, index](const QString &text) { setRuleValue(index, text); });
    // Not a date or time column: the text field alone is the editor.
    if (kind == TableColumnKind::Kind::none)
        return field;

    // A date column gets a picker only for text the picker reads; any other text (blank, a "T",
    // fractions, a unix time) stays as it is in an editable field, never replaced by a made-up
    // moment.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    const std::optional<QDateTime> moment = TableColumnKind::parseDate(rule.value, type);
    if (moment) {
        QDateTimeEdit *picker = kind == TableColumnKind::Kind::date   ? new QDateEdit(row)
                                : kind == TableColumnKind::Kind::time ? static_cast<QDateTimeEdit *>(new QTimeEdit(row))
                                                                      : new QDateTimeEdit(row);
        picker->setObjectName(QStringLiteral("valuePicker"));
        picker->setAccessibleName(QStringLiteral("Value"));
        // A time alone has no day to pick, so it gets no calendar.
        picker->setCalendarPopup(kind != TableColumnKind::Kind::time);
        if (kind == TableColumnKind::Kind::dateTime)
            picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        picker->setDateTime(*moment);
        // Connected only after the moment is set, so merely showing the card does not rewrite the
        // rule's text in the picker's format.
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, index, type](const QDateTime &picked) {
            setRuleValue(index, TableColumnKind::formatDate(picked, type));
        });
        // The text field has no parent at this point, so nothing else would free it once the
        // picker takes its place.
        delete field;
        line->addWidget(picker, 1);
        row->setFocusProxy(picker);
    } else {
        field->setParent(row);
        line->addWidget(field, 1);
        row->setFocusProxy(field);
    }
    auto *now = SheetParts::button(QStringLiteral("Now"), row);
    connect(now, &QPushButton::clicked, this, [this, index] { setValueToNow(index); });
    line->addWidget(now);
    return row;
}

void TableFilterSheet::setValueToNow(int ruleIndex)
{
    if (ruleIndex < 0 || ruleIndex >= m_rules.size())
        return;
    // Formatted for the column's own type, as the picker's changes are, so both ways of setting a
    // moment store the same form of text.
    m_rules[ruleIndex].value = TableColumnKind::formatDate(QDateTime::currentDateTime(), columnType(m_rules.at(ruleIndex)));
    // The editor was built for the old text. A rebuild shows the new value and lets a text field
    // give way to a picker when the text can be read as a date.
    rebuildRuleCards();
}

// Decides which buttons can be used from the current state, so it has to run after a change to the
// rules, the name, the selection or the saved list. Clear needs just one rule, even an incomplete
// one, while the save buttons need a name and a complete rule.
void TableFilterSheet::refreshButtons()
{
    m_clear->setEnabled(!m_rules.isEmpty());
    m_addRule->setEnabled(!uniqueColumns().isEmpty());
    const bool canSave = canSaveFilter();
    m_saveNew->setEnabled(canSave);
    // Update also needs a loaded filter that is still in the list.
    m_update->setEnabled(canSave && selectedSavedFilter().has_value());
}

void TableFilterSheet::keyPressEvent(QKeyEvent *event)
{
    // Return in a field applies nothing; Escape cancels as the "Cancel" button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Passed on to QDialog, the key would press the default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Puts the distance between two moments into words. Under an hour it counts elapsed minutes; after
// that calendar days decide, so 23:00 seen at 01:30 the next night is "yesterday" although only
// two and a half hours have passed. Units are cut off, not rounded: 119 seconds is "1 minute ago".
// The caller passes the current time, so a given pair of moments has a fixed answer.
QString TableFilterSheet::relativeDateText(const QDateTime &then, const QDateTime &now)
{
    const qint64 seconds = then.secsTo(now);
    // One unit has its own wording, such as "yesterday"; larger counts get a plural, as in "3 days
    // ago". The checks before each call keep the count at one or more.
    const auto phrase = [](qint64 count, const QString &unit, const QString &last) {
        if (count == 1)
            return last;
        return QString::number(count) + QLatin1Char(' ') + unit + QStringLiteral("s ago");
    };
    // The moment lies ahead, for example when clocks differ. Minutes are counted first, then hours
    // within the same date, then calendar days.
    if (seconds < 0) {
        const qint64 ahead = -seconds;
        if (ahead < 60)
            return QStringLiteral("now");
        if (ahead < 3600)
            return QStringLiteral("in ") + QString::number(ahead / 60) + (ahead / 60 == 1 ? QStringLiteral(" minute")
                                                                                            : QStringLiteral(" minutes"));
        const qint64 days = now.date().daysTo(then.date());
        if (days < 1)
            return QStringLiteral("in ") + QString::number(ahead / 3600)
                   + (ahead / 3600 == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours"));
        // Days ahead are not grouped further: 45 days is "in 45 days".
        return days == 1 ? QStringLiteral("tomorrow") : QStringLiteral("in ") + QString::number(days) + QStringLiteral(" days");
    }
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return phrase(seconds / 60, QStringLiteral("minute"), QStringLiteral("1 minute ago"));
    // From one hour on, the date decides: five hours back on the same date is "5 hours ago", but
    // across midnight it is "yesterday".
    const qint64 days = then.date().daysTo(now.date());
    if (days < 1)
        return phrase(seconds / 3600, QStringLiteral("hour"), QStringLiteral("1 hour ago"));
    if (days < 7)
        return phrase(days, QStringLiteral("day"), QStringLiteral("yesterday"));
    // 7 to 13 days is "last week", and 29 days is 29 / 7 = 4, "4 weeks ago".
    if (days < 30)
        return phrase(days / 7, QStringLiteral("week"), QStringLiteral("last week"));
    // A month counts as 30 days: 59 days is still "last month", and 364 days gives "12 months
    // ago".
    if (days < 365)
        return phrase(days / 30, QStringLiteral("month"), QStringLiteral("last month"));
    // A year counts as 365 days, so 365 to 729 days is "last year" and 730 is "2 years ago".
    return phrase(days / 365, QStringLiteral("year"), QStringLiteral("last year"));
}
