#pragma once

#include "models/ColumnInfo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Checks a value typed into the row or cell editor against its column's declared type, and
// fills the editors. Types are sorted into families by their lowercased declared type (a
// prefix test: "int" catches integer and int8, "varchar(255)" starts with "varchar"); a type
// of no family gets no format check. Each message starts with the column's name.
struct ValueValidator {
    // The message for an unacceptable value, or none. The value is trimmed first; a null in
    // any letter case is NULL here.
    static std::optional<QString> validationError(const ColumnInfo &column, const QString &value);
    // What a column of the lowercased type expects, e.g. "an integer value".
    static QString expectedValueDescription(const QString &lowercasedType);
    // yyyy-MM-dd, a real calendar day.
    static bool isValidDate(const QString &text);
    // yyyy-MM-dd HH:mm:ss, optionally with a fraction of up to six digits.
    static bool isValidDateTime(const QString &text);
    // One message per failing column, under the column's name; autoincrement columns are not
    // checked, and a column without a value is checked as empty.
    static QMap<QString, QString> validateRowValues(const QMap<QString, QString> &values,
                                                    const QList<ColumnInfo> &structure);
    // As above, for a new row: a rowid alias left empty and a column left out are not refused,
    // since the engine numbers the row and fills in defaults itself. A saved row keeps the check, as a rowid can never become NULL.
    static QMap<QString, QString> validateInsertValues(const QMap<QString, QString> &values,
                                                       const QList<ColumnInfo> &structure);
    // The message of the first failing column by name (localized, case ignored), or none.
    static std::optional<QString> firstMessage(const QMap<QString, QString> &messages);
};
