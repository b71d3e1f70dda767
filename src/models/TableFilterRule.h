#pragma once

#include "models/TableFilterOperator.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One condition of a structured table filter.
struct TableFilterRule {
    QUuid id = QUuid::createUuid();
    QString column;
    // Named with a trailing underscore because "operator" is a C++ keyword; stored as "operator".
    TableFilterOperator operator_ = TableFilterOperator::contains;
    QString value;

    friend bool operator==(const TableFilterRule &, const TableFilterRule &) = default;

    QJsonObject toJson() const;
    // All four keys are required; an unknown operator text fails the rule.
    static std::optional<TableFilterRule> fromJson(const QJsonObject &object);
};

inline size_t qHash(const TableFilterRule &rule, size_t seed = 0)
{
    return qHashMulti(seed, rule.id, rule.column, rawValue(rule.operator_), rule.value);
}
