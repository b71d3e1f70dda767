/*
 * Turns a column's stored facts into what a view can show or test: a joined note, a check of the
 * declared type for binary names, and a lookup by name.
 */
#include "models/ColumnInfo.h"

#include <QStringList>

QString ColumnInfo::displayExtra() const
{
    QStringList parts;
    if (!extra.isEmpty())
        parts << extra;
    switch (hiddenCode) {
    case 1: parts << QStringLiteral("Hidden"); break;
    case 2: parts << QStringLiteral("Generated VIRTUAL"); break;
    case 3: parts << QStringLiteral("Generated STORED"); break;
    default: break;
    }
    return parts.join(QStringLiteral(", "));
}

bool ColumnInfo::isBinaryType() const
{
    const QString lower = type.toLower();
    return lower.contains(QLatin1String("blob")) || lower.contains(QLatin1String("binary"))
        || lower.contains(QLatin1String("bytea"));
}

std::optional<ColumnInfo> columnNamed(const QList<ColumnInfo> &structure, const QString &name)
{
    for (const ColumnInfo &column : structure) {
        if (column.field == name)
            return column;
    }
    // A separate second pass, so that an exact match late in the list still beats an earlier entry
    // differing only in case.
    for (const ColumnInfo &column : structure) {
        if (column.field.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return std::nullopt;
}
