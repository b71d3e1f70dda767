/*
 * Presses Tab in the SQL editor and checks the resulting text, caret and candidate list. Most
 * cases sit in a table whose texts carry the caret as a mark; `unmark` turns each into plain text
 * and positions, and one parameterized test sets names, text and caret in that order before the
 * key press. Further tests keep the list open and go on with Return or more typing. The remaining
 * ones hold the quoting rule against SQLite's own keyword list and press Tab with modifiers.
 */
#include "EditorFixture.h"

#include "views/query/SQLCompletion.h"

#include <QStringListModel>
#include <QTest>

#include <sqlite3.h>

namespace {

// A text with the caret written as "|" (and a selection as "[…]"), split into the text and
// the positions.
struct Marked {
    QString text;
    int anchor = 0;
    int caret = 0;
};

// `marked` must hold a "|" or a "[" followed by a "]". Each mark is removed before the next is
// searched, so positions count in the plain text: "SELECT [us]" gives anchor 7, then "]" is found
// at 9, which is the caret.
Marked unmark(const char *marked)
{
    QString text = QString::fromUtf8(marked);
    Marked result;
    if (const qsizetype open = text.indexOf(QLatin1Char('[')); open >= 0) {
        text.remove(open, 1);
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        text.remove(close, 1);
        result.anchor = int(open);
        result.caret = int(close);
    } else {
        const qsizetype caret = text.indexOf(QLatin1Char('|'));
        text.remove(caret, 1);
        result.anchor = result.caret = int(caret);
    }
    result.text = text;
    return result;
}

// `name` becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. An empty `listed` demands that no list opens.
struct CompletionCase {
    const char *name;
    std::vector<const char *> names;
    const char *before;
    const char *after; // the text and caret after Tab
    std::vector<const char *> listed; // the completion list Tab opens, if any
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter, so it has to
// stay in the namespace of `CompletionCase`; without it the output is a dump of bytes.
void PrintTo(const CompletionCase &c, std::ostream *out)
{
    *out << c.name;
}

class CompletionTable : public SQLEditorTest, public ::testing::WithParamInterface<CompletionCase> {};

// Tab first extends the word to the start shared by the matching names: "us" becomes "users_" for
// users_a and users_b. For orders and owners that start is "o", no longer than what was typed, so
// the list opens instead. A finished name closes its quotes and doubles the same quote inside: a"b
// gives "a""b".
const CompletionCase completionCases[] = {
    {"singleCandidate", {"users", "orders"}, "SELECT * FROM us|", "SELECT * FROM users|", {}},
    {"exactMatchAmongSeveral", {"users", "users_archive"}, "SELECT * FROM us|", "SELECT * FROM users|", {}},
    {"exactMatchAgainNeverOpensTheList", {"users", "users_archive"}, "users|", "users|", {}},
    {"candidateCaseWins", {"users", "users_archive"}, "USERS|", "users|", {}},
    {"sharedStartLongerThanTyped", {"users_a", "users_b"}, "us|", "users_|", {}},
    {"sharedStartNoLongerOpensTheList", {"orders", "owners"}, "o|", "o|", {"orders", "owners"}},
    {"typedClosingBacktickStays", {"users"}, "SELECT * FROM `us|`", "SELECT * FROM `users`|", {}},
    {"typedOpeningBacktickIsClosed", {"users"}, "SELECT * FROM `us|", "SELECT * FROM `users`|", {}},
    {"sharedStartInsideBackticks", {"users_a", "users_b"}, "`us|`", "`users_|`", {}},
    {"typedOpeningDoubleQuoteIsClosed", {"order items"}, "FROM \"ord|", "FROM \"order items\"|", {}},
    {"typedClosingDoubleQuoteStays", {"users"}, "FROM \"us|\"", "FROM \"users\"|", {}},
    {"innerDoubleQuoteDoubledInDoubleQuotes", {"a\"b"}, "\"a|", "\"a\"\"b\"|", {}},
    {"nameWithASpace", {"order items"}, "FROM ord|", "FROM `order items`|", {}},
    {"keywordName", {"group"}, "SELECT gr|", "SELECT `group`|", {}},
    {"lowerCaseKeywordName", {"Order"}, "SELECT or|", "SELECT `Order`|", {}},
    {"innerBacktickDoubled", {"we`ird"}, "we|", "`we``ird`|", {}},
    {"leadingDigit", {"2024_sales"}, "FROM 20|", "FROM `2024_sales`|", {}},
    {"caretInsideAWord", {"users"}, "u|s x", "users| x", {}},
    {"noCandidate", {"users"}, "SELECT x|", "SELECT x|", {}},
    {"betweenSpaces", {"users"}, "SELECT | FROM", "SELECT | FROM", {}},
    {"emptyText", {"users"}, "|", "|", {}},
    {"selectionIsLeftAlone", {"users"}, "SELECT [us]", "SELECT [us]", {}},
};

TEST_P(CompletionTable, tab)
{
    const CompletionCase &c = GetParam();
    QStringList names;
    for (const char *name : c.names)
        names.append(QString::fromUtf8(name));
    editor->setCompletions(names);
    const Marked before = unmark(c.before);
    editor->setText(before.text);
    // The positions belong to the new text, so they are set after it.
    select(before.anchor, before.caret);

    QTest::keyClick(view(), Qt::Key_Tab);

    const Marked after = unmark(c.after);
    EXPECT_EQ(editor->text(), after.text);
    // Comparing the anchor too catches a selection left behind, which the caret position alone
    // would miss.
    EXPECT_EQ(view()->textCursor().anchor(), after.anchor);
    EXPECT_EQ(view()->textCursor().position(), after.caret);
    QStringList listed;
    for (const char *name : c.listed)
        listed.append(QString::fromUtf8(name));
    EXPECT_EQ(listShown(), !listed.isEmpty());
    if (listShown()) {
        QStringList shown;
        // QCompleter hands out only the completion of its current row, so the rows are visited in
        // turn to collect the list in its order.
        for (int row = 0; row < editor->completer()->completionCount(); ++row) {
            editor->completer()->setCurrentRow(row);
            shown.append(editor->completer()->currentCompletion());
        }
        EXPECT_EQ(shown, listed);
    }
}

// The lambda replaces the default numeric suffixes with the case names, so a single row can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(SQLEditor, CompletionTable, ::testing::ValuesIn(completionCases),
                         [](const auto &info) { return std::string(info.param.name); });

class CompletionListTest : public SQLEditorTest {
protected:
    // Tab at the end of `text` with the candidates `names`.
    void tabAtEnd(const QStringList &names, const QString &text)
    {
        editor->setCompletions(names);
        editor->setText(text);
        select(int(text.size()), int(text.size()));
        QTest::keyClick(view(), Qt::Key_Tab);
    }
};

// A name chosen from the list follows the same quoting rules, and the Return that chose it
// inserts no line break.
TEST_F(CompletionListTest, aNameChosenFromTheListIsQuotedAndReturnInsertsNothing)
{
    // "order" is a keyword and needs backticks, which shows that the list's choice goes through
    // quoting. It is also expected as the current entry although "owners" is passed first.
    tabAtEnd({QStringLiteral("owners"), QStringLiteral("order")}, QStringLiteral("SELECT * FROM o"));
    ASSERT_TRUE(listShown());
    QAbstractItemView *list = editor->completer()->popup();
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("order"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(listShown());
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT * FROM `order`"));
    // Events still queued from closing the list are handled here, so the Return below meets a
    // settled editor.
    QCoreApplication::processEvents();
    // The next Return is the user's own again.
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT * FROM `order`\n"));
}

// Typing on while the list is open narrows it to what still matches.
TEST_F(CompletionListTest, typingOnNarrowsTheOpenList)
{
    tabAtEnd({QStringLiteral("orders"), QStringLiteral("owners")}, QStringLiteral("o"));
    ASSERT_TRUE(listShown());
    // The key goes to the text view, making the word "ow", which only "owners" still matches.
    QTest::keyClick(view(), Qt::Key_W);
    ASSERT_TRUE(listShown());
    EXPECT_EQ(editor->completer()->completionCount(), 1);
    EXPECT_EQ(editor->completer()->currentCompletion(), QStringLiteral("owners"));
}

// Every word SQLite reserves gets backticks, so a table named after any of them completes to
// SQL that runs.
TEST(SQLCompletionRules, everySQLiteKeywordIsQuoted)
{
    QStringList missing;
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        const char *word = nullptr;
        int length = 0;
        ASSERT_EQ(sqlite3_keyword_name(i, &word, &length), SQLITE_OK);
        // SQLite's keyword is not zero-terminated, so the length has to be passed along.
        const QString keyword = QString::fromLatin1(word, length);
        // Both spellings must be refused, as SQL keywords are case-blind. Collecting the failures
        // names all of them in one run.
        if (SQLCompletion::isPlainName(keyword) || SQLCompletion::isPlainName(keyword.toLower()))
            missing.append(keyword);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    // The counterpart to the loop: a rule that refused every name would pass it, but fails here.
    EXPECT_TRUE(SQLCompletion::isPlainName(QStringLiteral("users_2")));
}

// Only a plain Tab completes: with a modifier the key is the text view's own.
TEST_F(CompletionListTest, tabWithAModifierDoesNotComplete)
{
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        // Names, text and caret are set afresh because the previous key may have changed the text.
        editor->setCompletions({QStringLiteral("users")});
        editor->setText(QStringLiteral("us"));
        select(2, 2);
        QTest::keyClick(view(), Qt::Key_Tab, modifiers);
        // Only the absence of the completion is checked, since the view may handle the key in its
        // own way.
        EXPECT_FALSE(editor->text().contains(QStringLiteral("users"))) << int(modifiers);
    }
}

} // namespace
