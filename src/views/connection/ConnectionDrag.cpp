/*
 * Packs a dragged connection or group into mime data and reads it back, and builds the ids that
 * name drop targets. hasPayloadType looks at the formats alone, so readPayload can still return
 * nothing for data it accepts.
 */
#include "views/connection/ConnectionDrag.h"

#include <QMimeData>

namespace ConnectionDrag {

QString groupDropID(const QString &group)
{
    // A group called "__ungrouped__" becomes "group:__ungrouped__", which differs from
    // ungroupedDropID.
    return QStringLiteral("group:") + group;
}

QString dropID(const std::optional<QString> &targetGroup)
{
    return targetGroup ? groupDropID(*targetGroup) : ungroupedDropID;
}

std::unique_ptr<QMimeData> connectionPayload(const QUuid &id)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(connectionMimeType, id.toString(QUuid::WithoutBraces).toUtf8());
    return data;
}

std::unique_ptr<QMimeData> groupPayload(const QString &group)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(groupMimeType, group.toUtf8());
    return data;
}

bool hasPayloadType(const QMimeData *data)
{
    return data && (data->hasFormat(connectionMimeType) || data->hasFormat(groupMimeType));
}

std::optional<Payload> readPayload(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    // The group type is tested first, so data carrying both types reads as a group.
    if (data->hasFormat(groupMimeType)) {
        Payload payload;
        payload.kind = Payload::Kind::group;
        payload.group = QString::fromUtf8(data->data(groupMimeType));
        return payload;
    }
    if (data->hasFormat(connectionMimeType)) {
        // Text that is no UUID parses to the null id, so the isNull test rejects it along with a
        // real all-zero id.
        const QUuid id = QUuid::fromString(QString::fromUtf8(data->data(connectionMimeType)).trimmed());
        if (id.isNull())
            return std::nullopt;
        Payload payload;
        payload.kind = Payload::Kind::connection;
        payload.connectionID = id;
        return payload;
    }
    return std::nullopt;
}

} // namespace ConnectionDrag
