/*
 * Holds the text forms of the filter operators and picks the operators that suit a column. The
 * choice works on the declared type text alone: it is lower-cased, searched for numeric and date
 * words, then compared with the boolean names, and whatever is left is treated as text. A new
 * operator needs an entry in rawValue, allCases and title, and in each list of
 * operatorsForColumnType that should offer it.
 */
#include "models/TableFilterOperator.h"

#include <QStringList>

// These texts are written into stored rules, so changing one makes rules saved with the old text
// fail to load; the captions in title can change freely.
QString rawValue(TableFilterOperator op)
{
    switch (op) {
    case TableFilterOperator::contains: return QStringLiteral("contains");
    case TableFilterOperator::equals: return QStringLiteral("equals");
    case TableFilterOperator::notEquals: return QStringLiteral("notEquals");
    case TableFilterOperator::startsWith: return QStringLiteral("startsWith");
    case TableFilterOperator::endsWith: return QStringLiteral("endsWith");
    case TableFilterOperator::greaterThan: return QStringLiteral("greaterThan");
    case TableFilterOperator::greaterThanOrEqual: return QStringLiteral("greaterThanOrEqual");
    case TableFilterOperator::lessThan: return QStringLiteral("lessThan");
    case TableFilterOperator::lessThanOrEqual: return QStringLiteral("lessThanOrEqual");
    case TableFilterOperator::isNull: return QStringLiteral("isNull");
    case TableFilterOperator::isNotNull: return QStringLiteral("isNotNull");
    }
    // Reached only by a value outside the enum, which gets an empty text.
    return {};
}

template <>
QList<TableFilterOperator> allCases<TableFilterOperator>()
{
    using Op = TableFilterOperator;
    return {Op::contains, Op::equals,   Op::notEquals,       Op::startsWith,
            Op::endsWith, Op::greaterThan, Op::greaterThanOrEqual, Op::lessThan,
            Op::lessThanOrEqual, Op::isNull, Op::isNotNull};
}

QString title(TableFilterOperator op)
{
    switch (op) {
    case TableFilterOperator::contains: return QStringLiteral("Contains");
    case TableFilterOperator::equals: return QStringLiteral("Equals");
    case TableFilterOperator::notEquals: return QStringLiteral("Does Not Equal");
    case TableFilterOperator::startsWith: return QStringLiteral("Starts With");
    case TableFilterOperator::endsWith: return QStringLiteral("Ends With");
    case TableFilterOperator::greaterThan: return QStringLiteral("Greater Than");
    case TableFilterOperator::greaterThanOrEqual: return QStringLiteral("Greater Than or Equal");
    case TableFilterOperator::lessThan: return QStringLiteral("Less Than");
    case TableFilterOperator::lessThanOrEqual: return QStringLiteral("Less Than or Equal");
    case TableFilterOperator::isNull: return QStringLiteral("Is Null");
    case TableFilterOperator::isNotNull: return QStringLiteral("Is Not Null");
    }
    return {};
}

namespace {

// The search is case-sensitive, so the type must arrive in lower case and the words must be
// written that way.
bool containsAny(const QString &lowerType, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (lowerType.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

bool isNumericColumnType(const QString &columnType)
{
    return containsAny(columnType.toLower(),
                       {"int", "integer", "tinyint", "smallint", "mediumint", "bigint", "decimal",
                        "numeric", "float", "double", "real", "bit", "year"});
}

bool isDateColumnType(const QString &columnType)
{
    return containsAny(columnType.toLower(), {"date", "datetime", "timestamp", "time"});
}

QList<TableFilterOperator> operatorsForColumnType(const QString &columnType)
{
    using Op = TableFilterOperator;
    // A match anywhere is enough, so "UNSIGNED BIG INT" gets the ordering comparisons and no text
    // matching.
    if (isNumericColumnType(columnType) || isDateColumnType(columnType)) {
        return {Op::equals,   Op::notEquals,       Op::greaterThan, Op::greaterThanOrEqual,
                Op::lessThan, Op::lessThanOrEqual, Op::isNull,      Op::isNotNull};
    }
    const QString lower = columnType.toLower();
    // Compared as a whole name, unlike the tests above.
    if (lower == QLatin1String("boolean") || lower == QLatin1String("bool"))
        return {Op::equals, Op::notEquals, Op::isNull, Op::isNotNull};
    // "VARCHAR(20)" ends up here, and so does a column with no declared type, because an empty
    // text contains none of the words.
    return {Op::contains, Op::equals, Op::notEquals, Op::startsWith, Op::endsWith, Op::isNull,
            Op::isNotNull};
}
