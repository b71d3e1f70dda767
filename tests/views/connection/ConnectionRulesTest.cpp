/*
 * Checks the helpers behind the connection screen by calling them with literal input, without
 * building a window. Table-driven tests put the case's text in a scoped trace, so a failure names
 * its row. Records come from one small builder that sets name and path; the remote cases add their
 * SSH parts. The drag checks go in a circle, from an id or group name to mime data and back, and
 * then feed in foreign data that must be refused.
 */
#include "views/connection/ConnectionColors.h"
#include "views/connection/ConnectionDrag.h"
#include "views/connection/ConnectionRules.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// The text is read as one hexadecimal number and the low 24 bits become the colour: 0xFF4A90D9
// keeps 0x4A90D9, which is 74, 144, 217. Sixteen digits fill 64 bits exactly, so a longer run of F
// saturates to all ones and gives white.
TEST(ColorFromHexTest, ReadsTheLowTwentyFourBitsOfTheLeadingHexNumber)
{
    struct Case {
        const char *text;
        int red, green, blue;
    };
    const Case cases[] = {
        {"#152A53", 0x15, 0x2A, 0x53},
        {"#4A90D9", 74, 144, 217},
        {"4A90D9", 74, 144, 217},             // no "#"
        {"  (#4a90d9);  ", 74, 144, 217},     // punctuation and spaces around, lower case
        {"0x4A90D9", 74, 144, 217},           // a "0x" prefix
        {"#FF4A90D9", 74, 144, 217},          // eight digits: the first two are dropped, no alpha
        {"#FFF", 0, 15, 255},                 // no short form: 0x000FFF
        {"", 0, 0, 0},                        // nothing to read
        {"#GG0000", 0, 0, 0},                 // starts with a letter beyond F
        {"#12 34 56", 0, 0, 0x12},            // reading stops at the first space
        {"#FFFFFFFFFFFFFFFFFF", 255, 255, 255}, // more than sixteen digits saturate
        {"#123456789ABCDEF0", 0xBC, 0xDE, 0xF0},       // sixteen digits still fit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QColor color = colorFromHex(QString::fromUtf8(c.text));
        EXPECT_EQ(color.red(), c.red);
        EXPECT_EQ(color.green(), c.green);
        EXPECT_EQ(color.blue(), c.blue);
        EXPECT_EQ(color.alpha(), 255);
        EXPECT_EQ(color.spec(), QColor::Rgb);
    }
}

TEST(ColorFromHexTest, FileColoursAreTheFixedHexTexts)
{
    using C = SavedConnection::ConnectionColor;
    const QList<std::pair<C, QString>> expected = {
        {C::blue, "#4A90D9"}, {C::green, "#5AAE61"},  {C::orange, "#E6821E"},
        {C::red, "#C0392B"},  {C::purple, "#8E44AD"}, {C::gray, "#7F8C8D"},
    };
    for (const auto &[color, hex] : expected) {
        SCOPED_TRACE(hex.toStdString());
        EXPECT_EQ(colorHex(color), hex);
        // Going from enum to text to colour and back must lose nothing. QColor::name writes
        // lower-case digits, hence the upper-casing before the comparison.
        EXPECT_EQ(colorFromHex(colorHex(color)).name(QColor::HexRgb).toUpper(), hex);
    }
    EXPECT_EQ(colorHelpText(C::purple), "Purple");
}

SavedConnection record(const QString &name, const QString &path)
{
    SavedConnection connection;
    connection.name = name;
    connection.filePath = path;
    return connection;
}

TEST(ConnectionRulesTest, DisplayNameFallsBackToTheFileName)
{
    EXPECT_EQ(ConnectionRules::displayName(record("  Sales \n", "/a/b.db")), "Sales");
    EXPECT_EQ(ConnectionRules::displayName(record("   ", "/data/x.db")), "x.db");
    // A trailing slash does not make the file name empty: the last part with text, app, is used.
    // With neither name nor path the result is empty.
    EXPECT_EQ(ConnectionRules::displayName(record("", "/data/app/")), "app");
    EXPECT_EQ(ConnectionRules::displayName(record("", "")), "");
}

// The @ appears when both user and host have visible text, the colon when at least one of them
// has; a part made of spaces counts as blank. The record checked last keeps its default location
// and shows its bare path.
TEST(ConnectionRulesTest, RemoteSubtitleLeavesOutBlankParts)
{
    struct Case {
        const char *user;
        const char *host;
        const char *expected;
    };
    const Case cases[] = {
        {"admin", "db.local", "admin@db.local:/srv/app.db"},
        {"admin", "", "admin:/srv/app.db"},
        {"  ", "db.local", "db.local:/srv/app.db"},
        {"", " ", "/srv/app.db"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        SavedConnection connection = record("", "/srv/app.db");
        connection.location = SavedConnection::Location::remoteSSH;
        connection.sshUser = c.user;
        connection.sshHost = c.host;
        EXPECT_EQ(ConnectionRules::rowSubtitle(connection), c.expected);
    }
    EXPECT_EQ(ConnectionRules::rowSubtitle(record("", "/local.db")), "/local.db");
}

// Stored names are compared trimmed, so " Sales Copy " takes "Sales Copy" and the next free name
// is "Sales Copy 2"; there is no "Copy 1". A nameless record is counted from its file name.
TEST(ConnectionRulesTest, DuplicateNamesCountUpPastTakenNames)
{
    struct Case {
        const char *name;
        const char *path;
        QStringList stored;
        const char *expected;
    };
    const Case cases[] = {
        {"Sales", "/s.db", {"Sales"}, "Sales Copy"},
        {"Sales", "/s.db", {"Sales", " Sales Copy "}, "Sales Copy 2"},
        {"Sales", "/s.db", {"Sales", "Sales Copy", "Sales Copy 2"}, "Sales Copy 3"},
        {"", "/data/orders.db", {""}, "orders.db Copy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        QList<SavedConnection> stored;
        for (const QString &name : c.stored)
            stored.append(record(name, "/x.db"));
        EXPECT_EQ(ConnectionRules::duplicateName(record(c.name, c.path), stored), c.expected);
    }
}

// A slash turns into a dash, since it would split the name into folders. The .sqlite ending is
// added after trimming, and a name that already ends in .db keeps that ending.
TEST(ConnectionRulesTest, ProposedFileNames)
{
    EXPECT_EQ(ConnectionRules::proposedDatabaseFileName(""), "Untitled.sqlite");
    EXPECT_EQ(ConnectionRules::proposedDatabaseFileName("  "), "Untitled.sqlite");
    EXPECT_EQ(ConnectionRules::proposedDatabaseFileName("a/b"), "a-b.sqlite");
    EXPECT_EQ(ConnectionRules::proposedDatabaseFileName("Sales.db"), "Sales.db");
    EXPECT_EQ(ConnectionRules::proposedDatabaseFileName(" Orders "), "Orders.sqlite");
}

// The preferred height is a ceiling and 360 a floor: 2000 available still gives 475 for a local
// card, 500 gives a remote card 460, and 300 stops at 360. Column widths are clamped to 220
// through 340.
TEST(ConnectionRulesTest, CardHeightAndColumnWidth)
{
    using L = SavedConnection::Location;
    EXPECT_EQ(ConnectionRules::preferredCardHeight(L::local, false), 475);
    EXPECT_EQ(ConnectionRules::preferredCardHeight(L::local, true), 519);
    EXPECT_EQ(ConnectionRules::preferredCardHeight(L::remoteSSH, true), 744);
    EXPECT_EQ(ConnectionRules::cardHeight(L::remoteSSH, false, 500), 460);
    EXPECT_EQ(ConnectionRules::cardHeight(L::remoteSSH, false, 300), 360);
    EXPECT_EQ(ConnectionRules::cardHeight(L::local, false, 2000), 475);

    EXPECT_EQ(ConnectionRules::columnWidth(100), 220);
    EXPECT_EQ(ConnectionRules::columnWidth(500), 340);
    EXPECT_EQ(ConnectionRules::columnWidth(240), 240);
}

TEST(ConnectionRulesTest, GroupNamesSortIgnoringCase)
{
    // Byte order would put the lower-case alpha last, after Beta and Zeta.
    EXPECT_EQ(ConnectionRules::sortedGroupNames({"Zeta", "alpha", "Beta"}), (QStringList{"alpha", "Beta", "Zeta"}));
}

TEST(ConnectionDragTest, PayloadsTravelUnderPrivateTypesOnly)
{
    const QUuid id = QUuid::createUuid();
    const auto row = ConnectionDrag::connectionPayload(id);
    EXPECT_FALSE(row->hasText()); // nothing another program could take as text
    const auto read = ConnectionDrag::readPayload(row.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, ConnectionDrag::Payload::Kind::connection);
    EXPECT_EQ(read->connectionID, id);

    // A real group may carry the name Ungrouped, and it must come back as a group of that name.
    const auto group = ConnectionDrag::groupPayload("Ungrouped");
    const auto readGroup = ConnectionDrag::readPayload(group.get());
    ASSERT_TRUE(readGroup);
    EXPECT_EQ(readGroup->kind, ConnectionDrag::Payload::Kind::group);
    EXPECT_EQ(readGroup->group, "Ungrouped");

    // Text that merely looks like a payload, a bare id or a group: prefix, must not pass for a
    // dragged row.
    QMimeData text;
    text.setText(id.toString(QUuid::WithoutBraces));
    EXPECT_FALSE(ConnectionDrag::readPayload(&text));
    text.setText("group:Reports");
    EXPECT_FALSE(ConnectionDrag::readPayload(&text));
    // The right mime type is not enough; the bytes must also parse as a UUID.
    QMimeData garbage;
    garbage.setData(ConnectionDrag::connectionMimeType, "not a uuid");
    EXPECT_FALSE(ConnectionDrag::readPayload(&garbage));

    // Group names, whatever they are, never take the Ungrouped section's drop id.
    for (const QString &name : {QStringLiteral("Ungrouped"), QStringLiteral("__ungrouped__")})
        EXPECT_NE(ConnectionDrag::dropID(name), ConnectionDrag::ungroupedDropID);
    EXPECT_EQ(ConnectionDrag::dropID(std::nullopt), ConnectionDrag::ungroupedDropID);
}

} // namespace
