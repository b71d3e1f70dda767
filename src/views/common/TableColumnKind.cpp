/*
 * Sorts column types into date, date-time, time or none by searching the type's name, and uses
 * that kind to read and write text in one fixed form. parseDate() and formatDate() both go through
 * kind() and formatOf(), so what one writes the other can read for the same type. parseLocal()
 * does the actual reading and is stricter than Qt's own parser. Nothing is stored between calls.
 */
#include "views/common/TableColumnKind.h"

#include <QLocale>
#include <QTimeZone>

namespace {

QString formatOf(TableColumnKind::Kind kind)
{
    switch (kind) {
    case TableColumnKind::Kind::dateTime:
        return QStringLiteral("yyyy-MM-dd HH:mm:ss");
    case TableColumnKind::Kind::date:
        return QStringLiteral("yyyy-MM-dd");
    case TableColumnKind::Kind::time:
    case TableColumnKind::Kind::none:
        break;
    }
    return QStringLiteral("HH:mm:ss");
}

} // namespace

bool TableColumnKind::isDate(const QString &type)
{
    const QString lowered = type.toLower();
    return lowered.contains(QLatin1String("date")) && !lowered.contains(QLatin1String("datetime"));
}

bool TableColumnKind::isDateTime(const QString &type)
{
    const QString lowered = type.toLower();
    return lowered.contains(QLatin1String("datetime")) || lowered.contains(QLatin1String("timestamp"));
}

bool TableColumnKind::isTime(const QString &type)
{
    const QString lowered = type.toLower();
    // "time without time zone" passes by the last test, while "timestamp" passes none of the
    // three.
    return lowered == QLatin1String("time") || lowered.startsWith(QLatin1String("time("))
        || lowered.contains(QLatin1String(" time"));
}

TableColumnKind::Kind TableColumnKind::kind(const QString &type)
{
    // The order matters: "timestamp with time zone" also passes isTime() because of its " time",
    // and has to be caught here first.
    if (isDateTime(type))
        return Kind::dateTime;
    if (isDate(type))
        return Kind::date;
    if (isTime(type))
        return Kind::time;
    return Kind::none;
}

std::optional<QDateTime> TableColumnKind::parseDate(const QString &value, const QString &type)
{
    const QString trimmed = value.trimmed();
    const Kind chosen = kind(type);
    if (trimmed.isEmpty() || chosen == Kind::none)
        return std::nullopt;
    // parseLocal() does not trim, and its exact comparison would refuse surrounding blanks, so it
    // gets the trimmed copy.
    return parseLocal(trimmed, formatOf(chosen), chosen);
}

// The moment is converted to local time first: 23:30 UTC on 5 March is written as 01:30 on 6 March
// where the zone is two hours ahead.
QString TableColumnKind::formatDate(const QDateTime &moment, const QString &type)
{
    // The C locale gives ASCII digits and the Gregorian calendar whatever the user's locale.
    return QLocale::c().toString(moment.toLocalTime(), formatOf(kind(type)));
}

std::optional<QDateTime> TableColumnKind::parseLocal(const QString &text, const QString &format, Kind kind)
{
    const QLocale c = QLocale::c();
    QDateTime parsed;
    if (kind == Kind::time) {
        const QTime time = c.toTime(text, format);
        if (!time.isValid())
            return std::nullopt;
        parsed = QDateTime(QDate(2000, 1, 1), time, Qt::LocalTime);
    } else if (kind == Kind::date) {
        const QDate date = c.toDate(text, format);
        if (!date.isValid())
            return std::nullopt;
        // startOfDay() gives the first moment that exists on that day, which matters in zones
        // where a clock change skips midnight.
        parsed = date.startOfDay(Qt::LocalTime);
    } else {
        parsed = c.toDateTime(text, format);
        if (!parsed.isValid())
            return std::nullopt;
        parsed.setTimeSpec(Qt::LocalTime);
    }
    // Qt reads a few looser forms (one-digit fields); the text must be exactly what the form writes.
    if (!parsed.isValid() || c.toString(parsed, format) != text)
        return std::nullopt;
    // Reached only when the text survived the round trip. "2024-1-5" would be written back as
    // "2024-01-05", which differs, so it gives none.
    return parsed;
}
