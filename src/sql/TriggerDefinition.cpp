#include "sql/TriggerDefinition.h"

#include "sql/SQLAnalysis.h"

#include <QStringList>

namespace {

// Position of the first character at or after `i` that is neither white space nor part of a
// comment.
qsizetype skipBlanksAndComments(const QString &text, qsizetype i)
{
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QStringLiteral("--")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? text.size() : end + 1;
        } else if (text.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The bare keyword starting at `i` (letters, digits, underscores), upper-cased; `i` moves past it.
QString keywordAt(const QString &text, qsizetype &i)
{
    i = skipBlanksAndComments(text, i);
    const qsizetype start = i;
    while (i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == u'_'))
        ++i;
    return text.mid(start, i - start).toUpper();
}

bool startsCreateTrigger(const QString &statement)
{
    qsizetype i = 0;
    if (keywordAt(statement, i) != QStringLiteral("CREATE"))
        return false;
    QString word = keywordAt(statement, i);
    if (word == QStringLiteral("TEMP") || word == QStringLiteral("TEMPORARY"))
        word = keywordAt(statement, i);
    return word == QStringLiteral("TRIGGER");
}

} // namespace

bool TriggerDefinition::isSingleCreateTrigger(const QString &sql)
{
    QStringList statements;
    for (const QString &statement : SQLAnalysis::splitStatements(sql)) {
        // A comment after the final ";" is no statement of its own, nor is a stray ";".
        const QString stripped = statement.trimmed();
        if (skipBlanksAndComments(stripped, 0) < stripped.size() && stripped != QStringLiteral(";"))
            statements.append(statement);
    }
    return statements.size() == 1 && startsCreateTrigger(statements.first());
}
