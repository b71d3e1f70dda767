#pragma once

#include "sql/ProductionQueryPlan.h"

#include <QString>
#include <QUuid>

#include <optional>

// A risky statement of a production run, waiting for the user's decision.
struct ProductionQueryWarning {
    using Kind = ProductionQueryPlan::Kind; // what the preflight tells apart
    // overwritesRows: a REPLACE or an upsert, whose overwritten rows cannot be counted.
    enum class Reason { missingWhere, exceedsLimit, estimateUnavailable, destructiveDDL, overwritesRows };

    QUuid id = QUuid::createUuid();
    QString originalSQL;
    QString statement;
    int statementIndex = 1; // from 1
    int totalStatements = 1;
    Kind kind = Kind::update;
    Reason reason = Reason::missingWhere;
    int rowLimit = 1;
    std::optional<qint64> estimatedAffectedRows;
    std::optional<QString> previewSQL;

    QString title() const;
    std::optional<QString> statementPositionText() const;
    QString affectedRowsText() const;
    QString limitText() const;
};
