#include "views/common/LineBreakSplice.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Writes the editor's separators as '|', so a case reads as the editor shows it.
QString asShown(const char *text)
{
    QString shown = QString::fromLatin1(text);
    shown.replace(QLatin1Char('|'), QChar(0x2029));
    return shown;
}

TEST(LineBreakSpliceTest, EveryBreakIsOneSeparatorAndNothingElseChanges)
{
    EXPECT_EQ(LineBreakSplice::shownForm(QStringLiteral("a\r\nb\nc\rd\r\r\n")), asShown("a|b|c|d||"));
    const QString others = QString::fromUtf16(u"a\u2028b\u00A0c\u000Bd\u0085e\u2029f\t\uFDD2\uFFFC\uFFFF");
    EXPECT_EQ(LineBreakSplice::shownForm(others), others);
    // The document's own frame marks become separators too.
    EXPECT_EQ(LineBreakSplice::shownForm(QString::fromUtf16(u"\uFDD0a\uFDD1")), asShown("|a|"));
}

// The editor's text right after loading is what an edit is compared with: every character the
// document rewrote on loading and the user did not touch comes back as it was; an editor that
// dropped or added characters holds no place for some of them, and nothing is spliced.
TEST(LineBreakSpliceTest, CharactersTheEditorRewroteOnLoadingComeBack)
{
    struct Case {
        const char *name;
        QString original;
        const char *shown; // as the editor read right after loading
        const char *edited;
        std::optional<QString> saved;
    };
    const QString marks = QString::fromUtf16(u"\uFDD0x\uFDD1y\uFDD0");
    const Case cases[] = {
        {"untouched frame marks", marks, "|x|y|", "|x|y|", marks},
        {"typed at the end", marks, "|x|y|", "|x|y|Z", marks + QLatin1Char('Z')},
        {"typed at the start", marks, "|x|y|", "Z|x|y|", QLatin1Char('Z') + marks},
        {"typed beside a mark", marks, "|x|y|", "|xZ|y|", QString::fromUtf16(u"\uFDD0xZ\uFDD1y\uFDD0")},
        {"a mark removed", marks, "|x|y|", "|xy|", QString::fromUtf16(u"\uFDD0xy\uFDD0")},
        {"a break typed between marks", marks, "|x|y|", "|x||y|", QString::fromUtf16(u"\uFDD0x\uFDD1\ny\uFDD0")},
        {"marks and CRLF", QString::fromUtf16(u"a\r\n\uFDD0b"), "a||b", "a||bZ", QString::fromUtf16(u"a\r\n\uFDD0bZ")},
        {"a character the editor dropped", QStringLiteral("abc"), "ac", "acZ", std::nullopt},
        {"a character the editor added", QStringLiteral("ab"), "abc", "abcZ", std::nullopt},
        {"a character the editor put in another's place", QStringLiteral("abc"), "aXc", "aXcZ", QStringLiteral("abcZ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineBreakSplice::holds(c.original, asShown(c.shown)), c.saved.has_value());
        EXPECT_EQ(LineBreakSplice::spliced(c.original, asShown(c.shown), asShown(c.edited)), c.saved);
    }
    // Against the modelled form, as the two-argument form splices.
    EXPECT_EQ(LineBreakSplice::spliced(marks, asShown("|x|y|Z")), marks + QLatin1Char('Z'));
}

// Only the changed span is taken from the editor; every break outside it keeps its bytes, and a
// typed break takes the style of the break before it, else after it, else LF.
TEST(LineBreakSpliceTest, OnlyTheChangedSpanIsReplaced)
{
    struct Case {
        const char *name;
        const char *original;
        const char *edited; // as the editor holds it
        const char *saved;
    };
    const Case cases[] = {
        {"untouched mixed text", "a\r\nb\nc\rd", "a|b|c|d", "a\r\nb\nc\rd"},
        {"typed at the start", "a\r\nb\nc\rd", "Za|b|c|d", "Za\r\nb\nc\rd"},
        {"typed at the end", "a\r\nb\nc\rd", "a|b|c|dZ", "a\r\nb\nc\rdZ"},
        {"typed in the middle line", "a\r\nb\nc\rd", "a|bZ|c|d", "a\r\nbZ\nc\rd"},
        {"a CR line replaced", "a\r\nb\nc\rd", "a|b|X|d", "a\r\nb\nX\rd"},
        {"a CRLF removed", "a\r\nb\nc\rd", "ab|c|d", "ab\nc\rd"},
        {"a lone CR removed", "a\r\nb\nc\rd", "a|b|cd", "a\r\nb\ncd"},
        {"everything removed", "a\r\nb\nc\rd", "", ""},
        {"a break typed after a CR", "a\rb\nc", "a|X|b|c", "a\rX\rb\nc"},
        {"a break typed after a CRLF", "a\r\nb\nc", "a|b|X|c", "a\r\nb\nX\nc"},
        {"a break typed before the first break", "ab\r\nc", "a|b|c", "a\r\nb\r\nc"},
        {"a break typed in a text without breaks", "ab", "a|b", "a\nb"},
        {"a break typed into an empty text", "", "||", "\n\n"},
        {"a CRLF text keeps CRLF for a typed break", "a\r\nb", "a|b|c", "a\r\nb\r\nc"},
        {"the whole text replaced", "a\rb", "x|y|z", "x\ry\rz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineBreakSplice::spliced(QString::fromLatin1(c.original), asShown(c.edited)),
                  QString::fromLatin1(c.saved));
    }
}

TEST(LineBreakSpliceTest, NonBreakCharactersAroundTheSpanStayAsTheyWere)
{
    const QString original = QString::fromUtf16(u"\u00A0a\u2028\r\nb\u2029c");
    QString edited = LineBreakSplice::shownForm(original);
    edited.insert(2, QLatin1Char('Z'));
    EXPECT_EQ(LineBreakSplice::spliced(original, edited), QString::fromUtf16(u"\u00A0aZ\u2028\r\nb\u2029c"));
}

} // namespace
