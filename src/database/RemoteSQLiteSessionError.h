#pragma once

#include "models/DescribedError.h"

#include <exception>

// The error type of `RemoteSQLiteSession`; the description is exactly the message.
class RemoteSQLiteSessionError : public DescribedError {
public:
    enum class Kind { invalidConfiguration, launchFailed, protocolFailure, remoteFailure };

    RemoteSQLiteSessionError(Kind kind, const QString &message) : m_kind(kind), m_message(message) {}

    static RemoteSQLiteSessionError invalidConfiguration(const QString &m) { return {Kind::invalidConfiguration, m}; }
    static RemoteSQLiteSessionError launchFailed(const QString &m) { return {Kind::launchFailed, m}; }
    static RemoteSQLiteSessionError protocolFailure(const QString &m) { return {Kind::protocolFailure, m}; }
    static RemoteSQLiteSessionError remoteFailure(const QString &m) { return {Kind::remoteFailure, m}; }

    // The same error, raised because the session had ended: closed by its owner, or its output
    // ended after the helper was ready. Callers tell a dropped session by this, never by text.
    RemoteSQLiteSessionError endingSession() const
    {
        RemoteSQLiteSessionError ended = *this;
        ended.m_sessionEnded = true;
        return ended;
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString description() const override { return m_message; }
    bool isSessionEnded() const { return m_sessionEnded; }

    // Whether `failure` is an error of a session that had ended.
    static bool isSessionEnded(const std::exception_ptr &failure)
    {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const RemoteSQLiteSessionError &error) {
            return error.isSessionEnded();
        } catch (...) {
        }
        return false;
    }

private:
    Kind m_kind;
    QString m_message;
    bool m_sessionEnded = false;
};
