#pragma once

#include <QString>

// The statements of one named savepoint. The name goes into the text bare, so it must be a plain
// word; the callers name their savepoints themselves and never after user input.
struct Savepoint {
    QString name;

    QString begin() const;      // "SAVEPOINT <name>"
    QString release() const;    // "RELEASE <name>": commits unless an outer transaction is open
    QString rollbackTo() const; // "ROLLBACK TO <name>": undoes the work but keeps the savepoint open
};
