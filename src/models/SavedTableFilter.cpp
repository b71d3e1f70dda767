/*
 * Saves a table filter together with its nested rules as one JSON object, restores it and hashes
 * it. Each rule converts itself, and this code handles the surrounding record and the array. A
 * single unreadable rule rejects the whole filter, so a restored filter never silently selects
 * different rows than the saved one.
 */
#include "models/SavedTableFilter.h"

#include "models/StoredJson.h"

#include <QJsonArray>

QJsonObject SavedTableFilter::toJson() const
{
    // Appending in list order keeps the rule order, which is part of what makes two filters equal.
    QJsonArray storedRules;
    for (const TableFilterRule &rule : rules)
        storedRules.append(rule.toJson());
    return {
        {QStringLiteral("id"), StoredJson::fromUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("database"), database},
        {QStringLiteral("table"), table},
        {QStringLiteral("joinMode"), rawValue(joinMode)},
        {QStringLiteral("rules"), storedRules},
        {QStringLiteral("createdAt"), StoredJson::fromDate(createdAt)},
        {QStringLiteral("updatedAt"), StoredJson::fromDate(updatedAt)},
    };
}

std::optional<SavedTableFilter> SavedTableFilter::fromJson(const QJsonObject &object)
{
    const auto id = StoredJson::toUuid(object.value(QLatin1String("id")));
    const auto name = StoredJson::toString(object.value(QLatin1String("name")));
    const auto database = StoredJson::toString(object.value(QLatin1String("database")));
    const auto table = StoredJson::toString(object.value(QLatin1String("table")));
    const auto joinModeText = StoredJson::toString(object.value(QLatin1String("joinMode")));
    // Kept as a raw value so that isArray() below can reject a missing key or a wrong type.
    // Calling toArray() straight away would turn both into an empty list. A stored empty array is
    // accepted and gives a filter without rules.
    const QJsonValue storedRules = object.value(QLatin1String("rules"));
    const auto createdAt = StoredJson::toDate(object.value(QLatin1String("createdAt")));
    const auto updatedAt = StoredJson::toDate(object.value(QLatin1String("updatedAt")));
    if (!id || !name || !database || !table || !joinModeText || !storedRules.isArray()
        || !createdAt || !updatedAt)
        return std::nullopt;
    // Parsed only after the check above, since dereferencing an absent text would be undefined. An
    // unknown join mode rejects the filter.
    const auto joinMode = fromRawValue<TableFilterJoinMode>(*joinModeText);
    if (!joinMode)
        return std::nullopt;

    QList<TableFilterRule> rules;
    for (const QJsonValue &storedRule : storedRules.toArray()) {
        // Checked before toObject(), which would turn a number or a string into an empty object.
        if (!storedRule.isObject())
            return std::nullopt;
        auto rule = TableFilterRule::fromJson(storedRule.toObject());
        if (!rule)
            return std::nullopt;
        rules.append(std::move(*rule));
    }
    return SavedTableFilter{*id, *name, *database, *table, *joinMode, rules, *createdAt, *updatedAt};
}

size_t qHash(const SavedTableFilter &filter, size_t seed)
{
    seed = qHashMulti(seed, filter.id, filter.name, filter.database, filter.table,
                      rawValue(filter.joinMode), filter.rules.size());
    // Each rule's hash seeds the next, so the result depends on rule order, as equality does.
    for (const TableFilterRule &rule : filter.rules)
        seed = qHash(rule, seed);
    return qHashMulti(seed, filter.createdAt, filter.updatedAt);
}
