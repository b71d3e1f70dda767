#pragma once

#include "models/DescribedError.h"

// The error type of `RemoteSQLiteSession`; the description is exactly the message.
class RemoteSQLiteSessionError : public DescribedError {
public:
    enum class Kind { invalidConfiguration, launchFailed, protocolFailure, remoteFailure };

    RemoteSQLiteSessionError(Kind kind, const QString &message) : m_kind(kind), m_message(message) {}

    static RemoteSQLiteSessionError invalidConfiguration(const QString &m) { return {Kind::invalidConfiguration, m}; }
    static RemoteSQLiteSessionError launchFailed(const QString &m) { return {Kind::launchFailed, m}; }
    static RemoteSQLiteSessionError protocolFailure(const QString &m) { return {Kind::protocolFailure, m}; }
    static RemoteSQLiteSessionError remoteFailure(const QString &m) { return {Kind::remoteFailure, m}; }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString description() const override { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};
