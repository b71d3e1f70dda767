/*
 * Shows the query history as a filtered list beside a preview and reports the chosen entry by
 * signal, leaving loading to the receiver. The selection is kept as an ID rather than a row, so it
 * survives the list being cleared and refilled. Model changes enter through historyChanged, filter
 * edits through rebuildList, and clicks through the selection handler; all of them end in
 * updatePreview. Each step reads the history from the view model again instead of keeping a copy.
 */
#include "views/query/QueryHistoryView.h"

#include "views/common/MenuTitle.h"
#include "views/common/PlainTexts.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/SheetParts.h"
#include "views/query/RelativeDateText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// An absent and an empty database name count as the same, so neither the row nor the preview shows
// a blank name.
bool hasDatabase(const QueryHistoryEntry &entry)
{
    return entry.database && !entry.database->isEmpty();
}

} // namespace

// For example, the filter " Shop " becomes "Shop" and keeps both "select * from shop_orders" and
// any entry run on database "SHOP". An entry without a database can match by its SQL alone.
QList<QueryHistoryEntry> QueryHistoryView::filteredEntries(const QList<QueryHistoryEntry> &history,
                                                           const QString &filter)
{
    const QString needle = filter.trimmed();
    if (needle.isEmpty())
        return history;
    QList<QueryHistoryEntry> kept;
    for (const QueryHistoryEntry &entry : history) {
        if (entry.sql.contains(needle, Qt::CaseInsensitive)
            || (entry.database && entry.database->contains(needle, Qt::CaseInsensitive)))
            kept.append(entry);
    }
    return kept;
}

// Each line feed or tab becomes one space and inner runs are not collapsed, so "SELECT *\n\tFROM
// t" gives "SELECT *  FROM t" with two spaces. No line feed may remain, because rebuildList uses
// one to split the row's two lines.
QString QueryHistoryView::rowText(const QString &sql)
{
    QString text = sql;
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("Empty query") : text;
}

QueryHistoryView::QueryHistoryView(AppViewModel &vm, QWidget *parent) : QuerySheet(parent), m_vm(vm)
{
    setWindowTitle(QStringLiteral("Query History"));
    setFixedSize(940, 560);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The list column.
    const ListPane pane = listPane(this, 340, QStringLiteral("Query History"), QStringLiteral("Filter query history"));
    m_count = pane.count;
    m_filter = pane.filter;
    m_listStack = pane.stack;
    m_empty = pane.empty;
    m_clearAll = SheetParts::button(QStringLiteral("Clear All"), pane.pane);
    m_done = SheetParts::button(QStringLiteral("Done"), pane.pane);
    pane.headerButtons->addWidget(m_clearAll);
    pane.headerButtons->addWidget(m_done);
    m_list = new QListWidget(m_listStack);
    m_list->setAccessibleName(QStringLiteral("Query History"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWordWrap(false); // two lines per entry, each cut at the edge
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setSpacing(3);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The stack already holds the empty-state label from listPane; rebuildList switches between
    // the two by widget, not by index.
    m_listStack->addWidget(m_list);
    root->addWidget(pane.pane);
    root->addWidget(verticalDivider(this));

    // The preview pane.
    auto *previewPane = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewPane);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    auto *previewHeader = new QHBoxLayout;
    previewHeader->setContentsMargins(16, 12, 16, 12);
    auto *previewTexts = new QVBoxLayout;
    previewTexts->setSpacing(3);
    m_previewTitle = plainLabel(QString(), previewPane, 13, QFont::Bold, false);
    previewTexts->addWidget(m_previewTitle);
    previewTexts->addWidget(SheetParts::caption(
        QStringLiteral("Open a recent query into the current tab or a new one."), previewPane));
    previewHeader->addLayout(previewTexts, 1);
    m_openHere = SheetParts::button(QStringLiteral("Open Here"), previewPane);
    m_openNew = SheetParts::button(QStringLiteral("Open in New Tab"), previewPane);
    previewHeader->addWidget(m_openHere);
    previewHeader->addWidget(m_openNew);
    previewLayout->addLayout(previewHeader);
    previewLayout->addWidget(SheetParts::divider(previewPane));
    m_previewStack = new QStackedWidget(previewPane);
    auto *emptyPreview = plainLabel(QStringLiteral("Select a history entry"), m_previewStack, 13, QFont::Normal, true);
    emptyPreview->setAlignment(Qt::AlignCenter);
    auto *entryPane = new QWidget(m_previewStack);
    auto *entryLayout = new QVBoxLayout(entryPane);
    entryLayout->setContentsMargins(20, 20, 20, 20);
    entryLayout->setSpacing(14);
    auto *metadata = new QHBoxLayout;
    metadata->setSpacing(10);
    m_previewDatabase = plainLabel(QString(), entryPane, 11, QFont::Medium, false);
    m_previewDatabase->setForegroundRole(QPalette::Highlight);
    m_previewDatabase->setContentsMargins(8, 5, 8, 5);
    m_previewDate = plainLabel(QString(), entryPane, 11, QFont::Normal, true);
    metadata->addWidget(m_previewDatabase);
    metadata->addWidget(m_previewDate);
    metadata->addStretch();
    entryLayout->addLayout(metadata);
    m_previewSQL = textBox(QString(), entryPane);
    m_previewSQL->setAccessibleName(QStringLiteral("Query Preview"));
    entryLayout->addWidget(m_previewSQL, 1);
    // The order of these two pages matters: updatePreview picks page 0 for no entry and page 1 for
    // an entry.
    m_previewStack->addWidget(emptyPreview);
    m_previewStack->addWidget(entryPane);
    previewLayout->addWidget(m_previewStack, 1);
    root->addWidget(previewPane, 1);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_clearAll, &QPushButton::clicked, this, &QueryHistoryView::clearAll);
    connect(m_openHere, &QPushButton::clicked, this, [this] { openSelected(false); });
    connect(m_openNew, &QPushButton::clicked, this, [this] { openSelected(true); });
    // Filtering leaves m_selectedID alone, so a selected entry stays in the preview even when the
    // filter hides its row.
    connect(m_filter, &QLineEdit::textChanged, this, &QueryHistoryView::rebuildList);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Changes made by rebuildList itself must not be read as the user's choice.
        if (m_rebuilding)
            return;
        const auto selected = m_list->selectedItems();
        // With no row selected the ID is cleared, and the preview falls back to the first entry
        // the filter shows.
        m_selectedID = selected.isEmpty() ? std::nullopt
                                          : std::optional<QUuid>(selected.first()->data(Qt::UserRole).toUuid());
        updatePreview();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position is in viewport coordinates, which is why the menu position below is mapped
        // from the viewport too. Blank space below the rows has no item and gets no menu.
        QListWidgetItem *item = m_list->itemAt(at);
        if (!item)
            return;
        const QUuid id = item->data(Qt::UserRole).toUuid();
        // The row may name an entry the model no longer has. The actions capture a copy of the one
        // found, so a history change while the menu is open leaves them a valid entry.
        const auto entry = itemWithID(m_vm.query().queryHistory(), id);
        if (!entry)
            return;
        QMenu menu(this);
        MenuTitle::set(&menu, QStringLiteral("History Entry"));
        menu.addAction(QStringLiteral("Open in Current Tab"), this, [this, entry] { emit openRequested(*entry, false); });
        menu.addAction(QStringLiteral("Open in New Tab"), this, [this, entry] { emit openRequested(*entry, true); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete"), this, [this, entry] { deleteEntry(*entry); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(&m_vm.query(), &QueryModel::queryHistoryChanged, this, &QueryHistoryView::historyChanged);

    // No list has size -1, so the first historyChanged call counts as a change and selects the
    // first entry. It also fills the count, the list and the preview, so it must come after all
    // widgets exist.
    m_knownCount = -1;
    historyChanged();
    m_filter->setFocus();
}

// Both lookups use one copy of the history. An ID that is set but no longer in the history gives
// nullopt, not the first entry, so code that removes the selected entry must also move the
// selection.
std::optional<QueryHistoryEntry> QueryHistoryView::selectedEntry() const
{
    const QList<QueryHistoryEntry> history = m_vm.query().queryHistory();
    return shownItem(history, filteredEntries(history, m_filter->text()), m_selectedID);
}

void QueryHistoryView::selectEntry(const std::optional<QUuid> &id)
{
    m_selectedID = id;
    rebuildList();
}

// The selection is settled before rebuildList, which marks the selected row and refreshes the
// preview from it.
void QueryHistoryView::historyChanged()
{
    const QList<QueryHistoryEntry> history = m_vm.query().queryHistory();
    selectFirstOnNewCount(history, m_knownCount, m_selectedID);
    m_count->setText(QStringLiteral("%1 recent").arg(history.size()));
    m_clearAll->setEnabled(!history.isEmpty());
    rebuildList();
}

void QueryHistoryView::rebuildList()
{
    const QList<QueryHistoryEntry> history = m_vm.query().queryHistory();
    const QList<QueryHistoryEntry> shown = filteredEntries(history, m_filter->text());
    // One time for the whole pass, so that all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // Clearing the list and selecting a row both can emit itemSelectionChanged. Without this flag
    // the clear would wipe m_selectedID before the loop could restore the selection.
    m_rebuilding = true;
    m_list->clear();
    for (const QueryHistoryEntry &entry : shown) {
        QString second = relativeDateText(entry.ranAt, now);
        if (hasDatabase(entry))
            second = *entry.database + QStringLiteral("  ·  ") + second;
        // Giving the list as parent also appends the item. The ID stored under UserRole is how the
        // click and menu handlers get from a row back to its entry.
        auto *item = new QListWidgetItem(rowText(entry.sql) + QLatin1Char('\n') + second, m_list);
        item->setData(Qt::UserRole, entry.id);
        item->setToolTip(PlainTexts::toolTip(entry.sql));
        if (m_selectedID && entry.id == *m_selectedID)
            item->setSelected(true);
    }
    m_rebuilding = false;
    m_empty->setText(history.isEmpty() ? QStringLiteral("No history yet") : QStringLiteral("No matching history"));
    // The two pointer types have no common type in a conditional expression, so one is cast to the
    // base class.
    m_listStack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list);
    // Needed here because the selection handler, which would otherwise refresh the preview, was
    // muted during the rebuild.
    updatePreview();
}

void QueryHistoryView::updatePreview()
{
    const auto entry = selectedEntry();
    m_openHere->setEnabled(entry.has_value());
    m_openNew->setEnabled(entry.has_value());
    m_previewTitle->setText(entry ? QStringLiteral("Query Preview") : QStringLiteral("Preview"));
    m_previewStack->setCurrentIndex(entry ? 1 : 0);
    // The entry page is hidden by now, so its old texts can stay as they are.
    if (!entry)
        return;
    m_previewDatabase->setVisible(hasDatabase(*entry));
    m_previewDatabase->setText(entry->database.value_or(QString()));
    m_previewDate->setText(relativeDateText(entry->ranAt, QDateTime::currentDateTime()));
    // Setting the text again would drop the reader's scroll position and text selection, so a
    // refresh for the same SQL leaves the box alone.
    if (m_previewSQL->toPlainText() != entry->sql)
        m_previewSQL->setPlainText(entry->sql);
}

// Takes the entry from selectedEntry, so the buttons open exactly what the preview shows, even if
// no row is marked.
void QueryHistoryView::openSelected(bool inNewTab)
{
    if (const auto entry = selectedEntry())
        emit openRequested(*entry, inNewTab);
}

void QueryHistoryView::deleteEntry(const QueryHistoryEntry &entry)
{
    if (!confirmDeletion(this, QStringLiteral("Delete history entry?")))
        return;
    // Read after the question is answered and before the deletion, so it reflects the selection at
    // that time. An empty selection equals no ID.
    const bool wasSelected = m_selectedID == entry.id;
    m_vm.query().deleteHistoryEntry(entry.id);
    // historyChanged never replaces a set ID, so the selection has to be moved here. With A, B, C
    // and B deleted while selected, A becomes selected, even if the filter hides it; an empty
    // history clears the selection.
    if (wasSelected)
        selectEntry(firstID(m_vm.query().queryHistory()));
}

void QueryHistoryView::clearAll()
{
    // Reset before the model is cleared, so handlers of its change signal do not look for an entry
    // that is gone.
    m_selectedID.reset();
    m_vm.query().clearQueryHistory();
    rebuildList();
}
