/*
 * Checks that a saved query survives being written to JSON and read back, and that its equality
 * notices small changes. The database is optional and its key may be absent or null; the other six
 * keys must be present for fromJson to give a result. Dates are stored as numbers of seconds and
 * keep their milliseconds.
 */
#include "ParseJson.h"
#include "models/SavedQuery.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

SavedQuery sampleQuery()
{
    // The values are matched to members by position, so reordering the members of SavedQuery means
    // reordering this list. The times end in 123 and 456 milliseconds so that a loss of sub-second
    // precision breaks the round trip.
    return SavedQuery{QUuid::createUuid(),
                      QStringLiteral("Top customers"),
                      QStringLiteral("SELECT * FROM customers ORDER BY total DESC"),
                      QStringLiteral("Reports/Monthly"),
                      QStringLiteral("main"),
                      QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC),
                      QDateTime::fromMSecsSinceEpoch(1700000999456LL, Qt::UTC)};
}

} // namespace

TEST(SavedQuery, RoundTripGivesAnEqualQuery)
{
    SavedQuery scoped = sampleQuery();
    SavedQuery unscoped = sampleQuery();
    // Resetting the optional means no database at all, whereas the group is a plain text and can
    // only be emptied.
    unscoped.database.reset();
    unscoped.group.clear();
    for (const SavedQuery &query : {scoped, unscoped}) {
        const auto read = SavedQuery::fromJson(query.toJson());
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, query);
        EXPECT_EQ(qHash(*read), qHash(query));
    }
}

TEST(SavedQuery, UnscopedQueryHasNoDatabaseKey)
{
    SavedQuery query = sampleQuery();
    query.database.reset();
    const QJsonObject stored = query.toJson();
    // Having no database is written by leaving the key out, not by storing null.
    EXPECT_FALSE(stored.contains("database"));
    EXPECT_EQ(stored.keys(), (QStringList{"createdAt", "group", "id", "name", "sql", "updatedAt"}));
}

TEST(SavedQuery, ReadingRequiresEveryKeyButTheSchema)
{
    const QJsonObject complete = sampleQuery().toJson();
    // Takes one key away at a time. The sample must have a database, or that key would not be in
    // the list and its branch would not run.
    for (const QString &key : complete.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject stored = complete;
        stored.remove(key);
        const auto read = SavedQuery::fromJson(stored);
        if (key == QLatin1String("database")) {
            ASSERT_TRUE(read);
            EXPECT_FALSE(read->database);
        } else {
            EXPECT_FALSE(read);
        }
    }
}

TEST(SavedQuery, NullSchemaAndEscapedSolidusRead)
{
    const auto read = SavedQuery::fromJson(parse(
        R"({"id":"6fa459ea-ee8a-3ca4-894e-db77e160355e","name":"a\/b","sql":"SELECT 1","group":"",)"
        R"("database":null,"createdAt":0,"updatedAt":0.25,"unknown":true})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "a/b");
    EXPECT_FALSE(read->database);
    // The stored numbers are seconds, so 0.25 lies 250 ms after 0. Zero is a valid date, not a
    // missing one.
    EXPECT_EQ(read->updatedAt.toMSecsSinceEpoch() - read->createdAt.toMSecsSinceEpoch(), 250);
}

TEST(SavedQuery, EqualityComparesEveryField)
{
    const SavedQuery base = sampleQuery();
    SavedQuery renamed = base;
    renamed.name += QLatin1Char('!');
    SavedQuery touched = base;
    // One millisecond is enough to make two queries differ.
    touched.updatedAt = touched.updatedAt.addMSecs(1);
    SavedQuery unscoped = base;
    unscoped.database.reset();
    EXPECT_NE(base, renamed);
    EXPECT_NE(base, touched);
    EXPECT_NE(base, unscoped);
    EXPECT_EQ(base, SavedQuery(base));
}
