#pragma once

#include "models/ColumnInfo.h"
#include "models/DatabaseObjectInfo.h"
#include "models/QueryResult.h"
#include "sql/ResultSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseService;
struct RowCollector;
struct ValueCollector;

// What the work a screen model sends to the worker may do with the connection it runs on: run
// and read statements, the schema reads and writes it chains, and the facts of the connection it
// decides by. Opening, switching and closing the file, stopping its work and the remote session
// stay with the workspace that owns the service, so no job can end the connection under the
// others. A view of the service, not an owner; every call is executor only, as the service's
// own is (DatabaseService::submitJob hands a job one).
class DatabaseJob {
public:
    // Implicit: the service's own work (a savepoint it holds) is a job of its connection as well.
    DatabaseJob(DatabaseService &service) : m_service(&service) {}

    // ---- Statements ----
    QueryResult executeQueryNow(const QString &sql, const std::optional<QString> &database = std::nullopt);
    void execute(const QString &sql, bool allowReadOnly);
    void collectRows(const QString &sql, RowCollector &into);
    void collectValues(const QString &sql, ValueCollector &into);
    QStringList firstColumnValues(const QString &sql);
    bool statementWrites(const QString &sql);
    // What the engine tells of one statement without running it (StatementFactsReader); none on
    // a remote connection and when it cannot be prepared as one statement.
    std::optional<ResultSource::StatementFacts> statementFacts(const QString &statement);

    // ---- The schema ----
    QList<ColumnInfo> columnsNow(const QString &table, const QString &database);
    std::optional<QString> createStatement(const QString &name, const QString &type, const QString &database);
    // Whether the table was made WITHOUT ROWID, from table_list or else from its CREATE text.
    bool isWithoutRowID(const QString &table, const QString &createSQL, const QString &database);
    void dropTriggerNow(const DatabaseObjectInfo &trigger, const QString &database);

    // ---- The connection's facts ----
    bool isConnected() const;
    bool isRemote() const;
    bool isReadOnly() const;
    bool hasOpenTransactionNow();
    // Whether the connection is a remote session whose helper or link is gone, so a failure it
    // gave reads as an ended session rather than a refusal of the database.
    bool remoteSessionHasEnded() const;

private:
    DatabaseService *m_service;
};
