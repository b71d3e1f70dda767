/*
 * Checks the stored JSON form of a history entry: what is written, what is read back and what is
 * refused. Tests on stored text pass it through parse and hand the object to fromJson, which gives
 * no entry when a required key is absent or has the wrong type. The fixed id and time are shared
 * so that the expected texts can be written out.
 */
#include "ParseJson.h"
#include "models/QueryHistoryEntry.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const QUuid entryID = QUuid::fromString(QStringLiteral("6FA459EA-EE8A-3CA4-894E-DB77E160355E"));
// The stored time counts seconds from the first number, so the added 1500 milliseconds appear as
// 1.5 in the JSON.
const QDateTime ranAt = QDateTime::fromMSecsSinceEpoch(978307200000LL + 1500, Qt::UTC);

} // namespace

TEST(QueryHistoryEntry, StoredFormLeavesOutAnAbsentSchema)
{
    const QueryHistoryEntry withSchema{entryID, "SELECT 1", QStringLiteral("main"), ranAt};
    EXPECT_EQ(QJsonDocument(withSchema.toJson()).toJson(QJsonDocument::Compact),
              R"({"database":"main","id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","ranAt":1.5,"sql":"SELECT 1"})");

    const QueryHistoryEntry withoutSchema{entryID, "SELECT 1", std::nullopt, ranAt};
    EXPECT_FALSE(withoutSchema.toJson().contains("database"));
}

TEST(QueryHistoryEntry, RoundTripGivesAnEqualEntry)
{
    // Covers a time before the stored zero point, a local time that must come back as the same
    // instant, and an empty schema that must not turn into an absent one.
    const QueryHistoryEntry entries[] = {
        {QUuid::createUuid(), "SELECT * FROM \"t/1\"\n-- ünïcode", QStringLiteral("aux"),
         QDateTime::currentDateTimeUtc()},
        {QUuid::createUuid(), "", std::nullopt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
        {QUuid::createUuid(), "x", QStringLiteral(""), QDateTime::currentDateTime()},
    };
    for (const QueryHistoryEntry &entry : entries) {
        SCOPED_TRACE(entry.sql.toStdString());
        const auto read = QueryHistoryEntry::fromJson(entry.toJson());
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, entry);
        EXPECT_EQ(qHash(*read), qHash(entry));
    }
}

TEST(QueryHistoryEntry, MissingOrNullSchemaReadsAsNone)
{
    // The id is read in either letter case, and the unknown key "extra" is ignored.
    const QueryHistoryEntry expected{entryID, "SELECT 1", std::nullopt, ranAt};
    const char *stored[] = {
        R"({"id":"6fa459ea-ee8a-3ca4-894e-db77e160355e","sql":"SELECT 1","ranAt":1.5})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 1","ranAt":1.5,"database":null})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 1","ranAt":1.5,"extra":[1]})",
    };
    for (const char *json : stored) {
        SCOPED_TRACE(json);
        EXPECT_EQ(QueryHistoryEntry::fromJson(parse(json)), expected);
    }
}

TEST(QueryHistoryEntry, RequiredKeysAndTypes)
{
    // Keep each text valid JSON with a single defect: parse turns unreadable text into an empty
    // object, which would be refused for its missing keys instead. A schema may be null or absent,
    // but a number is refused.
    const char *rejected[] = {
        R"({"sql":"SELECT 1","ranAt":1.5})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","ranAt":1.5})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 1"})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":null,"ranAt":1.5})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 1","ranAt":"1.5"})",
        R"({"id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","sql":"SELECT 1","ranAt":1.5,"database":7})",
        R"({"id":"not-a-uuid","sql":"SELECT 1","ranAt":1.5})",
    };
    for (const char *json : rejected) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(QueryHistoryEntry::fromJson(parse(json)));
    }
}

TEST(QueryHistoryEntry, EqualityTellsAbsentSchemaFromEmptySchema)
{
    const QueryHistoryEntry none{entryID, "SELECT 1", std::nullopt, ranAt};
    QueryHistoryEntry empty = none;
    // Assigning a null QString still gives the optional a value, so it differs from nullopt.
    empty.database = QString();
    EXPECT_NE(none, empty);
}
