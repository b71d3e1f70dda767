#include "views/query/QueryHistoryView.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/Prompter.h"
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

QLabel *plainLabel(const QString &text, QWidget *parent, int pixels, QFont::Weight weight, bool secondary)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

bool hasDatabase(const QueryHistoryEntry &entry)
{
    return entry.database && !entry.database->isEmpty();
}

} // namespace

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
    auto *listColumn = new QWidget(this);
    listColumn->setFixedWidth(340);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto *listHeader = new QHBoxLayout;
    listHeader->setContentsMargins(16, 12, 16, 12);
    auto *listTexts = new QVBoxLayout;
    listTexts->setSpacing(3);
    listTexts->addWidget(plainLabel(QStringLiteral("Query History"), listColumn, 13, QFont::Bold, false));
    m_count = plainLabel(QString(), listColumn, 11, QFont::Normal, true);
    listTexts->addWidget(m_count);
    listHeader->addLayout(listTexts, 1);
    m_clearAll = SheetParts::button(QStringLiteral("Clear All"), listColumn);
    m_done = SheetParts::button(QStringLiteral("Done"), listColumn);
    listHeader->addWidget(m_clearAll);
    listHeader->addWidget(m_done);
    listLayout->addLayout(listHeader);
    listLayout->addWidget(SheetParts::divider(listColumn));
    m_filter = new QLineEdit(listColumn);
    m_filter->setPlaceholderText(QStringLiteral("Filter query history"));
    m_filter->setAccessibleName(QStringLiteral("Filter query history"));
    m_filter->setClearButtonEnabled(true);
    auto *filterBox = new QVBoxLayout;
    filterBox->setContentsMargins(12, 12, 12, 12);
    filterBox->addWidget(m_filter);
    listLayout->addLayout(filterBox);
    m_listStack = new QStackedWidget(listColumn);
    m_list = new QListWidget(m_listStack);
    m_list->setAccessibleName(QStringLiteral("Query History"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_empty = plainLabel(QString(), m_listStack, 13, QFont::Normal, true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(m_empty);
    listLayout->addWidget(m_listStack, 1);
    root->addWidget(listColumn);

    auto *split = new QFrame(this);
    split->setFrameShape(QFrame::VLine);
    split->setFixedWidth(1);
    split->setForegroundRole(QPalette::Mid);
    root->addWidget(split);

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
    m_previewStack->addWidget(emptyPreview);
    m_previewStack->addWidget(entryPane);
    previewLayout->addWidget(m_previewStack, 1);
    root->addWidget(previewPane, 1);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_clearAll, &QPushButton::clicked, this, &QueryHistoryView::clearAll);
    connect(m_openHere, &QPushButton::clicked, this, [this] { openSelected(false); });
    connect(m_openNew, &QPushButton::clicked, this, [this] { openSelected(true); });
    connect(m_filter, &QLineEdit::textChanged, this, &QueryHistoryView::rebuildList);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_rebuilding)
            return;
        const auto selected = m_list->selectedItems();
        m_selectedID = selected.isEmpty() ? std::nullopt
                                          : std::optional<QUuid>(selected.first()->data(Qt::UserRole).toUuid());
        updatePreview();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QListWidgetItem *item = m_list->itemAt(at);
        if (!item)
            return;
        const QUuid id = item->data(Qt::UserRole).toUuid();
        std::optional<QueryHistoryEntry> entry;
        for (const QueryHistoryEntry &candidate : m_vm.queryHistory())
            if (candidate.id == id)
                entry = candidate;
        if (!entry)
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Open in Current Tab"), this, [this, entry] { emit openRequested(*entry, false); });
        menu.addAction(QStringLiteral("Open in New Tab"), this, [this, entry] { emit openRequested(*entry, true); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete"), this, [this, entry] { deleteEntry(*entry); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(&m_vm, &AppViewModel::queryHistoryChanged, this, &QueryHistoryView::historyChanged);

    m_knownCount = -1;
    historyChanged();
    m_filter->setFocus();
}

std::optional<QueryHistoryEntry> QueryHistoryView::selectedEntry() const
{
    const QList<QueryHistoryEntry> history = m_vm.queryHistory();
    if (m_selectedID) {
        for (const QueryHistoryEntry &entry : history)
            if (entry.id == *m_selectedID)
                return entry;
        return std::nullopt;
    }
    const QList<QueryHistoryEntry> shown = filteredEntries(history, m_filter->text());
    if (shown.isEmpty())
        return std::nullopt;
    return shown.first();
}

void QueryHistoryView::selectEntry(const std::optional<QUuid> &id)
{
    m_selectedID = id;
    rebuildList();
}

void QueryHistoryView::historyChanged()
{
    const QList<QueryHistoryEntry> history = m_vm.queryHistory();
    // A new count (and the first showing) selects the newest entry when nothing is selected.
    if (history.size() != m_knownCount) {
        m_knownCount = history.size();
        if (!m_selectedID && !history.isEmpty())
            m_selectedID = history.first().id;
    }
    m_count->setText(QStringLiteral("%1 recent").arg(history.size()));
    m_clearAll->setEnabled(!history.isEmpty());
    rebuildList();
}

void QueryHistoryView::rebuildList()
{
    const QList<QueryHistoryEntry> history = m_vm.queryHistory();
    const QList<QueryHistoryEntry> shown = filteredEntries(history, m_filter->text());
    const QDateTime now = QDateTime::currentDateTime();
    m_rebuilding = true;
    m_list->clear();
    for (const QueryHistoryEntry &entry : shown) {
        QString second = relativeDateText(entry.ranAt, now);
        if (hasDatabase(entry))
            second = *entry.database + QStringLiteral("  ·  ") + second;
        auto *item = new QListWidgetItem(rowText(entry.sql) + QLatin1Char('\n') + second, m_list);
        item->setData(Qt::UserRole, entry.id);
        item->setToolTip(entry.sql.toHtmlEscaped());
        if (m_selectedID && entry.id == *m_selectedID)
            item->setSelected(true);
    }
    m_rebuilding = false;
    m_empty->setText(history.isEmpty() ? QStringLiteral("No history yet") : QStringLiteral("No matching history"));
    m_listStack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list);
    updatePreview();
}

void QueryHistoryView::updatePreview()
{
    const auto entry = selectedEntry();
    m_openHere->setEnabled(entry.has_value());
    m_openNew->setEnabled(entry.has_value());
    m_previewTitle->setText(entry ? QStringLiteral("Query Preview") : QStringLiteral("Preview"));
    m_previewStack->setCurrentIndex(entry ? 1 : 0);
    if (!entry)
        return;
    m_previewDatabase->setVisible(hasDatabase(*entry));
    m_previewDatabase->setText(entry->database.value_or(QString()));
    m_previewDate->setText(relativeDateText(entry->ranAt, QDateTime::currentDateTime()));
    if (m_previewSQL->toPlainText() != entry->sql)
        m_previewSQL->setPlainText(entry->sql);
}

void QueryHistoryView::openSelected(bool inNewTab)
{
    if (const auto entry = selectedEntry())
        emit openRequested(*entry, inNewTab);
}

void QueryHistoryView::deleteEntry(const QueryHistoryEntry &entry)
{
    Prompter::Question question;
    question.title = QStringLiteral("Delete history entry?");
    question.message = QStringLiteral("This cannot be undone.");
    question.buttons = {{QStringLiteral("Delete"), Prompter::Button::Role::destructive},
                        {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
    if (Prompter::current().ask(this, question) != QStringLiteral("Delete"))
        return;
    const bool wasSelected = m_selectedID && *m_selectedID == entry.id;
    if (wasSelected)
        m_selectedID.reset();
    m_vm.deleteHistoryEntry(entry.id);
    if (wasSelected) {
        const QList<QueryHistoryEntry> history = m_vm.queryHistory();
        m_selectedID = history.isEmpty() ? std::nullopt : std::optional<QUuid>(history.first().id);
        rebuildList();
    }
}

void QueryHistoryView::clearAll()
{
    m_selectedID.reset();
    m_vm.clearQueryHistory();
    rebuildList();
}
