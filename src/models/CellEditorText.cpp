/*
 * Turns a row's cells into editor texts and, separately, the set of its NULL fields. `rowValues()`
 * gives NULL as an empty string, so only `nullFields()` tells the two apart.
 */
#include "models/CellEditorText.h"

namespace CellEditorText {

bool isNull(const QString &text, std::optional<CellKind> kind)
{
    // A known kind decides alone, so a text cell holding the word NULL stays text.
    if (kind)
        return *kind == CellKind::null;
    return text == QLatin1String("NULL");
}

QString of(const QString &text, std::optional<CellKind> kind)
{
    return isNull(text, kind) ? QString() : text;
}

QMap<QString, QString> rowValues(const QStringList &columns, const QStringList &row, QByteArrayView kinds,
                                 const QList<ColumnInfo> &structure)
{
    QMap<QString, QString> values;
    for (const ColumnInfo &column : structure) {
        // The first column of that name wins; a field without a cell gets no entry, not an empty
        // one.
        const qsizetype position = columns.indexOf(column.field);
        if (position < 0 || position >= row.size())
            continue;
        values.insert(column.field, of(row.at(position), CellKinds::at(kinds, position)));
    }
    return values;
}

QSet<QString> nullFields(const QStringList &columns, const QStringList &row, QByteArrayView kinds,
                         const QList<ColumnInfo> &structure)
{
    QSet<QString> nulls;
    for (const ColumnInfo &column : structure) {
        const qsizetype position = columns.indexOf(column.field);
        if (position >= 0 && position < row.size() && isNull(row.at(position), CellKinds::at(kinds, position)))
            nulls.insert(column.field);
    }
    return nulls;
}

} // namespace CellEditorText
