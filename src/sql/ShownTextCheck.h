#pragma once

#include "models/SidebarItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// A query result holds a text cell only as it was shown: up to a NUL byte, and with U+FFFD for
// bytes that are not UTF-8. Before an edit writes over such a cell, the stored text must be
// exactly the shown one, or the write would change bytes the user never saw.
namespace ShownTextCheck {

// "SELECT min(…) FROM <table> WHERE <conditions>": 1 when every row the conditions match holds,
// in each named column, text whose bytes are those of the paired shown text in the file's own
// encoding (UTF-8 or UTF-16); 0 when one does not; NULL when no row matches.
QString statement(const SidebarItem &item, const QList<std::pair<QString, QString>> &shownTexts,
                  const QStringList &conditions);

} // namespace ShownTextCheck
