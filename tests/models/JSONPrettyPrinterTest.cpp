/*
 * Checks the JSON printer from two sides: the layout it gives valid text and the error it throws
 * for invalid text. Layout cases go through expectLayouts, which also prints the result a second
 * time, and error cases go through failureOf, which turns the thrown error into a return value.
 * The helper steps (indent unit, string scan, next character, re-indentation) are also called
 * directly, because they accept text that prettyPrint refuses. Indent width and colon spacing are
 * taken from the input, so the expected texts depend on how each input is spaced.
 */
#include "models/JSONPrettyPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct LayoutCase {
    const char *name;
    QString input;
    QString expected;
};

// Compares as std::string so that a failure prints readable text. A throw is recorded and the loop
// moves on, which keeps one bad case from hiding the rest. The second print works because the
// output carries the same indent unit and colon form that were read from the input.
void expectLayouts(const std::initializer_list<LayoutCase> &cases)
{
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString output;
        try {
            output = JSONPrettyPrinter::prettyPrint(c.input);
        } catch (const JSONPrettyPrinter::PrettyPrintError &error) {
            ADD_FAILURE() << "unexpected failure: " << error.what();
            continue;
        }
        EXPECT_EQ(output.toStdString(), c.expected.toStdString());
        // Laying out an already laid-out text changes nothing.
        EXPECT_EQ(JSONPrettyPrinter::prettyPrint(output).toStdString(), output.toStdString());
    }
}

// Lets a test inspect the error as a value. Accepted input is recorded as a failure at once, so
// the calling test fails whatever it checks afterwards.
JSONPrettyPrinter::PrettyPrintError failureOf(const QString &input)
{
    try {
        const QString output = JSONPrettyPrinter::prettyPrint(input);
        ADD_FAILURE() << "accepted, printed as: " << output.toStdString();
    } catch (const JSONPrettyPrinter::PrettyPrintError &error) {
        return error;
    }
    // Reached only after accepted input; it merely gives the function something to return. Its
    // kind is invalidUTF8, so callers that assert invalidJSON stop there.
    return JSONPrettyPrinter::PrettyPrintError::invalidUTF8();
}

} // namespace

TEST(JSONPrettyPrinter, CompactArrayBecomesNineLines)
{
    const QString output = JSONPrettyPrinter::prettyPrint("[1,[2,3],{},[]]");
    EXPECT_EQ(output.split(u'\n'),
              QStringList({"[", "  1,", "  [", "    2,", "    3", "  ],", "  {},", "  []", "]"}));
}

TEST(JSONPrettyPrinter, BlankInputComesBackUnchanged)
{
    // Blank text holds no JSON value, yet it is returned rather than refused. White space here
    // includes U+00A0 and U+2028, which JSON itself does not count as such. QString compares a
    // null and an empty string as equal, so the first case does not tell them apart.
    for (const QString &input : {QString(), QString(" "), QString(" \n\t\r\n "), u"\u00a0\u2028"_s}) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(JSONPrettyPrinter::prettyPrint(input), input);
    }
}

TEST(JSONPrettyPrinter, TopLevelScalarsAreTrimmedOnly)
{
    // A scalar has no structure to lay out, so only its ends change. Unicode white space is
    // dropped at the ends, but the same U+00A0 between two tokens is an error, as the rejection
    // cases show.
    expectLayouts({
        {"number", "  42 \n", "42"},
        {"negative zero", "-0", "-0"},
        {"exponent", "\t1E+05\t", "1E+05"},
        {"true", "\ntrue\n", "true"},
        {"false", "false", "false"},
        {"null", " null", "null"},
        {"string keeps escapes", R"( "caf\u00e9 \"x\" \n {a: [b]}" )", R"("caf\u00e9 \"x\" \n {a: [b]}")"},
        {"unicode white space trimmed", u"\u3000\"x\"\u00a0"_s, "\"x\""},
    });
}

TEST(JSONPrettyPrinter, KeepsKeyOrderNumberSpellingAndEscapes)
{
    // Numbers and strings are copied as text, not converted: 1e400 is beyond the range of a double
    // and would be lost, 1.0 would become 1, and the second "z" would replace the first in a map.
    expectLayouts({
        {"object", R"({"z":1.0,"a":1e5,"m":-0,"e":"\u00e9\/\t","big":1e400,"z":2})",
         "{\n"
         "  \"z\": 1.0,\n"
         "  \"a\": 1e5,\n"
         "  \"m\": -0,\n"
         "  \"e\": \"\\u00e9\\/\\t\",\n"
         "  \"big\": 1e400,\n"
         "  \"z\": 2\n"
         "}"},
        {"nested", R"({"a":{"b":[true,null]},"c":false})",
         "{\n"
         "  \"a\": {\n"
         "    \"b\": [\n"
         "      true,\n"
         "      null\n"
         "    ]\n"
         "  },\n"
         "  \"c\": false\n"
         "}"},
    });
}

TEST(JSONPrettyPrinter, EmptyContainersStayOnOneLine)
{
    // A container is empty when only white space lies between its brackets. "[[[]]]" breaks twice
    // and keeps just the innermost pair together.
    expectLayouts({
        {"empty object", "{}", "{}"},
        {"empty array", "[]", "[]"},
        {"spaced empties", "[ \n ]", "[]"},
        {"object with blank inside", "{\r\n\t}", "{}"},
        {"empties inside an array", "[{},[]]", "[\n  {},\n  []\n]"},
        {"spaced empties inside", "[ { } , [\n] ]", "[\n  {},\n  []\n]"},
        {"empty as member", R"({"a":[],"b":{}})", "{\n  \"a\": [],\n  \"b\": {}\n}"},
        {"nested singletons", "[[[]]]", "[\n  [\n    []\n  ]\n]"},
    });
}

TEST(JSONPrettyPrinter, IndentUnitFollowsTheInput)
{
    // The unit is the indentation of the first indented line after the first line of the trimmed
    // text. In "\n\n  [\n   1]" trimming removes the two spaces before the bracket, so the three
    // before the 1 decide. Without such a line the unit is two spaces.
    expectLayouts({
        {"four spaces", "{\n    \"a\": [1, 2]\n}", "{\n    \"a\": [\n        1,\n        2\n    ]\n}"},
        {"tab", "{\n\t\"a\": [1]\n}", "{\n\t\"a\": [\n\t\t1\n\t]\n}"},
        {"compact", "{\"a\":[1]}", "{\n  \"a\": [\n    1\n  ]\n}"},
        {"first line does not count", "[   1,\n2]", "[\n  1,\n  2\n]"},
        {"unit from the trimmed text", "\n\n  [\n   1]", "[\n   1\n]"},
        {"blank and unindented lines skipped", "[\n\n1,\n   \n     2]", "[\n     1,\n     2\n]"},
        {"CR LF lines are one line", "{\r\n    \"a\": [1]\r\n}", "{\n  \"a\": [\n    1\n  ]\n}"},
        {"LF after CR LF splits", "[\r\n      1,\n   2]", "[\n   1,\n   2\n]"},
    });
}

TEST(JSONPrettyPrinter, IndentUnitRules)
{
    // Only an LF that does not follow a CR starts a new line here. In "a\r\n    b\n      c" the
    // four spaces therefore belong to the first line, which does not count, and the six before c
    // become the unit. Lines of white space alone are passed over, and mixed spaces and tabs are
    // kept as written.
    const struct {
        QString text;
        QString unit;
    } cases[] = {
        {"", "  "},
        {"    one line", "  "},
        {"a\n    b", "    "},
        {"a\n\tb", "\t"},
        {"a\n \t b", " \t "},
        {"a\n\n   b", "   "},
        {"a\n      \n b", " "},
        {"a\nb\n     c", "     "},
        {"a\n    ", "  "},
        {"a\r\n    b", "  "},
        {"a\r\n    b\n      c", "      "},
        {"a\r\r\n    b", "  "},
        {"a\r    b", "  "},
        {"\n   x", "   "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(JSONPrettyPrinter::indentUnit(c.text), c.unit);
    }
}

TEST(JSONPrettyPrinter, ColonFormFollowsTheInput)
{
    // The choice holds for the whole text: a quote, white space and a colon in a row anywhere turn
    // each colon into " : ". The search does not track strings, so the escaped quote in "\" :"
    // counts as well.
    expectLayouts({
        {"no space", R"({"a":1,"b":{"c":2}})", "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": 2\n  }\n}"},
        {"space after only", R"({"a": 1})", "{\n  \"a\": 1\n}"},
        {"one spaced colon spaces all", R"({"a" : 1,"b":{"c":2}})",
         "{\n  \"a\" : 1,\n  \"b\" : {\n    \"c\" : 2\n  }\n}"},
        {"line break before colon", "{\"a\"\n:1}", "{\n  \"a\" : 1\n}"},
        {"quote, space and colon inside a string count", R"({"k":"\" :"})", "{\n  \"k\" : \"\\\" :\"\n}"},
        {"space after a value is not before a colon", R"({"a":"x" ,"b":1})", "{\n  \"a\": \"x\",\n  \"b\": 1\n}"},
    });
}

TEST(JSONPrettyPrinter, StringsAreCopiedUntouched)
{
    // Brackets, commas and colons inside a string must not cause breaks. This relies on finding
    // the true closing quote: in "a\"],[" the escaped quote does not end the string, while in
    // "b\\" the last quote does.
    expectLayouts({
        {"structure inside strings", R"(["a, b: {c} [d]",  "x\ny",  "  spaced  "])",
         "[\n  \"a, b: {c} [d]\",\n  \"x\\ny\",\n  \"  spaced  \"\n]"},
        {"escaped quote and backslash", R"(["a\"],[", "b\\", 1])", "[\n  \"a\\\"],[\",\n  \"b\\\\\",\n  1\n]"},
        {"unicode in strings", u"[\"😀\u00a0\u2028\",\"\u00e9\"]"_s, u"[\n  \"😀\u00a0\u2028\",\n  \"\u00e9\"\n]"_s},
        {"keys with structure", R"({"{[:,]}":0})", "{\n  \"{[:,]}\": 0\n}"},
    });
}

TEST(JSONPrettyPrinter, ReformatHandlesAnyText)
{
    // The re-indentation never fails, whatever it is given.
    const struct {
        const char *name;
        QString input;
        QString expected;
    } cases[] = {
        {"unterminated string runs to the end", "[\"ab, c", "[\n  \"ab, c"},
        {"backslash at the very end", "[\"a\\", "[\n  \"a\\"},
        {"opener at the end still breaks", "{", "{\n  "},
        {"depth never goes below zero", "[]]]", "[]\n]\n]"},
        {"mismatched closer is not an empty pair", "[}", "[\n  \n}"},
        {"unicode white space outside strings is dropped", u"[1,\u2003 2]"_s, "[\n  1,\n  2\n]"},
        {"empty", "", ""},
    };
    // These inputs go to reformat directly, without the syntax check. In "[]]]" each surplus
    // bracket gets its own line at depth zero, and in "[}" the brackets do not match, so the pair
    // is broken up like a filled container.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSONPrettyPrinter::reformat(c.input).toStdString(), c.expected.toStdString());
    }
}

// The index passed in is that of the opening quote, and the result is the index just past the
// closing one: in x"ab"c the quotes are at 1 and 4, giving 5. Without a closing quote the result
// is the text length, also when a final backslash has nothing left to escape, so it never points
// beyond the end.
TEST(JSONPrettyPrinter, ScanStringFindsTheClosingQuote)
{
    EXPECT_EQ(JSONPrettyPrinter::scanString(R"(x"ab"c)", 1), 5);
    EXPECT_EQ(JSONPrettyPrinter::scanString(R"("a\"b"c)", 0), 6);
    EXPECT_EQ(JSONPrettyPrinter::scanString(R"("a\\"c)", 0), 5);
    EXPECT_EQ(JSONPrettyPrinter::scanString(R"("abc)", 0), 4);
    EXPECT_EQ(JSONPrettyPrinter::scanString(R"("a\)", 0), 3);
}

// The search starts after the given index, so the bracket at 0 is not found itself. Reaching the
// end gives no value.
TEST(JSONPrettyPrinter, NextSignificantCharacterSkipsWhiteSpace)
{
    EXPECT_EQ(JSONPrettyPrinter::nextSignificantCharacter("[ \r\n\t]", 0), QChar(u']'));
    EXPECT_EQ(JSONPrettyPrinter::nextSignificantCharacter("[1", 0), QChar(u'1'));
    EXPECT_EQ(JSONPrettyPrinter::nextSignificantCharacter("[  ", 0), std::nullopt);
}

TEST(JSONPrettyPrinter, AcceptsEveryRFC8259Form)
{
    const QString valid[] = {
        "0", "-0", "12", "-1.5", "0.25", "1e9", "1E-9", "-0.0e+0", "123456789012345678901234567890",
        R"("")", R"("\" \\ \/ \b \f \n \r \t \u0000 \uABcd \ud800")", u"\"\u007f\u0080\uffff😀\""_s,
        "[]", "{}", R"({"":null})", "[true,false,null]", " [ 1 , 2 ] ", "{ \"a\" : [ { } ] }",
        "[\r\n1\r\n]",
    };
    for (const QString &input : valid) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_NO_THROW(JSONPrettyPrinter::prettyPrint(input));
    }
}

TEST(JSONPrettyPrinter, RejectsInvalidJSONWithReasonAndPosition)
{
    // Lines and columns count from 1. Most errors point at the character that does not fit, but a
    // bad escape points at its backslash and an unterminated string at its opening quote. CR LF
    // counts as one line break here, unlike in the indent search, and the emoji takes one column
    // although it is two UTF-16 units, which puts the x at 6.
    const struct {
        QString input;
        QString reason;
        int line;
        int column;
    } cases[] = {
        {"[1,2,]", "Expected a value but found ']'", 1, 6},
        {R"({"a":1,})", "Expected a string key but found '}'", 1, 8},
        {"['a']", "Expected a value but found \"'\"", 1, 2},
        {"{'a':1}", "Expected a string key but found \"'\"", 1, 2},
        {"1,2", "Unexpected ',' after the JSON value", 1, 2},
        {"[1] [2]", "Unexpected '[' after the JSON value", 1, 5},
        {"[1 2]", "Expected ',' or ']' but found '2'", 1, 4},
        {R"({"a":1 "b":2})", "Expected ',' or '}' but found '\"'", 1, 8},
        {R"({"a" 1})", "Expected ':' after a key but found '1'", 1, 6},
        {"{1:2}", "Expected a string key but found '1'", 1, 2},
        {"[", "Expected a value but found the end of the text", 1, 2},
        {"{", "Expected a string key but found the end of the text", 1, 2},
        {"[1", "Expected ',' or ']' but found the end of the text", 1, 3},
        {"01", "Unexpected '1' after the JSON value", 1, 2},
        {"1.", "Expected a digit but found the end of the text", 1, 3},
        {"[1.]", "Expected a digit but found ']'", 1, 4},
        {"[.5]", "Expected a value but found '.'", 1, 2},
        {"-", "Expected a digit but found the end of the text", 1, 2},
        {"-x", "Expected a digit but found 'x'", 1, 2},
        {"+1", "Expected a value but found '+'", 1, 1},
        {"1e", "Expected a digit but found the end of the text", 1, 3},
        {"1e+", "Expected a digit but found the end of the text", 1, 4},
        {"0x10", "Unexpected 'x' after the JSON value", 1, 2},
        {"NaN", "Expected a value but found 'N'", 1, 1},
        {"True", "Expected a value but found 'T'", 1, 1},
        {"tru", "Expected 'true' but found the end of the text", 1, 4},
        {"[nul]", "Expected 'null' but found ']'", 1, 5},
        {"falsey", "Unexpected 'y' after the JSON value", 1, 6},
        {"\"a\tb\"", "Unescaped control character U+0009 in a string", 1, 3},
        {"[\"a\nb\"]", "Unescaped control character U+000A in a string", 1, 4},
        {R"("\x")", "Invalid escape sequence: a backslash followed by 'x'", 1, 2},
        {R"("\u12G4")", "Expected four hexadecimal digits after \\u", 1, 2},
        {R"("\u12")", "Expected four hexadecimal digits after \\u", 1, 2},
        {R"(["abc)", "Unterminated string", 1, 2},
        {R"("abc\")", "Unterminated string", 1, 1},
        {u"[1,\u00a02]"_s, "Expected a value but found U+00A0", 1, 4},
        {u"\ufeff[]"_s, "Expected a value but found U+FEFF", 1, 1},
        {"\n\n  [1,\n   ]", "Expected a value but found ']'", 4, 4},
        {"[\r\n1\r\n2]", "Expected ',' or ']' but found '2'", 3, 1},
        {u"[\"😀\" x]"_s, "Expected ',' or ']' but found 'x'", 1, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto error = failureOf(c.input);
        // The assertions come first because the checks below dereference the parse error, which an
        // invalidUTF8 error does not have.
        ASSERT_EQ(error.kind(), JSONPrettyPrinter::PrettyPrintError::Kind::invalidJSON);
        ASSERT_TRUE(error.parseError().has_value());
        EXPECT_EQ(error.parseError()->reason.toStdString(), c.reason.toStdString());
        EXPECT_EQ(error.parseError()->line, c.line);
        EXPECT_EQ(error.parseError()->column, c.column);
    }
}

TEST(JSONPrettyPrinter, ErrorOffsetCountsFromTheUntrimmedInput)
{
    const auto error = failureOf("  \n [1,]");
    ASSERT_TRUE(error.parseError().has_value());
    // The text is trimmed before printing, but positions refer to what the caller passed in: the
    // bracket is at index 7 here and would be at 3 in the trimmed text.
    EXPECT_EQ(error.parseError()->offset, 7);
}

TEST(JSONPrettyPrinter, NestingIsLimited)
{
    const int limit = JSONPrettyPrinter::maximumNesting;
    const QString deepest = QString(limit, u'[') + QString(limit, u']');
    EXPECT_NO_THROW(JSONPrettyPrinter::prettyPrint(deepest));

    // The brackets fill the permitted depth, so the object is the first level too many, which
    // shows that objects and arrays share one count. The closing brackets do not match the
    // openers, but the error at column limit + 1 comes before they matter.
    const QString tooDeep = QString(limit, u'[') + "{\"a\":[" + QString(limit, u']');
    const auto error = failureOf(tooDeep);
    ASSERT_TRUE(error.parseError().has_value());
    EXPECT_EQ(error.parseError()->reason, QStringLiteral("Nested deeper than %1 levels").arg(limit));
    EXPECT_EQ(error.parseError()->column, limit + 1);
}

TEST(JSONPrettyPrinter, LoneSurrogatesHaveNoUTF8Form)
{
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    // The last case holds both halves in the wrong order, which is no pair either. "  [1," with a
    // surrogate is also incomplete JSON, yet the encoding error is the one reported.
    for (const QString &input :
         {high, "[\"" + low + "\"]", "\"a" + high + "b\"", "  [1," + high, "\"" + low + high + "\""}) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(failureOf(input).kind(), JSONPrettyPrinter::PrettyPrintError::Kind::invalidUTF8);
    }
}

TEST(JSONPrettyPrinter, ErrorsDescribeThemselvesForTheValueEditors)
{
    const auto utf8 = JSONPrettyPrinter::PrettyPrintError::invalidUTF8();
    EXPECT_EQ(utf8.description(), "Could not read this value as UTF-8 JSON.");
    EXPECT_FALSE(utf8.parseError().has_value());
    EXPECT_STREQ(utf8.what(), "Could not read this value as UTF-8 JSON.");

    // The second line is " 2,]", so the bracket is at column 4. The description joins the reason
    // and this position, and what() must carry the same text as UTF-8.
    const auto invalid = failureOf("[1,\n 2,]");
    EXPECT_EQ(invalid.description(), "Invalid JSON: Expected a value but found ']' at line 2, column 4");
    EXPECT_EQ(QString::fromUtf8(invalid.what()), invalid.description());
}
