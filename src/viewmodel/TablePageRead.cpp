/*
 * Reads one table page inside a database job: first the column names, then the values, together
 * with a row identifier where one can be had. The names come first because they decide which
 * identifier is asked for, and a table that proves to have none is read again without it.
 */
#include "viewmodel/TablePageRead.h"

#include "database/DatabaseService.h"
#include "sql/RowLocator.h"
#include "viewmodel/FailureText.h"

TablePageFetch::Result TablePageRead::runNow(DatabaseJob &job, const TablePageFetch &fetch)
{
    TablePageFetch::Result result;
    result.columns = fieldNames(fetch.cachedStructure);
    if (result.columns.isEmpty()) {
        // The names alone: a statement that reads no row never reads a BLOB.
        RowCollector probe;
        job.collectRows(fetch.columnNamesSQL(), probe);
        result.columns = std::move(probe.columnNames);
    }

    if (result.columns.isEmpty())
        return result;

    ValueCollector collector;
    // Only tables are asked for an identifier. An empty name means there is none, and the steps
    // below branch on that.
    if (fetch.item.isTable())
        result.rowidName = RowLocator::rowidName(result.columns).value_or(QString());
    if (!result.rowidName.isEmpty()) {
        try {
            job.collectValues(fetch.sql(result.columns, result.rowidName), collector);
        } catch (const DescribedError &error) {
            // WITHOUT ROWID: read without it. Any other failure (an interrupted read among them)
            // is not read again.
            if (!error.description().contains(QLatin1String("no such column")))
                throw;
            // The cleared name leads into the plain read below, and the fresh collector drops
            // anything the failed read left behind.
            result.rowidName.clear();
            collector = ValueCollector();
        }
    }
    if (result.rowidName.isEmpty())
        job.collectValues(fetch.sql(result.columns, QString()), collector);

    fetch.fillRows(result, collector.rows);
    return result;
}

QFuture<TablePageFetch::Result> TablePageRead::fetchTablePage(DatabaseService &service, TablePageFetch request,
                                                              std::shared_ptr<InterruptToken> interrupt)
{
    return service.submitJob([request = std::move(request)](DatabaseJob &job) { return runNow(job, request); },
                             std::move(interrupt));
}
