#pragma once

#include <QString>

#include <utility>

// The statements of one named savepoint. A savepoint nests inside a transaction the user
// already has open, so a write that must go whole or not at all can be undone without
// touching that transaction.
class Savepoint {
public:
    explicit Savepoint(QString name) : m_name(std::move(name)) {}

    QString open() const { return QStringLiteral("SAVEPOINT ") + m_name; }
    QString release() const { return QStringLiteral("RELEASE ") + m_name; }
    // Undoes everything since open() but leaves the savepoint standing: release() still ends it.
    QString rollBackTo() const { return QStringLiteral("ROLLBACK TO ") + m_name; }

private:
    QString m_name;
};
