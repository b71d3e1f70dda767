#pragma once

#include <sqlite3.h>

// A prepared statement of the engine, finalized when the guard goes, on every path out.
struct StatementGuard {
    sqlite3_stmt *statement = nullptr;

    StatementGuard() = default;
    StatementGuard(const StatementGuard &) = delete;
    StatementGuard &operator=(const StatementGuard &) = delete;
    ~StatementGuard() { sqlite3_finalize(statement); }
};
