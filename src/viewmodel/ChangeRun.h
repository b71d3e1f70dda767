#pragma once

#include "viewmodel/BackupOutcome.h"
#include "viewmodel/Outcome.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <functional>

class DatabaseJob;

// The pieces of the frame every change of a workspace shares (a backup, the work on the
// worker, the status line naming the backup), as the screen models hand them to the runner.

// The texts of one change: its backup's action, the phrase of "Could not create backup
// before <verb phrase>: …", and the statuses of a skipped and a failed run.
struct ChangeTexts {
    QString action;
    QString verbPhrase;
    QString skippedStatus;
    QString failedStatus;
};

// The work of a change, run on the worker once the backup is made: answers the name of what
// it created (empty when it created nothing), or throws its failure.
using ChangeWork = std::function<QString(DatabaseJob &)>;

// Starts the work of a change once the backup is made, for work that is more than one job on
// the worker: the future answers what ChangeWork answers.
using ChangeStart = std::function<QFuture<QString>()>;

// What a change's run leaves to the operation: its outcome so far and the backup it made.
struct ChangeRun {
    ChangeOutcome outcome;
    BackupOutcome backup;
};

// The first step of every change, for an operation that shows its own progress and its
// failures in its own sheet (the imports) as for the change runner: the backup, how it ended,
// and whether the file closed while the copy was made. The work starts only when it may: it
// would otherwise reach whatever file the workspace holds by then.
struct BackupStep {
    BackupOutcome backup;
    std::exception_ptr failure;
    bool fileClosed = false;

    bool letsWorkStart() const { return !failure && !fileClosed; }
};

// A change whose work is one statement on the schema.
ChangeWork changeStatement(QString sql, QString database);
