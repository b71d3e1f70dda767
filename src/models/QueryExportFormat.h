/*
 * Ties each export format to a fixed text and lists the formats, which lets fromRawValue turn such
 * a text back into its format.
 */
#pragma once

#include "models/RawValue.h"

#include <QHash>

// The formats offered for exporting query results and table content.
enum class QueryExportFormat { csv, json, insertStatements };

inline QString rawValue(QueryExportFormat format)
{
    switch (format) {
    case QueryExportFormat::csv: return QStringLiteral("csv");
    case QueryExportFormat::json: return QStringLiteral("json");
    case QueryExportFormat::insertStatements: return QStringLiteral("insertStatements");
    }
    return {};
}

template <>
inline QList<QueryExportFormat> allCases<QueryExportFormat>()
{
    // fromRawValue searches only this list, so a format left out here would have a text but could
    // not be parsed from it.
    return {QueryExportFormat::csv, QueryExportFormat::json, QueryExportFormat::insertStatements};
}

inline size_t qHash(QueryExportFormat format, size_t seed = 0)
{
    return qHash(rawValue(format), seed);
}
