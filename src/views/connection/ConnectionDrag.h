#pragma once

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QMimeData;

// What the saved-connections list drags: a saved connection (its id) or a group (its name),
// each under a private type, so nothing from another program or another list reads as one.
namespace ConnectionDrag {

inline const QString connectionMimeType = QStringLiteral("application/x-sqlitetindle-connection");
inline const QString groupMimeType = QStringLiteral("application/x-sqlitetindle-group");

// The drop id of the Ungrouped section. Group drop ids carry a prefix, so no group name,
// not even "Ungrouped" or this very text, can be taken for it.
inline const QString ungroupedDropID = QStringLiteral("__ungrouped__");
QString groupDropID(const QString &group);
// The drop id of a target group: the group's, or the Ungrouped section's for none.
QString dropID(const std::optional<QString> &targetGroup);

struct Payload {
    enum class Kind { connection, group };
    Kind kind = Kind::connection;
    QUuid connectionID;
    QString group;
    friend bool operator==(const Payload &, const Payload &) = default;
};

std::unique_ptr<QMimeData> connectionPayload(const QUuid &id);
std::unique_ptr<QMimeData> groupPayload(const QString &group);
// Nothing for data of other types, or a connection payload that is not a UUID.
std::optional<Payload> readPayload(const QMimeData *data);
bool hasPayloadType(const QMimeData *data);

} // namespace ConnectionDrag
