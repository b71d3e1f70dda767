#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A named SQL text kept by the user, optionally filed in a group and scoped to a schema.
struct SavedQuery {
    QUuid id = QUuid::createUuid();
    QString name;
    QString sql;
    QString group; // empty for an ungrouped query
    std::optional<QString> database; // absent when not scoped to a schema
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const SavedQuery &, const SavedQuery &) = default;

    // "database" is left out when absent.
    QJsonObject toJson() const;
    // "database" may be missing or null; every other key is required.
    static std::optional<SavedQuery> fromJson(const QJsonObject &object);
};

size_t qHash(const SavedQuery &query, size_t seed = 0);
