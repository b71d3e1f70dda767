/*
 * Checks the wording DeleteReach gives for what foreign key actions do to other rows when rows of
 * a table are deleted or updated. Each test builds references with reachKey() or updateKey(),
 * hands them over with the table concerned, and compares sentence(), the full text, with
 * statusNote(), the short one in parentheses. Deletes go through the constructor and updates
 * through ofUpdate(). Both follow the actions from table to table and yield chains, which
 * reachedOnly() can narrow down to the effects that really found rows.
 */
#include "viewmodel/DeleteReach.h"

#include <gtest/gtest.h>

namespace {

// Takes the referring table and its columns first, then the table referred to and the delete rule.
// Referred columns and the update rule are left unset; updateKey() fills those in.
ForeignKeyReference reachKey(const char *table, QStringList columns, const char *referenced, const char *rule)
{
    return {QString::fromUtf8(table), std::move(columns), QString::fromUtf8(referenced), QString::fromUtf8(rule)};
}

TEST(DeleteReachTest, SaysWhatTheActionsOfTheReferringKeysDo)
{
    // An empty sentence also stands for an empty reach, which the loop checks through isEmpty().
    struct Case {
        const char *label;
        QList<ForeignKeyReference> references;
        const char *table;
        DeleteReach::Rows rows;
        QString sentence;
        QString status;
    };
    using Rows = DeleteReach::Rows;
    // A table that refers to itself, used twice: with Rows::all its own rows go anyway and nothing
    // is reported, while with Rows::some its other rows are worth a mention.
    const QList<ForeignKeyReference> tree{reachKey("tree", {"up"}, "tree", "CASCADE")};
    // Take "cascades reach on": deleting from parent deletes rows of kid, and from there the
    // search goes on to grandkid, deleted too, and gward, set to NULL. The sentence gives each
    // step its own clause, while the status gathers kid and grandkid into one list. In the cycle
    // case the way back to parent adds nothing, since all its rows are already going. Deletions
    // are named before changed columns whatever the order of the keys, and the rule "set default"
    // counts in lower case too.
    const Case cases[] = {
        {"cascade and set null",
         {reachKey("kid", {"pid"}, "parent", "CASCADE"), reachKey("ward", {"pid"}, "parent", "SET NULL")},
         "parent", Rows::all, "Rows of kid that refer to it are deleted; ward.pid is set to NULL.",
         " (referring rows of kid deleted, ward.pid set to NULL)"},
        {"keys without an action refuse and change nothing",
         {reachKey("stay", {"pid"}, "parent", "NO ACTION"), reachKey("hold", {"pid"}, "parent", "RESTRICT")},
         "parent", Rows::all, "", ""},
        {"keys of other tables", {reachKey("kid", {"pid"}, "other", "CASCADE")}, "parent", Rows::all, "", ""},
        {"a table's own rows go with a drop or a clear", tree, "tree", Rows::all, "", ""},
        {"other rows of the table go with a row", tree, "tree", Rows::some,
         "Rows of tree that refer to it are deleted.", " (referring rows of tree deleted)"},
        {"cascades reach on",
         {reachKey("kid", {"pid"}, "parent", "CASCADE"), reachKey("grandkid", {"kid"}, "kid", "CASCADE"),
          reachKey("gward", {"kid"}, "kid", "SET NULL")},
         "parent", Rows::all,
         "Rows of kid that refer to it are deleted; rows of grandkid that refer to deleted rows of kid are deleted; "
         "gward.kid is set to NULL where it refers to deleted rows of kid.",
         " (referring rows of kid and grandkid deleted, gward.kid set to NULL)"},
        {"a cycle names each table once",
         {reachKey("kid", {"pid"}, "parent", "CASCADE"), reachKey("parent", {"kid"}, "kid", "CASCADE")},
         "parent", Rows::all, "Rows of kid that refer to it are deleted.", " (referring rows of kid deleted)"},
        {"tables reached alike share a clause",
         {reachKey("kid", {"pid"}, "parent", "CASCADE"), reachKey("kid2", {"pid"}, "parent", "CASCADE"),
          reachKey("kid3", {"pid"}, "parent", "CASCADE")},
         "parent", Rows::all, "Rows of kid, kid2 and kid3 that refer to it are deleted.",
         " (referring rows of kid, kid2 and kid3 deleted)"},
        {"several columns set to their defaults",
         {reachKey("ward", {"a", "b"}, "parent", "set default")}, "parent", Rows::some,
         "ward.a and ward.b are set to their defaults.", " (ward.a and ward.b set to their defaults)"},
        {"deleted rows come before changed ones",
         {reachKey("ward", {"pid"}, "parent", "SET DEFAULT"), reachKey("kid", {"pid"}, "parent", "CASCADE")},
         "parent", Rows::all, "Rows of kid that refer to it are deleted; ward.pid is set to its default.",
         " (referring rows of kid deleted, ward.pid set to its default)"},
        // The engine folds ASCII letters only when it matches a key's table.
        {"names match as the engine matches them",
         {reachKey("kid", {"pid"}, "P\u00c4RENT", "CASCADE"), reachKey("ward", {"pid"}, "P\u00e4RENT", "SET NULL")},
         "p\u00e4rent", Rows::all, "ward.pid is set to NULL.", " (ward.pid set to NULL)"},
        {"quoted names stand as they are",
         {reachKey("my \"kid\"", {"p id"}, "parent", "SET NULL")}, "parent", Rows::all,
         "my \"kid\".p id is set to NULL.", " (my \"kid\".p id set to NULL)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const DeleteReach reach(c.references, QString::fromUtf8(c.table), c.rows);
        EXPECT_EQ(reach.sentence(), c.sentence);
        EXPECT_EQ(reach.statusNote(), c.status);
        EXPECT_EQ(reach.isEmpty(), c.sentence.isEmpty());
    }
}

// The delete rule is fixed at NO ACTION, so whatever an update case reports comes from the update
// rule. An empty list of referred columns means the key refers to the primary key of the other
// table.
ForeignKeyReference updateKey(const char *table, QStringList columns, const char *referenced, const char *rule,
                              QStringList referred = {})
{
    ForeignKeyReference key = reachKey(table, std::move(columns), referenced, "NO ACTION");
    key.updateRule = QString::fromUtf8(rule);
    key.referencedColumns = std::move(referred);
    return key;
}

// An edit reaches the keys that refer to a column it changes with an ON UPDATE action, and
// from the columns those change, on.
TEST(DeleteReachTest, AnUpdateSaysWhatTheUpdateActionsOfTheKeysOnItsColumnsDo)
{
    struct Case {
        const char *label;
        QList<ForeignKeyReference> references;
        QStringList columns;
        QString sentence;
        QString status;
    };
    // Three keys refer to the primary key and one to name. Editing id therefore reaches ukid and
    // uward but not ustay, whose rule is NO ACTION, and editing NAME reaches uname alone, matched
    // without regard to case.
    const QList<ForeignKeyReference> family{updateKey("ukid", {"pid"}, "uparent", "CASCADE"),
                                            updateKey("uward", {"pid"}, "uparent", "SET NULL"),
                                            updateKey("ustay", {"pid"}, "uparent", "NO ACTION"),
                                            updateKey("uname", {"n"}, "uparent", "CASCADE", {"name"})};
    // In "changed columns reach on", the edit of id changes ukid.pid. The key of grandkid refers
    // to pid and follows; the key of gward refers to other, which did not change, so it is left
    // out. In the last case up changes, but the key refers to id, so the search stops there. One
    // changed column out of several is enough, as x shows for a key on id and x.
    const Case cases[] = {
        {"the key column", family, {"id"},
         "Rows of ukid that refer to it are changed to match; uward.pid is set to NULL.",
         " (referring rows of ukid changed, uward.pid set to NULL)"},
        {"a column a key names", family, {"NAME"}, "Rows of uname that refer to it are changed to match.",
         " (referring rows of uname changed)"},
        {"a column nothing refers to", family, {"note"}, "", ""},
        {"a delete action is no update action", {reachKey("kid", {"pid"}, "uparent", "CASCADE")}, {"id"}, "", ""},
        {"set default", {updateKey("ward", {"a", "b"}, "uparent", "SET DEFAULT", {"id", "x"})}, {"x"},
         "ward.a and ward.b are set to their defaults.", " (ward.a and ward.b set to their defaults)"},
        {"changed columns reach on",
         {updateKey("ukid", {"pid"}, "uparent", "CASCADE"), updateKey("grandkid", {"kid"}, "ukid", "CASCADE", {"pid"}),
          updateKey("gward", {"kid"}, "ukid", "SET NULL", {"other"})},
         {"id"},
         "Rows of ukid that refer to it are changed to match; rows of grandkid that refer to changed rows of ukid "
         "are changed to match.",
         " (referring rows of ukid and grandkid changed)"},
        {"a cycle ends", {updateKey("uparent", {"up"}, "uparent", "CASCADE")}, {"id"},
         "Rows of uparent that refer to it are changed to match.", " (referring rows of uparent changed)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The last argument names the primary key of uparent, which is what keys without listed
        // columns are compared against.
        const DeleteReach reach = DeleteReach::ofUpdate(c.references, QStringLiteral("uparent"), c.columns, {"id"});
        EXPECT_EQ(reach.sentence(), c.sentence);
        EXPECT_EQ(reach.statusNote(), c.status);
        EXPECT_EQ(reach.chains().isEmpty(), reach.isEmpty());
    }
}

// The status names only the effects whose check found rows; the question may name them all.
TEST(DeleteReachTest, OnlyWhatFoundRowsIsKept)
{
    // Two keys with different actions give two separate chains of one link each, in the order of
    // the references.
    const DeleteReach reach(
        {reachKey("kid", {"pid"}, "parent", "CASCADE"), reachKey("ward", {"pid"}, "parent", "SET NULL")},
        QStringLiteral("parent"), DeleteReach::Rows::some);
    // An assertion, because the flags below are matched to the chains by position and would mean
    // nothing if these differed.
    ASSERT_EQ(reach.chains(), (QList<DeleteReach::Chain>{{{"kid", {"pid"}, {}}}, {{"ward", {"pid"}, {}}}}));
    // One flag per chain, true where rows were found: the first drops kid and the second keeps
    // ward. With no flag set the note is empty, without even the parentheses, and with both set it
    // equals the full note.
    EXPECT_EQ(reach.reachedOnly({false, true}).statusNote(), QStringLiteral(" (ward.pid set to NULL)"));
    EXPECT_EQ(reach.reachedOnly({false, false}).statusNote(), QString());
    EXPECT_EQ(reach.reachedOnly({true, true}).statusNote(), reach.statusNote());
}

} // namespace
