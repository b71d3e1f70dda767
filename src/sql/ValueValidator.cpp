/*
 * Decides whether typed text fits a column, working from the declared type alone. validationError
 * settles NULL and empty input first, then sends the trimmed text to the check of the first type
 * family that matches. The row functions run it over a table's structure and gather the messages
 * by column name, from which firstMessage picks one to show. The family tests overlap, so the
 * order in which they are asked is part of the result.
 */
#include "sql/ValueValidator.h"

#include "sql/Orderings.h"
#include "sql/RowLocator.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <limits>

namespace {

// The comparison is case-sensitive, so the type must already be lowercased.
bool startsWithAny(const QString &type, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (type.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// The families, tested on the lowercased declared type.
bool isJSON(const QString &type)
{
    return type.contains(QLatin1String("json"));
}
bool isInteger(const QString &type)
{
    return startsWithAny(type, {"tinyint", "smallint", "mediumint", "int", "bigint", "bit"});
}
bool isNumeric(const QString &type)
{
    return startsWithAny(type, {"decimal", "numeric", "float", "double", "real"});
}
// Looks anywhere in the type, since the word follows the base name, as in "int unsigned" or
// "decimal(10,2) unsigned".
bool isUnsigned(const QString &type)
{
    return type.contains(QLatin1String("unsigned"));
}
bool isDateTime(const QString &type)
{
    return startsWithAny(type, {"datetime", "timestamp"});
}
bool isDate(const QString &type)
{
    // "datetime" also starts with "date" and is excluded here, so this test and isDateTime can be
    // asked in either order.
    return type.startsWith(QLatin1String("date")) && !type.startsWith(QLatin1String("datetime"));
}
// Also true for "timestamp", so isDateTime has to be asked before this.
bool isTime(const QString &type)
{
    return type.startsWith(QLatin1String("time"));
}
bool isYear(const QString &type)
{
    return type.startsWith(QLatin1String("year"));
}
// Types for which an empty string is a value in its own right, so a NOT NULL column of them may be
// left empty.
bool acceptsEmpty(const QString &type)
{
    return startsWithAny(type, {"char", "varchar", "text", "tinytext", "mediumtext", "longtext", "enum", "set",
                                "binary", "varbinary", "blob", "tinyblob", "mediumblob", "longblob"});
}

// An optional sign and ASCII digits only, as a magnitude that must fit in `limit`.
struct DecimalInteger {
    bool negative = false;
    quint64 magnitude = 0;
};

// Gives nothing for a malformed or too large number. The limit must be at least 9, or subtracting
// a digit from it could wrap around.
std::optional<DecimalInteger> readDecimalInteger(const QString &text, quint64 limit)
{
    qsizetype i = 0;
    DecimalInteger number;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        number.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Empty text or a lone sign has no digit and would otherwise be read as zero.
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        const quint64 digit = ch - u'0';
        // Tests for overflow before multiplying. With limit 9223372036854775808 and
        // 922337203685477580 read so far, a next digit 8 gives a bound of 922337203685477580 and
        // passes; a 9 gives 922337203685477579 and is refused.
        if (number.magnitude > (limit - digit) / 10)
            return std::nullopt;
        number.magnitude = number.magnitude * 10 + digit;
    }
    return number;
}

bool isUnsignedInteger(const QString &text)
{
    const auto number = readDecimalInteger(text, std::numeric_limits<quint64>::max());
    // "-0" passes because its value is zero; "-1" does not.
    return number && (!number->negative || number->magnitude == 0);
}

bool isSignedInteger(const QString &text)
{
    constexpr quint64 maximum = quint64(std::numeric_limits<qint64>::max());
    // The negative range reaches one further than the positive, so the limit is raised by one and
    // positive numbers are held to the maximum afterwards: -9223372036854775808 passes,
    // 9223372036854775808 does not.
    const auto number = readDecimalInteger(text, maximum + 1);
    return number && (number->negative || number->magnitude <= maximum);
}

bool isDecimalNumber(const QString &text)
{
    // Digits may be missing on one side of the point but not on both: "5.", ".5" and "1e3" match,
    // "." and "e5" do not.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool isJSONDocument(const QString &text)
{
    // Like a reader without fragment support: the top level must be an array or an object.
    QJsonParseError error;
    // Parsed only for the error it reports; the document itself is dropped.
    QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

// Expects year, month and day as captures 1 to 3, an order both date patterns must keep. QDate
// knows month lengths and leap years, so 2023-02-29 is refused.
bool isCalendarDay(const QRegularExpressionMatch &match)
{
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).isValid();
}

QString message(const ColumnInfo &column, const QString &text)
{
    return column.field + text;
}

} // namespace

bool ValueValidator::isValidDate(const QString &text)
{
    // Month and day may be single digits, so 2024-2-9 is accepted.
    static const QRegularExpression date(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch match = date.match(text);
    return match.hasMatch() && isCalendarDay(match);
}

bool ValueValidator::isValidDateTime(const QString &text)
{
    static const QRegularExpression dateTime(QStringLiteral(
        "^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2}) ([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})(\\.[0-9]{1,6})?$"));
    // The pattern limits only the number of digits, so the ranges are checked on captures 4 to 6:
    // 23:59:59 passes, 24:00:00 does not.
    const QRegularExpressionMatch match = dateTime.match(text);
    return match.hasMatch() && isCalendarDay(match) && match.captured(4).toInt() < 24
        && match.captured(5).toInt() < 60 && match.captured(6).toInt() < 60;
}

QString ValueValidator::expectedValueDescription(const QString &type)
{
    if (isInteger(type))
        return isUnsigned(type) ? QStringLiteral("a positive integer value") : QStringLiteral("an integer value");
    if (isNumeric(type))
        return isUnsigned(type) ? QStringLiteral("a positive numeric value") : QStringLiteral("a numeric value");
    if (isDate(type))
        return QStringLiteral("a date in YYYY-MM-DD format");
    // Must come before the time test, which a "timestamp" type would also meet.
    if (isDateTime(type))
        return QStringLiteral("a datetime like YYYY-MM-DD HH:MM:SS");
    if (isTime(type))
        return QStringLiteral("a time like HH:MM:SS");
    if (isYear(type))
        return QStringLiteral("a 4-digit year");
    if (isJSON(type))
        return QStringLiteral("a valid JSON value");
    return QStringLiteral("a value");
}

std::optional<QString> ValueValidator::validationError(const ColumnInfo &column, const QString &value)
{
    const QString trimmed = value.trimmed();
    const QString type = column.type.toLower();
    const bool nullable = RowLocator::isNullable(column);

    // This holds for text columns too: the word null typed into a NOT NULL varchar is refused, not
    // stored as text.
    if (trimmed.toUpper() == QLatin1String("NULL")) {
        if (nullable)
            return std::nullopt;
        return message(column, QStringLiteral(" does not allow NULL."));
    }
    if (trimmed.isEmpty()) {
        // A nullable column takes empty input whatever its type; the format checks below therefore
        // never see an empty text.
        if (nullable || acceptsEmpty(type))
            return std::nullopt;
        return message(column, QStringLiteral(" requires ") + expectedValueDescription(type) + QLatin1Char('.'));
    }

    // The first matching family decides, and its check is the only one run.
    if (isJSON(type)) {
        if (!isJSONDocument(trimmed))
            return message(column, QStringLiteral(" expects valid JSON."));
    } else if (isInteger(type)) {
        if (isUnsigned(type)) {
            if (!isUnsignedInteger(trimmed))
                return message(column, QStringLiteral(" expects an unsigned integer."));
        } else if (!isSignedInteger(trimmed)) {
            return message(column, QStringLiteral(" expects an integer."));
        }
    } else if (isNumeric(type)) {
        if (!isDecimalNumber(trimmed))
            return message(column, QStringLiteral(" expects a numeric value."));
        // Goes by the sign, not the value, so "-0.0" is refused as well.
        if (isUnsigned(type) && trimmed.startsWith(QLatin1Char('-')))
            return message(column, QStringLiteral(" expects an unsigned numeric value."));
    } else if (isDate(type)) {
        if (!isValidDate(trimmed))
            return message(column, QStringLiteral(" expects a date in YYYY-MM-DD format."));
    } else if (isDateTime(type)) {
        if (!isValidDateTime(trimmed))
            return message(column, QStringLiteral(" expects a datetime like YYYY-MM-DD HH:MM:SS."));
    } else if (isTime(type)) {
        // Only the shape counts, so a minus and hours above 23 pass, as in -30:00:00.
        if (!matches(QStringLiteral("^-?\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?$"), trimmed))
            return message(column, QStringLiteral(" expects a time like HH:MM:SS."));
    } else if (isYear(type)) {
        if (!matches(QStringLiteral("^\\d{4}$"), trimmed))
            return message(column, QStringLiteral(" expects a 4-digit year."));
    }
    // Reached by values that passed their check and by types of no family, such as varchar.
    return std::nullopt;
}

namespace {

// Tells rowMessages whether missing values are checked as empty (save) or left to the engine
// (insert).
enum class RowWrite { save, insert };

// Walks the structure, not the values, so an entry whose name matches no column is ignored.
QMap<QString, QString> rowMessages(const QMap<QString, QString> &values, const QList<ColumnInfo> &structure,
                                   RowWrite write)
{
    QMap<QString, QString> messages;
    for (const ColumnInfo &column : structure) {
        if (RowLocator::isAutoincrement(column))
            continue;
        // A column a new row leaves out takes its default from the engine.
        if (write == RowWrite::insert && !values.contains(column.field))
            continue;
        // A missing entry reads as an empty string, so on a save a NOT NULL integer column without
        // a value is reported as required.
        const QString value = values.value(column.field);
        if (write == RowWrite::insert && column.isRowidAlias && value.trimmed().isEmpty())
            continue;
        if (const std::optional<QString> error = ValueValidator::validationError(column, value))
            messages.insert(column.field, *error);
    }
    return messages;
}

} // namespace

QMap<QString, QString> ValueValidator::validateRowValues(const QMap<QString, QString> &values,
                                                         const QList<ColumnInfo> &structure)
{
    return rowMessages(values, structure, RowWrite::save);
}

QMap<QString, QString> ValueValidator::validateInsertValues(const QMap<QString, QString> &values,
                                                            const QList<ColumnInfo> &structure)
{
    return rowMessages(values, structure, RowWrite::insert);
}

std::optional<QString> ValueValidator::firstMessage(const QMap<QString, QString> &messages)
{
    if (messages.isEmpty())
        return std::nullopt;
    // The map's own order puts capitals first, "Zip" before "age"; sorting again makes "age" the
    // first.
    QStringList names = messages.keys();
    Orderings::sortNames(names);
    return messages.value(names.first());
}

