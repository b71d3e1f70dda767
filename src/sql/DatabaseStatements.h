#pragma once

#include <QString>

// Statements that act on the database file as a whole.
struct DatabaseStatements {
    // "VACUUM": rebuilds the file, and writes its header into a file that has none yet.
    static QString vacuum();
};
