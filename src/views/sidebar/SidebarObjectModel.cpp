/*
 * Presents two name lists as one flat list of rows, with a heading before each section that has
 * matches. The full names stay in m_tables and m_views, while m_shownTables and m_shownViews hold
 * positions into them, so filtering copies no names. setObjects() and setFilterText() recompute
 * those positions inside a model reset; rowRef() then turns a row number into a kind and a
 * position, on which data(), itemAt() and flags() rely. The open and selected identities are kept
 * apart from the rows, and changing them only emits dataChanged.
 */
#include "views/sidebar/SidebarObjectModel.h"

#include <numeric>

namespace {

// Positions of the folded names (all, or only the candidates) that contain the folded filter.
QList<int> matchingPositions(const QStringList &foldedNames, const QString &foldedFilter)
{
    QList<int> positions;
    for (int i = 0; i < foldedNames.size(); ++i) {
        if (foldedNames.at(i).contains(foldedFilter))
            positions.append(i);
    }
    return positions;
}

// Keeps the order of the candidates, so repeated narrowing leaves the positions ascending.
QList<int> matchingPositions(const QStringList &foldedNames, const QList<int> &candidates,
                             const QString &foldedFilter)
{
    QList<int> positions;
    for (const int position : candidates) {
        if (foldedNames.at(position).contains(foldedFilter))
            positions.append(position);
    }
    return positions;
}

QList<int> allPositions(qsizetype count)
{
    QList<int> positions(count);
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

} // namespace

SidebarObjectModel::SidebarObjectModel(QObject *parent) : QAbstractListModel(parent) {}

// Must stay the same test as matchingPositions(), which works on names folded beforehand.
bool SidebarObjectModel::matchesFilter(const QString &name, const QString &filter)
{
    return filter.isEmpty() || name.toCaseFolded().contains(filter.toCaseFolded());
}

const QStringList &SidebarObjectModel::folded(const QStringList &names, QStringList &cache) const
{
    // Only the sizes are compared, so a new list of the same length would go unnoticed: whoever
    // changes the names must clear the cache, as setObjects() does.
    if (cache.size() != names.size()) {
        cache.clear();
        cache.reserve(names.size());
        for (const QString &name : names)
            cache.append(name.toCaseFolded());
    }
    return cache;
}

void SidebarObjectModel::setObjects(const std::optional<QString> &database, const QStringList &tables,
                                    const QStringList &views)
{
    // Without a database the names are dropped before the comparison below, so a change of names
    // alone causes no reset then.
    const QStringList shownTables = database ? tables : QStringList();
    const QStringList shownViews = database ? views : QStringList();
    if (database == m_database && shownTables == m_tables && shownViews == m_views)
        return;
    beginResetModel();
    m_database = database;
    m_tables = shownTables;
    m_views = shownViews;
    // Cleared before refilter(), which may fill them again from the new names.
    m_foldedTables.clear();
    m_foldedViews.clear();
    refilter();
    endResetModel();
}

void SidebarObjectModel::setFilterText(const QString &text)
{
    if (text == m_filter)
        return;
    beginResetModel();
    // Typing on narrows the filter: a name that contains the new text contains the old one,
    // so only the names shown so far need to be tested again.
    const QString foldedText = text.toCaseFolded();
    // From "ord" to "orde" or "word" narrows, as both contain the old text. From "ord" to "or", or
    // to the empty text, does not, and the full lists are searched again. An empty old filter also
    // takes that path, where the folded names are made.
    const bool narrows = !m_filter.isEmpty() && foldedText.contains(m_filter.toCaseFolded());
    // Set after the old filter was compared and before refilter() reads the new one.
    m_filter = text;
    if (narrows) {
        m_shownTables = matchingPositions(folded(m_tables, m_foldedTables), m_shownTables, foldedText);
        m_shownViews = matchingPositions(folded(m_views, m_foldedViews), m_shownViews, foldedText);
    } else {
        refilter();
    }
    endResetModel();
}

void SidebarObjectModel::refilter()
{
    // With no filter the names need no folding, so the caches stay unfilled until a text is typed.
    if (m_filter.isEmpty()) {
        m_shownTables = allPositions(m_tables.size());
        m_shownViews = allPositions(m_views.size());
        return;
    }
    const QString foldedFilter = m_filter.toCaseFolded();
    m_shownTables = matchingPositions(folded(m_tables, m_foldedTables), foldedFilter);
    m_shownViews = matchingPositions(folded(m_views, m_foldedViews), foldedFilter);
}

void SidebarObjectModel::setCurrentID(const std::optional<QString> &id)
{
    if (id == m_currentID)
        return;
    m_currentID = id;
    notifyHighlights();
}

void SidebarObjectModel::setSelectedIDs(const QSet<QString> &ids)
{
    if (ids == m_selectedIDs)
        return;
    m_selectedIDs = ids;
    notifyHighlights();
}

void SidebarObjectModel::notifyHighlights()
{
    const int rows = rowCount();
    // An empty list has no first or last index to report. Otherwise the whole range is announced,
    // as the open or selected rows may be anywhere in it.
    if (rows > 0)
        emit dataChanged(index(0), index(rows - 1), {IsCurrentRole, IsSelectedRole, Qt::AccessibleDescriptionRole});
}

// With 3 tables and 2 views shown, row 0 is the tables heading, rows 1 to 3 are tables, row 4 is
// the views heading and rows 5 and 6 are views. Position -1 means that the row has no item: it is
// a heading or out of range.
SidebarObjectModel::RowRef SidebarObjectModel::rowRef(int row) const
{
    if (row < 0)
        return {RowKind::table, -1};
    if (!m_shownTables.isEmpty()) {
        if (row == 0)
            return {RowKind::tablesHeading, -1};
        if (row <= m_shownTables.size())
            return {RowKind::table, m_shownTables.at(row - 1)};
        // Makes the row relative to the views section: in the example above, row 4 becomes 0 and
        // row 5 becomes 1.
        row -= int(m_shownTables.size()) + 1;
    }
    if (!m_shownViews.isEmpty()) {
        if (row == 0)
            return {RowKind::viewsHeading, -1};
        if (row <= m_shownViews.size())
            return {RowKind::view, m_shownViews.at(row - 1)};
    }
    return {RowKind::table, -1};
}

QString SidebarObjectModel::nameOf(const RowRef &ref) const
{
    switch (ref.kind) {
    case RowKind::tablesHeading: return QStringLiteral("Tables");
    case RowKind::viewsHeading: return QStringLiteral("Views");
    case RowKind::table: return ref.position >= 0 ? m_tables.at(ref.position) : QString();
    case RowKind::view: return ref.position >= 0 ? m_views.at(ref.position) : QString();
    }
    return {};
}

int SidebarObjectModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    if (parent.isValid())
        return 0;
    int rows = 0;
    if (!m_shownTables.isEmpty())
        rows += int(m_shownTables.size()) + 1;
    if (!m_shownViews.isEmpty())
        rows += int(m_shownViews.size()) + 1;
    return rows;
}

// A row out of range also comes back as a table; itemAt() tells the two apart.
SidebarObjectModel::RowKind SidebarObjectModel::rowKind(int row) const
{
    return rowRef(row).kind;
}

std::optional<SidebarItem> SidebarObjectModel::itemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const RowRef ref = rowRef(row);
    if (ref.position < 0)
        return std::nullopt;
    const auto kind = ref.kind == RowKind::view ? SidebarItem::Kind::view : SidebarItem::Kind::table;
    return SidebarItem{m_database.value_or(QString()), nameOf(ref), kind};
}

// Strips the database and the dot by length, so "main.orders" gives "orders" and dots inside
// either part do no harm. An item hidden by the filter gives -1. Tables are searched first, so a
// name found in both lists gives the table's row.
int SidebarObjectModel::rowOf(const QString &id) const
{
    const QString prefix = m_database.value_or(QString()) + QLatin1Char('.');
    if (!m_database || !id.startsWith(prefix))
        return -1;
    const QString name = id.mid(prefix.size());
    for (int i = 0; i < m_shownTables.size(); ++i) {
        if (m_tables.at(m_shownTables.at(i)) == name)
            return i + 1;
    }
    // The row of the views heading: 4 after 3 tables, 0 when no table is shown. The first view is
    // one row below it.
    const int viewsStart = m_shownTables.isEmpty() ? 0 : int(m_shownTables.size()) + 1;
    for (int i = 0; i < m_shownViews.size(); ++i) {
        if (m_views.at(m_shownViews.at(i)) == name)
            return viewsStart + i + 1;
    }
    return -1;
}

QList<SidebarItem> SidebarObjectModel::listedItems() const
{
    QList<SidebarItem> items;
    if (!m_database)
        return items;
    items.reserve(m_shownTables.size() + m_shownViews.size());
    for (const int position : m_shownTables)
        items.append({*m_database, m_tables.at(position), SidebarItem::Kind::table});
    for (const int position : m_shownViews)
        items.append({*m_database, m_views.at(position), SidebarItem::Kind::view});
    return items;
}

QVariant SidebarObjectModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RowRef ref = rowRef(index.row());
    const bool heading = ref.kind == RowKind::tablesHeading || ref.kind == RowKind::viewsHeading;
    const QString name = nameOf(ref);
    // Must be built the way rowOf() takes it apart, and match the form of the identities given to
    // setCurrentID() and setSelectedIDs().
    const QString id = heading ? QString() : m_database.value_or(QString()) + QLatin1Char('.') + name;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return name;
    case Qt::ToolTipRole:
        return heading ? QVariant() : QVariant(name);
    case Qt::AccessibleDescriptionRole: {
        if (heading)
            return QStringLiteral("Section heading");
        QString description = ref.kind == RowKind::view ? QStringLiteral("View") : QStringLiteral("Table");
        // The open item is described as open even when it is selected too.
        if (m_currentID == id)
            description += QStringLiteral(", open");
        else if (m_selectedIDs.contains(id))
            description += QStringLiteral(", selected");
        return description;
    }
    case RowKindRole:
        return int(ref.kind);
    case ItemIDRole:
        return id;
    case IsCurrentRole:
        // A heading's id is empty, so the check for headings keeps it from matching an empty
        // identity.
        return !heading && m_currentID == id;
    case IsSelectedRole:
        return !heading && m_selectedIDs.contains(id);
    default:
        return {};
    }
}

Qt::ItemFlags SidebarObjectModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headings get no flags at all, so they can be neither selected nor made current by the user.
    const RowKind kind = rowKind(index.row());
    if (kind == RowKind::tablesHeading || kind == RowKind::viewsHeading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
