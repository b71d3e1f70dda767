#include "sql/DatabaseStatements.h"

QString DatabaseStatements::vacuum()
{
    return QStringLiteral("VACUUM");
}
