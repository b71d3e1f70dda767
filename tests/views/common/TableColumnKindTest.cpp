/*
 * Checks how a declared SQL column type is sorted into date, date-time, time or none, and how that
 * choice steers the parsing and formatting of cell text. Tables of cases feed the classifiers and
 * a parse, format and parse-again round trip. The round trip runs once per zone, with
 * SystemTimeZone switching the process's TZ for the length of a scope. That guard must exist
 * before a local time is built, parsed or formatted, since the text is read in the system zone.
 */
#include "views/common/TableColumnKind.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <ctime>
#include <optional>

namespace {

using Kind = TableColumnKind::Kind;

// Runs a test under a given system time zone and puts the old one back afterwards.
class SystemTimeZone {
public:
    // Both members read the old environment in the initialiser list, before the body overwrites
    // TZ.
    explicit SystemTimeZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, so a changed TZ counts only after tzset().
        tzset();
    }
    ~SystemTimeZone()
    {
        // An unset TZ and an empty one both read back as an empty array, so the flag decides
        // between restoring and removing the variable.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The three flags are independent answers and more than one can be true, while `kind` is the
// single result chosen from them.
struct TypeCase {
    const char *type;
    bool date;
    bool dateTime;
    bool time;
    Kind kind;
};

// When two predicates match, the kind follows the date part: "DATE TIME" is both a date and a time
// and ends as date. "TIMETZ" matches nothing although it starts with TIME, while "Time(6)" does
// match.
TEST(TableColumnKindTypes, ClassifyDeclaredTypes)
{
    const TypeCase cases[] = {
        {"DATE", true, false, false, Kind::date},
        {"date", true, false, false, Kind::date},
        {"UPDATED_DATE_TEXT", true, false, false, Kind::date},
        {"DATETIME", false, true, false, Kind::dateTime},
        {"datetime(6)", false, true, false, Kind::dateTime},
        {"TIMESTAMP", false, true, false, Kind::dateTime},
        {"TIMESTAMP WITH TIME ZONE", false, true, true, Kind::dateTime},
        {"DATE TIME", true, false, true, Kind::date},
        {"TIME", false, false, true, Kind::time},
        {"Time(6)", false, false, true, Kind::time},
        {"TIME WITH TIME ZONE", false, false, true, Kind::time},
        {"TIMETZ", false, false, false, Kind::none},
        {"INTEGER", false, false, false, Kind::none},
        {"", false, false, false, Kind::none},
    };
    for (const TypeCase &c : cases) {
        const QString type = QString::fromLatin1(c.type);
        EXPECT_EQ(TableColumnKind::isDate(type), c.date) << c.type;
        EXPECT_EQ(TableColumnKind::isDateTime(type), c.dateTime) << c.type;
        EXPECT_EQ(TableColumnKind::isTime(type), c.time) << c.type;
        EXPECT_EQ(int(TableColumnKind::kind(type)), int(c.kind)) << c.type;
    }
}

struct ParseCase {
    const char *type;
    const char *value;
    const char *formatted; // the parsed value formatted again; null when it must not parse
};

// Surrounding white space is ignored, but the rest must have the full form for the kind: seconds
// and leading zeros are required, and a "T", a fraction or an epoch number is refused. Impossible
// values such as 29 February 2023 or 24:00:00 fail too.
const ParseCase parseCases[] = {
    {"DATETIME", "2024-03-05 14:07:09", "2024-03-05 14:07:09"},
    {"DATETIME", " \n2024-03-05 14:07:09\t\n", "2024-03-05 14:07:09"},
    {"DATETIME", "2024-03-05 14:07", nullptr},
    {"DATETIME", "2024-03-05T14:07:09", nullptr},
    {"DATETIME", "2024-03-05 14:07:09.250", nullptr},
    {"DATETIME", "1709647629", nullptr},
    {"DATETIME", "2024-3-5 4:07:09", nullptr},
    {"TIMESTAMP WITH TIME ZONE", "2024-03-05 14:07:09", "2024-03-05 14:07:09"},
    {"DATE", "2024-02-29", "2024-02-29"},
    {"DATE", "2023-02-29", nullptr},
    {"DATE", "2024-02-29 10:00:00", nullptr},
    {"DATE TIME", "2024-02-29", "2024-02-29"},
    {"TIME", "23:59:58", "23:59:58"},
    {"TIME", "23:59", nullptr},
    {"TIME", "24:00:00", nullptr},
    {"TIMETZ", "23:59:58", nullptr},
    {"INTEGER", "2024-02-29", nullptr},
    {"DATE", "", nullptr},
    {"DATETIME", "  \n ", nullptr},
    {"TIME", " ", nullptr},
};

class TableColumnKindInZone : public ::testing::TestWithParam<const char *> {};

TEST_P(TableColumnKindInZone, ReadsOnlyTheExactFormsAndWritesThemBack)
{
    const SystemTimeZone zone(GetParam());
    for (const ParseCase &c : parseCases) {
        const QString type = QString::fromLatin1(c.type);
        const std::optional<QDateTime> parsed = TableColumnKind::parseDate(QString::fromLatin1(c.value), type);
        if (!c.formatted) {
            EXPECT_FALSE(parsed.has_value()) << c.type << " " << c.value;
            continue;
        }
        // The value is dereferenced next, so a failed parse has to end the test here.
        ASSERT_TRUE(parsed.has_value()) << c.type << " " << c.value;
        const QString formatted = TableColumnKind::formatDate(*parsed, type);
        EXPECT_EQ(formatted, QString::fromLatin1(c.formatted)) << c.type;
        const std::optional<QDateTime> again = TableColumnKind::parseDate(formatted, type);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(TableColumnKind::formatDate(*again, type), formatted);
    }
}

// With no kind to choose a format, formatDate falls back to the time, although parseDate refuses
// such types.
TEST_P(TableColumnKindInZone, ATypeOfNoKindIsFormattedAsATime)
{
    const SystemTimeZone zone(GetParam());
    const QDateTime moment(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
    EXPECT_EQ(TableColumnKind::formatDate(moment, QStringLiteral("INTEGER")), QStringLiteral("03:04:05"));
    EXPECT_EQ(TableColumnKind::formatDate(moment, QString()), QStringLiteral("03:04:05"));
}

// Kolkata is five and a half hours ahead of UTC, so an offset that is dropped or rounded to whole
// hours shows up.
INSTANTIATE_TEST_SUITE_P(Zones, TableColumnKindInZone, ::testing::Values("UTC0", "Asia/Kolkata"),
                         [](const auto &info) { return std::string(info.index == 0 ? "UTC" : "Kolkata"); });

// 22:30 UTC on 1 June plus 5:30 is 04:00 on 2 June, so the zone changes the date as well as the
// hour.
TEST(TableColumnKindZones, TheSameMomentReadsInTheSystemZone)
{
    // Fixed to UTC, the moment stays the same while the system zone changes around it.
    const QDateTime moment = QDateTime(QDate(2024, 6, 1), QTime(22, 30, 0), QTimeZone::utc());
    QString inUtc;
    {
        const SystemTimeZone zone("UTC0");
        inUtc = TableColumnKind::formatDate(moment, QStringLiteral("DATETIME"));
        EXPECT_EQ(TableColumnKind::formatDate(moment, QStringLiteral("DATE")), QStringLiteral("2024-06-01"));
    }
    {
        const SystemTimeZone zone("Asia/Kolkata");
        EXPECT_EQ(TableColumnKind::formatDate(moment, QStringLiteral("DATETIME")), QStringLiteral("2024-06-02 04:00:00"));
        EXPECT_EQ(TableColumnKind::formatDate(moment, QStringLiteral("DATE")), QStringLiteral("2024-06-02"));
        // Read back in that zone, the text names the same moment.
        const std::optional<QDateTime> parsed
            = TableColumnKind::parseDate(QStringLiteral("2024-06-02 04:00:00"), QStringLiteral("DATETIME"));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toUTC(), moment);
    }
    EXPECT_EQ(inUtc, QStringLiteral("2024-06-01 22:30:00"));
}

} // namespace
