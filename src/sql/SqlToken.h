#pragma once

#include <QString>

// One token of SQL text as the engine splits it (SqlText::tokenize). Comments and white space
// are no tokens; quoted text of the four kinds is one token, so nothing inside it is syntax.
struct SqlToken {
    enum class Kind { word, quoted, open, close, semicolon, punctuation };
    Kind kind = Kind::punctuation;
    // Words upper-cased; quoted text with its quotes, as typed; punctuation as its character.
    QString text;
    // Where the token lies in the tokenized text, in UTF-16 units, so callers can cut the
    // text as typed between two tokens.
    qsizetype position = 0;
    qsizetype length = 0;

    qsizetype end() const { return position + length; }
    // `keyword` in capitals.
    bool isWord(QLatin1String keyword) const { return kind == Kind::word && text == keyword; }
    bool isPunctuation(QChar c) const { return kind == Kind::punctuation && text.size() == 1 && text.at(0) == c; }
};
