/*
 * Turns colour text into a QColor and a connection colour into its hex text and its capitalised
 * word. colorFromHex trims the text, accumulates hexadecimal digits into one number and splits the
 * low 24 bits into channels.
 */
#include "views/connection/ConnectionColors.h"

#include <limits>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QColor colorFromHex(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !text.at(end - 1).isLetterOrNumber())
        --end;
    const QStringView digits = QStringView(text).mid(begin, end - begin);

    // The prefix is skipped only when a hexadecimal digit follows it; otherwise reading starts at
    // the "0" and stops at the "x".
    qsizetype at = 0;
    if (digits.size() > 2 && digits.at(0) == u'0' && (digits.at(1) == u'x' || digits.at(1) == u'X')
        && hexDigit(digits.at(2)) >= 0)
        at = 2;

    constexpr quint64 maximum = std::numeric_limits<quint64>::max();
    quint64 value = 0;
    for (; at < digits.size(); ++at) {
        const int digit = hexDigit(digits.at(at));
        if (digit < 0)
            break;
        // A value above maximum >> 4 would lose its top bits in the shift, so it sticks at the
        // maximum, whose low 24 bits give white. Short text is not expanded: "#FFF" is 0x000FFF,
        // so red 0, green 15, blue 255.
        value = value > (maximum >> 4) ? maximum : (value << 4) | quint64(digit);
    }
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString colorHex(SavedConnection::ConnectionColor color)
{
    using C = SavedConnection::ConnectionColor;
    switch (color) {
    case C::blue: return QStringLiteral("#4A90D9");
    case C::green: return QStringLiteral("#5AAE61");
    case C::orange: return QStringLiteral("#E6821E");
    case C::red: return QStringLiteral("#C0392B");
    case C::purple: return QStringLiteral("#8E44AD");
    case C::gray: return QStringLiteral("#7F8C8D");
    }
    return QStringLiteral("#4A90D9");
}

QString colorHelpText(SavedConnection::ConnectionColor color)
{
    QString word = rawValue(color);
    if (!word.isEmpty())
        word[0] = word.at(0).toUpper();
    return word;
}
