#include "sql/CSVInsertStatement.h"

#include "sql/SqlText.h"

CSVInsertStatement::CSVInsertStatement(const QString &database, const QString &table, const QStringList &columns,
                                       CSVImportDuplicateHandling handling)
    : m_columnCount(columns.size())
{
    m_head = QStringLiteral("INSERT INTO ") + SqlText::qualifiedTableName(database, table) + QStringLiteral(" (")
             + SqlText::identifierList(columns) + QStringLiteral(") VALUES ");
    switch (handling) {
    case CSVImportDuplicateHandling::abort:
        break;
    case CSVImportDuplicateHandling::skip:
        m_tail = QStringLiteral(" ON CONFLICT DO NOTHING");
        break;
    case CSVImportDuplicateHandling::replace: {
        // Without a conflict target the clause answers a conflict on the primary key and on every
        // UNIQUE index alike, partial and expression indexes included. It updates the one row the
        // new row collides with; should the updated row then collide with another, the UPDATE
        // fails rather than deleting that other row.
        QStringList assignments;
        assignments.reserve(columns.size());
        for (const QString &column : columns) {
            const QString quoted = SqlText::quoteIdentifier(column);
            assignments.append(quoted + QStringLiteral(" = excluded.") + quoted);
        }
        m_tail = QStringLiteral(" ON CONFLICT DO UPDATE SET ") + assignments.join(QStringLiteral(", "));
        break;
    }
    }
}

QString CSVInsertStatement::parameterized() const
{
    QString markers;
    for (qsizetype c = 0; c < m_columnCount; ++c)
        markers += c > 0 ? QStringLiteral(", ?") : QStringLiteral("?");
    return m_head + QLatin1Char('(') + markers + QLatin1Char(')') + m_tail;
}

QString CSVInsertStatement::literals(const Rows &rows) const
{
    QString sql = m_head;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += QLatin1Char('(');
        const QList<std::optional<QString>> &row = rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                sql += QStringLiteral(", ");
            sql += row.at(c) ? SqlText::quoteText(*row.at(c)) : QStringLiteral("NULL");
        }
        sql += QLatin1Char(')');
    }
    return sql + m_tail;
}

QString CSVInsertStatement::rowCount(const QString &database, const QString &table)
{
    return QStringLiteral("SELECT count(*) FROM ") + SqlText::qualifiedTableName(database, table);
}
