#pragma once

#include "models/RawValue.h"

#include <QHash>

// One comparison of a table filter rule. Raw values equal the case names and are stored.
enum class TableFilterOperator {
    contains,
    equals,
    notEquals,
    startsWith,
    endsWith,
    greaterThan,
    greaterThanOrEqual,
    lessThan,
    lessThanOrEqual,
    isNull,
    isNotNull,
};

QString rawValue(TableFilterOperator op);

template <>
QList<TableFilterOperator> allCases<TableFilterOperator>();

// The caption the filter sheet shows for the operator.
QString title(TableFilterOperator op);

// The operators the filter sheet offers for a column, chosen from its declared type text.
QList<TableFilterOperator> operatorsForColumnType(const QString &columnType);

// Substring tests on the lower-cased declared type, so "POINT" is numeric and "LIFETIME"
// date-like; the filter sheet accepts that looseness.
bool isNumericColumnType(const QString &columnType);
bool isDateColumnType(const QString &columnType);

inline size_t qHash(TableFilterOperator op, size_t seed = 0) { return qHash(rawValue(op), seed); }
