#pragma once

#include <QString>

#include <utility>

// What the backup copy before a write came to. The status line names it after the write's own
// outcome, so a write that went without a copy says why.
struct BackupOutcome {
    enum class Kind {
        // None is wanted: nothing is open, the file is read-only, or it has no path.
        notWanted,
        // The copy was written to `location`.
        written,
        // A transaction the user opened is still open: the write joins it, and a copy of the
        // committed file could not hold that transaction's changes anyway.
        transactionOpen,
    };

    Kind kind = Kind::notWanted;
    QString location;

    static BackupOutcome notWanted() { return {}; }
    static BackupOutcome written(QString location) { return {Kind::written, std::move(location)}; }
    static BackupOutcome transactionOpen() { return {Kind::transactionOpen, {}}; }

    friend bool operator==(const BackupOutcome &, const BackupOutcome &) = default;
};
