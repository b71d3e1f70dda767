#pragma once

#include "database/InterruptToken.h"
#include "models/ColumnInfo.h"
#include "models/SidebarItem.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DatabaseService;

// One read of a table page: everything the page query needs, taken on the GUI thread so the
// worker never looks at view-model state. The query asks for one row beyond `rowCount`; that
// row only tells that more rows exist, so no COUNT is ever needed.
struct TablePageFetch {
    struct Result {
        QStringList columns;
        QList<QStringList> rows; // at most rowCount
        qint64 returnedRows = 0; // what the query returned, rowCount + 1 at most
    };

    SidebarItem item;
    int rowCount = 100;
    qint64 offset = 0;
    // Known columns pick the select list (BLOB values as their size text); empty selects *.
    QList<ColumnInfo> cachedStructure;
    QStringList quickFilterColumns;
    QString filterText;
    QList<TableFilterRule> rules;
    TableFilterJoinMode joinMode = TableFilterJoinMode::and_;
    std::optional<QString> sortColumn; // unqualified; absent or empty leaves the table's order
    bool sortAscending = true;

    QString sql() const;

    // Executor only: runs the query with the service's row collector.
    Result runNow(DatabaseService &service) const;
    // Submits the read to the service's worker behind whatever work is queued there;
    // `interrupt`, when given, lets DatabaseService::interrupt stop it.
    static QFuture<Result> fetchTablePage(DatabaseService &service, TablePageFetch request,
                                          std::shared_ptr<InterruptToken> interrupt = {});
};
