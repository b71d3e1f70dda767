#pragma once

#include "sql/RowLocator.h"

class DatabaseJob;

// The run of a single-row UPDATE or DELETE that RowLocator describes: the count before it and the
// statement itself, in one job on the service's worker.
struct GuardedRowWrite {
    // Executor only. Counts the rows the conditions match and runs the statement only when that
    // is exactly one row (or several whole-row duplicates, equal in every value and storage
    // class, that a LIMIT form can narrow to one);
    // count and statement run in the same job, so nothing of this tab runs between them. On a
    // read-only connection the statement goes straight to the service, which refuses it.
    // Throws what the service throws when no database is open.
    static RowLocator::SingleRowOutcome runSingleRowWrite(DatabaseJob &job,
                                                          const RowLocator::SingleRowWrite &write);
    // Executor only. For each chain, whether a row refers along it to a row of `table` that
    // `conditions` pick (every row when there are none): what a delete or update of those rows
    // reaches through the keys' actions. Run just before the change, in its job; a check that
    // cannot answer counts as reached.
    static QList<bool> rowsReached(DatabaseJob &job, const QString &database, const QString &table,
                                   const QStringList &conditions,
                                   const QList<QList<ForeignKeyListing::Link>> &chains);
    // Executor only. Whether the open engine was built with ENABLE_UPDATE_DELETE_LIMIT.
    static bool supportsUpdateDeleteLimit(DatabaseJob &job);
};
