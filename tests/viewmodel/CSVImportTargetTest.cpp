/*
 * Imports CSV documents through the view model into a real SQLite file, then reads the file back
 * to see which table and columns received the values. The fixture's `connect()` opens the file
 * without reading any lists, so a test that imports into a table first awaits that table's
 * editable metadata. The import's outcome carries either the number of inserted rows or the
 * refusal's text, and the tests check both against the file's contents.
 */
#include "ConnectedViewModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// The import that names its table writes there, whatever the sidebar has selected meanwhile.
class CSVImportTargetTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        // `g` has one generated column of each sort, VIRTUAL and STORED. An fts5 table also has
        // hidden columns beside `body`: one named like the table, and `rank`.
        start(QStringLiteral("shop.sqlite"),
              QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                             "CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT);"
                             "CREATE VIEW people_view AS SELECT * FROM people;"
                             "CREATE TABLE g(id INTEGER PRIMARY KEY, a INTEGER, dbl INTEGER GENERATED ALWAYS AS (a*2)"
                             " VIRTUAL, name TEXT, up TEXT GENERATED ALWAYS AS (upper(name)) STORED);"
                             "CREATE VIRTUAL TABLE docs USING fts5(body);"));
        connect();
    }

    // The first record is the header, so this document imports two rows. The mapping goes from the
    // zero-based file column to the table column; `id` is left unmapped, so SQLite assigns it and
    // the same document can be imported repeatedly.
    const CSVImportDocument document{{{"name"}, {"Ann"}, {"Bob"}}, QLatin1Char(',')};
    const QMap<int, QString> mapping{{0, "name"}};
};

TEST_F(CSVImportTargetTest, RowsGoToTheNamedTableNotTheSelectedOne)
{
    await(model->structure().ensureEditableMetadata(table(QStringLiteral("people"))).future());
    struct Case {
        const char *name;
        std::optional<QString> selected;
    };
    // `orders` has a nullable `name` column too, so a misdirected import would succeed there; only
    // the row counts tell the difference.
    const QList<Case> cases{{"nothing selected", std::nullopt}, {"another table selected", QStringLiteral("orders")}};
    // Both cases write to the same file, so `people` holds 2 rows after the first and 4 after the
    // second.
    int expected = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selected)
            await(model->selectItem(table(*c.selected)).future());
        const CSVImportResult result =
            await(model->transfer().importCSV(table(QStringLiteral("people")), document, mapping, CSVImportOptions()).future())
                .value;
        expected += 2;
        EXPECT_EQ(result.insertedRows, 2);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM people")), Rows{{QString::number(expected)}});
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM orders")), Rows{{QStringLiteral("0")}});
    }
}

TEST_F(CSVImportTargetTest, AViewIsRefusedAsTheTarget)
{
    const Outcome<CSVImportResult> refused =
        await(model->transfer().importCSV(view(QStringLiteral("people_view")), document, mapping, CSVImportOptions()).future());
    EXPECT_EQ(refused.kind, OutcomeKind::failed);
    EXPECT_EQ(refused.error, QStringLiteral("Select a table before importing CSV data."));
    EXPECT_FALSE(model->transfer().isImportingCSV());
}

// The engine computes generated columns and a virtual table's module fills its hidden ones:
// neither is offered as a target, and a mapping onto one is skipped like a name the table lacks,
// so a file holding their values imports the rest.
TEST_F(CSVImportTargetTest, GeneratedAndHiddenColumnsAreNoTargets)
{
    for (const QString &name : {QStringLiteral("g"), QStringLiteral("docs")})
        await(model->structure().ensureEditableMetadata(table(name)).future());
    EXPECT_EQ(fields(model->transfer().csvImportTargetColumns(table(QStringLiteral("g")))), QStringList({"id", "a", "name"}));
    EXPECT_EQ(fields(model->transfer().csvImportTargetColumns(table(QStringLiteral("docs")))), QStringList{"body"});

    // The file's 9 and X must not survive: `dbl` reads back as 2*2 = 4 and `up` as upper('ann') =
    // ANN.
    const CSVImportDocument generated{{{"id", "a", "dbl", "name", "up"}, {"1", "2", "9", "ann", "X"}}, QLatin1Char(',')};
    const Outcome<CSVImportResult> imported =
        await(model->transfer()
                  .importCSV(table(QStringLiteral("g")), generated,
                             {{0, "id"}, {1, "a"}, {2, "dbl"}, {3, "name"}, {4, "up"}}, CSVImportOptions())
                  .future());
    ASSERT_TRUE(imported.ok()) << imported.error.toStdString();
    EXPECT_EQ(imported.value.insertedRows, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT id, a, dbl, name, up FROM g")), (Rows{{"1", "2", "4", "ann", "ANN"}}));
}

} // namespace
