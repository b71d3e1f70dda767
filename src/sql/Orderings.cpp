#include "sql/Orderings.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>
#include <optional>

namespace Orderings {

namespace {

// Building a collator is far dearer than comparing with one, and sorts call this for every
// pair; one per thread is kept and rebuilt only when the current locale changes.
QCollator &currentCollator()
{
    struct Cached {
        QLocale locale;
        QCollator collator;
    };
    thread_local std::optional<Cached> cached;
    const QLocale locale;
    if (!cached || cached->locale != locale) {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        cached.emplace(Cached{locale, std::move(collator)});
    }
    return cached->collator;
}

// Folder key of a saved query; "zzzz" sends ungrouped queries after the usual folder names.
QString folderKey(const SavedQuery &query)
{
    return query.group.isEmpty() ? QStringLiteral("zzzz") : query.group.toLower();
}

// Code-point order of the canonically composed forms, independent of the locale. UTF-16
// order would put characters beyond the Basic Multilingual Plane before U+E000…U+FFFF.
int codePointCompare(const QString &a, const QString &b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

} // namespace

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    return currentCollator().compare(a, b);
}

bool nameOrder(const QString &a, const QString &b)
{
    return localizedCaseInsensitiveCompare(a, b) < 0;
}

void sortNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), nameOrder);
}

bool savedQueryOrder(const SavedQuery &a, const SavedQuery &b)
{
    if (const int folder = codePointCompare(folderKey(a), folderKey(b)); folder != 0)
        return folder < 0;
    if (const int name = localizedCaseInsensitiveCompare(a.name, b.name); name != 0)
        return name < 0;
    return a.updatedAt > b.updatedAt;
}

bool dumpObjectOrder(const DatabaseDumpObject &a, const DatabaseDumpObject &b)
{
    if (a.kind == b.kind)
        return nameOrder(a.name, b.name);
    return a.kind == DatabaseDumpObject::Kind::table && b.kind == DatabaseDumpObject::Kind::view;
}

bool savedFilterOrder(const SavedTableFilter &a, const SavedTableFilter &b)
{
    if (a.updatedAt == b.updatedAt)
        return nameOrder(a.name, b.name);
    return a.updatedAt > b.updatedAt;
}

bool indexDisplayOrder(const IndexInfo &a, const IndexInfo &b)
{
    if (a.isPrimary != b.isPrimary)
        return a.isPrimary;
    if (a.columns.size() != b.columns.size())
        return a.columns.size() < b.columns.size();
    const QString nameA = a.isPrimary ? QStringLiteral("PRIMARY") : a.name;
    const QString nameB = b.isPrimary ? QStringLiteral("PRIMARY") : b.name;
    return nameOrder(nameA, nameB);
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

char16_t folded(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    return c.toCaseFolded().unicode();
}

// The comparison form of a text: letter case folded, and each run of digits written as "0",
// its length without leading zeros (two units) and those digits, so that a plain comparison of
// two forms puts 2 before 10 and 007 beside 7. "0" stands where the run's first digit stood and
// every other character is no digit, so a run still compares with text as a digit would.
QString naturalTextForm(QStringView text)
{
    // Three units more than the text per run of digits.
    qsizetype runs = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isAsciiDigit(text[i]) && (i == 0 || !isAsciiDigit(text[i - 1])))
            ++runs;
    }
    QString form(text.size() + 3 * runs, Qt::Uninitialized);
    QChar *out = form.data();
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isAsciiDigit(text[i])) {
            *out++ = QChar(folded(text[i]));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isAsciiDigit(text[end]))
            ++end;
        qsizetype start = i;
        while (start + 1 < end && text[start] == u'0')
            ++start;
        const quint32 length = quint32(std::min<qsizetype>(end - start, 0xFFFFFFFF));
        *out++ = QChar(u'0');
        *out++ = QChar(char16_t(length >> 16));
        *out++ = QChar(char16_t(length & 0xFFFF));
        for (qsizetype k = start; k < end; ++k)
            *out++ = text[k];
        i = end;
    }
    form.truncate(out - form.constData());
    return form;
}

int naturalTextCompare(QStringView a, QStringView b)
{
    const int compared = a.compare(b, Qt::CaseSensitive);
    return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
}

// A finite decimal number written in ASCII (sign, digits, point, exponent; spaces around), as
// C's strtod reads it; anything else, "inf" and "nan" included, is none. Text that cannot start
// a number is turned down at its first character, so text columns sort as fast as numbers.
std::optional<double> readNumber(QStringView cell)
{
    const QStringView text = cell.trimmed();
    if (text.isEmpty() || text.size() > 400)
        return std::nullopt;
    const char16_t first = text.front().unicode();
    if (!(isAsciiDigit(text.front()) || first == u'-' || first == u'+' || first == u'.'))
        return std::nullopt;
    char buffer[401] = {};
    qsizetype length = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (!(isAsciiDigit(c) || unit == u'-' || unit == u'+' || unit == u'.' || unit == u'e' || unit == u'E'))
            return std::nullopt;
        buffer[length++] = char(unit);
    }
    const char *begin = buffer;
    // from_chars takes no plus sign.
    if (*begin == '+') {
        ++begin;
        if (begin == buffer + length || *begin == '-' || *begin == '+')
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(begin, buffer + length, value);
    if (error != std::errc() || end != buffer + length || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The key of a cell read once: what naturalSortKey answers, for a cell of a row in place.
NaturalSortKey keyOf(QStringView cell)
{
    NaturalSortKey key;
    if (cell.isEmpty())
        return key;
    if (const std::optional<double> number = readNumber(cell)) {
        key.rank = 1;
        key.number = *number;
        return key;
    }
    key.rank = 2;
    key.text = naturalTextForm(cell);
    return key;
}

} // namespace

NaturalSortKey naturalSortKey(const QString &cell)
{
    return keyOf(cell);
}

int naturalCompare(const NaturalSortKey &a, const NaturalSortKey &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.rank == 2)
        return naturalTextCompare(a.text, b.text);
    return 0;
}

int naturalCompare(const QString &a, const QString &b)
{
    return naturalCompare(naturalSortKey(a), naturalSortKey(b));
}

QList<qsizetype> naturalRowOrder(const QList<QStringList> &rows, qsizetype column, bool ascending)
{
    struct RowKey {
        NaturalSortKey key;
        qsizetype position = 0;
    };
    std::vector<RowKey> keys;
    keys.reserve(rows.size());
    for (qsizetype position = 0; position < rows.size(); ++position) {
        const QStringList &row = rows.at(position);
        keys.push_back({keyOf(column >= 0 && column < row.size() ? QStringView(row.at(column)) : QStringView()),
                        position});
    }
    std::stable_sort(keys.begin(), keys.end(), [ascending](const RowKey &left, const RowKey &right) {
        const int compared = naturalCompare(left.key, right.key);
        return ascending ? compared < 0 : compared > 0;
    });
    QList<qsizetype> order;
    order.reserve(rows.size());
    for (const RowKey &row : keys)
        order.append(row.position);
    return order;
}

QMap<QString, QString> uniqueColumnNames(const QStringList &columns, const QStringList &row)
{
    QMap<QString, QString> object;
    QHash<QString, int> seen; // keyed by the name before any suffix
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QString key = columns.at(i).isEmpty() ? QStringLiteral("column_%1").arg(i + 1) : columns.at(i);
        const int earlier = seen.value(key, 0);
        seen.insert(key, earlier + 1);
        if (earlier > 0)
            key += QStringLiteral("_%1").arg(earlier + 1);
        object.insert(key, i < row.size() ? row.at(i) : QString());
    }
    return object;
}

} // namespace Orderings
