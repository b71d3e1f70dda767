#pragma once

#include "models/CellKind.h"
#include "models/ColumnInfo.h"

#include <QByteArrayView>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How every editor of a cell starts from it, so the editor and the write behind it agree on
// what "unchanged" means: SQL NULL starts as an empty field (shown under a "NULL" placeholder),
// the text 'NULL' as the text NULL, and '' as an empty field. Without a known kind the text
// "NULL" is taken for SQL NULL, as the grids draw it.
namespace CellEditorText {

// Whether the cell holds SQL NULL.
bool isNull(const QString &text, std::optional<CellKind> kind);
// The text an editor starts from: empty for SQL NULL, else the cell's text.
QString of(const QString &text, std::optional<CellKind> kind);

// The starting texts of a row's cells for the columns of `structure` the row shows, by name.
QMap<QString, QString> rowValues(const QStringList &columns, const QStringList &row, QByteArrayView kinds,
                                 const QList<ColumnInfo> &structure);
// The names of the columns of `structure` whose cell in the row holds SQL NULL.
QSet<QString> nullFields(const QStringList &columns, const QStringList &row, QByteArrayView kinds,
                         const QList<ColumnInfo> &structure);

} // namespace CellEditorText
