#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// What `DatabaseService::collectRows` fills: column names and rows of cell texts.
struct RowCollector {
    QStringList columnNames;
    QList<QStringList> rows;
    // Parallel to rows: each cell's CellKind byte (models/CellKind.h). Empty when a remote
    // helper did not send them.
    QList<QByteArray> kinds;
};
