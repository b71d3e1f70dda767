#pragma once

#include <QList>
#include <QStringList>

// What `DatabaseService::collectRows` fills: column names and rows of cell texts.
struct RowCollector {
    QStringList columnNames;
    QList<QStringList> rows;
};
