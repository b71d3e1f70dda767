#pragma once

#include "models/CSVImportDuplicateHandling.h"

#include <QString>

// What a finished CSV import achieved.
struct CSVImportResult {
    int totalRows = 0;
    int insertedRows = 0;
    int skippedRows = 0;
    int replacedRows = 0;
    CSVImportDuplicateHandling duplicateHandling = CSVImportDuplicateHandling::abort;

    // "120 inserted • 3 skipped", or "0 imported" when nothing was counted.
    QString summary() const;
};
