#pragma once

#include "models/StoredValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// SQL literals of stored values, as dumps write them: each value reads back with its storage
// class and contents unchanged. Everything is appended to UTF-8 byte buffers, because dumps
// write millions of them.
namespace SqlLiteral {

// Decimal digits, "-" before negatives.
void appendInteger(QByteArray &out, qint64 value);

// The shortest digits that name the double, always with a "." or an exponent so the engine
// reads a REAL back: 3.0, 0.1, 1e+16. Infinities become 9e999 and -9e999 (the engine rounds
// them back to infinity); NaN, which the engine never stores, becomes NULL.
void appendReal(QByteArray &out, double value);

// An expression of exactly `value` built from integers and powers of two, for readers whose
// decimal conversion is not correctly rounded: (CAST(m AS REAL) * 2^k) with 2^k as exact
// integer factors. Finite values only.
void appendExactReal(QByteArray &out, double value);

// 'text' with every apostrophe doubled. Text that holds a NUL or is not valid UTF-8 cannot
// travel as a quoted literal; it is written as CAST(X'…' AS TEXT) so its bytes stay the same.
// Carriage returns and line feeds never stand raw in the literal, which the sqlite3 shell would
// not read back intact: replace(replace('a\rb\nc','\r',char(13)),'\n',char(10)), with other
// escapes where the text holds \r or \n itself, as the shell's .dump writes it.
void appendText(QByteArray &out, const char *utf8, qsizetype size);
// Whether `literal`, written by appendText, names text that is not valid UTF-8 or holds a NUL:
// no text field can show such a value without changing its bytes.
bool namesTextOfRawBytes(QStringView literal);
// `text` between two `quote` characters, each one inside doubled: the quoting of SQL texts and
// of CSV fields alike.
void appendQuoted(QByteArray &out, QByteArrayView text, char quote);

// The bytes of a text that appendText wrote as CAST(X'…' AS TEXT); none for any other literal.
std::optional<QByteArray> textBytes(QStringView literal);

// X'…' with uppercase hexadecimal digits, as quote() writes it.
void appendBlob(QByteArray &out, const void *data, qsizetype size);

// A literal as the engine's quote() gives it, made readable by the engine again: older engines
// write the infinities as Inf and -Inf.
QString fromQuoted(const QString &quoted);

// Writes REAL literals that the engine of `db` reads back as the very same double. Its decimal
// conversion is not correctly rounded for every input, so each literal with a fraction is read
// back once and replaced by an exact expression (appendExactReal) when it comes back different.
class RealWriter {
public:
    explicit RealWriter(sqlite3 *db);
    // Checks with a private in-memory connection, for values read from another engine.
    RealWriter();
    ~RealWriter();
    RealWriter(const RealWriter &) = delete;
    RealWriter &operator=(const RealWriter &) = delete;

    void append(QByteArray &out, double value);

private:
    sqlite3 *m_ownConnection = nullptr;
    sqlite3_stmt *m_check = nullptr;
};

// The literal of any stored value, as the local dump writes it.
void appendStored(QByteArray &out, const StoredValue &value, RealWriter &reals);

} // namespace SqlLiteral
