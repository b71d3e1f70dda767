/*
 * Shows the saved queries as a filtered, grouped list beside a detail pane, with actions to open,
 * edit, replace and delete them. The view model owns the queries: the sheet keeps the selected id
 * and reads the list again when it needs a query. Model changes enter through queriesChanged(),
 * filter edits through rebuildTree(), and both end in updateDetail(), which refreshes the
 * right-hand pane. While the tree is being rebuilt, m_rebuilding mutes its selection signal so
 * that the remembered id survives.
 */
#include "views/query/SavedQueriesSheet.h"

#include "views/common/MenuTitle.h"
#include "views/common/PlainTexts.h"
#include "sql/Orderings.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/query/SaveQuerySheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Serves both as the heading for queries without a group and as the key that sorts that section
// last. A query whose group is literally "Ungrouped" lands in the same section.
const QString ungrouped = QStringLiteral("Ungrouped");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// Keeps the queries whose name, group, SQL or database contains the trimmed filter, ignoring case,
// in their incoming order. The filter " rev " finds "Weekly revenue"; a blank filter returns the
// list unchanged.
QList<SavedQuery> SavedQueriesSheet::filteredQueries(const QList<SavedQuery> &queries, const QString &filter)
{
    const QString needle = filter.trimmed();
    if (needle.isEmpty())
        return queries;
    QList<SavedQuery> kept;
    for (const SavedQuery &query : queries) {
        if (query.name.contains(needle, Qt::CaseInsensitive) || query.group.contains(needle, Qt::CaseInsensitive)
            || query.sql.contains(needle, Qt::CaseInsensitive)
            || (query.database && query.database->contains(needle, Qt::CaseInsensitive)))
            kept.append(query);
    }
    return kept;
}

// Collects queries under their group title, then sorts the sections and the queries within each.
// Sections come from the queries passed in, so a group whose queries are all filtered out has no
// heading.
QList<SavedQueriesSheet::Group> SavedQueriesSheet::groupedQueries(const QList<SavedQuery> &filtered)
{
    QList<Group> groups;
    for (const SavedQuery &query : filtered) {
        const QString title = query.group.isEmpty() ? ungrouped : query.group;
        auto found = std::find_if(groups.begin(), groups.end(), [&title](const Group &g) { return g.title == title; });
        if (found == groups.end())
            groups.append(Group{title, {query}});
        else
            found->queries.append(query);
    }
    // The first test makes "Ungrouped" never sort before anything, itself included, which keeps
    // the comparison a valid strict order. Ungrouped, Reporting, Audit becomes Audit, Reporting,
    // Ungrouped.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        return a.title != ungrouped && (b.title == ungrouped || Orderings::nameOrder(a.title, b.title));
    });
    for (Group &group : groups) {
        // Names that compare equal put the most recently updated query first. If the times are
        // equal too, the stable sort keeps the incoming order.
        std::stable_sort(group.queries.begin(), group.queries.end(), [](const SavedQuery &a, const SavedQuery &b) {
            const int order = Orderings::localizedCaseInsensitiveCompare(a.name, b.name);
            return order < 0 || (order == 0 && a.updatedAt > b.updatedAt);
        });
    }
    return groups;
}

// Lays out both panes, connects the actions and loads the list last, since queriesChanged()
// touches widgets from both panes.
SavedQueriesSheet::SavedQueriesSheet(AppViewModel &vm, const QString &currentSQL, QWidget *parent)
    : QuerySheet(parent), m_vm(vm), m_currentSQL(currentSQL)
{
    setWindowTitle(QStringLiteral("Saved Queries"));
    setFixedSize(940, 580);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The list pane.
    const ListPane pane = listPane(this, 320, QStringLiteral("Saved Queries"), QStringLiteral("Filter saved queries"));
    m_count = pane.count;
    m_filter = pane.filter;
    m_listStack = pane.stack;
    m_empty = pane.empty;
    m_empty->setText(QStringLiteral("No saved queries yet"));
    m_add = SheetParts::button(QStringLiteral("+"), pane.pane);
    m_add->setFixedSize(28, 28);
    m_add->setFlat(true);
    m_add->setToolTip(QStringLiteral("Save current query"));
    m_add->setAccessibleName(QStringLiteral("Save current query"));
    m_done = SheetParts::button(QStringLiteral("Done"), pane.pane);
    pane.headerButtons->addWidget(m_add);
    pane.headerButtons->addWidget(m_done);
    m_tree = new QTreeWidget(m_listStack);
    m_tree->setAccessibleName(QStringLiteral("Saved Queries"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFrameShape(QFrame::NoFrame);
    // Without this policy the tree does not emit customContextMenuRequested, which the row menu
    // below depends on.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Joins m_empty as another page of the stack; rebuildTree() switches between the two.
    m_listStack->addWidget(m_tree);
    root->addWidget(pane.pane);
    root->addWidget(verticalDivider(this));

    // The detail pane.
    auto *detailPane = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(24, 24, 24, 24);
    top->setSpacing(16);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_detailTitle = plainLabel(QString(), detailPane, 17, QFont::DemiBold, false);
    m_detailTitle->setWordWrap(true);
    titleRow->addWidget(m_detailTitle, 1, Qt::AlignTop);
    m_delete = SheetParts::button(QStringLiteral("Delete"), detailPane);
    titleRow->addWidget(m_delete, 0, Qt::AlignTop);
    top->addLayout(titleRow);
    m_detailFacts = plainLabel(QString(), detailPane, 11, QFont::Medium, true);
    top->addWidget(m_detailFacts);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_open = SheetParts::button(QStringLiteral("Open"), detailPane);
    m_openNew = SheetParts::button(QStringLiteral("Open in New Tab"), detailPane);
    m_replace = SheetParts::button(QStringLiteral("Replace From Editor"), detailPane);
    m_edit = SheetParts::button(QStringLiteral("Edit"), detailPane);
    for (QPushButton *button : {m_open, m_openNew, m_replace, m_edit})
        actions->addWidget(button);
    actions->addStretch();
    top->addLayout(actions);
    detailLayout->addLayout(top);
    detailLayout->addWidget(SheetParts::divider(detailPane));

    m_detailStack = new QStackedWidget(detailPane);
    auto *emptyState = new QWidget(m_detailStack);
    auto *emptyLayout = new QVBoxLayout(emptyState);
    emptyLayout->addStretch();
    auto *emptyTitle = plainLabel(QStringLiteral("Select a saved query"), emptyState, 13, QFont::Bold, false);
    auto *emptyNote = plainLabel(QStringLiteral("Save frequently used SQL and reopen it whenever you need it."),
                                 emptyState, 12, QFont::Normal, true);
    for (QLabel *label : {emptyTitle, emptyNote}) {
        label->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(label);
    }
    emptyLayout->addStretch();
    auto *boxes = new QWidget(m_detailStack);
    auto *boxLayout = new QVBoxLayout(boxes);
    boxLayout->setContentsMargins(24, 24, 24, 24);
    boxLayout->setSpacing(18);
    auto *sqlCaption = SheetParts::caption(QStringLiteral("SQL"), boxes, true);
    m_detailSQL = textBox(QString(), boxes);
    m_detailSQL->setAccessibleName(QStringLiteral("SQL"));
    sqlCaption->setBuddy(m_detailSQL);
    boxLayout->addWidget(sqlCaption);
    boxLayout->addWidget(m_detailSQL, 2);
    m_currentBox = new QWidget(boxes);
    auto *currentLayout = new QVBoxLayout(m_currentBox);
    currentLayout->setContentsMargins(0, 0, 0, 0);
    auto *currentCaption = SheetParts::caption(QStringLiteral("Current Editor"), m_currentBox, true);
    m_detailCurrent = textBox(m_currentSQL, m_currentBox);
    m_detailCurrent->setAccessibleName(QStringLiteral("Current Editor"));
    m_detailCurrent->setForegroundRole(QPalette::PlaceholderText);
    currentCaption->setBuddy(m_detailCurrent);
    currentLayout->addWidget(currentCaption);
    currentLayout->addWidget(m_detailCurrent);
    // Decided once from the SQL the sheet was opened with; with nothing in the editor there is
    // nothing to compare against.
    m_currentBox->setVisible(!isBlank(m_currentSQL));
    boxLayout->addWidget(m_currentBox, 1);
    // updateDetail() picks these pages by index, so the order matters: 0 is the empty state, 1 the
    // SQL boxes.
    m_detailStack->addWidget(emptyState);
    m_detailStack->addWidget(boxes);
    detailLayout->addWidget(m_detailStack, 1);
    root->addWidget(detailPane, 1);

    // Wraps an action so that it looks up the selected query at the moment of the click and does
    // nothing if there is none. The action works on a copy, which stays valid even if it changes
    // or deletes the saved entry.
    const auto onSelected = [this](auto action) {
        return [this, action] {
            if (const auto query = selectedQuery())
                action(*query);
        };
    };
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_add, &QPushButton::clicked, this, [this] { presentSaveSheet(std::nullopt); });
    connect(m_open, &QPushButton::clicked, this, onSelected([this](const SavedQuery &q) { openQuery(q, false); }));
    connect(m_openNew, &QPushButton::clicked, this, onSelected([this](const SavedQuery &q) { openQuery(q, true); }));
    connect(m_replace, &QPushButton::clicked, this, onSelected([this](const SavedQuery &q) { replaceFromEditor(q); }));
    connect(m_edit, &QPushButton::clicked, this, onSelected([this](const SavedQuery &q) { presentSaveSheet(q); }));
    connect(m_delete, &QPushButton::clicked, this, onSelected([this](const SavedQuery &q) { deleteQuery(q); }));
    connect(m_filter, &QLineEdit::textChanged, this, &SavedQueriesSheet::rebuildTree);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Clearing and refilling the tree changes the selection too. Reacting to that would wipe
        // m_selectedID before rebuildTree() could use it to reselect the row.
        if (m_rebuilding)
            return;
        const auto selected = m_tree->selectedItems();
        // Only query rows carry an id in UserRole; an empty selection gives an invalid QVariant
        // and so clears the selected id.
        const QVariant id = selected.isEmpty() ? QVariant() : selected.first()->data(0, Qt::UserRole);
        m_selectedID = id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt;
        updateDetail();
    });
    // Acts on the row under the pointer, which need not be the selected one. Empty space and
    // section headings have no id and open no menu.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *item = m_tree->itemAt(at);
        const QVariant id = item ? item->data(0, Qt::UserRole) : QVariant();
        if (!id.isValid())
            return;
        // The row holds just the id, so the query is fetched from the model's current list, and no
        // menu opens if it is no longer there. The actions capture their own copy of it.
        const auto query = itemWithID(m_vm.query().savedQueries(), id.toUuid());
        if (!query)
            return;
        QMenu menu(this);
        MenuTitle::set(&menu, query->name);
        menu.addAction(QStringLiteral("Open"), this, [this, query] { openQuery(*query, false); });
        menu.addAction(QStringLiteral("Open in New Tab"), this, [this, query] { openQuery(*query, true); });
        menu.addAction(QStringLiteral("Replace From Editor"), this, [this, query] { replaceFromEditor(*query); })
            ->setEnabled(!isBlank(m_currentSQL));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Edit"), this, [this, query] { presentSaveSheet(*query); });
        menu.addAction(QStringLiteral("Delete"), this, [this, query] { deleteQuery(*query); });
        // exec() returns once the menu has closed, so the menu can live on the stack. The position
        // is in viewport coordinates, as itemAt() also expects.
        menu.exec(m_tree->viewport()->mapToGlobal(at));
    });
    connect(&m_vm.query(), &QueryModel::savedQueriesChanged, this, &SavedQueriesSheet::queriesChanged);

    // No list has -1 entries, so the first queriesChanged() cannot take the count as unchanged,
    // not even for an empty list. It has to be set before that call.
    m_knownCount = -1;
    queriesChanged();
    m_filter->setFocus();
}

// Worked out afresh on each call from the model's list, the current filter and the selected id, so
// the detail pane and the buttons agree on which query is meant.
std::optional<SavedQuery> SavedQueriesSheet::selectedQuery() const
{
    const QList<SavedQuery> queries = m_vm.query().savedQueries();
    return shownItem(queries, filteredQueries(queries, m_filter->text()), m_selectedID);
}

// Rebuilding the tree highlights the matching row and refreshes the detail pane in one go. An id
// hidden by the filter is still remembered, though no row is highlighted for it.
void SavedQueriesSheet::selectQuery(const std::optional<QUuid> &id)
{
    m_selectedID = id;
    rebuildTree();
}

void SavedQueriesSheet::queriesChanged()
{
    const QList<SavedQuery> queries = m_vm.query().savedQueries();
    // The selection is settled before rebuildTree() runs, because that reads m_selectedID to
    // choose the highlighted row.
    selectFirstOnNewCount(queries, m_knownCount, m_selectedID);
    // Counts all saved queries, not just those that pass the filter.
    m_count->setText(QStringLiteral("%1 saved").arg(queries.size()));
    rebuildTree();
}

// Discards all rows and creates them again from the model and the filter text, then restores the
// selection by id, since the old items are gone.
void SavedQueriesSheet::rebuildTree()
{
    const QList<Group> groups = groupedQueries(filteredQueries(m_vm.query().savedQueries(), m_filter->text()));
    m_rebuilding = true;
    m_tree->clear();
    for (const Group &group : groups) {
        auto *section = new QTreeWidgetItem(m_tree, {group.title});
        // Enabled but not selectable, so clicking a heading cannot make it the selected row.
        section->setFlags(Qt::ItemIsEnabled);
        QFont font = section->font(0);
        font.setBold(true);
        section->setFont(0, font);
        for (const SavedQuery &query : group.queries) {
            // Line breaks become spaces so the SQL takes a single line under the name. "SELECT 1",
            // a line break and "FROM t", tied to a.sqlite, reads "a.sqlite  SELECT 1 FROM t"; the
            // tooltip is built from the unflattened SQL.
            QString second = QString(query.sql).replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (query.database)
                second = *query.database + QStringLiteral("  ") + second;
            auto *row = new QTreeWidgetItem(section, {query.name + QLatin1Char('\n') + second});
            // The id is the row's link back to its query. Names would not do, as two queries may
            // share one.
            row->setData(0, Qt::UserRole, query.id);
            row->setToolTip(0, PlainTexts::toolTip(query.sql));
            // Selection works only on an item already in a tree; the row is, because its section
            // was created in m_tree.
            if (m_selectedID && query.id == *m_selectedID)
                row->setSelected(true);
        }
    }
    // Sections start collapsed and the tree draws no arrows for top-level items, so they are
    // opened here, after their rows exist.
    m_tree->expandAll();
    m_rebuilding = false;
    // The cast gives both branches of the conditional a common pointer type.
    m_listStack->setCurrentWidget(groups.isEmpty() ? static_cast<QWidget *>(m_empty) : m_tree);
    // Called directly because the selection signal was muted during the rebuild, and the filter
    // may have changed which query is shown.
    updateDetail();
}

// Fills the right-hand pane for the shown query, or puts it into its empty state with the action
// buttons hidden.
void SavedQueriesSheet::updateDetail()
{
    const auto query = selectedQuery();
    m_detailTitle->setText(query ? query->name : QStringLiteral("Choose a Saved Query"));
    m_delete->setVisible(query.has_value());
    for (QPushButton *button : {m_open, m_openNew, m_replace, m_edit})
        button->setVisible(query.has_value());
    // Depends on the editor's SQL rather than the selection: a blank editor has nothing to put
    // into a saved query.
    m_replace->setEnabled(!isBlank(m_currentSQL));
    m_detailStack->setCurrentIndex(query ? 1 : 0);
    if (!query) {
        m_detailFacts->setText(
            QStringLiteral("Saved queries can be reopened into the current tab or a new query tab."));
        // The SQL box keeps its earlier text here, out of sight because the stack shows the empty
        // page.
        return;
    }
    // Database and group are left out when the query has none, so the separator appears only
    // between facts that exist. The update time is always there.
    QStringList facts;
    if (query->database)
        facts.append(*query->database);
    if (!query->group.isEmpty())
        facts.append(query->group);
    facts.append(QStringLiteral("Updated ") + QLocale().toString(query->updatedAt, QLocale::ShortFormat));
    m_detailFacts->setText(facts.join(QStringLiteral("  ·  ")));
    // setPlainText() resets the cursor, text selection and scroll position. Typing in the filter
    // brings control here repeatedly, so unchanged SQL is left alone.
    if (m_detailSQL->toPlainText() != query->sql)
        m_detailSQL->setPlainText(query->sql);
}

// Only announces the request; the work of opening belongs to whoever is connected to the signal.
void SavedQueriesSheet::openQuery(const SavedQuery &query, bool inNewTab)
{
    emit openRequested(query, inNewTab);
}

void SavedQueriesSheet::replaceFromEditor(const SavedQuery &query)
{
    if (isBlank(m_currentSQL))
        return;
    // Besides the SQL, this passes the database selected now, not the one the query was tied to.
    // Name and group are not part of the call.
    m_vm.query().replaceSavedQuerySQL(query.id, m_currentSQL, m_vm.selectedDatabase());
}

// With a query this edits it, starting from its own SQL; without one it offers the editor's SQL as
// a new saved query. The sheet saves through the view model itself, so no result is read back
// here.
void SavedQueriesSheet::presentSaveSheet(const std::optional<SavedQuery> &query)
{
    auto *sheet = new SaveQuerySheet(m_vm, query ? query->sql : m_currentSQL, query, this);
    // A new sheet is created for each request, so it must free itself on closing rather than pile
    // up under this parent.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    Prompter::current().presentSheet(sheet);
}

void SavedQueriesSheet::deleteQuery(const SavedQuery &query)
{
    if (!confirmDeletion(this, QStringLiteral("Delete saved query?")))
        return;
    // Noted before the deletion, because a savedQueriesChanged signal sent during it would run
    // queriesChanged(), which can change m_selectedID. With nothing selected the comparison is
    // false.
    const bool wasSelected = m_selectedID == query.id;
    m_vm.query().deleteSavedQuery(query.id);
    // The selected id now names a deleted query, so it is replaced. The new one is taken from the
    // model's list, whose first entry need not be the top row of the sorted tree.
    if (wasSelected)
        selectQuery(firstID(m_vm.query().savedQueries()));
}
