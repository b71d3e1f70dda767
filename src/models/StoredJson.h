#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The value forms shared by the stored JSON lists: UUIDs as 36-character canonical strings in
// upper case, dates as seconds (with fraction) since 2001-01-01 00:00:00 UTC. Readers return
// no value for anything that is not exactly of the expected JSON type.
namespace StoredJson {

QJsonValue fromUuid(const QUuid &uuid);
std::optional<QUuid> toUuid(const QJsonValue &value);

QJsonValue fromDate(const QDateTime &date);
std::optional<QDateTime> toDate(const QJsonValue &value);

std::optional<QString> toString(const QJsonValue &value);
std::optional<bool> toBool(const QJsonValue &value);
// A JSON number with no fraction that fits an int.
std::optional<int> toInt(const QJsonValue &value);

// A key that is missing or null counts as absent.
inline bool isAbsent(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

} // namespace StoredJson
