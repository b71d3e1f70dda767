#pragma once

#include "models/RawValue.h"

#include <QHash>
#include <QString>

// What a CSV import does with a row that collides with an existing key. The raw values are
// also the titles of the import sheet's picker.
enum class CSVImportDuplicateHandling { abort, skip, replace };

inline QString rawValue(CSVImportDuplicateHandling handling)
{
    switch (handling) {
    case CSVImportDuplicateHandling::abort: return QStringLiteral("Abort on Duplicate");
    case CSVImportDuplicateHandling::skip: return QStringLiteral("Skip Duplicates");
    case CSVImportDuplicateHandling::replace: return QStringLiteral("Replace Existing");
    }
    return {};
}

inline QString title(CSVImportDuplicateHandling handling) { return rawValue(handling); }

template <>
inline QList<CSVImportDuplicateHandling> allCases<CSVImportDuplicateHandling>()
{
    return {CSVImportDuplicateHandling::abort, CSVImportDuplicateHandling::skip,
            CSVImportDuplicateHandling::replace};
}

inline size_t qHash(CSVImportDuplicateHandling handling, size_t seed = 0)
{
    return qHash(rawValue(handling), seed);
}
