/*
 * Lists a table's indexes and leads to adding or deleting one, while the changes themselves are
 * done by two actions from the caller. setIndexes fills m_indexes and the list model in the same
 * order, so a row number finds its index in either. Adding goes through a child AddIndexSheet
 * whose action returns here to createFromSheet; deleting goes from the trash button or the Delete
 * key through confirmDrop to drop. updateState locks the list while either kind of change runs.
 */
#include "views/structure/IndexManagerSheet.h"

#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/structure/TrashRowDelegate.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
const QString primaryTitle = QStringLiteral("PRIMARY");

// The primary index is shown under a fixed title in place of its own name, in the list as well as
// in the question.
QString titleOf(const IndexInfo &index) { return index.isPrimary ? primaryTitle : index.name; }
} // namespace

IndexManagerSheet::IndexManagerSheet(const QString &tableName, const QStringList &columns,
                                     const QList<IndexInfo> &indexes, AddIndexSheet::CreateAction onCreate,
                                     DropAction onDrop, QWidget *parent)
    : StructureSheet(parent), m_columns(columns), m_onCreate(std::move(onCreate)), m_onDrop(std::move(onDrop))
{
    QVBoxLayout *column = buildFrame(QStringLiteral("Indexes"), tableName);
    m_addIndex = addHeaderButton(QStringLiteral("Add Index"));
    m_done = addHeaderButton(QStringLiteral("Done"));
    connect(m_addIndex, &QPushButton::clicked, this, &IndexManagerSheet::showAddIndex);
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);

    addBanner(column, false);

    auto *bodyWidget = new QWidget(this);
    m_body = new QStackedLayout(bodyWidget);
    m_empty = new QLabel(QStringLiteral("No indexes defined"), bodyWidget);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_model = new QStandardItemModel(this);
    m_list = new QListView(bodyWidget);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Indexes"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_delegate = new TrashRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &TrashRowDelegate::trashClicked, this, [this](const QModelIndex &index) {
        // The row is checked against m_indexes before it is used to look up the entry.
        if (index.row() >= 0 && index.row() < m_indexes.size())
            confirmDrop(m_indexes.at(index.row()));
    });
    // The trash button is drawn, not a widget: the Delete key reaches it from the keyboard.
    auto *deleteKey = new QAction(m_list);
    deleteKey->setShortcut(QKeySequence::Delete);
    // The shortcut works only while the list itself has the focus, so Delete pressed elsewhere in
    // the window starts no deletion.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(deleteKey);
    m_list->setAccessibleDescription(QStringLiteral("Press Delete to delete the selected index."));
    connect(deleteKey, &QAction::triggered, this, [this] {
        const QModelIndex current = m_list->currentIndex();
        // An empty list, or one without a current row, gives an invalid index, and the key then
        // does nothing.
        if (current.isValid() && current.row() < m_indexes.size())
            confirmDrop(m_indexes.at(current.row()));
    });
    // The order fixes the page numbers setIndexes relies on: 0 is the empty text, 1 the list.
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    column->addWidget(bodyWidget, 1);

    setFixedSize(560, 440);
    setIndexes(indexes);
}

QString IndexManagerSheet::badgeText(const IndexInfo &index)
{
    // Primary is tested first, so an index that is both primary and unique reads PRIMARY. One that
    // is neither shows its type in capitals, for example btree as BTREE.
    if (index.isPrimary)
        return primaryTitle;
    if (index.isUnique)
        return QStringLiteral("UNIQUE");
    return index.type.toUpper();
}

QString IndexManagerSheet::dropMessage(const IndexInfo &index)
{
    // For idx_name on the columns last and first this reads "Delete idx_name on last, first?".
    return QStringLiteral("Delete ") + titleOf(index) + QStringLiteral(" on ")
           + index.columns.join(QStringLiteral(", ")) + QLatin1Char('?');
}

void IndexManagerSheet::setIndexes(const QList<IndexInfo> &indexes)
{
    m_indexes = indexes;
    // The rows are rebuilt from scratch, so m_model never keeps a row that m_indexes no longer
    // has.
    m_model->clear();
    for (const IndexInfo &index : indexes) {
        auto *row = new QStandardItem(titleOf(index));
        TrashRowDelegate::setSubtitle(row, index.columns.join(QStringLiteral(", ")));
        row->setData(badgeText(index), TrashRowDelegate::BadgeRole);
        row->setData(index.isPrimary, TrashRowDelegate::BadgeStrongRole);
        row->setData(titleOf(index) + QStringLiteral(", ") + badgeText(index), Qt::AccessibleTextRole);
        m_model->appendRow(row);
    }
    m_body->setCurrentIndex(indexes.isEmpty() ? 0 : 1);
}

void IndexManagerSheet::showAddIndex()
{
    if (isHeld())
        return;
    // One add sheet at a time: a second request raises the one that is open and keeps its input.
    if (m_addSheet) {
        m_addSheet->raise();
        return;
    }
    auto *sheet = new AddIndexSheet(
        m_columns, [this](QString name, IndexKind kind, QStringList columns) {
            return createFromSheet(std::move(name), kind, std::move(columns));
        },
        this);
    m_addSheet = sheet;
    present(sheet);
}

Task<ChangeOutcome> IndexManagerSheet::createFromSheet(QString name, IndexKind kind, QStringList columns)
{
    // Without an action the add sheet is told that nothing ran.
    if (!m_onCreate)
        co_return ChangeOutcome::notRun();
    // Counted up before the wait and down after it, with updateState each time, so the list and
    // Add Index are locked exactly while a creation runs. The outcome then goes back to the add
    // sheet, which awaits it.
    ++m_creating;
    updateState();
    Task<ChangeOutcome> creating = m_onCreate(std::move(name), kind, std::move(columns));
    const ChangeOutcome outcome = co_await creating;
    --m_creating;
    updateState();
    co_return outcome;
}

void IndexManagerSheet::confirmDrop(const IndexInfo &index)
{
    // Deleting waits its turn: no question appears while this sheet is held or an index is being
    // created.
    if (isHeld() || m_creating)
        return;
    const Prompter::Question question{
        QStringLiteral("Delete this index?"),
        dropMessage(index),
        {{QStringLiteral("Delete Index"), Prompter::Button::Role::destructive},
         {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}};
    // The text must equal the button label above, since the answer is that label. Cancel or no
    // answer compares unequal and leaves the index in place.
    if (Prompter::current().ask(this, question) == QLatin1String("Delete Index"))
        drop(index);
}

// Takes the index by value because the coroutine may still need it after setIndexes has replaced
// the list.
Task<> IndexManagerSheet::drop(IndexInfo index)
{
    if (!m_onDrop)
        co_return;
    Task<ChangeOutcome> changing = runChange([this, index] { return m_onDrop(index); }, false);
    co_await changing;
}

void IndexManagerSheet::heldChanged() { updateState(); }

void IndexManagerSheet::updateState()
{
    const bool busy = isHeld() || m_creating > 0;
    m_addIndex->setEnabled(!busy);
    m_list->setEnabled(!busy);
    // Done stays available during a creation, which holds the add sheet's work and not this
    // sheet's own; only a change run by this sheet disables it.
    m_done->setEnabled(!isHeld());
}
