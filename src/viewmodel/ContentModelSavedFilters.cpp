/*
 * Lists, saves, updates and deletes the named filters kept for tables. Listing reads the copy in
 * m_savedTableFilters, while each change loads the full list from the store, alters it, hands it
 * to setSavedTableFilters, writes it back and then sets a status message. Saving finds an existing
 * filter by its table and name; updating and deleting find it by id.
 */
#include "viewmodel/ContentModel.h"

#include "viewmodel/AppViewModel.h"

#include "models/UserDataStore.h"
#include "sql/Orderings.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Database and table name must both match, so tables of the same name in two databases keep
// separate filters.
bool belongsTo(const SavedTableFilter &filter, const SidebarItem &item)
{
    return filter.database == item.database && filter.table == item.name;
}

// The iterator points into the list passed in, so it is good only until that list is changed;
// end() means that no filter has the id.
QList<SavedTableFilter>::iterator findFilter(QList<SavedTableFilter> &filters, const QUuid &id)
{
    return std::find_if(filters.begin(), filters.end(), [&](const SavedTableFilter &filter) { return filter.id == id; });
}

} // namespace

QList<SavedTableFilter> ContentModel::savedFilters(const SidebarItem &item) const
{
    QList<SavedTableFilter> filters;
    for (const SavedTableFilter &filter : m_savedTableFilters) {
        if (belongsTo(filter, item))
            filters.append(filter);
    }
    // Stable, so filters that the order treats as equal stay in the order they are held in.
    std::stable_sort(filters.begin(), filters.end(), Orderings::savedFilterOrder);
    return filters;
}

void ContentModel::saveTableFilter(const QString &name, const SidebarItem &item, const QList<TableFilterRule> &rules,
                                   TableFilterJoinMode joinMode)
{
    // A name of spaces only saves nothing and shows no message.
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // The list covers the filters of all tables, because the save below writes it back as a whole;
    // starting from one table's filters would drop the others.
    QList<SavedTableFilter> filters = m_context.store().loadSavedTableFilters();
    // With a filter "Active" on this table, saving " active " finds it and overwrites it, while
    // the same name on another table does not match.
    const auto existing = std::find_if(filters.begin(), filters.end(), [&](const SavedTableFilter &filter) {
        return belongsTo(filter, item) && filter.name.compare(trimmedName, Qt::CaseInsensitive) == 0;
    });
    if (existing != filters.end()) {
        // Saving under a name the table has already is how the user overwrites that filter,
        // so it keeps its identity and place; only the spelling of the name follows the input.
        existing->name = trimmedName;
        existing->rules = rules;
        existing->joinMode = joinMode;
        existing->updatedAt = now;
    } else {
        SavedTableFilter filter;
        filter.name = trimmedName;
        filter.database = item.database;
        filter.table = item.name;
        filter.joinMode = joinMode;
        filter.rules = rules;
        filter.createdAt = now;
        filter.updatedAt = now;
        filters.append(filter);
    }
    setSavedTableFilters(filters);
    m_context.store().saveSavedTableFilters(filters);
    m_workspace.setStatusMessage(QStringLiteral("Saved filter ") + trimmedName);
}

void ContentModel::updateTableFilter(const QUuid &id, const QString &name, const SidebarItem &item,
                                     const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return;
    QList<SavedTableFilter> filters = m_context.store().loadSavedTableFilters();
    const auto filter = findFilter(filters, id);
    // An id that is no longer in the store ends here, with nothing written and no message.
    if (filter == filters.end())
        return;

    filter->name = trimmedName;
    // The filter moves to the table of the given item; its id and createdAt stay as they were.
    filter->database = item.database;
    filter->table = item.name;
    filter->rules = rules;
    filter->joinMode = joinMode;
    filter->updatedAt = QDateTime::currentDateTimeUtc();
    setSavedTableFilters(filters);
    m_context.store().saveSavedTableFilters(filters);
    m_workspace.setStatusMessage(QStringLiteral("Updated filter ") + trimmedName);
}

void ContentModel::deleteTableFilter(const QUuid &id)
{
    QList<SavedTableFilter> filters = m_context.store().loadSavedTableFilters();
    const auto filter = findFilter(filters, id);
    if (filter == filters.end())
        return;
    // Copied before the removal, which invalidates the iterator; the status message still needs
    // the name.
    const QString filterName = filter->name;
    filters.removeIf([&](const SavedTableFilter &candidate) { return candidate.id == id; });
    setSavedTableFilters(filters);
    m_context.store().saveSavedTableFilters(filters);
    m_workspace.setStatusMessage(QStringLiteral("Deleted filter ") + filterName);
}
