/*
 * Checks how the text of a CREATE TABLE statement is taken apart, without opening a database.
 * CreateTableDefinition::read gives a flag for virtual tables and the body, the text from the
 * column list on, or nullopt when the head does not parse. CreateTableOptions::read gives the two
 * flags for STRICT and WITHOUT ROWID. One test passes the body that was read on to
 * TableStatements::createWithBody, which sets a new head before it.
 */
#include "sql/CreateTableDefinition.h"
#include "sql/TableStatements.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(CreateTableDefinition, ReadsTheHeadAsTheEngineWould)
{
    struct Case {
        const char *label;
        QString sql;
        // The first member is true for a virtual table, whose body stays empty; nullopt means that
        // the text was not accepted as a table's definition.
        std::optional<CreateTableDefinition> expected;
    };
    // In "s.x".[t (1)](a) the dot and the first parenthesis sit inside quoted names, so the body
    // is (a); taking the text from the first parenthesis would give (1)](a).
    const QList<Case> cases = {
        {"temporary spelled out", "CREATE TEMPORARY TABLE t(a)", CreateTableDefinition{false, "(a)"}},
        {"keywords in any case", "cReAtE tAbLe t(a)", CreateTableDefinition{false, "(a)"}},
        {"schema and name both quoted", "CREATE TABLE \"s.x\".[t (1)](a)", CreateTableDefinition{false, "(a)"}},
        {"blanks around the dot", "CREATE TABLE main . t (a)", CreateTableDefinition{false, "(a)"}},
        {"a comment inside the list stays", "CREATE TABLE t(a /* ) */, b)",
         CreateTableDefinition{false, "(a /* ) */, b)"}},
        {"a line comment ends at the text's end", "CREATE TABLE t -- no line feed", std::nullopt},
        {"temporary virtual", "CREATE TEMP VIRTUAL TABLE v USING fts5(a)", CreateTableDefinition{true, ""}},
        {"if without not exists", "CREATE TABLE IF EXISTS t(a)", std::nullopt},
        {"schema without a name", "CREATE TABLE main.(a)", std::nullopt},
        {"bracket never closed", "CREATE TABLE [t(a)", std::nullopt},
        {"index, not table", "CREATE INDEX i ON t(a)", std::nullopt},
        {"something before create", "; CREATE TABLE t(a)", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CreateTableDefinition::read(c.sql), c.expected);
    }
}

TEST(CreateTableDefinition, BodyMakesTheCopyUnderANewName)
{
    // The old name holds a parenthesis that must not start the body. The body also has to carry
    // WITHOUT ROWID, or the copy would be a rowid table.
    const std::optional<CreateTableDefinition> read = CreateTableDefinition::read(
        QStringLiteral("CREATE TABLE \"old (name\" (id INTEGER PRIMARY KEY, note TEXT) WITHOUT ROWID"));
    ASSERT_TRUE(read);
    EXPECT_EQ(TableStatements::createWithBody(QStringLiteral("aux"), QStringLiteral("new`name"), read->body),
              QStringLiteral("CREATE TABLE `aux`.`new``name` (id INTEGER PRIMARY KEY, note TEXT) WITHOUT ROWID"));
}

} // namespace

// Only the words after the column list are options: the older engines' fallback must not take a
// column, a default or a comment spelled like one for the table's own.
TEST(CreateTableOptions, OnlyTheWordsAfterTheColumnListCount)
{
    struct Case {
        const char *label;
        QString sql;
        // The first flag is STRICT, the second WITHOUT ROWID; empty braces leave both false.
        CreateTableOptions expected;
    };
    // The list ends at the parenthesis matching its first one: in (a CHECK (a IN (1, 2)), b)
    // STRICT the two closing after the 2 belong to IN and CHECK.
    const QList<Case> cases = {
        {"none", "CREATE TABLE t(a)", {}},
        {"strict", "CREATE TABLE t(a INT) STRICT", {true, false}},
        {"without rowid", "CREATE TABLE t(a PRIMARY KEY) without   rowid", {false, true}},
        {"both, either order", "CREATE TABLE t(a INT PRIMARY KEY) WITHOUT ROWID, STRICT", {true, true}},
        {"no blank before", "CREATE TABLE t(a INT)STRICT", {true, false}},
        {"a column named strict", "CREATE TABLE t(a, strict INT)", {}},
        {"a default spelled like an option", "CREATE TABLE t(a DEFAULT 'WITHOUT ROWID', \" STRICT\")", {}},
        {"a comment after the list", "CREATE TABLE t(a) /* STRICT */", {}},
        {"nested parentheses", "CREATE TABLE t(a CHECK (a IN (1, 2)), b) STRICT", {true, false}},
        {"a virtual table has none", "CREATE VIRTUAL TABLE v USING fts5(strict)", {}},
        {"no create statement", "WITHOUT ROWID STRICT", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CreateTableOptions::read(c.sql), c.expected);
    }
}
