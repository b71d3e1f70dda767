#include "sql/ShownTextCheck.h"

#include "sql/RowLocator.h"

namespace ShownTextCheck {

QString statement(const SidebarItem &item, const QList<std::pair<QString, QString>> &shownTexts,
                  const QStringList &conditions)
{
    QStringList checks;
    for (const auto &[column, text] : shownTexts) {
        const QString q = RowLocator::quotedIdentifier(column);
        // Compared as bytes, so neither a collation nor the engine's reading of the text
        // decides: X'' is the empty text's bytes.
        checks.append(QStringLiteral("(typeof(") + q + QStringLiteral(") = 'text' AND CAST(") + q
                      + QStringLiteral(" AS BLOB) = X'") + QString::fromLatin1(text.toUtf8().toHex().toUpper())
                      + QStringLiteral("')"));
    }
    if (checks.isEmpty())
        checks.append(QStringLiteral("1"));
    QString where;
    for (const QString &condition : conditions)
        where += (where.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + condition + QStringLiteral(")");
    return QStringLiteral("SELECT min(") + checks.join(QStringLiteral(" AND ")) + QStringLiteral(") FROM ")
        + RowLocator::tableReference(item) + where;
}

} // namespace ShownTextCheck
