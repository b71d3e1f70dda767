#include "sql/Orderings.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringView>

#include <algorithm>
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
