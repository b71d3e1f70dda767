#include "models/CSVTextDecoding.h"

#include "models/CSVImportDocument.h"
#include "models/TindleError.h"
#include "models/Utf16Order.h"

#include <QStringView>
#include <QSysInfo>

#include <cstring>
#include <utility>

namespace {

[[noreturn]] void throwUndecodable()
{
    throw TindleError(CSVImportDocument::undecodableTextCode,
                      QStringLiteral("The selected file could not be decoded as text."));
}

// Converts the UTF-16 units from `offset` on into UTF-8. Unpaired surrogates and a dangling
// odd byte mean the evidence was wrong: those bytes are not UTF-16 text.
CSVDecodedText decodeUtf16(QByteArray bytes, qsizetype offset, Utf16Order order)
{
    const qsizetype byteCount = bytes.size() - offset;
    if (byteCount % 2 != 0)
        throwUndecodable();
    const bool hostIsLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    char *data = bytes.data();
    if ((order == Utf16Order::littleEndian) != hostIsLittle) {
        for (qsizetype i = offset; i < bytes.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    }
    const qsizetype unitCount = byteCount / 2;
    // The buffer of a QByteArray is suitably aligned and the offset is even.
    const auto *units = reinterpret_cast<const char16_t *>(data + offset);
    for (qsizetype i = 0; i < unitCount; ++i) {
        const char16_t unit = units[i];
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        if (unit > 0xDBFF || i + 1 == unitCount || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            throwUndecodable();
        ++i;
    }
    CSVDecodedText text;
    text.utf8 = QStringView(units, unitCount).toUtf8();
    return text;
}

} // namespace

bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        // Most CSV text is ASCII: skip it eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        qsizetype length;
        unsigned char minSecond = 0x80;
        unsigned char maxSecond = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                minSecond = 0xA0; // overlong
            else if (lead == 0xED)
                maxSecond = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                minSecond = 0x90; // overlong
            else if (lead == 0xF4)
                maxSecond = 0x8F; // beyond U+10FFFF
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        if (bytes[i + 1] < minSecond || bytes[i + 1] > maxSecond)
            return false;
        for (qsizetype k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

CSVDecodedText decodeCSVText(QByteArray bytes)
{
    if (isValidUtf8(bytes.constData(), bytes.size())) {
        CSVDecodedText text;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            text.begin = 3;
        text.utf8 = std::move(bytes);
        return text;
    }
    // The mark is consumed as the one leading U+FEFF that the text may lose.
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(std::move(bytes), 2, Utf16Order::littleEndian);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(std::move(bytes), 2, Utf16Order::bigEndian);
    const Utf16Order order = utf16OrderFromNulPattern(bytes);
    if (order == Utf16Order::none)
        throwUndecodable();
    return decodeUtf16(std::move(bytes), 0, order);
}
