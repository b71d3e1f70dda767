/*
 * Pins the SQL that RowLocator writes to find a displayed row again and change it. Cells arrive as
 * texts in which the exact word NULL stands for a null, so the first tests fix when a text becomes
 * a quoted literal, a bare number or NULL. Those literals go into conditions, built from a unique
 * key or, as a fallback, from the shown columns. The conditions then end up in UPDATE, DELETE and
 * COUNT statements. The checks compare generated text, except that edits of numbers are also run
 * on a StatementEngine to see what gets stored.
 */
#include "sql/RowLocator.h"

#include "StatementEngine.h"

#include <gtest/gtest.h>

namespace {

// Nullability is passed on as the text YES or NO, not as a bool. An empty type describes a column
// declared without one, which in SQLite has no affinity and stores values unconverted.
ColumnInfo column(const QString &field, const QString &type, bool nullable = true)
{
    ColumnInfo info;
    info.field = field;
    info.type = type;
    info.null = nullable ? QStringLiteral("YES") : QStringLiteral("NO");
    return info;
}

// The values go in by position, so they must keep the order IndexInfo expects. The name fills the
// first two places, and the type text stays INDEX even for a primary key.
IndexInfo index(const QString &name, const QStringList &columns, bool unique, bool primary = false)
{
    return {name, name, columns, unique, QStringLiteral("INDEX"), primary};
}

// Target of the statement tests below; it must render as `main`.`people` there.
const SidebarItem people{QStringLiteral("main"), QStringLiteral("people"), SidebarItem::Kind::table};

// ---- Names and literals ----

TEST(RowLocatorLiterals, WriteTextsAsQuotedLiteralsAndOnlyExactNullAsNull)
{
    struct Case {
        QString text;
        QString literal;
    };
    // Only single quotes are doubled; a backslash is an ordinary character in an SQLite string and
    // passes through unchanged. The last case has two quotes, which become four, and the enclosing
    // pair makes six.
    const Case cases[] = {
        {"NULL", "NULL"},
        {"null", "'null'"},
        {"", "''"},
        {"5", "'5'"},
        {"it's C:\\dir\\", "'it''s C:\\dir\\'"},
        {"''", "''''''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RowLocator::sqlValueLiteral(c.text), c.literal);
        EXPECT_EQ(RowLocator::sqlValueLiteral(c.text), c.literal);
    }
    // A backtick inside a name is doubled, so it cannot end the quoted name early.
    EXPECT_EQ(RowLocator::quotedIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    // Schema and table are quoted separately, with the dot outside the quotes; one pair around
    // both would name a single odd table.
    EXPECT_EQ(RowLocator::tableReference({QStringLiteral("main"), QStringLiteral("t`1"), SidebarItem::Kind::table}),
              QStringLiteral("`main`.`t``1`"));
}

// Which literal each edit path writes, per column kind: the update literal treats a blank as
// empty, the insert literal only a text without characters; a null the validator accepted on a
// nullable column that does not hold text is NULL in both, never the word 'null'.
TEST(RowLocatorLiterals, UpdateAndInsertLiteralsPerColumnKind)
{
    // The five columns cross nullability with text and non-text types. Both varchar(20) and TEXT
    // hold text, so the word null typed there is a value, while on INTEGER and date it means NULL
    // if the column is nullable.
    const ColumnInfo nullableInt = column(QStringLiteral("n"), QStringLiteral("INTEGER"));
    const ColumnInfo requiredInt = column(QStringLiteral("n"), QStringLiteral("INTEGER"), false);
    const ColumnInfo nullableText = column(QStringLiteral("t"), QStringLiteral("varchar(20)"));
    const ColumnInfo requiredText = column(QStringLiteral("t"), QStringLiteral("TEXT"), false);
    const ColumnInfo nullableDate = column(QStringLiteral("d"), QStringLiteral("date"));

    struct Case {
        const char *name;
        ColumnInfo column;
        QString value;
        QString update;
        QString insert;
    };
    // A blank on a NOT NULL column stays a string, since NULL would be refused there. The exact
    // word NULL is written as NULL even on such a column, leaving the refusal to the engine.
    const Case cases[] = {
        {"empty, nullable", nullableInt, "", "NULL", "NULL"},
        {"spaces, nullable", nullableText, "  ", "NULL", "'  '"},
        {"spaces, not null", requiredText, "  ", "'  '", "'  '"},
        {"empty, not null", requiredText, "", "''", "''"},
        {"exact NULL, not null", requiredText, "NULL", "NULL", "NULL"},
        {"typed null, nullable integer", nullableInt, "null", "NULL", "NULL"},
        {"typed null with spaces, nullable date", nullableDate, " Null ", "NULL", "NULL"},
        {"typed null, nullable text keeps the word", nullableText, "null", "'null'", "'null'"},
        {"typed null, not null integer", requiredInt, "null", "'null'", "'null'"},
        {"plain value", nullableInt, "42", "'42'", "'42'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLocator::updateLiteral(c.value, c.column), c.update);
        EXPECT_EQ(RowLocator::insertLiteral(c.value, c.column), c.insert);
        // The expectation is derived from the update literal, so the predicate and the literal
        // must agree in every case. The quoted word 'null' does not count as writing NULL.
        EXPECT_EQ(RowLocator::updateWritesNull(c.value, c.column), c.update == QLatin1String("NULL"));
    }
    // The column-aware literal of the design itself has no typed-null rule.
    EXPECT_EQ(RowLocator::sqlValueLiteral(QStringLiteral("null"), nullableInt), QStringLiteral("'null'"));
    // A null QString is treated like an empty text, which on a nullable column gives NULL; the
    // overload without a column writes '' for an empty text.
    EXPECT_EQ(RowLocator::sqlValueLiteral(QString(), nullableInt), QStringLiteral("NULL"));
}

// An edit of a cell that held a number writes a number when the new text is one, so a column
// without type affinity keeps it a number; run on the engine, each statement stores what
// writtenKind tells, wherever that follows from the literal and the declared type.
TEST(RowLocatorLiterals, EditsOfNumbersStayNumbers)
{
    // A bare number is written only if reading it back shows the same characters: 007 would return
    // as 7, so it is quoted, while 1e+16 is already the form the grid uses. The last case shows
    // affinity at work: '2' is written quoted, and the INTEGER column still stores the integer 2.
    const struct {
        const char *name;
        const char *type;
        // Kind of the value before the edit. Integer and real allow a bare number; with text or
        // nullopt the same 2 is written as '2'.
        std::optional<CellKind> oldKind;
        QString value;
        const char *literal;
        const char *stored; // typeof(v) || ' ' || quote(v) after the UPDATE
    } cases[] = {
        {"integer to integer", "", CellKind::integer, "2", "2", "integer 2"},
        {"real to real", "", CellKind::real, "2.5", "2.5", "real 2.5"},
        {"integer to real", "", CellKind::integer, "2.5", "2.5", "real 2.5"},
        {"real to integer", "", CellKind::real, "7", "7", "integer 7"},
        {"a real as the grid shows it", "", CellKind::integer, "1e+16", "1e+16", "real 1.0e+16"},
        {"the smallest integer", "", CellKind::integer, "-9223372036854775808", "-9223372036854775808",
         "integer -9223372036854775808"},
        {"the largest integer", "", CellKind::real, "9223372036854775807", "9223372036854775807",
         "integer 9223372036854775807"},
        // A number that would read back as other digits stays the text typed.
        {"an exponent the grid writes otherwise", "", CellKind::integer, "-1e3", "'-1e3'", "text '-1e3'"},
        {"a plus sign", "", CellKind::integer, "+7", "'+7'", "text '+7'"},
        {"leading zeros", "", CellKind::integer, "007", "'007'", "text '007'"},
        {"trailing zeros", "", CellKind::real, "2.50", "'2.50'", "text '2.50'"},
        {"beyond the integers", "", CellKind::integer, "99999999999999999999", "'99999999999999999999'",
         "text '99999999999999999999'"},
        {"past 64 bits", "", CellKind::integer, "12345678901234567890", "'12345678901234567890'",
         "text '12345678901234567890'"},
        {"past the doubles", "", CellKind::integer, "1e999", "'1e999'", "text '1e999'"},
        {"an infinity", "", CellKind::real, "inf", "'inf'", "text 'inf'"},
        {"more digits than a double keeps", "", CellKind::integer, "0.10000000000000000001",
         "'0.10000000000000000001'", "text '0.10000000000000000001'"},
        {"a BLOB column", "BLOB", CellKind::integer, "2", "2", "integer 2"},
        {"a word stays text", "", CellKind::integer, "two", "'two'", "text 'two'"},
        {"spaces stay text", "", CellKind::integer, " 2", "' 2'", "text ' 2'"},
        {"hexadecimal stays text", "", CellKind::integer, "0x10", "'0x10'", "text '0x10'"},
        {"NULL is NULL", "", CellKind::integer, "NULL", "NULL", "null NULL"},
        {"blank on a nullable column is NULL", "", CellKind::real, "", "NULL", "null NULL"},
        {"a text stays text", "", CellKind::text, "2", "'2'", "text '2'"},
        {"an unknown kind stays text", "", std::nullopt, "2", "'2'", "text '2'"},
        {"a text column keeps a text", "TEXT", CellKind::text, "2", "'2'", "text '2'"},
        {"a numeric column converts the text", "INTEGER", CellKind::text, "2", "'2'", "integer 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The declared type goes both into this description and into the CREATE TABLE below, so
        // the literal is chosen for the very column it is stored in.
        const ColumnInfo info = column(QStringLiteral("v"), QString::fromUtf8(c.type));
        const QString literal = RowLocator::updateLiteral(c.value, info, c.oldKind);
        EXPECT_EQ(literal.toStdString(), c.literal);
        // Each case gets its own engine with a one-row table, so the UPDATE below needs no WHERE.
        StatementEngine engine;
        // An empty result from run counts as success. ASSERT leaves the whole test on an error, so
        // nothing is read from a table that was not set up.
        ASSERT_EQ(engine.run(QStringLiteral("CREATE TABLE e(v %1); INSERT INTO e VALUES (1);").arg(c.type)), QString());
        ASSERT_EQ(engine.run(QStringLiteral("UPDATE e SET v = ") + literal), QString());
        // typeof and quote together tell apart values that print alike: the integer 2 gives
        // "integer 2", the text gives "text '2'".
        const QString stored = engine.column(QStringLiteral("SELECT typeof(v) || ' ' || quote(v) FROM e")).value(0);
        EXPECT_EQ(stored.toStdString(), c.stored);
        // An empty optional means the kind does not follow from literal and type, so there is
        // nothing to compare.
        if (const std::optional<CellKind> kind = RowLocator::writtenKind(literal, info)) {
            // Compares the first letter of the typeof word with the enumerator's value, so
            // "integer 2" must match 'i'. This works because SQLite's storage classes integer,
            // real, text, blob and null all start with different letters, and it ties CellKind to
            // those letters.
            EXPECT_EQ(stored.section(QLatin1Char(' '), 0, 0).at(0).toLatin1(), char(*kind));
        }
    }
}

// ---- Conditions ----

// A numeric cell is compared with the text and the number, so a column without affinity finds
// a stored number too; only a text the grid would show for that very number counts.
TEST(RowLocatorConditions, NumericCellsMatchTheTextAndTheNumber)
{
    struct Case {
        QString text;
        // Number to compare with besides the text; nullopt where the grid would not show a number
        // in this form.
        std::optional<QString> literal;
    };
    // SQL has no word for infinity, so inf is written as 9e999, which overflows a double to
    // infinity. 1e+16 is accepted but 1e16 is not, because only the first is the displayed form.
    // 9223372036854775808 is one past the largest 64-bit integer and has no exact number to
    // compare with.
    const Case cases[] = {
        {"1", "1"},
        {"-42", "-42"},
        {"9223372036854775807", "9223372036854775807"},
        {"2.5", "2.5"},
        {"1.0", "1.0"},
        {"-0.0", "-0.0"},
        {"1e+16", "1e+16"},
        {"1.5e-07", "1.5e-07"},
        {"inf", "9e999"},
        {"01", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1.50", std::nullopt},
        {"1e16", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"NULL", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RowLocator::numericLiteral(c.text), c.literal);
        // Builds the expected condition: the text 1 gives `k` IN ('1', 1), while 01 gives `k` =
        // '01'.
        const QString condition = c.literal ? "`k` IN (" + RowLocator::sqlValueLiteral(c.text) + ", " + *c.literal + ")"
                                            : "`k` = " + RowLocator::sqlValueLiteral(c.text);
        // A NULL key cell rules the key out, so this text is checked only through the all-columns
        // path below, where it becomes IS NULL.
        if (c.text != QLatin1String("NULL")) {
            EXPECT_EQ(RowLocator::rowLocatorConditions({"k"}, {c.text}, {index("PRIMARY", {"k"}, true, true)}),
                      QStringList{condition});
        }
        EXPECT_EQ(RowLocator::rowLocatorConditionsUsingAllColumns({"k"}, {c.text}, {column("k", "")}),
                  QStringList{c.text == QLatin1String("NULL") ? QStringLiteral("`k` IS NULL") : condition});
    }
}

// The primary key wins although it has two columns and stands second in the list. After it,
// z_unique_c goes before a_unique_cd because it has fewer columns, whatever the names say.
TEST(RowLocatorConditions, UseTheFirstUsableKeyInDisplayOrder)
{
    const QStringList columns{"a", "b", "c", "d"};
    // The last two entries must never be chosen: plain_d is not unique and could match several
    // rows, and an index without columns would give no condition at all.
    const QList<IndexInfo> keys{
        index("z_unique_c", {"c"}, true),
        index("PRIMARY", {"a", "b"}, true, true),
        index("a_unique_cd", {"c", "d"}, true),
        index("plain_d", {"d"}, false),
        index("empty", {}, true),
    };

    struct Case {
        const char *name;
        QStringList columns;
        QStringList row;
        QList<IndexInfo> indexes;
        // nullopt means that no key can identify the row, which is different from an empty list of
        // conditions.
        std::optional<QStringList> conditions;
    };
    // A NULL in any key part disqualifies the index, since a unique index may hold several rows
    // with NULL. With b NULL, the primary key is dropped and `c` IN ('3', 3) is used. The shown
    // column C does not stand in for c, so names are matched with their case, and that row ends
    // without a key.
    const QList<Case> cases{
        {"primary key first", columns, {"1", "2", "3", "4"}, keys, QStringList{"`a` IN ('1', 1)", "`b` IN ('2', 2)"}},
        {"primary key with a NULL part gives way to the unique index", columns, {"1", "NULL", "3", "4"}, keys,
         QStringList{"`c` IN ('3', 3)"}},
        {"fewer columns before more", columns, {"NULL", "2", "3", "4"}, keys, QStringList{"`c` IN ('3', 3)"}},
        {"the text 'null' is a value", columns, {"null", "2", "3", "4"}, keys, QStringList{"`a` = 'null'", "`b` IN ('2', 2)"}},
        {"a key column not shown passes the index over", {"a", "b", "C"}, {"1", "NULL", "3"}, keys, std::nullopt},
        {"a row too short passes the index over", columns, {"1"}, keys, std::nullopt},
        {"plain indexes do not count", columns, {"1", "2", "3", "4"}, {index("plain_d", {"d"}, false)}, std::nullopt},
        {"no indexes", columns, {"1", "2", "3", "4"}, {}, std::nullopt},
        {"no shown columns", {}, {}, keys, std::nullopt},
        {"value quoted", {"id"}, {"it's"}, {index("PRIMARY", {"id"}, true, true)}, QStringList{"`id` = 'it''s'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLocator::rowLocatorConditions(c.columns, c.row, c.indexes), c.conditions);
        EXPECT_EQ(RowLocator::rowLocatorConditions(c.columns, c.row, c.indexes), c.conditions);
    }
}

TEST(RowLocatorConditions, AllColumnsSkipBinaryColumnsAndCompareNullWithIsNull)
{
    // Both BLOB and varbinary(8) count as binary, so a length in the type must not hide it.
    const QList<ColumnInfo> structure{column("id", "INTEGER"), column("data", "BLOB"), column("note", "TEXT"),
                                      column("raw", "varbinary(8)"), column("NOTE", "INTEGER")};
    struct Case {
        const char *name;
        QStringList columns;
        QStringList row;
        std::optional<QStringList> conditions;
    };
    // A binary cell shows a placeholder such as <BLOB 3 bytes>, which would never equal the stored
    // bytes, so the column is left out. A cell missing from a short row is left out as well, not
    // read as NULL. If no condition remains the result is nullopt, because a statement without
    // conditions would hit every row.
    const QList<Case> cases{
        {"blob skipped, NULL as IS NULL", {"id", "data", "note"}, {"7", "<BLOB 3 bytes>", "NULL"},
         QStringList{"`id` IN ('7', 7)", "`note` IS NULL"}},
        {"columns the structure lacks are kept", {"extra", "raw"}, {"x", "y"}, QStringList{"`extra` = 'x'"}},
        {"missing cells are skipped", {"id", "note"}, {"7"}, QStringList{"`id` IN ('7', 7)"}},
        {"only binary columns", {"data", "raw"}, {"a", "b"}, std::nullopt},
        {"nothing shown", {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLocator::rowLocatorConditionsUsingAllColumns(c.columns, c.row, structure), c.conditions);
    }
}

TEST(RowLocatorConditions, LocationTellsWholeRowCoverageAndWidensNullCells)
{
    const QList<ColumnInfo> plain{column("a", "TEXT"), column("b", "INTEGER")};
    const QList<ColumnInfo> withBlob{column("a", "TEXT"), column("b", "INTEGER"), column("data", "BLOB")};
    // The key covers only a, so a NULL in b does no harm while a NULL in a makes the key unusable.
    const QList<IndexInfo> primary{index("PRIMARY", {"a"}, true, true)};

    // By key: no widening and no duplicate allowance.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"x", "NULL"}, primary, plain),
              (RowLocator::Location{{"`a` = 'x'"}, {}, false}));
    // The fallback is only taken when asked for.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"NULL", "1"}, primary, std::nullopt), std::nullopt);

    // The cell text NULL may be a real null or a stored word. The first list takes it as a null,
    // and the second accepts both readings for a and repeats b unchanged. The flag is true because
    // the row shows every column of the table.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"NULL", "1"}, {}, plain),
              (RowLocator::Location{{"`a` IS NULL", "`b` IN ('1', 1)"}, {"(`a` IS NULL OR `a` = 'NULL')", "`b` IN ('1', 1)"}, true}));
    // Without a NULL cell there is nothing to widen, so the second list stays empty.
    EXPECT_EQ(RowLocator::locateRow({"a", "b"}, {"x", "1"}, {}, plain),
              (RowLocator::Location{{"`a` = 'x'", "`b` IN ('1', 1)"}, {}, true}));
    // A skipped blob or an unshown column means rows may differ where the user cannot see.
    EXPECT_FALSE(RowLocator::locateRow({"a", "b", "data"}, {"x", "1", "<BLOB 1 bytes>"}, {}, withBlob)->coversWholeRow);
    // Column b exists in the structure but is not shown, so two rows that look the same may differ
    // in it.
    EXPECT_FALSE(RowLocator::locateRow({"a"}, {"x"}, {}, plain)->coversWholeRow);
}

// ---- Statement forms ----

TEST(RowLocatorStatements, BuildEachLimitForm)
{
    // The statement is passed without a WHERE; singleRowStatement appends it and joins the
    // conditions with AND.
    const QString update = QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo'");
    const QStringList conditions{"`id` IN ('1', 1)", "`x` IS NULL"};
    // SQLite accepts LIMIT on UPDATE and DELETE only when built with that option, hence the other
    // forms.
    EXPECT_EQ(RowLocator::singleRowStatement(update, people, conditions, RowLocator::LimitForm::limitClause),
              QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo' WHERE `id` IN ('1', 1) AND `x` IS NULL LIMIT 1"));
    // The limit moves into a SELECT, where SQLite always allows it, so at most one row is changed
    // even if several match.
    EXPECT_EQ(RowLocator::singleRowStatement(update, people, conditions, RowLocator::LimitForm::rowidSubquery),
              QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo' WHERE rowid IN (SELECT rowid FROM "
                             "`main`.`people` WHERE `id` IN ('1', 1) AND `x` IS NULL LIMIT 1)"));
    // The row id name given last must replace both uses, outside and inside the subquery; if left
    // out, it is rowid.
    EXPECT_EQ(RowLocator::singleRowStatement(QStringLiteral("DELETE FROM `main`.`people`"), people, conditions,
                                             RowLocator::LimitForm::rowidSubquery, QStringLiteral("_rowid_")),
              QStringLiteral("DELETE FROM `main`.`people` WHERE _rowid_ IN (SELECT _rowid_ FROM `main`.`people` "
                             "WHERE `id` IN ('1', 1) AND `x` IS NULL LIMIT 1)"));
    // Nothing limits this form, so it changes every row that matches the conditions.
    EXPECT_EQ(RowLocator::singleRowStatement(update, people, conditions, RowLocator::LimitForm::none),
              QStringLiteral("UPDATE `main`.`people` SET `name` = 'Bo' WHERE `id` IN ('1', 1) AND `x` IS NULL"));
    // Uses the same WHERE text as the statements above, so the count tells how many rows the
    // unlimited form would touch.
    EXPECT_EQ(RowLocator::countStatement(people, conditions),
              QStringLiteral("SELECT COUNT(*) FROM `main`.`people` WHERE `id` IN ('1', 1) AND `x` IS NULL"));

    // A real column called rowid hides SQLite's built-in row id, so the next free alias is taken,
    // in the order rowid, _rowid_, oid. Names are compared without regard to case, as SQLite does,
    // and when all three are taken no name is left to use.
    EXPECT_EQ(RowLocator::rowidName({"id", "name"}), QStringLiteral("rowid"));
    EXPECT_EQ(RowLocator::rowidName({"ROWID", "name"}), QStringLiteral("_rowid_"));
    EXPECT_EQ(RowLocator::rowidName({"rowid", "_ROWID_"}), QStringLiteral("oid"));
    EXPECT_EQ(RowLocator::rowidName({"rowid", "_rowid_", "Oid"}), std::nullopt);
}

} // namespace
