#pragma once

#include "models/DescribedError.h"

#include <exception>

// The error type of `DatabaseService`; each value carries the text shown to the user.
class DBError : public DescribedError {
public:
    enum class Kind { connectionFailed, queryFailed, readOnly, notConnected, interrupted };

    static DBError connectionFailed(const QString &message) { return {Kind::connectionFailed, message}; }
    static DBError queryFailed(const QString &message) { return {Kind::queryFailed, message}; }
    static DBError readOnly(const QString &message) { return {Kind::readOnly, message}; }
    static DBError notConnected() { return {Kind::notConnected, QString()}; }
    // A job stopped through its InterruptToken, while it ran or before it started.
    static DBError interrupted(const QString &message) { return {Kind::interrupted, message}; }
    // A script that stopped at one of its statements: what it committed before stays in the file.
    static DBError scriptStopped(const QString &message)
    {
        DBError error{Kind::queryFailed, message};
        error.m_scriptStopped = true;
        return error;
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    bool isScriptStopped() const { return m_scriptStopped; }

    // Whether `failure` is a job stopped through its InterruptToken, not a failure of its own.
    static bool isInterruption(const std::exception_ptr &failure)
    {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const DBError &error) {
            return error.kind() == Kind::interrupted;
        } catch (...) {
        }
        return false;
    }

    QString description() const override
    {
        switch (m_kind) {
        case Kind::connectionFailed:
            return QStringLiteral("Connection failed: ") + m_message;
        case Kind::notConnected:
            return QStringLiteral("Not connected to a SQLite database.");
        case Kind::queryFailed:
        case Kind::readOnly:
        case Kind::interrupted:
            break;
        }
        return m_message;
    }

private:
    DBError(Kind kind, const QString &message) : m_kind(kind), m_message(message) {}

    Kind m_kind;
    QString m_message;
    bool m_scriptStopped = false;
};
