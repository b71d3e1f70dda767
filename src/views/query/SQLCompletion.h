#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The rules of Tab completion in the SQL editor, kept free of widgets. Positions are offsets in
// one line's text, in UTF-16 code units as a text cursor counts them.
namespace SQLCompletion {

struct Word {
    int start = 0;
    int length = 0;
    bool opensWithQuote = false;
    bool closesWithQuote = false;
    // The quote the user named it with: a backtick or a double quote; a backtick when none.
    QChar quote = QLatin1Char('`');
    // The word without its quotes: what is matched against the candidates.
    QString prefix;
};

// The run of letters, digits, underscores, backticks and double quotes around `caret`; none
// when it is empty.
std::optional<Word> wordAt(const QString &line, int caret);

// The distinct candidates that start with `prefix` (trimmed), ignoring case, sorted as the
// user's locale sorts them ignoring case; none for a blank prefix.
QStringList matching(const QStringList &candidates, const QString &prefix);

// The longest start the candidates share ignoring case, in the first one's letters; empty when
// they share none.
QString commonPrefix(const QStringList &candidates);

// Whether SQLite reads `name` as it stands as that name: letters, digits and underscores, not
// starting with a digit, and not one of its keywords.
bool isPlainName(const QString &name);

// Whether `text` can start a name that needs no backticks yet: ASCII letters, digits and
// underscores only.
bool startsBareName(const QString &text);

// Every keyword SQLite reserves, upper-cased.
const QStringList &sqliteKeywords();

// `name` between backticks, inner backticks doubled.
QString backticked(const QString &name);
// `name` between two `quote` characters (a backtick or a double quote), inner ones doubled.
QString quoted(const QString &name, QChar quote);

// What replaces the word for a choice that is a whole name: in the user's quotes when they
// typed one, in backticks when SQLite would not read the bare name as it is.
QString insertionFor(const QString &name, const Word &word);

} // namespace SQLCompletion
