#pragma once

#include "models/CellKind.h"
#include "models/SidebarItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The outcome of one SQL statement. SQL failures travel in `error` rather than being thrown.
// Every result built gets a fresh refreshID, so views can tell a re-run from the previous run
// even when the contents are identical; copies keep it.
struct QueryResult {
    QStringList columns;
    QList<QStringList> rows;
    // By row, each cell's CellKind byte (CellKind.h); a row beyond this list has none known.
    QList<QByteArray> cellKinds;
    qint64 affectedRows = 0;
    bool isSelect = false;
    double executionTime = 0; // seconds
    std::optional<QString> error;
    std::optional<int> autoAppliedLimit;
    std::optional<SidebarItem> sourceItem;
    QUuid refreshID = QUuid::createUuid();

    // A statement that returned a result set (isSelect follows from a non-empty column list).
    static QueryResult rowsResult(QStringList columns, QList<QStringList> rows, double executionTime);
    // A statement without a result set.
    static QueryResult changeResult(qint64 affectedRows, double executionTime);
    // A failed statement: nothing but the time taken and the message.
    static QueryResult failure(QString error, double executionTime);

    // The cell's storage class, when the result knows it.
    std::optional<CellKind> cellKind(int row, int column) const { return CellKinds::at(cellKinds, row, column); }

    // "Error: …", "3 rows in 0.0123s" or "1 row affected in 0.0040s".
    QString statusText() const;
};
