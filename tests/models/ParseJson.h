#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// The object a stored JSON text holds; empty when the text is no JSON object.
inline QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
