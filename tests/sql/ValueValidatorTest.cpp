/*
 * Feeds column types and typed values to ValueValidator and compares the messages it returns. Most
 * tests pass a table of cases to expectMessages, which builds a column for each case and expects
 * either no message or the column's name followed by the given ending. The last tests call the
 * validator directly, for types that match two families and for whole rows. Blank input is
 * reported with "requires", a malformed value with "expects".
 */
#include "sql/ValueValidator.h"

#include <gtest/gtest.h>

namespace {

// Columns are NOT NULL unless asked otherwise, so a case has to opt in to accepting NULL or a
// blank value.
ColumnInfo validatedColumn(const QString &field, const QString &type, bool nullable = false, const QString &extra = {})
{
    ColumnInfo info;
    info.field = field;
    info.type = type;
    info.null = nullable ? QStringLiteral("yes") : QStringLiteral("NO"); // compared uppercased
    info.extra = extra;
    return info;
}

struct ValueCase {
    const char *type;
    const char *value;
    const char *message; // after the column name; nullptr when accepted
    bool nullable = false;
};

// Each case runs under a trace such as "integer <- [ 42 ]", where the brackets make surrounding
// blanks visible in a failure.
void expectMessages(const std::initializer_list<ValueCase> &cases)
{
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " <- [" + c.value + "]" + (c.nullable ? " nullable" : ""));
        // The name is fixed, so the ending " expects an integer." is compared as "col expects an
        // integer."
        const ColumnInfo info = validatedColumn(QStringLiteral("col"), QString::fromUtf8(c.type), c.nullable);
        const std::optional<QString> message = ValueValidator::validationError(info, QString::fromUtf8(c.value));
        if (c.message)
            EXPECT_EQ(message, QStringLiteral("col") + QString::fromUtf8(c.message));
        else
            EXPECT_EQ(message, std::nullopt);
        // The same question asked again must get the same answer, which would catch a result that
        // depends on state left by the first call.
        EXPECT_EQ(ValueValidator::validationError(info, QString::fromUtf8(c.value)), message);
    }
}

// The word NULL is recognised in any letter case and with blanks around it, before the type's
// format is looked at: " null " in a NOT NULL integer is refused as NULL, not as a bad integer.
// Blank input passes for a nullable column and for text, blob and enum types; boolean has no
// phrase of its own and gets the general one.
TEST(ValueValidator, NullAndEmptyValues)
{
    expectMessages({
        {"integer", "null", nullptr, true},
        {"integer", "  NuLl \n", nullptr, true},
        {"text", "NULL", " does not allow NULL."},
        {"integer", " null ", " does not allow NULL."},
        {"integer", "", nullptr, true},
        {"varchar(20)", "", nullptr},
        {"longblob", "   ", nullptr},
        {"enum('a','b')", "", nullptr},
        {"integer", "", " requires an integer value."},
        {"int unsigned", "", " requires a positive integer value."},
        {"decimal(10,2)", " ", " requires a numeric value."},
        {"double unsigned", "", " requires a positive numeric value."},
        {"date", "", " requires a date in YYYY-MM-DD format."},
        {"datetime", "", " requires a datetime like YYYY-MM-DD HH:MM:SS."},
        {"timestamp", "", " requires a datetime like YYYY-MM-DD HH:MM:SS."},
        {"time", "", " requires a time like HH:MM:SS."},
        {"year", "", " requires a 4-digit year."},
        {"json", "", " requires a valid JSON value."},
        {"boolean", "", " requires a value."},
    });
}

// The limits are those of 64 bits: 9223372036854775808 is one past the signed maximum and
// 18446744073709551615 is the largest unsigned value. A minus sign alone does not fail an unsigned
// column, since -0 is still zero.
TEST(ValueValidator, IntegerFamily)
{
    expectMessages({
        {"integer", " 42 ", nullptr},
        {"INTEGER", "-9223372036854775808", nullptr},
        {"integer", "+7", nullptr},
        {"integer", "9223372036854775808", " expects an integer."},
        {"integer", "5.0", " expects an integer."},
        {"integer", "0x10", " expects an integer."},
        {"integer", "-", " expects an integer."},
        {"integer", "1 2", " expects an integer."},
        {"integer", "\xd9\xa3", " expects an integer."}, // an Arabic-Indic digit
        {"bit(1)", "1", nullptr},
        {"int8", "abc", " expects an integer."},
        {"int unsigned", "-5", " expects an unsigned integer."},
        {"int unsigned", "-0", nullptr},
        {"int unsigned", "+7", nullptr},
        {"bigint unsigned", "18446744073709551615", nullptr},
        {"int unsigned", "18446744073709551616", " expects an unsigned integer."},
    });
}

// Digits may be missing before the point, as in -.5, but a lone point has none at all and fails. A
// comma is no decimal separator.
TEST(ValueValidator, NumericFamily)
{
    expectMessages({
        {"decimal(10,2)", "12.50", nullptr},
        {"real", "-.5", nullptr},
        {"double", "1e10", nullptr},
        {"float", "12,5", " expects a numeric value."},
        {"numeric", "abc", " expects a numeric value."},
        {"numeric", ".", " expects a numeric value."},
        {"decimal unsigned", "-1.5", " expects an unsigned numeric value."},
        {"decimal unsigned", "1.5", nullptr},
    });
}

// Dates must exist in the calendar, so February 29 passes in 2024 and fails in 2023. A datetime
// needs its time part, and hour 24 is refused. A time may carry a sign and a fraction but not
// leave out the seconds.
TEST(ValueValidator, DateAndTimeFamilies)
{
    expectMessages({
        {"date", "2024-02-29", nullptr},
        {"date", "2023-02-29", " expects a date in YYYY-MM-DD format."},
        {"date", "2024/01/05", " expects a date in YYYY-MM-DD format."},
        {"date", "2024-01-05 10:00:00", " expects a date in YYYY-MM-DD format."},
        {"datetime", "2024-01-05 10:00:00", nullptr},
        {"datetime(6)", "2024-01-05 10:00:00.123456", nullptr},
        {"timestamp", "2024-01-05", " expects a datetime like YYYY-MM-DD HH:MM:SS."},
        {"datetime", "2024-01-05 24:00:00", " expects a datetime like YYYY-MM-DD HH:MM:SS."},
        {"time", "10:30", " expects a time like HH:MM:SS."},
        {"time", "-12:30:45.25", nullptr},
        {"time(3)", "10:30:00", nullptr},
        {"year", "24", " expects a 4-digit year."},
        {"year(4)", "2024", nullptr},
    });
    // These helpers answer for a bare value, with no column involved. The T separator is refused
    // here too.
    EXPECT_TRUE(ValueValidator::isValidDate(QStringLiteral("2024-12-31")));
    EXPECT_FALSE(ValueValidator::isValidDate(QStringLiteral("2024-13-01")));
    EXPECT_TRUE(ValueValidator::isValidDateTime(QStringLiteral("2024-12-31 23:59:59")));
    EXPECT_FALSE(ValueValidator::isValidDateTime(QStringLiteral("2024-12-31T23:59:59")));
}

// A bare 5 is refused for json, while an array and an object pass. Types outside the families take
// any text, as boolean does with "maybe".
TEST(ValueValidator, JsonAndTypesWithoutAFamily)
{
    expectMessages({
        {"json", "[1, 2]", nullptr},
        {"jsonb", "{\"a\": null}", nullptr},
        {"json", "{", " expects valid JSON."},
        {"json", "5", " expects valid JSON."},
        {"boolean", "maybe", nullptr},
        {"TEXT", "anything", nullptr},
        {"interval", "x", " expects an integer."}, // a prefix test: "int…"
    });
}

TEST(ValueValidator, PhrasesFollowTheirOwnFamilyOrder)
{
    // JSON is the last phrase but the first format check.
    EXPECT_EQ(ValueValidator::expectedValueDescription(QStringLiteral("int json")), QStringLiteral("an integer value"));
    // 7 is a fine integer, so this message can only come from the JSON check running ahead of the
    // integer one.
    EXPECT_EQ(ValueValidator::validationError(validatedColumn(QStringLiteral("c"), QStringLiteral("int json")), QStringLiteral("7")),
              QStringLiteral("c expects valid JSON."));
    EXPECT_EQ(ValueValidator::expectedValueDescription(QStringLiteral("smallint unsigned")),
              QStringLiteral("a positive integer value"));
}

// Neither id nor note has an entry in the values. The id would fail as an empty integer if it were
// not skipped, while an empty note is fine for text. The age is nullable and accepts "null", which
// leaves two messages.
TEST(ValueValidator, WholeRowSkipsAutoincrementAndChecksMissingValuesAsEmpty)
{
    const QList<ColumnInfo> structure{
        validatedColumn(QStringLiteral("id"), QStringLiteral("integer"), false, QStringLiteral("AUTOINCREMENT")),
        validatedColumn(QStringLiteral("Zeta"), QStringLiteral("integer")),
        validatedColumn(QStringLiteral("alpha"), QStringLiteral("date")),
        validatedColumn(QStringLiteral("note"), QStringLiteral("text")),
        validatedColumn(QStringLiteral("age"), QStringLiteral("integer"), true),
    };
    const QMap<QString, QString> values{{"Zeta", "x"}, {"alpha", "soon"}, {"age", "null"}};
    const QMap<QString, QString> messages = ValueValidator::validateRowValues(values, structure);
    EXPECT_EQ(messages, (QMap<QString, QString>{{"Zeta", "Zeta expects an integer."},
                                                {"alpha", "alpha expects a date in YYYY-MM-DD format."}}));
    EXPECT_EQ(ValueValidator::validateRowValues(values, structure), messages);
    // By name with letter case ignored: alpha before Zeta, though "Z" < "a" in code points.
    EXPECT_EQ(ValueValidator::firstMessage(messages), QStringLiteral("alpha expects a date in YYYY-MM-DD format."));
    // With no messages there is no first one, so a row that passes yields nullopt rather than an
    // empty string.
    EXPECT_EQ(ValueValidator::firstMessage({}), std::nullopt);

    // A NOT NULL integer left out entirely is checked as empty.
    const QMap<QString, QString> missing = ValueValidator::validateRowValues({}, {structure.at(1)});
    // The wording is "requires", as for a blank value, not the "expects" that "x" got above.
    EXPECT_EQ(missing.value(QStringLiteral("Zeta")), QStringLiteral("Zeta requires an integer value."));
}


} // namespace
