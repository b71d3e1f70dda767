#pragma once

#include "models/DatabaseDumpObject.h"
#include "models/IndexInfo.h"
#include "models/SavedQuery.h"
#include "models/SavedTableFilter.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The sort orders that every list shown, stored or used by the workspace follows, so each
// caller sorts the same list the same way. Each `...Order` answers whether a goes before b;
// use it with std::stable_sort, since elements the order does not separate keep their place.
namespace Orderings {

// Compares under the collation of the current locale with letter case ignored; accents and
// other marks still count. Negative, zero or positive.
int localizedCaseInsensitiveCompare(const QString &a, const QString &b);
// Name lists (completion words, group and folder names, validation messages by column):
// ascending, localized and case-insensitive.
bool nameOrder(const QString &a, const QString &b);
// Sorts in place by nameOrder; names that compare the same keep their order.
void sortNames(QStringList &names);

// Folder (lower-cased group, ungrouped last) by code point, then name, then newest first.
bool savedQueryOrder(const SavedQuery &a, const SavedQuery &b);
// Tables before views, then by name.
bool dumpObjectOrder(const DatabaseDumpObject &a, const DatabaseDumpObject &b);
// The saved filters of one table: newest first, then by name.
bool savedFilterOrder(const SavedTableFilter &a, const SavedTableFilter &b);
// The row locator's preference: the primary key first, then fewer columns, then by name.
bool indexDisplayOrder(const IndexInfo &a, const IndexInfo &b);

// The JSON object of one exported row: each column's cell under its name, a repeated name
// suffixed _2, _3 … and an empty name read as column_<position from 1>. Missing cells are
// empty text; cells beyond the columns are ignored. A suffixed key is not checked against the
// other names, so columns a, a, a_2 share the key a_2 and the later cell wins.
QMap<QString, QString> uniqueColumnNames(const QStringList &columns, const QStringList &row);

} // namespace Orderings
