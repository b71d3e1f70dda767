#pragma once

#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A named filter the user saved for one table.
struct SavedTableFilter {
    QUuid id = QUuid::createUuid();
    QString name;
    QString database;
    QString table;
    TableFilterJoinMode joinMode = TableFilterJoinMode::and_;
    QList<TableFilterRule> rules;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Rule order matters: the same rules in another order are a different filter.
    friend bool operator==(const SavedTableFilter &, const SavedTableFilter &) = default;

    QJsonObject toJson() const;
    // All eight keys are required, and every rule must read.
    static std::optional<SavedTableFilter> fromJson(const QJsonObject &object);
};

size_t qHash(const SavedTableFilter &filter, size_t seed = 0);
