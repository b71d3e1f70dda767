#pragma once

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// How the schema readers take cells out of PRAGMA and sqlite_master rows. Cells are read by
// position, never by column name, and arrive as cell text, so a SQL NULL is the text "NULL".
namespace PragmaCells {

// The cell at `position`, counted from 1 as SQLite lists a pragma's columns; `missing` when
// the row is shorter.
inline QString text(const QStringList &row, qsizetype position, const QString &missing = QString())
{
    return position >= 1 && position <= row.size() ? row.at(position - 1) : missing;
}

// An optional sign followed by decimal digits whose value fits a signed 64-bit integer.
// Anything else (empty, "NULL", white space, a decimal point, an overflow) is no number.
inline std::optional<qint64> number(const QString &text)
{
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text.at(index) == QLatin1Char('+') || text.at(index) == QLatin1Char('-'))) {
        negative = text.at(index) == QLatin1Char('-');
        ++index;
    }
    if (index == text.size())
        return std::nullopt;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; index < text.size(); ++index) {
        const char16_t c = text.at(index).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative)
        return value == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                        : -qint64(value);
    return qint64(value);
}

// A cell that is read as a number: a missing cell reads as "0", a cell that is no number as 0.
inline qint64 numberAt(const QStringList &row, qsizetype position)
{
    return number(text(row, position, QStringLiteral("0"))).value_or(0);
}

} // namespace PragmaCells
