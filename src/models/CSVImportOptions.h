#pragma once

#include "models/CSVImportDuplicateHandling.h"

// How a CSV file is imported; the defaults are what the import sheet starts with.
struct CSVImportOptions {
    bool firstRowIsHeader = true;
    bool treatEmptyFieldsAsNull = true;
    bool trimWhitespace = false;
    int batchSize = 200; // rows per INSERT statement
    CSVImportDuplicateHandling duplicateHandling = CSVImportDuplicateHandling::abort;
};
