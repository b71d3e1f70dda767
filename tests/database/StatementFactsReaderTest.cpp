/*
 * Checks what is reported about an SQL statement against a small SQLite file: column names and
 * origins, whether it only reads, and the tables it reaches through views. The fixture builds the
 * schema and opens it before each test, and every read goes through the service as a submitted
 * task whose result is awaited.
 */
#include "database/StatementFactsReader.h"

#include "database/DatabaseService.h"

#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"

namespace {

class StatementFactsReaderTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        const QString file = path(QStringLiteral("facts.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT);"
                                             "CREATE TABLE pets (owner INTEGER, kind TEXT);"
                                             "CREATE VIEW owners AS SELECT p.name, t.kind FROM people p JOIN pets t "
                                             "ON t.owner = p.id;"));
        await(service.open(file, false));
    }

    std::optional<ResultSource::StatementFacts> factsOf(const QString &statement)
    {
        return await(service.submit([this, statement] { return StatementFactsReader::readFacts(service, statement); }));
    }

    DatabaseService service;
};

TEST_F(StatementFactsReaderTest, NamesColumnsTheirOriginsAndWhatViewsRead)
{
    const std::optional<ResultSource::StatementFacts> direct = factsOf(QStringLiteral("SELECT id, name AS n, 1 FROM people"));
    ASSERT_TRUE(direct.has_value());
    // An alias replaces the column's own name, and the bare literal is named by its text.
    EXPECT_EQ(direct->columnNames, (QStringList{"id", "n", "1"}));
    EXPECT_TRUE(direct->readOnly);
    EXPECT_TRUE(direct->tablesReadThroughViews.isEmpty());
    // Origins depend on the engine offering column metadata, so only this expectation is
    // conditional.
    if (StatementFactsReader::engineHasColumnMetadata()) {
        using Origin = ResultSource::ColumnOrigin;
        // The alias n still traces back to people.name, while the literal comes from no table and
        // keeps its place as nullopt.
        EXPECT_EQ(direct->origins, (QList<std::optional<Origin>>{Origin{"main", "people", "id"},
                                                                 Origin{"main", "people", "name"}, std::nullopt}));
    }

    const std::optional<ResultSource::StatementFacts> throughView = factsOf(QStringLiteral("SELECT * FROM owners"));
    ASSERT_TRUE(throughView.has_value());
    // The statement names neither table; both come from the view's join. The list comparison is
    // order-sensitive.
    EXPECT_EQ(throughView->tablesReadThroughViews,
              (QList<ResultSource::TableName>{{"main", "people"}, {"main", "pets"}}));

    const std::optional<ResultSource::StatementFacts> write = factsOf(QStringLiteral("DELETE FROM pets"));
    ASSERT_TRUE(write.has_value());
    EXPECT_FALSE(write->readOnly);
}

TEST_F(StatementFactsReaderTest, NoFactsUnlessTheTextIsOneStatementThatPrepares)
{
    // Comments and stray semicolons after the first statement don't count as a second one, but any
    // other trailing text leaves no facts, even if it doesn't parse.
    const struct {
        const char *name;
        const char *statement;
        bool hasFacts;
    } cases[] = {
        {"trailing semicolons and comments", "SELECT id FROM people; -- done\n ; /* end */", true},
        {"a second statement", "SELECT id FROM people; SELECT 2", false},
        {"an unknown table", "SELECT * FROM nowhere", false},
        {"a syntax error after the first statement", "SELECT 1; SELEC", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(factsOf(QString::fromUtf8(c.statement)).has_value(), c.hasFacts);
    }
    // Closing comes last because the cases above need the open database; afterwards even a valid
    // statement yields nullopt.
    await(service.close());
    EXPECT_EQ(factsOf(QStringLiteral("SELECT 1")), std::nullopt);
}

} // namespace
