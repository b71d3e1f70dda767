/*
 * Supplies the comparison functions that put names, saved queries, dump objects, filters, indexes
 * and grid rows in order, and builds a name-to-value map from a row. Name comparisons go through
 * one cached collator per thread, which follows the default locale and ignores case. Grid cells
 * take a separate path: each is first turned into a key that ranks it as empty, numeric or text,
 * and the keys are then compared without the collator. The bool functions are strict less-than
 * tests, so equal items give false both ways, as the standard sorts require.
 */
#include "viewmodel/Orderings.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <numeric>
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
    // A default-constructed QLocale is the application's current default, so a change made by
    // QLocale::setDefault is noticed on the next call.
    const QLocale locale;
    if (!cached || cached->locale != locale) {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Replacing the cached value destroys the old collator, so a returned reference must not
        // be held across a later call on the same thread.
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
    // Stops at the first difference or at the end of the shorter list; a proper prefix then sorts
    // first, "ab" before "abc".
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
    // Names that differ only in case compare equal, and the stable sort keeps them in their
    // incoming order.
    std::stable_sort(names.begin(), names.end(), nameOrder);
}

// Folders are compared in lower case, so "Work" and "work" sort as one folder; within it the name
// decides, then the most recent update comes first.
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
    // The primary index leads, then indexes with fewer columns; names only settle equal column
    // counts.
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

// Text with its runs of digits compared by value: leading zeros aside, a longer run is larger,
// so runs of any length compare without overflow.
int naturalTextCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            qsizetype endA = i;
            while (endA < a.size() && isAsciiDigit(a[endA]))
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && isAsciiDigit(b[endB]))
                ++endB;
            qsizetype startA = i;
            // Stops before the last digit so that a run of zeros keeps one: "007" becomes "7" and
            // "000" becomes "0".
            while (startA + 1 < endA && a[startA] == u'0')
                ++startA;
            qsizetype startB = j;
            while (startB + 1 < endB && b[startB] == u'0')
                ++startB;
            // With zeros gone, length decides first: in "item12" and "item9" the runs have 2 and 1
            // digits, so "item12" is larger.
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB ? -1 : 1;
            for (qsizetype k = 0; k < endA - startA; ++k) {
                if (a[startA + k] != b[startB + k])
                    return a[startA + k] < b[startB + k] ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

NaturalSortKey naturalSortKey(const QString &cell)
{
    NaturalSortKey key;
    if (cell.isEmpty())
        return key;
    // QString's reading is the C locale's whatever the user's locale: "1,5" stays text.
    bool isNumber = false;
    const double value = cell.toDouble(&isNumber);
    // Readings such as "nan" and "inf" are kept as text, since a NaN would compare equal to every
    // number and break the sort's ordering.
    if (isNumber && std::isfinite(value)) {
        key.rank = 1;
        key.number = value;
        return key;
    }
    key.rank = 2;
    key.folded = cell.toCaseFolded();
    return key;
}

int naturalCompare(const NaturalSortKey &a, const NaturalSortKey &b)
{
    // Ranks are settled before contents, so a number such as "10" precedes the text "9a" and mixed
    // columns keep a consistent order.
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.rank == 2)
        return naturalTextCompare(a.folded, b.folded);
    return 0;
}

int naturalCompare(const QString &a, const QString &b)
{
    return naturalCompare(naturalSortKey(a), naturalSortKey(b));
}

QList<qsizetype> naturalRowOrder(const QList<QStringList> &rows, qsizetype column, bool ascending)
{
    QList<NaturalSortKey> keys;
    keys.reserve(rows.size());
    // Keys are built once per row rather than in each comparison; a row too short for the column,
    // or a column out of range, counts as an empty cell.
    for (const QStringList &row : rows)
        keys.append(naturalSortKey(column >= 0 && column < row.size() ? row.at(column) : QString()));
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        const int compared = naturalCompare(keys.at(left), keys.at(right));
        // Descending order flips the test instead of reversing the result, so tied rows keep their
        // original order in both directions.
        return ascending ? compared < 0 : compared > 0;
    });
    return order;
}

QMap<QString, QString> uniqueColumnNames(const QStringList &columns, const QStringList &row)
{
    QMap<QString, QString> object;
    QHash<QString, int> seen; // keyed by the name before any suffix
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QString key = columns.at(i).isEmpty() ? QStringLiteral("column_%1").arg(i + 1) : columns.at(i);
        // Columns "id", "id", "" give "id", "id_2" and "column_3"; a row shorter than the columns
        // yields null strings for the rest.
        const int earlier = seen.value(key, 0);
        seen.insert(key, earlier + 1);
        if (earlier > 0)
            key += QStringLiteral("_%1").arg(earlier + 1);
        object.insert(key, i < row.size() ? row.at(i) : QString());
    }
    return object;
}

} // namespace Orderings
