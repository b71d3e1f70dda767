/*
 * Stores a saved query as a JSON object, restores it and hashes it. Each required key is converted
 * on its own, then all are checked together before the query is built, so a caller gets a complete
 * query or none.
 */
#include "models/SavedQuery.h"

#include "models/StoredJson.h"

QJsonObject SavedQuery::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), StoredJson::fromUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("sql"), sql},
        {QStringLiteral("group"), group},
        {QStringLiteral("createdAt"), StoredJson::fromDate(createdAt)},
        {QStringLiteral("updatedAt"), StoredJson::fromDate(updatedAt)},
    };
    if (database)
        object.insert(QStringLiteral("database"), *database);
    return object;
}

std::optional<SavedQuery> SavedQuery::fromJson(const QJsonObject &object)
{
    const auto id = StoredJson::toUuid(object.value(QLatin1String("id")));
    const auto name = StoredJson::toString(object.value(QLatin1String("name")));
    const auto sql = StoredJson::toString(object.value(QLatin1String("sql")));
    const auto group = StoredJson::toString(object.value(QLatin1String("group")));
    const auto createdAt = StoredJson::toDate(object.value(QLatin1String("createdAt")));
    const auto updatedAt = StoredJson::toDate(object.value(QLatin1String("updatedAt")));
    // This tests whether a value was converted, not whether it has content: an empty group, which
    // stands for an ungrouped query, passes.
    if (!id || !name || !sql || !group || !createdAt || !updatedAt)
        return std::nullopt;

    std::optional<QString> database;
    // The absence test comes first because a failed conversion alone could not tell a missing
    // schema, which is allowed, from one of the wrong type, which is not.
    if (!StoredJson::isAbsent(object, QLatin1String("database"))) {
        database = StoredJson::toString(object.value(QLatin1String("database")));
        if (!database)
            return std::nullopt;
    }
    // The values follow the declaration order of the struct. Name, sql and group share a type, as
    // do the two dates, so the compiler would not notice a swap.
    return SavedQuery{*id, *name, *sql, *group, database, *createdAt, *updatedAt};
}

size_t qHash(const SavedQuery &query, size_t seed)
{
    seed = qHashMulti(seed, query.id, query.name, query.sql, query.group, query.database.has_value());
    if (query.database)
        seed = qHash(*query.database, seed);
    return qHashMulti(seed, query.createdAt, query.updatedAt);
}
