#pragma once

#include "sql/ResultSource.h"

#include <QString>

#include <optional>

class DatabaseService;

// What the engine of a local connection says about a statement it prepares, for ResultSource's
// proof by column metadata.
struct StatementFactsReader {
    // Whether the open engine can name a column's origin (built with ENABLE_COLUMN_METADATA).
    static bool engineHasColumnMetadata();
    // Executor only, on a local connection. Prepares the statement alone, with an authorizer
    // that notes which tables views read. None when it does not prepare, is not one statement,
    // or no local connection is open.
    static std::optional<ResultSource::StatementFacts> readFacts(DatabaseService &service, const QString &statement);
};
