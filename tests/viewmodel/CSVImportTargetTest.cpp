#include "ConnectedViewModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// The import that names its table writes there, whatever the sidebar has selected meanwhile.
class CSVImportTargetTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("shop.sqlite"),
              QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                             "CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT);"
                             "CREATE VIEW people_view AS SELECT * FROM people;"));
        connect();
    }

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
    const QList<Case> cases{{"nothing selected", std::nullopt}, {"another table selected", QStringLiteral("orders")}};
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

} // namespace
