/*
 * Builds the SELECT for one table page, runs it and trims the answer to the page size. The queued
 * form carries its own copy of the request to the service's worker, where the direct form does the
 * work.
 */
#include "viewmodel/TablePageFetch.h"

#include "database/DatabaseService.h"
#include "database/SqlText.h"

QString TablePageFetch::sql() const
{
    QString order;
    if (sortColumn && !sortColumn->isEmpty())
        order = QStringLiteral(" ORDER BY ") + SqlText::quoteIdentifier(*sortColumn)
            + (sortAscending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));

    // With rowCount 100 and offset 200 this ends in LIMIT 101 OFFSET 200. The count is widened
    // before the addition, so the largest int does not overflow.
    return QStringLiteral("SELECT ") + SqlText::displaySelectList(cachedStructure) + QStringLiteral(" FROM ")
        + SqlText::qualifiedTableName(item.database, item.name)
        + SqlText::tableFilterWhereClause(filterText, quickFilterColumns, rules, joinMode) + order
        + QStringLiteral(" LIMIT ") + QString::number(qint64(rowCount) + 1) + QStringLiteral(" OFFSET ")
        + QString::number(offset);
}

TablePageFetch::Result TablePageFetch::runNow(DatabaseService &service) const
{
    RowCollector collector;
    service.collectRows(sql(), collector);
    Result result;
    result.columns = std::move(collector.columnNames);
    // Counted before the rows are moved out and trimmed: 101 here with 100 rows kept still tells
    // that another page follows.
    result.returnedRows = collector.rows.size();
    result.rows = std::move(collector.rows);
    if (result.rows.size() > rowCount)
        result.rows.resize(rowCount);
    return result;
}

QFuture<TablePageFetch::Result> TablePageFetch::fetchTablePage(DatabaseService &service, TablePageFetch request,
                                                               std::shared_ptr<InterruptToken> interrupt)
{
    // The service is captured as a bare pointer, so it must outlive the queued read.
    return service.submit([svc = &service, request = std::move(request)] { return request.runNow(*svc); },
                          std::move(interrupt));
}
