/*
 * Pins the texts that stand for enum cases, both the raw values used for parsing and the titles
 * shown to users. Two templates do the work through allCases, rawValue and fromRawValue: one
 * gathers the texts of an enum for comparison with a literal list, the other parses them back and
 * tries near misses. Renaming, adding or reordering a case therefore shows up here.
 */
#include "models/CSVImportDuplicateHandling.h"
#include "models/ContentTab.h"
#include "models/DatabaseDumpObject.h"
#include "models/DatabaseObjectInfo.h"
#include "models/QueryExportFormat.h"
#include "models/SavedConnection.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterOperator.h"

#include <gtest/gtest.h>

namespace {

// The texts come in the order allCases yields them, so one comparison with a literal list checks
// spelling, number and order together.
template <typename Enum>
QStringList rawValuesOf()
{
    QStringList values;
    for (const Enum value : allCases<Enum>())
        values << rawValue(value);
    return values;
}

// Every raw value parses back to its own case; anything else, including another spelling of a
// raw value, parses to nothing.
template <typename Enum>
void expectExactRoundTrip(const QStringList &others)
{
    for (const Enum value : allCases<Enum>()) {
        SCOPED_TRACE(rawValue(value).toStdString());
        EXPECT_EQ(fromRawValue<Enum>(rawValue(value)), value);
        // This check needs raw values with at least one lower-case letter. One written wholly in
        // capitals would equal its own toUpper() and parse.
        EXPECT_FALSE(fromRawValue<Enum>(rawValue(value).toUpper()));
        // A leading space must make parsing fail, which shows that the text is not trimmed first.
        EXPECT_FALSE(fromRawValue<Enum>(QLatin1Char(' ') + rawValue(value)));
    }
    for (const QString &other : others) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_FALSE(fromRawValue<Enum>(other));
    }
}

} // namespace

TEST(RawValues, CasesInDeclaredOrder)
{
    EXPECT_EQ(rawValuesOf<QueryExportFormat>(), (QStringList{"csv", "json", "insertStatements"}));
    EXPECT_EQ(rawValuesOf<ContentTab>(), (QStringList{"Content", "Query", "Structure"}));
    EXPECT_EQ(rawValuesOf<TableFilterJoinMode>(), (QStringList{"and", "or"}));
    EXPECT_EQ(rawValuesOf<TableFilterOperator>(),
              (QStringList{"contains", "equals", "notEquals", "startsWith", "endsWith", "greaterThan",
                           "greaterThanOrEqual", "lessThan", "lessThanOrEqual", "isNull", "isNotNull"}));
    // These raw values are full titles with spaces, so changing the wording of a title also
    // changes what parses.
    EXPECT_EQ(rawValuesOf<CSVImportDuplicateHandling>(),
              (QStringList{"Abort on Duplicate", "Skip Duplicates", "Replace Existing"}));
    EXPECT_EQ(rawValuesOf<DatabaseDumpObject::Kind>(), (QStringList{"table", "view"}));
    EXPECT_EQ(rawValuesOf<DatabaseObjectInfo::Kind>(), (QStringList{"trigger"}));
    EXPECT_EQ(rawValuesOf<SavedConnection::Location>(), (QStringList{"local", "remoteSSH"}));
    EXPECT_EQ(rawValuesOf<SavedConnection::ConnectionColor>(),
              (QStringList{"blue", "green", "orange", "red", "purple", "gray"}));
}

TEST(RawValues, ParsingIsExactAndCaseSensitive)
{
    expectExactRoundTrip<QueryExportFormat>({"CSV", "Json", "insert", ""});
    expectExactRoundTrip<ContentTab>({"content", ""});
    // The word "and" is reserved in C++ and cannot name an enumerator; the underscored spelling
    // needed in code must not be accepted as text.
    expectExactRoundTrip<TableFilterJoinMode>({"AND", "and_", ""});
    expectExactRoundTrip<TableFilterOperator>({"Contains", "notEqual", ""});
    // Only the full titles are raw values, not the case names.
    expectExactRoundTrip<CSVImportDuplicateHandling>({"abort", "skip", "replace", ""});
    expectExactRoundTrip<DatabaseDumpObject::Kind>({"Table", ""});
    // "remoteSsh" differs from the real value "remoteSSH" only in the case of its last two
    // letters.
    expectExactRoundTrip<SavedConnection::Location>({"remoteSsh", "remote", ""});
    expectExactRoundTrip<SavedConnection::ConnectionColor>({"grey", "Blue", ""});
}

TEST(RawValues, TitlesShownToUsers)
{
    // Operator titles are separate from their raw values: notEquals is stored as "notEquals" but
    // shown as "Does Not Equal".
    EXPECT_EQ(title(TableFilterOperator::notEquals), "Does Not Equal");
    EXPECT_EQ(title(TableFilterOperator::greaterThanOrEqual), "Greater Than or Equal");
    EXPECT_EQ(title(TableFilterOperator::isNotNull), "Is Not Null");
    EXPECT_EQ(title(ContentTab::structure), "Structure");
    // Here the title and the raw value are the same text.
    EXPECT_EQ(title(CSVImportDuplicateHandling::skip), "Skip Duplicates");
}
