/*
 * Checks which SQL text is chosen to run: a usable selection gives just that part, anything else
 * gives the whole text trimmed, and text that is only white space gives no value.
 */
#include "viewmodel/AppViewModel.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectedOrWholeSQL, TakesAValidSelectionElseTheWholeText)
{
    const QString text = QStringLiteral("  SELECT 1;\nSELECT 2;  ");
    struct Case {
        const char *name;
        std::optional<std::pair<qsizetype, qsizetype>> selection;
        std::optional<QString> expected;
    };
    // In this 23-character text the second statement starts at 12 and is 9 long. Start 12 with
    // length 20 would end at 32, so that selection is ignored rather than cut short.
    const Case cases[] = {
        {"no selection", std::nullopt, QStringLiteral("SELECT 1;\nSELECT 2;")},
        {"caret only", std::make_pair(qsizetype(4), qsizetype(0)), QStringLiteral("SELECT 1;\nSELECT 2;")},
        {"not found", std::make_pair(qsizetype(-1), qsizetype(3)), QStringLiteral("SELECT 1;\nSELECT 2;")},
        {"past the end", std::make_pair(qsizetype(12), qsizetype(20)), QStringLiteral("SELECT 1;\nSELECT 2;")},
        {"second statement", std::make_pair(qsizetype(12), qsizetype(9)), QStringLiteral("SELECT 2;")},
        {"only spaces", std::make_pair(qsizetype(0), qsizetype(2)), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QueryModel::selectedOrWholeSQL(text, c.selection), c.expected);
    }
    EXPECT_EQ(QueryModel::selectedOrWholeSQL(QStringLiteral(" \n\t"), std::nullopt), std::nullopt);
}

} // namespace
