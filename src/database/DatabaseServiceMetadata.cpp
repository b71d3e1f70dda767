#include "database/DatabaseService.h"

// Placeholder bodies; the schema readers land with the metadata work.
QStringList DatabaseService::primaryKeyColumnNames(const QString &, const QString &) { throw DBError::notConnected(); }
QSet<QString> DatabaseService::uniqueColumnNames(const QString &, const QString &) { throw DBError::notConnected(); }
QList<ColumnInfo> DatabaseService::columnsNow(const QString &, const QString &) { throw DBError::notConnected(); }
QList<IndexInfo> DatabaseService::indexesNow(const QString &, const QString &) { throw DBError::notConnected(); }
QList<ForeignKeyInfo> DatabaseService::foreignKeysNow(const QString &, const QString &) { throw DBError::notConnected(); }
DatabaseService::TableOptions DatabaseService::tableOptions(const QString &, const QString &, const QString &) { return {}; }
std::optional<QString> DatabaseService::createStatement(const QString &, const QString &, const QString &) { throw DBError::notConnected(); }
TableDetails DatabaseService::tableDetailsNow(const QString &, const QString &, SidebarItem::Kind) { throw DBError::notConnected(); }
QList<DatabaseObjectInfo> DatabaseService::listTriggersNow(const QString &) { throw DBError::notConnected(); }
QString DatabaseService::triggerDefinitionNow(const DatabaseObjectInfo &, const QString &) { throw DBError::notConnected(); }
void DatabaseService::dropTriggerNow(const DatabaseObjectInfo &, const QString &) { throw DBError::notConnected(); }
