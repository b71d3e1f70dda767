/*
 * Checks the JSON form of saved table filters and of the rules inside them. A filter holds an
 * ordered list of rules and reads them through the rule's own format, so the rule tests come first
 * and the filter tests build on them. Reading is strict at both levels: a missing key or an
 * unknown operator or join mode gives no result.
 */
#include "models/SavedTableFilter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Each call creates new ids, so two sample filters are never equal; tests that compare must start
// from one sample and copy it. The isNull rule has an empty value, which is still stored because a
// rule cannot be read without that key.
SavedTableFilter sampleFilter()
{
    return SavedTableFilter{
        QUuid::createUuid(),
        QStringLiteral("Big open orders"),
        QStringLiteral("main"),
        QStringLiteral("orders"),
        TableFilterJoinMode::or_,
        {
            TableFilterRule{QUuid::createUuid(), "status", TableFilterOperator::equals, "open"},
            TableFilterRule{QUuid::createUuid(), "total", TableFilterOperator::greaterThan, "1000"},
            TableFilterRule{QUuid::createUuid(), "note", TableFilterOperator::isNull, ""},
        },
        QDateTime::fromMSecsSinceEpoch(1700000000001LL, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(1700000000999LL, Qt::UTC),
    };
}

} // namespace

TEST(TableFilterRule, StoredFormAndRoundTrip)
{
    const TableFilterRule rule{QUuid::fromString(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e")),
                               "name", TableFilterOperator::startsWith, "Jo"};
    // Keys are sorted by QJsonObject and the compact form has no spaces, which makes an exact text
    // comparison possible. The id was given in lower case and is written in upper case.
    EXPECT_EQ(QJsonDocument(rule.toJson()).toJson(QJsonDocument::Compact),
              R"({"column":"name","id":"6FA459EA-EE8A-3CA4-894E-DB77E160355E","operator":"startsWith","value":"Jo"})");
    EXPECT_EQ(TableFilterRule::fromJson(rule.toJson()), rule);
}

TEST(TableFilterRule, ReadingNeedsAllFourKeysAndAKnownOperator)
{
    // Even a default rule writes its four keys, so the loop can remove each in turn.
    const QJsonObject complete = TableFilterRule{}.toJson();
    for (const QString &key : complete.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject stored = complete;
        stored.remove(key);
        EXPECT_FALSE(TableFilterRule::fromJson(stored));
    }
    QJsonObject unknownOperator = complete;
    unknownOperator["operator"] = "like";
    EXPECT_FALSE(TableFilterRule::fromJson(unknownOperator));
    QJsonObject nullValue = complete;
    // Null does not stand for an empty text here; the rule is rejected.
    nullValue["value"] = QJsonValue::Null;
    EXPECT_FALSE(TableFilterRule::fromJson(nullValue));
}

TEST(SavedTableFilter, RoundTripGivesAnEqualFilter)
{
    const SavedTableFilter filter = sampleFilter();
    const auto read = SavedTableFilter::fromJson(filter.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, filter);
    EXPECT_EQ(qHash(*read), qHash(filter));
    EXPECT_EQ(filter.toJson()["joinMode"], "or");
}

TEST(SavedTableFilter, ReadingRequiresAllEightKeys)
{
    const QJsonObject complete = sampleFilter().toJson();
    // The loop only tries keys that toJson wrote, so the count is checked first to make sure that
    // none of the eight is left out.
    ASSERT_EQ(complete.size(), 8);
    for (const QString &key : complete.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject stored = complete;
        stored.remove(key);
        EXPECT_FALSE(SavedTableFilter::fromJson(stored));
    }
}

TEST(SavedTableFilter, OneUnreadableRuleFailsTheFilter)
{
    QJsonObject stored = sampleFilter().toJson();
    // JSON arrays and objects are copied out as values, so the changed rule has to be put back
    // into the array and the array back into the object.
    QJsonArray rules = stored["rules"].toArray();
    QJsonObject rule = rules[1].toObject();
    // The rules before and after this one stay readable, which shows that a bad rule is not simply
    // dropped from the filter.
    rule["operator"] = "between";
    rules[1] = rule;
    stored["rules"] = rules;
    EXPECT_FALSE(SavedTableFilter::fromJson(stored));

    QJsonObject unknownJoin = sampleFilter().toJson();
    unknownJoin["joinMode"] = "xor";
    EXPECT_FALSE(SavedTableFilter::fromJson(unknownJoin));
}

TEST(SavedTableFilter, RuleOrderMatters)
{
    const SavedTableFilter filter = sampleFilter();
    SavedTableFilter reordered = filter;
    // Both filters hold the same rules with the same ids; only the positions of the first and last
    // differ.
    std::swap(reordered.rules[0], reordered.rules[2]);
    EXPECT_NE(filter, reordered);
    // The hash must depend on position as well. Simply adding up the hashes of the rules would
    // give the same number for both filters.
    EXPECT_NE(qHash(filter), qHash(reordered));
}
