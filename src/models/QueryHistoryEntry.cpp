/*
 * Converts a history entry to and from its JSON record and hashes it for use in hashed containers.
 * Reading is all or nothing: one unusable value rejects the entry instead of leaving a half-filled
 * one.
 */
#include "models/QueryHistoryEntry.h"

#include "models/StoredJson.h"

QJsonObject QueryHistoryEntry::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), StoredJson::fromUuid(id)},
        {QStringLiteral("sql"), sql},
        {QStringLiteral("ranAt"), StoredJson::fromDate(ranAt)},
    };
    if (database)
        object.insert(QStringLiteral("database"), *database);
    return object;
}

std::optional<QueryHistoryEntry> QueryHistoryEntry::fromJson(const QJsonObject &object)
{
    const auto id = StoredJson::toUuid(object.value(QLatin1String("id")));
    const auto sql = StoredJson::toString(object.value(QLatin1String("sql")));
    const auto ranAt = StoredJson::toDate(object.value(QLatin1String("ranAt")));
    if (!id || !sql || !ranAt)
        return std::nullopt;

    std::optional<QString> database;
    // Missing and null both mean no schema, while a present value that is not a string, such as 5,
    // rejects the entry.
    if (!StoredJson::isAbsent(object, QLatin1String("database"))) {
        database = StoredJson::toString(object.value(QLatin1String("database")));
        if (!database)
            return std::nullopt;
    }
    return QueryHistoryEntry{*id, *sql, database, *ranAt};
}

size_t qHash(const QueryHistoryEntry &entry, size_t seed)
{
    // Hashing whether a database is set keeps an absent one distinct from an empty string.
    seed = qHashMulti(seed, entry.id, entry.sql, entry.database.has_value());
    if (entry.database)
        seed = qHash(*entry.database, seed);
    return qHash(entry.ranAt, seed);
}
