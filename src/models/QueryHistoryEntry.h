#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One run of SQL remembered in the query history.
struct QueryHistoryEntry {
    QUuid id = QUuid::createUuid();
    QString sql;
    std::optional<QString> database; // the schema selected when it ran, if any
    QDateTime ranAt;

    friend bool operator==(const QueryHistoryEntry &, const QueryHistoryEntry &) = default;

    // "database" is left out when absent.
    QJsonObject toJson() const;
    // "id", "sql" and "ranAt" are required; "database" may be missing or null.
    static std::optional<QueryHistoryEntry> fromJson(const QJsonObject &object);
};

size_t qHash(const QueryHistoryEntry &entry, size_t seed = 0);
