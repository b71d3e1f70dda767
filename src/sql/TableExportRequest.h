#pragma once

#include "models/ColumnInfo.h"
#include "models/QueryExportFormat.h"
#include "models/SidebarItem.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"
#include "sql/SqlText.h"

#include <QString>
#include <QStringList>

#include <QtGlobal>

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

    // The columns the export writes, of the known structure: for INSERT statements only those
    // an INSERT may name (no generated or hidden ones), else all of them.
    QStringList exportedNames() const
    {
        QStringList names;
        for (const ColumnInfo &column : structure) {
            if (!writesLiterals() || column.isInsertable())
                names.append(column.field);
        }
        return names;
    }
    bool writesLiterals() const { return format == QueryExportFormat::insertStatements; }
    QString table() const { return SqlText::qualifiedTableName(item.database, item.name); }
    QString where() const { return SqlText::tableFilterWhereClause(filterText, filterColumns, rules, joinMode); }
    bool isSorted() const { return sortColumn && !sortColumn->isEmpty(); }
    QString sortKey() const { return SqlText::quoteIdentifier(sortColumn.value_or(QString())); }
    QString direction() const { return sortAscending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"); }
    QString orderBy() const { return isSorted() ? QStringLiteral(" ORDER BY ") + sortKey() + direction() : QString(); }

    // How many rows the export will write.
    QString countStatement() const;
    // The whole export in one statement, as a local file reads it: the stored values of the
    // exported columns for INSERT statements; otherwise the display select list, which shows binary-declared columns' BLOBs as
    // their size and so never reads their bytes.
    QString selectStatement() const;

    // ---- Remote files: read in batches in rowid order ----

    // No rows: the source's own column names.
    QString probeStatement() const;
    // The values a remote export reads of `names`: the stored values for INSERT statements; for
    // the text formats a BLOB as its size in any column, so its bytes never travel.
    QString remoteValueList(const QStringList &names) const;
    // The whole export in one statement, for sources that cannot be paged by rowid.
    QString remoteSelectStatement(const QString &valueList) const;
    // One batch of at most `limit` rows: the rowid (named `rowid`), then the sort value when
    // sorted, then the values; after the row last read, whose rowid is `lastRowid` and whose sort
    // value has the literal `lastSortLiteral` (none when it was NULL).
    QString batchStatement(const QString &valueList, const QString &rowid, const std::optional<qint64> &lastRowid,
                           const std::optional<QString> &lastSortLiteral, int limit) const;
    // A name for the rowid that no column of the source takes; empty when all three are taken.
    static QString rowidAlias(const QStringList &columns);
};
