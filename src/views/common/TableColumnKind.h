#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Decides from a column's declared type alone whether its values are edited as a calendar date,
// a date with a time of day, or a time of day, and converts between such text and a point in
// time. The three tests are independent (a type may pass more than one); where one kind must be
// chosen, date-time wins over date, and date over time. Text is read and written in the fixed
// forms yyyy-MM-dd, yyyy-MM-dd HH:mm:ss and HH:mm:ss, in the system's time zone at the moment
// of the call.
struct TableColumnKind {
    enum class Kind { none, date, dateTime, time };

    // The lowercased type contains "date" but not "datetime".
    static bool isDate(const QString &type);
    // The lowercased type contains "datetime" or "timestamp".
    static bool isDateTime(const QString &type);
    // The lowercased type is "time", starts with "time(" or contains " time".
    static bool isTime(const QString &type);
    // The kind a picker or parser uses for the type, by the precedence above.
    static Kind kind(const QString &type);

    // The trimmed value read strictly in the kind's one form; none for blank text, a type of no
    // kind, or text that does not match the whole form. A time lands on 1 January 2000.
    static std::optional<QDateTime> parseDate(const QString &value, const QString &type);
    // The moment in the kind's form, in local time; a type of no kind gets the time form.
    static QString formatDate(const QDateTime &moment, const QString &type);

    // The whole text read in one form of the kind (the row editor's picker also takes forms
    // without seconds); none when it does not match exactly.
    static std::optional<QDateTime> parseLocal(const QString &text, const QString &format, Kind kind);
};
