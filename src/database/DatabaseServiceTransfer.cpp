#include "database/DatabaseService.h"

// Placeholder bodies; dumps, imports, backups and WAL detection land with the transfer work.
bool DatabaseService::hasActiveWALNow() { return false; }
void DatabaseService::backupNow(const QString &) { throw DBError::notConnected(); }
void DatabaseService::dumpDatabaseNow(const QString &, const QList<DatabaseDumpObject> &, const DatabaseDumpOptions &,
                                      const QString &, const std::function<void(const DatabaseDumpProgress &)> &)
{
    throw DBError::notConnected();
}
void DatabaseService::importSQLNow(const QString &, const std::function<void(const DatabaseImportProgress &)> &)
{
    throw DBError::notConnected();
}
