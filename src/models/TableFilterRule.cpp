/*
 * Turns one filter condition into a JSON object of four string values and back; both directions
 * must agree on the key names and the operator's raw text.
 */
#include "models/TableFilterRule.h"

#include "models/StoredJson.h"

QJsonObject TableFilterRule::toJson() const
{
    return {
        {QStringLiteral("id"), StoredJson::fromUuid(id)},
        {QStringLiteral("column"), column},
        {QStringLiteral("operator"), rawValue(operator_)},
        {QStringLiteral("value"), value},
    };
}

std::optional<TableFilterRule> TableFilterRule::fromJson(const QJsonObject &object)
{
    const auto id = StoredJson::toUuid(object.value(QLatin1String("id")));
    const auto column = StoredJson::toString(object.value(QLatin1String("column")));
    const auto operatorText = StoredJson::toString(object.value(QLatin1String("operator")));
    const auto value = StoredJson::toString(object.value(QLatin1String("value")));
    // An empty column or value text passes, since only a missing key or a value that is not a
    // string yields nothing here.
    if (!id || !column || !operatorText || !value)
        return std::nullopt;
    const auto op = fromRawValue<TableFilterOperator>(*operatorText);
    if (!op)
        return std::nullopt;
    return TableFilterRule{*id, *column, *op, *value};
}
