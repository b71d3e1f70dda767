/*
 * Joins the import counts above zero into one line, in fixed order.
 */
#include "models/CSVImportResult.h"

#include <QStringList>

QString CSVImportResult::summary() const
{
    QStringList parts;
    if (insertedRows >= 1)
        parts << QString::number(insertedRows) + QStringLiteral(" inserted");
    if (skippedRows > 0)
        parts << QString::number(skippedRows) + QStringLiteral(" skipped");
    if (replacedRows >= 1)
        parts << QString::number(replacedRows) + QStringLiteral(" replaced");
    // `totalRows` plays no part: 50 rows with all three counts at 0 still read "0 imported".
    if (parts.isEmpty())
        return QStringLiteral("0 imported");
    return parts.join(QStringLiteral(" \u2022 "));
}
