#pragma once

#include "sql/TablePageFetch.h"

#include <QFuture>

#include <memory>

class DatabaseJob;
class DatabaseService;
class InterruptToken;

// The read of one table page on the service's worker: the column names when the request knows
// none, the page query (with the rowid where the table has one), and the rows it gave.
struct TablePageRead {
    // Executor only: runs the query with the service's row collector.
    static TablePageFetch::Result runNow(DatabaseJob &job, const TablePageFetch &fetch);
    // Submits the read to the service's worker behind whatever work is queued there;
    // `interrupt`, when given, lets DatabaseService::interrupt stop it.
    static QFuture<TablePageFetch::Result> fetchTablePage(DatabaseService &service, TablePageFetch request,
                                                          std::shared_ptr<InterruptToken> interrupt = {});
};
