#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DatabaseService.h"
#include "models/DescribedError.h"
#include "sql/Orderings.h"

#include <QSet>

#include <exception>

namespace {

// Pause before a completion warm-up, so quick mode changes read nothing.
constexpr int warmupPauseMs = 400;

// Whether the live list of the selected item answers for `item`: it is the selected one and
// the list is not empty. An empty live list may just not be loaded yet, so it never hides a
// cache entry.
template <typename T>
bool liveListAnswers(const std::optional<SidebarItem> &selected, const SidebarItem &item, const QList<T> &live)
{
    return selected && selected->id() == item.id() && !live.isEmpty();
}

// The one lookup rule for what the workspace knows about an item: the live list, else the
// cache entry under the item's identity, else nothing.
template <typename T>
std::optional<QList<T>> lookUpKnown(const std::optional<SidebarItem> &selected, const SidebarItem &item,
                                    const QList<T> &live, const QHash<QString, QList<T>> &cache)
{
    if (liveListAnswers(selected, item, live))
        return live;
    const auto entry = cache.constFind(item.id());
    if (entry != cache.cend())
        return *entry;
    return std::nullopt;
}

} // namespace

void StructureModel::storeAutocompleteColumns(const QString &itemID, const QList<ColumnInfo> &columns)
{
    QHash<QString, QStringList> names = m_queryAutocompleteColumnsByItemID;
    names.insert(itemID, fieldNames(columns));
    setQueryAutocompleteColumnsByItemID(names);
}

void StructureModel::storeEditableStructure(const QString &itemID, const QList<ColumnInfo> &columns)
{
    QHash<QString, QList<ColumnInfo>> structures = m_queryEditableStructuresByItemID;
    structures.insert(itemID, columns);
    setQueryEditableStructuresByItemID(structures);
}

void StructureModel::storeEditableIndexes(const QString &itemID, const QList<IndexInfo> &indexes)
{
    QHash<QString, QList<IndexInfo>> cached = m_queryEditableIndexesByItemID;
    cached.insert(itemID, indexes);
    setQueryEditableIndexesByItemID(cached);
}

QList<ColumnInfo> StructureModel::cachedStructure(const SidebarItem &item) const
{
    return lookUpKnown(m_workspace.selectedItem(), item, m_tableStructure, m_queryEditableStructuresByItemID)
        .value_or(QList<ColumnInfo>());
}

std::optional<QList<IndexInfo>> StructureModel::cachedIndexes(const SidebarItem &item) const
{
    return lookUpKnown(m_workspace.selectedItem(), item, m_tableIndexes, m_queryEditableIndexesByItemID);
}

QStringList StructureModel::autocompleteColumns(const std::optional<SidebarItem> &item) const
{
    if (!item)
        return {};
    // A view is always answered from the cache, whose names the structure loads keep current.
    const QStringList live = item->isTable() ? fieldNames(m_tableStructure) : QStringList();
    QStringList names = lookUpKnown(m_workspace.selectedItem(), *item, live, m_queryAutocompleteColumnsByItemID)
                            .value_or(QStringList());
    if (liveListAnswers(m_workspace.selectedItem(), *item, live)) {
        if (m_workspace.content().tableData())
            names += m_workspace.content().tableData()->columns;
        names.removeDuplicates();
    }
    Orderings::sortNames(names);
    return names;
}

Task<> StructureModel::loadTableStructure(SidebarItem item)
{
    const quint64 epoch = m_context.connectionEpoch();
    const QString id = item.id();
    // Overlapping loads keep the shown structure to one item: a load shows its results only
    // while its item is the selected one (or nothing is selected) and the connection it read
    // from is still the open one.
    const auto shows = [this, epoch, id] {
        return m_context.connectionEpoch() == epoch && (!m_workspace.selectedItem() || m_workspace.selectedItem()->id() == id);
    };
    const auto fail = [this, &shows](const std::exception_ptr &failure) {
        if (shows())
            m_workspace.setErrorMessage(describe(failure));
        m_workspace.setIsLoading(false);
    };

    m_workspace.setIsLoading(true);
    m_workspace.setErrorMessage(std::nullopt);

    // Both reads are queued at the service at once; it answers them one after the other.
    QFuture<QList<ColumnInfo>> columnsRead = m_context.db().columns(item.name, item.database);
    QFuture<TableDetails> detailsRead = m_context.db().tableDetails(item.name, item.database, item.kind);

    const Settled<QList<ColumnInfo>> readColumns = co_await settled(columnsRead);
    if (readColumns.failure) {
        // The details read cannot be stopped once queued; let it end and drop what it found.
        co_await settled(detailsRead);
        fail(readColumns.failure);
        co_return;
    }
    const QList<ColumnInfo> &columns = readColumns.value;
    if (shows())
        setTableStructure(columns);

    const Settled<TableDetails> details = co_await settled(detailsRead);
    if (details.failure) {
        fail(details.failure);
        co_return;
    }
    if (shows())
        setTableDetails(details.value);

    const bool isTable = item.isTable();
    QList<IndexInfo> indexes;
    QList<ForeignKeyInfo> foreignKeys;
    if (isTable) {
        Settled<QList<IndexInfo>> readIndexes = co_await settled(m_context.db().indexes(item.name, item.database));
        if (readIndexes.failure) {
            fail(readIndexes.failure);
            co_return;
        }
        indexes = std::move(readIndexes.value);
        if (shows())
            setTableIndexes(indexes);

        Settled<QList<ForeignKeyInfo>> readKeys = co_await settled(m_context.db().foreignKeys(item.name, item.database));
        if (readKeys.failure) {
            fail(readKeys.failure);
            co_return;
        }
        foreignKeys = std::move(readKeys.value);
    }
    if (shows()) {
        if (!isTable)
            setTableIndexes({});
        setTableForeignKeys(foreignKeys);
    }

    // The caches are keyed by item, so a load that no longer shows still fills them, unless
    // the file it read from has been closed since.
    const bool sameConnection = m_context.connectionEpoch() == epoch;
    if (sameConnection && isTable) {
        storeEditableStructure(id, columns);
        storeEditableIndexes(id, indexes);
    }
    if (shows())
        m_workspace.setStatusMessage(QString::number(columns.size()) + QStringLiteral(" columns in ") + item.database
                         + QLatin1Char('.') + item.name);
    if (sameConnection)
        storeAutocompleteColumns(id, columns);
    m_workspace.setIsLoading(false);
}

Task<> StructureModel::loadAutocompleteColumns(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return;
    const QString id = item.id();
    if (m_queryAutocompleteColumnsByItemID.contains(id))
        co_return;
    if (m_workspace.isLoading())
        co_return;

    const quint64 epoch = m_context.connectionEpoch();
    const Settled<QList<ColumnInfo>> columns = co_await settled(m_context.db().columns(item.name, item.database));
    // A failed read stores nothing, so the next call tries again.
    if (!columns.failure && m_context.connectionEpoch() == epoch)
        storeAutocompleteColumns(id, columns.value);
}

Task<Outcome<>> StructureModel::ensureEditableMetadata(SidebarItem item)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return Outcome<>::notRun();

    const quint64 epoch = m_context.connectionEpoch();
    const QString id = item.id();
    bool readColumns = true;
    bool indexesShown = false;
    if (m_workspace.isSelectedItem(item)) {
        if (!m_tableStructure.isEmpty() && !m_tableIndexes.isEmpty())
            co_return Outcome<>::done();
        readColumns = m_tableStructure.isEmpty();
        indexesShown = readColumns && !m_tableIndexes.isEmpty();
    }

    if (readColumns) {
        const Settled<QList<ColumnInfo>> columns = co_await settled(m_context.db().columns(item.name, item.database));
        if (m_context.connectionEpoch() != epoch)
            co_return Outcome<>::sessionClosed();
        if (columns.failure)
            co_return Outcome<>::failed(describe(columns.failure));
        // The user may have moved on while the columns were read; the caches still serve
        // later edits of this table.
        if (m_workspace.isSelectedItem(item))
            setTableStructure(columns.value);
        storeAutocompleteColumns(id, columns.value);
        storeEditableStructure(id, columns.value);
        if (indexesShown)
            co_return Outcome<>::done();
    }

    const Settled<QList<IndexInfo>> indexes = co_await settled(m_context.db().indexes(item.name, item.database));
    if (m_context.connectionEpoch() != epoch)
        co_return Outcome<>::sessionClosed();
    if (indexes.failure)
        co_return Outcome<>::failed(describe(indexes.failure));
    if (m_workspace.isSelectedItem(item))
        setTableIndexes(indexes.value);
    storeEditableIndexes(id, indexes.value);
    co_return Outcome<>::done();
}

void StructureModel::scheduleAutocompleteWarmup()
{
    if (m_workspace.activeTab() != ContentTab::query || !m_workspace.selectedDatabase())
        return;
    const QString schema = *m_workspace.selectedDatabase();
    if (m_queryAutocompleteWarmupTasks.contains(schema))
        return;

    QList<SidebarItem> items;
    for (const QString &name : m_workspace.tablesForDatabase().value(schema))
        items.append(SidebarItem{schema, name, SidebarItem::Kind::table});
    for (const QString &name : m_workspace.viewsForDatabase().value(schema))
        items.append(SidebarItem{schema, name, SidebarItem::Kind::view});
    if (items.isEmpty())
        return;

    // The entry goes in before the task starts, so the task's own removal always finds it.
    const BackgroundTask task;
    m_queryAutocompleteWarmupTasks.insert(schema, task);
    runAutocompleteWarmup(schema, items, task);
}

Task<> StructureModel::runAutocompleteWarmup(QString database, QList<SidebarItem> items, BackgroundTask task)
{
    // A cancelled warm-up still wakes after the pause, only to remove its entry.
    co_await delay(warmupPauseMs, this);
    if (!task.isCanceled() && m_workspace.activeTab() == ContentTab::query && m_workspace.selectedDatabase() == database) {
        co_await settled(warmAutocompleteColumns(database, items, task));
    }
    // By key: a warm-up scheduled for the schema in the meantime loses its entry too, and at
    // worst a second one then runs beside it, both skipping the names already known.
    m_queryAutocompleteWarmupTasks.remove(database);
}

Task<> StructureModel::warmAutocompleteColumns(QString database, QList<SidebarItem> items)
{
    return warmAutocompleteColumns(std::move(database), std::move(items), BackgroundTask());
}

Task<> StructureModel::warmAutocompleteColumns(QString database, QList<SidebarItem> items, BackgroundTask task)
{
    const quint64 epoch = m_context.connectionEpoch();

    // Forget the schema's objects that it no longer lists; other schemas keep their names.
    QSet<QString> listed;
    for (const SidebarItem &item : std::as_const(items))
        listed.insert(item.id());
    const QString prefix = database + QLatin1Char('.');
    QHash<QString, QStringList> names = m_queryAutocompleteColumnsByItemID;
    names.removeIf([&](const QHash<QString, QStringList>::iterator entry) {
        return entry.key().startsWith(prefix) && !listed.contains(entry.key());
    });
    setQueryAutocompleteColumnsByItemID(names);

    for (const SidebarItem &item : std::as_const(items)) {
        if (task.isCanceled() || m_context.connectionEpoch() != epoch || m_workspace.activeTab() != ContentTab::query
            || m_workspace.selectedDatabase() != database)
            break;
        const QString id = item.id();
        if (m_queryAutocompleteColumnsByItemID.contains(id))
            continue;
        const Settled<QList<ColumnInfo>> columns = co_await settled(m_context.db().columns(item.name, item.database));
        // A read that started finishes and is kept, unless the file was closed meanwhile; a
        // failed one leaves this item without names, and the others are still read.
        if (!columns.failure && m_context.connectionEpoch() == epoch)
            storeAutocompleteColumns(id, columns.value);
    }
}

void StructureModel::scheduleStructurePreload(const SidebarItem &item)
{
    // The selected item needs its structure shown, not only known: selecting it again clears
    // what was shown while the caches still hold it, and without it editing stays off.
    const bool known = m_workspace.isSelectedItem(item) ? !m_tableStructure.isEmpty() : !cachedStructure(item).isEmpty();
    if (known)
        return;
    const QString id = item.id();
    if (m_contentStructurePreloadTasks.contains(id))
        return;
    const BackgroundTask task;
    m_contentStructurePreloadTasks.insert(id, task);
    preloadStructure(item, task);
}

Task<> StructureModel::preloadStructure(SidebarItem item)
{
    return preloadStructure(std::move(item), BackgroundTask());
}

Task<> StructureModel::preloadStructure(SidebarItem item, BackgroundTask task)
{
    const quint64 epoch = m_context.connectionEpoch();
    const QString id = item.id();
    const bool isTable = item.isTable();

    QFuture<QList<ColumnInfo>> columnsRead = m_context.db().columns(item.name, item.database);
    QFuture<QList<IndexInfo>> indexesRead =
        isTable ? m_context.db().indexes(item.name, item.database) : readyFuture(QList<IndexInfo>());

    // A failed preload leaves everything as it was; the next page load may try again.
    const Settled<QList<ColumnInfo>> readColumns = co_await settled(columnsRead);
    Settled<QList<IndexInfo>> readIndexes;
    if (!readColumns.failure)
        readIndexes = co_await settled(indexesRead);
    const bool read = !readColumns.failure && !readIndexes.failure;
    const QList<ColumnInfo> &columns = readColumns.value;
    const QList<IndexInfo> &indexes = readIndexes.value;

    if (read && !task.isCanceled() && m_context.connectionEpoch() == epoch && m_workspace.isSelectedItem(item)) {
        setTableStructure(columns);
        storeAutocompleteColumns(id, columns);
        if (isTable) {
            setTableIndexes(indexes);
            storeEditableStructure(id, columns);
            storeEditableIndexes(id, indexes);
        }
    }
    m_contentStructurePreloadTasks.remove(id);
}
