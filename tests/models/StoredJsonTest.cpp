/*
 * Checks the conversions between JSON values and the UUIDs, dates and whole numbers kept in stored
 * records. Writing always succeeds with one fixed form, while reading returns an optional that is
 * empty when the value has the wrong type, form or range. Dates are counted in seconds from the
 * start of 2001 in UTC.
 */
#include "models/StoredJson.h"

#include <gtest/gtest.h>

namespace {

// The text has no zone, so it is first parsed as local time. setTimeSpec then relabels the same
// clock reading as UTC, where toUTC() would shift it by the machine's offset.
QDateTime utc(const char *isoText)
{
    QDateTime date = QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODateWithMs);
    date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace

TEST(StoredJson, UuidsAreWrittenUpperCaseAndReadInEitherCase)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e"));
    EXPECT_EQ(StoredJson::fromUuid(uuid).toString(), "6FA459EA-EE8A-3CA4-894E-DB77E160355E");
    EXPECT_EQ(StoredJson::toUuid(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e")), uuid);
    EXPECT_EQ(StoredJson::toUuid(QStringLiteral("6FA459EA-EE8A-3CA4-894E-DB77E160355E")), uuid);
    // The all-zero text reads successfully as a null QUuid, so success is told by the optional and
    // not by isNull().
    EXPECT_EQ(StoredJson::toUuid(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
}

TEST(StoredJson, OnlyTheCanonicalUuidFormReads)
{
    // Braces, missing hyphens, a digit too few, a G that is no hex digit and a plus sign for a
    // hyphen each break the form in one way.
    const QJsonValue rejected[] = {
        QStringLiteral("{6FA459EA-EE8A-3CA4-894E-DB77E160355E}"),
        QStringLiteral("6FA459EAEE8A3CA4894EDB77E160355E"),
        QStringLiteral("6FA459EA-EE8A-3CA4-894E-DB77E160355"),
        QStringLiteral("6FA459EA-EE8A-3CA4-894E-DB77E160355G"),
        QStringLiteral("6FA459EA+EE8A-3CA4-894E-DB77E160355E"),
        QStringLiteral(""),
        QJsonValue(42),
        QJsonValue(),
    };
    for (const QJsonValue &value : rejected) {
        SCOPED_TRACE(value.toVariant().toString().toStdString());
        EXPECT_FALSE(StoredJson::toUuid(value));
    }
}

TEST(StoredJson, DatesAreSecondsSinceTheStartOf2001)
{
    // Times before 2001 are negative: one second earlier gives -1.
    const struct {
        const char *iso;
        double seconds;
    } cases[] = {
        {"2001-01-01T00:00:00.000", 0},
        {"2001-01-01T00:00:01.500", 1.5},
        {"2000-12-31T23:59:59.000", -1},
        {"2024-03-05T12:34:56.789", 731334896.789},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iso);
        // A fraction such as .789 has no exact binary form, so the seconds are compared with a
        // small tolerance, while the date read back must match to the millisecond.
        EXPECT_DOUBLE_EQ(StoredJson::fromDate(utc(c.iso)).toDouble(), c.seconds);
        EXPECT_EQ(StoredJson::toDate(c.seconds), utc(c.iso));
    }
}

TEST(StoredJson, DatesKeepMillisecondsThroughARoundTrip)
{
    const QDateTime date = utc("2031-07-09T01:02:03.007");
    EXPECT_EQ(StoredJson::toDate(StoredJson::fromDate(date)), date);
    // A date in another time zone is the same instant after the round trip.
    const QDateTime shifted = date.toOffsetFromUtc(5 * 3600);
    // QDateTime compares instants, so this holds even if the offset itself is not kept.
    EXPECT_EQ(StoredJson::toDate(StoredJson::fromDate(shifted)), shifted);
}

TEST(StoredJson, DatesMustBeReasonableNumbers)
{
    EXPECT_FALSE(StoredJson::toDate(QStringLiteral("731334896")));
    EXPECT_FALSE(StoredJson::toDate(QJsonValue()));
    // A proper JSON number, but far beyond what a 64-bit count of milliseconds can hold.
    EXPECT_FALSE(StoredJson::toDate(1e300));
    EXPECT_FALSE(StoredJson::toDate(-1e300));
}

TEST(StoredJson, IntegersMustBeWholeNumbersInRange)
{
    EXPECT_EQ(StoredJson::toInt(22), 22);
    EXPECT_EQ(StoredJson::toInt(-5), -5);
    // JSON does not separate whole numbers from fractions by type, so 22.0 is accepted and 22.5 is
    // not.
    EXPECT_EQ(StoredJson::toInt(22.0), 22);
    EXPECT_FALSE(StoredJson::toInt(22.5));
    // Whole, but too large for an int; it is refused, not clamped.
    EXPECT_FALSE(StoredJson::toInt(1e12));
    EXPECT_FALSE(StoredJson::toInt(QStringLiteral("22")));
    EXPECT_FALSE(StoredJson::toInt(true));
}
