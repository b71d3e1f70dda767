#include "sql/ShownTextCheck.h"

#include "sql/RowLocator.h"
#include "sql/SqlText.h"

namespace ShownTextCheck {

QString statement(const SidebarItem &item, const QList<std::pair<QString, QString>> &shownTexts,
                  const QStringList &conditions)
{
    QStringList checks;
    for (const auto &[column, text] : shownTexts) {
        const QString q = RowLocator::quotedIdentifier(column);
        // Compared as bytes, so neither a collation nor the engine's reading of the text
        // decides. Both sides are cast in the file's own text encoding: a hex literal of the
        // shown text's UTF-8 would never match in a UTF-16 file. A shown text holds no NUL (it
        // ends at one), so the quoted literal carries it whole.
        checks.append(QStringLiteral("(typeof(") + q + QStringLiteral(") = 'text' AND CAST(") + q
                      + QStringLiteral(" AS BLOB) = CAST(") + SqlText::quoteText(text) + QStringLiteral(" AS BLOB))"));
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
