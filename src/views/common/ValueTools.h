#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The single-value editor's "Format" menu as pure functions of the text: four pretty printers
// (JSON, XML, HTML, SQL), three decoders (URL, Base64, JWT) and the CSV/TSV column aligner. No
// tool ever loses text: a printer only moves white space (and, for SQL, the case of keywords
// outside quotes), and a decoder either decodes every byte strictly or fails.
struct ValueTools {
    enum class Tool { formatJSON, formatXML, formatHTML, formatSQL, decodeURL, decodeBase64, decodeJWT, formatCSV,
                      formatTSV };

    // What running a tool comes to: the text replaced, a message (the text stays), or nothing
    // at all (a blank text).
    struct Outcome {
        enum class Kind { nothing, replaced, failed };
        Kind kind = Kind::nothing;
        QString text; // the new value, or the message
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    // The menu's entries in order; a separator falls after formatSQL and after decodeJWT.
    static QList<Tool> allTools();
    static QString title(Tool tool);
    static std::optional<Tool> toolTitled(const QString &title);

    static Outcome run(Tool tool, const QString &value);

    // One line per tag and per text run, indented two spaces per open element. A "<" that
    // starts no tag is text.
    static QString prettyPrintedHTML(const QString &text);
    // Line breaks after commas and before the main clause keywords (written in upper case);
    // quoted strings, quoted names and comments are copied as they are, and a line comment
    // keeps the line break that ends it.
    static QString formattedSQL(const QString &text);
    // One parameter per line for a text with both "&" and "="; any other text as it is.
    static QString formattedQueryParameters(const QString &text);

    // "%" with two hexadecimal digits becomes that byte, every other character its UTF-8
    // bytes; none for a "%" without two hexadecimal digits after it.
    static std::optional<QByteArray> percentDecoded(QStringView text);
    // Standard Base64 of a length that is a multiple of 4 with at most two "=" at the end;
    // none for anything else.
    static std::optional<QByteArray> base64Decoded(QStringView text);
    // The bytes as UTF-8; none when any byte sequence is not UTF-8.
    static std::optional<QString> strictUtf8(const QByteArray &bytes);
    // The text's UTF-8 bytes; none when it holds a lone surrogate.
    static std::optional<QByteArray> utf8Bytes(const QString &text);
    // A base64url JWT section, pretty-printed as JSON; none when any step fails.
    static std::optional<QString> decodedJWTSegment(const QString &segment);
    // The rows of delimited text: lines at every kind of line break, empty lines dropped, each
    // split at every delimiter (quotes have no meaning).
    static QList<QStringList> delimitedRows(const QString &text, QChar delimiter);
    // The number of user-perceived characters (grapheme clusters).
    static qsizetype displayLength(const QString &text);
};
