/*
 * Runs strings that hold tags, quotes or ampersands through each PlainTexts helper and checks that
 * what a tooltip, label or button ends up showing is the input, character for character.
 */
#include "views/ShownToolTip.h"
#include "views/common/PlainTexts.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Texts from data that Qt would otherwise read as markup or mnemonics.
const char *const dataTexts[] = {"a & b", "<b>x</b>", "1 < 2 && 3 > 2", "Tom's \"notes\"", "plain"};

TEST(PlainTextsTest, TooltipsShowTheTextAsWritten)
{
    for (const char *text : dataTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shownToolTip(PlainTexts::toolTip(QString::fromUtf8(text))), QString::fromUtf8(text));
    }
    EXPECT_EQ(PlainTexts::toolTip(QString()), QString());
}

TEST(PlainTextsTest, LabelsAndButtonTextsKeepTheTextLiteral)
{
    for (const char *text : dataTexts) {
        SCOPED_TRACE(text);
        const std::unique_ptr<QLabel> label(PlainTexts::label(QString::fromUtf8(text)));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
        // A button caption doubles each ampersand, because Qt takes a single one as a mnemonic.
        // Halving the pairs must give the input back, so the && in the third sample has to come
        // out as four.
        EXPECT_EQ(PlainTexts::buttonText(QString::fromUtf8(text)).replace(QStringLiteral("&&"), QStringLiteral("&")),
                  QString::fromUtf8(text));
    }
    EXPECT_EQ(PlainTexts::buttonText(QStringLiteral("a & b")), QStringLiteral("a && b"));
}

} // namespace
