/*
 * The gap in whole seconds runs through rising limits, and the first one it stays under picks the
 * unit; division drops the rest.
 */
#include "views/query/RelativeDateText.h"

namespace {

QString phrased(qint64 count, const char *unit, bool past)
{
    const QString amount = QStringLiteral("%1 %2").arg(count).arg(QLatin1String(unit));
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace

QString relativeDateText(const QDateTime &when, const QDateTime &now)
{
    const qint64 seconds = when.secsTo(now);
    // The sign picks the wording only, so the limits below work on a positive span.
    const bool past = seconds >= 0;
    const qint64 span = past ? seconds : -seconds;
    if (span < 1)
        return QStringLiteral("now");
    if (span < 60)
        return phrased(span, "sec.", past);
    if (span < 3600)
        return phrased(span / 60, "min.", past);
    if (span < 86400)
        return phrased(span / 3600, "hr.", past);
    const qint64 days = span / 86400;
    if (days == 1)
        return past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
    if (days < 7)
        return phrased(days, "days", past);
    // Whole weeks only: 13 days give 13 / 7 = 1, which reads "1 wk. ago".
    if (days < 31)
        return phrased(days / 7, "wk.", past);
    // Months count as 30 days, so 364 days give 12.
    if (days < 365)
        return phrased(days / 30, "mo.", past);
    return phrased(days / 365, "yr.", past);
}
