#pragma once

#include <QString>

// Statements that keep the worker busy until they are stopped, for the tests of what a close,
// a cancel or a quit does to work in progress. Each writes into a table f(s).
namespace SlowStatements {

// Never ends on its own.
inline QString endlessRead()
{
    return QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT count(*) FROM c");
}

// Never ends on its own either; it would add its row only at its end.
inline QString endlessWrite()
{
    return QStringLiteral("INSERT INTO f(s) SELECT 'late' FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                          "SELECT n + 1 FROM c) SELECT max(n) FROM c)");
}

// Runs for a good while and then writes its row: an end that waited for it, or let it run on,
// would find the row in the file.
inline QString longWrite()
{
    return QStringLiteral("INSERT INTO f(s) SELECT 'late' FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                          "SELECT n + 1 FROM c WHERE n < 60000000) SELECT max(n) FROM c)");
}

} // namespace SlowStatements
