/*
 * Keeps five user lists in memory in front of the application settings: four as JSON arrays of
 * records, the connection groups as a string list. The first load fills a cache and later loads
 * copy from it, so a change made to the settings by other means is not noticed. A save first makes
 * sure the old value was read, sets it aside if it was unreadable, writes and syncs the new list,
 * updates the cache and only then emits the signal. The caches have no lock, so calls belong on
 * one thread.
 */
#include "models/UserDataStore.h"

#include "models/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QSettings>
#include <QVariant>

namespace {

const QString savedConnectionsKey = SettingsKeys::savedConnections;
const QString connectionGroupsKey = SettingsKeys::savedConnectionGroups;
const QString savedQueriesKey = SettingsKeys::savedQueries;
const QString savedTableFiltersKey = SettingsKeys::savedTableFilters;
const QString queryHistoryKey = SettingsKeys::queryHistoryEntries;

QString unreadableCopyKey(const QString &key)
{
    return key + QStringLiteral(".unreadable");
}

// The whole list or nothing: one element that cannot be read fails the list.
template <typename Record>
std::optional<QList<Record>> decodeList(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Record> records;
    const QJsonArray array = document.array();
    records.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return std::nullopt;
        std::optional<Record> record = Record::fromJson(value.toObject());
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

template <typename Record>
QByteArray encodeList(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Keeps the first occurrence and the order, so "b", "a", "b" becomes "b", "a"; the comparison is
// case-sensitive.
QStringList withoutRepeats(const QStringList &names)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &name : names) {
        if (!seen.contains(name)) {
            seen.insert(name);
            unique.append(name);
        }
    }
    return unique;
}

// Keeps a stored value that could not be read under the side key, once, before it is replaced.
void keepUnreadableValue(QSettings &settings, const QString &key, const QVariant &storedValue)
{
    const QString copyKey = unreadableCopyKey(key);
    if (!settings.contains(copyKey))
        settings.setValue(copyKey, storedValue);
}

} // namespace

UserDataStore::UserDataStore(QObject *parent) : QObject(parent) {}

UserDataStore::~UserDataStore() = default;

UserDataStore *UserDataStore::shared()
{
    static UserDataStore store;
    return &store;
}

// Reads the settings only while the cache is unset. A failed decode also sets it, to an empty
// list, so the same bad value is not decoded again on every load.
template <typename Record>
QList<Record> &UserDataStore::ensureLoaded(CachedList<Record> &cache, const QString &key)
{
    if (!cache.records) {
        const QVariant stored = QSettings().value(key);
        std::optional<QList<Record>> decoded;
        // Only a byte array is decoded, the type encodeList produces; a value of another type
        // counts as unreadable.
        if (stored.isValid() && stored.typeId() == QMetaType::QByteArray)
            decoded = decodeList<Record>(stored.toByteArray());
        // A missing key gives an invalid variant and simply means an empty list, so only a value
        // that exists but failed is held.
        if (stored.isValid() && !decoded)
            cache.unreadableValue = stored;
        cache.records = decoded.value_or(QList<Record>{});
    }
    return *cache.records;
}

template <typename Record>
void UserDataStore::store(CachedList<Record> &cache, const QString &key, const QList<Record> &records)
{
    // Needed even if nobody has loaded the list yet, because this read is what finds out whether
    // the value about to be replaced is unreadable.
    ensureLoaded(cache, key);
    QSettings settings;
    if (cache.unreadableValue) {
        keepUnreadableValue(settings, key, *cache.unreadableValue);
        // Cleared because from here on the key holds a list written by this class, which needs no
        // side copy.
        cache.unreadableValue.reset();
    }
    settings.setValue(key, encodeList(records));
    settings.sync();
    // Set before the caller emits its signal, so a slot that loads the list again gets the new
    // records.
    cache.records = records;
}

QList<SavedConnection> UserDataStore::loadSavedConnections()
{
    return ensureLoaded(m_connections, savedConnectionsKey);
}

void UserDataStore::saveSavedConnections(const QList<SavedConnection> &connections)
{
    store(m_connections, savedConnectionsKey, connections);
    emit savedConnectionsChanged();
}

QStringList &UserDataStore::ensureGroupsLoaded()
{
    if (!m_groups) {
        const QVariant stored = QSettings().value(connectionGroupsKey);
        // Set before the type is examined, so every branch leaves a usable list and the settings
        // are read only once.
        m_groups = QStringList();
        switch (stored.typeId()) {
        case QMetaType::UnknownType: // missing, or an empty list as the settings file writes it
            break;
        case QMetaType::QStringList:
            *m_groups = stored.toStringList();
            break;
        case QMetaType::QString:
            // The settings file cannot tell a one-name list from a single text.
            *m_groups = QStringList{stored.toString()};
            break;
        default:
            m_unreadableGroups = stored;
            break;
        }
    }
    return *m_groups;
}

QStringList UserDataStore::loadConnectionGroups()
{
    // A copy, so names added from connections reach the caller without entering the cached groups.
    QStringList groups = ensureGroupsLoaded();
    for (const SavedConnection &connection : loadSavedConnections()) {
        if (!connection.group.isEmpty())
            groups.append(connection.group);
    }
    // Stored groups A, B with connections in B and C give A, B, C.
    return withoutRepeats(groups);
}

void UserDataStore::saveConnectionGroups(const QStringList &groups)
{
    QStringList cleaned;
    for (const QString &group : groups) {
        const QString trimmed = group.trimmed();
        if (!trimmed.isEmpty())
            cleaned.append(trimmed);
    }
    // Runs after trimming so that names differing only in outer spaces meet: " Work", "Work" and a
    // blank leave a single "Work".
    cleaned = withoutRepeats(cleaned);

    ensureGroupsLoaded();
    QSettings settings;
    if (m_unreadableGroups) {
        keepUnreadableValue(settings, connectionGroupsKey, *m_unreadableGroups);
        m_unreadableGroups.reset();
    }
    settings.setValue(connectionGroupsKey, cleaned);
    settings.sync();
    m_groups = cleaned;
    emit connectionGroupsChanged();
}

QList<SavedQuery> UserDataStore::loadSavedQueries()
{
    return ensureLoaded(m_queries, savedQueriesKey);
}

void UserDataStore::saveSavedQueries(const QList<SavedQuery> &queries)
{
    store(m_queries, savedQueriesKey, queries);
    emit savedQueriesChanged();
}

QList<SavedTableFilter> UserDataStore::loadSavedTableFilters()
{
    return ensureLoaded(m_tableFilters, savedTableFiltersKey);
}

void UserDataStore::saveSavedTableFilters(const QList<SavedTableFilter> &filters)
{
    store(m_tableFilters, savedTableFiltersKey, filters);
    emit savedTableFiltersChanged();
}

QList<QueryHistoryEntry> UserDataStore::loadQueryHistory()
{
    return ensureLoaded(m_history, queryHistoryKey);
}

// Replaces the whole history and applies no length limit; to add one entry, a caller passes the
// full extended list.
void UserDataStore::saveQueryHistory(const QList<QueryHistoryEntry> &entries)
{
    store(m_history, queryHistoryKey, entries);
    emit queryHistoryChanged();
}
