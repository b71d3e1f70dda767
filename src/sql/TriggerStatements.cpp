/*
 * Builds the DROP TRIGGER text, its name qualified like a table's.
 */
#include "sql/TriggerStatements.h"

#include "sql/SqlText.h"

QString TriggerStatements::drop(const QString &database, const QString &trigger)
{
    return QStringLiteral("DROP TRIGGER ") + SqlText::qualifiedTableName(database, trigger);
}
