#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One page of a table's content as the page loader publishes it. No identity or equality.
struct TableData {
    QStringList columns;
    QList<QStringList> rows;
    qint64 totalRows = 0; // under the current filter, as far as it is known
    bool totalRowsExact = false;
    int page = 0; // zero-based
    int pageSize = 100; // always at least 1
    QString filterText;
    std::optional<QString> sortColumn; // absent for the table's natural order
    bool sortAscending = true;
    bool hasMoreRowsHint = false; // the page query saw a row beyond this page

    // Whether the paging footer offers a next page.
    bool hasNextPage() const;
    // "Rows 101 - 200 of 1250", or without the total when it is only an estimate.
    QString rangeLabel() const;
};
