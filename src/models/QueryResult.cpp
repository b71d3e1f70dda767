/*
 * Builds the three kinds of statement outcome and words each one as a status line. The builders
 * fill only the fields that fit their case, and statusText picks its wording from those fields,
 * testing the error first.
 */
#include "models/QueryResult.h"

QueryResult QueryResult::rowsResult(QStringList columns, QList<QStringList> rows, double executionTime)
{
    QueryResult result;
    // Must run before the move below empties columns. With no columns, isSelect stays false and
    // the status reads like "0 rows affected in 0.0123s".
    result.isSelect = !columns.isEmpty();
    result.columns = std::move(columns);
    result.rows = std::move(rows);
    result.executionTime = executionTime;
    return result;
}

QueryResult QueryResult::changeResult(qint64 affectedRows, double executionTime)
{
    QueryResult result;
    result.affectedRows = affectedRows;
    result.executionTime = executionTime;
    return result;
}

QueryResult QueryResult::failure(QString error, double executionTime)
{
    QueryResult result;
    result.error = std::move(error);
    result.executionTime = executionTime;
    return result;
}

namespace {

QString rowCountText(qint64 count)
{
    return QString::number(count) + (count == 1 ? QLatin1String(" row") : QLatin1String(" rows"));
}

} // namespace

QString QueryResult::statusText() const
{
    // A failed result also has isSelect false, so without this early return it would be reported
    // as "0 rows affected".
    if (error)
        return QStringLiteral("Error: ") + *error;
    // asprintf ignores the locale, so the decimal point is always ".".
    const QString time = QString::asprintf("%.4f", executionTime) + QLatin1Char('s');
    if (isSelect)
        return rowCountText(rows.size()) + QStringLiteral(" in ") + time;
    return rowCountText(affectedRows) + QStringLiteral(" affected in ") + time;
}
