/*
 * Works out which word the caret stands in, which names complete it and how a chosen name must be
 * written in the line. The scan of the line yields a Word, whose prefix selects the candidates and
 * whose quote flags later decide how the replacement is quoted. Everything here is a plain
 * function of its arguments; the only things kept between calls are the keyword list and the set
 * made from it, each built on first use.
 */
#include "views/query/SQLCompletion.h"

#include "sql/Orderings.h"

#include <QSet>

namespace SQLCompletion {

namespace {

bool isNameQuote(QChar c)
{
    return c == QLatin1Char('`') || c == QLatin1Char('"');
}

bool isWordUnit(QChar c)
{
    // Half of a surrogate pair is not a letter by itself, so a character outside the basic plane
    // ends the word.
    if (c.isSurrogate())
        return false;
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || isNameQuote(c);
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

std::optional<Word> wordAt(const QString &line, int caret)
{
    if (caret < 0 || caret > line.size())
        return std::nullopt;
    // The run grows both ways from the caret, so a caret in the middle of a word still takes the
    // whole word.
    int start = caret;
    while (start > 0 && isWordUnit(line.at(start - 1)))
        --start;
    int end = caret;
    while (end < line.size() && isWordUnit(line.at(end)))
        ++end;
    if (end == start)
        return std::nullopt;
    Word word;
    word.start = start;
    word.length = end - start;
    const QStringView text = QStringView(line).mid(start, end - start);
    word.opensWithQuote = isNameQuote(text.front());
    // A lone quote counts as the opening one only; without the size test the same character would
    // be both ends.
    word.closesWithQuote = text.size() > 1 && isNameQuote(text.back());
    // The opening quote wins when the two ends differ.
    if (word.opensWithQuote)
        word.quote = text.front();
    else if (word.closesWithQuote)
        word.quote = text.back();
    // Only quotes at the ends are stripped, and a run of nothing but quotes leaves an empty
    // prefix. The second loop stops at `from`, so the length cannot go negative.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isNameQuote(text.at(from)))
        ++from;
    while (to > from && isNameQuote(text.at(to - 1)))
        --to;
    word.prefix = text.mid(from, to - from).toString();
    return word;
}

QStringList matching(const QStringList &candidates, const QString &prefix)
{
    const QString typed = prefix.trimmed();
    if (typed.isEmpty())
        return {};
    QStringList kept;
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        // Duplicates are compared with case, so "Name" and "name" both stay although either
        // matches the prefix "na".
        if (candidate.startsWith(typed, Qt::CaseInsensitive) && !seen.contains(candidate)) {
            seen.insert(candidate);
            kept.append(candidate);
        }
    }
    Orderings::sortNames(kept);
    return kept;
}

QString commonPrefix(const QStringList &candidates)
{
    if (candidates.isEmpty() || candidates.first().isEmpty())
        return {};
    QString prefix = candidates.first();
    for (const QString &candidate : candidates) {
        // Cuts the first candidate back until each one starts with it: "user_id" against
        // "User_name" loses "d", then "i", and leaves "user_".
        while (!prefix.isEmpty() && !candidate.startsWith(prefix, Qt::CaseInsensitive))
            prefix.chop(1);
    }
    return prefix;
}

bool startsBareName(const QString &text)
{
    for (QChar c : text) {
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_'))
            return false;
    }
    return !text.isEmpty();
}

const QStringList &sqliteKeywords()
{
    static const QStringList words = QStringLiteral(
        "ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYZE AND AS ASC ATTACH AUTOINCREMENT BEFORE BEGIN "
        "BETWEEN BY CASCADE CASE CAST CHECK COLLATE COLUMN COMMIT CONFLICT CONSTRAINT CREATE CROSS CURRENT "
        "CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP DATABASE DEFAULT DEFERRABLE DEFERRED DELETE DESC DETACH "
        "DISTINCT DO DROP EACH ELSE END ESCAPE EXCEPT EXCLUDE EXCLUSIVE EXISTS EXPLAIN FAIL FILTER FIRST "
        "FOLLOWING FOR FOREIGN FROM FULL GENERATED GLOB GROUP GROUPS HAVING IF IGNORE IMMEDIATE IN INDEX "
        "INDEXED INITIALLY INNER INSERT INSTEAD INTERSECT INTO IS ISNULL JOIN KEY LAST LEFT LIKE LIMIT MATCH "
        "MATERIALIZED NATURAL NO NOT NOTHING NOTNULL NULL NULLS OF OFFSET ON OR ORDER OTHERS OUTER OVER "
        "PARTITION PLAN PRAGMA PRECEDING PRIMARY QUERY RAISE RANGE RECURSIVE REFERENCES REGEXP REINDEX RELEASE "
        "RENAME REPLACE RESTRICT RETURNING RIGHT ROLLBACK ROW ROWS SAVEPOINT SELECT SET TABLE TEMP TEMPORARY "
        "THEN TIES TO TRANSACTION TRIGGER UNBOUNDED UNION UNIQUE UPDATE USING VACUUM VALUES VIEW VIRTUAL WHEN "
        "WHERE WINDOW WITH WITHOUT")
                                          .split(QLatin1Char(' '));
    return words;
}

bool isPlainName(const QString &name)
{
    // An empty name fails startsBareName first, so front() is not reached without a character to
    // read.
    if (!startsBareName(name) || !(isAsciiLetter(name.front()) || name.front() == QLatin1Char('_')))
        return false;
    static const QSet<QString> reserved(sqliteKeywords().begin(), sqliteKeywords().end());
    // The list is in upper case, so the name is raised before the lookup: "order" is found as
    // "ORDER" and is not plain.
    return !reserved.contains(name.toUpper());
}

QString quoted(const QString &name, QChar quote)
{
    QString inner = name;
    // Doubling keeps an inner quote from ending the name early: a`b becomes `a``b`.
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

QString backticked(const QString &name)
{
    return quoted(name, QLatin1Char('`'));
}

QString insertionFor(const QString &name, const Word &word)
{
    // Quotes the user typed come first, so even a plain name keeps them. A default Word has
    // neither flag set and goes on to the plain name test.
    if (word.opensWithQuote || word.closesWithQuote)
        return quoted(name, word.quote);
    if (!isPlainName(name))
        return backticked(name);
    return name;
}

} // namespace SQLCompletion
