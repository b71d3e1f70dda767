/*
 * Turns stored values into SQL literals by appending to the caller's byte buffer. appendStored
 * picks the writer by storage class; text becomes a quoted literal, a replace() expression or a
 * cast of hexadecimal bytes, depending on what it holds. A REAL goes through RealWriter, which
 * writes the shortest digits first and swaps them for an exact expression when the engine reads
 * them back differently. textBytes goes the other way and recovers the bytes of the cast form.
 */
#include "sql/SqlLiteral.h"

#include "models/CSVTextDecoding.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace SqlLiteral {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

void appendHex(QByteArray &out, const void *data, qsizetype size)
{
    // The buffer grows once and the digits are then written straight into it, two per byte: 0xAF
    // gives "AF". The resize may move the buffer, so `data` must not point into `out`.
    const auto *bytes = static_cast<const unsigned char *>(data);
    const qsizetype start = out.size();
    out.resize(start + 2 * size);
    char *cursor = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        *cursor++ = hexDigits[bytes[i] >> 4];
        *cursor++ = hexDigits[bytes[i] & 0x0F];
    }
}

int hexValue(QChar digit)
{
    const char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    // textBytes takes the negative result as a sign that the literal is not one of its own.
    return -1;
}

// The first of `first`, `second`, "(<first>0)", "(<first>1)", … that `text` does not hold, as
// the shell picks them: replace() then finds only the escapes written for it.
QByteArray unusedEscape(QByteArrayView text, const char *first, const char *second)
{
    if (!text.contains(QByteArrayView(first)))
        return first;
    if (!text.contains(QByteArrayView(second)))
        return second;
    // Both usual escapes occur in the text, so numbered ones are tried. The loop ends because a
    // finite text can hold only finitely many of them.
    for (quint64 i = 0;; ++i) {
        const QByteArray candidate = QByteArray("(") + first + QByteArray::number(i) + ')';
        if (!text.contains(candidate))
            return candidate;
    }
}

} // namespace

void appendInteger(QByteArray &out, qint64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no NUL, so the
    // length comes from the pointer it returns.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendReal(QByteArray &out, double value)
{
    // NaN and the infinities must be caught before to_chars, which would spell them as words that
    // are no SQL number.
    if (std::isnan(value)) {
        out.append("NULL");
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-9e999" : "9e999");
        return;
    }
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
    // Digits alone would read back as an INTEGER.
    if (!std::memchr(buffer, '.', result.ptr - buffer) && !std::memchr(buffer, 'e', result.ptr - buffer))
        out.append(".0");
}

void appendExactReal(QByteArray &out, double value)
{
    int exponent = 0;
    // For 0.75 the fraction is 0.75 and the exponent 0, so the mantissa starts as 3 × 2^51 with
    // power -53. Halving it 51 times leaves 3 and power -2, which is written as (CAST(3 AS REAL) /
    // 4).
    const double fraction = std::frexp(value, &exponent);
    // value = mantissa × 2^power with a mantissa of at most 53 bits, exact as an INTEGER.
    qint64 mantissa = static_cast<qint64>(std::ldexp(fraction, 53));
    int power = exponent - 53;
    while (mantissa != 0 && mantissa % 2 == 0) {
        mantissa /= 2;
        ++power;
    }
    // Zero has no factor to scale; without this it would be divided by 2^53 for nothing.
    if (mantissa == 0)
        power = 0;
    out.append("(CAST(");
    appendInteger(out, mantissa);
    out.append(" AS REAL)");
    // Powers of two are exact as doubles and every partial product is representable, so each
    // step is exact; 2^62 is the largest power an INTEGER literal holds.
    const char *op = power > 0 ? " * " : " / ";
    // A power of 100 is written as two factors, 2^62 and 2^38.
    int remaining = power > 0 ? power : -power;
    while (remaining > 0) {
        const int step = remaining > 62 ? 62 : remaining;
        out.append(op);
        appendInteger(out, qint64(1) << step);
        remaining -= step;
    }
    out.append(')');
}

std::optional<QByteArray> textBytes(QStringView literal)
{
    static constexpr QLatin1StringView head("CAST(X'");
    static constexpr QLatin1StringView tail("' AS TEXT)");
    // Head and tail can share an apostrophe: "CAST(X' AS TEXT)" has 16 characters and passes both
    // tests, but the two parts need 17. The size test keeps the slice length from going negative.
    if (!literal.startsWith(head) || !literal.endsWith(tail) || literal.size() < head.size() + tail.size())
        return std::nullopt;
    const QStringView digits = literal.sliced(head.size(), literal.size() - head.size() - tail.size());
    // An even count also keeps the read of the second digit of each pair in range.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits.at(i));
        const int low = hexValue(digits.at(i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
    }
    return bytes;
}

void appendQuoted(QByteArray &out, QByteArrayView text, char quote)
{
    out.append(quote);
    const char *cursor = text.data();
    const char *end = cursor + text.size();
    while (cursor < end) {
        const auto *found = static_cast<const char *>(std::memchr(cursor, quote, size_t(end - cursor)));
        if (!found) {
            out.append(cursor, end - cursor);
            break;
        }
        // The copy includes the quote found, and the next append doubles it: it's becomes 'it''s'.
        out.append(cursor, found - cursor + 1);
        out.append(quote);
        cursor = found + 1;
    }
    out.append(quote);
}

bool namesTextOfRawBytes(QStringView literal)
{
    // The prefix is enough, because the other forms appendText writes start with an apostrophe or
    // with replace(.
    return literal.startsWith(QLatin1String("CAST(X'"));
}

void appendText(QByteArray &out, const char *utf8, qsizetype size)
{
    if (size <= 0) {
        out.append("''");
        return;
    }
    // A NUL is valid UTF-8, so it needs a test of its own.
    if (std::memchr(utf8, 0, size_t(size)) || !isValidUtf8(utf8, size)) {
        out.append("CAST(X'");
        appendHex(out, utf8, size);
        out.append("' AS TEXT)");
        return;
    }
    const bool hasCR = std::memchr(utf8, '\r', size_t(size)) != nullptr;
    const bool hasLF = std::memchr(utf8, '\n', size_t(size)) != nullptr;
    if (!hasCR && !hasLF) {
        appendQuoted(out, QByteArrayView(utf8, size), '\'');
        return;
    }
    // The sqlite3 shell drops a carriage return before each line feed it reads, so a dump keeps
    // both off its lines: each stands as an escape the text does not hold and is put back by
    // replace(), in the form of the shell's own .dump.
    const QByteArrayView text(utf8, size);
    // A text holding C:\new and a line feed already contains \n, so its line feed is written as
    // \012. Otherwise replace() would also turn the \n of the path into a line feed.
    const QByteArray crEscape = hasCR ? unusedEscape(text, "\\r", "\\015") : QByteArray();
    const QByteArray lfEscape = hasLF ? unusedEscape(text, "\\n", "\\012") : QByteArray();
    // The line feed's replace() is opened first and closed last, so it wraps the one for the
    // carriage return.
    if (hasLF)
        out.append("replace(");
    if (hasCR)
        out.append("replace(");
    out.append('\'');
    // `cursor` marks the first byte not copied yet; plain stretches are copied whole, and only
    // apostrophes and line breaks are handled singly.
    const char *cursor = utf8;
    const char *end = utf8 + size;
    for (const char *at = cursor; at < end; ++at) {
        const char c = *at;
        if (c != '\'' && c != '\r' && c != '\n')
            continue;
        out.append(cursor, at - cursor);
        cursor = at + 1;
        if (c == '\'')
            out.append("''", 2);
        else
            out.append(c == '\r' ? crEscape : lfEscape);
    }
    out.append(cursor, end - cursor);
    out.append('\'');
    if (hasCR)
        out.append(",'").append(crEscape).append("',char(13))");
    if (hasLF)
        out.append(",'").append(lfEscape).append("',char(10))");
}

void appendBlob(QByteArray &out, const void *data, qsizetype size)
{
    // An empty blob gives X'', which is still a blob and not NULL.
    out.append("X'");
    appendHex(out, data, size);
    out.append('\'');
}

QString fromQuoted(const QString &quoted)
{
    // A text value Inf is not caught here, since quote() puts it between apostrophes.
    if (quoted == QLatin1String("Inf"))
        return QStringLiteral("9e999");
    if (quoted == QLatin1String("-Inf"))
        return QStringLiteral("-9e999");
    return quoted;
}

RealWriter::RealWriter(sqlite3 *db)
{
    // Without a check statement, append() still works but leaves the shortest digits unchecked.
    // The statement belongs to `db`, so this writer must be destroyed before that connection is
    // closed.
    if (sqlite3_prepare_v2(db, "SELECT ?1", -1, &m_check, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_check);
        m_check = nullptr;
    }
}

RealWriter::RealWriter()
{
    if (sqlite3_open(":memory:", &m_ownConnection) != SQLITE_OK
        || sqlite3_prepare_v2(m_ownConnection, "SELECT ?1", -1, &m_check, nullptr) != SQLITE_OK) {
        // The connection is kept even after a failure, for the destructor to close.
        sqlite3_finalize(m_check);
        m_check = nullptr;
    }
}

RealWriter::~RealWriter()
{
    // The statement goes first, because sqlite3_close refuses a connection with open statements.
    // Both calls ignore null.
    sqlite3_finalize(m_check);
    sqlite3_close(m_ownConnection);
}

void RealWriter::append(QByteArray &out, double value)
{
    const qsizetype start = out.size();
    appendReal(out, value);
    // Integral values below 2^53 are digits and ".0": read exactly by any engine.
    if (!m_check || !std::isfinite(value) || (value == std::trunc(value) && std::fabs(value) < 0x1p53))
        return;
    // The digits are bound as text and the engine converts them when the column is read as a
    // double. SQLITE_STATIC makes no copy, so `out` must stay unchanged until the binding is
    // cleared below.
    sqlite3_bind_text(m_check, 1, out.constData() + start, int(out.size() - start), SQLITE_STATIC);
    const bool read = sqlite3_step(m_check) == SQLITE_ROW;
    // If the step fails, the value counts as matching and the shortest digits stay.
    const double back = read ? sqlite3_column_double(m_check, 0) : value;
    sqlite3_reset(m_check);
    sqlite3_clear_bindings(m_check);
    // Bits are compared, so the smallest difference counts. Only the literal just written is cut
    // off before the exact form replaces it.
    if (std::memcmp(&back, &value, sizeof value) != 0) {
        out.resize(start);
        appendExactReal(out, value);
    }
}

void appendStored(QByteArray &out, const StoredValue &value, RealWriter &reals)
{
    switch (value.type) {
    case StoredValue::Type::null:
        out.append("NULL", 4);
        break;
    case StoredValue::Type::integer:
        appendInteger(out, value.integer);
        break;
    case StoredValue::Type::real:
        reals.append(out, value.real);
        break;
    case StoredValue::Type::text:
        appendText(out, value.bytes.constData(), value.bytes.size());
        break;
    case StoredValue::Type::blob:
        appendBlob(out, value.bytes.constData(), value.bytes.size());
        break;
    }
}

} // namespace SqlLiteral
