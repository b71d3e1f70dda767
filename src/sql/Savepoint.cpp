/*
 * Joins a fixed keyword and the bare name, which must already be a valid identifier.
 */
#include "sql/Savepoint.h"

QString Savepoint::begin() const
{
    return QStringLiteral("SAVEPOINT ") + name;
}

QString Savepoint::release() const
{
    return QStringLiteral("RELEASE ") + name;
}

QString Savepoint::rollbackTo() const
{
    return QStringLiteral("ROLLBACK TO ") + name;
}
