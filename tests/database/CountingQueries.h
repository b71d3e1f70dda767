#pragma once

#include <QString>

// Counts without end: only an interrupt (or the test's clean-up) stops it.
inline const QString endlessCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");

// Runs long enough for the test to act while it runs, and ends on its own.
inline const QString longCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) SELECT count(*) FROM c");
