/*
 * Checks which role the SQL editor's colouring gives to pieces of a script, and that colours are
 * brought up to date after typing and after a palette change. Most of the rules are rows of one
 * table, run by a single parameterized test that sets the text, waits for coloured() and looks up
 * each fragment in turn. Two further tests cover a very long script and a dark palette. Roles may
 * be read after an edit only once coloured() has succeeded, because the work can be spread over
 * several slices.
 */
#include "EditorFixture.h"

#include <QTest>

namespace {

struct Expected {
    const char *fragment;
    const char *role;
};

struct ColouringCase {
    const char *name;
    const char *sql;
    // The order matters because a word may occur twice with different roles, and the search only
    // moves forward.
    std::vector<Expected> expected; // fragments in the order they occur in the text
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const ColouringCase &c, std::ostream *out)
{
    *out << c.name;
}

class ColouringTable : public SQLEditorTest, public ::testing::WithParamInterface<ColouringCase> {};

// A fragment has one role, so a token is split where the role changes: 'WHERE 42' is string,
// number, string. Text that runs over a line break is listed line by line. Backslashes are doubled
// for C++ only; the editor sees 'C:\', where the backslash does not keep the quote from closing.
const ColouringCase colouringCases[] = {
    {"keywordsAndNames", "select name FROM users", {{"select", "keyword"}, {"name", "text"}, {"FROM", "keyword"}}},
    {"functionOnlyBeforeParenthesis",
     "SELECT count (*), count FROM t",
     {{"count", "function"}, {"(*)", "text"}, {"count", "text"}}},
    {"ifIsAFunctionOnlyWithParenthesis", "IF(x) IF x", {{"IF", "function"}, {"IF", "keyword"}}},
    {"keywordsAndNumbersInsideAString",
     "SELECT 'WHERE 42' FROM t",
     {{"'WHERE ", "string"}, {"42", "number"}, {"'", "string"}, {"FROM", "keyword"}}},
    {"apostropheInLineCommentHidesNothing",
     "-- don't\nSELECT 1 FROM t",
     {{"-- don't", "comment"}, {"SELECT", "keyword"}, {"1", "number"}, {"FROM", "keyword"}}},
    {"backslashEscapesNothing",
     "SELECT 'C:\\' AS path, 'x' FROM t",
     {{"'C:\\'", "string"}, {"AS", "keyword"}, {"path", "text"}, {"'x'", "string"}, {"FROM", "keyword"}}},
    {"doubledQuoteStaysInTheString",
     "SELECT 'it''s' FROM t WHERE a = 'b'",
     {{"'it''s'", "string"}, {"FROM", "keyword"}, {"'b'", "string"}}},
    {"blockCommentAcrossLines",
     "SELECT 1 /* one 'x\nSELECT 2\n*/ SELECT 3",
     {{"SELECT", "keyword"}, {"/* one 'x", "comment"}, {"SELECT 2", "comment"}, {"*/", "comment"},
      {"SELECT", "keyword"}, {"3", "number"}}},
    {"stringAcrossLines",
     "SELECT 'first\nFROM second' FROM t",
     {{"'first", "string"}, {"FROM second'", "string"}, {"FROM", "keyword"}}},
    {"unclosedStringRunsToTheEnd", "SELECT 'open\nSELECT x", {{"'open", "string"}, {"SELECT x", "string"}}},
    {"unclosedBlockCommentRunsToTheEnd", "/* open\nSELECT 1", {{"/* open", "comment"}, {"SELECT 1", "comment"}}},
    {"commentMarksInsideAStringAreText",
     "SELECT '--x', '/*', 1 FROM t",
     {{"'--x'", "string"}, {"'/*'", "string"}, {"1", "number"}, {"FROM", "keyword"}}},
    {"backtickedNamesShowEverywhere",
     "SELECT `a``b` FROM t -- see `users`\n'a `b` c'",
     {{"`a``b`", "name"}, {"FROM", "keyword"}, {"-- see ", "comment"}, {"`users`", "name"}, {"'a ", "string"},
      {"`b`", "name"}, {" c'", "string"}}},
    {"apostropheInBacktickOrDoubleQuotedName",
     "SELECT `it's`, \"it's\", [it's] FROM t",
     {{"`it's`", "name"}, {"\"it's\"", "text"}, {"[it's]", "text"}, {"FROM", "keyword"}}},
    {"digitsInNamesAndDecimals", "SELECT t1, 3.14, 2x FROM t", {{"t1", "text"}, {"3.14", "number"}, {"2x", "text"}}},
};

TEST_P(ColouringTable, colours)
{
    const ColouringCase &c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    editor->setText(sql);
    ASSERT_TRUE(coloured());
    int from = 0;
    for (const Expected &expected : c.expected) {
        const QString fragment = QString::fromUtf8(expected.fragment);
        // In "SELECT count (*), count" the first count is found at 7, the search resumes at 8, and
        // the second is found at 18. A fragment missing from the text stops the case here, before
        // a role is read at -1.
        const int at = int(sql.indexOf(fragment, from));
        ASSERT_GE(at, 0) << expected.fragment;
        EXPECT_EQ(roleOf(at, int(fragment.size())), QString::fromUtf8(expected.role)) << expected.fragment;
        from = at + 1;
    }
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(SQLEditor, ColouringTable, ::testing::ValuesIn(colouringCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Typing a quote at the top of a long script changes what every later line starts in: all of
// them follow, also those the first slice of work after the keystroke did not reach, and
// closing the quote again brings them back.
TEST_F(SQLEditorTest, aQuoteOpenedAtTheTopRecoloursEveryLaterLine)
{
    QString script;
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("SELECT name FROM users WHERE id = %1;\n").arg(i);
    script += QStringLiteral("SELECT last");
    editor->setText(script);
    ASSERT_TRUE(coloured());
    const int last = int(script.lastIndexOf(QStringLiteral("SELECT")));
    ASSERT_EQ(roleOf(last, 6), QStringLiteral("keyword"));

    // The script contains no apostrophe, so one typed at the very start opens a string that
    // nothing closes.
    select(0, 0);
    QTest::keyClick(view(), Qt::Key_Apostrophe);
    ASSERT_TRUE(coloured());
    // The typed quote shifts everything by one, so positions are looked up in the new text. The
    // middle is checked besides the end, to catch a stretch that was skipped.
    const QString quoted = editor->text();
    EXPECT_EQ(roleOf(int(quoted.lastIndexOf(QStringLiteral("SELECT"))), 6), QStringLiteral("string"));
    EXPECT_EQ(roleOf(int(quoted.indexOf(QStringLiteral("SELECT"), quoted.size() / 2)), 6), QStringLiteral("string"));

    // Removing the quote restores the original text, so positions taken from script are valid
    // again.
    QTest::keyClick(view(), Qt::Key_Backspace);
    ASSERT_TRUE(coloured());
    EXPECT_EQ(roleOf(last, 6), QStringLiteral("keyword"));
    EXPECT_EQ(roleOf(int(script.indexOf(QStringLiteral("SELECT"), script.size() / 2)), 6), QStringLiteral("keyword"));
}

// The colours follow the palette: a dark base gives the lighter shades, and a theme change
// re-colours what is shown.
TEST_F(SQLEditorTest, aDarkPaletteRecoloursInItsShades)
{
    editor->setText(QStringLiteral("SELECT 1"));
    QPalette dark = editor->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    // Taken before setPalette(), as the same call afterwards reads the view's new palette. Only
    // the lightness is compared, which leaves the exact shades free to change.
    const QColor lightKeyword = SQLHighlighter::colorFor(SQLHighlighter::Role::keyword, view()->palette());
    editor->setPalette(dark);
    const QColor darkKeyword = SQLHighlighter::colorFor(SQLHighlighter::Role::keyword, view()->palette());
    EXPECT_GT(darkKeyword.lightness(), lightKeyword.lightness());
    EXPECT_EQ(roleOf(0, 6), QStringLiteral("keyword"));
}

} // namespace
