#include "views/ScriptedPrompter.h"

#include "models/UserDataStore.h"
#include "support/TempFolder.h"
#include "views/query/QueryEditorView.h"
#include "views/query/SQLEditor.h"
#include "views/workspace/ConnectedTab.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordingClipboard : public Clipboard {
public:
    void setText(const QString &value) override { text = value; }
    QString text;
};

// A workspace over a real file with a keyed table, its query view showing the result of one
// statement.
class QueryResultActionsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("people.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, age INTEGER);"
                                             "INSERT INTO people VALUES (1, 'Ann', 30), (2, 'Bo', 41), (3, 'Cy', 'a  b');"));
        SavedConnection connection;
        connection.filePath = file;
        await(vm.connectTo(connection).future());
        ASSERT_TRUE(vm.isConnected());
        vm.setClipboard(&clipboard);
        vm.setActiveTab(ContentTab::query);
        view = std::make_unique<QueryEditorView>(&vm);
        view->resize(900, 700);
        view->show();
    }

    // Runs the statement and waits until its result is shown and its source settled.
    void show(const QString &sql)
    {
        view->editor()->setText(sql);
        view->runButton()->click();
        ASSERT_TRUE(spinUntil([this] {
            const QueryTab tab = vm.queryTabs().at(*vm.selectedQueryTabIndex());
            return !vm.isRunningQuery() && tab.result.has_value() && view->sourceProof().isFinished();
        }));
    }

    QList<QStringList> people() const
    {
        return SqliteFile::rows(file, QStringLiteral("SELECT id, name, age FROM people ORDER BY id"));
    }

    QString file;
    UserDataStore store;
    AppViewModel vm{&store};
    RecordingClipboard clipboard;
    ScriptedPrompter prompter;
    std::unique_ptr<QueryEditorView> view;
};

// An inline edit of a proven result writes that one cell of that one row; an unchanged text,
// or a column the table does not have, writes nothing.
TEST_F(QueryResultActionsTest, InlineEditWritesOneRow)
{
    show(QStringLiteral("SELECT id, name, age, age + 1 AS older FROM people"));
    ASSERT_TRUE(view->provenSource().has_value());
    const QList<QStringList> before = people();

    await(view->saveInlineCellEdit(1, 2, QStringLiteral("41")).future());
    await(view->saveInlineCellEdit(1, 3, QStringLiteral("99")).future());
    EXPECT_EQ(people(), before);

    await(view->saveInlineCellEdit(1, 2, QStringLiteral("42")).future());
    QList<QStringList> expected = before;
    expected[1][2] = QStringLiteral("42");
    EXPECT_EQ(people(), expected);
    EXPECT_FALSE(view->inspectedResultRow().has_value());
}

// Without a single proven source table an edit writes nothing and shows the row read-only.
TEST_F(QueryResultActionsTest, UnprovenResultOpensTheInspector)
{
    show(QStringLiteral("SELECT max(id) AS top, max(name) AS last FROM people"));
    EXPECT_FALSE(view->provenSource().has_value());
    const QList<QStringList> before = people();
    await(view->saveInlineCellEdit(0, 1, QStringLiteral("Zed")).future());
    EXPECT_EQ(people(), before);
    EXPECT_EQ(view->inspectedResultRow(), (QStringList{QStringLiteral("3"), QStringLiteral("Cy")}));
}

TEST_F(QueryResultActionsTest, ExternalEditorForTextAndReshapedCells)
{
    show(QStringLiteral("SELECT id, name, age FROM people"));
    struct Case {
        const char *name;
        int row, column;
        bool external;
    } cases[] = {
        {"integer column", 0, 2, false},
        {"text column", 0, 1, true},
        {"cell shown with its spaces joined", 2, 2, true},
        {"row outside the page", 7, 1, false},
        {"column outside the result", 0, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->usesExternalCellEditor(c.row, c.column), c.external);
    }
}

// Copies take the stored cells; INSERT statements never guess a target table.
TEST_F(QueryResultActionsTest, CopiesTakeStoredCells)
{
    show(QStringLiteral("SELECT id, name, age FROM people"));
    view->copySelectedResultCells({{0, 0}, {2, 1}});
    EXPECT_EQ(clipboard.text, QStringLiteral("1\t\n\t\n\tCy"));
    EXPECT_EQ(vm.statusMessage(), QStringLiteral("Copied 2 cells"));
    view->copyResultCell(2, 2);
    EXPECT_EQ(clipboard.text, QStringLiteral("a  b"));
    view->copyResultRowsAsInsert({0});
    EXPECT_TRUE(clipboard.text.startsWith(QStringLiteral("INSERT INTO")));
    EXPECT_FALSE(view->exportErrorMessage().has_value());

    show(QStringLiteral("SELECT 1 AS a, 2 AS b"));
    clipboard.text.clear();
    view->copyResultRowsAsInsert({0});
    EXPECT_EQ(clipboard.text, QString());
    EXPECT_EQ(view->exportErrorMessage(), QStringLiteral("Select a table target before exporting INSERT statements."));
    ASSERT_FALSE(prompter.questions.isEmpty());
    EXPECT_EQ(prompter.questions.last().title, QStringLiteral("Export Failed"));
}

} // namespace
