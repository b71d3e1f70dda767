#pragma once

#include "models/ColumnInfo.h"
#include "models/QueryExportFormat.h"
#include "models/SidebarItem.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"
#include "sql/SqlText.h"

#include <QString>
#include <QStringList>

#include <optional>

// What one table export reads, all taken on the GUI thread when it starts, so a filter or sort
// changed while it runs cannot make it skip or repeat rows.
struct TableExportRequest {
    SidebarItem item;
    QueryExportFormat format = QueryExportFormat::csv;
    QString destinationPath;
    QList<ColumnInfo> structure;
    QStringList filterColumns;
    QString filterText;
    QList<TableFilterRule> rules;
    TableFilterJoinMode joinMode = TableFilterJoinMode::and_;
    std::optional<QString> sortColumn;
    bool sortAscending = true;
    int batchSize = 1000;

    // The names of the known structure's columns, in order.
    QStringList structureNames() const
    {
        QStringList names;
        names.reserve(structure.size());
        for (const ColumnInfo &column : structure)
            names.append(column.field);
        return names;
    }
    bool writesLiterals() const { return format == QueryExportFormat::insertStatements; }
    QString table() const { return SqlText::qualifiedTableName(item.database, item.name); }
    QString where() const { return SqlText::tableFilterWhereClause(filterText, filterColumns, rules, joinMode); }
    bool isSorted() const { return sortColumn && !sortColumn->isEmpty(); }
    QString sortKey() const { return SqlText::quoteIdentifier(sortColumn.value_or(QString())); }
    QString direction() const { return sortAscending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"); }
    QString orderBy() const { return isSorted() ? QStringLiteral(" ORDER BY ") + sortKey() + direction() : QString(); }
};
