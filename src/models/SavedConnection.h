#pragma once

#include "models/RawValue.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One database file the user can open: local, or on another host reached over SSH.
struct SavedConnection {
    enum class Location { local, remoteSSH };
    enum class ConnectionColor { blue, green, orange, red, purple, gray };

    QUuid id = QUuid::createUuid();
    QString name;
    QString filePath; // on this computer, or on the remote host
    QString database; // schema to work in
    Location location = Location::local;
    QString sshHost;
    int sshPort = 22;
    QString sshUser;
    QString sshIdentityFile; // empty for none
    ConnectionColor colorTag = ConnectionColor::blue;
    QString group; // empty for ungrouped
    bool isReadOnly = false;
    bool productionSafeguardsEnabled = false;
    int productionSafetyRowLimit = 100;

    friend bool operator==(const SavedConnection &, const SavedConnection &) = default;

    // All fourteen keys, always written.
    QJsonObject toJson() const;
    // Tolerant: a missing or null key takes its default (a missing id a new random one).
    // A value of the wrong type, or an unknown location or colour text, fails the record.
    // The row limit is raised to at least 1; the port is taken as stored.
    static std::optional<SavedConnection> fromJson(const QJsonObject &object);
};

inline QString rawValue(SavedConnection::Location location)
{
    switch (location) {
    case SavedConnection::Location::local: return QStringLiteral("local");
    case SavedConnection::Location::remoteSSH: return QStringLiteral("remoteSSH");
    }
    return {};
}

template <>
inline QList<SavedConnection::Location> allCases<SavedConnection::Location>()
{
    return {SavedConnection::Location::local, SavedConnection::Location::remoteSSH};
}

inline QString rawValue(SavedConnection::ConnectionColor color)
{
    switch (color) {
    case SavedConnection::ConnectionColor::blue: return QStringLiteral("blue");
    case SavedConnection::ConnectionColor::green: return QStringLiteral("green");
    case SavedConnection::ConnectionColor::orange: return QStringLiteral("orange");
    case SavedConnection::ConnectionColor::red: return QStringLiteral("red");
    case SavedConnection::ConnectionColor::purple: return QStringLiteral("purple");
    case SavedConnection::ConnectionColor::gray: return QStringLiteral("gray");
    }
    return {};
}

template <>
inline QList<SavedConnection::ConnectionColor> allCases<SavedConnection::ConnectionColor>()
{
    using C = SavedConnection::ConnectionColor;
    return {C::blue, C::green, C::orange, C::red, C::purple, C::gray};
}

size_t qHash(const SavedConnection &connection, size_t seed = 0);
