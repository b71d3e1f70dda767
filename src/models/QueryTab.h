#pragma once

#include "models/QueryResult.h"
#include "models/QuerySafetyMode.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

// One query editor tab of a workspace tab. Identified by id; no equality.
struct QueryTab {
    QUuid id = QUuid::createUuid();
    QString title;
    QString text;
    std::optional<QueryResult> result;
    int resultPage = 0;
    // Kept so the result grid can be put back where the user left it when the tab returns.
    QPointF resultScrollPosition;
    QuerySafetyMode safetyMode = QuerySafetyMode::automatic();
};
