#pragma once

#include <QString>

// Statements that act on the connection or the database file as a whole.
struct DatabaseStatements {
    // "VACUUM": rebuilds the file, and writes its header into a file that has none yet.
    static QString vacuum();
    // A copy of one schema (an empty one means main) written to a new file at `path`.
    static QString vacuumInto(const QString &database, const QString &path);
    // The engine leaves foreign keys unenforced on every new connection, and after a script
    // that turned them off.
    static QString enableForeignKeys();
    // Counts the rows of main's schema table: preparing it parses the whole schema and stepping
    // it reads the schema table's pages, so a file that is not a database fails here.
    static QString readSchema();
    // The rows the last finished INSERT, UPDATE or DELETE wrote itself, without what its
    // triggers wrote.
    static QString lastChanges();
    // Ends whatever transaction is open, undoing it.
    static QString rollback();
};
