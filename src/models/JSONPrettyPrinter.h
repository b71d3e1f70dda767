#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <exception>
#include <optional>

// Lays out JSON text one element per line. The text is validated, but the parsed value is
// never printed: the user's own text is re-indented, so key order, the spelling of numbers
// and the escapes inside strings stay exactly as written. The indentation unit and the
// spacing around colons follow what the input already shows.
class JSONPrettyPrinter {
public:
    // Why and where a text is not JSON. The position refers to the text handed to
    // prettyPrint, before trimming, so it matches what the user sees.
    struct ParseError {
        QString reason;
        qsizetype offset = 0; // UTF-16 offset
        int line = 1;         // 1-based, counted at line feeds
        int column = 1;       // 1-based, counted in code points

        QString description() const;

        friend bool operator==(const ParseError &, const ParseError &) = default;
    };

    class PrettyPrintError : public std::exception {
    public:
        enum class Kind { invalidJSON, invalidUTF8 };

        static PrettyPrintError invalidJSON(ParseError error);
        static PrettyPrintError invalidUTF8();

        Kind kind() const { return m_kind; }
        // Set for invalidJSON only.
        const std::optional<ParseError> &parseError() const { return m_parseError; }
        // The text the value editors show for this failure.
        QString description() const;
        const char *what() const noexcept override { return m_what.constData(); }

    private:
        PrettyPrintError(Kind kind, std::optional<ParseError> parseError);

        Kind m_kind;
        std::optional<ParseError> m_parseError;
        QByteArray m_what;
    };

    // Parsers commonly refuse deeper documents; the limit also bounds the output, whose
    // indentation grows with the square of the depth.
    static constexpr int maximumNesting = 512;

    JSONPrettyPrinter() = delete;

    // The laid-out text; a text that is only white space comes back unchanged.
    // Throws PrettyPrintError.
    static QString prettyPrint(const QString &text);

    // The indentation step the text already uses, or two spaces when it shows none.
    static QString indentUnit(const QString &text);

    // Re-indents any text, valid JSON or not; never fails.
    static QString reformat(const QString &text);

    // `from` is the index of an opening double quote; returns the index just past the
    // closing quote, or the text's length when the string is unterminated.
    static qsizetype scanString(const QString &text, qsizetype from);

    // The first character after index `after` that is not white space.
    static std::optional<QChar> nextSignificantCharacter(const QString &text, qsizetype after);
};
