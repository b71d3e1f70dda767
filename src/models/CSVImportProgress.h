#pragma once

#include <QString>

// How far a running CSV import has got.
struct CSVImportProgress {
    int importedRows = 0;
    int totalRows = 0;
    QString detail; // the progress line
};
