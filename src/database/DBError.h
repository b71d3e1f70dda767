#pragma once

#include "models/DescribedError.h"

// The error type of `DatabaseService`; each value carries the text shown to the user.
class DBError : public DescribedError {
public:
    enum class Kind { connectionFailed, queryFailed, readOnly, notConnected };

    static DBError connectionFailed(const QString &message) { return {Kind::connectionFailed, message}; }
    static DBError queryFailed(const QString &message) { return {Kind::queryFailed, message}; }
    static DBError readOnly(const QString &message) { return {Kind::readOnly, message}; }
    static DBError notConnected() { return {Kind::notConnected, QString()}; }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

    QString description() const override
    {
        switch (m_kind) {
        case Kind::connectionFailed:
            return QStringLiteral("Connection failed: ") + m_message;
        case Kind::notConnected:
            return QStringLiteral("Not connected to a SQLite database.");
        case Kind::queryFailed:
        case Kind::readOnly:
            break;
        }
        return m_message;
    }

private:
    DBError(Kind kind, const QString &message) : m_kind(kind), m_message(message) {}

    Kind m_kind;
    QString m_message;
};
