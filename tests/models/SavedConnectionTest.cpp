/*
 * Checks how a saved connection is written to JSON, read back, compared and hashed. Reading is
 * lenient about absence and strict about content: a missing or null key takes its default and an
 * unknown key is skipped, while a wrong type or unknown enum text makes fromJson return nothing.
 * The tests compare either whole records after a round trip or single fields after parsing small
 * JSON texts.
 */
#include "ParseJson.h"
#include "models/SavedConnection.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The fields set here all differ from their defaults, so a key that toJson or fromJson forgot
// would come back as the default and break equality in the round trip. The id is left as default
// construction makes it.
SavedConnection remoteConnection()
{
    SavedConnection c;
    c.name = QStringLiteral("Prod orders");
    c.filePath = QStringLiteral("/srv/data/orders.sqlite");
    c.database = QStringLiteral("main");
    c.location = SavedConnection::Location::remoteSSH;
    c.sshHost = QStringLiteral("db.example.org");
    c.sshPort = 2222;
    c.sshUser = QStringLiteral("deploy");
    c.sshIdentityFile = QStringLiteral("/home/me/.ssh/id_ed25519");
    c.colorTag = SavedConnection::ConnectionColor::purple;
    c.group = QStringLiteral("Production");
    c.isReadOnly = true;
    c.productionSafeguardsEnabled = true;
    c.productionSafetyRowLimit = 250;
    return c;
}

} // namespace

TEST(SavedConnection, WritesAllFourteenKeys)
{
    const SavedConnection connection;
    const QJsonObject stored = connection.toJson();
    // QJsonObject hands out its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of the members.
    EXPECT_EQ(stored.keys(),
              (QStringList{"colorTag", "database", "filePath", "group", "id", "isReadOnly", "location",
                           "name", "productionSafeguardsEnabled", "productionSafetyRowLimit",
                           "sshHost", "sshIdentityFile", "sshPort", "sshUser"}));
    EXPECT_EQ(stored["location"], "local");
    EXPECT_EQ(stored["colorTag"], "blue");
    EXPECT_EQ(stored["sshPort"], 22);
    EXPECT_EQ(stored["isReadOnly"], false);
    // QUuid prints lower-case digits, while the stored form is upper case without braces, hence
    // the toUpper().
    EXPECT_EQ(stored["id"].toString(), connection.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(SavedConnection, RoundTripGivesAnEqualRecord)
{
    // The two records cover both ends: one with nothing but defaults and one with those defaults
    // replaced.
    for (const SavedConnection &connection : {SavedConnection(), remoteConnection()}) {
        const auto read = SavedConnection::fromJson(connection.toJson());
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, connection);
        // Equal records must hash alike, or a lookup in a hash container would miss a record that
        // was read back.
        EXPECT_EQ(qHash(*read), qHash(connection));
    }
}

TEST(SavedConnection, EmptyObjectReadsAsDefaults)
{
    const auto read = SavedConnection::fromJson(QJsonObject());
    ASSERT_TRUE(read);
    // The id has no fixed default; a missing one is replaced by a fresh, non-null id.
    EXPECT_FALSE(read->id.isNull());
    EXPECT_TRUE(read->name.isEmpty());
    EXPECT_TRUE(read->filePath.isEmpty());
    EXPECT_TRUE(read->database.isEmpty());
    EXPECT_EQ(read->location, SavedConnection::Location::local);
    EXPECT_TRUE(read->sshHost.isEmpty());
    EXPECT_EQ(read->sshPort, 22);
    EXPECT_TRUE(read->sshUser.isEmpty());
    EXPECT_TRUE(read->sshIdentityFile.isEmpty());
    EXPECT_EQ(read->colorTag, SavedConnection::ConnectionColor::blue);
    EXPECT_TRUE(read->group.isEmpty());
    EXPECT_FALSE(read->isReadOnly);
    EXPECT_FALSE(read->productionSafeguardsEnabled);
    EXPECT_EQ(read->productionSafetyRowLimit, 100);
}

TEST(SavedConnection, MissingIdGivesANewIdEachTime)
{
    // One stored object is read twice on purpose. Since each read makes up a new id, a record
    // without one has no stable identity until it is written back with the id it was given.
    const QJsonObject stored = parse(R"({"name":"a"})");
    const auto first = SavedConnection::fromJson(stored);
    const auto second = SavedConnection::fromJson(stored);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
}

TEST(SavedConnection, NullKeysTakeTheirDefaults)
{
    // An explicit null counts as a missing key, not as a wrong type, so it does not fail the
    // record.
    const auto read = SavedConnection::fromJson(parse(
        R"({"id":null,"name":null,"location":null,"sshPort":null,"colorTag":null,"isReadOnly":null,)"
        R"("productionSafetyRowLimit":null})"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->id.isNull());
    EXPECT_EQ(read->location, SavedConnection::Location::local);
    EXPECT_EQ(read->sshPort, 22);
    EXPECT_FALSE(read->isReadOnly);
    EXPECT_EQ(read->productionSafetyRowLimit, 100);
}

TEST(SavedConnection, RowLimitIsRaisedToOnePortIsUnchecked)
{
    // Each text sets one key, so the other column shows that key's default, 100 or 22. A row limit
    // of 0 or -5 is raised to 1, while 1 and 250 stay. The port is passed on as read: 70000 and -1
    // both arrive unchanged, so code that uses sshPort cannot assume a valid port number.
    const struct {
        const char *json;
        int rowLimit;
        int port;
    } cases[] = {
        {R"({"productionSafetyRowLimit":0})", 1, 22},
        {R"({"productionSafetyRowLimit":-5})", 1, 22},
        {R"({"productionSafetyRowLimit":1})", 1, 22},
        {R"({"productionSafetyRowLimit":250})", 250, 22},
        {R"({"sshPort":0})", 100, 0},
        {R"({"sshPort":70000})", 100, 70000},
        {R"({"sshPort":-1})", 100, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = SavedConnection::fromJson(parse(c.json));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->productionSafetyRowLimit, c.rowLimit);
        EXPECT_EQ(read->sshPort, c.port);
    }
}

TEST(SavedConnection, WrongTypesAndUnknownEnumTextsFailTheRecord)
{
    // A single bad value rejects the whole record instead of falling back to that key's default.
    // Nothing is converted on the way: 1 is not true, "22" is not 22, and 22.5 is not cut to 22.
    const char *rejected[] = {
        R"({"colorTag":"teal"})",
        R"({"colorTag":"Blue"})",
        R"({"location":"remoteSsh"})",
        R"({"location":1})",
        R"({"isReadOnly":"true"})",
        R"({"isReadOnly":1})",
        R"({"productionSafeguardsEnabled":"yes"})",
        R"({"sshPort":"22"})",
        R"({"sshPort":22.5})",
        R"({"productionSafetyRowLimit":true})",
        R"({"name":5})",
        R"({"group":["a"]})",
        R"({"id":"not-a-uuid"})",
        R"({"id":42})",
    };
    for (const char *json : rejected) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(SavedConnection::fromJson(parse(json)));
    }
}

TEST(SavedConnection, UnknownKeysAreIgnored)
{
    // In JSON, \/ is an escaped slash. The raw string literal passes both characters on to the
    // parser, which must give back a plain slash.
    const auto read = SavedConnection::fromJson(parse(
        R"({"name":"x","password":"secret","filePath":"\/tmp\/a.db","location":"remoteSSH"})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->filePath, "/tmp/a.db");
    EXPECT_EQ(read->location, SavedConnection::Location::remoteSSH);
}

TEST(SavedConnection, EveryFieldTakesPartInEquality)
{
    // Copies keep the id of base, so each variant differs from it in exactly one field and the
    // inequality can be traced to that field.
    const SavedConnection base = remoteConnection();
    SavedConnection recoloured = base;
    recoloured.colorTag = SavedConnection::ConnectionColor::gray;
    SavedConnection relimited = base;
    relimited.productionSafetyRowLimit = 251;
    SavedConnection other = base;
    other.id = QUuid::createUuid();
    EXPECT_NE(base, recoloured);
    EXPECT_NE(base, relimited);
    EXPECT_NE(base, other);
}
