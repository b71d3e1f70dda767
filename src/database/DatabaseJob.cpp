/*
 * Forwards each call on the calling thread to the service behind `m_service`, with no queueing,
 * locking or error handling of its own, so what the service throws reaches the job unchanged.
 */
#include "database/DatabaseJob.h"

#include "database/DatabaseService.h"
#include "database/StatementFactsReader.h"

QueryResult DatabaseJob::executeQueryNow(const QString &sql, const std::optional<QString> &database)
{
    // A statement that fails comes back as text in the result's error, while a closed connection
    // throws. A given `database` stays the service's current one after the call.
    return m_service->executeQueryNow(sql, database);
}

void DatabaseJob::execute(const QString &sql, bool allowReadOnly)
{
    // With `allowReadOnly` false, a modifying statement on a read-only connection throws before it
    // is run.
    m_service->execute(sql, allowReadOnly);
}

void DatabaseJob::collectRows(const QString &sql, RowCollector &into)
{
    m_service->collectRows(sql, into);
}

void DatabaseJob::collectValues(const QString &sql, ValueCollector &into)
{
    m_service->collectValues(sql, into);
}

QStringList DatabaseJob::firstColumnValues(const QString &sql)
{
    // Rows whose first field is empty are left out, so the list can be shorter than the result.
    return m_service->firstColumnValues(sql);
}

bool DatabaseJob::statementWrites(const QString &sql)
{
    return m_service->statementWrites(sql);
}

std::optional<ResultSource::StatementFacts> DatabaseJob::statementFacts(const QString &statement)
{
    return StatementFactsReader::readFacts(*m_service, statement);
}

QList<ColumnInfo> DatabaseJob::columnsNow(const QString &table, const QString &database)
{
    return m_service->columnsNow(table, database);
}

std::optional<QString> DatabaseJob::createStatement(const QString &name, const QString &type, const QString &database)
{
    return m_service->createStatement(name, type, database);
}

bool DatabaseJob::isWithoutRowID(const QString &table, const QString &createSQL, const QString &database)
{
    return m_service->tableOptions(table, createSQL, database).isWithoutRowID;
}

void DatabaseJob::dropTriggerNow(const DatabaseObjectInfo &trigger, const QString &database)
{
    m_service->dropTriggerNow(trigger, database);
}

bool DatabaseJob::isConnected() const
{
    return m_service->isConnected();
}

bool DatabaseJob::isRemote() const
{
    return m_service->isRemote();
}

bool DatabaseJob::isReadOnly() const
{
    return m_service->isReadOnly();
}

bool DatabaseJob::hasOpenTransactionNow()
{
    return m_service->hasOpenTransactionNow();
}

bool DatabaseJob::remoteSessionHasEnded() const
{
    const RemoteSQLiteSession *session = m_service->remoteSession();
    // A local or closed connection has no session and answers false.
    return session && session->hasEnded();
}
