#pragma once

#include "models/ColumnInfo.h"
#include "models/InexactCell.h"
#include "models/SidebarItem.h"
#include "models/StoredValue.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One read of a table page: everything the page query needs, taken on the GUI thread so the
// worker never looks at view-model state. The query asks for one row beyond `rowCount`; that
// row only tells that more rows exist, so no COUNT is ever needed.
//
// Each cell is read bounded: text up to what the grid draws (cellCharacterLimit characters,
// the cell marked cut beyond that), a BLOB by its length and, when small, its bytes. Cells
// whose text does not name the stored value keep what is known of it exactly, and rowid tables
// give each row's rowid, so a write can find the very row the user saw.
struct TablePageFetch {
    static constexpr int cellCharacterLimit = 2000;
    // The bytes read of a text cell: enough for cellCharacterLimit characters of four bytes,
    // and the start of one more (after a partly read sequence is dropped).
    static constexpr int cellByteLimit = 4 * cellCharacterLimit + 4;
    // BLOBs up to this size come with their bytes, so they can be compared exactly.
    static constexpr int keptBlobBytes = 256;

    struct Result {
        QStringList columns;
        QList<QStringList> rows; // at most rowCount
        QList<QHash<int, InexactCell>> inexactCells; // parallel to rows
        QList<QByteArray> cellKinds; // parallel to rows: each cell's CellKind byte
        QList<qint64> rowids;    // parallel to rows, or empty when not read
        QString rowidName;       // what the rowid was read as
        qint64 returnedRows = 0; // what the query returned, rowCount + 1 at most
    };

    SidebarItem item;
    int rowCount = 100;
    qint64 offset = 0;
    // Known columns name the select list; without them the job asks the source for its names
    // first, reading no row.
    QList<ColumnInfo> cachedStructure;
    QStringList quickFilterColumns;
    QString filterText;
    QList<TableFilterRule> rules;
    TableFilterJoinMode joinMode = TableFilterJoinMode::and_;
    std::optional<QString> sortColumn; // unqualified; absent or empty leaves the table's order
    bool sortAscending = true;

    // The page query over the cached structure's columns, without a rowid.
    QString sql() const;
    // The page query over `columns`: the rowid first when `rowidName` is given, then one
    // bounded value per column.
    QString sql(const QStringList &columns, const QString &rowidName) const;

    // The statement that names the source's columns and reads no row.
    QString columnNamesSQL() const;
    // Fills the result's rows from the values the page query read (at most rowCount of them),
    // `result.columns` and `result.rowidName` telling what the query asked for. A rowid that is
    // no integer drops the rowids of the whole page.
    void fillRows(Result &result, const QList<QList<StoredValue>> &read) const;
};
