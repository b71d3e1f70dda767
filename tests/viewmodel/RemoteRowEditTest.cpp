#include "models/CellEditorText.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/ResultRowSave.h"
#include "support/SqliteFile.h"
#include "sql/ValueValidator.h"
#include "viewmodel/AppViewModel.h"
#include "sql/ResultSource.h"

#include "RemoteViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Lets a test hold the writes to the rowid form, and read what the engine was found to support.
class RemoteEditModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    void assumeNoUpdateDeleteLimit() { m_updateDeleteLimitSupport = std::make_pair(m_connectionEpoch, false); }
    std::optional<bool> knownUpdateDeleteLimit() const
    {
        if (m_updateDeleteLimitSupport && m_updateDeleteLimitSupport->first == m_connectionEpoch)
            return m_updateDeleteLimitSupport->second;
        return std::nullopt;
    }
};

using Rows = QList<QStringList>;
using Values = QMap<QString, QString>;

const QString rowNotFound = QStringLiteral("Cannot edit: row not found; reloaded");
const QString notFromOneTable = QStringLiteral("Cannot edit: query result does not come straight from one table");

// people as the engine quotes it back, so storage classes and exact bytes both count.
const QString peopleCheck
    = QStringLiteral("SELECT id, quote(name), quote(age), quote(note) FROM people ORDER BY id");
const Rows peopleSeeded{{"1", "'Ada'", "36", "'first'"}, {"2", "'Bo'", "NULL", "NULL"}, {"3", "'Cy'", "50", "'x'"}};

Rows withCell(Rows rows, int row, int column, const QString &quoted)
{
    rows[row][column] = quoted;
    return rows;
}

class RemoteRowEditTest : public RemoteViewModelFixture {
protected:
    void SetUp() override
    {
        RemoteViewModelFixture::SetUp();
        file = path(QStringLiteral("remote.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                             "age INTEGER, note TEXT);"
                                             "CREATE TABLE pets(pid INTEGER PRIMARY KEY, owner INTEGER, pet TEXT);"
                                             "INSERT INTO pets VALUES (10, 1, 'cat'), (11, 2, 'dog');"
                                             // Rows with no key, told apart by nothing at all.
                                             "CREATE TABLE twins(a TEXT, b INTEGER);"));
        reseed();
        model = std::make_unique<RemoteEditModel>(&store);
    }

    void TearDown() override
    {
        if (model && model->isConnected())
            await(model->disconnect().future());
        model.reset();
        RemoteViewModelFixture::TearDown();
    }

    // Puts the rows back, behind the open connection as another program would.
    void reseed()
    {
        SqliteFile::run(file, QStringLiteral("DELETE FROM people; INSERT INTO people VALUES (1, 'Ada', 36, 'first'), "
                                             "(2, 'Bo', NULL, NULL), (3, 'Cy', 50, 'x');"
                                             "DELETE FROM twins; INSERT INTO twins VALUES ('x', 1), ('x', 1), ('y', 2);"));
    }

    // Opens the file through the workspace's own connect, as the connection sheet does.
    bool connect()
    {
        await(model->connectTo(remoteConnection(file)).future(), 60000);
        if (!model->isConnected())
            ADD_FAILURE() << model->errorMessage().value_or(QString()).toStdString();
        return model->isConnected();
    }

    // Selects the table in the Content mode and lets its page and metadata finish loading.
    void select(const QString &table)
    {
        const SidebarItem item{QStringLiteral("main"), table, SidebarItem::Kind::table};
        await(model->selectItem(item).future());
        await(model->structure().ensureEditableMetadata(item).future());
        await(serviceOf(*model).submit([] {}));
        QCoreApplication::processEvents();
    }

    // Runs the text in the selected query tab, as the run button does, and returns its result.
    QueryResult runQuery(const QString &sql)
    {
        model->query().setSelectedQueryText(sql);
        await(model->query().runQuery().future());
        return shownResult();
    }

    QueryResult shownResult() const
    {
        const std::optional<int> index = model->query().selectedQueryTabIndex();
        return index ? model->query().queryTabs().at(*index).result.value_or(QueryResult()) : QueryResult();
    }

    // Edits row `index` of the result as the row editor does: its starting values with the
    // given ones put in.
    bool editResult(const QueryResult &result, int index, const Values &changes)
    {
        return saveResultRowAsEditor(*model, result, index, changes);
    }

    bool editCell(int row, int column, const QString &value)
    {
        return await(model->content().updateTableCell(row, column, value).future()).ok();
    }

    // Saves page row `row` as the row editor does: its starting values with the given ones put in.
    bool saveRow(int row, const Values &changes)
    {
        const std::optional<ContentModel::RowEditOrigin> origin = model->content().rowEditOrigin(row);
        if (!origin) {
            ADD_FAILURE() << "no row " << row << " on the page";
            return false;
        }
        Values values = CellEditorText::rowValues(origin->columns, origin->row, origin->kinds, model->structure().tableStructure());
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            values.insert(it.key(), it.value());
        return await(model->content().updateTableRow(*origin, values).future()).ok();
    }

    void deleteRow(std::optional<int> row) { await(model->content().deleteTableRow(row).future()); }

    Rows rows(const QString &sql) const { return SqliteFile::rows(file, sql); }
    Rows pageRows() const { return model->content().tableData() ? model->content().tableData()->rows : Rows(); }
    // The table as the grid should show it: every cell as text, NULL as "NULL".
    Rows asShown(const QString &sql) const
    {
        Rows shown = rows(sql);
        for (QStringList &row : shown)
            std::replace(row.begin(), row.end(), QStringLiteral("<null>"), QStringLiteral("NULL"));
        return shown;
    }
    QString error() const { return model->errorMessage().value_or(QString()); }

    QString backupFolder() const { return QDir(folder()).filePath(QStringLiteral(".sqlite-tindle-backups")); }
    QStringList backups() const { return QDir(backupFolder()).entryList(QDir::Files, QDir::Name); }

    QString file;
    UserDataStore store;
    std::unique_ptr<RemoteEditModel> model;
};

// ---- Writes of the table content browser ----

TEST_F(RemoteRowEditTest, TableEditsWriteExactlyWhatWasTypedIntoTheRemoteFile)
{
    struct Case {
        const char *name;
        std::function<bool()> edit;
        QString status;
        Rows stored; // peopleCheck afterwards
    };
    // Every character a literal can get wrong on its way through ssh, JSON and the helper.
    const QString awkward = QStringLiteral(" it's C:\\tmp\\n \u2014 \u00fc\u00df \U0001F600\n\t\"two\"  ");
    const QString awkwardQuoted = QStringLiteral("' it''s C:\\tmp\\n \u2014 \u00fc\u00df \U0001F600\n\t\"two\"  '");
    // people: id, name, age, note
    const Case cases[] = {
        {"a cell keeps quotes, backslashes, line breaks, spaces and any script",
         [&] { return editCell(0, 3, awkward); }, "1 row updated", withCell(peopleSeeded, 0, 3, awkwardQuoted)},
        {"a number typed into an integer column is stored as one", [&] { return editCell(1, 2, "41"); },
         "1 row updated", withCell(peopleSeeded, 1, 2, "41")},
        {"clearing a nullable cell writes NULL", [&] { return editCell(2, 2, ""); }, "1 row updated",
         withCell(peopleSeeded, 2, 2, "NULL")},
        {"clearing a NOT NULL text cell writes empty text", [&] { return editCell(1, 1, ""); }, "1 row updated",
         withCell(peopleSeeded, 1, 1, "''")},
        {"typing NULL writes NULL", [&] { return editCell(0, 3, "NULL"); }, "1 row updated",
         withCell(peopleSeeded, 0, 3, "NULL")},
        // Bo's NULL note, left empty in the editor, is no change and stays NULL.
        {"a row save writes the changed columns",
         [&] { return saveRow(1, {{"name", "O'Bea"}, {"age", "41"}}); }, "Row updated",
         Rows{peopleSeeded.at(0), {"2", "'O''Bea'", "41", "NULL"}, peopleSeeded.at(2)}},
        {"an insert leaves the key to the engine",
         [&] { return await(model->content().insertTableRow({{"name", "Dee"}, {"age", "7"}, {"note", "a\\b 'c'"}}).future()).ok(); },
         "Row inserted", peopleSeeded + Rows{{"4", "'Dee'", "7", "'a\\b ''c'''"}}},
    };
    ASSERT_TRUE(connect());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed();
        select(QStringLiteral("people"));
        ASSERT_EQ(pageRows().size(), 3);
        EXPECT_TRUE(c.edit());
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(model->statusMessage(), c.status);
        EXPECT_EQ(rows(peopleCheck), c.stored);
        // Patched in place or read again, the page shows what the file now holds.
        EXPECT_EQ(pageRows(), asShown(QStringLiteral("SELECT * FROM people ORDER BY id")));
    }
    // None of these writes makes a backup.
    EXPECT_EQ(backups(), QStringList());
}

TEST_F(RemoteRowEditTest, ADeletedRowIsBackedUpOnTheRemoteSideUnderTheLocalName)
{
    ASSERT_TRUE(connect());
    select(QStringLiteral("people"));
    model->setSelectedRowIndex(1);
    deleteRow(std::nullopt);

    EXPECT_EQ(error(), QString());
    EXPECT_EQ(rows(peopleCheck), (Rows{peopleSeeded.at(0), peopleSeeded.at(2)}));
    EXPECT_EQ(pageRows(), (Rows{{"1", "Ada", "36", "first"}, {"3", "Cy", "50", "x"}}));
    EXPECT_EQ(model->selectedRowIndex(), std::nullopt);
    EXPECT_FALSE(model->isLoading());

    // The helper keeps its copies in a folder beside the file, under the name a local backup
    // of the same file would get.
    const QStringList made = backups();
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^remote\\.before-delete-row-\\d{8}-\\d{6}\\.sqlite$"))
                    .match(made.first())
                    .hasMatch())
        << made.first().toStdString();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row deleted \u2014 backup: ") + made.first());
    const QString copy = QDir(backupFolder()).filePath(made.first());
    EXPECT_EQ(SqliteFile::rows(copy, peopleCheck), peopleSeeded);
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files), QStringList());

    // A second deletion, within the same second or not, never replaces the first copy.
    deleteRow(0);
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(rows(peopleCheck), Rows{peopleSeeded.at(2)});
    const QStringList both = backups();
    ASSERT_EQ(both.size(), 2);
    const QString second = both.at(both.at(0) == made.first() ? 1 : 0);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Row deleted \u2014 backup: ") + second);
    EXPECT_EQ(SqliteFile::rows(copy, peopleCheck), peopleSeeded);
    EXPECT_EQ(SqliteFile::rows(QDir(backupFolder()).filePath(second), peopleCheck),
              (Rows{peopleSeeded.at(0), peopleSeeded.at(2)}));
}

// ---- Writes from query results ----

TEST_F(RemoteRowEditTest, OnlyResultsOfOneTableAreWrittenBack)
{
    struct Case {
        const char *name;
        QString sql;
        int row;
        Values changes;
        QString message; // empty: written
        Rows stored;
        QStringList patched; // the result's row afterwards, when written
    };
    const Case cases[] = {
        {"every column of one table", "SELECT * FROM people ORDER BY id", 1, {{"name", "Bea"}, {"note", "it's"}}, {},
         Rows{peopleSeeded.at(0), {"2", "'Bea'", "NULL", "'it''s'"}, peopleSeeded.at(2)}, {"2", "Bea", "NULL", "it's"}},
        {"some columns, filtered, through an alias", "SELECT p.id, p.age FROM main.people AS p WHERE p.id > 1", 1,
         {{"age", ""}}, {}, withCell(peopleSeeded, 2, 2, "NULL"), {"3", "NULL"}},
        {"a join", "SELECT people.id, people.name, pets.pet FROM people JOIN pets ON pets.owner = people.id", 0,
         {{"name", "Zed"}}, notFromOneTable, peopleSeeded, {}},
        {"a column under another name", "SELECT id, note AS name FROM people", 0, {{"name", "Zed"}}, notFromOneTable,
         peopleSeeded, {}},
    };
    ASSERT_TRUE(connect());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed();
        const QueryResult result = runQuery(c.sql);
        ASSERT_FALSE(result.error.has_value()) << result.error->toStdString();
        // A remote engine's columns carry no origin: only the statement's text can prove them.
        const std::optional<ResultSource> source = await(model->query().resultEdits().queryResultSource(result).future());
        EXPECT_EQ(source.has_value(), c.message.isEmpty());
        if (source) {
            EXPECT_FALSE(source->byColumnMetadata);
        }

        model->setStatusMessage(QStringLiteral("before"));
        model->setErrorMessage(std::nullopt);
        EXPECT_EQ(editResult(result, c.row, c.changes), c.message.isEmpty());
        EXPECT_EQ(error(), c.message);
        EXPECT_EQ(rows(peopleCheck), c.stored);
        if (c.message.isEmpty()) {
            EXPECT_EQ(model->statusMessage(), QStringLiteral("Row updated"));
            const QueryResult after = shownResult();
            EXPECT_NE(after.refreshID, result.refreshID);
            Rows expected = result.rows;
            expected[c.row] = c.patched;
            EXPECT_EQ(after.rows, expected);
        } else {
            EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
            EXPECT_EQ(shownResult().refreshID, result.refreshID);
        }
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM pets ORDER BY pid")), (Rows{{"10", "1", "cat"}, {"11", "2", "dog"}}));
}

// ---- A row gone since it was shown ----

TEST_F(RemoteRowEditTest, ARowDeletedBehindTheEditIsNotFoundAndReadAgain)
{
    struct Case {
        const char *name;
        bool onResult; // the edit starts from a query result rather than the table's page
        std::function<void(const QueryResult &)> edit; // row 1, Bo, is gone by then
        QString message;
    };
    const Case cases[] = {
        {"a cell edit", false, [&](const QueryResult &) { EXPECT_FALSE(editCell(1, 1, "Bea")); }, rowNotFound},
        {"a row save", false, [&](const QueryResult &) { EXPECT_FALSE(saveRow(1, {{"name", "Bea"}})); }, rowNotFound},
        {"a deletion", false, [&](const QueryResult &) { deleteRow(1); },
         QStringLiteral("Cannot delete: row not found; reloaded")},
        {"a result edit", true, [&](const QueryResult &shown) { EXPECT_FALSE(editResult(shown, 1, {{"name", "Bea"}})); },
         rowNotFound},
    };
    ASSERT_TRUE(connect());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed();
        select(QStringLiteral("people"));
        const QueryResult result = c.onResult ? runQuery(QStringLiteral("SELECT id, name FROM people")) : QueryResult();
        SqliteFile::run(file, QStringLiteral("DELETE FROM people WHERE id = 2"));

        model->setErrorMessage(std::nullopt);
        c.edit(result);
        EXPECT_EQ(error(), c.message);
        EXPECT_EQ(rows(peopleCheck), (Rows{peopleSeeded.at(0), peopleSeeded.at(2)}));
        // Read again, the grid no longer offers the row.
        if (c.onResult) {
            EXPECT_EQ(shownResult().rows, (Rows{{"1", "Ada"}, {"3", "Cy"}}));
        } else {
            EXPECT_EQ(pageRows(), (Rows{{"1", "Ada", "36", "first"}, {"3", "Cy", "50", "x"}}));
        }
    }
}

// ---- One row of identical ones, whatever the remote engine supports ----

// The helper's engine is asked once per connection whether it takes UPDATE/DELETE … LIMIT;
// without it the write is narrowed by rowid. Either way one row of two identical ones changes.
TEST_F(RemoteRowEditTest, OneOfTwoIdenticalRowsChangesWhicheverLimitFormRuns)
{
    for (const bool asked : {true, false}) {
        ASSERT_TRUE(connect());
        // What the remote engine itself reports, through the same helper.
        const QueryResult options = await(serviceOf(*model).executeQuery(QStringLiteral("PRAGMA compile_options")));
        ASSERT_FALSE(options.error.has_value());
        const bool engineHasLimit = std::any_of(options.rows.cbegin(), options.rows.cend(), [](const QStringList &row) {
            return !row.isEmpty() && row.first().compare(QLatin1String("ENABLE_UPDATE_DELETE_LIMIT"), Qt::CaseInsensitive) == 0;
        });
        SCOPED_TRACE(asked ? (engineHasLimit ? "asked; the engine takes LIMIT" : "asked; the engine lacks LIMIT")
                           : "held to the rowid form");
        // A new connection knows nothing of the one before.
        EXPECT_EQ(model->knownUpdateDeleteLimit(), std::nullopt);
        if (!asked)
            model->assumeNoUpdateDeleteLimit();

        reseed();
        select(QStringLiteral("twins"));
        EXPECT_TRUE(editCell(0, 1, QStringLiteral("5")));
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(model->statusMessage(), QStringLiteral("1 row updated"));
        EXPECT_EQ(rows(QStringLiteral("SELECT a, b FROM twins ORDER BY a, b")), (Rows{{"x", "1"}, {"x", "5"}, {"y", "2"}}));
        EXPECT_EQ(pageRows(), (Rows{{"x", "5"}, {"x", "1"}, {"y", "2"}}));
        EXPECT_EQ(model->knownUpdateDeleteLimit(), asked ? engineHasLimit : false);

        reseed();
        select(QStringLiteral("twins"));
        deleteRow(0);
        EXPECT_EQ(error(), QString());
        EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Row deleted \u2014 backup: ")))
            << model->statusMessage().toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT a, b FROM twins ORDER BY a, b")), (Rows{{"x", "1"}, {"y", "2"}}));

        await(model->disconnect().future());
    }
}

} // namespace
