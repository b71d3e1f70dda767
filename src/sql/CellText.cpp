/*
 * Turns SQLite columns and stored values into display text, and reports their storage class or
 * exact bytes. The column functions read the statement's current row, so a sqlite3_step must have
 * returned a row first. kindByteOf goes with fromColumn: it marks the text cells that fromColumn
 * has to cut or alter for display. storedValue copies a column out of the statement, and
 * fromStored later gives that copy the text fromColumn would have given the column.
 */
#include "sql/CellText.h"
#include "models/Utf8Text.h"
#include "models/CSVTextDecoding.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace CellText {

// std::to_chars supplies the shortest digits that read back as the same double; the rest only
// places the point. NaN and the infinities leave early because the parsing below relies on an 'e'
// in the text.
QString fromReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // Shortest digits in scientific form, e.g. "-1.2345e+03", give the digits and exponent.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    *result.ptr = '\0';
    std::string text(buffer, result.ptr);
    // The sign is taken from the text, not from value < 0, so negative zero keeps it: "-0e+00"
    // ends as "-0.0".
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const auto ePos = text.find('e');
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    std::string digits;
    for (size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);

    std::string out;
    // Exponents -4 to 15 are written plainly: 0.0001 stays as it is while 0.00001 becomes 1e-05,
    // and 1e15 gets its zeros while 1e16 becomes 1e+16.
    if (exponent >= -5 + 1 && exponent < 16) {
        // Plain notation, at least one digit after the point.
        const int pointAt = exponent + 1; // digits before the point
        if (pointAt <= 0) {
            // "1.5e-04" has the digits 15 and pointAt -3, so three zeros go in: 0.00015.
            out = "0." + std::string(static_cast<size_t>(-pointAt), '0') + digits;
        } else if (static_cast<size_t>(pointAt) >= digits.size()) {
            // "1.2e+03" has two digits and pointAt 4, so two zeros are added: 1200.0.
            out = digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0') + ".0";
        } else {
            // The digits 12345 with exponent 3 split after the fourth: 1234.5.
            out = digits.substr(0, static_cast<size_t>(pointAt)) + "." + digits.substr(static_cast<size_t>(pointAt));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    if (negative)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString blobPlaceholder(qint64 byteCount)
{
    return QStringLiteral("<BLOB %1 bytes>").arg(byteCount);
}

QString fromColumn(sqlite3_stmt *statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return fromReal(sqlite3_column_double(statement, index));
    case SQLITE_BLOB:
        return blobPlaceholder(sqlite3_column_bytes(statement, index));
    default: {
        // The text is fetched before its size, so sqlite3_column_bytes counts the UTF-8 form. The
        // pointer belongs to the statement, and decoding copies the characters out before a later
        // step can invalidate it.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        if (!text)
            return QString();
        // Up to the first NUL, as the engine's C string ends there; invalid UTF-8 becomes U+FFFD.
        const int bytes = sqlite3_column_bytes(statement, index);
        const void *nul = std::memchr(text, 0, static_cast<size_t>(bytes));
        const qsizetype length = nul ? static_cast<const char *>(nul) - text : bytes;
        return textFromUtf8(QByteArrayView(text, length));
    }
    }
}

CellKind kindOf(sqlite3_stmt *statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL: return CellKind::null;
    case SQLITE_INTEGER: return CellKind::integer;
    case SQLITE_FLOAT: return CellKind::real;
    case SQLITE_BLOB: return CellKind::blob;
    default: return CellKind::text;
    }
}

char kindByteOf(sqlite3_stmt *statement, int index)
{
    const CellKind kind = kindOf(statement, index);
    if (kind != CellKind::text)
        return char(kind);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    const int bytes = sqlite3_column_bytes(statement, index);
    // These are the two cases where fromColumn loses something: it stops at a NUL and replaces
    // invalid bytes. The size from SQLite lets memchr look past the point where a C string would
    // end.
    if (text && (std::memchr(text, 0, size_t(bytes)) || !isValidUtf8(text, bytes)))
        return CellKinds::shownInexactly;
    return char(kind);
}

QString fromStored(const StoredValue &value)
{
    switch (value.type) {
    case StoredValue::Type::null:
        return QStringLiteral("NULL");
    case StoredValue::Type::integer:
        return QString::number(value.integer);
    case StoredValue::Type::real:
        return fromReal(value.real);
    case StoredValue::Type::blob:
        return blobPlaceholder(value.bytes.size());
    case StoredValue::Type::text:
        break;
    }
    // Cuts at the first NUL as fromColumn does, so the bytes "ab\0cd" show as "ab"; the value
    // itself keeps all five.
    const qsizetype nul = value.bytes.indexOf('\0');
    return textFromUtf8(QByteArrayView(value.bytes.constData(), nul < 0 ? value.bytes.size() : nul));
}

StoredValue storedValue(sqlite3_stmt *statement, int index)
{
    StoredValue value;
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        value.type = StoredValue::Type::integer;
        value.integer = sqlite3_column_int64(statement, index);
        break;
    case SQLITE_FLOAT:
        value.type = StoredValue::Type::real;
        value.real = sqlite3_column_double(statement, index);
        break;
    case SQLITE_BLOB: {
        value.type = StoredValue::Type::blob;
        const void *data = sqlite3_column_blob(statement, index);
        // SQLite returns a null pointer for a BLOB of length zero, which leaves the bytes empty
        // under the blob type.
        if (data)
            value.bytes = QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, index));
        break;
    }
    default: {
        value.type = StoredValue::Type::text;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        // The explicit size keeps embedded NULs, and the bytes are not decoded, so invalid UTF-8
        // survives too.
        if (text)
            value.bytes = QByteArray(text, sqlite3_column_bytes(statement, index));
        break;
    }
    }
    return value;
}

} // namespace CellText
