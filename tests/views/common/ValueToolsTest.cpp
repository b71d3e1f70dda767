/*
 * Runs each value tool on sample text and compares the outcome's kind and text with a table. An
 * outcome is `replaced` with the new value, `failed` with a message, or `nothing` for blank input.
 * One parameterised test serves the tables for JSON, HTML, SQL, URL, Base64, JWT and delimited
 * text, so a new case needs only a new row. XML has a test of its own because its parser messages
 * are checked only by their start, and a last test pins the menu titles and their order.
 */
#include "views/common/ValueTools.h"

#include <gtest/gtest.h>

#include <QString>

// Failures show the texts, not their UTF-16 units.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Tool = ValueTools::Tool;
using OutcomeKind = ValueTools::Outcome::Kind;

// One row of a table: `input` goes through `tool`, and `kind` and `text` are what must come back.
// `text` is empty for `nothing`.
struct ToolCase {
    const char *name;
    Tool tool;
    QString input;
    OutcomeKind kind;
    QString text; // the new value or the message
};

// GoogleTest finds this by argument-dependent lookup and prints the readable name beside the
// numbered test, instead of the bytes of the struct.
void PrintTo(const ToolCase &c, std::ostream *os)
{
    *os << c.name;
}

// Builds text with characters outside Latin-1, such as emoji or combining accents, from a UTF-16
// literal. It reads up to the terminating zero, so a literal with a zero inside would be cut
// there.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Only the start of the message is fixed, as the parser's own wording follows it.
const QString jsonError = QStringLiteral("Invalid JSON: ");

class ValueToolCases : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ValueToolCases, GiveTheirValueOrMessage)
{
    const ToolCase &c = GetParam();
    const ValueTools::Outcome outcome = ValueTools::run(c.tool, c.input);
    EXPECT_EQ(int(outcome.kind), int(c.kind));
    // A failed JSON case is compared by prefix, since the parser's detail comes after it.
    // Everything else, including the messages of the other tools, must match in full.
    if (c.tool == Tool::formatJSON && c.kind == OutcomeKind::failed)
        EXPECT_TRUE(outcome.text.startsWith(c.text)) << outcome.text.toStdString();
    else
        EXPECT_EQ(outcome.text, c.text) << outcome.text.toStdString();
}

// Output is indented by two spaces per level and an empty array stays on one line. A lone
// surrogate has no UTF-8 form, so it gets its own message before any JSON parsing error could.
// Tests are named by index because GoogleTest accepts only letters, digits and underscores in
// names, while the case names hold spaces.
INSTANTIATE_TEST_SUITE_P(
    FormatJSON, ValueToolCases,
    ::testing::Values(
        ToolCase{"blank", Tool::formatJSON, QStringLiteral("  \n "), OutcomeKind::nothing, {}},
        ToolCase{"object", Tool::formatJSON, QStringLiteral(" {\"a\":1,\"b\":[]} "), OutcomeKind::replaced,
                 QStringLiteral("{\n  \"a\": 1,\n  \"b\": []\n}")},
        ToolCase{"not json", Tool::formatJSON, QStringLiteral("{a:1}"), OutcomeKind::failed, jsonError},
        ToolCase{"lone surrogate", Tool::formatJSON, QString(QChar(0xD800)) + QStringLiteral("1"), OutcomeKind::failed,
                 QStringLiteral("Could not read this value as UTF-8 JSON.")}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// Each tag and each run of text gets its own line, two spaces deeper for each open element. In
// "<div><p>Hi <b>you</b></p></div>" the word "you" has three elements open and so starts after six
// spaces. Void tags such as <br>, self-closing tags, comments and declarations open no level, so
// what follows them stays at the same depth. With no tag at all the tool fails rather than
// returning the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    FormatHTML, ValueToolCases,
    ::testing::Values(
        ToolCase{"nested", Tool::formatHTML, QStringLiteral("<div><p>Hi <b>you</b></p></div>"), OutcomeKind::replaced,
                 QStringLiteral("<div>\n  <p>\n    Hi\n    <b>\n      you\n    </b>\n  </p>\n</div>")},
        ToolCase{"void, self-closing, comments and declarations do not indent", Tool::formatHTML,
                 QStringLiteral("<!DOCTYPE html><?x?><!-- c --><br><img src=a><x/><p>t</p>"), OutcomeKind::replaced,
                 QStringLiteral("<!DOCTYPE html>\n<?x?>\n<!-- c -->\n<br>\n<img src=a>\n<x/>\n<p>\n  t\n</p>")},
        ToolCase{"white space between tags goes", Tool::formatHTML, QStringLiteral("<ul>\n   <li>a</li>\n</ul>"),
                 OutcomeKind::replaced, QStringLiteral("<ul>\n  <li>\n    a\n  </li>\n</ul>")},
        ToolCase{"text without tags", Tool::formatHTML, QStringLiteral("plain words"), OutcomeKind::failed,
                 QStringLiteral("Could not find HTML tags to format.")},
        // A "<" that starts no tag is text: it and what follows it stay.
        ToolCase{"a less-than sign without a closing one", Tool::formatHTML, QStringLiteral("<p>and x < y</p"),
                 OutcomeKind::replaced, QStringLiteral("<p>\n  and x < y</p")},
        ToolCase{"a comparison after the last tag", Tool::formatHTML, QStringLiteral("<b>x</b> if a < b"),
                 OutcomeKind::replaced, QStringLiteral("<b>\n  x\n</b>\nif a < b")},
        ToolCase{"an empty pair of angle brackets", Tool::formatHTML, QStringLiteral("<i>a <> b</i>"),
                 OutcomeKind::replaced, QStringLiteral("<i>\n  a <> b\n</i>")},
        ToolCase{"only a less-than sign", Tool::formatHTML, QStringLiteral("a < b"), OutcomeKind::failed,
                 QStringLiteral("Could not find HTML tags to format.")}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// A clause keyword starts a new line and is written in upper case, and a comma outside quotes
// breaks the line and indents the next item by two spaces. Words that start no clause keep their
// case: the leading "select" and the "on" after a join stay as typed. Joins of several words count
// as one keyword, so "inner   join" becomes "INNER JOIN" on one line. Quoted text and comments
// pass through untouched, double spaces included, even when a string is never closed.
INSTANTIATE_TEST_SUITE_P(
    FormatSQL, ValueToolCases,
    ::testing::Values(
        ToolCase{"clauses", Tool::formatSQL, QStringLiteral("select a, b from t where x = 1 order by a"),
                 OutcomeKind::replaced, QStringLiteral("select a,\n  b\nFROM t\nWHERE x = 1\nORDER BY a")},
        ToolCase{"joins", Tool::formatSQL,
                 QStringLiteral("SELECT * FROM a left join b ON 1 join c ON 2 inner   join d on 3"), OutcomeKind::replaced,
                 QStringLiteral("SELECT *\nFROM a\nLEFT JOIN b ON 1\nJOIN c ON 2\nINNER JOIN d on 3")},
        ToolCase{"blank", Tool::formatSQL, QStringLiteral(" \n"), OutcomeKind::nothing, {}},
        // Quoted strings and names are copied as they are.
        ToolCase{"string with spaces and keywords", Tool::formatSQL,
                 QStringLiteral("select 'a  b from, c' from t"), OutcomeKind::replaced,
                 QStringLiteral("select 'a  b from, c'\nFROM t")},
        ToolCase{"quoted names and an escaped quote", Tool::formatSQL,
                 QStringLiteral("select \"x  where\", [y  from], `z  set`, 'it''s  here' from t"), OutcomeKind::replaced,
                 QStringLiteral("select \"x  where\",\n  [y  from],\n  `z  set`,\n  'it''s  here'\nFROM t")},
        // The line after a line comment stays out of the comment.
        ToolCase{"line comment", Tool::formatSQL, QStringLiteral("select a -- pick a,  b\nfrom t"), OutcomeKind::replaced,
                 QStringLiteral("select a -- pick a,  b\nFROM t")},
        ToolCase{"line comment then a plain word", Tool::formatSQL, QStringLiteral("select a -- note\n  b"),
                 OutcomeKind::replaced, QStringLiteral("select a -- note\nb")},
        ToolCase{"block comment", Tool::formatSQL, QStringLiteral("select /* from  x,\n y */ a from t"),
                 OutcomeKind::replaced, QStringLiteral("select /* from  x,\n y */ a\nFROM t")},
        ToolCase{"unterminated string", Tool::formatSQL, QStringLiteral("select 'a  from"), OutcomeKind::replaced,
                 QStringLiteral("select 'a  from")}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// An ampersand makes the input a query: the leading "?" goes and each pair gets a line, so
// "?a=1&b=&c=3" gives three lines and keeps the empty "b=". Without one, only the escapes are
// decoded, and "?a=%41" becomes "?a=A" with its question mark. A plus sign is never turned into a
// space. A malformed escape fails the whole value, as do decoded bytes that are not valid UTF-8,
// such as %C3 without its second byte.
INSTANTIATE_TEST_SUITE_P(
    DecodeURL, ValueToolCases,
    ::testing::Values(
        ToolCase{"query", Tool::decodeURL, QStringLiteral("?a=1&b=&c=3"), OutcomeKind::replaced,
                 QStringLiteral("a=1\nb=\nc=3")},
        ToolCase{"space", Tool::decodeURL, QStringLiteral("a%20b"), OutcomeKind::replaced, QStringLiteral("a b")},
        ToolCase{"plus stays", Tool::decodeURL, QStringLiteral("a+b%2B"), OutcomeKind::replaced, QStringLiteral("a+b+")},
        ToolCase{"equals without ampersand", Tool::decodeURL, QStringLiteral("?a=%41"), OutcomeKind::replaced,
                 QStringLiteral("?a=A")},
        ToolCase{"utf-8", Tool::decodeURL, QStringLiteral("caf%C3%A9"), OutcomeKind::replaced, u(u"caf\u00e9")},
        ToolCase{"percent with non-hex digits", Tool::decodeURL, QStringLiteral("a%zzb"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this URL-encoded value.")},
        ToolCase{"percent with one digit at the end", Tool::decodeURL, QStringLiteral("a%2"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this URL-encoded value.")},
        ToolCase{"lone percent", Tool::decodeURL, QStringLiteral("100%"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this URL-encoded value.")},
        ToolCase{"bytes that are not UTF-8", Tool::decodeURL, QStringLiteral("a%FFb"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this URL-encoded value.")},
        ToolCase{"cut UTF-8 sequence", Tool::decodeURL, QStringLiteral("caf%C3"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this URL-encoded value.")}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// White space anywhere is dropped before decoding, so text wrapped over several lines works. After
// that the form is strict: the standard alphabet only, with "=" padding present and at the end.
// "aGVsbG8=" gives "hello", but the same text without its "=" fails. All failures share one
// message, whether the alphabet, the padding or the UTF-8 check refused the input.
INSTANTIATE_TEST_SUITE_P(
    DecodeBase64, ValueToolCases,
    ::testing::Values(
        ToolCase{"padded", Tool::decodeBase64, QStringLiteral("aGVsbG8="), OutcomeKind::replaced, QStringLiteral("hello")},
        ToolCase{"over several lines", Tool::decodeBase64, QStringLiteral(" aGVs\nbG8g\r\nd29y bGQ= "),
                 OutcomeKind::replaced, QStringLiteral("hello world")},
        ToolCase{"unpadded", Tool::decodeBase64, QStringLiteral("aGVsbG8"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this value as UTF-8 Base64 text.")},
        ToolCase{"one character", Tool::decodeBase64, QStringLiteral("a"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this value as UTF-8 Base64 text.")},
        ToolCase{"padding inside", Tool::decodeBase64, QStringLiteral("aG=sbG8="), OutcomeKind::failed,
                 QStringLiteral("Could not decode this value as UTF-8 Base64 text.")},
        ToolCase{"three padding characters", Tool::decodeBase64, QStringLiteral("a==="), OutcomeKind::failed,
                 QStringLiteral("Could not decode this value as UTF-8 Base64 text.")},
        ToolCase{"url alphabet", Tool::decodeBase64, QStringLiteral("aGk_aGk-"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this value as UTF-8 Base64 text.")},
        ToolCase{"bytes that are not UTF-8", Tool::decodeBase64, QStringLiteral("//79"), OutcomeKind::failed,
                 QStringLiteral("Could not decode this value as UTF-8 Base64 text.")},
        ToolCase{"blank", Tool::decodeBase64, QStringLiteral(" \n "), OutcomeKind::nothing, {}}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// Only the first two sections are decoded, and the signature is never read, so "%%%" in its place
// does no harm. Padding may be missing here, unlike in the Base64 tool. A trailing dot adds no
// section, so a header followed by "." still counts as one. A section of one character holds only
// six bits, less than a byte, and fails like a payload that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    DecodeJWT, ValueToolCases,
    ::testing::Values(
        // {"alg":"HS256"} . {"sub":"1"} . a broken signature, unpadded base64url.
        ToolCase{"unpadded with a broken signature", Tool::decodeJWT,
                 QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.%%%"), OutcomeKind::replaced,
                 QStringLiteral("Header:\n{\n  \"alg\": \"HS256\"\n}\n\nPayload:\n{\n  \"sub\": \"1\"\n}")},
        ToolCase{"one section", Tool::decodeJWT, QStringLiteral("eyJhbGciOiJIUzI1NiJ9."), OutcomeKind::failed,
                 QStringLiteral("JWT values need at least header and payload sections.")},
        ToolCase{"payload not JSON", Tool::decodeJWT, QStringLiteral("eyJhIjoxfQ.aGVsbG8"), OutcomeKind::failed,
                 QStringLiteral("Could not decode the JWT header and payload as JSON.")},
        ToolCase{"impossible length", Tool::decodeJWT, QStringLiteral("eyJhIjoxfQ.a"), OutcomeKind::failed,
                 QStringLiteral("Could not decode the JWT header and payload as JSON.")}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// Each column is as wide as its longest cell, with two spaces between columns and no padding after
// the last one. In "a,bb" above "ccc,d" the first column is three wide, so "a" gets two spaces of
// padding and two of gap. A short row is filled with empty cells: "x" under three columns of width
// one becomes "x" and five spaces. Trailing empty lines vanish, and a comma inside quotes still
// splits. Width counts what a reader sees as one character, so an emoji with a skin tone is one.
INSTANTIATE_TEST_SUITE_P(
    FormatDelimited, ValueToolCases,
    ::testing::Values(
        ToolCase{"two rows", Tool::formatCSV, QStringLiteral("a,bb\nccc,d"), OutcomeKind::replaced,
                 QStringLiteral("a    bb\nccc  d")},
        ToolCase{"short row padded", Tool::formatCSV, QStringLiteral("a,b,c\r\nx\n\n"), OutcomeKind::replaced,
                 QStringLiteral("a  b  c\nx     ")},
        ToolCase{"quotes mean nothing", Tool::formatCSV, QStringLiteral("\"a,b\",c"), OutcomeKind::replaced,
                 QStringLiteral("\"a  b\"  c")},
        ToolCase{"single cell", Tool::formatCSV, QStringLiteral("abc"), OutcomeKind::failed,
                 QStringLiteral("Could not find CSV columns to align.")},
        ToolCase{"accents and emoji count as one character each", Tool::formatCSV,
                 u(u"e\u0301,x\n\U0001F44D\U0001F3FD,y\nab,z"), OutcomeKind::replaced,
                 u(u"e\u0301   x\n\U0001F44D\U0001F3FD   y\nab  z")},
        ToolCase{"every kind of line break", Tool::formatTSV, u(u"a\tb\u2028c\td\u000Be\tf\rg\th"),
                 OutcomeKind::replaced, QStringLiteral("a  b\nc  d\ne  f\ng  h")},
        ToolCase{"tsv without tabs", Tool::formatTSV, QStringLiteral("a,b"), OutcomeKind::failed,
                 QStringLiteral("Could not find TSV columns to align.")}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

// An element that holds only text stays on one line, while child elements are indented by two
// spaces. The ampersand must come out escaped again, or the result would no longer be XML.
TEST(ValueToolsXML, PrettyPrintsWellFormedDocumentsAndReportsBrokenOnes)
{
    const ValueTools::Outcome pretty = ValueTools::run(Tool::formatXML, QStringLiteral("<a x=\"1\"><b>t &amp; u</b><c/></a>"));
    ASSERT_EQ(int(pretty.kind), int(OutcomeKind::replaced));
    EXPECT_EQ(pretty.text, QStringLiteral("<a x=\"1\">\n  <b>t &amp; u</b>\n  <c/>\n</a>"));

    const ValueTools::Outcome broken = ValueTools::run(Tool::formatXML, QStringLiteral("<a><b></a>"));
    EXPECT_EQ(int(broken.kind), int(OutcomeKind::failed));
    EXPECT_TRUE(broken.text.startsWith(QStringLiteral("Invalid XML: "))) << broken.text.toStdString();

    // An element left open at the end of the input is an error like a mismatched tag.
    const ValueTools::Outcome cut = ValueTools::run(Tool::formatXML, QStringLiteral("<a>"));
    EXPECT_EQ(int(cut.kind), int(OutcomeKind::failed));

    // An unpaired surrogate is reported as an encoding problem, without the "Invalid XML: " start
    // that parser errors have.
    const ValueTools::Outcome surrogate = ValueTools::run(Tool::formatXML, QStringLiteral("<a>") + QChar(0xDC00));
    EXPECT_EQ(surrogate.text, QStringLiteral("Could not read this value as UTF-8 XML."));
}

// Besides the order, this checks that title and toolTitled are inverses for every listed tool. Two
// tools with the same title would break that, since one title can lead back to only one of them.
TEST(ValueToolsMenu, TitlesAreTheMenuEntriesInOrder)
{
    QStringList titles;
    for (const Tool tool : ValueTools::allTools()) {
        titles.append(ValueTools::title(tool));
        EXPECT_EQ(ValueTools::toolTitled(ValueTools::title(tool)), tool);
    }
    EXPECT_EQ(titles, (QStringList{"Format JSON", "Format XML", "Format HTML", "Format SQL", "Decode URL",
                                   "Decode Base64", "Decode JWT", "Format CSV", "Format TSV"}));
}

} // namespace
