#pragma once

#include "models/StoredValue.h"

#include <QList>
#include <QStringList>

// What `DatabaseService::collectValues` fills: column names and rows of the values exactly as
// stored, for work that must not lose a byte (literals, row locating, whole cells).
struct ValueCollector {
    QStringList columnNames;
    QList<QList<StoredValue>> rows;
};
